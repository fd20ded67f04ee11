<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TFrmDVX_Datenmodul</name>
    <message>
        <source>Anzahl Nachkommastellen</source>
        <translation>Number of decimals</translation>
    </message>
    <message>
        <source>AutoCal Bypass feuchte Luft</source>
        <translation>AutoCal bypass humid air</translation>
    </message>
    <message>
        <source>AutoCal Bypass geschlossen</source>
        <translation>AutoCal bypass closed</translation>
    </message>
    <message>
        <source>AutoCal Bypass offen</source>
        <translation>AutoCal bypass open</translation>
    </message>
    <message>
        <source>AutoCal Bypass trockene Luft</source>
        <translation>AutoCal bypass dry air</translation>
    </message>
    <message>
        <source>Außendurchmesser in mm</source>
        <translation>Outer diameter in mm</translation>
    </message>
    <message>
        <source>Avacon Netzanschluss</source>
        <translation>Avacon service connection</translation>
    </message>
    <message>
        <source>Avacon-WEVG VLE</source>
        <translation>Avacon-WEVG VLE</translation>
    </message>
    <message>
        <source>Bumptest</source>
        <translation>Bump test</translation>
    </message>
    <message>
        <source>Checkbox</source>
        <translation>Check box</translation>
    </message>
    <message>
        <source>Datenmodus</source>
        <translation>Data mode</translation>
    </message>
    <message>
        <source>Datenspeicher</source>
        <translation>Data memory</translation>
    </message>
    <message>
        <source>Diagnose + Test</source>
        <translation>Diagnosis + test</translation>
    </message>
    <message>
        <source>Druckverlust ermitteln</source>
        <translation>Determine pressure loss</translation>
    </message>
    <message>
        <source>EWE Hauptrohr</source>
        <translation>EWE main pipe</translation>
    </message>
    <message>
        <source>EWE Netzanschluss</source>
        <translation>EWE service connection</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Festigkeits- bzw. Belastungsprüfung</source>
        <translation>Strength or load test</translation>
    </message>
    <message>
        <source>Freie Druckprüfung mit externem Drucksensor</source>
        <translation>Free pressure test with external pressure sensor</translation>
    </message>
    <message>
        <source>Freie Druckprüfung mit internem Drucksensor</source>
        <translation>Free pressure test with internal pressure sensor</translation>
    </message>
    <message>
        <source>G K63 Dichtheitsprüfung Fertigstellung</source>
        <translation>G K63 tightness test on completion</translation>
    </message>
    <message>
        <source>G K63 Dichtheitsprüfung Wiederkehrend</source>
        <translation>G K63 recurring tightness test</translation>
    </message>
    <message>
        <source>G K63 Festigkeitsprüfung</source>
        <translation>G K63 strength test</translation>
    </message>
    <message>
        <source>G K63 Gebrauchsfähigkeit</source>
        <translation>G K63 serviceability</translation>
    </message>
    <message>
        <source>G469 B3-Prüfung</source>
        <translation>G469 B3 test</translation>
    </message>
    <message>
        <source>G469 C3-Prüfung</source>
        <translation>G469 C3 test</translation>
    </message>
    <message>
        <source>G469 Hausanschluss</source>
        <translation>G469 house connection</translation>
    </message>
    <message>
        <source>Gasblase leeren</source>
        <translation>Empty gas bladder</translation>
    </message>
    <message>
        <source>Gasspüren oberirdisch</source>
        <translation>Above-ground gas detection</translation>
    </message>
    <message>
        <source>Gebrauchsfähigkeit Express AT</source>
        <translation>Serviceability express AT</translation>
    </message>
    <message>
        <source>Größe des Flashpuffers</source>
        <translation>Size of the flash buffer</translation>
    </message>
    <message>
        <source>HALT</source>
        <translation>HALT</translation>
    </message>
    <message>
        <source>Hauptmenü</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Innendurchmesser in mm</source>
        <translation>Inner diameter in mm</translation>
    </message>
    <message>
        <source>Justage Handsensor</source>
        <translation>Hand sensor adjustment</translation>
    </message>
    <message>
        <source>Kalibrierung und Justierung</source>
        <translation>Calibration and adjustment</translation>
    </message>
    <message>
        <source>Kalibrierung/Justage</source>
        <translation>Calibration/adjustment</translation>
    </message>
    <message>
        <source>Kalibrierungsphase</source>
        <translation>Calibration phase</translation>
    </message>
    <message>
        <source>Kohlenstoffdioxid</source>
        <translation>Carbon dioxide</translation>
    </message>
    <message>
        <source>Kohlenstoffmonoxid</source>
        <translation>Carbon monoxide</translation>
    </message>
    <message>
        <source>Kombigas</source>
        <translation>Combined gas</translation>
    </message>
    <message>
        <source>Kompensierter Temperaturbereich</source>
        <translation>Compensated temperature range</translation>
    </message>
    <message>
        <source>Kontraktion</source>
        <translation>Contraction</translation>
    </message>
    <message>
        <source>Korrektur Startwert</source>
        <translation>Start value correction</translation>
    </message>
    <message>
        <source>LEL</source>
        <translation>LEL</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Charging</translation>
    </message>
    <message>
        <source>Leer pumpen</source>
        <translation>Pump empty</translation>
    </message>
    <message>
        <source>Länge in m</source>
        <translation>Length in m</translation>
    </message>
    <message>
        <source>MENU_PRESSURE_TEST_FREE</source>
        <translation>Free pressure test</translation>
    </message>
    <message>
        <source>MPa</source>
        <translation>MPa</translation>
    </message>
    <message>
        <source>Manueller Betrieb</source>
        <translation>Manual operation</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Menü Desinfektion</source>
        <translation>Disinfection menu</translation>
    </message>
    <message>
        <source>Methan</source>
        <translation>Methane</translation>
    </message>
    <message>
        <source>Methan im mittleren Bereich</source>
        <translation>Methane in the middle range</translation>
    </message>
    <message>
        <source>Methan im oberen Bereich</source>
        <translation>Methane in the upper range</translation>
    </message>
    <message>
        <source>Methan im unteren Bereich</source>
        <translation>Methane in the lower range</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation>NEXT</translation>
    </message>
    <message>
        <source>Nenndurchmesser in mm</source>
        <translation>Nominal diameter in mm</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Nullpunkt Druck</source>
        <translation>Pressure zero point</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>OVERLOAD</source>
        <translation>OVERLOAD</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>Pin als Input</source>
        <translation>Pin as input</translation>
    </message>
    <message>
        <source>Pin als Input mit Pull-Up/Down-Widerstand</source>
        <translation>Pin as input with pull-up/down resistor</translation>
    </message>
    <message>
        <source>Pin als Push-Pull</source>
        <translation>Pin as push-pull</translation>
    </message>
    <message>
        <source>Pin als Wired And</source>
        <translation>Pin as wired AND</translation>
    </message>
    <message>
        <source>Pin als Wired And mit Pull-Up</source>
        <translation>Pin as wired AND with pull-up</translation>
    </message>
    <message>
        <source>Pin als Wired Or</source>
        <translation>Pin as wired OR</translation>
    </message>
    <message>
        <source>Pin als Wired Or mit Pull-Down</source>
        <translation>Pin as wired OR with pull-down</translation>
    </message>
    <message>
        <source>Pin deaktiviert</source>
        <translation>Pin disabled</translation>
    </message>
    <message>
        <source>Port A</source>
        <translation>Port A</translation>
    </message>
    <message>
        <source>Port B</source>
        <translation>Port B</translation>
    </message>
    <message>
        <source>Port C</source>
        <translation>Port C</translation>
    </message>
    <message>
        <source>Port D</source>
        <translation>Port D</translation>
    </message>
    <message>
        <source>Port E</source>
        <translation>Port E</translation>
    </message>
    <message>
        <source>Port F</source>
        <translation>Port F</translation>
    </message>
    <message>
        <source>Propan</source>
        <translation>Propane</translation>
    </message>
    <message>
        <source>Propan im mittleren Bereich</source>
        <translation>Propane in the middle range</translation>
    </message>
    <message>
        <source>Propan im oberen Bereich</source>
        <translation>Propane in the upper range</translation>
    </message>
    <message>
        <source>Propan im unteren Bereich</source>
        <translation>Propane in the lower range</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>SDR</source>
        <translation>SDR</translation>
    </message>
    <message>
        <source>STABLE</source>
        <translation>STABLE</translation>
    </message>
    <message>
        <source>Sauerstoff</source>
        <translation>Oxygen</translation>
    </message>
    <message>
        <source>Schwefelwasserstoff</source>
        <translation>Hydrogen sulphide</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>Service Reset</source>
        <translation>Service reset</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>User-Gas im mittleren Bereich</source>
        <translation>User gas in the middle range</translation>
    </message>
    <message>
        <source>Usergas</source>
        <translation>User gas</translation>
    </message>
    <message>
        <source>Usergas im oberen Bereich</source>
        <translation>User gas in the upper range</translation>
    </message>
    <message>
        <source>Usergas im unteren Bereich</source>
        <translation>User gas in the lower range</translation>
    </message>
    <message>
        <source>Volumen in m^3</source>
        <translation>Volume in m^3</translation>
    </message>
    <message>
        <source>Wandstärke in mm</source>
        <translation>Wall thickness in mm</translation>
    </message>
    <message>
        <source>Werkstoff (als Kennwert)</source>
        <translation>Material (as code)</translation>
    </message>
    <message>
        <source>Zugriff auf Pumpe</source>
        <translation>Access to the pump</translation>
    </message>
    <message>
        <source>at</source>
        <translation>at</translation>
    </message>
    <message>
        <source>bar</source>
        <translation>bar</translation>
    </message>
    <message>
        <source>hPa</source>
        <translation>hPa</translation>
    </message>
    <message>
        <source>kPa</source>
        <translation>kPa</translation>
    </message>
    <message>
        <source>mbar</source>
        <translation>mbar</translation>
    </message>
    <message>
        <source>ppm</source>
        <translation>ppm</translation>
    </message>
    <message>
        <source>ppm-LEL-Vol</source>
        <translation>ppm-LEL-vol</translation>
    </message>
    <message>
        <source>psi</source>
        <translation>psi</translation>
    </message>
</context>
</TS>
