<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FavouritesDialog</name>
    <message>
        <source>Favoriten bearbeiten</source>
        <translation>Edit favourites</translation>
    </message>
    <message>
        <source>&amp;Module</source>
        <translation>&amp;Modules</translation>
    </message>
    <message>
        <source>&amp;Favoriten</source>
        <translation>&amp;Favourites</translation>
    </message>
</context>
<context>
    <name>TFrame_all</name>
    <message>
        <source>Auslesen QV4</source>
        <translation>Read out QV4</translation>
    </message>
    <message>
        <source>Auslesen QV3</source>
        <translation>Read out QV3</translation>
    </message>
    <message>
        <source>Auslesen QV2a</source>
        <translation>Read out QV2a</translation>
    </message>
    <message>
        <source>Auslesen QV2</source>
        <translation>Read out QV2</translation>
    </message>
    <message>
        <source>Programmiere QV4</source>
        <translation>Program QV4</translation>
    </message>
    <message>
        <source>Programmiere QV2a / QV3</source>
        <translation>Program QV2a / QV3</translation>
    </message>
    <message>
        <source>Programmiere QV2</source>
        <translation>Program QV2</translation>
    </message>
    <message>
        <source>Liste</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Zusatzdaten</source>
        <translation>Additional data</translation>
    </message>
    <message>
        <source>Benutzerdefinierte Felder</source>
        <translation>User-defined fields</translation>
    </message>
    <message>
        <source>Dokumente</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Auslesen</source>
        <translation>Readout</translation>
    </message>
    <message>
        <source>Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht verfügbar.</source>
        <translation>Reading out this kind of device is not available in this program version yet.</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Gerät ist kein</source>
        <translation>Device is not a</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Aktuelle Messung und zugehörige Dokumente löschen?</source>
        <translation>Delete current measurement and associated documents?</translation>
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
        <source>Felder bearbeiten …</source>
        <translation>Edit fields …</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Kopfdaten ändern</source>
        <translation>Change header data</translation>
    </message>
    <message>
        <source>Datum/Uhrzeit setzen</source>
        <translation>Set date/time</translation>
    </message>
    <message>
        <source>Datenspeicher löschen</source>
        <translation>Delete memory</translation>
    </message>
    <message>
        <source>Programmierte Messungen</source>
        <translation>Programmed measurements</translation>
    </message>
    <message>
        <source>Gerätemenü</source>
        <translation>Device menu</translation>
    </message>
    <message>
        <source>Infotext</source>
        <translation>Info text</translation>
    </message>
    <message>
        <source>PIN Code ändern</source>
        <translation>Change PIN code</translation>
    </message>
    <message>
        <source>QV4 Menü</source>
        <translation>QV4 menu</translation>
    </message>
    <message>
        <source>Justage</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>Keine Sensordatei SENSOR.DAT gefunden</source>
        <translation>No sensor file SENSOR.DAT found</translation>
    </message>
    <message>
        <source>SENSOR.DAT enthält keine Sensoren</source>
        <translation>SENSOR.DAT holds no sensors</translation>
    </message>
    <message>
        <source>Alarmschwellen</source>
        <translation>Alarm thresholds</translation>
    </message>
    <message>
        <source>Menüpunkte freigeben/sperren</source>
        <translation>Enable/disable menu items</translation>
    </message>
    <message>
        <source>Geräteeinstellungen Kal./Justage</source>
        <translation>Device settings calibration/adjustment</translation>
    </message>
    <message>
        <source>Testgase/Mischgase für Justage</source>
        <translation>Test gases/mixed gases for adjustment</translation>
    </message>
    <message>
        <source>4/5 K Prüfgas Konzentrationen in Vortan schreiben</source>
        <translation>Write 4/5 C test gas concentrations into Vortan</translation>
    </message>
    <message>
        <source>SYSTEMTEST</source>
        <translation>SYSTEMTEST</translation>
    </message>
    <message>
        <source>Weitere Funktionen</source>
        <translation>Further functions</translation>
    </message>
    <message>
        <source>Kalibriermeldung ein</source>
        <translation>Calibration message on</translation>
    </message>
    <message>
        <source>Kalibriermeldung aus</source>
        <translation>Calibration message off</translation>
    </message>
    <message>
        <source>Systemtest ein</source>
        <translation>System test on</translation>
    </message>
    <message>
        <source>Systemtest aus</source>
        <translation>System test off</translation>
    </message>
    <message>
        <source>Servicemeldung ein</source>
        <translation>Service message on</translation>
    </message>
    <message>
        <source>Servicemeldung aus</source>
        <translation>Service message off</translation>
    </message>
    <message>
        <source>Faktor für Betriebsgas auf &quot;1&quot; setzen</source>
        <translation>Set factor for operating gas to &quot;1&quot;</translation>
    </message>
    <message>
        <source>PIN gesetzt</source>
        <translation>PIN set</translation>
    </message>
    <message>
        <source>PIN ungültig! Muss im Bereich 0000 - 9999 liegen.</source>
        <translation>PIN invalid! Must be in the range 0000 - 9999.</translation>
    </message>
    <message>
        <source>Datum/Uhrzeit gesetzt</source>
        <translation>Date/Time has been set</translation>
    </message>
    <message>
        <source>Fehler beim Setzen von Datum/Uhrzeit!</source>
        <translation>Error while setting date/time!</translation>
    </message>
    <message>
        <source>Achtung! Alle Daten im Speicher werden gelöscht.</source>
        <translation>Attention! All data in memory will be deleted.</translation>
    </message>
    <message>
        <source>Datenspeicher gelöscht</source>
        <translation>Memory deleted</translation>
    </message>
    <message>
        <source>Fehler bei Speicherlöschung!</source>
        <translation>Error while deleting memory!</translation>
    </message>
    <message>
        <source>Fehler beim Aktivieren der Kalibriermeldung!</source>
        <translation>Error while activating the calibration message!</translation>
    </message>
    <message>
        <source>Fehler beim Deaktivieren der Kalibriermeldung!</source>
        <translation>Error while deactivating the calibration message!</translation>
    </message>
    <message>
        <source>Fehler beim Setzen des Faktors!</source>
        <translation>Error while setting the factor!</translation>
    </message>
    <message>
        <source>Funktion wird vom Gerät noch nicht unterstützt.</source>
        <translation>This function is not yet supported by the device!</translation>
    </message>
    <message>
        <source>Fehler beim Aktivieren des Systemtests!</source>
        <translation>Error while activating the system test!</translation>
    </message>
    <message>
        <source>Fehler beim Deaktivieren des Systemtests!</source>
        <translation>Error while deactivating the system test!</translation>
    </message>
    <message>
        <source>Ungeeignetes Gerät. </source>
        <translation>Unsuitable device. </translation>
    </message>
    <message>
        <source>----</source>
        <translation>----</translation>
    </message>
    <message>
        <source>Anzeigen</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Nicht durchgeführt</source>
        <translation>Not executed</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Aktuelles Dokument löschen?</source>
        <translation>Delete the current document?</translation>
    </message>
    <message>
        <source>Bemerkung</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>Bemerkung zum Dokument:</source>
        <translation>Remark on the document:</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß: </source>
        <translation>The file is too large: </translation>
    </message>
    <message>
        <source>Dokument hinzufügen</source>
        <translation>Add document</translation>
    </message>
    <message>
        <source>Dokumente (*.pdf *.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.txt *.csv *.rtf *.odt *.ods *.odp *.docx *.xlsx *.pptx *.doc *.xls *.ppt *.eml *.msg);;Alle Dateien (*)</source>
        <translation>Documents (*.pdf *.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.txt *.csv *.rtf *.odt *.ods *.odp *.docx *.xlsx *.pptx *.doc *.xls *.ppt *.eml *.msg);;All files (*)</translation>
    </message>
    <message>
        <source>Dokumente dieser Art werden aus Sicherheitsgründen nicht gespeichert: </source>
        <translation>For security reasons, documents of this kind are not stored: </translation>
    </message>
    <message>
        <source>Filter für die Spalte &quot;%1&quot; (von--bis für Bereiche):</source>
        <translation>Filter for the column &quot;%1&quot; (from--to for ranges):</translation>
    </message>
    <message>
        <source>Filtern</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Keine Datei: </source>
        <translation>Not a file: </translation>
    </message>
    <message>
        <source>Markierte Messungen als PDF speichern</source>
        <translation>Save the selected measurements as PDF</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Unbekanntes Gerät.</source>
        <translation>Unknown device.</translation>
    </message>
    <message>
        <source>Ergebnis %1</source>
        <translation>Result %1</translation>
    </message>
    <message>
        <source>Die Schnittstelle wird vom geöffneten Auslesefenster benutzt. Bitte schließen Sie zuerst das Auslesefenster.</source>
        <translation>The port is in use by the open read-out window. Please close the read-out window first.</translation>
    </message>
    <message>
        <source>Die PIN hat genau vier Ziffern, z. B. 0012 statt 12.</source>
        <translation>The PIN has exactly four digits, e.g. 0012 instead of 12.</translation>
    </message>
    <message>
        <source>Kein Programm zum Anzeigen von KML-Dateien gefunden. Die Strecke liegt in %1.</source>
        <translation>No program to show KML files was found. The track is in %1.</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Geräte</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Stammdaten</source>
        <translation>Master data</translation>
    </message>
    <message>
        <source>Favoriten</source>
        <translation>Favourites</translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>Favoriten bearbeiten</source>
        <translation>Edit favourites</translation>
    </message>
    <message>
        <source>Die Favoriten konnten nicht gespeichert werden: </source>
        <translation>The favourites could not be saved: </translation>
    </message>
    <message>
        <source>Tabellen</source>
        <translation>Tables</translation>
    </message>
    <message numerus="yes">
        <source>%n Byte(s)</source>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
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
        <source>Dokument</source>
        <translation>Document</translation>
    </message>
</context>
</TS>
