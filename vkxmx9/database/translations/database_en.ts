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
        <source>Der Datenbankserver ist nicht erreichbar, die Verbindung wurde unterbrochen.</source>
        <translation>The database server cannot be reached; the connection was interrupted.</translation>
    </message>
    <message>
        <source>Bitte das Netzwerk und den Server prüfen und es dann erneut versuchen.</source>
        <translation>Please check the network and the server, then try again.</translation>
    </message>
    <message>
        <source>Die Verbindung zum Datenbankserver ist beim Programmstart fehlgeschlagen.</source>
        <translation>The connection to the database server failed when the program started.</translation>
    </message>
    <message>
        <source>Bitte die Anmeldedaten, das Netzwerk und den Server prüfen und das Programm neu starten.</source>
        <translation>Please check the login details, the network and the server, then restart the program.</translation>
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
<context>
    <name>DeviceTexts</name>
    <message>
        <source>Gerät &quot;%1&quot; nicht gefunden</source>
        <translation>9Device: &quot;%1&quot; not found</translation>
    </message>
    <message>
        <source>Fehler in Länge</source>
        <translation>Error in length</translation>
    </message>
    <message>
        <source>Handle ungültig</source>
        <translation>Invalid handle</translation>
    </message>
    <message>
        <source>Fehler beim senden über &quot;%1&quot;! Fehlercode: %2</source>
        <translation>Error sending via &quot;%1&quot;! Error code: %2</translation>
    </message>
    <message>
        <source>WriteFileError1</source>
        <translation>WriteFileError1</translation>
    </message>
    <message>
        <source>WriteFileError2</source>
        <translation>WriteFileError2</translation>
    </message>
    <message>
        <source>ClearCommError</source>
        <translation>ClearCommError</translation>
    </message>
    <message>
        <source>ReadFileError</source>
        <translation>ReadFileError</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiges %2</source>
        <translation>&apos;%1&apos; is not a valid %2</translation>
    </message>
    <message>
        <source>Zeitformat</source>
        <translation>time format</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>date</translation>
    </message>
    <message>
        <source>%1 ist kein gültiges Datum</source>
        <translation>%1 is not a valid date</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiger ganzzahliger Wert</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>Kopfdatensatz unvollständig</source>
        <translation>header record incomplete</translation>
    </message>
    <message>
        <source>Keine weiteren Daten: %1 Bytes Messdaten liegen außerhalb des Speichers</source>
        <translation>No further data: %1 bytes of samples lie outside the memory</translation>
    </message>
    <message>
        <source>Keine weiteren Daten: %1 Bytes ab %2 liegen außerhalb des Speichers</source>
        <translation>No further data: %1 bytes from %2 lie outside the memory</translation>
    </message>
    <message>
        <source>Faktoren liegen außerhalb des Kopfdatensatzes</source>
        <translation>Factors lie outside the header record</translation>
    </message>
    <message>
        <source>Datei kann nicht geöffnet werden: %1</source>
        <translation>File cannot be opened: %1</translation>
    </message>
    <message>
        <source>Datei kann nicht geschrieben werden: %1</source>
        <translation>File cannot be written: %1</translation>
    </message>
    <message>
        <source>Zu wenige Bytes für die Umwandlung: %1 statt %2</source>
        <translation>Too few bytes for the conversion: %1 instead of %2</translation>
    </message>
    <message>
        <source>Adresse außerhalb des Speichers</source>
        <translation>Address outside the memory</translation>
    </message>
    <message>
        <source>Entpackte Messdaten zu groß</source>
        <translation>Unpacked samples too large</translation>
    </message>
    <message>
        <source>JPEG-Bild kann nicht gelesen werden: %1</source>
        <translation>JPEG image cannot be read: %1</translation>
    </message>
    <message>
        <source>Bitmap kann nicht geschrieben werden: %1</source>
        <translation>Bitmap cannot be written: %1</translation>
    </message>
    <message>
        <source>Speicherabbild größer als der Adressraum</source>
        <translation>Memory image larger than the address space</translation>
    </message>
    <message>
        <source>Gerät mit der Seriennummer &quot;%1&quot; nicht gefunden</source>
        <translation>Device with the serial number &quot;%1&quot; not found</translation>
    </message>
    <message>
        <source>Gerät &quot;%2&quot; nicht gefunden (%1)</source>
        <translation>%1Device: &quot;%2&quot; not found</translation>
    </message>
    <message>
        <source>Baudrate konnte nicht gesetzt werden!</source>
        <translation>Set Baudrate Faild!</translation>
    </message>
    <message>
        <source>Summer konnte nicht geschaltet werden!</source>
        <translation>Set buzzer Faild!</translation>
    </message>
    <message>
        <source>kein Endekennzeichen vor dem Speicheranfang</source>
        <translation>no end mark before the start of the memory</translation>
    </message>
    <message>
        <source>Ergebnisse außerhalb des Speichers</source>
        <translation>results outside the memory</translation>
    </message>
    <message>
        <source>Ergebnisse unterhalb des Speichers</source>
        <translation>results below the memory</translation>
    </message>
    <message>
        <source>Messdaten unterhalb des Speichers</source>
        <translation>samples below the memory</translation>
    </message>
    <message>
        <source>Temperaturtest: mehr als 16 Fühler</source>
        <translation>temperature test: more than 16 probes</translation>
    </message>
    <message>
        <source>Name außerhalb des EEPROM-Abbilds</source>
        <translation>name outside the EEPROM image</translation>
    </message>
    <message>
        <source>Kanalliste ist leer</source>
        <translation>channel list is empty</translation>
    </message>
    <message>
        <source>Kanalliste reicht über AD15 hinaus</source>
        <translation>channel list reaches beyond AD15</translation>
    </message>
    <message>
        <source>Kopfdatensatz ist kürzer als 128 Bytes</source>
        <translation>header record is shorter than 128 bytes</translation>
    </message>
    <message>
        <source>mehr als 80 Ergebnisfelder</source>
        <translation>more than 80 result fields</translation>
    </message>
    <message>
        <source>Messung %1: %2. Das Auslesen endet hier.</source>
        <translation>Measurement %1: %2. The readout ends here.</translation>
    </message>
    <message>
        <source>Listenindex außerhalb des Bereichs (%1)</source>
        <translation>List index out of bounds (%1)</translation>
    </message>
    <message>
        <source>Fehler beim Lesen des Datenstroms</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <source>Fehler beim Schreiben des Datenstroms</source>
        <translation>Stream write error</translation>
    </message>
    <message>
        <source>Verschachtelung tiefer als %1 Ebenen</source>
        <translation>Nesting deeper than %1 levels</translation>
    </message>
    <message>
        <source>Verschachtelung zu tief</source>
        <translation>Nesting too deep</translation>
    </message>
    <message>
        <source>Schlüssel einer Zuordnung ist weder Bytes noch Text</source>
        <translation>Expected bytes or string for map key</translation>
    </message>
    <message>
        <source>Lesen in ein nicht leeres Objekt nicht möglich</source>
        <translation>Can&apos;t read to a non nil object</translation>
    </message>
    <message>
        <source>Unbekanntes Präfix \x%1</source>
        <translation>Unknown prefix \x%1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; enthält keinen ganzzahligen Wert</source>
        <translation>&apos;%1&apos; holds no integer value</translation>
    </message>
    <message>
        <source>kein Ereignis-Deskriptor für die Verbindung</source>
        <translation>no event descriptor for the connection</translation>
    </message>
    <message>
        <source>Header-Version der LibDVX ungültig</source>
        <translation>Headerversion of LibDVX invalide</translation>
    </message>
    <message>
        <source>Kommunikationshandle konnte nicht erstellt werden!</source>
        <translation>Communication handle could not be created!</translation>
    </message>
    <message>
        <source>Falscher Gerätemodus, nur Reset und Service-Reset sind möglich!</source>
        <translation>Incorrect devmode, only reset and service-reset are possible!</translation>
    </message>
    <message>
        <source>Neuinitialisierung fehlgeschlagen!</source>
        <translation>Reinitialization faild!</translation>
    </message>
    <message>
        <source>Trennen der Bluetooth-Verbindung fehlgeschlagen</source>
        <translation>Disconnect bluetooth faild</translation>
    </message>
    <message>
        <source>Wiederverbinden über Bluetooth fehlgeschlagen!</source>
        <translation>Reconnect Bluetooth faild!</translation>
    </message>
    <message>
        <source>kein Schalter &apos;%1&apos;</source>
        <translation>no switch &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Eintrag des Messungsverzeichnisses ist nicht [Name, Größe]</source>
        <translation>measurement directory entry is not [name, size]</translation>
    </message>
    <message>
        <source>Speichern der Konfiguration fehlgeschlagen!</source>
        <translation>Save Config faild!</translation>
    </message>
    <message>
        <source>Schließen der Bluetooth Verbindung fehlgeschlagen!</source>
        <translation>Closing the Bluetooth connection failed!</translation>
    </message>
    <message>
        <source>Unerwartetes Ende der Messungstexte</source>
        <translation>Unexpected end of the measurement texts</translation>
    </message>
    <message>
        <source>Zeit außerhalb des Bereichs</source>
        <translation>Time out of range</translation>
    </message>
    <message>
        <source>Kopfdaten-ID %1 doppelt</source>
        <translation>Duplicate header id %1</translation>
    </message>
    <message>
        <source>Kanal %1 doppelt</source>
        <translation>Duplicate channel %1</translation>
    </message>
    <message>
        <source>Eintrag nicht gefunden</source>
        <translation>Entry not found</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiges Datum</source>
        <translation>&apos;%1&apos; is not a valid date</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist keine gültige Uhrzeit</source>
        <translation>&apos;%1&apos; is not a valid time</translation>
    </message>
    <message>
        <source>Ergebnisfeld: Aufzählungs-Datentyp nicht umgesetzt</source>
        <translation>Resultfieldparser, enum datatype not implemented</translation>
    </message>
    <message>
        <source>Ungültige Typumwandlung</source>
        <translation>Invalid variant type conversion</translation>
    </message>
</context>
<context>
    <name>PreparedSaves</name>
    <message>
        <source>Eine unterbrochene Speicherung dieses Arbeitsplatzes wurde jetzt abgeschlossen.</source>
        <translation>An interrupted save of this workstation has now been completed.</translation>
    </message>
    <message>
        <source>Gespeichert ist die Adresse Nr. %1.</source>
        <translation>The address no. %1 is stored.</translation>
    </message>
    <message>
        <source>Der Datensatz ist gesperrt: ein anderer Arbeitsplatz bearbeitet ihn gerade, oder eine unterbrochene Speicherung hält ihn fest.</source>
        <translation>The record is locked: another workstation is working on it right now, or an interrupted save holds it.</translation>
    </message>
    <message>
        <source>Die Änderung wurde nicht gespeichert. Bitte in einem Moment erneut versuchen.</source>
        <translation>The change was not saved. Please try again in a moment.</translation>
    </message>
    <message>
        <source>eines Arbeitsplatzes mit einer früheren Programmversion</source>
        <translation>of a workstation with an earlier program version</translation>
    </message>
    <message>
        <source>des Arbeitsplatzes %1</source>
        <translation>of the workstation %1</translation>
    </message>
    <message>
        <source>Eine unterbrochene Speicherung %1 hält Datensätze seit %2 fest.</source>
        <translation>An interrupted save %1 has been holding records since %2.</translation>
    </message>
    <message>
        <source>des Arbeitsplatzes %1 (Einstellungsordner %2)</source>
        <translation>of the workstation %1 (settings folder %2)</translation>
    </message>
    <message>
        <source>Sie wird abgeschlossen, sobald das Programm an diesem Arbeitsplatz wieder startet. Ein Administrator kann sie auch auf dem Datenbankserver übernehmen (XA COMMIT %1) oder verwerfen (XA ROLLBACK %1), aber nur, wenn das Programm an diesem Arbeitsplatz beendet ist oder seine Verbindung zum Server endgültig verloren hat.</source>
        <translation>It is completed as soon as the program starts again on that workstation. An administrator can also take it over on the database server (XA COMMIT %1) or discard it (XA ROLLBACK %1), but only when the program on that workstation has ended or has lost its connection to the server for good.</translation>
    </message>
</context>
</TS>
