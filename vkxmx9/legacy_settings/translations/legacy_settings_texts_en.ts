<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Menüpunkt </source>
        <translation>Menu item </translation>
    </message>
</context>
<context>
    <name>TFrm_QV2_Messungen</name>
    <message>
        <source>Druckmessung</source>
        <translation>Pressure measurement</translation>
    </message>
    <message>
        <source>Gerät Nr:</source>
        <translation>Device no.:</translation>
    </message>
    <message>
        <source>Serien-Nr.:</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>Übertragung beendet.</source>
        <translation>Transfer finished.</translation>
    </message>
</context>
<context>
    <name>Tfrm_QV2_programmieren</name>
    <message>
        <source>kein QV</source>
        <translation>no QV</translation>
    </message>
</context>
<context>
    <name>Tfrm_Tollex_Menu2</name>
    <message>
        <source>Die Tabelle hat %1 statt %2 Felder.</source>
        <translation>The table has %1 fields instead of %2.</translation>
    </message>
    <message>
        <source>Feld &quot;%1&quot; ist zu lang.</source>
        <translation>Field &quot;%1&quot; is too long.</translation>
    </message>
    <message>
        <source>Feld %1 ist nicht &quot;%2&quot;.</source>
        <translation>Field %1 is not &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>Tfrm_Vortan_Geraetesetup</name>
    <message>
        <source>Der Umrechnungswert des Geräts ist ungültig: %1</source>
        <translation>The conversion value of the device is invalid: %1</translation>
    </message>
    <message>
        <source>Die Gaseinstellung des Geräts ist unbekannt.</source>
        <translation>The gas setting of the device is unknown.</translation>
    </message>
</context>
</TS>
