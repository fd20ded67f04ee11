/*
 * Tests the pure helpers behind the device menu and the result list. The helpers cover PIN answers
 * and which sub types ask for a PIN, whether a menu entry exists for a family given the registered
 * dialogs, the generated test-gas register table with its progress steps, and the text each stored
 * result shows. The result-text tests build rows, pass them through ResultList::rows with a
 * TfrmResultNames holder as the key lookup, and keep only the first row's value text. Tests that
 * switch the shown language also set the default QLocale to match, and put German back at the end.
 */
#include "DeviceMenu.h"
#include "ResultList.h"
#include "ShownLanguage.h"
#include "TfrmResultNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using G = TVkxDeviceType_general;
using DeviceMenu::PinAnswer;

TEST(DeviceMenuPin, AnswersAreCheckedBeforeAnythingIsSent) {
    // Only exactly four ASCII digits count as a PIN, leading zeros included. "----" switches the
    // PIN off. Three dashes, signs, spaces, a hex prefix, five digits and full-width digits are
    // all invalid.
    const struct {
        const char* answer;
        PinAnswer expected;
    } cases[] = {
        {"0042", PinAnswer::Valid},    {"9999", PinAnswer::Valid},   {"0000", PinAnswer::Valid},
        {"123", PinAnswer::Invalid},   {"", PinAnswer::Invalid},     {"12a4", PinAnswer::Invalid},
        {"12345", PinAnswer::Invalid}, {"+123", PinAnswer::Invalid}, {" 123", PinAnswer::Invalid},
        {"$0FF", PinAnswer::Invalid},  {"-123", PinAnswer::Invalid}, {"１２３４", PinAnswer::Invalid},
        {"----", PinAnswer::Off},      {"---", PinAnswer::Invalid},
    };
    // The answers are read as UTF-8, so the full-width digits reach classifyPin as non-ASCII
    // characters rather than as digits.
    for (const auto& c : cases)
        EXPECT_EQ(DeviceMenu::classifyPin(QString::fromUtf8(c.answer)), c.expected) << c.answer;
    // Of the sub types tried here, only 40, 41, 44 and 45 require a PIN; 42, 43, 46, 1 and 61 do
    // not.
    for (int sub : {40, 41, 44, 45})
        EXPECT_TRUE(DeviceMenu::pinRequired(sub)) << sub;
    for (int sub : {42, 43, 46, 1, 61})
        EXPECT_FALSE(DeviceMenu::pinRequired(sub)) << sub;
}

// present() asks the predicate whether a dialog name is registered. The set starts empty, so an
// entry that needs a dialog is absent until that dialog is inserted.
TEST(DeviceMenuEntries, DialogEntriesNeedTheirDialog) {
    std::set<QString> registered;
    const auto has = [&registered](const QString& d) { return registered.count(d) > 0; };
    // erstelleMen1 depends on Tfrm_Tollex_Menu2 and only turns present once that name is inserted
    // below.
    EXPECT_FALSE(DeviceMenu::present(QStringLiteral("erstelleMen1"), G::dtTOLLEX, has));
    // N21 needs no dialog and is present with nothing registered.
    EXPECT_TRUE(DeviceMenu::present(QStringLiteral("N21"), G::dtTOLLEX, has));
    // Vortan and Pelkin are told by the frame that head data are not supported.
    EXPECT_TRUE(DeviceMenu::present(QStringLiteral("N11"), G::dtVORTAN, has));
    // For dtTOLLEX, N11 stays absent while no dialog is registered.
    EXPECT_FALSE(DeviceMenu::present(QStringLiteral("N11"), G::dtTOLLEX, has));
    registered.insert(QStringLiteral("Tfrm_Tollex_Menu2"));
    EXPECT_TRUE(DeviceMenu::present(QStringLiteral("erstelleMen1"), G::dtTOLLEX, has));

    // Tollex answers: 6 gets the second device menu but no head data; 7 and 8 get neither.
    EXPECT_EQ(DeviceMenu::tollexMenuDialog(1), QStringLiteral("Tfrm_Tollex_Menue"));
    EXPECT_EQ(DeviceMenu::tollexMenuDialog(6), QStringLiteral("Tfrm_Tollex_Menu2"));
    EXPECT_EQ(DeviceMenu::tollexMenuDialog(7), QString());
    // headDataDialog also answers with an empty name for dtTOLLEX answer 6 and dtKLV 61.
    EXPECT_EQ(DeviceMenu::headDataDialog(G::dtTOLLEX, 6), QString());
    EXPECT_EQ(DeviceMenu::headDataDialog(G::dtTOLLEX, 10), QStringLiteral("Tfrm_Kopfdaten"));
    EXPECT_EQ(DeviceMenu::headDataDialog(G::dtQUENDA, 1), QStringLiteral("TfrmQuendaKopfdaten"));
    EXPECT_EQ(DeviceMenu::headDataDialog(G::dtKLV, 61), QString());
}

namespace {

// memcpy copies the four bytes of the float into an integer without breaking aliasing rules, so
// the exact single-precision pattern can be compared.
std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// Searches linearly by address. A missing address records a non-fatal failure and returns 0, so
// the remaining checks still run.
float at(const std::vector<DeviceMenu::TestGasValue>& table, std::uint16_t address) {
    for (const auto& v : table)
        if (v.address == address)
            return v.value;
    ADD_FAILURE() << "no value at " << address;
    return 0;
}

} // namespace

TEST(TestGasTable, AddressesAndValues) {
    const auto table = DeviceMenu::testGasTable();
    // Asserted first so that front() and back() below are safe to call.
    ASSERT_EQ(table.size(), 621u);
    EXPECT_EQ(table.front().address, 40);
    EXPECT_EQ(table.front().value, 1000.0f);
    EXPECT_EQ(table.back().address, 13728);
    EXPECT_EQ(table.back().value, 12.0f);
    // Strictly increasing addresses also mean no address occurs twice.
    for (std::size_t i = 1; i < table.size(); ++i)
        ASSERT_LT(table[i - 1].address, table[i].address);
    // Block 3 entry 0, blocks 8 and 9 entries 2 and 4, a block with the standard entry 0.
    EXPECT_EQ(at(table, 1800 + 40), 10.0f);
    EXPECT_EQ(at(table, 1800 + 44), 5.0f);
    EXPECT_EQ(at(table, 1800 + 48), 20.0f);
    for (int m : {8, 9}) {
        // For m = 8 the base is 4840 and for m = 9 it is 5440.
        const auto base = static_cast<std::uint16_t>(600 * m + 40);
        EXPECT_EQ(at(table, base + 8), 2500.0f);
        EXPECT_EQ(at(table, base + 120), 60.0f);
        EXPECT_EQ(at(table, base + 128), 65.0f);
        EXPECT_EQ(at(table, base + 240), 40.0f);
        EXPECT_EQ(at(table, base + 244), 36.0f);
    }
    // Address 11444 in block 19 holds 900, while the same offset in block 20, address 12044, holds
    // 0.
    EXPECT_EQ(at(table, 600 * 19 + 44), 900.0f);
    EXPECT_EQ(at(table, 600 * 20 + 44), 0.0f);
    // The odd limits as the nearest singles (bytes FA FE 33 42 and 06 01 5C 42).
    EXPECT_EQ(bitsOf(at(table, 40 + 60 + 4)), 0x4233FEFAu);
    EXPECT_EQ(bitsOf(at(table, 40 + 60 + 8)), 0x425C0106u);

    // A block that reports no progress yields 0, which the if skips.
    std::vector<int> progress;
    for (int m = 0; m < DeviceMenu::kTestGasBlocks; ++m)
        if (const int p = DeviceMenu::testGasProgressAfter(m))
            progress.push_back(p);
    // The checks fit steps of 5 from 5 to 95, but only the first, fifth and last values are
    // checked.
    ASSERT_EQ(progress.size(), 19u);
    EXPECT_EQ(progress.front(), 5);
    EXPECT_EQ(progress[4], 25);
    EXPECT_EQ(progress.back(), 95);
}

namespace {

// Only the family, serial, version and menu are set; every name and value keeps its default.
ResultList::Row row(G family, const char* serial, const char* version, int menu) {
    ResultList::Row r;
    r.family = family;
    r.serialNo = QLatin1String(serial);
    r.swVersion = QLatin1String(version);
    r.menuNumber = menu;
    return r;
}

// The value text of one result through the program's result-text holder; "<none>" when there is no row.
QString shown(ResultList::Row r, int nr, double value, const char* name = "Ergebnis") {
    // nr counts from 1, so result nr goes into slot nr - 1; the caller must keep nr within the
    // arrays.
    r.names[static_cast<std::size_t>(nr - 1)] = QString::fromUtf8(name);
    r.values[static_cast<std::size_t>(nr - 1)] = value;
    const TfrmResultNames holder;
    // The three texts are, in order, shown for a result not executed, yes and no, as the expected
    // "Nicht durchgeführt", "Ja" and "Nein" confirm.
    const auto rows = ResultList::rows(
        r, {QStringLiteral("Nicht durchgeführt"), QStringLiteral("Ja"), QStringLiteral("Nein")},
        [&holder](const QString& key) { return holder.RN(key); });
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.front().second;
}

} // namespace

TEST(ResultListTexts, FamiliesAndEditions) {
    // Which text a result gets, written with English numbers here; the numbers of each language are
    // checked below.
    setShownLanguage(QStringLiteral("en"));
    // The default locale follows the shown language, so the expected numbers use a decimal point.
    QLocale::setDefault(shownLocale());
    // Serial "22XX…" with version "6001…" is a Tollex of edition 2, "CH22…" edition 5.
    const ResultList::Row tollex2 = row(G::dtTOLLEX, "22XX0001", "60010105", 6);
    // A value of -1000 reads as not executed in every family. 6.6 rounds to the code 7, while the
    // code 8 has no entry of its own and falls back to a numbered text.
    const struct {
        ResultList::Row row;
        int nr;
        double value;
        const char* name;
        const char* expected;
    } cases[] = {
        {tollex2, 9, 7, "Rohr", "PE 100 SDR 11"},
        {tollex2, 9, 34, "Rohr", "34.00"},
        {tollex2, 9, 6.6, "Rohr", "PE 100 SDR 11"}, // rounded to the code 7
        {tollex2, 9, 8, "Rohr", "Rohrwerkstoff Nr. 8"},
        // Result 12 is a code in every menu of edition 8, but the holder knows it only where it is one.
        {row(G::dtTOLLEX, "22GN0001", "60010101", 9), 12, 2, "Test", "extern"},
        {row(G::dtTOLLEX, "22GN0001", "60010101", 3), 12, 2, "Test", "2.00"},
        {tollex2, 10, 7, "Druck", "7.00"},
        // Menu 30 counts as menu 21.
        {row(G::dtTOLLEX, "22XX0001", "60010105", 30), 15, 2, "Test", "extern"},
        {row(G::dtTOLLEX, "22XX0001", "60010105", 50), 15, 1, "Test", "intern"},
        {row(G::dtTOLLEX, "22XX0001", "60010105", 51), 15, 1, "Test", "1.00"},
        // Menu 5 result 9 by the version's places 4 to 6: 167 is neither key, a non-number the value too.
        {row(G::dtTOLLEX, "22XX0001", "600167", 5), 9, 3, "Rohr", "3.00"},
        {row(G::dtTOLLEX, "22XX0001", "600abc", 5), 9, 3, "Rohr", "3.00"},
        {row(G::dtTOLLEX, "22XX0001", "60", 5), 9, 3, "Rohr", "3.00"},
        {row(G::dtTOLLEX, "CH220001", "60010101", 4), 29, 3, "Dicht", "Ja"},
        {row(G::dtTOLLEX, "CH220001", "60010101", 4), 29, 0, "Dicht", "Nein"},
        {row(G::dtTOLLEX, "20001", "T1.30", 6), 9, 7, "Rohr", "7.00"}, // edition 1: plain
        // KLV: "SIG…" is sub type 40; menu 121 counts as 21, where result 4 is coded.
        {row(G::dtKLV, "SIG00123", "60030101", 121), 4, 1, "Gas", "Ja"},
        {row(G::dtKLV, "SIG00123", "60030101", 122), 4, 1, "Gas", "1.00"},
        {row(G::dtKLV, "XXX00001", "27011401", 21), 4, 1, "Gas", "1.00"}, // sub type 1: plain
        // Zimba menu 2: result 3 yes/no, result 2 whole, others two decimals; "-" names stay.
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 2), 3, 1, "Dicht", "Ja"},
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 2), 3, 0, "Dicht", "Nein"},
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 2), 3, 5, "Dicht", "<none>"},
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 2), 2, 12.4, "Zeit", "12"},
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 3), 3, 1, "Dicht", "1.00"},
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 3), 1, 4, "-", "4.00"},
        // The other families: two decimals; "---" and "-" hide a result.
        {row(G::dtQUENDA, "21Q001", "Q1.07", 1), 1, 2.345, "Druck", "2.35"},
        {row(G::dtQUENDA, "21Q001", "Q1.07", 1), 1, 2, "---", "<none>"},
        {row(G::dtVORTAN, "23000001", "23010100", 1), 80, 2, "-", "<none>"},
        {row(G::dtVORTAN, "23000001", "23010100", 1), 1, 2, "", "<none>"},
        // Not executed, whatever the family.
        {tollex2, 9, -1000, "Rohr", "Nicht durchgeführt"},
        {row(G::dtZIMBA_handy, "ZH000001", "28010203", 2), 3, -1000, "Dicht", "Nicht durchgeführt"},
        {row(G::dtKLV, "SIG00123", "60030101", 21), 4, -1000, "Gas", "Nicht durchgeführt"},
    };
    // The message carries serial, menu, result and value, so a failing row can be told apart from
    // the others.
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.row, c.nr, c.value, c.name), QString::fromUtf8(c.expected))
            << c.row.serialNo.toStdString() << " menu " << c.row.menuNumber << " result " << c.nr << " = "
            << c.value;
    // Switches back to German so that later tests start from that setting.
    setShownLanguage(QStringLiteral("de"));
    QLocale::setDefault(shownLocale());
}

// German uses a comma and English a point, with no group separator in 1234.50 or 1234,50.
// dtZIMBA_handy result 2 rounds to a whole number: 52.4 becomes 52 and 52.6 becomes 53.
TEST(ResultListTexts, NumbersInTheShownLanguage) {
    const ResultList::Row quenda = row(G::dtQUENDA, "21Q001", "Q1.07", 1);
    const ResultList::Row zimba = row(G::dtZIMBA_handy, "ZH000001", "28010203", 2);
    const struct {
        const char* language;
        ResultList::Row row;
        int nr;
        double value;
        const char* expected;
    } cases[] = {
        {"de", quenda, 1, 12.5, "12,50"},     {"en", quenda, 1, 12.5, "12.50"},
        {"de", quenda, 1, 1234.5, "1234,50"}, {"en", quenda, 1, 1234.5, "1234.50"},
        {"de", quenda, 1, -0.5, "-0,50"},     {"de", zimba, 2, 52.4, "52"},
        {"en", zimba, 2, 52.6, "53"},
    };
    for (const auto& c : cases) {
        // Each case sets its own language and locale, so the order of the cases does not matter.
        setShownLanguage(QString::fromLatin1(c.language));
        QLocale::setDefault(shownLocale());
        EXPECT_EQ(shown(c.row, c.nr, c.value), QString::fromUtf8(c.expected)) << c.language << " " << c.value;
    }
    setShownLanguage(QStringLiteral("de"));
    QLocale::setDefault(shownLocale());
}

TEST(ResultListTexts, KeysOfCodedResults) {
    // The recorder keeps every key it is asked for and always answers "T". The test therefore
    // checks how keys are built, not which text they lead to.
    std::vector<QString> asked;
    const auto record = [&asked](const QString& key) {
        asked.push_back(key);
        return QStringLiteral("T");
    };
    ResultList::Row r = row(G::dtKLV, "XXG00001", "60030101", 117); // sub type 42, menu 17
    // Result 9 is coded in every menu, 0 included.
    EXPECT_EQ(ResultList::klvText(42, 9, r, record), QStringLiteral("T"));
    EXPECT_EQ(asked.back(), QStringLiteral("Kadu2_Menu_17_Result_009_Key_00"));
    // Slot 8 holds result 9, so the key becomes Key_01.
    r.values[8] = 1;
    ResultList::klvText(42, 9, r, record);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), QStringLiteral("Kadu2_Menu_17_Result_009_Key_01"));
    r = row(G::dtTOLLEX, "22XX0001", "60010105", 5);
    // Places 4 to 6 of the version, here 170, go into the key as SW_170; with 165 the key reads
    // SW_u165 instead.
    r.swVersion = QStringLiteral("600170");
    r.values[8] = 21;
    ResultList::tollexText(2, 9, r, record);
    EXPECT_EQ(asked.back(), QStringLiteral("Tollex2_Menu_05_Result_009_SW_170_Key_21"));
    r.swVersion = QStringLiteral("600165");
    ResultList::tollexText(2, 9, r, record);
    EXPECT_EQ(asked.back(), QStringLiteral("Tollex2_Menu_05_Result_009_SW_u165_Key_21"));
    r = row(G::dtTOLLEX, "22GE0001", "60050101", 7);
    // With edition 6 the key takes the GTesp prefix and reads Menu_05, although the row's menu
    // number is 7.
    r.values[38] = 2;
    ResultList::tollexText(6, 39, r, record);
    EXPECT_EQ(asked.back(), QStringLiteral("GTesp_Menu_05_Result_039_Key_02"));
    r = row(G::dtTOLLEX, "22GN0001", "60010101", 3);
    r.values[11] = 1;
    // Edition 8 keys take the TollexNL prefix.
    ResultList::tollexText(8, 12, r, record);
    EXPECT_EQ(asked.back(), QStringLiteral("TollexNL_Menu_03_Result_012_Key_01"));
}
