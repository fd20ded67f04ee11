<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>SingleInstance</name>
    <message>
        <source>Das laufende Programm ist nicht erreichbar: die Adresse %1 gehört einem anderen Benutzer. Das Programm wird trotzdem gestartet.</source>
        <translation>The running program cannot be reached: the address %1 belongs to another user. The program is started anyway.</translation>
    </message>
</context>
<context>
    <name>TFrame_all</name>
    <message numerus="yes">
        <source>%n der Messungen wurde(n) inzwischen an anderer Stelle gelöscht. Die Liste wird aktualisiert.</source>
        <translation>
            <numerusform>%n of the measurements was deleted elsewhere meanwhile. The list is refreshed.</numerusform>
            <numerusform>%n of the measurements were deleted elsewhere meanwhile. The list is refreshed.</numerusform>
        </translation>
    </message>
    <message>
        <source>Datenübertragung</source>
        <translation>Data transfer</translation>
    </message>
    <message>
        <source>Die Valmor GmbH hat die Prüfgas Konzentrationen des 4-Komponenten und </source>
        <translation>Valmor GmbH has unified the test gas concentrations of the 4-component and &#xd;
the 5-component test gas.&#xd;
The unified concentrations are:&#xd;
CH4 2.2 vol%&#xd;
CO 150 ppm&#xd;
CO2 2.5 vol%&#xd;
O2 15 vol%&#xd;
H2S 25 ppm&#xd;
These concentrations must be stored in the Vortan &#xd;
for a test with the device to be rated as passed. &#xd;
Click &quot;OK&quot; to write the test gas concentrations into the device. &#xd;
This takes a few minutes.</translation>
    </message>
    <message>
        <source>Fehler beim übertragen der Daten!!! Bitte den Vorgang wiederholen.</source>
        <translation>Error while transferring the data! Please repeat the process.</translation>
    </message>
    <message>
        <source>Konzentrationen erfolgreich im Gerät hinterlegt.</source>
        <translation>Concentrations stored in the device.</translation>
    </message>
</context>
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Datenaustauschdatei</source>
        <translation>Data exchange file</translation>
    </message>
    <message>
        <source>Datenbank existiert nicht: </source>
        <translation>Database does not exist: </translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
</context>
<context>
    <name>TfrmFirmendaten</name>
    <message>
        <source>Alle (*.jpg *.jpeg *.bmp);;JPEG-Grafikdatei (*.jpg);;JPEG-Grafikdatei (*.jpeg);;Bitmaps (*.bmp)</source>
        <translation>All (*.jpg *.jpeg *.bmp);;JPEG image (*.jpg);;JPEG image (*.jpeg);;Bitmaps (*.bmp)</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source> überschrieben!</source>
        <translation>!</translation>
    </message>
    <message>
        <source>Adressimport</source>
        <translation>Address import</translation>
    </message>
    <message>
        <source>Alle (.mxk .MX9 .zdvx) (*.mxk *MX9 *.zdvx);;MX9 backup (.mxk) (*.mxk);;MX9 Backup Old (.MX9) (*MX9);;MX9 Backup New (.zdvx) (*.zdvx)</source>
        <translation>All (.mxk .MX9 .zdvx) (*.mxk *MX9 *.zdvx);;MX9 backup (.mxk) (*.mxk);;MX9 backup old (.MX9) (*MX9);;MX9 backup new (.zdvx) (*.zdvx)</translation>
    </message>
    <message>
        <source>Die ausgewählte Datei ist keine Datensicherung der MX9!</source>
        <translation>The chosen file is no MX9 backup!</translation>
    </message>
    <message>
        <source>Drucklogger</source>
        <translation>Pressure logger</translation>
    </message>
    <message>
        <source>Warnung! Alle bestehenden Daten werden mit der Sicherung vom </source>
        <translation>Warning! All existing data will be overwritten with the backup of </translation>
    </message>
    <message>
        <source>Wiederherstellung kann nur am Server durchgeführt werden.</source>
        <translation>Restoring can only be done on the server.</translation>
    </message>
</context>
</TS>
