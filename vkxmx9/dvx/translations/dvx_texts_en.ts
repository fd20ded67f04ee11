<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TFrmDVX_Datenmodul</name>
    <message>
        <source>der Gerätetyp ist keine Zahl</source>
        <translation>the device type is not a number</translation>
    </message>
    <message>
        <source>der Name ist leer</source>
        <translation>the name is empty</translation>
    </message>
    <message>
        <source>die Menünummer ist keine Zahl</source>
        <translation>the menu number is not a number</translation>
    </message>
    <message>
        <source>die Version ist keine Zahl</source>
        <translation>the version is not a number</translation>
    </message>
    <message>
        <source>kein Name der Form Typ#Name##Version###Menü.Endung</source>
        <translation>no name of the form Type#Name##Version###Menu.Extension</translation>
    </message>
</context>
<context>
    <name>TFrm_DVXAnalysisDetails</name>
    <message>
        <source>Bericht (*.FRM)</source>
        <translation>Report (*.FRM)</translation>
    </message>
</context>
<context>
    <name>TVKX_ConnectButton</name>
    <message>
        <source>BT-Gerät entfernen</source>
        <translation>Remove BT device</translation>
    </message>
    <message>
        <source>LINK Einstellungen</source>
        <translation>LINK settings</translation>
    </message>
    <message>
        <source>Messdaten lesen BT</source>
        <translation>Read measurements BT</translation>
    </message>
    <message>
        <source>Messdaten lesen IR</source>
        <translation>Read measurements IR</translation>
    </message>
    <message>
        <source>Verbinden BT</source>
        <translation>Connect BT</translation>
    </message>
    <message>
        <source>Verbinden IR</source>
        <translation>Connect IR</translation>
    </message>
    <message>
        <source>Verbindung trennen</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Verbinden</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Über Infrarot verbunden</source>
        <translation>Connected over infrared</translation>
    </message>
    <message>
        <source>Über Bluetooth verbunden</source>
        <translation>Connected over Bluetooth</translation>
    </message>
    <message>
        <source>Nicht verbunden</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>Klicken: Verbinden, Trennen, Messdaten lesen, LINK Einstellungen</source>
        <translation>Click: connect, disconnect, read measurements, LINK settings</translation>
    </message>
</context>
<context>
    <name>TVKX_MeasRead_Thread</name>
    <message>
        <source>Messung vom: </source>
        <translation>Measurement of: </translation>
    </message>
</context>
</TS>
