<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Fehler! Ordner konnte nicht erstellt werden. </source>
        <translation>Error! Folder could not be created. </translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: </source>
        <translation>Error! Could not connect to the following database: </translation>
    </message>
    <message>
        <source>Datenbank existiert nicht: </source>
        <translation>Database does not exist: </translation>
    </message>
    <message>
        <source>Wird erstellt.</source>
        <translation>It is being created.</translation>
    </message>
    <message>
        <source>Datenbank kann nicht geöffnet werden!</source>
        <translation>Database cannot be opened!</translation>
    </message>
    <message>
        <source>Die Datei existiert bereits und wird nicht überschrieben: </source>
        <translation>The file already exists and is not overwritten: </translation>
    </message>
    <message>
        <source>Valmor 4-Komponentengas</source>
        <translation>Valmor 4-component gas</translation>
    </message>
    <message>
        <source>Valmor 5-Komponentengas</source>
        <translation>Valmor 5-component gas</translation>
    </message>
    <message>
        <source>Prüfgas 10ppm-Test</source>
        <translation>Test gas 10ppm test</translation>
    </message>
    <message>
        <source>4K-Prüfgas Konfiguration 2017</source>
        <translation>4C test gas configuration 2017</translation>
    </message>
    <message>
        <source>5K-Prüfgas Konfiguration 2017</source>
        <translation>5C test gas configuration 2017</translation>
    </message>
    <message>
        <source>Die Datenbank enthält keine Versionsangabe.</source>
        <translation>The database holds no version entry.</translation>
    </message>
    <message>
        <source>Aktualisierung der Datenbank auf Version %1.%2 fehlgeschlagen: </source>
        <translation>Updating the database to version %1.%2 failed: </translation>
    </message>
    <message>
        <source>Die Datenbank hat die Version %1.%2, die dieses Programm nicht kennt. Sie wird weder geöffnet noch verändert.</source>
        <translation>The database has version %1.%2, which this program does not know. It is neither opened nor changed.</translation>
    </message>
    <message>
        <source>Update nicht möglich. Zu viele Nutzer online.</source>
        <translation>Update not possible. Too many users online.</translation>
    </message>
    <message>
        <source>%1 von %2 Messungen dieser Datei wurden bereits gespeichert (gleiche Seriennummer, Datum, Uhrzeit und Nummer). Möchten Sie diese Messungen noch einmal speichern?</source>
        <translation>%1 of %2 measurements of this file have already been saved (same serial number, date, time and number). Do you want to save these measurements again?</translation>
    </message>
    <message>
        <source>Der Datenexport in die Datei %1 wurde erfolgreich beendet.</source>
        <translation>The data export to the file %1 finished successfully.</translation>
    </message>
</context>
</TS>
