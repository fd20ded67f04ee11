// The result-text holder against its users: every key the details page's result list and the Tollex decoder
// ask for has a text in German and in English, or (for a result that carries no code in that menu) the list
// shows the value itself.
#include "ResultList.h"
#include "TfrmResultNames.h"
#include "TollexReadout.h"

#include <AppFolders.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using G = TVkxDeviceType_general;

// The coded results of the devices: key stem and the codes that carry a text.
struct Coded {
    const char* stem;
    // Codes are written into keys as two digits, so 7 gives "_Key_07".
    std::vector<int> codes;
};

// Inclusive at both ends, and empty when from is above to.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// The reference for both tests. The holder must hold exactly these keys besides the fixed ids, and
// the result list must ask for each of them; menu 7 takes 1 to 5 and 27 to 33.
std::vector<Coded> codedResults() {
    std::vector<int> tollex7 = range(1, 5);
    for (int v : range(27, 33))
        tollex7.push_back(v);
    return {
        {"Tollex2_Menu_05_Result_009_SW_u165", range(1, 21)},
        {"Tollex2_Menu_05_Result_009_SW_170", range(1, 21)},
        {"Tollex2_Menu_06_Result_009", range(1, 33)},
        {"Tollex2_Menu_07_Result_008", tollex7},
        {"Tollex2_Menu_08_Result_033", {1, 2}},
        {"Tollex2_Menu_09_Result_033", {1, 2}},
        {"Tollex2_Menu_16_Result_015", {1, 2}},
        {"Tollex2_Menu_17_Result_030", {1, 2}},
        {"Tollex2_Menu_18_Result_039", {1, 2}},
        {"Tollex2_Menu_21_Result_015", {1, 2}},
        {"Tollex2_Menu_14_Result_009", range(1, 7)},
        {"Tollex2_Menu_15_Result_008", range(1, 16)},
        {"TollexNL_Menu_09_Result_011", {1, 2}},
        {"TollexNL_Menu_09_Result_012", {1, 2}},
        {"TollexNL_Menu_09_Result_032", {1, 2}},
        {"TollexNL_Menu_09_Result_033", {1, 2}},
        {"TollexNL_Menu_11_Result_011", {1, 2}},
        {"TollexNL_Menu_11_Result_012", {1, 2}},
        {"TollexNL_Menu_11_Result_033", {1, 2}},
        {"TollexNL_Menu_21_Result_015", {1, 2}},
        {"TollexCH_Menu_04_Result_028", {1, 2}},
        {"TollexCH_Menu_04_Result_029", {0}},
        {"Kadu1_Menu_21_Result_004", {0, 1}},
        {"Kadu1_Menu_21_Result_005", {1, 2}},
        {"Kadu1_Menu_23_Result_005", {1, 2}},
        {"Kadu2_Menu_16_Result_004", {1, 2}},
        {"Kadu2_Menu_16_Result_005", {0, 1}},
        {"Kadu2_Menu_17_Result_004", {1, 2}},
        {"Kadu2_Menu_17_Result_005", {1, 2}},
        {"Kadu2_Menu_17_Result_009", {0, 1}},
        {"Kadu2_Menu_18_Result_005", {1, 2}},
        {"Kadu2_Menu_18_Result_009", {1, 2}},
        {"Kadu2_Menu_18_Result_010", {0, 1}},
        {"GTesp_Menu_05_Result_039", {0, 1, 2}},
    };
}

class ResultTexts : public ::testing::Test {
protected:
    // Translators need an application object, so one is made for the whole suite and kept. argc
    // and argv are static because the application keeps referring to them.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "result_texts";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    // Runs `body` with the English texts installed.
    template <typename Body> void inEnglish(Body body) {
        // The translator lives only for the call and is removed before it goes out of scope; if
        // loading fails, the ASSERT returns before anything is installed.
        QTranslator english;
        ASSERT_TRUE(english.load(AppFolders::programFile(QStringLiteral("translations/legacy_readout_en.qm"))));
        QCoreApplication::installTranslator(&english);
        body();
        QCoreApplication::removeTranslator(&english);
    }
    // RN gives the text of an id in the language installed at the time of the call, and an empty
    // text for an id it does not hold.
    const TfrmResultNames holder{};
};

TEST_F(ResultTexts, EveryCodedResultAndFixedIdHasAGermanAndAnEnglishText) {
    std::vector<QString> ids = {QStringLiteral("TollexCH_DeviceName"), QStringLiteral("TollexCH_Menu_04_Name"),
                                QStringLiteral("TollexCH_Menu_04_Result_029_Key_else")};
    for (const Coded& c : codedResults())
        for (int v : c.codes)
            ids.push_back(QLatin1String(c.stem) + QStringLiteral("_Key_%1").arg(v, 2, 10, QLatin1Char('0')));
    // Names and units of the Swiss menu point 4 use the result index as three digits, from 0 up to
    // kTollexCHMenu04Results - 1.
    for (int k = 0; k < TfrmResultNames::kTollexCHMenu04Results; ++k)
        for (const char* part : {"_Name", "_Unit"})
            ids.push_back(QStringLiteral("TollexCH_Menu_04_Result_%1").arg(k, 3, 10, QLatin1Char('0')) +
                          QLatin1String(part));
    std::map<QString, QString> german;
    for (const QString& id : ids) {
        german[id] = holder.RN(id);
        EXPECT_FALSE(german[id].isEmpty()) << id.toStdString();
    }
    // The holder holds these ids and no others.
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), ids.size());
    const QStringList held = TfrmResultNames::ids();
    EXPECT_EQ(std::set<QString>(held.begin(), held.end()), std::set<QString>(ids.begin(), ids.end()));

    EXPECT_EQ(german["Tollex2_Menu_06_Result_009_Key_07"], QStringLiteral("PE 100 SDR 11"));
    EXPECT_EQ(german["Tollex2_Menu_06_Result_009_Key_08"], QStringLiteral("Rohrwerkstoff Nr. 8"));
    EXPECT_EQ(german["TollexCH_Menu_04_Result_001_Name"], QStringLiteral("Durchmesser Rohr 1"));
    EXPECT_EQ(german["TollexCH_Menu_04_Result_001_Unit"], QStringLiteral("mm"));
    EXPECT_EQ(german["TollexCH_Menu_04_Result_029_Key_00"], QStringLiteral("Nein"));
    EXPECT_EQ(german["TollexCH_Menu_04_Result_029_Key_else"], QStringLiteral("Ja"));
    EXPECT_EQ(german["GTesp_Menu_05_Result_039_Key_00"], QStringLiteral("-"));
    EXPECT_EQ(german["Tollex2_Menu_21_Result_015_Key_01"], QStringLiteral("intern"));
    EXPECT_EQ(german["TollexCH_DeviceName"], QStringLiteral("Nurevan Tollex"));

    inEnglish([&] {
        // Texts that read the same in both languages: names, signs and units.
        const QRegularExpression same(QStringLiteral("^(-|mm|PE 100 SDR 11|Nurevan Tollex)$"));
        for (const QString& id : ids) {
            const QString english = holder.RN(id);
            EXPECT_FALSE(english.isEmpty()) << id.toStdString();
            // Apart from the texts that read the same in both languages, every English text must
            // differ from the German one, which shows a translation was found.
            if (!same.match(german[id]).hasMatch()) {
                EXPECT_NE(english, german[id]) << id.toStdString();
            }
        }
        EXPECT_EQ(holder.RN(QStringLiteral("Tollex2_Menu_05_Result_009_SW_170_Key_21")),
                  QStringLiteral("Pipe material no. 21"));
        EXPECT_EQ(holder.RN(QStringLiteral("TollexCH_Menu_04_Result_029_Key_else")), QStringLiteral("Yes"));
        EXPECT_EQ(holder.RN(QStringLiteral("Kadu2_Menu_18_Result_010_Key_00")), QStringLiteral("No"));
    });
    // Code 34 lies beyond menu 6's range of 1 to 33 and has no text.
    EXPECT_TRUE(holder.RN(QStringLiteral("Tollex2_Menu_06_Result_009_Key_34")).isEmpty());
}

TEST_F(ResultTexts, EveryKeyTheResultListAsksForHasATextOrShowsTheValue) {
    std::set<QString> codedKeys;
    for (const Coded& c : codedResults())
        for (int v : c.codes)
            codedKeys.insert(QLatin1String(c.stem) + QStringLiteral("_Key_%1").arg(v, 2, 10, QLatin1Char('0')));
    std::set<QString> asked;
    int plainShown = 0;
    // text is a tollexText or klvText call. The callback records the key it asks for and answers
    // with the holder's text, so each call shows which key, if any, was used.
    const auto walk = [&](auto text, const std::vector<int>& menus) {
        ResultList::Row row;
        for (int menu : menus) {
            row.menuNumber = menu;
            // Places 4 to 6 of the version choose the pipe-material list of menu point 5.
            const std::vector<const char*> versions =
                menu == 5 ? std::vector<const char*>{"60016501", "60016701", "60017001"}
                          : std::vector<const char*>{"60010101"};
            for (const char* version : versions) {
                row.swVersion = QLatin1String(version);
                for (int nr = 1; nr <= ResultList::kResults; ++nr) {
                    // Values from -1 to 34 reach past every code range at both ends.
                    for (int v = -1; v <= 34; ++v) {
                        row.values[static_cast<std::size_t>(nr - 1)] = v;
                        QString key;
                        // No key means the value shown with two decimals, for example -1 as
                        // "-1.00". A coded key or a "_Key_else" key must show the holder's text,
                        // and any other key must show the value.
                        const QString shown = text(nr, row, [&](const QString& k) {
                            key = k;
                            return holder.RN(k);
                        });
                        if (key.isEmpty()) {
                            EXPECT_EQ(shown, QString::number(v, 'f', 2));
                            continue;
                        }
                        asked.insert(key);
                        if (codedKeys.count(key) || key.endsWith(QLatin1String("_Key_else"))) {
                            EXPECT_FALSE(shown.isEmpty()) << key.toStdString();
                            EXPECT_EQ(shown, holder.RN(key)) << key.toStdString();
                        } else {
                            // A value that is no code of this result in this menu: the value itself.
                            EXPECT_EQ(shown, QString::number(v, 'f', 2)) << key.toStdString();
                            ++plainShown;
                        }
                    }
                    // Each result is set on its own and put back to 0, so later result numbers see
                    // every other value at zero.
                    row.values[static_cast<std::size_t>(nr - 1)] = 0;
                }
            }
        }
    };
    std::vector<int> tollexMenus = range(0, 55);
    // Every edition from 0 to 10 walks all menus from 0 to 55.
    for (int edition = 0; edition <= 10; ++edition)
        walk([edition](int nr, const ResultList::Row& r,
                       const ResultList::KeyText& k) { return ResultList::tollexText(edition, nr, r, k); },
             tollexMenus);
    // Menu numbers above 100 count from 100.
    std::vector<int> klvMenus = range(0, 30);
    for (int m : {116, 117, 118, 121, 123})
        klvMenus.push_back(m);
    // Each KLV sub type walks the same menus.
    for (int subType : {1, 40, 41, 42, 43, 44, 45, 46, 61})
        walk([subType](int nr, const ResultList::Row& r,
                       const ResultList::KeyText& k) { return ResultList::klvText(subType, nr, r, k); },
             klvMenus);
    // The list reaches every coded result the holder has a text for (the "-" of the external test's code 0
    // excepted: the list shows that result by its text only for the codes 1 and 2).
    for (const QString& key : codedKeys) {
        if (key != QLatin1String("GTesp_Menu_05_Result_039_Key_00")) {
            EXPECT_TRUE(asked.count(key)) << key.toStdString();
        }
    }
    // At least one key outside the coded list must have shown its value, so that branch is really
    // reached.
    EXPECT_GT(plainShown, 0);
}

TEST_F(ResultTexts, TheSwissMenuPointFourNamesItsThirtyResults) {
    // Indexes from the count of named results up to 79 must give no name.
    for (int k = 0; k < 80; ++k) {
        const QString name = tollexResultName(TTollexType::mmCH, QStringLiteral("60010101"), 4, k, holder);
        if (k < TfrmResultNames::kTollexCHMenu04Results)
            EXPECT_FALSE(name.isEmpty()) << k;
        else
            EXPECT_TRUE(name.isEmpty()) << k;
    }
    EXPECT_EQ(tollexResultName(TTollexType::mmCH, QStringLiteral("60010101"), 4, 1, holder),
              QStringLiteral("Durchmesser Rohr 1"));
    // Index 0 gives "Ergebnis 1" rather than the name that index 1 gives.
    EXPECT_EQ(tollexResultName(TTollexType::mmCH, QStringLiteral("60010101"), 4, 0, holder),
              QStringLiteral("Ergebnis 1"));
    inEnglish([&] {
        EXPECT_EQ(tollexResultName(TTollexType::mmCH, QStringLiteral("60010101"), 4, 1, holder),
                  QStringLiteral("Diameter of pipe 1"));
    });
}

} // namespace

// Names of the program's German lists follow the language shown, at the read and for measurements stored in
// German; names of the Dutch editions' lists and of the devices stay as they are.
TEST_F(ResultTexts, ProgramNamesFollowTheLanguageDeviceNamesStay) {
    // The German name of the mm2 list turns English when the English texts are installed, while
    // the Dutch edition's name stays Dutch.
    EXPECT_EQ(tollexResultName(TTollexType::mm2, QStringLiteral("20010101"), 4, 0, holder),
              QStringLiteral("Startdruck"));
    inEnglish([&] {
        EXPECT_EQ(tollexResultName(TTollexType::mm2, QStringLiteral("20010101"), 4, 0, holder),
                  QStringLiteral("Start pressure"));
        EXPECT_EQ(tollexResultName(TTollexType::mmNL, QStringLiteral("20010101"), 8, 0, holder),
                  QStringLiteral("Begindruk"));
        // Every name of the German lists has its English text.
        for (const char* list : {"tollex_base", "tollex_gt", "tollex_gtesp", "tollex_at"}) {
            QFile file(QStringLiteral(":/names/%1.txt").arg(QLatin1String(list)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << list;
            // Lines of the form name=text are checked. Lines starting with ';', lines without '='
            // and lines whose text is empty are skipped, and every other text must change in
            // English.
            for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
                const qsizetype eq = line.indexOf(u'=');
                if (line.startsWith(u';') || eq < 0 || line.mid(eq + 1).trimmed().isEmpty())
                    continue;
                const QString name = line.mid(eq + 1).trimmed();
                EXPECT_NE(shownResultName(name), name) << list << ": " << name.toStdString();
            }
        }
        // Stored with a measurement read in German.
        EXPECT_EQ(shownResultName(QStringLiteral("maximal erreichter Wert")), QStringLiteral("maximum value reached"));
        EXPECT_EQ(shownResultName(QStringLiteral("45 % UEG nach x Sek.")), QStringLiteral("45 % LEL after x sec."));
        EXPECT_EQ(shownResultName(QStringLiteral("Enddruck")), QStringLiteral("End pressure"));
        // A name that no list holds, German or Dutch, comes back unchanged.
        EXPECT_EQ(shownResultName(QStringLiteral("Hausanschluss Meier")), QStringLiteral("Hausanschluss Meier"));
        EXPECT_EQ(shownResultName(QStringLiteral("Einddruk")), QStringLiteral("Einddruk"));
    });
}
