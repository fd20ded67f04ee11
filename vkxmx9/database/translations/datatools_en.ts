<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>UnsureWrite</name>
    <message>
        <source>Der Datensatz ist nicht mehr vorhanden: er wurde inzwischen an anderer Stelle gelöscht oder geändert.</source>
        <translation>The record is no longer there: it has been deleted or changed elsewhere meanwhile.</translation>
    </message>
    <message>
        <source>Die Änderung wurde nicht gespeichert; die Eingaben bleiben im Formular erhalten.</source>
        <translation>The change was not saved; the entries stay in the form.</translation>
    </message>
</context>
<context>
    <name>FieldCaptionEditor</name>
    <message>
        <source>Die Datei ist zu groß.</source>
        <translation>The file is too large.</translation>
    </message>
</context>
<context>
    <name>TFrame_Adressen</name>
    <message>
        <source>Die Adresse Nr. %1 war nicht gespeichert, und ihre Nummer ist inzwischen vergeben. Sie ist jetzt als Adresse Nr. %2 gespeichert.</source>
        <translation>The address no. %1 was not stored, and its number has been taken meanwhile. It is now stored as address no. %2.</translation>
    </message>
    <message numerus="yes">
        <source>%n der Adressen wurde(n) inzwischen an anderer Stelle gelöscht. Die Liste wird aktualisiert.</source>
        <translation>
            <numerusform>%n of the addresses was deleted elsewhere meanwhile. The list is refreshed.</numerusform>
            <numerusform>%n of the addresses were deleted elsewhere meanwhile. The list is refreshed.</numerusform>
        </translation>
    </message>
    <message>
        <source>Liste</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Benutzerdefinierte Felder</source>
        <translation>User-defined fields</translation>
    </message>
    <message>
        <source>Tabelleneinstellungen ändern / speichern</source>
        <translation>Change / save table settings</translation>
    </message>
    <message>
        <source>Feldbeschriftung ändern</source>
        <translation>Change field captions</translation>
    </message>
    <message>
        <source> Titel </source>
        <translation> Title </translation>
    </message>
    <message>
        <source> Daten </source>
        <translation> Data </translation>
    </message>
    <message>
        <source>Beschriftung:</source>
        <translation>Caption:</translation>
    </message>
    <message>
        <source>Ausrichtung:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>Farbe:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>Schrift:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>Breite:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Zeichen</source>
        <translation>characters</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>zentriert</source>
        <translation>centred</translation>
    </message>
    <message>
        <source>Auf alle anwenden</source>
        <translation>Apply to all</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Abbrechen</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Bitte eine Adresse auswählen.</source>
        <translation>Please choose an address.</translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>Filter für die Spalte &quot;%1&quot;:</source>
        <translation>Filter for the column &quot;%1&quot;:</translation>
    </message>
    <message>
        <source>Filtern</source>
        <translation>Filter</translation>
    </message>
</context>
<context>
    <name>TVKXSetDBGridDialog</name>
    <message>
        <source> Titel </source>
        <translation> Title </translation>
    </message>
    <message>
        <source> Daten </source>
        <translation> Data </translation>
    </message>
    <message>
        <source>Beschriftung:</source>
        <translation>Caption:</translation>
    </message>
    <message>
        <source>Ausrichtung:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>Farbe:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>Schrift:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>Breite:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Zeichen</source>
        <translation>characters</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>zentriert</source>
        <translation>centred</translation>
    </message>
    <message>
        <source>Auf alle anwenden</source>
        <translation>Apply to all</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Abbrechen</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Fehler beim Beschreiben der MX9-Tabelle: </source>
        <translation>Error writing the MX9 table: </translation>
    </message>
    <message>
        <source>Änderungen wurden rückgängig gemacht.</source>
        <translation>Changes have been undone.</translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
</context>
<context>
    <name>TfrmOLE</name>
    <message>
        <source>Dokumente</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Datei Laden</source>
        <translation>Load file</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Beschreibung</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Doppelklicken zum Bearbeiten / Betrachten</source>
        <translation>Double-click to edit / view</translation>
    </message>
    <message numerus="yes">
        <source>%n Byte(s)</source>
        <translation><numerusform>%n byte</numerusform><numerusform>%n bytes</numerusform></translation>
    </message>
    <message>
        <source>Dieses Dokument wurde von einer älteren Programmversion als eingebettetes Objekt gespeichert und kann nicht geöffnet werden. Es bleibt unverändert erhalten.</source>
        <translation>This document was stored by an older program version as an embedded object and cannot be opened. It is kept unchanged.</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß: </source>
        <translation>The file is too large: </translation>
    </message>
    <message>
        <source>Dokumente dieser Art werden aus Sicherheitsgründen nicht geöffnet: </source>
        <translation>For security reasons, documents of this kind are not opened: </translation>
    </message>
    <message>
        <source>Für diese Datei ist kein Programm zum Öffnen eingerichtet: </source>
        <translation>No program is set up to open this file: </translation>
    </message>
</context>
<context>
    <name>TfrmRestTables</name>
    <message>
        <source>alle Gerätetypen</source>
        <translation>all device types</translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>Messdaten</source>
        <translation>Measurement data</translation>
    </message>
    <message>
        <source>Benutzerdefinierte Felder</source>
        <translation>User-defined fields</translation>
    </message>
    <message>
        <source>Einträge für Drop-Down-Liste:</source>
        <translation>Entries of the drop-down list:</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Tabelle</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Gerätetyp</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>Feldname</source>
        <translation>Field name</translation>
    </message>
    <message>
        <source>Feldtyp</source>
        <translation>Field type</translation>
    </message>
    <message>
        <source>Länge</source>
        <translation>Length</translation>
    </message>
</context>
<context>
    <name>TfrmSpaltenbeschriftung</name>
    <message>
        <source>Spaltenbeschriftung</source>
        <translation>Column captions</translation>
    </message>
    <message>
        <source>Spalte</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Überschrift</source>
        <translation>Caption</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Aus Datei laden</source>
        <translation>Load from file</translation>
    </message>
</context>
<context>
    <name>TfrmTest</name>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Tabellen</source>
        <translation>Tables</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Aktuelle Messung und zugehörige Dokumente löschen?</source>
        <translation>Delete current measurement and associated documents?</translation>
    </message>
    <message>
        <source>Datensatz löschen?</source>
        <translation>Delete record?</translation>
    </message>
    <message>
        <source>Der Datenexport in die Datei %1 wurde erfolgreich beendet.</source>
        <translation>The data export to the file %1 finished successfully.</translation>
    </message>
</context>
<context>
    <name>DbNavigator</name>
    <message>
        <source>Erster</source>
        <translation>First</translation>
    </message>
    <message>
        <source>Zurück</source>
        <translation>Prior</translation>
    </message>
    <message>
        <source>Vor</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Letzter</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Editieren</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Filtern</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>neu Laden</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Auswahl</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Auswahl löschen</source>
        <translation>Clear selection</translation>
    </message>
</context>
<context>
    <name>DataGrid</name>
    <message>
        <source>Kein weiterer Eintrag gefunden: </source>
        <translation>No further entry found: </translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Suchen nach:</source>
        <translation>Find what:</translation>
    </message>
</context>
<context>
    <name>ServerWaitNotice</name>
    <message>
        <source>Warte auf den Datenbankserver … %1 s</source>
        <translation>Waiting for the database server … %1 s</translation>
    </message>
</context>
</TS>