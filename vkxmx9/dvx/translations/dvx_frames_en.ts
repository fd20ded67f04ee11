<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TFrm_BasePageControl</name>
    <message>
        <source>Sie müssen zuerst einen Eintrag aus der Liste auswählen!</source>
        <translation>Please select an entry from the list first!</translation>
    </message>
    <message>
        <source>Texte bearbeiten</source>
        <translation>Edit entries</translation>
    </message>
    <message>
        <source>Texte hinzufügen</source>
        <translation>Add entries</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Geräteinformationen</source>
        <translation>Device information</translation>
    </message>
    <message>
        <source>Geräteeinstellungen</source>
        <translation>Device settings</translation>
    </message>
    <message>
        <source>Mobile Datenerfassung</source>
        <translation>Mobile data collection</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Die Verbindung zum Gerät wurde getrennt!</source>
        <translation>The connection to the device has been disconnected!</translation>
    </message>
    <message>
        <source>Soll dieses Gerät wirklich gelöscht werden?</source>
        <translation>Do you really want to delete this device?</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXAddMeasText</name>
    <message>
        <source>Bezeichnung:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Datei konnte nicht übertragen werden!</source>
        <translation>The file could not be transferred!</translation>
    </message>
    <message>
        <source>Datei konnte nicht übertragen werden. Es besteht keine Verbindung zum Gerät!</source>
        <translation>The file could not be transferred. There is no connection to the device!</translation>
    </message>
    <message>
        <source>Der Eintrag befindet sich schon in der Auflistung!</source>
        <translation>The entry is already in the list!</translation>
    </message>
    <message>
        <source>Drop-down-Einträge:</source>
        <translation>Drop-down entries:</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>In nachfolgende Messungen übernehmen</source>
        <translation>Apply to subsequent measurements</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Menü:</source>
        <translation>Menu:</translation>
    </message>
    <message>
        <source>Sie müssen zuerst Einträge zur Drop-down-Liste hinzufügen!</source>
        <translation>Please add entries to the drop-down list first!</translation>
    </message>
    <message>
        <source>Sie müssen zuerst eine Bezeichnung eintragen!</source>
        <translation>Please enter a description first!</translation>
    </message>
    <message>
        <source>Sie müssen zuerst einen Menüeintrag auswählen!</source>
        <translation>Please select a menu item first!</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Type:</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXConfig</name>
    <message>
        <source>Die Einstellungen konnten nicht geladen werden. Bitte wenden Sie sich an unser Support-Team!</source>
        <translation>The settings could not be loaded. Please contact our support team!</translation>
    </message>
    <message>
        <source>Gerätename: </source>
        <translation>Device name: </translation>
    </message>
    <message>
        <source>Menüeinträge</source>
        <translation>Menu entries</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Seriennummer: </source>
        <translation>Serial number: </translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXInfo</name>
    <message>
        <source>Gerätetyp:</source>
        <translation>Device type:</translation>
    </message>
    <message>
        <source>Hauptinformationen</source>
        <translation>Main information</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Seriennummer:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>Servicedatum:</source>
        <translation>Service date:</translation>
    </message>
    <message>
        <source>Softwareversion:</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Valmor-Service-Informationen</source>
        <translation>Valmor service information</translation>
    </message>
    <message>
        <source>Vorgang fehlgeschlagen!</source>
        <translation>Process failed!</translation>
    </message>
    <message>
        <source>Zusatz-Informationen</source>
        <translation>Additional information</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXMeasText</name>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Datei konnte nicht übertragen werden!</source>
        <translation>The file could not be transferred!</translation>
    </message>
    <message>
        <source>Datei konnte nicht übertragen werden! Es besteht keine Verbindung zum Gerät!</source>
        <translation>The file could not be transferred! There is no connection to the device!</translation>
    </message>
    <message>
        <source>Datenasutauschdatei für mobile Datenerfassung konnte nicht gespeichert werden!</source>
        <translation>Data exchange file for the mobile data collection could not be saved!</translation>
    </message>
    <message>
        <source>Datenaustauschdatei (*.MDE)</source>
        <translation>Data exchange file (*.MDE)</translation>
    </message>
    <message>
        <source>Datenaustauschdatei mobile Datenerfassung exportieren!</source>
        <translation>Export data exchange file of the mobile data collection!</translation>
    </message>
    <message>
        <source>Datenaustauschdatei mobile Datenerfassung importieren!</source>
        <translation>Import data exchange file of the mobile data collection!</translation>
    </message>
    <message>
        <source>Die Datei ist keine Datenaustauschdatei der mobilen Datenerfassung!</source>
        <translation>The file is no data exchange file of the mobile data collection!</translation>
    </message>
    <message>
        <source>Drop-down-Einträge:</source>
        <translation>Drop-down entries:</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>In nachfolgende Messungen übernehmen</source>
        <translation>Apply to subsequent measurements</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Mobile Datenerfassung exportieren</source>
        <translation>Export mobile data collection</translation>
    </message>
    <message>
        <source>Mobile Datenerfassung importieren</source>
        <translation>Import mobile data collection</translation>
    </message>
    <message>
        <source>Vorgang abgeschlossen!</source>
        <translation>Process completed!</translation>
    </message>
    <message>
        <source>Wollen Sie diesen Eintrag wirklich vom Gerät löschen?</source>
        <translation>Do you really want to delete this entry from the device?</translation>
    </message>
</context>
<context>
    <name>TFrm_EditDVXConfig</name>
    <message>
        <source>'%1' ist kein gültiger Gleitkommawert.</source>
        <translation>'%1' is not a valid floating point value.</translation>
    </message>
    <message>
        <source>'%1' ist kein gültiger Integerwert.</source>
        <translation>'%1' is not a valid integer value.</translation>
    </message>
    <message>
        <source>Der Text ist nicht zulässig! Erlaubt: %1 bis %2 Zeichen</source>
        <translation>The text is not allowed! Allowed: %1 to %2 characters</translation>
    </message>
    <message>
        <source>Der Wert ist nicht zulässig!</source>
        <translation>The value is not allowed!</translation>
    </message>
    <message>
        <source>Der Wert ist nicht zulässig! Erlaubt: %1 bis %2</source>
        <translation>The value is not allowed! Allowed: %1 to %2</translation>
    </message>
    <message>
        <source>Konfiguration konnte nicht gespeichert werden!</source>
        <translation>Configuration could not be saved!</translation>
    </message>
    <message>
        <source>Max: %1 %2</source>
        <translation>Max: %1 %2</translation>
    </message>
    <message>
        <source>Min: %1 %2</source>
        <translation>Min: %1 %2</translation>
    </message>
    <message>
        <source>Standard: </source>
        <translation>Default: </translation>
    </message>
    <message>
        <source>Standard: %1</source>
        <translation>Default: %1</translation>
    </message>
    <message>
        <source>Standard: %1 %2</source>
        <translation>Default: %1 %2</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXAnalysis</name>
    <message>
        <source>Alle Geräte</source>
        <translation>All devices</translation>
    </message>
    <message>
        <source>Alle Messungen auslesen</source>
        <translation>Read out all measurements</translation>
    </message>
    <message>
        <source>Alle Messungen speichern</source>
        <translation>Save all measurements</translation>
    </message>
    <message>
        <source>Auslesen</source>
        <translation>Read out</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Es sind folgende Fehler aufgetreten: </source>
        <translation>The following errors occured: </translation>
    </message>
    <message>
        <source>Es wurde keine Verbindungsart ausgewählt.</source>
        <translation>No connection type was selected.</translation>
    </message>
    <message>
        <source>Es wurden %1 Messungen ausgelesen.</source>
        <translation>%1 measurements have been read out.</translation>
    </message>
    <message>
        <source>Es wurden %1 neue Messungen ausgelesen.</source>
        <translation>%1 new measurements have been read out.</translation>
    </message>
    <message>
        <source>Es wurden keine neuen Messungen gefunden.</source>
        <translation>Could not find new measurements.</translation>
    </message>
    <message>
        <source>Feldbeschriftung ändern</source>
        <translation>Change field captions</translation>
    </message>
    <message>
        <source>Geräte:</source>
        <translation>Devices:</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Messungen:</source>
        <translation>Measurements:</translation>
    </message>
    <message>
        <source>Sollen die Messdaten unwiderruflich gelöscht werden?</source>
        <translation>Do you really want to delete the measurement data permanently?</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Tabelleneinstellungen ändern/speichern</source>
        <translation>Change / save table settings</translation>
    </message>
    <message>
        <source>Vorgang abgeschlossen. </source>
        <translation>Process completed. </translation>
    </message>
    <message>
        <source>Tabelleneinstellungen</source>
        <translation>Grid setup</translation>
    </message>
    <message>
        <source>Das Auslesen wurde durch das Trennen der Verbindung beendet. </source>
        <translation>The read-out was ended by disconnecting. </translation>
    </message>
    <message>
        <source>1 Datei wurde nicht ausgelesen.</source>
        <translation>1 file was not read out.</translation>
    </message>
    <message>
        <source>%1 Dateien wurden nicht ausgelesen.</source>
        <translation>%1 files were not read out.</translation>
    </message>
</context>
<context>
    <name>TFrm_LinkSettings</name>
    <message>
        <source>LINK Einstellungen</source>
        <translation>LINK settings</translation>
    </message>
    <message>
        <source>akt. LINK:</source>
        <translation>curr. LINK:</translation>
    </message>
    <message>
        <source>akt. Firmware:</source>
        <translation>curr. firmware:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Ändern</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Es ist kein LINK verbunden!</source>
        <translation>No LINK is connected!</translation>
    </message>
    <message>
        <source>Sie müssen zuerst einen Namen für das LINK eingeben!</source>
        <translation>Please enter a name for the LINK first!</translation>
    </message>
    <message>
        <source>Speichern des Namens für das LINK fehlgeschlagen!</source>
        <translation>Saving the name for the LINK failed!</translation>
    </message>
</context>
<context>
    <name>TFrm_ResultExport</name>
    <message>
        <source>Ergebnisse exportieren</source>
        <translation>Export results</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>End Datum</source>
        <translation>End date</translation>
    </message>
    <message>
        <source>End Zeit</source>
        <translation>End time</translation>
    </message>
    <message>
        <source>Gerätename</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Prüfung</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Serienummer</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Start Datum</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Start Zeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Text (*.txt)</translation>
    </message>
</context>
<context>
    <name>TfrmTestDVX</name>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Tabellen</source>
        <translation>Tables</translation>
    </message>
    <message>
        <source>Ergebnisse exportieren</source>
        <translation>Export Results</translation>
    </message>
</context>
</TS>
