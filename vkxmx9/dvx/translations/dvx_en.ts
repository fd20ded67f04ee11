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
        <source>Es wurde nichts eingelesen.</source>
        <translation>Nothing was imported.</translation>
    </message>
    <message>
        <source>%1 Zeilen der Datei gehören zu keiner neuen Messung oder sind schon vorhanden; sie wurden nicht übernommen.</source>
        <translation>%1 rows of the file belong to no new measurement or are already present; they were not taken over.</translation>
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
    <message>
        <source>Fehler beim Laden des Berichtes: </source>
        <translation>Error loading the report: </translation>
    </message>
    <message>
        <source>Diese Vorlagen wurden wegen ihres Dateinamens nicht eingelesen:</source>
        <translation>These templates were not read because of their file names:</translation>
    </message>
    <message>
        <source>Fehler beim Beschreiben der MX9-Tabelle. Änderungen wurden rückgängig gemacht!</source>
        <translation>Error writing into MX9 table. The changes have been undone!</translation>
    </message>
    <message>
        <source>Messung %1 nicht gefunden.</source>
        <translation>Measurement %1 not found.</translation>
    </message>
    <message>
        <source>Servicedatum</source>
        <comment>service_date</comment>
        <translation>Service date</translation>
    </message>
    <message>
        <source>Alarm</source>
        <comment>Alarm</comment>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Anzeige</source>
        <comment>Display</comment>
        <translation>Display</translation>
    </message>
    <message>
        <source>Verborgen</source>
        <comment>Hidden</comment>
        <translation>Hidden</translation>
    </message>
    <message>
        <source>Grenzwert</source>
        <comment>limit</comment>
        <translation>Limit</translation>
    </message>
    <message>
        <source>Helligkeit</source>
        <comment>brightness</comment>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Kontrast</source>
        <comment>contrast</comment>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Spannung</source>
        <comment>voltage</comment>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Besitzer</source>
        <comment>owner</comment>
        <translation>Owner</translation>
    </message>
    <message>
        <source>Signalton</source>
        <comment>beeper</comment>
        <translation>Beeper</translation>
    </message>
    <message>
        <source>Einheit</source>
        <comment>unit</comment>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Geheimzahl</source>
        <comment>secret</comment>
        <translation>Secret number</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXAnalysisDetails</name>
    <message>
        <source>Systemdiagramme können nicht gelöscht werden!</source>
        <translation>System charts cannot be deleted!</translation>
    </message>
    <message>
        <source>Soll das Diagramm unwiderruflich gelöscht werden?</source>
        <translation>Do you want to delete the diagram irreversible?</translation>
    </message>
    <message>
        <source>Änderungen speichern?</source>
        <translation>Save changes?</translation>
    </message>
    <message>
        <source>Systemdiagramme können nicht geändert werden. Möchten Sie ein neues Diagramm anlegen?</source>
        <translation>System charts cannot be changed. Would you like to create a new chart?</translation>
    </message>
    <message>
        <source>Diagramm speichern?</source>
        <translation>Save chart?</translation>
    </message>
    <message>
        <source>Name des Berichtes:</source>
        <translation>Name of the report:</translation>
    </message>
    <message>
        <source>Exportiere Diagramm</source>
        <translation>Export chart</translation>
    </message>
    <message>
        <source>Importiere Diagramm</source>
        <translation>Import chart</translation>
    </message>
    <message>
        <source>Name des Diagramms (%1)</source>
        <translation>Name of the chart (%1)</translation>
    </message>
    <message>
        <source>Importiere Bericht</source>
        <translation>Import report</translation>
    </message>
    <message>
        <source>Name des Berichtes (%1)</source>
        <translation>Name of the report (%1)</translation>
    </message>
    <message>
        <source>Ein Bericht mit diesem Namen ist bereits vorhanden.</source>
        <translation>A report with this name already exists.</translation>
    </message>
    <message>
        <source>Soll der aktuelle Bericht als Vorlage verwendet werden?</source>
        <translation>Do you want to use the current report as a template?</translation>
    </message>
    <message>
        <source>Systemberichte können nicht gelöscht werden!</source>
        <translation>System reports cannot be deleted!</translation>
    </message>
    <message>
        <source>Möchten sie diesen Bericht wirklich Löschen?</source>
        <translation>Do you really want to delete this report?</translation>
    </message>
    <message>
        <source>Systemberichte können nicht überschrieben werden. Möchten Sie einen neuen Bericht anlegen?</source>
        <translation>System reports cannot be overwritten. Would you like to create a new report?</translation>
    </message>
    <message>
        <source>Bericht speichern?</source>
        <translation>Save report?</translation>
    </message>
    <message>
        <source>Systemberichte können nicht überschrieben werden!</source>
        <translation>System reports cannot be overwritten!</translation>
    </message>
    <message>
        <source>Fehler beim Laden des Berichtes: </source>
        <translation>Error loading the report: </translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Bericht bearbeiten</source>
        <translation>Edit report</translation>
    </message>
    <message>
        <source>Bericht exportieren</source>
        <translation>Export report</translation>
    </message>
    <message>
        <source>Bericht importieren</source>
        <translation>Import report</translation>
    </message>
    <message>
        <source>Bericht löschen</source>
        <translation>Delete report</translation>
    </message>
    <message>
        <source>Berichte</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>Berichte:</source>
        <translation>Reports:</translation>
    </message>
    <message>
        <source>Das Diagramm hat kein Format, das dieses Programm lesen kann.</source>
        <translation>The chart is not in a format this program can read.</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Diagramm</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Diagramm bearbeiten</source>
        <translation>Edit chart</translation>
    </message>
    <message>
        <source>Diagramm exportieren</source>
        <translation>Export chart</translation>
    </message>
    <message>
        <source>Diagramm importieren</source>
        <translation>Import chart</translation>
    </message>
    <message>
        <source>Diagramm löschen</source>
        <translation>Delete chart</translation>
    </message>
    <message>
        <source>Diagramm:</source>
        <translation>Chart:</translation>
    </message>
    <message>
        <source>Ein Diagramm mit diesem Namen exitiert bereits!</source>
        <translation>A chart with this name already exists!</translation>
    </message>
    <message>
        <source>Ergebnisse</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Hausnummer</source>
        <translation>House number</translation>
    </message>
    <message>
        <source>Importieren</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Land</source>
        <translation>Country</translation>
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
        <source>Neuen Bericht anlegen</source>
        <translation>Create a new report</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ort</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Ortsteil</source>
        <translation>District</translation>
    </message>
    <message>
        <source>PLZ</source>
        <translation>Postcode</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Straße</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Systemdiagramme können nicht geändert werden.</source>
        <translation>System charts cannot be changed.</translation>
    </message>
    <message>
        <source>Texte</source>
        <translation>Texts</translation>
    </message>
    <message>
        <source>Unterschrift</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Zusatz</source>
        <translation>Additional line</translation>
    </message>
    <message>
        <source>nicht OK</source>
        <translation>not OK</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Bezeichnung</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
</context>
<context>
    <name>TVKX_MeasRead_Thread</name>
    <message>
        <source>Verbindung fehlgeschlagen!</source>
        <translation>Connection failed!</translation>
    </message>
    <message>
        <source>Verbindung fehlgeschlagen, Timeout abgelaufen!</source>
        <translation>Connection failed, timeout expired!</translation>
    </message>
</context>
<context>
    <name>TVKX_DVXBaseFrame</name>
    <message>
        <source>Das Gerät ist kein %1, die Verbindung wird wieder getrennt!</source>
        <translation>The device is not a %1, the connection is closed again!</translation>
    </message>
    <message>
        <source>Parametrierdatei wird geladen …</source>
        <translation>Loading the parametrisation file …</translation>
    </message>
    <message>
        <source>Die Parametrierdatei konnte nicht geladen werden: %1</source>
        <translation>The parametrisation file could not be loaded: %1</translation>
    </message>
    <message>
        <source>unbekannter Fehler</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>Parametrierdatei nicht aktualisiert (%1), die gespeicherte wird verwendet.</source>
        <translation>Parametrisation file not updated (%1); the stored one is used.</translation>
    </message>
</context>
<context>
    <name>DvxReadoutArea</name>
    <message>
        <source>Die Datei ist keine Messung: sie enthält keinen Messungsblock.</source>
        <translation>The file is not a measurement: it holds no measurement block.</translation>
    </message>
</context>
</TS>
