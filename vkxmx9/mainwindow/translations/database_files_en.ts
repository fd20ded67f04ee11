<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TfrmMain</name>
    <message>
        <source>Datenbank komprimieren</source>
        <translation>Compact database</translation>
    </message>
    <message>
        <source>Datensicherung</source>
        <translation>Data backup</translation>
    </message>
    <message>
        <source>Wiederherstellung</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Datenbestand anlegen / öffnen</source>
        <translation>Create / open database</translation>
    </message>
    <message>
        <source>Datenexport</source>
        <translation>Data export</translation>
    </message>
    <message>
        <source>Liste exportieren</source>
        <translation>Export list</translation>
    </message>
    <message>
        <source>Datenaustauschdatei erstellen</source>
        <translation>Create data exchange file</translation>
    </message>
    <message>
        <source>Datenaustauschdatei per Mail versenden</source>
        <translation>Send data exchange file by mail</translation>
    </message>
    <message>
        <source>Datenaustauschdatei einlesen</source>
        <translation>Read data exchange file</translation>
    </message>
    <message>
        <source>Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: </source>
        <translation>Error! Connecting to the following database failed: </translation>
    </message>
    <message>
        <source>Kein Gerät gewählt!</source>
        <translation>No device selected!</translation>
    </message>
    <message>
        <source>Dieses Verzeichnis enthält Daten!</source>
        <translation>This directory is not empty!</translation>
    </message>
    <message>
        <source>Verzeichnis wird geöffnet.</source>
        <translation>Directory will be opened.</translation>
    </message>
    <message>
        <source>Standard Berichte einlesen?</source>
        <translation>Import standard reports?</translation>
    </message>
    <message>
        <source>Fehler beim Erstellen der Datenbank!</source>
        <translation>Failed to create the database!</translation>
    </message>
    <message>
        <source>Datensicherung kann nur am Server durchgeführt werden.</source>
        <translation>Data backup can be performed only on the server.</translation>
    </message>
    <message>
        <source>Bitte Programm neu starten.</source>
        <translation>Please restart program.</translation>
    </message>
    <message>
        <source>Datensicherung erfolgreich abgeschlossen!</source>
        <translation>Data backup completed successfully!</translation>
    </message>
    <message>
        <source>Datensicherung konnte nicht abgeschlossen werden!</source>
        <translation>Data backup could not be completed!</translation>
    </message>
    <message>
        <source>Daten werden übertragen …</source>
        <translation>Transferring data …</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Ordner konnte nicht erstellt werden: </source>
        <translation>Creating directory failed: </translation>
    </message>
    <message>
        <source>Die Datei ist bereits vorhanden. Soll sie ersetzt werden?</source>
        <translation>The file already exists. Replace it?</translation>
    </message>
    <message>
        <source>Die Datenbank ist beschädigt:</source>
        <translation>The database is damaged:</translation>
    </message>
</context>
</TS>
