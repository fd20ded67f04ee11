<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TfrmMain</name>
    <message>
        <source>Datenimport</source>
        <translation>Data import</translation>
    </message>
    <message>
        <source>Handydatei einlesen</source>
        <translation>Read instrument file</translation>
    </message>
    <message>
        <source>Gerät/Dateityp wird nicht unterstützt.</source>
        <translation>Device or file type is not supported.</translation>
    </message>
    <message>
        <source>Serien-Nr.: </source>
        <translation>Serial no.: </translation>
    </message>
    <message>
        <source>  SWV: </source>
        <translation>  SWV: </translation>
    </message>
    <message>
        <source>Dieses Gerät wird noch nicht unterstützt!</source>
        <translation>This device is not yet supported!</translation>
    </message>
    <message>
        <source>Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht verfügbar.</source>
        <translation>Reading out this kind of device is not available in this program version yet.</translation>
    </message>
</context>
<context>
    <name>TFrame_all</name>
    <message>
        <source>Daten von Stick lesen</source>
        <translation>Read data from stick</translation>
    </message>
    <message>
        <source>Infoblock hat eine ungültige Größe!</source>
        <translation>The info block has an invalid size!</translation>
    </message>
    <message>
        <source>MessHeader Block hat eine ungültige Größe!</source>
        <translation>The meas. header block has an invalid size!</translation>
    </message>
    <message>
        <source>Die Messdaten passen nicht zum MessHeader oder die Datei endet zu früh!</source>
        <translation>The measured data do not fit the meas. header, or the file ends too early!</translation>
    </message>
    <message>
        <source>Die Datei kann nicht gelesen werden: </source>
        <translation>The file cannot be read: </translation>
    </message>
</context>
</TS>
