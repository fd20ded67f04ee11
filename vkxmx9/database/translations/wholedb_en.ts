<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Datei existiert nicht: </source>
        <translation>File does not exist: </translation>
    </message>
    <message>
        <source>Ordner konnte nicht erstellt werden: </source>
        <translation>Folder could not be created: </translation>
    </message>
    <message>
        <source>Fehler! Datei ist blockiert: </source>
        <translation>Error! File is blocked: </translation>
    </message>
    <message>
        <source>Die Umwandlung durch MX9_Converter ist fehlgeschlagen (Rückgabewert %1). Es wurde nichts übernommen.</source>
        <translation>The conversion by MX9_Converter failed (exit code %1). Nothing was taken over.</translation>
    </message>
    <message>
        <source>MX9_Converter wurde abgebrochen. Es wurde nichts übernommen.</source>
        <translation>MX9_Converter was ended. Nothing was taken over.</translation>
    </message>
    <message>
        <source>Datensicherungen älterer Programmversionen (.MX9) können nicht wiederhergestellt werden: ihr Format ist nicht bekannt. Es wurde nichts geändert.</source>
        <translation>Backups of older program versions (.MX9) cannot be restored: their format is not known. Nothing was changed.</translation>
    </message>
    <message>
        <source>Die Datei ist keine SQLite-Datenbank.</source>
        <translation>The file is no SQLite database.</translation>
    </message>
    <message>
        <source>Die Datei ist beschädigt: </source>
        <translation>The file is damaged: </translation>
    </message>
    <message>
        <source>Die Datenbank enthält die Tabelle %1, die dieses Programm nicht anlegt.</source>
        <translation>The database holds the table %1, which this program does not create.</translation>
    </message>
    <message>
        <source>Die Datenbank enthält den Index %1, den dieses Programm nicht anlegt.</source>
        <translation>The database holds the index %1, which this program does not create.</translation>
    </message>
    <message>
        <source>Die Datenbank enthält den Trigger %1, den dieses Programm nicht anlegt.</source>
        <translation>The database holds the trigger %1, which this program does not create.</translation>
    </message>
    <message>
        <source>Die Datenbank enthält die Sicht %1, die dieses Programm nicht anlegt.</source>
        <translation>The database holds the view %1, which this program does not create.</translation>
    </message>
    <message>
        <source>Die Datenbank enthält das Element %1 (%2), das dieses Programm nicht anlegt.</source>
        <translation>The database holds the element %1 (%2), which this program does not create.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 kann nicht gelesen werden.</source>
        <translation>The table %1 cannot be read.</translation>
    </message>
    <message>
        <source>In der Tabelle %1 fehlt die Spalte %2.</source>
        <translation>The table %1 lacks the column %2.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 enthält die Spalte %2, die dieses Programm nicht anlegt.</source>
        <translation>The table %1 holds the column %2, which this program does not create.</translation>
    </message>
    <message>
        <source>Die Datei enthält die Messung %1 mehrfach. Es wurde nichts eingelesen.</source>
        <translation>The file holds the measurement %1 more than once. Nothing was imported.</translation>
    </message>
    <message>
        <source>Die Datei enthält einen Wert, der nicht in seine Spalte passt:</source>
        <translation>The file holds a value that does not fit its column:</translation>
    </message>
    <message>
        <source>Es wurde nichts eingelesen.</source>
        <translation>Nothing was imported.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 fehlt.</source>
        <translation>The table %1 is missing.</translation>
    </message>
    <message>
        <source>Die Datenbank hat die Version %1.%2, die dieses Programm nicht kennt.</source>
        <translation>The database has version %1.%2, which this program does not know.</translation>
    </message>
    <message>
        <source>Die bisherige Datenbank konnte nicht aufbewahrt werden: </source>
        <translation>The previous database could not be kept: </translation>
    </message>
    <message>
        <source>Exportdatei ist bereits vorhanden!</source>
        <translation>Export file already exists!</translation>
    </message>
    <message>
        <source>Soll die Datei überschrieben werden?</source>
        <translation>Overwrite the file?</translation>
    </message>
    <message>
        <source>Achtung! Beim Importieren der Daten kann es aufgrund der benutzerdefinierten Felder zu Datenverlusten kommen.</source>
        <translation>Attention! Importing the data may lose data because of the user-defined fields.</translation>
    </message>
    <message>
        <source>Datenformat wird nicht mehr unterstützt!</source>
        <translation>Data format is no longer supported!</translation>
    </message>
    <message>
        <source>Datentabelle existiert nicht.</source>
        <translation>Data table does not exist.</translation>
    </message>
    <message>
        <source>Fertig!</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>Es wurden keine Messungen übertragen.</source>
        <translation>No measurements were transferred.</translation>
    </message>
    <message>
        <source>Datenaustauschdatei|*.MXE|Alte Datenaustauschdatei|*.VJK|Tollex 2005 Exportdatei|*.tqx|Quenda 3 Exportdatei|*.qdx|QV3 Exportdatei|*.qvy</source>
        <translation>Data exchange file|*.MXE|Old data exchange file|*.VJK|Tollex 2005 export file|*.tqx|Quenda 3 export file|*.qdx|QV3 export file|*.qvy</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Wiederherstellung kann nur am Server durchgeführt werden.</source>
        <translation>Restore can only be done on the server.</translation>
    </message>
    <message>
        <source>Die ausgewählte Datei ist keine Datensicherung der MX9!</source>
        <translation>The selected file is no MX9 backup!</translation>
    </message>
    <message>
        <source>Warnung! Alle bestehenden Daten werden mit der Sicherung vom </source>
        <translation>Warning! All existing data will be overwritten with the backup of </translation>
    </message>
    <message>
        <source> überschrieben!</source>
        <translation> !</translation>
    </message>
</context>
<context>
    <name>RecordCopy</name>
    <message>
        <source>keine ganze Zahl</source>
        <translation>not a whole number</translation>
    </message>
    <message>
        <source>keine Zahl</source>
        <translation>not a number</translation>
    </message>
    <message>
        <source>kein Datum (JJJJ-MM-TT)</source>
        <translation>not a date (YYYY-MM-DD)</translation>
    </message>
    <message>
        <source>keine Uhrzeit (hh:mm:ss)</source>
        <translation>not a time (hh:mm:ss)</translation>
    </message>
    <message>
        <source>kein Zeitpunkt (JJJJ-MM-TT hh:mm:ss)</source>
        <translation>not a point in time (YYYY-MM-DD hh:mm:ss)</translation>
    </message>
    <message>
        <source>kein Text</source>
        <translation>not a text</translation>
    </message>
    <message>
        <source>länger als %1 Zeichen</source>
        <translation>longer than %1 characters</translation>
    </message>
    <message>
        <source>Binärdaten, %1 Bytes</source>
        <translation>binary data, %1 bytes</translation>
    </message>
    <message>
        <source>… (%1 Zeichen)</source>
        <translation>… (%1 characters)</translation>
    </message>
    <message>
        <source>Datensatz %1, Spalte %2: %3 ist %4.</source>
        <translation>Record %1, column %2: %3 is %4.</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>keine gewöhnliche Datei</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>größer als %1 Bytes</source>
        <translation>larger than %1 bytes</translation>
    </message>
</context>
</TS>
