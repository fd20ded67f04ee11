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
</context>
</TS>
