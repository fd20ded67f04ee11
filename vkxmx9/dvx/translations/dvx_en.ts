<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TFrmDVX_Datenmodul</name>
    <message>
        <source>Aktualisierung der DVX-Datenbank auf Version %1.%2 fehlgeschlagen: </source>
        <translation>Updating the DVX database to version %1.%2 failed: </translation>
    </message>
    <message>
        <source>Die Datei ist beschädigt.</source>
        <translation>The file is damaged.</translation>
    </message>
    <message>
        <source>Die Exportdatei konnte nicht geschrieben werden!</source>
        <translation>The export file could not be written!</translation>
    </message>
    <message>
        <source>Die Exportdatei wurde geschrieben, konnte aber nicht an das Mailprogramm übergeben werden:</source>
        <translation>The export file was written but could not be handed to the mail program:</translation>
    </message>
    <message>
        <source>Die Tabelle %1 fehlt.</source>
        <translation>The table %1 is missing.</translation>
    </message>
    <message>
        <source>Es ist ein Fehler beim Importieren der Daten aufgetreten!</source>
        <translation>An error occured while importing data!</translation>
    </message>
    <message>
        <source>Es ist keine DVX-Datenbank angegeben.</source>
        <translation>No DVX database is given.</translation>
    </message>
    <message>
        <source>Export abgeschlossen!</source>
        <translation>Export finished!</translation>
    </message>
    <message>
        <source>Exportdatei ist bereits vorhanden!</source>
        <translation>Export file already exists!</translation>
    </message>
    <message>
        <source>Fehler beim Beschreiben der MX9-Tabelle!</source>
        <translation>Error writing into MX9 table!</translation>
    </message>
    <message>
        <source>Import erfolgreich abgeschlossen!</source>
        <translation>Report successfully imported!</translation>
    </message>
    <message>
        <source>Soll die Datei überschrieben werden?</source>
        <translation>Do you want to overwrite the file?</translation>
    </message>
    <message>
        <source>Überschreiben der Exportdatei fehlgeschlagen!</source>
        <translation>Overwriting the export file failed!</translation>
    </message>
    <message>
        <source>Es konnte kein LINK gefunden werden!</source>
        <translation>Could not find a LINK!</translation>
    </message>
    <message>
        <source>Es konnte kein LINK verbunden werden. Bitte überprüfen sie die Einstellungen.</source>
        <translation>Could not connect to a LINK. Please check the settings.</translation>
    </message>
</context>
</TS>
