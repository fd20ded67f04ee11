<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_AT">
<context>
    <name>TFrmDVX_Datenmodul</name>
    <message>
        <source>Belastungsprüfung</source>
        <comment>MENU_QUENDA_LOAD_TEST</comment>
        <translation>Festigkeitsprüfung</translation>
    </message>
    <message>
        <source>Belastungs- und Dichtheitsprüfung</source>
        <comment>MENU_QUENDA_COMBINED_TEST</comment>
        <translation>Festigkeits- und Dichtheitsprüfung</translation>
    </message>
    <message>
        <source>unbeschränkte Gebrauchsfähigkeit</source>
        <comment>EVALUATIONS_FLOW_BELOW_LEVEL1</comment>
        <translation>befristete Gebrauchsfähigkeit</translation>
    </message>
    <message>
        <source>unbeschränkte Gebrauchsfähigkeit</source>
        <comment>EVALUATIONS_FLOW_BELOW_LEVEL2</comment>
        <translation>befristete Gebrauchsfähigkeit</translation>
    </message>
</context>
</TS>
