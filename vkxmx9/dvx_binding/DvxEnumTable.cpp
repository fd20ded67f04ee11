// The vocabulary of the device enumerations: for each ordinal its constant name and German display text.
// English and Austrian texts are in translations/dvx_binding_*.ts, found by (German text, constant name).
#include "DvxEnumTable.h"

#include <QtGlobal>

namespace {

// Each entry reads as {ordinal, {German text, constant name}}, because QT_TRANSLATE_NOOP3 expands
// to a brace pair of its second and third arguments. The context argument "TFrmDVX_Datenmodul"
// leaves no trace in the data, but translation tools that scan for the macro file the text under
// that context. Here the ordinals run 0 to 17 with no gaps, so an entry's place in the array
// equals its ordinal; for example, place 2 holds {2, {"Methankonzentration",
// "INITIATOR_STATEIDS_METHANE"}}. The matching row in kEnums gives 0 and 17, the first and last
// ordinal.
constexpr DvxEnumConstant k_initiator_stateids[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Test", "INITIATOR_STATEIDS_TEST")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Temperatur", "INITIATOR_STATEIDS_TEMPERATURE")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Methankonzentration", "INITIATOR_STATEIDS_METHANE")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Propankonzentration", "INITIATOR_STATEIDS_PROPANE")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druck", "INITIATOR_STATEIDS_PRESSURE")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Ethankonzentration", "INITIATOR_STATEIDS_ETHANE")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Wasserstoffkonzentration", "INITIATOR_STATEIDS_HYDROGEN")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kohlenstoffdioxidkonzentration", "INITIATOR_STATEIDS_CARBONDIOXIDE")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sauerstoffkonzentration", "INITIATOR_STATEIDS_OXYGEN")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kohlenstoffmonoxidkonzentration", "INITIATOR_STATEIDS_CARBONMONOXIDE")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Durchflussrate", "INITIATOR_STATEIDS_FLOWRATE")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "AutoCal Bypass geschlossen", "INITIATOR_STATEIDS_ACBYPASS_OFF")},
    {12, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "AutoCal Bypass offen", "INITIATOR_STATEIDS_ACBYPASS_ON")},
    {13, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "AutoCal Bypass trockene Luft", "INITIATOR_STATEIDS_ACBYPASS_DRY")},
    {14, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "AutoCal Bypass feuchte Luft", "INITIATOR_STATEIDS_ACBYPASS_WET")},
    {15, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Durchflussmessung", "INITIATOR_STATEIDS_FLOWMEASUREMENT")},
    {16, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Schwefelwasserstoffkonzentration", "INITIATOR_STATEIDS_HYDOGEN_SULFIDE")},
    {17, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Unterdruckmessung für Pumpenprüfung", "INITIATOR_STATEIDS_VACUUMMEASUREMENT")},
};

// Ordinals run densely from 0 to 9, and each one has German text. The kEnums row gives 0 and 9,
// the first and last ordinal here. The text "Phase" for ordinal 6 is the same word the page test
// expects as the one raw, untitled column of the results list, although that column title comes
// from the database and not from this table.
constexpr DvxEnumConstant k_meas_block[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "ID", "MEAS_BLOCK_ID")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Ende", "MEAS_BLOCK_END")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Zeit", "MEAS_BLOCK_TIME")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Header", "MEAS_BLOCK_HEADER")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Ereignis", "MEAS_BLOCK_EVENT")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Ergebnisfeld", "MEAS_BLOCK_RESULT")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Phase", "MEAS_BLOCK_PHASE")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Daten", "MEAS_BLOCK_DATA")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Zusatz", "MEAS_BLOCK_EXT")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Dokumentation", "MEAS_BLOCK_DOC")},
};

// Ordinal 0 is written as {nullptr, name} instead of through the macro. It therefore has no German
// text, and translation tools that scan for QT_TRANSLATE_NOOP3 find nothing to extract for it.
// Anything that reads this entry gets a null text pointer and only the constant name. Ordinal 1
// has text, and the kEnums row gives the range 0 to 1.
constexpr DvxEnumConstant k_meas_ch_cfg[] = {
    {0, {nullptr, "MEAS_CH_CFG_MODE"}},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Auflösung der gespeicherten Werte", "MEAS_CH_CFG_RESOLUTION")},
};

// This table has no ordinal 0 and starts at 1, so place and ordinal differ by one: place 0 holds
// ordinal 1, "Zugriff auf Pumpe". The kEnums row gives 1 and 4, which are the first and last
// ordinals and not array positions.
constexpr DvxEnumConstant k_actuator[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Zugriff auf Pumpe", "ACTUATOR_PUMP")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Magnetventil 1", "ACTUATOR_MV1")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Magnetventil 2", "ACTUATOR_MV2")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Magnetventil 3", "ACTUATOR_MV3")},
};

// Ordinals run densely from 0 to 8, each with German text, and the kEnums row gives 0 and 8.
// Ordinal 0 is "Unbekannt", so a zero value has its own display text here instead of falling
// outside the table.
constexpr DvxEnumConstant k_dev_mode[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Unbekannt", "DEV_MODE_UNKNOWN")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Normal", "DEV_MODE_NORMAL")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Reset", "DEV_MODE_RESET")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "HALT", "DEV_MODE_HALT")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Service", "DEV_MODE_SERVICE")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Fehler", "DEV_MODE_ERROR")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Datenmodus", "DEV_MODE_DATAMODE")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Laden", "DEV_MODE_CHARGING")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Service Reset", "DEV_MODE_SERVICE_RESET")},
};

// One numbering covers two kinds of value. Ordinals 1 to 8 name pin modes and 9 to 14 name ports,
// and the kEnums row gives 1 and 14 across both groups. There is no ordinal 0, so place n holds
// ordinal n+1; for example, place 8 holds 9, "Port A".
constexpr DvxEnumConstant k_gpio_state[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin deaktiviert", "GPIO_STATE_MODE_DISABLE")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Input", "GPIO_STATE_MODE_INPUT")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Input mit Pull-Up/Down-Widerstand", "GPIO_STATE_MODE_INPUT_PULL")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Push-Pull", "GPIO_STATE_MODE_PUSH_PULL")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Wired Or", "GPIO_STATE_MODE_WIRED_OR")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Wired Or mit Pull-Down", "GPIO_STATE_MODE_WIRED_OR_PULL_DOWN")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Wired And", "GPIO_STATE_MODE_WIRED_AND")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Pin als Wired And mit Pull-Up", "GPIO_STATE_MODE_WIRED_AND_PULL_UP")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Port A", "GPIO_STATE_PORT_A")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Port B", "GPIO_STATE_PORT_B")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Port C", "GPIO_STATE_PORT_C")},
    {12, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Port D", "GPIO_STATE_PORT_D")},
    {13, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Port E", "GPIO_STATE_PORT_E")},
    {14, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Port F", "GPIO_STATE_PORT_F")},
};

// For ordinals 0 to 2, the German text is the upper-case tag itself, such as "OVERLOAD", so a
// German display shows those three unchanged. Only ordinal 3 has a descriptive German sentence.
constexpr DvxEnumConstant k_meas_event[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "OVERLOAD", "MEAS_EVENT_OVERLOAD")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "NEXT", "MEAS_EVENT_MANUALLY_NEXT")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "STABLE", "MEAS_EVENT_STABLE")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Nullpunkt außerhalb der Toleranz", "MEAS_EVENT_ZERO_SET_OUT_OF_RANGE")},
};

// This is the largest table. Ordinals 1 to 46 carry German text, and 47 onward carry only constant
// names through {nullptr, name}. The numbering skips 69 to 71 and 74 to 77, so the place of an
// entry stops tracking its ordinal: place 0 holds 1, place 67 holds 68, place 68 holds 72, and
// place 70 holds 78. The page test expects the results grid to name rows with texts from here, for
// example "Startdruck" (3), "Druckabfall" (5), "Anzahl Nachkommastellen" (28) and "Seriennummer"
// (31).
constexpr DvxEnumConstant k_meas_result[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Dauer Messphase IST", "MEAS_RESULT_RUNTIME")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Dauer Messphase SOLL", "MEAS_RESULT_RUNTIME_TARGET")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Startdruck", "MEAS_RESULT_PRESS_START")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Enddruck", "MEAS_RESULT_PRESS_END")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckabfall", "MEAS_RESULT_PRESS_DROP")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Minimum Druck", "MEAS_RESULT_PRESS_MIN")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Maximum Druck", "MEAS_RESULT_PRESS_MAX")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Mittelwert Druck", "MEAS_RESULT_PRESS_AVG")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Minimum Durchfluss", "MEAS_RESULT_FLOW_MIN")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Maximum Durchfluss", "MEAS_RESULT_FLOW_MAX")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Mittelwert Durchfluss", "MEAS_RESULT_FLOW_AVG")},
    {12, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Mittelwert Durchfluss normiert", "MEAS_RESULT_FLOW_AVG_NORM")},
    {13, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Bewertung", "MEAS_RESULT_RATING")},
    {14, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Leitungsvolumen", "MEAS_RESULT_PIPE_VOLUME")},
    {15, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfdruck", "MEAS_RESULT_PRESS_TEST")},
    {16, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Ausgangsdruck", "MEAS_RESULT_RT_P_OUTLET")},
    {17, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Schließdruck", "MEAS_RESULT_RT_P_CLOSURE")},
    {18, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SBV Ansprechdruck", "MEAS_RESULT_RT_SBV_P_REACT")},
    {19, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SBV dichter Abschluss", "MEAS_RESULT_RT_SBV_CLOSE_TERM")},
    {20, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV dichter Abschluss", "MEAS_RESULT_RT_SAV_CLOSE_TERM")},
    {21, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV untere Abschaltung", "MEAS_RESULT_RT_SAV_P_LOWER_CUTOFF")},
    {22, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV obere Abschaltung 1", "MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_1")},
    {23, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV obere Abschaltung 2", "MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_2")},
    {24, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV obere Abschaltung 3", "MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_3")},
    {25, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV obere Abschaltung 3", "MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_3")},
    {26, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Korrektur Startwert", "MEAS_RESULT_PRESS_START_KORR")},
    {27, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Auflösung", "MEAS_RESULT_PRESS_RESOLUTION")},
    {28, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Anzahl Nachkommastellen", "MEAS_RESULT_PRESS_NKS")},
    {29, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Maximum", "MEAS_RESULT_GAS_EX_MAX")},
    {30, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Zeitpunkt Maximum", "MEAS_RESULT_GAS_EX_MAX_TIME")},
    {31, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Seriennummer", "MEAS_RESULT_SERIAL_NUMBER")},
    {32, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Untere Schwelle", "MEAS_RESULT_PARA_FLOW_LEVEL_1")},
    {33, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Mittlere Schwelle", "MEAS_RESULT_PARA_FLOW_LEVEL_2")},
    {34, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Obere Schwelle", "MEAS_RESULT_PARA_FLOW_LEVEL_3")},
    {35, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sollwert Ausgangsdruck", "MEAS_RESULT_RT_AUSGANGSDRUCK_SOLL")},
    {36, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Regeldruckgruppe [%]", "MEAS_RESULT_RT_REGLER_AC")},
    {37, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Schließdruckgruppe [%]", "MEAS_RESULT_RT_REGLER_SG")},
    {38, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sollwert SAV", "MEAS_RESULT_RT_SAV_ABSCHALT_OBEN")},
    {39, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SAV Ansprechgruppe [%]", "MEAS_RESULT_RT_SAV_AG_O")},
    {40, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Bewertung: Toleranz SAV Abschaltdruck", "MEAS_RESULT_RT_EVAL_SAV_AG_O")},
    {41, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Bewertung: Toleranz Schließdruck", "MEAS_RESULT_RT_EVAL_REGLER_SG")},
    {42, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Bewertung: Toleranz Ausgangsdruck", "MEAS_RESULT_RT_EVAL_REGLER_AC")},
    {43, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Berechnetes Rohrleitungsvolumen", "MEAS_RESULT_ACT_PIPE_VOLUMEN")},
    {44, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sensormessbereich", "MEAS_RESULT_SENSOR_RANGE_MAX")},
    {45, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sensorgenauigkeit", "MEAS_RESULT_SENSOR_PRECISION")},
    {46, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sensorfehler", "MEAS_RESULT_SENSOR_FAILURE")},
    {47, {nullptr, "MEAS_RESULT_GROUND_AIR_LOG"}},
    {48, {nullptr, "MEAS_RESULT_PARA_BEWERTUNG_AT"}},
    {49, {nullptr, "MEAS_RESULT_PARA_PRESSURE_VARIATION"}},
    {50, {nullptr, "MEAS_RESULT_PARA_FLOW_VARIATION"}},
    {51, {nullptr, "MEAS_RESULT_PARA_MIN_TIME_STABIL"}},
    {52, {nullptr, "MEAS_RESULT_CALIBRATION_ZERO_AD"}},
    {53, {nullptr, "MEAS_RESULT_CALIBRATION_ZERO_VALUE"}},
    {54, {nullptr, "MEAS_RESULT_GAS_METHANE_FACTOR_LEL"}},
    {55, {nullptr, "MEAS_RESULT_GAS_PROPANE_FACTOR_LEL"}},
    {56, {nullptr, "MEAS_RESULT_GAS_USER_FACTOR_LEL"}},
    {57, {nullptr, "MEAS_RESULT_TESTGAS_CONCENTRATION"}},
    {58, {nullptr, "MEAS_RESULT_TESTGAS_COMBI_CONCENTRATION"}},
    {59, {nullptr, "MEAS_RESULT_TESTGAS_RESULT"}},
    {60, {nullptr, "MEAS_RESULT_CALIBRATION_RESULT"}},
    {61, {nullptr, "MEAS_RESULT_CALIBRATION_RESULT_DETAIL"}},
    {62, {nullptr, "MEAS_RESULT_ADJUSTMENT_RESULT"}},
    {63, {nullptr, "MEAS_RESULT_ADJUSTMENT_GAIN"}},
    {64, {nullptr, "MEAS_RESULT_SGX_WT_PGA_OFFSET"}},
    {65, {nullptr, "MEAS_RESULT_SGX_WL_PGA_OFFSET"}},
    {66, {nullptr, "MEAS_RESULT_ADJUSTMENT_OFFSET"}},
    {67, {nullptr, "MEAS_RESULT_CALIBRATION_ZERO_VALUE_PRE_USER_CAL"}},
    {68, {nullptr, "MEAS_RESULT_BUMPTEST_GAS_OK"}},
    {72, {nullptr, "MEAS_RESULT_RT_EVAL_SAV_AG_O_2"}},
    {73, {nullptr, "MEAS_RESULT_RT_EVAL_SAV_AG_O_3"}},
    {78, {nullptr, "MEAS_RESULT_REF_PRESSURE"}},
    {79, {nullptr, "MEAS_RESULT_PRESS_DIFF_MIN_MAX"}},
    {80, {nullptr, "MEAS_RESULT_PRESS_MIN_TIME"}},
    {81, {nullptr, "MEAS_RESULT_PRESS_MAX_TIME"}},
    {82, {nullptr, "MEAS_RESULT_PHASE_NAME"}},
    {83, {nullptr, "MEAS_RESULT_RT_GDR_CLOSE_TERM"}},
    {84, {nullptr, "MEAS_RESULT_MOP"}},
    {85, {nullptr, "MEAS_RESULT_PIPE_DATA"}},
    {86, {nullptr, "MEAS_RESULT_N_PIPES"}},
    {87, {nullptr, "MEAS_RESULT_TEMPERATURE_START"}},
    {88, {nullptr, "MEAS_RESULT_TEMPERATURE_END"}},
    {89, {nullptr, "MEAS_RESULT_PHASE_REPETITIONS"}},
    {90, {nullptr, "MEAS_RESULT_INFO_PVC"}},
    {91, {nullptr, "MEAS_RESULT_INFO_EINERDUNG"}},
};

// Ordinals run from 0 to 53 but skip 20, 22, 27 and 36. Place 20 therefore holds 21
// ("Datenspeicher"), and every later place lags further behind its ordinal. The kEnums row gives 0
// and 53, the outer ordinals, and not a count, since the array holds 50 entries. Ordinal 26,
// constant MENU_NONE, shows as "Hauptmenü". The last ordinal, 53, has no German text.
constexpr DvxEnumConstant k_menu[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Überwachung Arbeitsraum", "MENU_RUVO_CONFINED_SPACE_ENTRY")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Spülen Gasreinheit", "MENU_RUVO_PURGING_GAS_PURITY")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfung Frei verlegt", "MENU_RUVO_TEST_ABOVE_GROUND")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfung Bauwerk", "MENU_RUVO_TEST_BUILDING")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfung Bodenluft", "MENU_RUVO_TEST_GROUND_AIR")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfung Oberirdisch", "MENU_RUVO_TEST_SURFACE")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Gebrauchsfähigkeit G5952", "MENU_QUENDA_SERVICEABILITY_G5952")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Gebrauchsfähigkeit Express", "MENU_QUENDA_SERVICEABILITY_FAST")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Belastungsprüfung", "MENU_QUENDA_LOAD_TEST")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Dichtheitsprüfung", "MENU_QUENDA_TIGHTNESS_TEST")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckprüfung frei", "MENU_QUENDA_PRESSURE_TEST_INTERNAL")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckprüfung frei extern", "MENU_QUENDA_PRESSURE_TEST_EXTERNAL")},
    {12, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Reglertest", "MENU_QUENDA_REGULATOR_TEST_INTERNAL")},
    {13, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Reglertest extern", "MENU_QUENDA_REGULATOR_TEST_EXTERNAL")},
    {14, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Belastungs- und Dichtheitsprüfung", "MENU_QUENDA_COMBINED_TEST")},
    {15, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfung Bauwerk", "MENU_QUENDA_HOUSE_TEST")},
    {16, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Reglertest automatisiert", "MENU_QUENDA_REGULATOR_TEST_INTERNAL_AUTO")},
    {17, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kalibrierung und Justierung", "MENU_RUVO_CALIBRATION")},
    {18, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Gasspüren oberirdisch", "MENU_GAVRELIN_TEST_SURFACE")},
    {19, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Bumptest", "MENU_RUVO_BUMPTEST")},
    {21, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Datenspeicher", "MENU_MEMORY")},
    {23, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Diagnose + Test", "MENU_DIAGNOSTIC")},
    {24, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Gasblase leeren", "MENU_QUENDA_EMPTY_BLADDER")},
    {25, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Justage Handsensor", "MENU_QUENDA_ADJUST_EXT_SENSOR")},
    {26, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Hauptmenü", "MENU_NONE")},
    {28, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Freie Druckprüfung mit internem Drucksensor", "MENU_ZOLU_PRESSURE_TEST_INTERNAL")},
    {29, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Freie Druckprüfung mit externem Drucksensor", "MENU_ZOLU_PRESSURE_TEST_EXTERNAL")},
    {30, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G K63 Gebrauchsfähigkeit", "MENU_QUENDA_SERVICEABILITY_GK63")},
    {31, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Gebrauchsfähigkeit Express AT", "MENU_QUENDA_SERVICEABILITY_FAST_AT")},
    {32, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G K63 Festigkeitsprüfung", "MENU_QUENDA_LOAD_TEST_AT")},
    {33, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G K63 Dichtheitsprüfung Fertigstellung", "MENU_QUENDA_TIGHTNESS_TEST_AT_DONE")},
    {34, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G K63 Dichtheitsprüfung Wiederkehrend", "MENU_QUENDA_TIGHTNESS_TEST_AT_REPEAT")},
    {35, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "LEL", "MENU_RUVO_LEL")},
    {37, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "ppm-LEL-Vol", "MENU_RUVO_PPM_LEL_VOL")},
    {38, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "ppm", "MENU_RUVO_PPM")},
    {39, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Menü Desinfektion", "MENU_ZRB_DISINFECTION")},
    {40, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Manueller Betrieb", "MENU_ZRB_MANUAL_OPERATION")},
    {41, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckverlust ermitteln", "MENU_ZRB_PRESSURE_LOSS")},
    {42, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfdruck", "MENU_ZRB_PRESSURE_SETTING")},
    {43, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Leer pumpen", "MENU_ZRB_PUMP_EMPTY")},
    {44, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Nullpunkt Druck", "MENU_ZRB_ZERO_PRESSURE")},
    {45, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "EWE Netzanschluss", "MENU_EWE_HOUSE_CONNECTION")},
    {46, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "EWE Hauptrohr", "MENU_EWE_MAIN_PIPE")},
    {47, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "MENU_PRESSURE_TEST_FREE", "MENU_RUVO_PRESSURE_TEST_FREE")},
    {48, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Avacon Netzanschluss", "MENU_AVACON_WEVG_HAE")},
    {49, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Avacon-WEVG VLE", "MENU_AVACON_WEVG_VLE")},
    {50, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G469 Hausanschluss", "MENU_G469_HOUSE")},
    {51, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G469 B3-Prüfung", "MENU_G469_B3")},
    {52, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "G469 C3-Prüfung", "MENU_G469_C3")},
    {53, {nullptr, "MENU_PRESSURE_TEST_FREE"}},
};

// This has three dense ordinals, 0 to 2, each with German text, and the kEnums row gives 0 and 2.
constexpr DvxEnumConstant k_sense_state[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kanal aus", "SENSE_STATE_OFF")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kanal an", "SENSE_STATE_ON")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kanal an ohne einregeln", "SENSE_STATE_ON_RAW")},
};

// The text "Seriennummer" also belongs to meas_result ordinal 31. Because the translation key is
// the pair (German text, constant name), the two entries can still be translated apart: here the
// pair is ("Seriennummer", "MEAS_HEADER_SERIAL"). Ordinals run densely from 0 to 3.
constexpr DvxEnumConstant k_meas_header[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Gerätetyp", "MEAS_HEADER_DEV_TYPE")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Firmwareversion", "MEAS_HEADER_FW_VERSION")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Seriennummer", "MEAS_HEADER_SERIAL")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Menüpunkt", "MEAS_HEADER_MENU")},
};

// Ordinals run densely from 0 to 5. "Maximum" (ordinal 1) also appears as meas_result ordinal 29
// under another constant name, so the pair and not the bare text tells them apart.
constexpr DvxEnumConstant k_meas_mode[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Minimum", "MEAS_MODE_MIN")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Maximum", "MEAS_MODE_MAX")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Min/Max-Hüllkurve", "MEAS_MODE_MIN_MAX")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Mittelwert", "MEAS_MODE_AVG")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Momentanwert", "MEAS_MODE_CURR")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "AUS", "MEAS_MODE_OFF")},
};

// This has dense ordinals 0 to 22, and several texts repeat. "Messphase" is used for 0 and 7,
// "Messzeit" for 4, 12 and 16, "Druckaufbau" for 11 and 14, and "Druckabbau" for 13 and 17. A
// German display cannot tell these phases apart by text alone; only the ordinal or the constant
// name can. Each pair also gives them separate translation keys.
constexpr DvxEnumConstant k_meas_phase[] = {
    {0, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messphase", "MEAS_PHASE_MEASUREMENT")},
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckaufbauphase", "MEAS_PHASE_PRESSURE_RISE")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckstabilisierungsphase", "MEAS_PHASE_PRESSURE_STABILISE")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckablassphase", "MEAS_PHASE_PRESSURE_DROP")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messzeit", "MEAS_PHASE_PRESSURE_MEASURE")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckabbauphase", "MEAS_PHASE_PRESSURE_FALL")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Anpassungsphase", "MEAS_PHASE_FLOWRATE_STABILISE")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messphase", "MEAS_PHASE_FLOWRATE_MEASURE")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sensoreinlaufphase", "MEAS_PHASE_SENSOR_RUNIN")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Konzentrationsmessung", "MEAS_PHASE_CONCENTRATION_MEASURE")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Ergebnisse ohne Phase", "MEAS_PHASE_RESULT")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckaufbau", "MEAS_PHASE_LOAD_PRESSURE_RISE")},
    {12, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messzeit", "MEAS_PHASE_LOAD_PRESSURE_MEAS")},
    {13, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckabbau", "MEAS_PHASE_LOAD_PRESSURE_FALL")},
    {14, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckaufbau", "MEAS_PHASE_TIGHT_PRESSURE_RISE")},
    {15, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Anpassung", "MEAS_PHASE_TIGHT_PRESSURE_STAB")},
    {16, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messzeit", "MEAS_PHASE_TIGHT_PRESSURE_MEAS")},
    {17, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druckabbau", "MEAS_PHASE_TIGHT_PRESSURE_FALL")},
    {18, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kalibrierungsphase", "MEAS_PHASE_CALIBRATION")},
    {19, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kalibrierung/Justage", "MEAS_PHASE_CALIBRATION_ZERO")},
    {20, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Festigkeits- bzw. Belastungsprüfung", "MEAS_PHASE_PRESSURE_LOADTEST")},
    {21, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Dichtheitsprüfung", "MEAS_PHASE_PRESSURE_TIGHTNESS")},
    {22, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kontraktion", "MEAS_PHASE_PRESSURE_CONTRACTION")},
};

// There is no ordinal 0; the ordinals run from 1 to 4, each with German text, and the kEnums row
// gives 1 and 4.
constexpr DvxEnumConstant k_meas_doc_type[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Text", "MEAS_DOC_TYPE_TEXT")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Checkbox", "MEAS_DOC_TYPE_CHECKBOX")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Unterschriftenfeld", "MEAS_DOC_TYPE_SIGNATURE")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Drop-down-Liste", "MEAS_DOC_TYPE_DROP_DOWN")},
};

// Ordinals 5 and 6 share the text "unbeschränkte Gebrauchsfähigkeit", so both show the same in
// German and differ only by constant name. Ordinal 3 is "OK", the value the page test expects for
// the "Bewertung" result of a read-out measurement. The range runs from 1 to 11 with no gaps.
constexpr DvxEnumConstant k_evaluations[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "keine Bewertung", "EVALUATIONS_NO_EVAL_YET")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Prüfung abgebrochen", "EVALUATIONS_TEST_CANCELLED")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "OK", "EVALUATIONS_TEST_OK")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "nicht OK", "EVALUATIONS_TEST_NOK")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "unbeschränkte Gebrauchsfähigkeit", "EVALUATIONS_FLOW_BELOW_LEVEL1")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "unbeschränkte Gebrauchsfähigkeit", "EVALUATIONS_FLOW_BELOW_LEVEL2")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "verminderte Gebrauchsfähigkeit", "EVALUATIONS_FLOW_BELOW_LEVEL3")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "keine Gebrauchsfähigkeit", "EVALUATIONS_FLOW_ABOVE_LEVEL3")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messwerte instabil", "EVALUATIONS_FLOW_UNSTABLE_DATA")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Druck zu niedrig", "EVALUATIONS_FLOW_PRESSURE_LOW")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Bewertung nicht aktiv", "EVALUATIONS_EVAL_OFF")},
};

// Ordinals 1 and 2 have German text and ordinal 3 has only its constant name. The kEnums row gives
// 1 and 3, so the range includes the entry without text. "Servicedatum" also appears as
// sensor_info ordinal 8 under another constant name.
constexpr DvxEnumConstant k_service_item[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Servicedatum", "SERVICE_ITEM_DATE")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Servicedatum Handsensor", "SERVICE_ITEM_HS_DATE")},
    {3, {nullptr, "SERVICE_ITEM_MS_DATE"}},
};

// Ordinal 1 has the text "n.v.", and the real units start at ordinal 2, "mbar". Values the page
// test expects in the results grid, such as "1013,25 mbar" and "12,5 mbar", end in the text of
// ordinal 2. Ordinals 1 to 9 are dense.
constexpr DvxEnumConstant k_pressure_unit[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "n.v.", "PRESSURE_UNIT_FALLBACK")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "mbar", "PRESSURE_UNIT_MBAR")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "bar", "PRESSURE_UNIT_BAR")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "hPa", "PRESSURE_UNIT_HPA")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "kPa", "PRESSURE_UNIT_KPA")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "MPa", "PRESSURE_UNIT_MPA")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "mWS", "PRESSURE_UNIT_MWS")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "psi", "PRESSURE_UNIT_PSI")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "at", "PRESSURE_UNIT_AT")},
};

// This is the first of the tables whose kEnums row carries false and the bounds 0, 0. Its own
// ordinals still run from 1 to 4, so those zero bounds do not describe the entries here. Every
// entry has German text.
constexpr DvxEnumConstant k_log_phase_ch_cfg[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kanal ID", "LOG_PHASE_CH_CFG_CH_ID")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Messintervall in Millisekunden", "LOG_PHASE_CH_CFG_INTERVALL")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Speichermodus des Kanals", "LOG_PHASE_CH_CFG_MODE")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Auflösung der aufgezeichneten Werte", "LOG_PHASE_CH_CFG_RESOLUTION")},
};

// Ordinals 1 to 9 are dense and all have German text. Ordinal 8, "Servicedatum", shares its text
// with service_item ordinal 1, and the constant names SENSOR_INFO_SERVICE_TIME and
// SERVICE_ITEM_DATE keep the two translation keys apart.
constexpr DvxEnumConstant k_sensor_info[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Minimale Spannung", "SENSOR_INFO_VOLTAGE_MIN")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Maximale Spannung", "SENSOR_INFO_VOLTAGE_MAX")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Nominale Spannung", "SENSOR_INFO_VOLTAGE_NOMINAL")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Minimaler Strom", "SENSOR_INFO_CURRENT_MIN")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Maximaler Strom", "SENSOR_INFO_CURRENT_MAX")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Nominaler Strom", "SENSOR_INFO_CURRENT_NOMINAL")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kanäle", "SENSOR_INFO_CHANNELS")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Servicedatum", "SENSOR_INFO_SERVICE_TIME")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Größe des Flashpuffers", "SENSOR_INFO_FLASH_BUFFER_SIZE")},
};

// Ordinals 1 to 4 have German text, and 5 to 7 carry only their constant names, so a display
// lookup for those three gets a null text.
constexpr DvxEnumConstant k_sensor_ch_info[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Wertebereich Minimum", "SENSOR_CH_INFO_RANGE_MIN")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Wertebereich Maximum", "SENSOR_CH_INFO_RANGE_MAX")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Genauigkeit als Faktor vom Endwert", "SENSOR_CH_INFO_PRECISION")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kompensierter Temperaturbereich", "SENSOR_CH_INFO_COMP_TEMP")},
    {5, {nullptr, "SENSOR_CH_INFO_EL_NR"}},
    {6, {nullptr, "SENSOR_CH_INFO_EL_RANGE_MIN"}},
    {7, {nullptr, "SENSOR_CH_INFO_EL_RANGE_MAX"}},
};

// Ordinals do not follow range order. Low ranges are 1 to 3, high ranges are 4 to 6, and middle
// ranges are 12 to 14, after the single gases 7 to 11. Sorting by ordinal therefore gives low,
// high, single gases, then middle, and not low, middle, high. All 14 ordinals carry German text.
constexpr DvxEnumConstant k_calibration_gas[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Methan im unteren Bereich", "CALIBRATION_GAS_CH4_LO")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Propan im unteren Bereich", "CALIBRATION_GAS_C3H8_LO")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Usergas im unteren Bereich", "CALIBRATION_GAS_USERGAS_LO")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Methan im oberen Bereich", "CALIBRATION_GAS_CH4_HI")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Propan im oberen Bereich", "CALIBRATION_GAS_C3H8_HI")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Usergas im oberen Bereich", "CALIBRATION_GAS_USERGAS_HI")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kohlenstoffmonoxid", "CALIBRATION_GAS_CO")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Schwefelwasserstoff", "CALIBRATION_GAS_H2S")},
    {9, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kohlenstoffdioxid", "CALIBRATION_GAS_CO2")},
    {10, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sauerstoff", "CALIBRATION_GAS_O2")},
    {11, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kombigas", "CALIBRATION_GAS_COMBI")},
    {12, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Methan im mittleren Bereich", "CALIBRATION_GAS_CH4_MID")},
    {13, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Propan im mittleren Bereich", "CALIBRATION_GAS_C3H8_MID")},
    {14, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "User-Gas im mittleren Bereich", "CALIBRATION_GAS_USERGAS_MID")},
};

// Ordinals 1 to 7 all carry German text. Some of these texts also name calibration_gas entries,
// for example "Sauerstoff" here as GAS_O2 and there as CALIBRATION_GAS_O2, and the constant names
// keep the translation keys distinct.
constexpr DvxEnumConstant k_gas[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Methan", "GAS_CH4")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Propan", "GAS_C3H8")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Usergas", "GAS_UG")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Sauerstoff", "GAS_O2")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kohlenstoffmonoxid", "GAS_CO")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kohlenstoffdioxid", "GAS_CO2")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Schwefelwasserstoff", "GAS_H2S")},
};

// Most German texts include their unit, such as "in mm", "in m" or "in m^3". A German display of
// these names therefore already states the unit, and a translation has to carry that unit along.
// The ordinals run from 1 to 8.
constexpr DvxEnumConstant k_pipe_data_elements[] = {
    {1, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Nenndurchmesser in mm", "PIPE_DATA_ELEMENTS_DN")},
    {2, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Außendurchmesser in mm", "PIPE_DATA_ELEMENTS_OD")},
    {3, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Innendurchmesser in mm", "PIPE_DATA_ELEMENTS_ID")},
    {4, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "SDR", "PIPE_DATA_ELEMENTS_SDR")},
    {5, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Länge in m", "PIPE_DATA_ELEMENTS_LEN")},
    {6, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Volumen in m^3", "PIPE_DATA_ELEMENTS_VOL")},
    {7, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Wandstärke in mm", "PIPE_DATA_ELEMENTS_WS")},
    {8, QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Werkstoff (als Kennwert)", "PIPE_DATA_ELEMENTS_MAT")},
};

// From here on, every table uses {nullptr, name} for all entries, so none of them has German text
// or anything for translation tools to extract. Ordinals 1 to 7 are dense, and the kEnums row
// gives false, 0 and 0.
constexpr DvxEnumConstant k_cal_result_detail[] = {
    {1, {nullptr, "CAL_RESULT_DETAIL_NOK"}},
    {2, {nullptr, "CAL_RESULT_DETAIL_ERR_AD_ZERO"}},
    {3, {nullptr, "CAL_RESULT_DETAIL_ERR_AD_HUB"}},
    {4, {nullptr, "CAL_RESULT_DETAIL_ERR_GAIN"}},
    {5, {nullptr, "CAL_RESULT_DETAIL_ERR_OFFSET"}},
    {6, {nullptr, "CAL_RESULT_DETAIL_ERR_VALUE_ZERO"}},
    {7, {nullptr, "CAL_RESULT_DETAIL_ERR_SGX"}},
};

// This has three ordinals, 1 to 3, with constant names only.
constexpr DvxEnumConstant k_calibration_result[] = {
    {1, {nullptr, "CALIBRATION_RESULT_OK"}},
    {2, {nullptr, "CALIBRATION_RESULT_NOK"}},
    {3, {nullptr, "CALIBRATION_RESULT_ERROR"}},
};

// This has ordinals 1 to 24 with no gaps and constant names only. Place n holds ordinal n+1.
constexpr DvxEnumConstant k_stat_cnt[] = {
    {1, {nullptr, "STAT_CNT_RUNTIME"}},
    {2, {nullptr, "STAT_CNT_CHARGE_START"}},
    {3, {nullptr, "STAT_CNT_CHARGE_DONE"}},
    {4, {nullptr, "STAT_CNT_POWER_ON_RESET"}},
    {5, {nullptr, "STAT_CNT_MEAS_START"}},
    {6, {nullptr, "STAT_CNT_MDE_SAVE"}},
    {7, {nullptr, "STAT_CNT_ERROR_MODE"}},
    {8, {nullptr, "STAT_CNT_DATA_MODE"}},
    {9, {nullptr, "STAT_CNT_SERVICE_MODE"}},
    {10, {nullptr, "STAT_CNT_MEAS_PRINT"}},
    {11, {nullptr, "STAT_CNT_PASSWORD_OK"}},
    {12, {nullptr, "STAT_CNT_PASSWORD_NOK"}},
    {13, {nullptr, "STAT_CNT_SETTINGS_MENU"}},
    {14, {nullptr, "STAT_CNT_MENU_START"}},
    {15, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_EGL"}},
    {16, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_MENU"}},
    {17, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_ALARM"}},
    {18, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_AD"}},
    {19, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_SENSE"}},
    {20, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_INPUT"}},
    {21, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_MEAS"}},
    {22, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_COM_NET"}},
    {23, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_COM_APP"}},
    {24, {nullptr, "STAT_CNT_DEBUG_TASK_HWM_WDT"}},
};

// This has two ordinals, 1 and 2, with constant names only.
constexpr DvxEnumConstant k_stat_event[] = {
    {1, {nullptr, "STAT_EVENT_SENSE_OVERFLOW"}},
    {2, {nullptr, "STAT_EVENT_REPEAT"}},
};

// This has ordinals 1 to 5 with constant names only.
constexpr DvxEnumConstant k_testgas_result[] = {
    {1, {nullptr, "TESTGAS_RESULT_AD_VALUE"}},
    {2, {nullptr, "TESTGAS_RESULT_MEAS_VALUE"}},
    {3, {nullptr, "TESTGAS_RESULT_T90_TIME"}},
    {4, {nullptr, "TESTGAS_RESULT_LIMIT"}},
    {5, {nullptr, "TESTGAS_RESULT_MEAS_VALUE_PRE_USER_CAL"}},
};

// This has ordinals 1 to 4 with constant names only. The constant names are used as they stand.
constexpr DvxEnumConstant k_confined_space_entry_unit_sets[] = {
    {1, {nullptr, "CONFINED_SPACE_ENTRY_UNIT_SETS_UEG_1"}},
    {2, {nullptr, "CONFINED_SPACE_ENTRY_UNIT_SETS_UEG_2"}},
    {3, {nullptr, "CONFINED_SPACE_ENTRY_UNIT_SETS_VOL_1"}},
    {4, {nullptr, "CONFINED_SPACE_ENTRY_UNIT_SETS_VOL_2"}},
};

// This has ordinals 1 to 5 with constant names only.
constexpr DvxEnumConstant k_ground_air_log_types[] = {
    {1, {nullptr, "GROUND_AIR_LOG_TYPES_METHANE"}},
    {2, {nullptr, "GROUND_AIR_LOG_TYPES_OXYGEN"}},
    {3, {nullptr, "GROUND_AIR_LOG_TYPES_CARBON_DIOXID"}},
    {4, {nullptr, "GROUND_AIR_LOG_TYPES_PROPANE"}},
    {5, {nullptr, "GROUND_AIR_LOG_TYPES_USER_GAS"}},
};

// This table has a single entry, ordinal 1, with a constant name and no text.
constexpr DvxEnumConstant k_comp_temperature[] = {
    {1, {nullptr, "COMP_TEMPERATURE_TEMPERATURE_CERTIFICATE"}},
};

// This has ordinals 1 to 4 with constant names only.
constexpr DvxEnumConstant k_dev_infos[] = {
    {1, {nullptr, "DEV_INFOS_DEV_MODE"}},
    {2, {nullptr, "DEV_INFOS_ACT_MENU"}},
    {3, {nullptr, "DEV_INFOS_MEAS_RUNNING"}},
    {4, {nullptr, "DEV_INFOS_DATAMODE_WARNING"}},
};

// This has ordinals 1 to 4 with constant names only. The suffixes in the names are part of the
// constant names and are not parsed anywhere here.
constexpr DvxEnumConstant k_pressure_monitoring_tolerance[] = {
    {1, {nullptr, "PRESSURE_MONITORING_TOLERANCE_AUS"}},
    {2, {nullptr, "PRESSURE_MONITORING_TOLERANCE_2_5"}},
    {3, {nullptr, "PRESSURE_MONITORING_TOLERANCE_5"}},
    {4, {nullptr, "PRESSURE_MONITORING_TOLERANCE_10"}},
};

// This has ordinals 1 to 4 with constant names only, written the same way as the table above.
constexpr DvxEnumConstant k_dry_run_time[] = {
    {1, {nullptr, "DRY_RUN_TIME_AUS"}},
    {2, {nullptr, "DRY_RUN_TIME_20"}},
    {3, {nullptr, "DRY_RUN_TIME_40"}},
    {4, {nullptr, "DRY_RUN_TIME_60"}},
};

// Ordinals run from 1 to 42 and skip 6. Places 0 to 4 hold ordinals 1 to 5, place 5 holds 7, and
// from there on place = ordinal − 2; for example, place 40 holds 42. All entries have constant
// names only.
constexpr DvxEnumConstant k_system_error[] = {
    {1, {nullptr, "SYSTEM_ERROR_RUVO_SX8724_CONFIG_INVALID"}},
    {2, {nullptr, "SYSTEM_ERROR_RUVO_LMP1_CONFIG_INVALID"}},
    {3, {nullptr, "SYSTEM_ERROR_RUVO_LMP2_CONFIG_INVALID"}},
    {4, {nullptr, "SYSTEM_ERROR_RUVO_LMP3_CONFIG_INVALID"}},
    {5, {nullptr, "SYSTEM_ERROR_RUVO_OX_TOX_AD_INVALID"}},
    {7, {nullptr, "SYSTEM_ERROR_RUVO_TEMP_PRESS_AD_INVALID"}},
    {8, {nullptr, "SYSTEM_ERROR_RUVO_SENSOR_V_INVALID"}},
    {9, {nullptr, "SYSTEM_ERROR_RUVO_SGX_AD_INVALID"}},
    {10, {nullptr, "SYSTEM_ERROR_EGL_WIDGET_REINIT"}},
    {11, {nullptr, "SYSTEM_ERROR_I2C_BQ27441_INIT_FAIL"}},
    {12, {nullptr, "SYSTEM_ERROR_I2C_ERR_CNT"}},
    {13, {nullptr, "SYSTEM_ERROR_SDCARD_CMP_WRITE"}},
    {14, {nullptr, "SYSTEM_ERROR_SDCARD_CMP_READ"}},
    {15, {nullptr, "SYSTEM_ERROR_SDCARD_MEAS_IDX"}},
    {16, {nullptr, "SYSTEM_ERROR_SDCARD_MEAS_LOAD"}},
    {17, {nullptr, "SYSTEM_ERROR_SDCARD_MEAS"}},
    {18, {nullptr, "SYSTEM_ERROR_SDCARD_GETTEXT_READ_STRING"}},
    {19, {nullptr, "SYSTEM_ERROR_SDCARD_GETTEXT_LOAD_DOMAIN"}},
    {20, {nullptr, "SYSTEM_ERROR_SDCARD_CAL_SAVE"}},
    {21, {nullptr, "SYSTEM_ERROR_SDCARD_MDE_IDX"}},
    {22, {nullptr, "SYSTEM_ERROR_SDCARD_MDE_CFG"}},
    {23, {nullptr, "SYSTEM_ERROR_SDCARD_CFG_PARAM_INIT"}},
    {24, {nullptr, "SYSTEM_ERROR_SDCARD_CFG_PARAM_COMMIT"}},
    {25, {nullptr, "SYSTEM_ERROR_SDCARD_CFG_OPT_INIT"}},
    {26, {nullptr, "SYSTEM_ERROR_SDCARD_SYSLOG"}},
    {27, {nullptr, "SYSTEM_ERROR_SDCARD_CSV"}},
    {28, {nullptr, "SYSTEM_ERROR_SENSOR_CAL_INIT"}},
    {29, {nullptr, "SYSTEM_ERROR_MODBUS_SCAN"}},
    {30, {nullptr, "SYSTEM_ERROR_COM_REQUESTED"}},
    {31, {nullptr, "SYSTEM_ERROR_SDCARD_INIT"}},
    {32, {nullptr, "SYSTEM_ERROR_CFG_INIT"}},
    {33, {nullptr, "SYSTEM_ERROR_SDCARD_GETTEXT"}},
    {34, {nullptr, "SYSTEM_ERROR_RUVO_DYNAMENT_VERSION"}},
    {35, {nullptr, "SYSTEM_ERROR_RUVO_OX_SENSOR_MISSING"}},
    {36, {nullptr, "SYSTEM_ERROR_RUVO_TOX1_SENSOR_MISSING"}},
    {37, {nullptr, "SYSTEM_ERROR_RUVO_TOX2_SENSOR_MISSING"}},
    {38, {nullptr, "SYSTEM_ERROR_SDCARD_UPDATE_BIN"}},
    {39, {nullptr, "SYSTEM_ERROR_ZRB_EDS_DETECT_INVALID"}},
    {40, {nullptr, "SYSTEM_ERROR_ZRB_EDS_COM_INVALID"}},
    {41, {nullptr, "SYSTEM_ERROR_ZRB_EDS_RANGE_INVALID"}},
    {42, {nullptr, "SYSTEM_ERROR_ZRB_EDS_ALARM"}},
};

// This array holds one row per enumeration, 35 rows in all. Each row holds the DvxEnum value, a
// lower-case name matching the suffix of its k_ array, a flag, two bounds and the array of
// constants. The first 17 rows carry true and bounds. For most of them the bounds equal the first
// and last ordinal in their array; menu, for example, gives 0 and 53 even though four ordinals
// inside are missing. The other 18 rows carry false with 0 and 0, whatever ordinals their arrays
// hold.
constexpr DvxEnumInfo kEnums[] = {
    {DvxEnum::initiator_stateids, "initiator_stateids", true, 0, 17, k_initiator_stateids},
    {DvxEnum::meas_block, "meas_block", true, 0, 9, k_meas_block},
    {DvxEnum::meas_ch_cfg, "meas_ch_cfg", true, 0, 1, k_meas_ch_cfg},
    {DvxEnum::actuator, "actuator", true, 1, 4, k_actuator},
    {DvxEnum::dev_mode, "dev_mode", true, 0, 8, k_dev_mode},
    {DvxEnum::gpio_state, "gpio_state", true, 1, 14, k_gpio_state},
    {DvxEnum::meas_event, "meas_event", true, 0, 5, k_meas_event},
    {DvxEnum::meas_result, "meas_result", true, 1, 91, k_meas_result},
    {DvxEnum::menu, "menu", true, 0, 53, k_menu},
    {DvxEnum::sense_state, "sense_state", true, 0, 2, k_sense_state},
    {DvxEnum::meas_header, "meas_header", true, 0, 3, k_meas_header},
    {DvxEnum::meas_mode, "meas_mode", true, 0, 5, k_meas_mode},
    {DvxEnum::meas_phase, "meas_phase", true, 0, 22, k_meas_phase},
    {DvxEnum::meas_doc_type, "meas_doc_type", true, 1, 4, k_meas_doc_type},
    {DvxEnum::evaluations, "evaluations", true, 1, 11, k_evaluations},
    {DvxEnum::service_item, "service_item", true, 1, 3, k_service_item},
    {DvxEnum::pressure_unit, "pressure_unit", true, 1, 9, k_pressure_unit},
    {DvxEnum::log_phase_ch_cfg, "log_phase_ch_cfg", false, 0, 0, k_log_phase_ch_cfg},
    {DvxEnum::sensor_info, "sensor_info", false, 0, 0, k_sensor_info},
    {DvxEnum::sensor_ch_info, "sensor_ch_info", false, 0, 0, k_sensor_ch_info},
    {DvxEnum::calibration_gas, "calibration_gas", false, 0, 0, k_calibration_gas},
    {DvxEnum::gas, "gas", false, 0, 0, k_gas},
    {DvxEnum::pipe_data_elements, "pipe_data_elements", false, 0, 0, k_pipe_data_elements},
    {DvxEnum::cal_result_detail, "cal_result_detail", false, 0, 0, k_cal_result_detail},
    {DvxEnum::calibration_result, "calibration_result", false, 0, 0, k_calibration_result},
    {DvxEnum::stat_cnt, "stat_cnt", false, 0, 0, k_stat_cnt},
    {DvxEnum::stat_event, "stat_event", false, 0, 0, k_stat_event},
    {DvxEnum::testgas_result, "testgas_result", false, 0, 0, k_testgas_result},
    {DvxEnum::confined_space_entry_unit_sets, "confined_space_entry_unit_sets", false, 0, 0, k_confined_space_entry_unit_sets},
    {DvxEnum::ground_air_log_types, "ground_air_log_types", false, 0, 0, k_ground_air_log_types},
    {DvxEnum::comp_temperature, "comp_temperature", false, 0, 0, k_comp_temperature},
    {DvxEnum::dev_infos, "dev_infos", false, 0, 0, k_dev_infos},
    {DvxEnum::pressure_monitoring_tolerance, "pressure_monitoring_tolerance", false, 0, 0, k_pressure_monitoring_tolerance},
    {DvxEnum::dry_run_time, "dry_run_time", false, 0, 0, k_dry_run_time},
    {DvxEnum::system_error, "system_error", false, 0, 0, k_system_error},
};

} // namespace

// The result views kEnums directly and copies nothing. kEnums is a constexpr array at namespace
// scope with static storage, so the span stays valid for the whole run of the program. Callers get
// const elements and can only read the rows.
std::span<const DvxEnumInfo> dvxEnumTable() {
    // Converting the array to a span takes the length from kEnums itself, so adding or removing a
    // row above needs no change here.
    return kEnums;
}
