<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TIrPort</name>
    <message>
        <source>Fehler bei initialisierung der Schnittstelle</source>
        <translation>Error initialising the interface</translation>
    </message>
    <message>
        <source>Ungültiger oder nicht unterstützter ID !! </source>
        <translation>Invalid or unsupported ID !! </translation>
    </message>
    <message>
        <source>Port konnte nicht korrekt initialisiert werden !!</source>
        <translation>Port could not be initialised correctly !!</translation>
    </message>
    <message>
        <source>Anzahl der Datenbits nicht möglich</source>
        <translation>Number of data bits not possible</translation>
    </message>
    <message>
        <source>Parität nicht möglich</source>
        <translation>Parity not possible</translation>
    </message>
    <message>
        <source>Anzahl der Stopbits nicht möglich</source>
        <translation>Number of stop bits not possible</translation>
    </message>
    <message>
        <source>Baudrate für IR-Adapter nicht erlaubt</source>
        <translation>Baud rate not allowed for the IR adapter</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Fehler in Länge</source>
        <translation>Error in length</translation>
    </message>
    <message>
        <source>Portübergabe nicht in Ordnung</source>
        <translation>Port hand-over not in order</translation>
    </message>
    <message>
        <source>konnte Zeichenkette nicht senden!!</source>
        <translation>could not send the character string!!</translation>
    </message>
    <message>
        <source>PC Time out</source>
        <translation>PC time out</translation>
    </message>
    <message>
        <source>Pc Time out.</source>
        <translation>PC time out.</translation>
    </message>
    <message>
        <source>nicht alle Zeichen angekommen</source>
        <translation>not all characters arrived</translation>
    </message>
    <message>
        <source>PC Fehler in Checksumme</source>
        <translation>PC checksum error</translation>
    </message>
    <message>
        <source>unbekannter Übertragungsfehler</source>
        <translation>unknown transmission error</translation>
    </message>
    <message>
        <source>µC Fehler in Blocklänge</source>
        <translation>µC error in block length</translation>
    </message>
    <message>
        <source>µC Time out</source>
        <translation>µC time out</translation>
    </message>
    <message>
        <source>µC Framelänge stimmt nicht mit Blocklänge überein</source>
        <translation>µC frame length does not match block length</translation>
    </message>
    <message>
        <source>µC Fehler in Checksumme</source>
        <translation>µC checksum error</translation>
    </message>
    <message>
        <source>µC unbekanntes Kommando</source>
        <translation>µC unknown command</translation>
    </message>
    <message>
        <source>Übertragungsfehler</source>
        <translation>Transmission error</translation>
    </message>
    <message>
        <source>Übertragungsfehler: Antwort zu kurz</source>
        <translation>Transmission error: reply too short</translation>
    </message>
    <message>
        <source>Adresse außerhalb des Speichers</source>
        <translation>Address outside the memory</translation>
    </message>
</context>
<context>
    <name>TReadoutWindow</name>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Speichert die ausgewählte Messung</source>
        <translation>Saves the selected measurement</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Schnittstelle und Löschabfrage dieser Geräteart</source>
        <translation>Port and clear question of this device type</translation>
    </message>
    <message>
        <source>Tabelleneinstellungen ändern / speichern</source>
        <translation>Change / save table settings</translation>
    </message>
    <message>
        <source>&amp;Schließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>gleiche Adresse für alle Datensätze</source>
        <translation>same address for all records</translation>
    </message>
    <message>
        <source>gleiche Adresse für markierte Datensätze</source>
        <translation>same address for marked records</translation>
    </message>
    <message>
        <source>Messung wurde bereits gespeichert! Möchten Sie die Messung noch einmal speichern?</source>
        <translation>Measurement has already been saved! Do you want to save the measurement again?</translation>
    </message>
    <message>
        <source>Alle Messungen im Gerät jetzt löschen?</source>
        <translation>Delete all measurements in the device now?</translation>
    </message>
    <message>
        <source>Alle Messungen werden unwiderruflich gelöscht!</source>
        <translation>All measurements will be deleted irrevocably!</translation>
    </message>
    <message>
        <source>Fehler beim Löschen des Speichers!</source>
        <translation>Error while clearing the memory!</translation>
    </message>
    <message>
        <source>Auslesen beendet!</source>
        <translation>Readout finished!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Das Auslesen wird noch beendet, danach wird das Fenster geschlossen.</source>
        <translation>The readout is finishing; the window closes afterwards.</translation>
    </message>
    <message>
        <source>Fenster trotzdem schließen?</source>
        <translation>Close the window anyway?</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Rechts</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Zentriert</source>
        <translation>Centred</translation>
    </message>
    <message>
        <source>Speicherrettung</source>
        <translation>Memory rescue</translation>
    </message>
    <message numerus="yes">
        <source>Achtung: %n ausgelesene Messung(en) wurde(n) noch nicht gespeichert: Nr. %1</source>
        <translation>
            <numerusform>Attention: %n measurement read has not been saved yet: No. %1</numerusform>
            <numerusform>Attention: %n measurements read have not been saved yet: No. %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Das Auslesen wurde nicht vollständig beendet: nicht alle Messungen wurden aus dem Gerät gelesen. Der Gerätespeicher wird nicht gelöscht.</source>
        <translation>The readout did not complete: not all measurements were read from the device. The device memory is not cleared.</translation>
    </message>
    <message>
        <source>Messung %1: %2. Das Auslesen endet hier.</source>
        <translation>Measurement %1: %2. The readout ends here.</translation>
    </message>
    <message>
        <source>Messung 1: Kopfdatensatz unvollständig. Das Auslesen endet hier.</source>
        <translation>Measurement 1: header record incomplete. The readout ends here.</translation>
    </message>
    <message>
        <source>Schnittstelle: %1</source>
        <translation>Port: %1</translation>
    </message>
</context>
<context>
    <name>TfrmAuswahlPanel</name>
    <message>
        <source>Auswahl</source>
        <translation>Selection</translation>
    </message>
</context>
<context>
    <name>TfrmQuendaAuslesen</name>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>Auslesen</source>
        <translation>Read out</translation>
    </message>
    <message>
        <source>Header ungültig</source>
        <translation>Header invalid</translation>
    </message>
    <message>
        <source>Achtung! Gerät ist kein Lentaro Quenda.</source>
        <translation>Attention! Device is not a Lentaro Quenda.</translation>
    </message>
    <message>
        <source>Gebrauchsfähigkeitsprüfung</source>
        <translation>Serviceability test</translation>
    </message>
    <message>
        <source>Mittelwert Druck</source>
        <translation>Mean pressure</translation>
    </message>
    <message>
        <source>Mittelwert Durchfluß</source>
        <translation>Mean flow</translation>
    </message>
    <message>
        <source>Bewertung</source>
        <translation>Assessment</translation>
    </message>
    <message>
        <source>Dichtheitsprüfung</source>
        <translation>Tightness test</translation>
    </message>
    <message>
        <source>Startdruck</source>
        <translation>Start pressure</translation>
    </message>
    <message>
        <source>Enddruck</source>
        <translation>End pressure</translation>
    </message>
    <message>
        <source>Druckabfall</source>
        <translation>Pressure drop</translation>
    </message>
    <message>
        <source>Belastungsprüfung</source>
        <translation>Load test</translation>
    </message>
    <message>
        <source>Reglertest</source>
        <translation>Regulator test</translation>
    </message>
    <message>
        <source>Dichter Abschluß</source>
        <translation>Tight shut-off</translation>
    </message>
    <message>
        <source>Fließdruck</source>
        <translation>Flow pressure</translation>
    </message>
    <message>
        <source>Schließduck</source>
        <translation>Closing pressure</translation>
    </message>
    <message>
        <source>SAV obere Abschaltung</source>
        <translation>SSV upper shut-off</translation>
    </message>
    <message>
        <source>SAV untere Abschaltung</source>
        <translation>SSV lower shut-off</translation>
    </message>
    <message>
        <source>Lechsuche Haus</source>
        <translation>House leak search</translation>
    </message>
    <message>
        <source>Min.- Max. Logger</source>
        <translation>Min./max. logger</translation>
    </message>
    <message>
        <source>min. Druck</source>
        <translation>min. pressure</translation>
    </message>
    <message>
        <source>max. Druck</source>
        <translation>max. pressure</translation>
    </message>
    <message>
        <source>Druckprüfung PN 1</source>
        <translation>Pressure test PN 1</translation>
    </message>
    <message>
        <source>Druckprüfung PN 4</source>
        <translation>Pressure test PN 4</translation>
    </message>
    <message>
        <source>Druckprüfung 25 </source>
        <translation>Pressure test 25 </translation>
    </message>
    <message>
        <source>Mittelwert</source>
        <translation>Mean value</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Beruhigungsdauer [sek]</source>
        <translation>Settling time [sec]</translation>
    </message>
    <message>
        <source>Prüfdauer [sek]</source>
        <translation>Test duration [sec]</translation>
    </message>
    <message>
        <source>zulässiger Druckabfall</source>
        <translation>Permissible pressure drop</translation>
    </message>
    <message>
        <source>Prüfung</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>SAV dichter Abschluss</source>
        <translation>SSV tight shut-off</translation>
    </message>
    <message>
        <source>Ausgangsdruck</source>
        <translation>Outlet pressure</translation>
    </message>
    <message>
        <source>Schließdruck</source>
        <translation>Closing pressure</translation>
    </message>
    <message>
        <source>SBV dichter Abschluss</source>
        <translation>SRV tight shut-off</translation>
    </message>
    <message>
        <source>SBV Ansprechdruck</source>
        <translation>SRV response pressure</translation>
    </message>
    <message>
        <source>Mittelwert Durchfluss [l/h]</source>
        <translation>Mean flow [l/h]</translation>
    </message>
    <message>
        <source>Bewertung der Gebrauchsfähigkeit</source>
        <translation>Serviceability assessment</translation>
    </message>
    <message>
        <source>Dauer Anpassungsphase [sek]</source>
        <translation>Adaptation phase duration [sec]</translation>
    </message>
    <message>
        <source>Gültigkeit der Prüfung</source>
        <translation>Validity of the test</translation>
    </message>
    <message>
        <source>Rohrvolumen [L]</source>
        <translation>Pipe volume [L]</translation>
    </message>
    <message>
        <source>Referenzbetriebsdruck [hPa]</source>
        <translation>Reference operating pressure [hPa]</translation>
    </message>
    <message>
        <source>Minimum Durchfluss [l/h]</source>
        <translation>Minimum flow [l/h]</translation>
    </message>
    <message>
        <source>Maximum Durchfluss [l/h]</source>
        <translation>Maximum flow [l/h]</translation>
    </message>
    <message>
        <source>Minimum Druck</source>
        <translation>Minimum pressure</translation>
    </message>
    <message>
        <source>Maximum Druck</source>
        <translation>Maximum pressure</translation>
    </message>
    <message>
        <source>Leckmenge bei Betriebsdruck [l/h]</source>
        <translation>Leak rate at operating pressure [l/h]</translation>
    </message>
</context>
<context>
    <name>TfrmResultNames</name>
    <message>
        <source>intern</source>
        <translation>internal</translation>
    </message>
    <message>
        <source>extern</source>
        <translation>external</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Rohrwerkstoff Nr. %1</source>
        <translation>Pipe material no. %1</translation>
    </message>
    <message>
        <source>Auswahl Nr. %1</source>
        <translation>Option no. %1</translation>
    </message>
    <message>
        <source>Ergebnis %1</source>
        <translation>Result %1</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>PE 100 SDR 11</source>
        <translation>PE 100 SDR 11</translation>
    </message>
    <message>
        <source>Nurevan Tollex</source>
        <translation>Nurevan Tollex</translation>
    </message>
    <message>
        <source>SIA 190 Luft</source>
        <translation>SIA 190 air</translation>
    </message>
    <message>
        <source>Durchmesser Rohr 1</source>
        <translation>Diameter of pipe 1</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Drucksensor</source>
        <translation>Pressure sensor</translation>
    </message>
</context>
<context>
    <name>TfrmKLV_ZimbaAuslesen</name>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>Lese Messungen</source>
        <translation>Read measurements</translation>
    </message>
    <message>
        <source>Datenrettung</source>
        <translation>Data rescue</translation>
    </message>
    <message>
        <source>Adresse automatisch zuordnen und speichern</source>
        <translation>Assign and save address automatically</translation>
    </message>
    <message>
        <source>Fehlende Messstationsnummern automatisch erzeugen</source>
        <translation>Create missing measuring station numbers automatically</translation>
    </message>
    <message>
        <source>Kein KLV gefunden!</source>
        <translation>No KLV found!</translation>
    </message>
    <message>
        <source>Kein Zimba handy plus gefunden!</source>
        <translation>No Zimba handy plus found!</translation>
    </message>
    <message>
        <source>Alle Messungen unwiderruflich löschen?</source>
        <translation>Delete all measurements irrevocably?</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Druckdifferenz</source>
        <translation>Pressure difference</translation>
    </message>
    <message>
        <source>Startdruck</source>
        <translation>Start pressure</translation>
    </message>
    <message>
        <source>Enddruck</source>
        <translation>End pressure</translation>
    </message>
    <message>
        <source>Druckabfall</source>
        <translation>Pressure drop</translation>
    </message>
    <message>
        <source>Mittelwert Druck</source>
        <translation>Mean pressure</translation>
    </message>
    <message>
        <source>Ausgangsdruck</source>
        <translation>Outlet pressure</translation>
    </message>
    <message>
        <source>Schließdruck</source>
        <translation>Closing pressure</translation>
    </message>
    <message>
        <source>SAV obere Abschaltung</source>
        <translation>SSV upper shut-off</translation>
    </message>
    <message>
        <source>SAV untere Abschaltung</source>
        <translation>SSV lower shut-off</translation>
    </message>
    <message>
        <source>Dichter Abschluss</source>
        <translation>Tight shut-off</translation>
    </message>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
    <message numerus="yes">
        <source>%n Messung(en) nicht gespeichert: keine Adresse hat ihre Messstationsnummer (%1).
Speichern Sie sie mit einer ausgewählten Adresse oder mit „Fehlende Messstationsnummern automatisch erzeugen“.</source>
        <translation>
            <numerusform>%n measurement not saved: no address has its measuring station number (%1).
Save it with a chosen address or with “Create missing measuring station numbers automatically”.</numerusform>
            <numerusform>%n measurements not saved: no address has their measuring station number (%1).
Save them with a chosen address or with “Create missing measuring station numbers automatically”.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Tfrm_Kopfdaten</name>
    <message>
        <source>Fußdaten</source>
        <translation>Footer data</translation>
    </message>
    <message>
        <source>Fußtext:</source>
        <translation>Footer text:</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Schreiben</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Der Fußtext ist zu lang: höchstens %1 Zeichen mit den Zeilenenden.</source>
        <translation>The footer text is too long: at most %1 characters including the line ends.</translation>
    </message>
    <message>
        <source>Fußtext in das Gerät geschrieben.</source>
        <translation>Footer text written to the device.</translation>
    </message>
</context>
<context>
    <name>Tfrm_Mirva_Auslesen</name>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>Auslesen</source>
        <translation>Read out</translation>
    </message>
    <message>
        <source>Keine Daten gefunden.</source>
        <translation>No data found.</translation>
    </message>
    <message>
        <source>Achtung! Gerät ist kein Mirva.</source>
        <translation>Attention! Device is not a Mirva.</translation>
    </message>
    <message>
        <source>Peak Methan (ppm)</source>
        <translation>Peak methane (ppm)</translation>
    </message>
    <message>
        <source>Peak Ethan (ppm)</source>
        <translation>Peak ethane (ppm)</translation>
    </message>
    <message>
        <source>Gasprobe (Vol. %)</source>
        <translation>Gas sample (vol. %)</translation>
    </message>
    <message>
        <source>Bewertung</source>
        <translation>Assessment</translation>
    </message>
    <message>
        <source>Das Gerät enthält keine Messungen.</source>
        <translation>The device holds no measurements.</translation>
    </message>
</context>
<context>
    <name>Tfrm_Settings</name>
    <message>
        <source>Schnittstelle:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Abfrage:</source>
        <translation>Query:</translation>
    </message>
    <message>
        <source>Gerätespeicher löschen nach Auslesen?</source>
        <translation>Clear device memory after readout?</translation>
    </message>
    <message>
        <source>Alarmschwelle Google Earth export / ppm:</source>
        <translation>Alarm threshold Google Earth export / ppm:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Achtung, die Treiber sind nicht installiert!</source>
        <translation>Attention, the drivers are not installed!</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden: %1</source>
        <translation>The settings could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>Tfrm_Sorik_Auslesen</name>
    <message>
        <source>ppm-Test</source>
        <translation>ppm test</translation>
    </message>
    <message>
        <source>maximal erreichter Wert</source>
        <translation>maximum value reached</translation>
    </message>
    <message>
        <source>10 ppm nach x Sek.</source>
        <translation>10 ppm after x sec.</translation>
    </message>
    <message>
        <source>UEG-Test</source>
        <translation>LEL test</translation>
    </message>
    <message>
        <source>45 % UEG nach x Sek.</source>
        <translation>45 % LEL after x sec.</translation>
    </message>
    <message>
        <source>100 Vol.%-Test</source>
        <translation>100 vol.% test</translation>
    </message>
    <message>
        <source>85 Vol.% nach x Sek.</source>
        <translation>85 vol.% after x sec.</translation>
    </message>
    <message>
        <source>Messung %1: beschädigter Kopfdatensatz, das Auslesen endet hier.</source>
        <translation>Measurement %1: damaged header record, the readout ends here.</translation>
    </message>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>Lese Header-Daten</source>
        <translation>Read header data</translation>
    </message>
    <message>
        <source>Speicherrettung</source>
        <translation>Memory rescue</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Messung bereits vorhanden. Erneut speichern?</source>
        <translation>Measurement already exists. Save again?</translation>
    </message>
    <message>
        <source>Alle Messungen im Gerät jetzt löschen?</source>
        <translation>Delete all measurements in the device now?</translation>
    </message>
    <message>
        <source>Alle Messungen werden unwiderruflich gelöscht!</source>
        <translation>All measurements will be deleted irrevocably!</translation>
    </message>
    <message>
        <source>Fehler beim Löschen des Speichers!</source>
        <translation>Error while clearing the memory!</translation>
    </message>
    <message>
        <source>Gerät ist kein Lentaro Sorik!</source>
        <translation>Device is not a Lentaro Sorik!</translation>
    </message>
    <message>
        <source>Auslesen beendet!</source>
        <translation>Readout finished!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Nr.:</source>
        <translation>No.:</translation>
    </message>
    <message>
        <source>Keine Daten gefunden.</source>
        <translation>No data found.</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_Auslesen</name>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>Lese Tollex</source>
        <translation>Read Tollex</translation>
    </message>
    <message>
        <source>Keine Daten gefunden.</source>
        <translation>No data found.</translation>
    </message>
    <message>
        <source>Messungen zusammenführen</source>
        <translation>Merge measurements</translation>
    </message>
    <message>
        <source>Nr. überspringen</source>
        <translation>Skip no.</translation>
    </message>
    <message>
        <source>Achtung! Gerät ist kein Nurevan Tollex.</source>
        <translation>Attention! Device is not a Nurevan Tollex.</translation>
    </message>
    <message>
        <source>Entfernen Sie gegebenenfalls den externen Drucksensor.</source>
        <translation>Remove the external pressure sensor if necessary.</translation>
    </message>
    <message>
        <source>Nr. überspringen:</source>
        <translation>Skip no.:</translation>
    </message>
    <message>
        <source>Es können nur 2 Messungen zusammengeführt werden.</source>
        <translation>Only 2 measurements can be merged.</translation>
    </message>
    <message>
        <source>Atmosphärendruck</source>
        <translation>Atmospheric pressure</translation>
    </message>
    <message>
        <source>Avacon Hausanschluss</source>
        <translation>Avacon service connection</translation>
    </message>
    <message>
        <source>Avacon Versorgungsleitung</source>
        <translation>Avacon supply line</translation>
    </message>
    <message>
        <source>Beruhigungszeit [min]</source>
        <translation>Settling time [min]</translation>
    </message>
    <message>
        <source>Bewertung</source>
        <translation>Evaluation</translation>
    </message>
    <message>
        <source>Druckabfall</source>
        <translation>Pressure drop</translation>
    </message>
    <message>
        <source>Druckablass ist [mbar]</source>
        <translation>Pressure release actual [mbar]</translation>
    </message>
    <message>
        <source>Druckablass soll [mbar]</source>
        <translation>Pressure release target [mbar]</translation>
    </message>
    <message>
        <source>Druckprüfung frei</source>
        <translation>Pressure test free</translation>
    </message>
    <message>
        <source>Druckprüfung kurz</source>
        <translation>Pressure test short</translation>
    </message>
    <message>
        <source>Druckprüfung lang</source>
        <translation>Pressure test long</translation>
    </message>
    <message>
        <source>EWE Hauptrohr</source>
        <translation>EWE main pipe</translation>
    </message>
    <message>
        <source>EWE Hausanschluss</source>
        <translation>EWE service connection</translation>
    </message>
    <message>
        <source>Enddruck</source>
        <translation>End pressure</translation>
    </message>
    <message>
        <source>Enddruck EWE</source>
        <translation>End pressure EWE</translation>
    </message>
    <message>
        <source>G 469 B3 Prüfung</source>
        <translation>G 469 B3 test</translation>
    </message>
    <message>
        <source>G 469 Hausanschluss</source>
        <translation>G 469 service connection</translation>
    </message>
    <message>
        <source>Leckmenge [l/h]</source>
        <translation>Leakage rate [l/h]</translation>
    </message>
    <message>
        <source>Leitungslänge [m]</source>
        <translation>Pipe length [m]</translation>
    </message>
    <message>
        <source>Maximum Druck</source>
        <translation>Maximum pressure</translation>
    </message>
    <message>
        <source>Minimum Druck</source>
        <translation>Minimum pressure</translation>
    </message>
    <message>
        <source>Mittelwert Druck</source>
        <translation>Average pressure</translation>
    </message>
    <message>
        <source>Nennweite</source>
        <translation>Nominal size</translation>
    </message>
    <message>
        <source>Prüfdauer [min]</source>
        <translation>Test duration [min]</translation>
    </message>
    <message>
        <source>Prüfdruck</source>
        <translation>Test pressure</translation>
    </message>
    <message>
        <source>Rohrvolumen [L]</source>
        <translation>Pipe volume [L]</translation>
    </message>
    <message>
        <source>Startdruck</source>
        <translation>Start pressure</translation>
    </message>
    <message>
        <source>Startdruck EWE</source>
        <translation>Start pressure EWE</translation>
    </message>
    <message>
        <source>Temperatur Ende</source>
        <translation>Temperature end</translation>
    </message>
    <message>
        <source>Temperatur Start</source>
        <translation>Temperature start</translation>
    </message>
    <message>
        <source>Temperaturquelle (1:intern, 2:extern)</source>
        <translation>Temperature source (1: internal, 2: external)</translation>
    </message>
    <message>
        <source>Werkstoff</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>zulässiger Druckabfall</source>
        <translation>Permissible pressure drop</translation>
    </message>
    <message>
        <source>Ergebnis 21</source>
        <translation>Result 21</translation>
    </message>
    <message>
        <source>Ergebnis 22</source>
        <translation>Result 22</translation>
    </message>
    <message>
        <source>Ergebnis 23</source>
        <translation>Result 23</translation>
    </message>
    <message>
        <source>Ergebnis 24</source>
        <translation>Result 24</translation>
    </message>
    <message>
        <source>Ergebnis 25</source>
        <translation>Result 25</translation>
    </message>
    <message>
        <source>Ergebnis 26</source>
        <translation>Result 26</translation>
    </message>
    <message>
        <source>Ergebnis 27</source>
        <translation>Result 27</translation>
    </message>
    <message>
        <source>Ergebnis 28</source>
        <translation>Result 28</translation>
    </message>
    <message>
        <source>Ergebnis 29</source>
        <translation>Result 29</translation>
    </message>
    <message>
        <source>Ergebnis 30</source>
        <translation>Result 30</translation>
    </message>
    <message>
        <source>Ergebnis 31</source>
        <translation>Result 31</translation>
    </message>
    <message>
        <source>Ergebnis 32</source>
        <translation>Result 32</translation>
    </message>
    <message>
        <source>Ergebnis 33</source>
        <translation>Result 33</translation>
    </message>
    <message>
        <source>Ergebnis 34</source>
        <translation>Result 34</translation>
    </message>
    <message>
        <source>Ergebnis 35</source>
        <translation>Result 35</translation>
    </message>
    <message>
        <source>Ergebnis 36</source>
        <translation>Result 36</translation>
    </message>
    <message>
        <source>Ergebnis 37</source>
        <translation>Result 37</translation>
    </message>
    <message>
        <source>Ergebnis 38</source>
        <translation>Result 38</translation>
    </message>
    <message>
        <source>Ergebnis 39</source>
        <translation>Result 39</translation>
    </message>
    <message>
        <source>Ergebnis 40</source>
        <translation>Result 40</translation>
    </message>
    <message>
        <source>Ergebnis 41</source>
        <translation>Result 41</translation>
    </message>
    <message>
        <source>Ergebnis 42</source>
        <translation>Result 42</translation>
    </message>
    <message>
        <source>Ergebnis 43</source>
        <translation>Result 43</translation>
    </message>
    <message>
        <source>Ergebnis 44</source>
        <translation>Result 44</translation>
    </message>
    <message>
        <source>Ergebnis 45</source>
        <translation>Result 45</translation>
    </message>
    <message>
        <source>Ergebnis 46</source>
        <translation>Result 46</translation>
    </message>
    <message>
        <source>Ergebnis 47</source>
        <translation>Result 47</translation>
    </message>
    <message>
        <source>Ergebnis 48</source>
        <translation>Result 48</translation>
    </message>
    <message>
        <source>Ergebnis 49</source>
        <translation>Result 49</translation>
    </message>
    <message>
        <source>Ergebnis 50</source>
        <translation>Result 50</translation>
    </message>
    <message>
        <source>Ergebnis 51</source>
        <translation>Result 51</translation>
    </message>
    <message>
        <source>Ergebnis 52</source>
        <translation>Result 52</translation>
    </message>
    <message>
        <source>Ergebnis 53</source>
        <translation>Result 53</translation>
    </message>
    <message>
        <source>Ergebnis 54</source>
        <translation>Result 54</translation>
    </message>
    <message>
        <source>Ergebnis 55</source>
        <translation>Result 55</translation>
    </message>
    <message>
        <source>Ergebnis 56</source>
        <translation>Result 56</translation>
    </message>
    <message>
        <source>Ergebnis 57</source>
        <translation>Result 57</translation>
    </message>
    <message>
        <source>Ergebnis 58</source>
        <translation>Result 58</translation>
    </message>
    <message>
        <source>Ergebnis 59</source>
        <translation>Result 59</translation>
    </message>
    <message>
        <source>Ergebnis 60</source>
        <translation>Result 60</translation>
    </message>
    <message>
        <source>Ergebnis 61</source>
        <translation>Result 61</translation>
    </message>
    <message>
        <source>Ergebnis 62</source>
        <translation>Result 62</translation>
    </message>
    <message>
        <source>Ergebnis 63</source>
        <translation>Result 63</translation>
    </message>
    <message>
        <source>Ergebnis 64</source>
        <translation>Result 64</translation>
    </message>
    <message>
        <source>Ergebnis 65</source>
        <translation>Result 65</translation>
    </message>
    <message>
        <source>Ergebnis 66</source>
        <translation>Result 66</translation>
    </message>
    <message>
        <source>Ergebnis 67</source>
        <translation>Result 67</translation>
    </message>
    <message>
        <source>Ergebnis 68</source>
        <translation>Result 68</translation>
    </message>
    <message>
        <source>Ergebnis 69</source>
        <translation>Result 69</translation>
    </message>
    <message>
        <source>Ergebnis 70</source>
        <translation>Result 70</translation>
    </message>
    <message>
        <source>Ergebnis 71</source>
        <translation>Result 71</translation>
    </message>
    <message>
        <source>Ergebnis 72</source>
        <translation>Result 72</translation>
    </message>
    <message>
        <source>Ergebnis 73</source>
        <translation>Result 73</translation>
    </message>
    <message>
        <source>Ergebnis 74</source>
        <translation>Result 74</translation>
    </message>
    <message>
        <source>Ergebnis 75</source>
        <translation>Result 75</translation>
    </message>
</context>
<context>
    <name>Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen</name>
    <message>
        <source>Gerät auslesen</source>
        <translation>Read out device</translation>
    </message>
    <message>
        <source>Lese</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Messung wurde bereits gespeichert! Möchten Sie die Messung noch einmal speichern?</source>
        <translation>Measurement has already been saved! Do you want to save the measurement again?</translation>
    </message>
    <message>
        <source>Alle Messungen im Gerät jetzt löschen?</source>
        <translation>Delete all measurements in the device now?</translation>
    </message>
    <message>
        <source>Alle Messungen werden unwiderruflich gelöscht!</source>
        <translation>All measurements will be deleted irrevocably!</translation>
    </message>
    <message>
        <source>Fehler beim Löschen des Speichers!</source>
        <translation>Error while clearing the memory!</translation>
    </message>
    <message>
        <source>Gerät ist kein</source>
        <translation>Device is not a</translation>
    </message>
    <message>
        <source>Auslesen beendet!</source>
        <translation>Readout finished!</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Fehler! Messung konnte nicht gelesen werden. Logger, Messungs-Nr: </source>
        <translation>Error! Measurement could not be read. Logger, measurement no.: </translation>
    </message>
    <message>
        <source>Messung wird übersprungen.</source>
        <translation>Measurement is skipped.</translation>
    </message>
    <message>
        <source>Kein QV4 gefunden!</source>
        <translation>No QV4 found!</translation>
    </message>
    <message>
        <source>Achtung! Es sind Messbereichsüberschreitungen aufgetreten!</source>
        <translation>Attention! The measuring range has been exceeded!</translation>
    </message>
    <message>
        <source>Eventuell ist der Sensor beschädigt.</source>
        <translation>The sensor may be damaged.</translation>
    </message>
    <message>
        <source>Die Messdatei ist beschädigt.</source>
        <translation>The measurement file is damaged.</translation>
    </message>
</context>
</TS>
