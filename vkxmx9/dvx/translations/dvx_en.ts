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
    <message>
        <source>Fehler beim Laden des Berichtes: </source>
        <translation>Error loading the report: </translation>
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
</context>
</TS>
