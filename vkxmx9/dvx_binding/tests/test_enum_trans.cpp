// The vocabulary of the device enumerations: constant names, display names per language (German source texts,
// the shipped English and Austrian translations, German for every other language), value lists and the menu
// rule per device type.
#include "DvxEnumTable.h"
#include "LanguageTexts.h"
#include "TVKX_DVX_ENUM_Trans.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>

namespace {

using E = DvxEnum;
using T = TVKX_DVX_ENUM_Trans;

constexpr int German = 1, English = 3, Italian = 6, Austrian = 10;

// Keeps one LanguageTexts per language number in a function-local static map. The first request
// default-inserts an empty pointer and then builds the texts, so each language is loaded once for
// all tests. The returned reference stays valid because the map node and the unique_ptr outlive
// every test.
const LanguageTexts& language(int number) {
    static std::map<int, std::unique_ptr<LanguageTexts>> loaded;
    auto& texts = loaded[number];
    if (!texts)
        texts = std::make_unique<LanguageTexts>(number);
    return *texts;
}

} // namespace

// Each case gives an enumeration, an ordinal, a language and the expected text. The cases cover
// shipped translations, German shown for languages without a translation, the constant name where
// the vocabulary has no text, and an empty string. They also cover ordinals above 255: 257 is
// 0x101, so its low byte 1 gives the same text as ordinal 1.
TEST(EnumVocabulary, DisplayNamesPerLanguage) {
    struct Case {
        E e;
        unsigned ordinal;
        int language;
        const char* text;
    };
    const Case cases[] = {
        {E::initiator_stateids, 2, German, "Methankonzentration"},
        {E::initiator_stateids, 2, English, "Methane concentration"},
        {E::initiator_stateids, 11, English, "AutoCal bypass closed"}, // English text of the vocabulary
        {E::initiator_stateids, 17, English, "Vacuum measurement for pump test"},
        {E::meas_block, 5, German, "Ergebnisfeld"},
        {E::meas_block, 8, English, "Addition"},
        {E::meas_ch_cfg, 0, English, "MEAS_CH_CFG_MODE"}, // no text at all: the constant name
        {E::meas_ch_cfg, 1, German, "Auflösung der gespeicherten Werte"},
        {E::actuator, 0, German, ""},
        {E::actuator, 2, English, "Magnetic valve 1"},
        {E::dev_mode, 1, English, "Normal"},
        {E::dev_mode, 5, German, "Fehler"},
        {E::gpio_state, 3, German, "Pin als Input mit Pull-Up/Down-Widerstand"},
        {E::meas_event, 3, English, "Zero out of tolerance"},
        {E::meas_event, 4, German, ""},
        {E::meas_result, 1, German, "Dauer Messphase IST"},
        {E::meas_result, 257, English, "Actual meas. time"}, // only the low 8 bits count
        {E::meas_result, 16, English, "Outlet pressure (flowing)"},
        {E::meas_result, 24, German, "SAV obere Abschaltung 3"},
        {E::meas_result, 25, English, "SSV overpressure cut-off 3"},
        {E::meas_result, 26, English, "Start value correction"},
        {E::meas_result, 36, German, "Regeldruckgruppe [%]"},
        {E::meas_result, 46, English, "Sensor error"},
        {E::meas_result, 47, German, "MEAS_RESULT_GROUND_AIR_LOG"},
        {E::meas_result, 69, German, ""},
        {E::meas_result, 91, English, "MEAS_RESULT_INFO_EINERDUNG"},
        {E::menu, 3, English, "Building inspection"},
        {E::menu, 15, English, "Building inspection"},
        {E::menu, 8, German, "Belastungsprüfung"},
        {E::menu, 8, Austrian, "Festigkeitsprüfung"},
        {E::menu, 8, English, "Load test"},
        {E::menu, 14, Austrian, "Festigkeits- und Dichtheitsprüfung"},
        {E::menu, 9, Austrian, "Dichtheitsprüfung"},
        {E::menu, 47, English, "Free pressure test"},
        {E::menu, 53, German, "MENU_PRESSURE_TEST_FREE"},
        {E::sense_state, 2, English, "Channel on without adjustment"},
        {E::meas_header, 3, German, "Menüpunkt"},
        {E::meas_mode, 2, English, "Min/Max envelope curve"},
        {E::meas_phase, 0, German, "Messphase"},
        {E::meas_phase, 7, English, "Measuring phase"},
        {E::meas_phase, 22, English, "Contraction"},
        {E::meas_doc_type, 3, English, "Signature field"},
        {E::evaluations, 5, German, "unbeschränkte Gebrauchsfähigkeit"},
        {E::evaluations, 5, Austrian, "befristete Gebrauchsfähigkeit"},
        {E::evaluations, 6, Austrian, "befristete Gebrauchsfähigkeit"},
        {E::evaluations, 5, English, "Absolute serviceability"},
        {E::evaluations, 7, Austrian, "verminderte Gebrauchsfähigkeit"},
        {E::evaluations, 3, English, "OK"},
        {E::evaluations, 4, Italian, "nicht OK"}, // other languages show German
        {E::service_item, 2, English, "Service date external sensor"},
        {E::service_item, 3, German, "SERVICE_ITEM_MS_DATE"},
        {E::pressure_unit, 7, English, "mWC"},
        {E::pressure_unit, 1, German, "n.v."},
        {E::log_phase_ch_cfg, 2, English, "Meas. interval in milliseconds"},
        {E::sensor_info, 9, German, "Größe des Flashpuffers"},
        {E::sensor_ch_info, 3, English, "Accuracy as a factor of the end value"},
        {E::sensor_ch_info, 5, German, "SENSOR_CH_INFO_EL_NR"},
        {E::calibration_gas, 14, German, "User-Gas im mittleren Bereich"},
        {E::gas, 7, English, "Hydrogen sulphide"},
        {E::pipe_data_elements, 6, German, "Volumen in m^3"},
        {E::cal_result_detail, 7, German, "CAL_RESULT_DETAIL_ERR_SGX"},
        {E::stat_cnt, 24, English, "STAT_CNT_DEBUG_TASK_HWM_WDT"},
        {E::dry_run_time, 2, German, "DRY_RUN_TIME_20"},
        {E::system_error, 6, German, ""},
        {E::system_error, 42, German, "SYSTEM_ERROR_ZRB_EDS_ALARM"},
    };
    // The failure message names the enumeration's number, the ordinal and the language, so a
    // failing row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(T::DisplayName(c.e, c.ordinal, language(c.language)), QString::fromUtf8(c.text))
            << int(c.e) << "/" << c.ordinal << "/" << c.language;
}

// The two-argument GetEnumTrans yields the constant name rather than a display name. An ordinal
// without a constant, such as meas_result 70, yields an empty string. Menu 256 + 26 = 282 keeps
// the low byte 26 and so gives MENU_NONE. The overloads for the C enumeration types behave the
// same way, and sense_state 7 has no constant.
TEST(EnumVocabulary, ConstantNames) {
    EXPECT_EQ(T::GetEnumTrans(E::meas_block, 3), "MEAS_BLOCK_HEADER");
    EXPECT_EQ(T::GetEnumTrans(E::meas_result, 25), "MEAS_RESULT_RT_SAV_P_UPPER_CUTOFF_3");
    EXPECT_EQ(T::GetEnumTrans(E::meas_result, 70), "");
    EXPECT_EQ(T::GetEnumTrans(E::menu, 256 + 26), "MENU_NONE");
    EXPECT_EQ(T::GetEnumTrans(MEAS_CH_CFG_RESOLUTION), "MEAS_CH_CFG_RESOLUTION");
    EXPECT_EQ(T::GetEnumTrans(SENSE_STATE_ON_RAW), "SENSE_STATE_ON_RAW");
    EXPECT_EQ(T::GetEnumTrans(dvx_enum_sense_state_t(7)), "");

    // The table is in the order of DvxEnum and each enumeration ascending, which the lookups rely on.
    const auto table = dvxEnumTable();
    // This size check holds only while system_error is the last value of DvxEnum.
    ASSERT_EQ(table.size(), std::size_t(E::system_error) + 1);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The id at each position equals its index, so an enumeration's entry is found by indexing
        // with its value.
        EXPECT_EQ(std::size_t(table[i].id), i);
        // The check is strict, so a duplicated ordinal fails as well as a descending one.
        for (std::size_t k = 1; k < table[i].constants.size(); ++k)
            EXPECT_LT(table[i].constants[k - 1].ordinal, table[i].constants[k].ordinal) << table[i].name;
    }
}

// The three-argument form gives menu names only for device types 100 and 110; type 120 and type 0
// get "not assigned". Even for those two models, menus 20, 22, 27, 36 and 54 are "not assigned",
// and 54 lies past the last menu, 53. Ordinal 256 + 5 reduces to 5 by its low byte. Menus 47 and
// 53 show their constant names, which serve as German text.
TEST(EnumVocabulary, MenuNamesOnlyForTheDvxModels) {
    const LanguageTexts& de = language(German);
    struct Case {
        unsigned ordinal;
        int deviceType;
        const char* text;
    };
    const Case cases[] = {
        {5, 110, "Prüfung Oberirdisch"},
        {5, 100, "Prüfung Oberirdisch"},
        {256 + 5, 100, "Prüfung Oberirdisch"},
        {5, 120, "not assigned"},
        {5, 0, "not assigned"},
        {20, 100, "not assigned"},
        {22, 110, "not assigned"},
        {27, 100, "not assigned"},
        {36, 100, "not assigned"},
        {54, 100, "not assigned"},
        {47, 100, "MENU_PRESSURE_TEST_FREE"},
        {53, 110, "MENU_PRESSURE_TEST_FREE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::GetEnumTrans(c.ordinal, c.deviceType, de), QString::fromUtf8(c.text)) << c.ordinal;
    // Menu 0 has a shipped English name.
    EXPECT_EQ(T::GetEnumTrans(0, 100, language(English)), "Confined space entry");
}

// MenuName shows a stored name in the language given when that name is the kind's text in some
// language. For example, Austrian "Festigkeitsprüfung" stored for menu 8 is shown in English as
// "Load test". A name not belonging to the same menu, a menu without a constant, an ordinal
// outside 0..255, a negative menu and an empty name are returned unchanged.
TEST(EnumVocabulary, MeasurementKindsInTheLanguageShownWhateverTheyWereStoredIn) {
    struct Case {
        std::int64_t menu;
        const char* stored;
        int language;
        const char* shown;
    };
    const Case cases[] = {
        {7, "Gebrauchsfähigkeit Express", English, "Serviceability test FAST"},
        {7, "Serviceability test FAST", German, "Gebrauchsfähigkeit Express"},
        {7, "Gebrauchsfähigkeit Express", Italian, "Gebrauchsfähigkeit Express"},
        {8, "Festigkeitsprüfung", English, "Load test"}, // stored by an Austrian read
        {8, "Load test", Austrian, "Festigkeitsprüfung"},
        {47, "MENU_PRESSURE_TEST_FREE", English, "Free pressure test"}, // a German text like a constant's
        // A name that is not the kind's, the kind's name of another kind, a menu without constant, a number
        // beyond a menu ordinal and no name at all stay as they are.
        {7, "Hausanschluss Nord", English, "Hausanschluss Nord"},
        {7, "Belastungsprüfung", English, "Belastungsprüfung"},
        {20, "Gebrauchsfähigkeit Express", English, "Gebrauchsfähigkeit Express"},
        {256 + 7, "Gebrauchsfähigkeit Express", English, "Gebrauchsfähigkeit Express"},
        {-1, "Gebrauchsfähigkeit Express", English, "Gebrauchsfähigkeit Express"},
        {7, "", English, ""},
    };
    // Each row prints its menu, stored text and language on failure.
    for (const Case& c : cases)
        EXPECT_EQ(T::MenuName(c.menu, QString::fromUtf8(c.stored), language(c.language)),
                  QString::fromUtf8(c.shown))
            << c.menu << "/" << c.stored << "/" << c.language;
}

// For device type 100, each named list must hold every ordinal from first to last in ascending
// order. For example, meas_result runs from 1 to 91, which gives 91 items, and the item at index i
// has ordinal 1 + i.
TEST(EnumVocabulary, ValueListsByName) {
    const LanguageTexts& de = language(German);
    struct Case {
        const char* name;
        int first;
        int last;
    };
    const Case cases[] = {
        {"actuator", 1, 4},
        {"dev_mode", 0, 8},
        {"evaluations", 1, 11},
        {"gpio_state", 1, 14},
        {"initiator_stateids", 0, 17},
        {"meas_block", 0, 9},
        {"meas_ch_cfg", 0, 1},
        {"meas_doc_type", 1, 4},
        {"meas_event", 0, 5},
        {"meas_header", 0, 3},
        {"meas_mode", 0, 5},
        {"meas_phase", 0, 22},
        {"meas_result", 1, 91},
        {"menu", 0, 53},
        {"pressure_unit", 1, 9},
        {"sense_state", 0, 2},
        {"service_item", 1, 3},
    };
    for (const Case& c : cases) {
        const auto list = T::GetEnumValueListByName(100, QString::fromLatin1(c.name), de);
        ASSERT_TRUE(list.has_value()) << c.name;
        // The size check together with the per-index ordinal check rules out gaps as well as extra
        // items.
        ASSERT_EQ(int(list->size()), c.last - c.first + 1) << c.name;
        for (int i = 0; i < int(list->size()); ++i)
            EXPECT_EQ((*list)[std::size_t(i)].ordinal, c.first + i) << c.name;
    }

    // Collects the ordinals whose text equals the given text. It is used both for empty display
    // texts and for "not assigned" menus.
    const auto emptyAt = [](const std::vector<EnumListItem>& list, const QString& text) {
        std::vector<int> ordinals;
        for (const EnumListItem& item : list)
            if (item.text == text)
                ordinals.push_back(item.ordinal);
        return ordinals;
    };
    const auto events = T::GetEnumValueListByName(100, "meas_event", de);
    // meas_event starts at ordinal 0, so index 3 is ordinal 3.
    EXPECT_EQ(emptyAt(*events, ""), (std::vector<int>{4, 5}));
    EXPECT_EQ((*events)[3].text, "Nullpunkt außerhalb der Toleranz");
    const auto results = T::GetEnumValueListByName(100, "meas_result", de);
    // meas_result starts at 1, so index 0 is ordinal 1. The empty texts are not contiguous: 72 and
    // 73 have text.
    EXPECT_EQ(emptyAt(*results, ""), (std::vector<int>{69, 70, 71, 74, 75, 76, 77}));
    EXPECT_EQ((*results)[0], (EnumListItem{"Dauer Messphase IST", 1}));
    // For device type 110 exactly four menus are unassigned. Index 26 is ordinal 26 because the
    // menu list starts at 0.
    const auto menus = T::GetEnumValueListByName(110, "menu", de);
    EXPECT_EQ(emptyAt(*menus, "not assigned"), (std::vector<int>{20, 22, 27, 36}));
    EXPECT_EQ((*menus)[26].text, "Hauptmenü");
    // Device type 120 gets all 54 menus, ordinals 0 to 53, as "not assigned".
    const auto otherDevice = T::GetEnumValueListByName(120, "menu", de);
    EXPECT_EQ(emptyAt(*otherDevice, "not assigned").size(), 54u);

    // Every list is translated with the language given.
    EXPECT_EQ((*T::GetEnumValueListByName(100, "evaluations", language(Austrian)))[4].text,
              "befristete Gebrauchsfähigkeit");
    // meas_block starts at 0, so index 1 is ordinal 1.
    EXPECT_EQ((*T::GetEnumValueListByName(100, "meas_block", language(English)))[1].text, "End");

    // Names are exact; enumerations without a list have none.
    for (const char* name : {"MEAS_BLOCK", "Meas_Block", "meas_block ", "", "gas", "system_error", "unknown"})
        EXPECT_FALSE(T::GetEnumValueListByName(100, QString::fromLatin1(name), de).has_value()) << name;
}

// A default-constructed LanguageTexts follows whatever translator the application has installed.
// The same object is checked before, during and after installation of the English translator,
// without being rebuilt.
TEST(EnumVocabulary, FollowsTheProgramLanguageByDefault) {
    // argc must outlive the QCoreApplication, which keeps a reference to it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const LanguageTexts program;
    EXPECT_EQ(T::DisplayName(E::dev_mode, 0, program), "Unbekannt");
    QTranslator english;
    // The .qm file is looked up in the translations directory next to the test executable.
    ASSERT_TRUE(english.load(QCoreApplication::applicationDirPath() + "/translations/dvx_binding_en.qm"));
    QCoreApplication::installTranslator(&english);
    EXPECT_EQ(T::DisplayName(E::dev_mode, 0, program), "Unknown");
    QCoreApplication::removeTranslator(&english);
    // After removal the German source text returns, so the translator is consulted on every call.
    EXPECT_EQ(T::DisplayName(E::dev_mode, 0, program), "Unbekannt");
}
