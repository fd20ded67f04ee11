<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TFrmDVX_Datenmodul</name>
    <message>
        <source>Temperatur</source>
        <comment>INITIATOR_STATEIDS_TEMPERATURE</comment>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>Methankonzentration</source>
        <comment>INITIATOR_STATEIDS_METHANE</comment>
        <translation>Methane concentration</translation>
    </message>
    <message>
        <source>Propankonzentration</source>
        <comment>INITIATOR_STATEIDS_PROPANE</comment>
        <translation>Propane concentration</translation>
    </message>
    <message>
        <source>Druck</source>
        <comment>INITIATOR_STATEIDS_PRESSURE</comment>
        <translation>Pressure</translation>
    </message>
    <message>
        <source>Ethankonzentration</source>
        <comment>INITIATOR_STATEIDS_ETHANE</comment>
        <translation>Ethane concentration</translation>
    </message>
    <message>
        <source>Wasserstoffkonzentration</source>
        <comment>INITIATOR_STATEIDS_HYDROGEN</comment>
        <translation>Hydrogen concentration</translation>
    </message>
    <message>
        <source>Kohlenstoffdioxidkonzentration</source>
        <comment>INITIATOR_STATEIDS_CARBONDIOXIDE</comment>
        <translation>Carbon dioxide concentration</translation>
    </message>
    <message>
        <source>Sauerstoffkonzentration</source>
        <comment>INITIATOR_STATEIDS_OXYGEN</comment>
        <translation>Oxygen concentration</translation>
    </message>
    <message>
        <source>Kohlenstoffmonoxidkonzentration</source>
        <comment>INITIATOR_STATEIDS_CARBONMONOXIDE</comment>
        <translation>Carbon monoxide concentration</translation>
    </message>
    <message>
        <source>Durchflussrate</source>
        <comment>INITIATOR_STATEIDS_FLOWRATE</comment>
        <translation>Flow rate</translation>
    </message>
    <message>
        <source>Durchflussmessung</source>
        <comment>INITIATOR_STATEIDS_FLOWMEASUREMENT</comment>
        <translation>Flow measurement</translation>
    </message>
    <message>
        <source>Schwefelwasserstoffkonzentration</source>
        <comment>INITIATOR_STATEIDS_HYDOGEN_SULFIDE</comment>
        <translation>Hydrogen sulfide concentration</translation>
    </message>
    <message>
        <source>Unterdruckmessung für Pumpenprüfung</source>
        <comment>INITIATOR_STATEIDS_VACUUMMEASUREMENT</comment>
        <translation>Vacuum measurement for pump test</translation>
    </message>
    <message>
        <source>Ende</source>
        <comment>MEAS_BLOCK_END</comment>
        <translation>End</translation>
    </message>
    <message>
        <source>Zeit</source>
        <comment>MEAS_BLOCK_TIME</comment>
        <translation>Time</translation>
    </message>
    <message>
        <source>Ereignis</source>
        <comment>MEAS_BLOCK_EVENT</comment>
        <translation>Event</translation>
    </message>
    <message>
        <source>Ergebnisfeld</source>
        <comment>MEAS_BLOCK_RESULT</comment>
        <translation>Result field</translation>
    </message>
    <message>
        <source>Daten</source>
        <comment>MEAS_BLOCK_DATA</comment>
        <translation>Data</translation>
    </message>
    <message>
        <source>Zusatz</source>
        <comment>MEAS_BLOCK_EXT</comment>
        <translation>Addition</translation>
    </message>
    <message>
        <source>Dokumentation</source>
        <comment>MEAS_BLOCK_DOC</comment>
        <translation>Documentation</translation>
    </message>
    <message>
        <source>Auflösung der gespeicherten Werte</source>
        <comment>MEAS_CH_CFG_RESOLUTION</comment>
        <translation>Resolution of saved values</translation>
    </message>
    <message>
        <source>Magnetventil 1</source>
        <comment>ACTUATOR_MV1</comment>
        <translation>Magnetic valve 1</translation>
    </message>
    <message>
        <source>Magnetventil 2</source>
        <comment>ACTUATOR_MV2</comment>
        <translation>Magnetic valve 2</translation>
    </message>
    <message>
        <source>Magnetventil 3</source>
        <comment>ACTUATOR_MV3</comment>
        <translation>Magnetic valve 3</translation>
    </message>
    <message>
        <source>Unbekannt</source>
        <comment>DEV_MODE_UNKNOWN</comment>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Nullpunkt außerhalb der Toleranz</source>
        <comment>MEAS_EVENT_ZERO_SET_OUT_OF_RANGE</comment>
        <translation>Zero out of tolerance</translation>
    </message>
    <message>
        <source>Dauer Messphase IST</source>
        <comment>MEAS_RESULT_RUNTIME</comment>
        <translation>Actual meas. time</translation>
    </message>
    <message>
        <source>Dauer Messphase SOLL</source>
        <comment>MEAS_RESULT_RUNTIME_TARGET</comment>
        <translation>Target meas. time</translation>
    </message>
    <message>
        <source>Bewertung nach österreichischer Vorgabe</source>
        <comment>MEAS_RESULT_PARA_BEWERTUNG_AT</comment>
        <translation>Evaluation to Austrian rules</translation>
    </message>
    <message>
        <source>Startdruck</source>
        <comment>MEAS_RESULT_PRESS_START</comment>
        <translation>Start pressure</translation>
    </message>
    <message>
        <source>Enddruck</source>
        <comment>MEAS_RESULT_PRESS_END</comment>
        <translation>End pressure</translation>
    </message>
    <message>
        <source>Druckabfall</source>
        <comment>MEAS_RESULT_PRESS_DROP</comment>
        <translation>Pressure drop</translation>
    </message>
    <message>
        <source>Minimum Druck</source>
        <comment>MEAS_RESULT_PRESS_MIN</comment>
        <translation>Minimum pressure</translation>
    </message>
    <message>
        <source>Maximum Druck</source>
        <comment>MEAS_RESULT_PRESS_MAX</comment>
        <translation>Maximum pressure</translation>
    </message>
    <message>
        <source>Mittelwert Druck</source>
        <comment>MEAS_RESULT_PRESS_AVG</comment>
        <translation>Average pressure</translation>
    </message>
    <message>
        <source>Minimum Durchfluss</source>
        <comment>MEAS_RESULT_FLOW_MIN</comment>
        <translation>Minimum flow</translation>
    </message>
    <message>
        <source>Maximum Durchfluss</source>
        <comment>MEAS_RESULT_FLOW_MAX</comment>
        <translation>Maximum flow</translation>
    </message>
    <message>
        <source>Mittelwert Durchfluss</source>
        <comment>MEAS_RESULT_FLOW_AVG</comment>
        <translation>Average flow</translation>
    </message>
    <message>
        <source>Mittelwert Durchfluss normiert</source>
        <comment>MEAS_RESULT_FLOW_AVG_NORM</comment>
        <translation>Average flow normalized</translation>
    </message>
    <message>
        <source>Bewertung</source>
        <comment>MEAS_RESULT_RATING</comment>
        <translation>Evaluation</translation>
    </message>
    <message>
        <source>Leitungsvolumen</source>
        <comment>MEAS_RESULT_PIPE_VOLUME</comment>
        <translation>Pipe volume</translation>
    </message>
    <message>
        <source>Prüfdruck</source>
        <comment>MEAS_RESULT_PRESS_TEST</comment>
        <translation>Test pressure</translation>
    </message>
    <message>
        <source>Ausgangsdruck</source>
        <comment>MEAS_RESULT_RT_P_OUTLET</comment>
        <translation>Outlet pressure (flowing)</translation>
    </message>
    <message>
        <source>Schließdruck</source>
        <comment>MEAS_RESULT_RT_P_CLOSURE</comment>
        <translation>Outlet pressure (standing)</translation>
    </message>
    <message>
        <source>SBV Ansprechdruck</source>
        <comment>MEAS_RESULT_RT_SBV_P_REACT</comment>
        <translation>SRV threshold pressure</translation>
    </message>
    <message>
        <source>SBV dichter Abschluss</source>
        <comment>MEAS_RESULT_RT_SBV_CLOSE_TERM</comment>
        <translation>SRV gastight closure</translation>
    </message>
    <message>
        <source>SAV dichter Abschluss</source>
        <comment>MEAS_RESULT_RT_SAV_CLOSE_TERM</comment>
        <translation>SSV gastight closure</translation>
    </message>
    <message>
        <source>SAV untere Abschaltung</source>
        <comment>MEAS_RESULT_RT_SAV_P_LOWER_CUTOFF</comment>
        <translation>SSV underpressure cut-off</translation>
    </message>
    <message>
        <source>SAV obere Abschaltung 1</source>
        <comment>MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_1</comment>
        <translation>SSV overpressure cut-off 1</translation>
    </message>
    <message>
        <source>SAV obere Abschaltung 2</source>
        <comment>MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_2</comment>
        <translation>SSV overpressure cut-off 2</translation>
    </message>
    <message>
        <source>SAV obere Abschaltung 3</source>
        <comment>MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_3</comment>
        <translation>SSV overpressure cut-off 3</translation>
    </message>
    <message>
        <source>Auflösung</source>
        <comment>MEAS_RESULT_PRESS_RESOLUTION</comment>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Zeitpunkt Maximum</source>
        <comment>MEAS_RESULT_GAS_EX_MAX_TIME</comment>
        <translation>Time of maximum</translation>
    </message>
    <message>
        <source>Seriennummer</source>
        <comment>MEAS_RESULT_SERIAL_NUMBER</comment>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Untere Schwelle</source>
        <comment>MEAS_RESULT_PARA_FLOW_LEVEL_1</comment>
        <translation>Lower threshold</translation>
    </message>
    <message>
        <source>Mittlere Schwelle</source>
        <comment>MEAS_RESULT_PARA_FLOW_LEVEL_2</comment>
        <translation>Middle threshold</translation>
    </message>
    <message>
        <source>Obere Schwelle</source>
        <comment>MEAS_RESULT_PARA_FLOW_LEVEL_3</comment>
        <translation>Upper threshold</translation>
    </message>
    <message>
        <source>Sollwert Ausgangsdruck</source>
        <comment>MEAS_RESULT_RT_AUSGANGSDRUCK_SOLL</comment>
        <translation>Target value outlet pressure (flowing)</translation>
    </message>
    <message>
        <source>Regeldruckgruppe [%]</source>
        <comment>MEAS_RESULT_RT_REGLER_AC</comment>
        <translation>Outlet pr. group (flowing) [%]</translation>
    </message>
    <message>
        <source>Schließdruckgruppe [%]</source>
        <comment>MEAS_RESULT_RT_REGLER_SG</comment>
        <translation>Outlet pr. group (standing) [%]</translation>
    </message>
    <message>
        <source>Sollwert SAV</source>
        <comment>MEAS_RESULT_RT_SAV_ABSCHALT_OBEN</comment>
        <translation>Target value SSV</translation>
    </message>
    <message>
        <source>SAV Ansprechgruppe [%]</source>
        <comment>MEAS_RESULT_RT_SAV_AG_O</comment>
        <translation>SSV threshold pr. group [%]</translation>
    </message>
    <message>
        <source>Bewertung: Toleranz SAV Abschaltdruck</source>
        <comment>MEAS_RESULT_RT_EVAL_SAV_AG_O</comment>
        <translation>Evaluation: tolerance threshold pressure</translation>
    </message>
    <message>
        <source>Bewertung: Toleranz Schließdruck</source>
        <comment>MEAS_RESULT_RT_EVAL_REGLER_SG</comment>
        <translation>Evaluation: tolerance outlet pr. (standing)</translation>
    </message>
    <message>
        <source>Bewertung: Toleranz Ausgangsdruck</source>
        <comment>MEAS_RESULT_RT_EVAL_REGLER_AC</comment>
        <translation>Evaluation: tolerance outlet pr. (flowing)</translation>
    </message>
    <message>
        <source>Berechnetes Rohrleitungsvolumen</source>
        <comment>MEAS_RESULT_ACT_PIPE_VOLUMEN</comment>
        <translation>Calculated pipe volume</translation>
    </message>
    <message>
        <source>Sensormessbereich</source>
        <comment>MEAS_RESULT_SENSOR_RANGE_MAX</comment>
        <translation>Sensor meas. range</translation>
    </message>
    <message>
        <source>Sensorgenauigkeit</source>
        <comment>MEAS_RESULT_SENSOR_PRECISION</comment>
        <translation>Sensor precision</translation>
    </message>
    <message>
        <source>Sensorfehler</source>
        <comment>MEAS_RESULT_SENSOR_FAILURE</comment>
        <translation>Sensor error</translation>
    </message>
    <message>
        <source>Überwachung Arbeitsraum</source>
        <comment>MENU_RUVO_CONFINED_SPACE_ENTRY</comment>
        <translation>Confined space entry</translation>
    </message>
    <message>
        <source>Spülen Gasreinheit</source>
        <comment>MENU_RUVO_PURGING_GAS_PURITY</comment>
        <translation>Purging gas purity</translation>
    </message>
    <message>
        <source>Prüfung Frei verlegt</source>
        <comment>MENU_RUVO_TEST_ABOVE_GROUND</comment>
        <translation>Exposed pipe inspection</translation>
    </message>
    <message>
        <source>Prüfung Bauwerk</source>
        <comment>MENU_RUVO_TEST_BUILDING</comment>
        <translation>Building inspection</translation>
    </message>
    <message>
        <source>Prüfung Bodenluft</source>
        <comment>MENU_RUVO_TEST_GROUND_AIR</comment>
        <translation>Bar hole testing</translation>
    </message>
    <message>
        <source>Prüfung Oberirdisch</source>
        <comment>MENU_RUVO_TEST_SURFACE</comment>
        <translation>Above ground inspection</translation>
    </message>
    <message>
        <source>Gebrauchsfähigkeit G5952</source>
        <comment>MENU_QUENDA_SERVICEABILITY_G5952</comment>
        <translation>Serviceability test G5952</translation>
    </message>
    <message>
        <source>Gebrauchsfähigkeit Express</source>
        <comment>MENU_QUENDA_SERVICEABILITY_FAST</comment>
        <translation>Serviceability test FAST</translation>
    </message>
    <message>
        <source>Belastungsprüfung</source>
        <comment>MENU_QUENDA_LOAD_TEST</comment>
        <translation>Load test</translation>
    </message>
    <message>
        <source>Dichtheitsprüfung</source>
        <comment>MENU_QUENDA_TIGHTNESS_TEST</comment>
        <translation>Gastightness test</translation>
    </message>
    <message>
        <source>Druckprüfung frei</source>
        <comment>MENU_QUENDA_PRESSURE_TEST_INTERNAL</comment>
        <translation>Pressure test free</translation>
    </message>
    <message>
        <source>Druckprüfung frei extern</source>
        <comment>MENU_QUENDA_PRESSURE_TEST_EXTERNAL</comment>
        <translation>Pressure test free external</translation>
    </message>
    <message>
        <source>Reglertest</source>
        <comment>MENU_QUENDA_REGULATOR_TEST_INTERNAL</comment>
        <translation>Regulator test</translation>
    </message>
    <message>
        <source>Reglertest extern</source>
        <comment>MENU_QUENDA_REGULATOR_TEST_EXTERNAL</comment>
        <translation>Regulator test external</translation>
    </message>
    <message>
        <source>Belastungs- und Dichtheitsprüfung</source>
        <comment>MENU_QUENDA_COMBINED_TEST</comment>
        <translation>Load test and gastightness test</translation>
    </message>
    <message>
        <source>Prüfung Bauwerk</source>
        <comment>MENU_QUENDA_HOUSE_TEST</comment>
        <translation>Building inspection</translation>
    </message>
    <message>
        <source>Reglertest automatisiert</source>
        <comment>MENU_QUENDA_REGULATOR_TEST_INTERNAL_AUTO</comment>
        <translation>Regulator test automated</translation>
    </message>
    <message>
        <source>Kanal aus</source>
        <comment>SENSE_STATE_OFF</comment>
        <translation>Channel off</translation>
    </message>
    <message>
        <source>Kanal an</source>
        <comment>SENSE_STATE_ON</comment>
        <translation>Channel on</translation>
    </message>
    <message>
        <source>Kanal an ohne einregeln</source>
        <comment>SENSE_STATE_ON_RAW</comment>
        <translation>Channel on without adjustment</translation>
    </message>
    <message>
        <source>Gerätetyp</source>
        <comment>MEAS_HEADER_DEV_TYPE</comment>
        <translation>Device type</translation>
    </message>
    <message>
        <source>Firmwareversion</source>
        <comment>MEAS_HEADER_FW_VERSION</comment>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Seriennummer</source>
        <comment>MEAS_HEADER_SERIAL</comment>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Menüpunkt</source>
        <comment>MEAS_HEADER_MENU</comment>
        <translation>Menu item</translation>
    </message>
    <message>
        <source>Min/Max-Hüllkurve</source>
        <comment>MEAS_MODE_MIN_MAX</comment>
        <translation>Min/Max envelope curve</translation>
    </message>
    <message>
        <source>Mittelwert</source>
        <comment>MEAS_MODE_AVG</comment>
        <translation>Average</translation>
    </message>
    <message>
        <source>Momentanwert</source>
        <comment>MEAS_MODE_CURR</comment>
        <translation>Current value</translation>
    </message>
    <message>
        <source>AUS</source>
        <comment>MEAS_MODE_OFF</comment>
        <translation>OFF</translation>
    </message>
    <message>
        <source>Messphase</source>
        <comment>MEAS_PHASE_MEASUREMENT</comment>
        <translation>Measuring phase</translation>
    </message>
    <message>
        <source>Druckaufbauphase</source>
        <comment>MEAS_PHASE_PRESSURE_RISE</comment>
        <translation>Pressure build-up phase</translation>
    </message>
    <message>
        <source>Druckstabilisierungsphase</source>
        <comment>MEAS_PHASE_PRESSURE_STABILISE</comment>
        <translation>Pressure stabilisation phase</translation>
    </message>
    <message>
        <source>Druckablassphase</source>
        <comment>MEAS_PHASE_PRESSURE_DROP</comment>
        <translation>Pressure release phase</translation>
    </message>
    <message>
        <source>Messzeit</source>
        <comment>MEAS_PHASE_PRESSURE_MEASURE</comment>
        <translation>Measuring time</translation>
    </message>
    <message>
        <source>Druckabbauphase</source>
        <comment>MEAS_PHASE_PRESSURE_FALL</comment>
        <translation>Pressure reduction phase</translation>
    </message>
    <message>
        <source>Anpassungsphase</source>
        <comment>MEAS_PHASE_FLOWRATE_STABILISE</comment>
        <translation>Stabilisation phase</translation>
    </message>
    <message>
        <source>Messphase</source>
        <comment>MEAS_PHASE_FLOWRATE_MEASURE</comment>
        <translation>Measuring phase</translation>
    </message>
    <message>
        <source>Sensoreinlaufphase</source>
        <comment>MEAS_PHASE_SENSOR_RUNIN</comment>
        <translation>Sensor initialisation</translation>
    </message>
    <message>
        <source>Konzentrationsmessung</source>
        <comment>MEAS_PHASE_CONCENTRATION_MEASURE</comment>
        <translation>Concentration measurement</translation>
    </message>
    <message>
        <source>Ergebnisse ohne Phase</source>
        <comment>MEAS_PHASE_RESULT</comment>
        <translation>Results without phase</translation>
    </message>
    <message>
        <source>Druckaufbau</source>
        <comment>MEAS_PHASE_LOAD_PRESSURE_RISE</comment>
        <translation>Pressure build-up</translation>
    </message>
    <message>
        <source>Messzeit</source>
        <comment>MEAS_PHASE_LOAD_PRESSURE_MEAS</comment>
        <translation>Measuring time</translation>
    </message>
    <message>
        <source>Druckabbau</source>
        <comment>MEAS_PHASE_LOAD_PRESSURE_FALL</comment>
        <translation>Pressure release</translation>
    </message>
    <message>
        <source>Druckaufbau</source>
        <comment>MEAS_PHASE_TIGHT_PRESSURE_RISE</comment>
        <translation>Pressure build-up</translation>
    </message>
    <message>
        <source>Anpassung</source>
        <comment>MEAS_PHASE_TIGHT_PRESSURE_STAB</comment>
        <translation>Stabilisation</translation>
    </message>
    <message>
        <source>Messzeit</source>
        <comment>MEAS_PHASE_TIGHT_PRESSURE_MEAS</comment>
        <translation>Measuring time</translation>
    </message>
    <message>
        <source>Druckabbau</source>
        <comment>MEAS_PHASE_TIGHT_PRESSURE_FALL</comment>
        <translation>Pressure release</translation>
    </message>
    <message>
        <source>Unterschriftenfeld</source>
        <comment>MEAS_DOC_TYPE_SIGNATURE</comment>
        <translation>Signature field</translation>
    </message>
    <message>
        <source>Drop-down-Liste</source>
        <comment>MEAS_DOC_TYPE_DROP_DOWN</comment>
        <translation>Drop-down list</translation>
    </message>
    <message>
        <source>keine Bewertung</source>
        <comment>EVALUATIONS_NO_EVAL_YET</comment>
        <translation>No evaluation</translation>
    </message>
    <message>
        <source>Prüfung abgebrochen</source>
        <comment>EVALUATIONS_TEST_CANCELLED</comment>
        <translation>Test cancelled</translation>
    </message>
    <message>
        <source>nicht OK</source>
        <comment>EVALUATIONS_TEST_NOK</comment>
        <translation>not OK</translation>
    </message>
    <message>
        <source>unbeschränkte Gebrauchsfähigkeit</source>
        <comment>EVALUATIONS_FLOW_BELOW_LEVEL1</comment>
        <translation>Absolute serviceability</translation>
    </message>
    <message>
        <source>unbeschränkte Gebrauchsfähigkeit</source>
        <comment>EVALUATIONS_FLOW_BELOW_LEVEL2</comment>
        <translation>Absolute serviceability</translation>
    </message>
    <message>
        <source>verminderte Gebrauchsfähigkeit</source>
        <comment>EVALUATIONS_FLOW_BELOW_LEVEL3</comment>
        <translation>Limited serviceability</translation>
    </message>
    <message>
        <source>keine Gebrauchsfähigkeit</source>
        <comment>EVALUATIONS_FLOW_ABOVE_LEVEL3</comment>
        <translation>No serviceability</translation>
    </message>
    <message>
        <source>Messwerte instabil</source>
        <comment>EVALUATIONS_FLOW_UNSTABLE_DATA</comment>
        <translation>Instable meas. values</translation>
    </message>
    <message>
        <source>Druck zu niedrig</source>
        <comment>EVALUATIONS_FLOW_PRESSURE_LOW</comment>
        <translation>Pressure too low</translation>
    </message>
    <message>
        <source>Bewertung nicht aktiv</source>
        <comment>EVALUATIONS_EVAL_OFF</comment>
        <translation>Evaluation off</translation>
    </message>
    <message>
        <source>Servicedatum</source>
        <comment>SERVICE_ITEM_DATE</comment>
        <translation>Service date</translation>
    </message>
    <message>
        <source>Servicedatum Handsensor</source>
        <comment>SERVICE_ITEM_HS_DATE</comment>
        <translation>Service date external sensor</translation>
    </message>
    <message>
        <source>n.v.</source>
        <comment>PRESSURE_UNIT_FALLBACK</comment>
        <translation>n/a</translation>
    </message>
    <message>
        <source>mWS</source>
        <comment>PRESSURE_UNIT_MWS</comment>
        <translation>mWC</translation>
    </message>
    <message>
        <source>Kanal ID</source>
        <comment>LOG_PHASE_CH_CFG_CH_ID</comment>
        <translation>Channel ID</translation>
    </message>
    <message>
        <source>Messintervall in Millisekunden</source>
        <comment>LOG_PHASE_CH_CFG_INTERVALL</comment>
        <translation>Meas. interval in milliseconds</translation>
    </message>
    <message>
        <source>Speichermodus des Kanals</source>
        <comment>LOG_PHASE_CH_CFG_MODE</comment>
        <translation>Storage mode of channel</translation>
    </message>
    <message>
        <source>Auflösung der aufgezeichneten Werte</source>
        <comment>LOG_PHASE_CH_CFG_RESOLUTION</comment>
        <translation>Resolution of recorded values</translation>
    </message>
    <message>
        <source>Minimale Spannung</source>
        <comment>SENSOR_INFO_VOLTAGE_MIN</comment>
        <translation>Minimum voltage</translation>
    </message>
    <message>
        <source>Maximale Spannung</source>
        <comment>SENSOR_INFO_VOLTAGE_MAX</comment>
        <translation>Maximum voltage</translation>
    </message>
    <message>
        <source>Nominale Spannung</source>
        <comment>SENSOR_INFO_VOLTAGE_NOMINAL</comment>
        <translation>Nominal voltage</translation>
    </message>
    <message>
        <source>Minimaler Strom</source>
        <comment>SENSOR_INFO_CURRENT_MIN</comment>
        <translation>Minimum current</translation>
    </message>
    <message>
        <source>Maximaler Strom</source>
        <comment>SENSOR_INFO_CURRENT_MAX</comment>
        <translation>Maximum current</translation>
    </message>
    <message>
        <source>Nominaler Strom</source>
        <comment>SENSOR_INFO_CURRENT_NOMINAL</comment>
        <translation>Nominal current</translation>
    </message>
    <message>
        <source>Kanäle</source>
        <comment>SENSOR_INFO_CHANNELS</comment>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Servicedatum</source>
        <comment>SENSOR_INFO_SERVICE_TIME</comment>
        <translation>Service date</translation>
    </message>
    <message>
        <source>Wertebereich Minimum</source>
        <comment>SENSOR_CH_INFO_RANGE_MIN</comment>
        <translation>Minimum value range</translation>
    </message>
    <message>
        <source>Wertebereich Maximum</source>
        <comment>SENSOR_CH_INFO_RANGE_MAX</comment>
        <translation>Maximum value range</translation>
    </message>
    <message>
        <source>Genauigkeit als Faktor vom Endwert</source>
        <comment>SENSOR_CH_INFO_PRECISION</comment>
        <translation>Accuracy as a factor of the end value</translation>
    </message>
</context>
</TS>
