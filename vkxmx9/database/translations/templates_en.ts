<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ChartEditor</name>
    <message>
        <source>Zeitachse</source>
        <translation>Time axis</translation>
    </message>
    <message>
        <source>Art</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Linie</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Punkte</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Fläche</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Diagramm bearbeiten</source>
        <translation>Edit chart</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Kanal</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Reihe entfernen</source>
        <translation>Remove series</translation>
    </message>
    <message>
        <source>Reihe hinzufügen</source>
        <translation>Add series</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Werteachse</source>
        <translation>Value axis</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
</context>
<context>
    <name>TFrmAnsichtMessung</name>
    <message>
        <source>Ansicht Messung</source>
        <translation>Measurement view</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>aktuelles Diagramm</source>
        <translation>current chart</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>als Bild speichern</source>
        <translation>save as image</translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>in Zwischenablage</source>
        <translation>copy to clipboard</translation>
    </message>
    <message>
        <source>Messwerte am Cursor</source>
        <translation>Values at the cursor</translation>
    </message>
    <message>
        <source>Datum:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>Zeit:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>Wert:</source>
        <translation>Value:</translation>
    </message>
    <message>
        <source>Daten zum aktuellen Fenster</source>
        <translation>Data of the current window</translation>
    </message>
    <message>
        <source>Minwert Fenster:</source>
        <translation>Window minimum:</translation>
    </message>
    <message>
        <source>Maxwert Fenster:</source>
        <translation>Window maximum:</translation>
    </message>
    <message>
        <source>Mittelwert Fenster:</source>
        <translation>Window mean:</translation>
    </message>
    <message>
        <source>Daten zur Messung</source>
        <translation>Data of the measurement</translation>
    </message>
    <message>
        <source>Minwert der Messung:</source>
        <translation>Measurement minimum:</translation>
    </message>
    <message>
        <source>Maxwert der Messung:</source>
        <translation>Measurement maximum:</translation>
    </message>
    <message>
        <source>Start der Messung:</source>
        <translation>Start of measurement:</translation>
    </message>
    <message>
        <source>Ende der Messung:</source>
        <translation>End of measurement:</translation>
    </message>
    <message>
        <source>Speicherintervall in Sek:</source>
        <translation>Storage interval in s:</translation>
    </message>
    <message>
        <source>Das Diagramm &quot;%1&quot; liegt in einem Format vor, das dieses Programm nicht unterstützt.</source>
        <translation>The chart &quot;%1&quot; is stored in a format this program does not support.</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Änderungen speichern?</source>
        <translation>Save changes?</translation>
    </message>
</context>
<context>
    <name>TemplateMenus</name>
    <message>
        <source>Neuer Report</source>
        <translation>New report</translation>
    </message>
    <message>
        <source>Neuer Report von Vorlage</source>
        <translation>New report from template</translation>
    </message>
    <message>
        <source>Report bearbeiten</source>
        <translation>Edit report</translation>
    </message>
    <message>
        <source>Als Standardvorlage hinterlegen</source>
        <translation>Set as default template</translation>
    </message>
    <message>
        <source>Report exportieren</source>
        <translation>Export report</translation>
    </message>
    <message>
        <source>Report importieren</source>
        <translation>Import report</translation>
    </message>
    <message>
        <source>Report löschen</source>
        <translation>Delete report</translation>
    </message>
    <message>
        <source>Neues Diagramm von Vorlage</source>
        <translation>New chart from template</translation>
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
        <source>Neuer Export</source>
        <translation>New export</translation>
    </message>
    <message>
        <source>Als Standard hinterlegen</source>
        <translation>Set as default</translation>
    </message>
</context>
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Exportlauf abspeichern</source>
        <translation>Save export run</translation>
    </message>
    <message>
        <source>Exportlauf abspeichern als:</source>
        <translation>Save export run as:</translation>
    </message>
    <message>
        <source>Datei kann nicht angelegt werden.</source>
        <translation>The file cannot be created.</translation>
    </message>
    <message>
        <source>Die Datei ist für das Zip-Format zu groß.</source>
        <translation>The file is too large for the zip format.</translation>
    </message>
    <message>
        <source>Die Zwischenablage ist keine Datei.</source>
        <translation>The clipboard is no file.</translation>
    </message>
    <message>
        <source>Es können max. 5 Messungen in einem Diagramm angezeigt werden.</source>
        <translation>At most 5 measurements can be shown in one chart.</translation>
    </message>
    <message>
        <source>Diagramm Name</source>
        <translation>Chart name</translation>
    </message>
    <message>
        <source>Diagramm Name:</source>
        <translation>Chart name:</translation>
    </message>
    <message>
        <source>Diagramm &quot;</source>
        <translation>Delete chart &quot;</translation>
    </message>
    <message>
        <source>Diagramm als Standardvorlage hinterlegen?</source>
        <translation>Set chart as default template?</translation>
    </message>
    <message>
        <source>Ein Bericht mit diesem Namen ist bereits vorhanden.</source>
        <translation>A report with this name already exists.</translation>
    </message>
    <message>
        <source>Ein Diagramm mit diesem Namen ist bereits vorhanden.</source>
        <translation>A chart with this name already exists.</translation>
    </message>
    <message>
        <source>Export Bericht</source>
        <translation>Export report </translation>
    </message>
    <message>
        <source>Export Diagramm</source>
        <translation>Export chart </translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Importiere Diagramm für</source>
        <translation>Import chart for</translation>
    </message>
    <message>
        <source>Importiere Diagramm</source>
        <translation>Import chart</translation>
    </message>
    <message>
        <source>Importiere Report für</source>
        <translation>Import report for</translation>
    </message>
    <message>
        <source>Importiere Report</source>
        <translation>Import report</translation>
    </message>
    <message>
        <source>Name des Diagramms (</source>
        <translation>Name of the chart (</translation>
    </message>
    <message>
        <source>Name des Reports (</source>
        <translation>Name of the report (</translation>
    </message>
    <message>
        <source>Namen, die mit &quot;SYS&quot; beginnen, sind den Systemvorlagen vorbehalten.</source>
        <translation>Names beginning with &quot;SYS&quot; are reserved for the system templates.</translation>
    </message>
    <message>
        <source>Report Name</source>
        <translation>Report name</translation>
    </message>
    <message>
        <source>Report Name:</source>
        <translation>Report name:</translation>
    </message>
    <message>
        <source>Report &quot;</source>
        <translation>Delete report &quot;</translation>
    </message>
    <message>
        <source>Report als Standardvorlage hinterlegen?</source>
        <translation>Set report as default template?</translation>
    </message>
    <message>
        <source>&quot; löschen?</source>
        <translation>&quot;?</translation>
    </message>
    <message>
        <source>Diese Messung enthält keine Messwerte: das Gerät hat zu ihr keine Messwerte gespeichert.</source>
        <translation>This measurement has no measured values: the device stored none for it.</translation>
    </message>
</context>
<context>
    <name>TFrame_all</name>
    <message>
        <source>Kein Standardreport für diesen Messungstypen hinterlegt.</source>
        <translation>No standard report is set up for this type of measurement.</translation>
    </message>
</context>
<context>
    <name>OlderTemplates</name>
    <message>
        <source>Skript des Berichts</source>
        <translation>Script of the report</translation>
    </message>
    <message>
        <source>Dialogseite &quot;%1&quot;</source>
        <translation>Dialog page &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Skript &quot;%1&quot; von &quot;%2&quot;</source>
        <translation>Script &quot;%1&quot; of &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Spalten der Seite &quot;%1&quot;</source>
        <translation>Columns of page &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Bereich &quot;%1&quot; (%2)</source>
        <translation>Band &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>Objekt &quot;%1&quot; außerhalb eines Bereichs</source>
        <translation>Object &quot;%1&quot; outside a band</translation>
    </message>
    <message>
        <source>Bereich &quot;%1&quot; ohne übergeordneten Bereich</source>
        <translation>Band &quot;%1&quot; without a parent band</translation>
    </message>
    <message>
        <source>Anzeigeformat von &quot;%1&quot;</source>
        <translation>Display format of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Summenfunktion in &quot;%1&quot;</source>
        <translation>Aggregate function in &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Ausdrucksklammern &quot;%1&quot; von &quot;%2&quot;</source>
        <translation>Expression brackets &quot;%1&quot; of &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Drehung von &quot;%1&quot;</source>
        <translation>Rotation of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Bild &quot;%1&quot; aus dem Datenfeld %2</source>
        <translation>Picture &quot;%1&quot; from the data field %2</translation>
    </message>
    <message>
        <source>Bild &quot;%1&quot; in einem unbekannten Format</source>
        <translation>Picture &quot;%1&quot; in an unknown format</translation>
    </message>
    <message>
        <source>Unterbericht &quot;%1&quot;</source>
        <translation>Subreport &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Kreuztabelle &quot;%1&quot;</source>
        <translation>Cross-tab &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Objekt &quot;%1&quot; (%2)</source>
        <translation>Object &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>Reihe &quot;%1&quot; der Art %2 wird als Linie gezeigt</source>
        <translation>Series &quot;%1&quot; of kind %2 is shown as a line</translation>
    </message>
    <message>
        <source>Reihe &quot;%1&quot; ohne bekannte Datenquelle</source>
        <translation>Series &quot;%1&quot; without a known data source</translation>
    </message>
</context>
<context>
    <name>SystemTemplates</name>
    <message>
        <source>% UEG</source>
        <translation>% LEL</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Angaben</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Beginn:</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>Bewertung:</source>
        <translation>Assessment:</translation>
    </message>
    <message>
        <source>Ende:</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>Ergebnisse</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Gerät:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Gerät: [Data.&quot;Type&quot;]  Nr. [Data.&quot;SerialNo&quot;]
Beginn: [Data.&quot;StartDateMeas&quot;] [Data.&quot;StartTimeMeas&quot;]
Ende: [Data.&quot;StopDateMeas&quot;] [Data.&quot;StopTimeMeas&quot;]
Programm: [Data.&quot;MenuName&quot;]</source>
        <translation>Device: [Data.&quot;Type&quot;]  No. [Data.&quot;SerialNo&quot;]
Start: [Data.&quot;StartDateMeas&quot;] [Data.&quot;StartTimeMeas&quot;]
End: [Data.&quot;StopDateMeas&quot;] [Data.&quot;StopTimeMeas&quot;]
Program: [Data.&quot;MenuName&quot;]</translation>
    </message>
    <message>
        <source>Gerät: Zimba handy plus  Nr. [Data.&quot;SerialNo&quot;]
Beginn: [Data.&quot;StartDateMeas&quot;] [Data.&quot;StartTimeMeas&quot;]
Ende: [Data.&quot;StopDateMeas&quot;] [Data.&quot;StopTimeMeas&quot;]
Programm: [Data.&quot;MenuName&quot;]</source>
        <translation>Device: Zimba handy plus  No. [Data.&quot;SerialNo&quot;]
Start: [Data.&quot;StartDateMeas&quot;] [Data.&quot;StartTimeMeas&quot;]
End: [Data.&quot;StopDateMeas&quot;] [Data.&quot;StopTimeMeas&quot;]
Program: [Data.&quot;MenuName&quot;]</translation>
    </message>
    <message>
        <source>Kanal 0</source>
        <translation>Channel 0</translation>
    </message>
    <message>
        <source>Kanal 1</source>
        <translation>Channel 1</translation>
    </message>
    <message>
        <source>Kanal 2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <source>Kunde:</source>
        <translation>Customer:</translation>
    </message>
    <message>
        <source>Messprotokoll</source>
        <translation>Measurement report</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Messung 1</source>
        <translation>Measurement 1</translation>
    </message>
    <message>
        <source>Messung 2</source>
        <translation>Measurement 2</translation>
    </message>
    <message>
        <source>Messung 2: % UEG</source>
        <translation>Measurement 2: % LEL</translation>
    </message>
    <message>
        <source>Messung 2: Vol.-%</source>
        <translation>Measurement 2: % vol</translation>
    </message>
    <message>
        <source>Messung 2: ppm</source>
        <translation>Measurement 2: ppm</translation>
    </message>
    <message>
        <source>Messung 3</source>
        <translation>Measurement 3</translation>
    </message>
    <message>
        <source>Messung 3: % UEG</source>
        <translation>Measurement 3: % LEL</translation>
    </message>
    <message>
        <source>Messung 3: Vol.-%</source>
        <translation>Measurement 3: % vol</translation>
    </message>
    <message>
        <source>Messung 3: ppm</source>
        <translation>Measurement 3: ppm</translation>
    </message>
    <message>
        <source>Messung 4</source>
        <translation>Measurement 4</translation>
    </message>
    <message>
        <source>Messung 4: % UEG</source>
        <translation>Measurement 4: % LEL</translation>
    </message>
    <message>
        <source>Messung 4: Vol.-%</source>
        <translation>Measurement 4: % vol</translation>
    </message>
    <message>
        <source>Messung 4: ppm</source>
        <translation>Measurement 4: ppm</translation>
    </message>
    <message>
        <source>Messung 5</source>
        <translation>Measurement 5</translation>
    </message>
    <message>
        <source>Messung 5: % UEG</source>
        <translation>Measurement 5: % LEL</translation>
    </message>
    <message>
        <source>Messung 5: Vol.-%</source>
        <translation>Measurement 5: % vol</translation>
    </message>
    <message>
        <source>Messung 5: ppm</source>
        <translation>Measurement 5: ppm</translation>
    </message>
    <message>
        <source>Messverlauf</source>
        <translation>Measurement curve</translation>
    </message>
    <message>
        <source>Messwert</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>Prüfbericht</source>
        <translation>Test report</translation>
    </message>
    <message>
        <source>Prüfbericht [Messungen.&quot;DeviceMenu&quot;]</source>
        <translation>Test report [Messungen.&quot;DeviceMenu&quot;]</translation>
    </message>
    <message>
        <source>Seite [Page] von [TotalPages]</source>
        <translation>Page [Page] of [TotalPages]</translation>
    </message>
    <message>
        <source>Unterschrift:</source>
        <translation>Signature:</translation>
    </message>
    <message>
        <source>Vol.-%</source>
        <translation>% vol</translation>
    </message>
    <message>
        <source>[Company.&quot;Street&quot;]
[Company.&quot;PostCode&quot;] [Company.&quot;City&quot;]   Tel. [Company.&quot;Phone&quot;]</source>
        <translation>[Company.&quot;Street&quot;]
[Company.&quot;PostCode&quot;] [Company.&quot;City&quot;]   Phone [Company.&quot;Phone&quot;]</translation>
    </message>
    <message>
        <source>[Data.&quot;Result1&quot;]
[Data.&quot;Result2&quot;] s</source>
        <translation>[Data.&quot;Result1&quot;]
[Data.&quot;Result2&quot;] s</translation>
    </message>
    <message>
        <source>ppm</source>
        <translation>ppm</translation>
    </message>
    <message>
        <source>ppm / % UEG / Vol.-%</source>
        <translation>ppm / % LEL / % vol</translation>
    </message>
</context>
</TS>
