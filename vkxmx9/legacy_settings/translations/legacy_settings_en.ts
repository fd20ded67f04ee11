<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>KonfigurationsTransfer</name>
    <message>
        <source>Bitte erst Kommunikation mit dem Zielgerät herstellen. Vorgang abgebrochen.</source>
        <translation>Please establish communication with the target device first. Process aborted.</translation>
    </message>
    <message>
        <source>Das Zielgerät unterstützt keine Propan-Konfiguration. Vorgang abgebrochen.</source>
        <translation>The target device does not support a propane configuration. Process aborted.</translation>
    </message>
    <message>
        <source>Die Einstellungen wurden nicht vollständig gelesen. Bitte erst erneut lesen.</source>
        <translation>The settings were not read completely. Please read them again first.</translation>
    </message>
    <message>
        <source>Die Einstellungen wurden übertragen, aber das Zielgerät hat den Neustart nicht bestätigt.</source>
        <translation>The settings were transferred, but the target device did not confirm the restart.</translation>
    </message>
    <message>
        <source>Die Gaseinstellung des Zielgeräts weicht vom Ursprung ab. Vorgang abgebrochen.</source>
        <translation>The gas setting of the target device differs from the source. Process aborted.</translation>
    </message>
    <message>
        <source>Die Menüstruktur weist folgende Abweichungen auf:</source>
        <translation>The menu structure shows the following differences:</translation>
    </message>
    <message>
        <source>Die Sensorbestückung weist folgende Abweichungen auf:</source>
        <translation>The sensor equipment shows the following differences:</translation>
    </message>
    <message>
        <source>Die folgenden Menübezeichnungen unterscheiden sich: </source>
        <translation>The following menu names differ: </translation>
    </message>
    <message>
        <source>Diese Menüpunkte können nicht übertragen werden!</source>
        <translation>These menu items cannot be transferred!</translation>
    </message>
    <message>
        <source>Fehler beim Schreiben in das Zielgerät: Menüpunkt %1, Sensor %2. Das Zielgerät wurde nur teilweise beschrieben.</source>
        <translation>Error while writing into the target device: menu item %1, sensor %2. The target device was only partly written.</translation>
    </message>
    <message>
        <source>Lesen und vergleichen</source>
        <translation>Read and compare</translation>
    </message>
    <message>
        <source>Nicht editierbar</source>
        <translation>Not editable</translation>
    </message>
    <message>
        <source>Nicht editierbar bzw. nicht vorhanden</source>
        <translation>Not editable or not present</translation>
    </message>
    <message>
        <source>Sollen die übrigen Konfigurationen übernommen werden?</source>
        <translation>Shall the remaining configurations be transferred?</translation>
    </message>
    <message>
        <source>Ursprung</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Ziel</source>
        <translation>Target</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Achtung! Das Gerät wurde nur teilweise beschrieben.</source>
        <translation>Attention! The device was only partly written.</translation>
    </message>
    <message>
        <source>Anzahl</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>Autom. AUS</source>
        <translation>Auto OFF</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Beleuchtung</source>
        <translation>Backlight</translation>
    </message>
    <message>
        <source>CO/H2S</source>
        <translation>CO/H2S</translation>
    </message>
    <message>
        <source>Datum/Uhrzeit</source>
        <translation>Date/time</translation>
    </message>
    <message>
        <source>Fehler bei: </source>
        <translation>Error at: </translation>
    </message>
    <message>
        <source>Freigaben</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>HL</source>
        <translation>SC</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>LCD Kontrast</source>
        <translation>LCD contrast</translation>
    </message>
    <message>
        <source>Menüpunkt</source>
        <translation>Menu item</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>O2 oberer Wert</source>
        <translation>O2 upper value</translation>
    </message>
    <message>
        <source>O2 unterer Wert</source>
        <translation>O2 lower value</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Schnelldruck</source>
        <translation>Fast print</translation>
    </message>
    <message>
        <source>Speicher löschen</source>
        <translation>Clear memory</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Uhrzeit setzen</source>
        <translation>Set time</translation>
    </message>
    <message>
        <source>WT</source>
        <translation>CAT</translation>
    </message>
    <message>
        <source>Zeichen nicht erlaubt:</source>
        <translation>Character not allowed:</translation>
    </message>
    <message>
        <source>Zeile</source>
        <translation>Line</translation>
    </message>
</context>
<context>
    <name>TFrm_QV3_Wochenmessung</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Abstand der Messungen [min]:</source>
        <translation>Interval between measurements [min]:</translation>
    </message>
    <message>
        <source>Anzahl der Messungen je Tag:</source>
        <translation>Number of measurements per day:</translation>
    </message>
    <message>
        <source>Auflösung in mbar</source>
        <translation>Resolution in mbar</translation>
    </message>
    <message>
        <source>Dauer einer Messung [min]:</source>
        <translation>Duration of a measurement [min]:</translation>
    </message>
    <message>
        <source>Dienstag</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>Donnerstag</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>Eine Auflösung kleiner 5 mbar sollte nur bei Loggern bis 1 Bar verwendet werden.</source>
        <translation>A resolution below 5 mbar should only be used with loggers up to 1 bar.</translation>
    </message>
    <message>
        <source>Freitag</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>Kein Tag gewählt</source>
        <translation>No day chosen</translation>
    </message>
    <message>
        <source>Mittwoch</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>Montag</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>Samstag</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>Setzen</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Sonntag</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>Speicherintervall in Sek</source>
        <translation>Storage interval in sec</translation>
    </message>
    <message>
        <source>Startdatum:</source>
        <translation>Start date:</translation>
    </message>
    <message>
        <source>Startzeit erste Messung:</source>
        <translation>Start time of the first measurement:</translation>
    </message>
    <message>
        <source>Stoppdatum:</source>
        <translation>Stop date:</translation>
    </message>
    <message>
        <source>Ungültige Eingabe</source>
        <translation>Invalid input</translation>
    </message>
    <message>
        <source>Wochenmessung</source>
        <translation>Weekly measurement</translation>
    </message>
</context>
<context>
    <name>TFrm_Sorik_Sensorabgleich</name>
    <message>
        <source>0-Punkt OK</source>
        <translation>Zero point OK</translation>
    </message>
    <message>
        <source>Anzeige</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Daten gespeichert</source>
        <translation>Data saved</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Fehler bei 0-Punkt</source>
        <translation>Error at zero point</translation>
    </message>
    <message>
        <source>Fehler bei GAIN</source>
        <translation>Error at GAIN</translation>
    </message>
    <message>
        <source>Fehler beim Lesen!</source>
        <translation>Error while reading!</translation>
    </message>
    <message>
        <source>Fehler beim Speichern!</source>
        <translation>Error while saving!</translation>
    </message>
    <message>
        <source>Fenster trotzdem schließen?</source>
        <translation>Close the window anyway?</translation>
    </message>
    <message>
        <source>GAIN OK</source>
        <translation>GAIN OK</translation>
    </message>
    <message>
        <source>Gerät konnte nicht für Prüfung eingestellt werden!</source>
        <translation>Device could not be set up for the test!</translation>
    </message>
    <message>
        <source>JA</source>
        <translation>YES</translation>
    </message>
    <message>
        <source>Justage</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>Justieren</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>Justiert</source>
        <translation>Adjusted</translation>
    </message>
    <message>
        <source>Konnte Sensoren nicht abschalten!</source>
        <translation>Could not switch off the sensors!</translation>
    </message>
    <message>
        <source>Lese AD-Werte</source>
        <translation>Reading AD values</translation>
    </message>
    <message>
        <source>Lese Messwerte</source>
        <translation>Reading measured values</translation>
    </message>
    <message>
        <source>Lesen OK</source>
        <translation>Read OK</translation>
    </message>
    <message>
        <source>MW_Anzeige</source>
        <translation>MV_Display</translation>
    </message>
    <message>
        <source>MW_Justiert</source>
        <translation>MV_Adjusted</translation>
    </message>
    <message>
        <source>MW_Soll</source>
        <translation>MV_Nominal</translation>
    </message>
    <message>
        <source>Messwert</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>NEIN</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>NP_Anzeige</source>
        <translation>ZP_Display</translation>
    </message>
    <message>
        <source>NP_Justiert</source>
        <translation>ZP_Adjusted</translation>
    </message>
    <message>
        <source>NP_Soll</source>
        <translation>ZP_Nominal</translation>
    </message>
    <message>
        <source>Ncht vorhanden</source>
        <translation>Not present</translation>
    </message>
    <message>
        <source>Nullpunkt</source>
        <translation>Zero point</translation>
    </message>
    <message>
        <source>Nullpunkt setzen</source>
        <translation>Set zero point</translation>
    </message>
    <message>
        <source>Prüfe GAIN</source>
        <translation>Checking GAIN</translation>
    </message>
    <message>
        <source>Prüfe ZERO</source>
        <translation>Checking ZERO</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>Sensorabgleich</source>
        <translation>Sensor adjustment</translation>
    </message>
    <message>
        <source>Seriennummer</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Setze 0-Punkt</source>
        <translation>Setting zero point</translation>
    </message>
    <message>
        <source>Setze GAIN</source>
        <translation>Setting GAIN</translation>
    </message>
    <message>
        <source>Sollwert</source>
        <translation>Nominal value</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Verstärkung in %</source>
        <translation>Gain in %</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>gespeichert</source>
        <translation>saved</translation>
    </message>
    <message>
        <source>speichere Daten</source>
        <translation>saving data</translation>
    </message>
    <message>
        <source>Nullpunkt gesetzt</source>
        <translation>Zero point set</translation>
    </message>
</context>
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Fertig!</source>
        <translation>Done!</translation>
    </message>
</context>
<context>
    <name>TfrmEinst_TollexBE</name>
    <message>
        <source>10min</source>
        <translation>10min</translation>
    </message>
    <message>
        <source>10sek</source>
        <translation>10sec</translation>
    </message>
    <message>
        <source>15min</source>
        <translation>15min</translation>
    </message>
    <message>
        <source>1min</source>
        <translation>1min</translation>
    </message>
    <message>
        <source>30min</source>
        <translation>30min</translation>
    </message>
    <message>
        <source>30sek</source>
        <translation>30sec</translation>
    </message>
    <message>
        <source>5min</source>
        <translation>5min</translation>
    </message>
    <message>
        <source>5sek</source>
        <translation>5sec</translation>
    </message>
    <message>
        <source>60min</source>
        <translation>60min</translation>
    </message>
    <message>
        <source>Autom. AUS</source>
        <translation>Auto OFF</translation>
    </message>
    <message>
        <source>Beleuchtung</source>
        <translation>Backlight</translation>
    </message>
    <message>
        <source>Einstellungen Tollex BE</source>
        <translation>Tollex BE settings</translation>
    </message>
    <message>
        <source>LCD Kontrast</source>
        <translation>LCD contrast</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>deaktiviert</source>
        <translation>deactivated</translation>
    </message>
    <message>
        <source>ein</source>
        <translation>on</translation>
    </message>
    <message>
        <source>in Gerät schreiben</source>
        <translation>write into device</translation>
    </message>
</context>
<context>
    <name>TfrmKLVMenu</name>
    <message>
        <source>AUTOSTART</source>
        <translation>AUTOSTART</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Es darf nur ein Menüpunkt als Autostart festgelegt werden.</source>
        <translation>Only one menu item may be set as autostart.</translation>
    </message>
    <message>
        <source>Fehler beim Aktivieren des Menüs.</source>
        <translation>Error while activating the menu.</translation>
    </message>
    <message>
        <source>Freigaben können nur in das gleiche Gerät zurückgespielt werden.</source>
        <translation>Permissions can only be written back into the same device.</translation>
    </message>
    <message>
        <source>Gerät ist kein KLV!</source>
        <translation>Device is not a KLV!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>KLV Gerätemenü</source>
        <translation>KLV device menu</translation>
    </message>
    <message>
        <source>Kein KLV gefunden!</source>
        <translation>No KLV found!</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Mindestens ein Menüpunkt muss sichtbar sein!</source>
        <translation>At least one menu item must be visible!</translation>
    </message>
    <message>
        <source>Schreiben</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Sichtbar</source>
        <translation>Visible</translation>
    </message>
    <message>
        <source>Softwareversion nicht kompatibel!</source>
        <translation>Software version not compatible!</translation>
    </message>
    <message>
        <source>Das Gerät bietet keine Menüpunkte zum Bearbeiten an.</source>
        <translation>The device offers no menu items for editing.</translation>
    </message>
    <message>
        <source>Menüpunkte aus dem Gerät gelesen: %1</source>
        <translation>Menu items read from the device: %1</translation>
    </message>
    <message>
        <source>Menü in das Gerät geschrieben.</source>
        <translation>Menu written to the device.</translation>
    </message>
</context>
<context>
    <name>TfrmQuendaKopfdaten</name>
    <message>
        <source>Die Vorlage konnte nicht gespeichert werden: %1</source>
        <translation>The template could not be saved: %1</translation>
    </message>
    <message>
        <source>Drucker arbeitet mit doppelter Geschwindigkeit</source>
        <translation>Printer works at double speed</translation>
    </message>
    <message>
        <source>Kopfdaten für Protokolldrucker</source>
        <translation>Header data for the report printer</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Lädt die gespeicherte Vorlage</source>
        <translation>Loads the saved template</translation>
    </message>
    <message>
        <source>Rahmen ein</source>
        <translation>Frame on</translation>
    </message>
    <message>
        <source>Schnelldruck an</source>
        <translation>Fast print on</translation>
    </message>
    <message>
        <source>Setzen</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Speichert die Zeilen als Vorlage</source>
        <translation>Saves the lines as a template</translation>
    </message>
    <message>
        <source>Zeile %1:</source>
        <translation>Line %1:</translation>
    </message>
    <message>
        <source>Zeilenabstand</source>
        <translation>Line spacing</translation>
    </message>
    <message>
        <source>Zeilenabstand in DOT's</source>
        <translation>Line spacing in dots</translation>
    </message>
</context>
<context>
    <name>TfrmTestgase</name>
    <message>
        <source>5% CO2-Sensor</source>
        <translation>5% CO2 sensor</translation>
    </message>
    <message>
        <source>&gt;5% CO2-Sensor</source>
        <translation>&gt;5% CO2 sensor</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>CH4-Sensor 10 ppm</source>
        <translation>CH4 sensor 10 ppm</translation>
    </message>
    <message>
        <source>CH4-Sensor 100%</source>
        <translation>CH4 sensor 100%</translation>
    </message>
    <message>
        <source>CH4-Sensor 1000 ppm</source>
        <translation>CH4 sensor 1000 ppm</translation>
    </message>
    <message>
        <source>CH4-Sensor UEG</source>
        <translation>CH4 sensor LEL</translation>
    </message>
    <message>
        <source>CO-Sensor</source>
        <translation>CO sensor</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Gas Bezeichnung</source>
        <translation>Gas name</translation>
    </message>
    <message>
        <source>Gassensor</source>
        <translation>Gas sensor</translation>
    </message>
    <message>
        <source>H2S-Sensor</source>
        <translation>H2S sensor</translation>
    </message>
    <message>
        <source>Konzentration</source>
        <translation>Concentration</translation>
    </message>
    <message>
        <source>Liste</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>O2-Sensor</source>
        <translation>O2 sensor</translation>
    </message>
    <message>
        <source>Propan-Sensor 100%</source>
        <translation>Propane sensor 100%</translation>
    </message>
    <message>
        <source>Propan-Sensor 1000 ppm</source>
        <translation>Propane sensor 1000 ppm</translation>
    </message>
    <message>
        <source>Propan-Sensor UEG</source>
        <translation>Propane sensor LEL</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Toleranz Messwert max</source>
        <translation>Tolerance measured value max</translation>
    </message>
    <message>
        <source>Toleranz Messwert max:</source>
        <translation>Tolerance measured value max:</translation>
    </message>
    <message>
        <source>Toleranz Messwert min</source>
        <translation>Tolerance measured value min</translation>
    </message>
    <message>
        <source>Toleranz Messwert min:</source>
        <translation>Tolerance measured value min:</translation>
    </message>
    <message>
        <source>Vortan Testgase</source>
        <translation>Vortan test gases</translation>
    </message>
</context>
<context>
    <name>TfrmVortanInfo</name>
    <message>
        <source>Der Infotext ist zu lang: höchstens %1 Zeichen.</source>
        <translation>The info text is too long: at most %1 characters.</translation>
    </message>
    <message>
        <source>Fehler beim Lesen!</source>
        <translation>Error while reading!</translation>
    </message>
    <message>
        <source>Fehler beim Schreiben!</source>
        <translation>Error while writing!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Infotext:</source>
        <translation>Info text:</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Pelkin Infotext</source>
        <translation>Pelkin info text</translation>
    </message>
    <message>
        <source>Schreiben</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Vortan Infotext</source>
        <translation>Vortan info text</translation>
    </message>
    <message>
        <source>Infotext in das Gerät geschrieben.</source>
        <translation>Information text written to the device.</translation>
    </message>
    <message>
        <source>Der Infotext wird aus dem Gerät gelesen …</source>
        <translation>Reading the information text from the device …</translation>
    </message>
    <message>
        <source>Der Infotext wird in das Gerät geschrieben …</source>
        <translation>Writing the information text to the device …</translation>
    </message>
    <message>
        <source>Das Gerät enthält keinen Infotext.</source>
        <translation>The device holds no information text.</translation>
    </message>
    <message numerus="yes">
        <source>Infotext gelesen: %n Zeichen.</source>
        <translation>
            <numerusform>Information text read: %n character.</numerusform>
            <numerusform>Information text read: %n characters.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Tfrm_QV3_Auslesen</name>
    <message>
        <source>Auslesen</source>
        <translation>Read out</translation>
    </message>
    <message>
        <source>Auslesen beendet!</source>
        <translation>Readout finished!</translation>
    </message>
    <message>
        <source>Auslesen neu</source>
        <translation>Read out new</translation>
    </message>
    <message>
        <source>Dekomprimiere Messdaten</source>
        <translation>Decompressing measured data</translation>
    </message>
    <message>
        <source>Druckmessung</source>
        <translation>Pressure measurement</translation>
    </message>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Kein QV3 gefunden!</source>
        <translation>No QV3 found!</translation>
    </message>
    <message>
        <source>Keine Messdaten im Speicher. Logger:</source>
        <translation>No measured data in the memory. Logger:</translation>
    </message>
    <message>
        <source>Lese Messung</source>
        <translation>Reading measurement</translation>
    </message>
    <message>
        <source>Maxwert</source>
        <translation>Max value</translation>
    </message>
    <message>
        <source>Minwert</source>
        <translation>Min value</translation>
    </message>
    <message>
        <source>Mittelwert</source>
        <translation>Mean value</translation>
    </message>
    <message>
        <source>von QV </source>
        <translation>of QV </translation>
    </message>
</context>
<context>
    <name>Tfrm_QV3_NeueMessung</name>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Auflösung in mbar</source>
        <translation>Resolution in mbar</translation>
    </message>
    <message>
        <source>Eine Auflösung kleiner 5 mbar sollte nur bei Loggern bis 1 Bar verwendet werden.</source>
        <translation>A resolution below 5 mbar should only be used with loggers up to 1 bar.</translation>
    </message>
    <message>
        <source>Neue Messung</source>
        <translation>New measurement</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Speicherintervall in Sek</source>
        <translation>Storage interval in sec</translation>
    </message>
    <message>
        <source>Startdatum</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Startzeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Stoppdatum</source>
        <translation>Stop date</translation>
    </message>
    <message>
        <source>Stoppzeit</source>
        <translation>Stop time</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV3_Programmieren</name>
    <message>
        <source>Akkustatus %</source>
        <translation>Battery status %</translation>
    </message>
    <message>
        <source>Alle Daten im Logger werden gelöscht. Weiter?</source>
        <translation>All data in the logger will be deleted. Continue?</translation>
    </message>
    <message>
        <source>Alle Daten in allen angeschlossenen QV3 werden gelöscht. Weiter?</source>
        <translation>All data in all connected QV3 will be deleted. Continue?</translation>
    </message>
    <message>
        <source>Angeschlossene USB-Geräte: (QV3)</source>
        <translation>Connected USB devices: (QV3)</translation>
    </message>
    <message>
        <source>Auflösung</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Daten aus QV2a abrufen</source>
        <translation>Fetch data from QV2a</translation>
    </message>
    <message>
        <source>Daten für Messung sind ungültig.</source>
        <translation>Data for the measurement are invalid.</translation>
    </message>
    <message>
        <source>Fehler beim Löschen des Speichers! Logger:</source>
        <translation>Error while clearing the memory! Logger:</translation>
    </message>
    <message>
        <source>Fehler beim Programmieren eines Loggers!</source>
        <translation>Error while programming a logger!</translation>
    </message>
    <message>
        <source>Fehler beim Setzen von Datum/Uhrzeit! Logger:</source>
        <translation>Error while setting date/time! Logger:</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Kein Logger gefunden!</source>
        <translation>No logger found!</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Messungen erfolgreich programmiert. Logger:</source>
        <translation>Measurements programmed successfully. Logger:</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Programmiere QV2a</source>
        <translation>Program QV2a</translation>
    </message>
    <message>
        <source>Programmiere QV3</source>
        <translation>Program QV3</translation>
    </message>
    <message>
        <source>Programmieren</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Rest AKKU %</source>
        <translation>Battery left %</translation>
    </message>
    <message>
        <source>Rest Speicher %</source>
        <translation>Memory left %</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>SerienNr</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>Speicherintervall</source>
        <translation>Storage interval</translation>
    </message>
    <message>
        <source>Startdatum</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Startzeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Stoppdatum</source>
        <translation>Stop date</translation>
    </message>
    <message>
        <source>Stoppzeit</source>
        <translation>Stop time</translation>
    </message>
    <message>
        <source>Wochenmessung</source>
        <translation>Weekly measurement</translation>
    </message>
    <message>
        <source>verfügbarer Speicher</source>
        <translation>available memory</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV4_EinzelneProgrammierteMessung</name>
    <message>
        <source> Messungsvorgaben </source>
        <translation> Measurement presets </translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Datenspeicherintervall / s</source>
        <translation>Data storage interval / s</translation>
    </message>
    <message>
        <source>Messung zu lang.</source>
        <translation>Measurement too long.</translation>
    </message>
    <message>
        <source>Min/Max-Hüllkurve</source>
        <translation>Min/Max envelope curve</translation>
    </message>
    <message>
        <source>Momentanwert</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Speichermodus</source>
        <translation>Storage mode</translation>
    </message>
    <message>
        <source>Startdatum</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Startzeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Stoppdatum</source>
        <translation>Stop date</translation>
    </message>
    <message>
        <source>Stoppzeit</source>
        <translation>Stop time</translation>
    </message>
    <message>
        <source>Stoppzeit kleiner oder gleich Startzeit!</source>
        <translation>Stop time less than or equal to start time!</translation>
    </message>
    <message>
        <source>programmierte Messung</source>
        <translation>programmed measurement</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV4_Menu</name>
    <message>
        <source> Beschriftungen </source>
        <translation> Labels </translation>
    </message>
    <message>
        <source> Messungsvorgaben </source>
        <translation> Measurement presets </translation>
    </message>
    <message>
        <source>Achtung! Alle Messungen im Speicher werden gelöscht.</source>
        <translation>Attention! All measurements in the memory will be deleted.</translation>
    </message>
    <message>
        <source>Auslesen beendet!</source>
        <translation>Readout finished!</translation>
    </message>
    <message>
        <source>Bezeichnung %1</source>
        <translation>Name %1</translation>
    </message>
    <message>
        <source>Bitte erst das Menü lesen.</source>
        <translation>Please read the menu first.</translation>
    </message>
    <message>
        <source>Bitte nur einen Logger zur Konfiguration anschließen!</source>
        <translation>Please connect only one logger for configuration!</translation>
    </message>
    <message>
        <source>Datenspeicherintervall / s</source>
        <translation>Data storage interval / s</translation>
    </message>
    <message>
        <source>Fehler beim Löschen des Speichers!</source>
        <translation>Error while clearing the memory!</translation>
    </message>
    <message>
        <source>Gerät ist kein QV4!</source>
        <translation>Device is not a QV4!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Kein Logger zur Konfiguration erkannt!</source>
        <translation>No logger for configuration detected!</translation>
    </message>
    <message>
        <source>Kürzel %1</source>
        <translation>Abbreviation %1</translation>
    </message>
    <message>
        <source>Menü lesen</source>
        <translation>Read menu</translation>
    </message>
    <message>
        <source>Menü schreiben</source>
        <translation>Write menu</translation>
    </message>
    <message>
        <source>Min/Max-Hüllkurve</source>
        <translation>Min/Max envelope curve</translation>
    </message>
    <message>
        <source>Momentanwert</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>QV4 Gerätemenü</source>
        <translation>QV4 device menu</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Schreibvorgang abgeschlossen.</source>
        <translation>Writing completed.</translation>
    </message>
    <message>
        <source>Sichtbar in Sprache %1</source>
        <translation>Visible in language %1</translation>
    </message>
    <message>
        <source>Speichermodus</source>
        <translation>Storage mode</translation>
    </message>
    <message>
        <source>Zeitvorgabe Messzeit / min</source>
        <translation>Preset measuring time / min</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV4_ProgrammierteMessungen</name>
    <message>
        <source>Es können max. 50 Messungen programmiert werden.</source>
        <translation>A maximum of 50 measurements can be programmed.</translation>
    </message>
    <message>
        <source>Fehler beim Programmieren: </source>
        <translation>Error while programming: </translation>
    </message>
    <message>
        <source>Gerät ist kein QV4!</source>
        <translation>Device is not a QV4!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Kein Logger angeschlossen!</source>
        <translation>No logger connected!</translation>
    </message>
    <message>
        <source>Logger programmiert: </source>
        <translation>Loggers programmed: </translation>
    </message>
    <message>
        <source>Menüpunkt</source>
        <translation>Menu item</translation>
    </message>
    <message>
        <source>Messung löschen</source>
        <translation>Delete measurement</translation>
    </message>
    <message>
        <source>Messung programmieren</source>
        <translation>Program measurement</translation>
    </message>
    <message>
        <source>Neue Messung</source>
        <translation>New measurement</translation>
    </message>
    <message>
        <source>QV4 Programmierte Messungen</source>
        <translation>QV4 programmed measurements</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Speicherintervall</source>
        <translation>Storage interval</translation>
    </message>
    <message>
        <source>Speichermodus</source>
        <translation>Storage mode</translation>
    </message>
    <message>
        <source>Startdatum</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Startzeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Stoppdatum</source>
        <translation>Stop date</translation>
    </message>
    <message>
        <source>Stoppzeit</source>
        <translation>Stop time</translation>
    </message>
    <message>
        <source>Stoppzeit kleiner oder gleich Startzeit!</source>
        <translation>Stop time less than or equal to start time!</translation>
    </message>
    <message>
        <source>Wirklich löschen?</source>
        <translation>Really delete?</translation>
    </message>
</context>
<context>
    <name>Tfrm_Sorik_Alarmschwellen</name>
    <message>
        <source> Gasspüren </source>
        <translation> Gas detection </translation>
    </message>
    <message>
        <source> Gaswarnen </source>
        <translation> Gas warning </translation>
    </message>
    <message>
        <source>Alarmschwellen</source>
        <translation>Alarm thresholds</translation>
    </message>
    <message>
        <source>Auslesen</source>
        <translation>Read out</translation>
    </message>
    <message>
        <source>CO [ppm]</source>
        <translation>CO [ppm]</translation>
    </message>
    <message>
        <source>CO/H2S</source>
        <translation>CO/H2S</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht geschrieben werden: %1</source>
        <translation>The file could not be written: %1</translation>
    </message>
    <message>
        <source>Fehler beim Lesen der Alarmschwellen!</source>
        <translation>Error while reading the alarm thresholds!</translation>
    </message>
    <message>
        <source>Fehler beim Schreiben der Alarmschwellen!</source>
        <translation>Error while writing the alarm thresholds!</translation>
    </message>
    <message>
        <source>Gerät ist kein Lentaro Sorik!</source>
        <translation>Device is not a Lentaro Sorik!</translation>
    </message>
    <message>
        <source>H2S [ppm]</source>
        <translation>H2S [ppm]</translation>
    </message>
    <message>
        <source>HL in ppm</source>
        <translation>SC in ppm</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Menüversion ungültig!</source>
        <translation>Menu version invalid!</translation>
    </message>
    <message>
        <source>O2 in Vol.%</source>
        <translation>O2 in vol.%</translation>
    </message>
    <message>
        <source>Schreiben</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Sichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Tollex Menü</source>
        <translation>Tollex menu</translation>
    </message>
    <message>
        <source>WT in % UEG</source>
        <translation>CAT in % LEL</translation>
    </message>
    <message>
        <source>oberer Wert</source>
        <translation>upper value</translation>
    </message>
    <message>
        <source>unterer Wert</source>
        <translation>lower value</translation>
    </message>
    <message>
        <source>Alarmschwellen aus dem Gerät gelesen.</source>
        <translation>Alarm thresholds read from the device.</translation>
    </message>
    <message>
        <source>Alarmschwellen in das Gerät geschrieben.</source>
        <translation>Alarm thresholds written to the device.</translation>
    </message>
</context>
<context>
    <name>Tfrm_Sorik_Kopfdaten</name>
    <message>
        <source>Kopfdaten für Protokolldrucker</source>
        <translation>Header data for the report printer</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Liest die aktuellen Kopfdaten aus dem Lentaro Sorik</source>
        <translation>Reads the current header data from the Lentaro Sorik</translation>
    </message>
    <message>
        <source>Setzen</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Speichert die Daten in das Lentaro Sorik</source>
        <translation>Stores the data in the Lentaro Sorik</translation>
    </message>
    <message>
        <source>Zeile 1:</source>
        <translation>Line 1:</translation>
    </message>
    <message>
        <source>Zeile 2:</source>
        <translation>Line 2:</translation>
    </message>
    <message>
        <source>max. 20 Zeichen</source>
        <translation>max. 20 characters</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_EinzelneProgrammierteMessung</name>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Datum:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>Messung:</source>
        <translation>Measurement:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Uhrzeit:</source>
        <translation>Time:</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_Kopfdaten</name>
    <message>
        <source>Drucker arbeitet mit doppelter Geschwindigkeit</source>
        <translation>Printer works at double speed</translation>
    </message>
    <message>
        <source>Kopfdaten für Protokolldrucker</source>
        <translation>Header data for the report printer</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Liest die aktuellen Kopfdaten aus dem Nurevan Tollex</source>
        <translation>Reads the current header data from the Nurevan Tollex</translation>
    </message>
    <message>
        <source>Schnelldruck an</source>
        <translation>Fast print on</translation>
    </message>
    <message>
        <source>Setzen</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Speichert die Daten in das Nurevan Tollex</source>
        <translation>Stores the data in the Nurevan Tollex</translation>
    </message>
    <message>
        <source>Zeile %1:</source>
        <translation>Line %1:</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_Menu2</name>
    <message>
        <source> Druckoptionen </source>
        <translation> Print options </translation>
    </message>
    <message>
        <source> Messungsvorgaben </source>
        <translation> Measurement presets </translation>
    </message>
    <message>
        <source> Vorschau Druckdiagramm </source>
        <translation> Preview of the pressure chart </translation>
    </message>
    <message>
        <source>&amp;Schließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Achtung! Alle Messungen im Speicher werden gelöscht.</source>
        <translation>Attention! All measurements in the memory will be deleted.</translation>
    </message>
    <message>
        <source>Auslesen beendet!</source>
        <translation>Readout finished!</translation>
    </message>
    <message>
        <source>Autoskalierung</source>
        <translation>Auto scaling</translation>
    </message>
    <message>
        <source>Beruhigungszeit</source>
        <translation>Settling time</translation>
    </message>
    <message>
        <source>Beruhigungszeit in Minuten (0=keine Beruhigung)</source>
        <translation>Settling time in minutes (0=no settling)</translation>
    </message>
    <message>
        <source>Bezeichnung Sprache %1</source>
        <translation>Name language %1</translation>
    </message>
    <message>
        <source>Datenspeicherintervall</source>
        <translation>Data storage interval</translation>
    </message>
    <message>
        <source>Die Datei ist keine gültige Menüdatei:</source>
        <translation>The file is not a valid menu file:</translation>
    </message>
    <message>
        <source>Die Datei kann nicht gelesen werden.</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht geschrieben werden:</source>
        <translation>The file could not be written:</translation>
    </message>
    <message>
        <source>Druckintervall</source>
        <translation>Print interval</translation>
    </message>
    <message>
        <source>Fehler in Menüpunkt</source>
        <translation>Error in menu item</translation>
    </message>
    <message>
        <source>Formfaktor</source>
        <translation>Form factor</translation>
    </message>
    <message>
        <source>Freigabe Bearbeitung</source>
        <translation>Editing enabled</translation>
    </message>
    <message>
        <source>Freigabe Bewertung</source>
        <translation>Evaluation enabled</translation>
    </message>
    <message>
        <source>Gerätetyp nicht für Menü geeignet!</source>
        <translation>Device type not suitable for the menu!</translation>
    </message>
    <message>
        <source>Hilfslinien</source>
        <translation>Grid lines</translation>
    </message>
    <message>
        <source>Kürzel Sprache %1</source>
        <translation>Abbreviation language %1</translation>
    </message>
    <message>
        <source>Liveausdruck</source>
        <translation>Live printout</translation>
    </message>
    <message>
        <source>Liveausdruck an</source>
        <translation>Live printout on</translation>
    </message>
    <message>
        <source>Maximaldruck</source>
        <translation>Maximum pressure</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Menü laden</source>
        <translation>Load menu</translation>
    </message>
    <message>
        <source>Menü lesen</source>
        <translation>Read menu</translation>
    </message>
    <message>
        <source>Menü schreiben</source>
        <translation>Write menu</translation>
    </message>
    <message>
        <source>Menü sichern</source>
        <translation>Save menu</translation>
    </message>
    <message>
        <source>Menü-Nr.</source>
        <translation>Menu no.</translation>
    </message>
    <message>
        <source>Menüpunkt %1: Wert von &quot;%2&quot; ungültig.</source>
        <translation>Menu item %1: value of &quot;%2&quot; invalid.</translation>
    </message>
    <message>
        <source>Messzeit</source>
        <translation>Measuring time</translation>
    </message>
    <message>
        <source>Min/Max-Hüllkurve</source>
        <translation>Min/Max envelope curve</translation>
    </message>
    <message>
        <source>Minimaldruck</source>
        <translation>Minimum pressure</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Mittelwert</source>
        <translation>Mean value</translation>
    </message>
    <message>
        <source>Momentanwert</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>Schreibvorgang abgeschlossen.</source>
        <translation>Writing completed.</translation>
    </message>
    <message>
        <source>Sichtbar in Sprache %1</source>
        <translation>Visible in language %1</translation>
    </message>
    <message>
        <source>Skalierungsweite</source>
        <translation>Scaling range</translation>
    </message>
    <message>
        <source>Speichermodus</source>
        <translation>Storage mode</translation>
    </message>
    <message>
        <source>Temperaturkompensation</source>
        <translation>Temperature compensation</translation>
    </message>
    <message>
        <source>Temperaturkompensation an</source>
        <translation>Temperature compensation on</translation>
    </message>
    <message>
        <source>Tollex 2 Menü</source>
        <translation>Tollex 2 menu</translation>
    </message>
    <message>
        <source>Tollex2 / GT Gerätemenü</source>
        <translation>Tollex2 / GT device menu</translation>
    </message>
    <message>
        <source>Zeitachse</source>
        <translation>Time axis</translation>
    </message>
    <message>
        <source>zulässiger Druckabfall</source>
        <translation>Permissible pressure drop</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_Menue</name>
    <message>
        <source>Achtung!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>Alle programmierten Messungen und alle Messdaten werden gelöscht!</source>
        <translation>All programmed measurements and all measured data will be deleted!</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht geschrieben werden:</source>
        <translation>The file could not be written:</translation>
    </message>
    <message>
        <source>FEHLER in Messbereich</source>
        <translation>ERROR in measuring range</translation>
    </message>
    <message>
        <source>FEHLER in SW-Version</source>
        <translation>ERROR in SW version</translation>
    </message>
    <message>
        <source>Fehler beim Lesen des Menüs!</source>
        <translation>Error while reading the menu!</translation>
    </message>
    <message>
        <source>Fehler beim Schreiben des Menüs!</source>
        <translation>Error while writing the menu!</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Lese Menü</source>
        <translation>Read menu</translation>
    </message>
    <message>
        <source>Menüpunkte</source>
        <translation>Menu items</translation>
    </message>
    <message>
        <source>Menüpunkte 1, 2, 4, 5 und 15 können nicht verändert werden!</source>
        <translation>Menu items 1, 2, 4, 5 and 15 cannot be changed!</translation>
    </message>
    <message>
        <source>Menüpunkte 6 und 7 können nicht verändert werden!</source>
        <translation>Menu items 6 and 7 cannot be changed!</translation>
    </message>
    <message>
        <source>Menüversion ungültig!</source>
        <translation>Menu version invalid!</translation>
    </message>
    <message>
        <source>Messbereich des Menüs und des Gerätes ist nicht kompatibel!</source>
        <translation>Measuring range of the menu and of the device are not compatible!</translation>
    </message>
    <message>
        <source>Schreibe Menü</source>
        <translation>Write menu</translation>
    </message>
    <message>
        <source>Sichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Tollex Menü</source>
        <translation>Tollex menu</translation>
    </message>
    <message>
        <source>Im Gerät ist kein Menü gespeichert: alle Menüpunkte sind leer.</source>
        <translation>The device holds no menu: all menu items are empty.</translation>
    </message>
    <message>
        <source>Menü aus dem Gerät gelesen.</source>
        <translation>Menu read from the device.</translation>
    </message>
    <message>
        <source>Menü in das Gerät geschrieben.</source>
        <translation>Menu written to the device.</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_MenuePunkt</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Bezeichnung:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Datenspeicherintervall</source>
        <translation>Data storage interval</translation>
    </message>
    <message>
        <source>Dauer der Messung</source>
        <translation>Duration of the measurement</translation>
    </message>
    <message>
        <source>Drucker ein während Messung</source>
        <translation>Printer on during measurement</translation>
    </message>
    <message>
        <source>Druckintervall:</source>
        <translation>Print interval:</translation>
    </message>
    <message>
        <source>Grafikdruck:</source>
        <translation>Graphic print:</translation>
    </message>
    <message>
        <source>Hilfslinien:</source>
        <translation>Grid lines:</translation>
    </message>
    <message>
        <source>Kürzel:</source>
        <translation>Abbreviation:</translation>
    </message>
    <message>
        <source>Maximaldruck:</source>
        <translation>Maximum pressure:</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Min/Max-Hüllkurve</source>
        <translation>Min/Max envelope curve</translation>
    </message>
    <message>
        <source>Minimaldruck:</source>
        <translation>Minimum pressure:</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Mittelwert</source>
        <translation>Mean value</translation>
    </message>
    <message>
        <source>Momentanwert</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>Nurevan Tollex - Menüpunkt</source>
        <translation>Nurevan Tollex - menu item</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Sichtbar im Menü</source>
        <translation>Visible in the menu</translation>
    </message>
    <message>
        <source>Zeitachse</source>
        <translation>Time axis</translation>
    </message>
    <message>
        <source>minimale Speicherzeit:</source>
        <translation>minimum storage time:</translation>
    </message>
    <message>
        <source>mit Bewertung:</source>
        <translation>with evaluation:</translation>
    </message>
    <message>
        <source>oberer Grenzwert:</source>
        <translation>upper limit:</translation>
    </message>
    <message>
        <source>unterer Grenzwert:</source>
        <translation>lower limit:</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_ProgrammierteMessungen</name>
    <message>
        <source>Die Liste wurde aus einem anderen Gerätetyp gelesen und wird nicht geschrieben.</source>
        <translation>The list was read from another device type and is not written.</translation>
    </message>
    <message>
        <source>Es können max. 15 Messungen programmiert werden.</source>
        <translation>A maximum of 15 measurements can be programmed.</translation>
    </message>
    <message>
        <source>Lese progr. Messungen</source>
        <translation>Read progr. measurements</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Messung(en) programmiert</source>
        <translation>measurement(s) programmed</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Nurevan Tollex - programmierte Messungen</source>
        <translation>Nurevan Tollex - programmed measurements</translation>
    </message>
    <message>
        <source>Schreibe progr. Messungen</source>
        <translation>Write progr. measurements</translation>
    </message>
    <message>
        <source>Ungültiges Datum oder ungültige Uhrzeit.</source>
        <translation>Invalid date or invalid time.</translation>
    </message>
    <message>
        <source>Wirklich löschen?</source>
        <translation>Really delete?</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Tfrm_Vortan_Geraetesetup</name>
    <message>
        <source>5% CO2-Sensor</source>
        <translation>5% CO2 sensor</translation>
    </message>
    <message>
        <source>&gt;5% CO2-Sensor</source>
        <translation>&gt;5% CO2 sensor</translation>
    </message>
    <message>
        <source>Alarmschwelle 1</source>
        <translation>Alarm threshold 1</translation>
    </message>
    <message>
        <source>Alarmschwelle 2</source>
        <translation>Alarm threshold 2</translation>
    </message>
    <message>
        <source>Alarmschwellen, Testgaskonzentrationen und -toleranzen werden von einem Gerät in andere übertragen.</source>
        <translation>Alarm thresholds, test gas concentrations and tolerances are transferred from one device to others.</translation>
    </message>
    <message>
        <source>CH4-Sensor 10ppm</source>
        <translation>CH4 sensor 10ppm</translation>
    </message>
    <message>
        <source>CO-Sensor</source>
        <translation>CO sensor</translation>
    </message>
    <message>
        <source>COSH-Sensor</source>
        <translation>COSH sensor</translation>
    </message>
    <message>
        <source>Die Einstellungen wurden geschrieben, aber das Gerät hat den Neustart nicht bestätigt.</source>
        <translation>The settings were written, but the device did not confirm the restart.</translation>
    </message>
    <message>
        <source>Die Einstellungen wurden nicht vollständig gelesen. Bitte erst erneut lesen.</source>
        <translation>The settings were not read completely. Please read them again first.</translation>
    </message>
    <message>
        <source>Eingabe &quot;0&quot; --&gt; keine Intervallüberwachung</source>
        <translation>Input &quot;0&quot; --&gt; no interval monitoring</translation>
    </message>
    <message>
        <source>Einstellung Testgaskonzentration des Sensors</source>
        <translation>Test gas concentration setting of the sensor</translation>
    </message>
    <message>
        <source>Einstellungen auf ein anderes Gerät übertragen</source>
        <translation>Transfer settings to another device</translation>
    </message>
    <message>
        <source>Einstellungen in Vortan schreiben</source>
        <translation>Write settings into the Vortan</translation>
    </message>
    <message>
        <source>Einstellungen lesen</source>
        <translation>Read settings</translation>
    </message>
    <message>
        <source>Fehler beim Schreiben!</source>
        <translation>Error while writing!</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Gerät ist kein Vortan!</source>
        <translation>Device is not a Vortan!</translation>
    </message>
    <message>
        <source>Gerät ist nicht das ausgelesene Gerät!</source>
        <translation>Device is not the device that was read!</translation>
    </message>
    <message>
        <source>Gerätekonfiguration Prüfgas / Kalibrierintervall</source>
        <translation>Device configuration test gas / calibration interval</translation>
    </message>
    <message>
        <source>Gerätesoftware ist zu alt!</source>
        <translation>Device software is too old!</translation>
    </message>
    <message>
        <source>H2S-Sensor</source>
        <translation>H2S sensor</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Kalibrierintervall (Tage)</source>
        <translation>Calibration interval (days)</translation>
    </message>
    <message>
        <source>Nullpunkt</source>
        <translation>Zero point</translation>
    </message>
    <message>
        <source>Nächste Kalibrierung</source>
        <translation>Next calibration</translation>
    </message>
    <message>
        <source>O2-Sensor</source>
        <translation>O2 sensor</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>THT-Sensor</source>
        <translation>THT sensor</translation>
    </message>
    <message>
        <source>Testgaskonzentration</source>
        <translation>Test gas concentration</translation>
    </message>
    <message>
        <source>Toleranz AD-Wert max</source>
        <translation>Tolerance AD value max</translation>
    </message>
    <message>
        <source>Toleranz AD-Wert min</source>
        <translation>Tolerance AD value min</translation>
    </message>
    <message>
        <source>Toleranz Messwert max</source>
        <translation>Tolerance measured value max</translation>
    </message>
    <message>
        <source>Toleranz Messwert min</source>
        <translation>Tolerance measured value min</translation>
    </message>
    <message>
        <source>Unbekannter Sensor!</source>
        <translation>Unknown sensor!</translation>
    </message>
    <message>
        <source>Vortan Gerätesetup / Justage</source>
        <translation>Vortan device setup / adjustment</translation>
    </message>
    <message>
        <source>Wert &quot; -1 &quot; --&gt; kein Alarm</source>
        <translation>Value &quot; -1 &quot; --&gt; no alarm</translation>
    </message>
    <message>
        <source>GAIN</source>
        <translation>GAIN</translation>
    </message>
    <message>
        <source>Justage</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>Kalibrierung</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Kalibrierung / Justage</source>
        <translation>Calibration / Adjustment</translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Kalibrierung / Justage abgebrochen.</source>
        <translation>Calibration / adjustment aborted.</translation>
    </message>
    <message>
        <source>Abbruch. Es ist kein Sensor von der Justage betroffen.</source>
        <translation>Aborted. No sensor is affected by the adjustment.</translation>
    </message>
    <message>
        <source>Bitte Testgas freigeben: </source>
        <translation>Please release the test gas: </translation>
    </message>
    <message>
        <source>Bitte das Gerät im Hauptmenü betreiben und gasfrei halten (Frischluft).</source>
        <translation>Please operate the device in the main menu and keep it free of gas (fresh air).</translation>
    </message>
    <message>
        <source>Bitte erst einen Sensor auswählen.</source>
        <translation>Please select a sensor first.</translation>
    </message>
    <message>
        <source>Das Gerät hat den Nullpunkt von &quot;%1&quot; nicht übernommen.</source>
        <translation>The device did not accept the zero point of &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Das Gerät hat die Werte von &quot;%1&quot; nicht übernommen.</source>
        <translation>The device did not accept the values of &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Frischluft</source>
        <translation>Fresh air</translation>
    </message>
    <message>
        <source>Gerät spülen</source>
        <translation>Purge device</translation>
    </message>
    <message>
        <source>Kalibrierung / Justage erfolgreich beendet.</source>
        <translation>Calibration / adjustment completed successfully.</translation>
    </message>
    <message>
        <source>Pumpe: </source>
        <translation>Pump: </translation>
    </message>
    <message>
        <source>Sensoreinlauf</source>
        <translation>Sensor warm-up</translation>
    </message>
    <message>
        <source>Spülen und einstellen</source>
        <translation>Purge and set</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Testgas:</source>
        <translation>Test gas:</translation>
    </message>
    <message>
        <source>Verstärkungsfaktor außerhalb der Toleranz. Bitte Gaszufuhr prüfen.</source>
        <translation>Gain out of tolerance. Please check the gas supply.</translation>
    </message>
    <message>
        <source>MAX:</source>
        <translation>MAX:</translation>
    </message>
    <message>
        <source>MIN:</source>
        <translation>MIN:</translation>
    </message>
    <message>
        <source>Testgaskonzentration:</source>
        <translation>Test gas concentration:</translation>
    </message>
    <message>
        <source>Die Einstellungen wurden in das Gerät geschrieben.</source>
        <translation>The settings were written to the device.</translation>
    </message>
    <message>
        <source>noch %1 s</source>
        <translation>%1 s left</translation>
    </message>
</context>
<context>
    <name>VortanMenuModel</name>
    <message>
        <source>Menüpunkt</source>
        <translation>Menu item</translation>
    </message>
</context>
<context>
    <name>TFrm_QV2_Messungen</name>
    <message>
        <source>QV2 Messungen</source>
        <translation>QV2 measurements</translation>
    </message>
    <message>
        <source>F2 Neu auslesen</source>
        <translation>F2 Read again</translation>
    </message>
    <message>
        <source>Fehler in INI-Datei</source>
        <translation>Error in INI file</translation>
    </message>
    <message>
        <source>kein QV</source>
        <translation>no QV</translation>
    </message>
    <message>
        <source>Übertragungsfehler!</source>
        <translation>Transmission error!</translation>
    </message>
</context>
<context>
    <name>TfrmCheckADWert</name>
    <message>
        <source>&amp;Schließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>AD-Wert</source>
        <translation>AD value</translation>
    </message>
    <message>
        <source>AD-Wert Kanal</source>
        <translation>AD value channel</translation>
    </message>
    <message>
        <source>AD-Wert außerhalb Toleranz</source>
        <translation>AD value out of tolerance</translation>
    </message>
    <message>
        <source>AD-Wert nicht stabil</source>
        <translation>AD value not stable</translation>
    </message>
    <message>
        <source>AD-Wert stabil</source>
        <translation>AD value stable</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Letzte Änderung</source>
        <translation>Last change</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Prüfe AD-Wert</source>
        <translation>Check AD value</translation>
    </message>
    <message>
        <source>manuell OK</source>
        <translation>manual OK</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV2_Messzeiten</name>
    <message>
        <source>QV2 Messzeiten</source>
        <translation>QV2 measuring times</translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Das Stoppdatum muss größer oder gleich dem Startdatum sein.</source>
        <translation>The stop date must be on or after the start date.</translation>
    </message>
    <message>
        <source>Die Stoppzeit muss größer als die Startzeit sein.</source>
        <translation>The stop time must be later than the start time.</translation>
    </message>
    <message>
        <source>Setzen</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Startdatum</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Startzeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Stoppdatum</source>
        <translation>Stop date</translation>
    </message>
    <message>
        <source>Stoppzeit</source>
        <translation>Stop time</translation>
    </message>
    <message>
        <source>Ungültige Startzeit</source>
        <translation>Invalid start time</translation>
    </message>
    <message>
        <source>Ungültige Stoppzeit</source>
        <translation>Invalid stop time</translation>
    </message>
    <message>
        <source>Ungültiges Startdatum</source>
        <translation>Invalid start date</translation>
    </message>
    <message>
        <source>Ungültiges Stoppdatum</source>
        <translation>Invalid stop date</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV2_programmieren</name>
    <message>
        <source>1,6 sek</source>
        <translation>1.6 sec</translation>
    </message>
    <message>
        <source>12,8 sek</source>
        <translation>12.8 sec</translation>
    </message>
    <message>
        <source>25,6 sek</source>
        <translation>25.6 sec</translation>
    </message>
    <message>
        <source>3,2 sek</source>
        <translation>3.2 sec</translation>
    </message>
    <message>
        <source>6,4 sek</source>
        <translation>6.4 sec</translation>
    </message>
    <message>
        <source>Batt.-Kapazität:</source>
        <translation>Battery capacity:</translation>
    </message>
    <message>
        <source>Datum:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>Die Liste konnte nicht gespeichert werden:</source>
        <translation>The list could not be saved:</translation>
    </message>
    <message>
        <source>Dienstag</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>Donnerstag</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>Es können nicht mehr als 56 Messungen programmiert werden. Der Vorgang wurde abgebrochen.</source>
        <translation>No more than 56 measurements can be programmed. The process was aborted.</translation>
    </message>
    <message>
        <source>Es werden nicht alle Messungen ausgeführt!</source>
        <translation>Not all measurements will be carried out!</translation>
    </message>
    <message>
        <source>Fehler in Datenübertragung!</source>
        <translation>Error in data transmission!</translation>
    </message>
    <message>
        <source>Fehler in INI-Datei</source>
        <translation>Error in INI file</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Freitag</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>Gerätenummer:</source>
        <translation>Device number:</translation>
    </message>
    <message>
        <source>Lese QV-Daten</source>
        <translation>Read QV data</translation>
    </message>
    <message>
        <source>Liste Laden</source>
        <translation>Load list</translation>
    </message>
    <message>
        <source>Liste Speichern</source>
        <translation>Save list</translation>
    </message>
    <message>
        <source>Messung bearbeiten</source>
        <translation>Edit measurement</translation>
    </message>
    <message>
        <source>Messung löschen</source>
        <translation>Delete measurement</translation>
    </message>
    <message>
        <source>Minuten</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>Mittwoch</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>Montag</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>Neue Messung</source>
        <translation>New measurement</translation>
    </message>
    <message>
        <source>QV programmieren</source>
        <translation>Program QV</translation>
    </message>
    <message>
        <source>Restliche Messzeit:</source>
        <translation>Remaining measuring time:</translation>
    </message>
    <message>
        <source>Samstag</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Seriennummer:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>Sonntag</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>Speicherintervall:</source>
        <translation>Storage interval:</translation>
    </message>
    <message>
        <source>Uhrzeit:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>Vorhandene Messungen:</source>
        <translation>Existing measurements:</translation>
    </message>
    <message>
        <source>Wochenmessung</source>
        <translation>Weekly measurement</translation>
    </message>
    <message>
        <source>Wochentag:</source>
        <translation>Weekday:</translation>
    </message>
    <message>
        <source>in QV speichern</source>
        <translation>store in QV</translation>
    </message>
</context>
</TS>
