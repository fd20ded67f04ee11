/*
 * Holds the device menu's tables and the rules for choosing dialogs, as static data and pure
 * functions with no widgets. entries and loggerEntries return function-local lists built on the
 * first call. dialogsOf maps an entry name to dialog class names, choosing the head-data entry N11
 * by family, and present combines that result with a registered test supplied by the caller.
 * headDataDialog and tollexMenuDialog choose by the device's type answer, and classifyPin and
 * pinRequired check PIN input and KLV sub types. testGasTable expands one standard limit set into
 * EEPROM addresses and values per block, and testGasProgressAfter paces the progress while those
 * blocks are written.
 */
#include "DeviceMenu.h"

#include <QtGlobal>

#include <array>

namespace DeviceMenu {

namespace {

using G = TVkxDeviceType_general;

// Wraps ASCII literals as QLatin1String so the N11 lists can be written inline.
QStringList names(std::initializer_list<const char*> list) {
    QStringList l;
    for (const char* n : list)
        l << QLatin1String(n);
    return l;
}

} // namespace

// Built once on the first call. QT_TRANSLATE_NOOP only marks the text for extraction and yields
// the same pointer, so each caption holds the German source and is translated by the caller.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = {
        {"N11", QT_TRANSLATE_NOOP("TFrame_all", "Kopfdaten ändern")},
        {"N21", QT_TRANSLATE_NOOP("TFrame_all", "Datum/Uhrzeit setzen")},
        {"N31", QT_TRANSLATE_NOOP("TFrame_all", "Datenspeicher löschen")},
        {"programmierteMessungen1", QT_TRANSLATE_NOOP("TFrame_all", "Programmierte Messungen")},
        {"erstelleMen1", QT_TRANSLATE_NOOP("TFrame_all", "Gerätemenü")},
        {"VortanInfotext1", QT_TRANSLATE_NOOP("TFrame_all", "Infotext")},
        {"PelkinInfotext1", QT_TRANSLATE_NOOP("TFrame_all", "Infotext")},
        {"N3", nullptr},
        {"PelkinPINCodendern1", QT_TRANSLATE_NOOP("TFrame_all", "PIN Code ändern")},
        {"QV4Men1", QT_TRANSLATE_NOOP("TFrame_all", "QV4 Menü")},
        {"Justage", QT_TRANSLATE_NOOP("TFrame_all", "Justage")},
        {"Alarmschwellen_Sorik", QT_TRANSLATE_NOOP("TFrame_all", "Alarmschwellen")},
        {"KLVPasswortndern1", QT_TRANSLATE_NOOP("TFrame_all", "PIN Code ändern")},
        {"KLVMenpunktefreigebensperren1", QT_TRANSLATE_NOOP("TFrame_all", "Menüpunkte freigeben/sperren")},
        {"Alarmschwellen_Vortan", QT_TRANSLATE_NOOP("TFrame_all", "Geräteeinstellungen Kal./Justage")},
        {"VortanPinCodendern1", QT_TRANSLATE_NOOP("TFrame_all", "PIN Code ändern")},
        {"estgaseMischgase1", QT_TRANSLATE_NOOP("TFrame_all", "Testgase/Mischgase für Justage")},
        {"N45KPrfgasKonfigurationinVortanschreiben1",
         QT_TRANSLATE_NOOP("TFrame_all", "4/5 K Prüfgas Konzentrationen in Vortan schreiben")},
        {"N1", nullptr},
        {"Einstellungen1", QT_TRANSLATE_NOOP("TFrame_all", "Einstellungen")},
        {"SYSTEMTEST1", QT_TRANSLATE_NOOP("TFrame_all", "SYSTEMTEST")},
        {"WeitereFunktionen1", QT_TRANSLATE_NOOP("TFrame_all", "Weitere Funktionen")},
    };
    return list;
}

// The first entry has no dialog. The QV3 and QV2a read-outs share one dialog and differ only in
// loggerKind.
const std::vector<LoggerEntry>& loggerEntries() {
    static const std::vector<LoggerEntry> list = {
        {"AuslesenQV41", QT_TRANSLATE_NOOP("TFrame_all", "Auslesen QV4"), nullptr, nullptr},
        {"QV31", QT_TRANSLATE_NOOP("TFrame_all", "Auslesen QV3"), "Tfrm_QV3_Auslesen", "QV3"},
        {"QV2a1", QT_TRANSLATE_NOOP("TFrame_all", "Auslesen QV2a"), "Tfrm_QV3_Auslesen", "QV2a"},
        {"QV21", QT_TRANSLATE_NOOP("TFrame_all", "Auslesen QV2"), "TFrm_QV2_Messungen", nullptr},
        {"N2", nullptr, nullptr, nullptr},
        {"ProgrammiereQV41", QT_TRANSLATE_NOOP("TFrame_all", "Programmiere QV4"),
         "Tfrm_QV4_ProgrammierteMessungen", nullptr},
        {"ProgrammiereQV2aQV31", QT_TRANSLATE_NOOP("TFrame_all", "Programmiere QV2a / QV3"),
         "Tfrm_QV3_Programmieren", nullptr},
        {"ProgrammiereQV21", QT_TRANSLATE_NOOP("TFrame_all", "Programmiere QV2"), "Tfrm_QV2_programmieren",
         nullptr},
    };
    return list;
}

// N11 depends on family. The Quenda and the Tollex list their own dialog before the shared
// Tfrm_Kopfdaten, and families without a case get an empty list.
QStringList dialogsOf(const QString& entry, TVkxDeviceType_general family) {
    if (entry == QLatin1String("N11")) {
        switch (family) {
        case G::dtKLV:
            return names({"Tfrm_Kopfdaten"});
        case G::dtQUENDA:
            return names({"TfrmQuendaKopfdaten", "Tfrm_Kopfdaten"});
        case G::dtTOLLEX:
            return names({"Tfrm_Tollex_Kopfdaten", "Tfrm_Kopfdaten"});
        case G::dtSORIK:
            return names({"Tfrm_Sorik_Kopfdaten"});
        default:
            return {};
        }
    }
    // Entries missing from this table, such as N21, N31, the PIN entries and the separators, get
    // an empty list and so work without a dialog.
    static const std::vector<std::pair<const char*, QStringList>> table = {
        {"programmierteMessungen1", {"Tfrm_Tollex_ProgrammierteMessungen"}},
        {"erstelleMen1", {"Tfrm_Tollex_Menue", "Tfrm_Tollex_Menu2"}},
        {"VortanInfotext1", {"TfrmVortanInfo"}},
        {"PelkinInfotext1", {"TfrmVortanInfo"}},
        {"QV4Men1", {"Tfrm_QV4_Menu"}},
        {"Justage", {"TFrm_Sorik_Sensorabgleich"}},
        {"Alarmschwellen_Sorik", {"Tfrm_Sorik_Alarmschwellen"}},
        {"KLVMenpunktefreigebensperren1", {"TfrmKLVMenu"}},
        {"Alarmschwellen_Vortan", {"Tfrm_Vortan_Geraetesetup"}},
        {"estgaseMischgase1", {"TfrmTestgase"}},
        {"Einstellungen1", {"Tfrm_Settings"}},
    };
    // Names in the table are distinct, so at most one row matches.
    for (const auto& [name, dialogs] : table)
        if (entry == QLatin1String(name))
            return dialogs;
    return {};
}

// For example, N11 for a Vortan is true. N11 for a family without dialogs is false. N21 has no
// dialogs and is true. Einstellungen1 is true only when Tfrm_Settings is registered, whatever the
// family.
bool present(const QString& entry, TVkxDeviceType_general family,
             const std::function<bool(const QString& dialog)>& registered) {
    // Head data of the Vortan and the Pelkin is answered by the frame itself.
    if (entry == QLatin1String("N11") && (family == G::dtVORTAN || family == G::dtPELKIN))
        return true;
    const QStringList dialogs = dialogsOf(entry, family);
    if (dialogs.isEmpty())
        return entry != QLatin1String("N11");
    for (const QString& d : dialogs)
        if (registered(d))
            return true;
    return false;
}

// For a Tollex, answer 1 gives its own dialog; 2 to 5, 9 and 10 give Tfrm_Kopfdaten; 6, 7 and 8
// give nothing. For a Quenda, only answer 1 selects the Quenda dialog.
QString headDataDialog(TVkxDeviceType_general family, int typeAnswer) {
    switch (family) {
    case G::dtKLV:
        return typeAnswer == 61 ? QString() : QStringLiteral("Tfrm_Kopfdaten");
    case G::dtQUENDA:
        return typeAnswer == 1 ? QStringLiteral("TfrmQuendaKopfdaten") : QStringLiteral("Tfrm_Kopfdaten");
    case G::dtTOLLEX:
        if (typeAnswer == 1)
            return QStringLiteral("Tfrm_Tollex_Kopfdaten");
        if ((typeAnswer >= 2 && typeAnswer <= 5) || typeAnswer == 9 || typeAnswer == 10)
            return QStringLiteral("Tfrm_Kopfdaten");
        return {};
    case G::dtSORIK:
        return QStringLiteral("Tfrm_Sorik_Kopfdaten");
    default:
        return {};
    }
}

// This differs from the head-data rule in one case: answer 6 does get Tfrm_Tollex_Menu2 here.
QString tollexMenuDialog(int typeAnswer) {
    if (typeAnswer == 1)
        return QStringLiteral("Tfrm_Tollex_Menue");
    if ((typeAnswer >= 2 && typeAnswer <= 6) || typeAnswer == 9 || typeAnswer == 10)
        return QStringLiteral("Tfrm_Tollex_Menu2");
    return {};
}

// "----" is tested first because it also has four characters and would otherwise fall into the
// digit check as Invalid.
PinAnswer classifyPin(const QString& answer) {
    if (answer == QLatin1String("----"))
        return PinAnswer::Off;
    // Exactly four digits 0 to 9: no sign, blank or other number notation reaches the device.
    if (answer.size() != 4)
        return PinAnswer::Invalid;
    // QChar is compared as a UTF-16 code unit, so digits from other scripts fall outside '0'..'9'
    // and are rejected.
    for (QChar c : answer)
        if (c < u'0' || c > u'9')
            return PinAnswer::Invalid;
    return PinAnswer::Valid;
}

bool pinRequired(int klvSubType) {
    return klvSubType == 40 || klvSubType == 41 || klvSubType == 44 || klvSubType == 45;
}

// Each switch comes as an on/off pair writing 1 or 0 to the same address.
const std::vector<ServiceSwitch>& systemTestSwitches() {
    static const std::vector<ServiceSwitch> list = {
        {"CheckJustageEIN1", QT_TRANSLATE_NOOP("TFrame_all", "Kalibriermeldung ein"), 53429, 1,
         QT_TRANSLATE_NOOP("TFrame_all", "Fehler beim Aktivieren der Kalibriermeldung!")},
        {"CheckJustageAUS1", QT_TRANSLATE_NOOP("TFrame_all", "Kalibriermeldung aus"), 53429, 0,
         QT_TRANSLATE_NOOP("TFrame_all", "Fehler beim Deaktivieren der Kalibriermeldung!")},
        {"SYSTEMCHECKEIN1", QT_TRANSLATE_NOOP("TFrame_all", "Systemtest ein"), 53430, 1,
         QT_TRANSLATE_NOOP("TFrame_all", "Fehler beim Aktivieren des Systemtests!")},
        {"SYSTEMCHECKAUS1", QT_TRANSLATE_NOOP("TFrame_all", "Systemtest aus"), 53430, 0,
         QT_TRANSLATE_NOOP("TFrame_all", "Fehler beim Deaktivieren des Systemtests!")},
        {"ServiceDatumEIN1", QT_TRANSLATE_NOOP("TFrame_all", "Servicemeldung ein"), 3982, 1,
         QT_TRANSLATE_NOOP("TFrame_all", "IR-Kommunikationsfehler!")},
        {"ServiceDatumAUS1", QT_TRANSLATE_NOOP("TFrame_all", "Servicemeldung aus"), 3982, 0,
         QT_TRANSLATE_NOOP("TFrame_all", "IR-Kommunikationsfehler!")},
    };
    return list;
}

// Produces 23 × 9 × 3 = 621 values.
std::vector<TestGasValue> testGasTable() {
    struct Limits {
        float concentration, lower, upper;
    };
    static constexpr std::array<Limits, kTestGasSensors> standard = {{{1000, 900, 1100},
                                                                      {50, 44.999f, 55.001f},
                                                                      {100, 95, 105},
                                                                      {2.5f, 2.3f, 2.7f},
                                                                      {20, 18, 22},
                                                                      {150, 138, 162},
                                                                      {25, 21, 29},
                                                                      {15, 14, 16},
                                                                      {10, 8, 12}}};
    std::vector<TestGasValue> values;
    values.reserve(kTestGasBlocks * kTestGasSensors * 3);
    for (int m = 0; m < kTestGasBlocks; ++m) {
        std::array<Limits, kTestGasSensors> block = standard;
        // Sensor 0 keeps the standard 1000 (900..1100) only in blocks 0, 4, 7 and 19. Block 3 gets
        // 10 (5..20), and every other block gets 1000 (0..2500).
        if (m == 3)
            block[0] = {10, 5, 20};
        else if (m != 0 && m != 4 && m != 7 && m != 19)
            block[0] = {1000, 0, 2500};
        // Blocks 8 and 9 also change sensors 2 and 4.
        if (m == 8 || m == 9) {
            block[2] = {60, 55, 65};
            block[4] = {40, 36, 44};
        }
        for (int k = 0; k < kTestGasSensors; ++k) {
            // A sensor entry starts at 600·m + 40 + 60·k, with the lower limit 4 bytes after it
            // and the upper limit 8 bytes after it. For block 2, sensor 3 this gives 1200 + 40 +
            // 180 = 1420, so the values sit at 1420, 1424 and 1428. The largest address is 13728,
            // which fits uint16. Since m is the outer loop and 60·k + 8 stays below 600, the
            // addresses rise steadily.
            const auto start = static_cast<std::uint16_t>(600 * m + 40 + 60 * k);
            values.push_back({start, block[static_cast<std::size_t>(k)].concentration});
            values.push_back(
                {static_cast<std::uint16_t>(start + 4), block[static_cast<std::size_t>(k)].lower});
            values.push_back(
                {static_cast<std::uint16_t>(start + 8), block[static_cast<std::size_t>(k)].upper});
        }
    }
    return values;
}

// Block 8 gives 30 and block 21 gives 95, rising by 5 per block between them. Blocks 1, 3, 6 and
// 22, and any value outside the cases, give 0, meaning the progress does not move.
int testGasProgressAfter(int block) {
    switch (block) {
    case 0:
        return 5;
    case 2:
        return 10;
    case 4:
        return 15;
    case 5:
        return 20;
    case 7:
        return 25;
    default:
        return block >= 8 && block <= 21 ? 30 + 5 * (block - 8) : 0;
    }
}

} // namespace DeviceMenu
