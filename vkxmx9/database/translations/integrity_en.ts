<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Die Datenbank ist beschädigt:</source>
        <translation>The database is damaged:</translation>
    </message>
    <message>
        <source>In diese Datei wird nichts mehr geschrieben. Stellen Sie die letzte Datensicherung wieder her (Datei &gt; Wiederherstellung) oder speichern Sie eine Kopie der noch lesbaren Daten.</source>
        <translation>Nothing more is written into this file. Restore the last backup (File &gt; Restore) or save a copy of the data that can still be read.</translation>
    </message>
    <message>
        <source>… (%1 Befunde insgesamt, alle in den Details)</source>
        <translation>… (%1 findings in all, every one in the details)</translation>
    </message>
    <message>
        <source>Soll eine Kopie der noch lesbaren Daten gespeichert werden?</source>
        <translation>Save a copy of the data that can still be read?</translation>
    </message>
    <message>
        <source>Die noch lesbaren Daten wurden gespeichert in:</source>
        <translation>The data that could still be read was saved in:</translation>
    </message>
    <message>
        <source>Es konnte keine Kopie der lesbaren Daten gespeichert werden: </source>
        <translation>No copy of the readable data could be saved: </translation>
    </message>
    <message>
        <source>%1: nicht lesbar</source>
        <translation>%1: not readable</translation>
    </message>
    <message>
        <source>%1: %2 Zeilen gespeichert, weitere nicht lesbar</source>
        <translation>%1: %2 rows saved, further rows not readable</translation>
    </message>
    <message>
        <source>%1: %2 Zeilen gespeichert</source>
        <translation>%1: %2 rows saved</translation>
    </message>
    <message>
        <source>Eine unterbrochene Wiederherstellung wurde verworfen; die Datenbank ist unverändert.</source>
        <translation>An interrupted restore was discarded; the database is unchanged.</translation>
    </message>
    <message>
        <source>Eine unterbrochene Wiederherstellung konnte nicht abgeschlossen werden: </source>
        <translation>An interrupted restore could not be completed: </translation>
    </message>
    <message>
        <source>Eine unterbrochene Wiederherstellung wurde abgeschlossen.</source>
        <translation>An interrupted restore was completed.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 hat einen Index, den dieses Programm nicht anlegt: %2</source>
        <translation>The table %1 has an index that this program does not make: %2</translation>
    </message>
    <message>
        <source>In der Tabelle %1 fehlt ein Index: %2</source>
        <translation>The table %1 lacks an index: %2</translation>
    </message>
    <message>
        <source>Die Tabelle %1 enthält eine Angabe (%2), die dieses Programm nicht anlegt.</source>
        <translation>The table %1 holds a clause (%2) that this program does not make.</translation>
    </message>
    <message>
        <source>In der Tabelle %1 ist die Spalte %2 anders angelegt (%3) als von diesem Programm (%4).</source>
        <translation>In the table %1 the column %2 is defined otherwise (%3) than by this program (%4).</translation>
    </message>
    <message>
        <source>Abgebrochen. Es wurde nichts übertragen.</source>
        <translation>Cancelled. Nothing was transferred.</translation>
    </message>
</context>
</TS>
