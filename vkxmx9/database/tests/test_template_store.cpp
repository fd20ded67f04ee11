/*
 * Tests the template layer in four ways: recognising template blobs as this program's own or as
 * foreign, splitting shipped system-template file names, deciding which names the menus offer, and
 * storing templates as rows of the Reports table through TemplateStore. The store tests run once
 * per database provider through the parameterised ProviderFixture. They read and change the
 * Reports table directly with its sql and scalar helpers. Import tests write shipped-looking files
 * into a temporary folder, run SystemTemplates::import on it, and compare the resulting rows as
 * joined strings.
 */
#include "AppFolders.h"
#include "DatabaseError.h"
#include "TemplateStore.h"

#include "tests/ProviderFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using dbtest::ProviderFixture;

namespace {

// Fails the current test when the file cannot be opened; a gtest ASSERT in a void helper only
// returns from the helper, so the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A chart must survive toBlob/fromBlob with title, tables, fields and colours intact. An empty
// blob must count as Empty. A blob with another format name, a higher version or an unknown type
// must count as Foreign and give no chart.
TEST(TemplateDocument, OwnDocumentsAreReadAndEverythingElseIsKeptAsForeign) {
    ChartTemplate chart;
    chart.title = "Druckverlauf";
    // The second series leaves label and colour empty, so the round trip is checked with partly
    // empty entries.
    chart.series = {ChartSeriesSpec{0, "AD0", "Druck", "#ff0000", {}}, ChartSeriesSpec{3, "AD2", "", "", {}}};
    const std::optional<ChartTemplate> back = ChartTemplate::fromBlob(chart.toBlob());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Druckverlauf");
    ASSERT_EQ(back->series.size(), 2);
    EXPECT_EQ(back->series[1].table, 3);
    EXPECT_EQ(back->series[1].field, "AD2");
    EXPECT_EQ(back->series[0].color, "#ff0000");
    EXPECT_EQ(TemplateDocument::fromBlob(chart.toBlob()).type, TemplateDocument::Type::Chart);

    EXPECT_EQ(TemplateDocument::fromBlob({}).kind, TemplateDocument::Kind::Empty);
    // Uses this program's own format name but a version above the known one, so it is expected to
    // be kept as foreign, not parsed.
    const QByteArray newer = R"({"format":"MX9-Template","version":99,"type":"chart"})";
    // The binary sample is built with an explicit length so its embedded zero bytes stay part of
    // the data.
    for (const QByteArray& foreign :
         {QByteArray("TPF0\x0bTDBChart\x00\x01", 14), QByteArray("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage"),
          QByteArray(R"({"format":"other","version":1,"type":"chart"})"), newer,
          QByteArray(R"({"format":"MX9-Template","version":1,"type":"table"})")}) {
        EXPECT_EQ(TemplateDocument::fromBlob(foreign).kind, TemplateDocument::Kind::Foreign)
            << foreign.data();
        // Each blob that TemplateDocument calls foreign must also give no ChartTemplate.
        EXPECT_FALSE(ChartTemplate::fromBlob(foreign));
    }
    // A report document is not a chart.
    EXPECT_FALSE(ChartTemplate::fromBlob(TemplateDocument::toBlob(TemplateDocument::Type::Report, {})));
}

// Parsing splits "type#text##number.ext". The text is upper-cased, so "sys_Druck" becomes
// "SYS_DRUCK". The number becomes info, 3 or 12 here. Each refused name throws DatabaseError.
TEST(SystemTemplateFileName, TypeTextAndNumberAreTakenApart) {
    const auto f = SystemTemplates::FileName::parse("Vortan#SYS_Standard##3.FRIM");
    EXPECT_EQ(f.type, "Vortan");
    EXPECT_EQ(f.text, "SYS_STANDARD");
    EXPECT_EQ(f.info, 3);
    EXPECT_EQ(SystemTemplates::FileName::parse("Vortan_CHART#sys_Druck##12.FCIM").text, "SYS_DRUCK");
    // A "." inside the type or text part cuts the number part short; no number, no "##": all refused.
    for (const char* bad : {"Vor.tan#SYS_A##3.FRIM", "Vortan#SYS.A##3.FRIM", "Vortan#SYS_A##.FRIM",
                            "Vortan#SYS_A#3.FRIM", "Vortan#SYS_A##x3.FRIM"})
        EXPECT_THROW(SystemTemplates::FileName::parse(bad), DatabaseError) << bad;
}

// For ordinary users the cases expect edit refused for "SYSTEM" and for the two-letter names.
// Report editors may edit "SYSTEM" but still not the two-letter names. The chart checks show that
// only an upper-case "SYS_" blocks deletion, while editing is refused for "sys_Druck" and "Sys" as
// well.
TEST(TemplateRules, EditDeleteAndDefaultKeys) {
    struct Case {
        const char* name;
        bool edit;
        bool editAsReportEditor;
    };
    for (const Case& c : {Case{"SYSTEM", false, true}, Case{"sys1", true, true}, Case{"AB", false, false},
                          Case{"ABC", true, true}, Case{"SY", false, false}}) {
        EXPECT_EQ(TemplateRules::offersEdit(c.name, false), c.edit) << c.name;
        EXPECT_EQ(TemplateRules::offersEdit(c.name, true), c.editAsReportEditor) << c.name;
    }
    EXPECT_FALSE(TemplateRules::chartDeletable("SYS_Druck"));
    EXPECT_TRUE(TemplateRules::chartDeletable("sys_Druck"));
    EXPECT_TRUE(TemplateRules::chartDeletable("SYSDruck"));
    EXPECT_FALSE(TemplateRules::chartEditable("sys_Druck"));
    EXPECT_FALSE(TemplateRules::chartEditable("Sys"));
    EXPECT_TRUE(TemplateRules::chartEditable("Druck"));
    EXPECT_EQ(TemplateRules::defaultPrintKey("Vortan", 3), "Vortan_3");
    EXPECT_EQ(TemplateRules::defaultChartKey("Vortan", 3), "Vortan3");
}

// Export specifications come from files named "<name>.EXP-<type key>". Only "Kunden" and "Alles"
// match the key; the file for another key, the one without a suffix and the one with an empty name
// are skipped. Building twice checks that a second build gives the same lists.
TEST(TemplateMenus, EntriesPerTemplateAndExportSpecification) {
    QTemporaryDir folder;
    for (const char* f :
         {"Kunden.EXP-Vortan", "Alles.EXP-Vortan", "Fremd.EXP-KLV", "Vortan.EXP", ".EXP-Vortan"})
        writeFile(folder.path() + "/" + f, "x");
    const QStringList reports = {"SYSTEM", "sys1", "AB", "Bericht"};
    const TemplateMenuEntries once =
        TemplateMenuEntries::build(reports, {"SYS_Druck", "Eigen"}, folder.path(), "Vortan", false);
    const TemplateMenuEntries twice =
        TemplateMenuEntries::build(reports, {"SYS_Druck", "Eigen"}, folder.path(), "Vortan", false);
    for (const TemplateMenuEntries* e : {&once, &twice}) {
        EXPECT_EQ(e->print, reports);
        EXPECT_EQ(e->copy, reports);
        EXPECT_EQ(e->exportTo, reports);
        EXPECT_EQ(e->setDefault, reports);
        EXPECT_EQ(e->remove, reports);
        // Only the names that TemplateRules::offersEdit accepts for ordinary users remain,
        // matching the cases of the rules test.
        EXPECT_EQ(e->edit, QStringList({"sys1", "Bericht"}));
        EXPECT_EQ(e->charts, QStringList({"SYS_Druck", "Eigen"}));
        // Sorted before comparing because the order of the directory listing is not fixed.
        QStringList specs = e->exportSpecs;
        specs.sort();
        EXPECT_EQ(specs, QStringList({"Alles", "Kunden"}));
    }
}

class TemplateStoreTest : public ProviderFixture {
protected:
    // Gives "Text|Info|Report" for each row of the given type, ordered by Text and joined with ",
    // ". COALESCE turns a NULL Info into an empty part.
    QString rows(const QString& type) {
        // Type compared exactly here, also on the server whose comparisons ignore case.
        QSqlQuery q = sql("SELECT Type, Text, COALESCE(Info, ''), Report FROM Reports ORDER BY Text");
        QStringList list;
        while (q.next())
            if (q.value(0).toString() == type)
                list << q.value(1).toString() + "|" + q.value(2).toString() + "|" +
                            QString::fromLatin1(q.value(3).toByteArray());
        return list.join(", ");
    }
};

// The fixture's start-up has already imported one SYS_STANDARD report and one chart per key. The
// chart's info "2" is the number carried by its shipped file name.
TEST_P(TemplateStoreTest, StartUpImportsTheShippedSystemTemplates) {
    for (const char* key : {"Vortan", "KLV", "ZimbaHANDY"}) {
        TemplateStore reports(*dm, key, TemplateStore::Kind::Report);
        TemplateStore charts(*dm, key, TemplateStore::Kind::Chart);
        EXPECT_EQ(reports.names(), QStringList{"SYS_STANDARD"}) << key;
        EXPECT_EQ(charts.names(), QStringList{"SYS_STANDARD"}) << key;
        EXPECT_EQ(TemplateDocument::fromBlob(reports.find("SYS_STANDARD")->report).type,
                  TemplateDocument::Type::Report);
        EXPECT_TRUE(ChartTemplate::fromBlob(charts.find("SYS_STANDARD")->report));
        EXPECT_EQ(charts.find("SYS_STANDARD")->info, "2");
    }
}

// A database that holds the templates of the previous release takes the changed ones at the next import:
// the shipped files carry a greater number (a family's own template one more than the general one).
TEST_P(TemplateStoreTest, ShippedReportTemplatesReplaceThoseOfThePreviousRelease) {
    // Lowers the stored numbers and marks the content "old", so shipped files with greater numbers
    // must overwrite these rows.
    sql("UPDATE Reports SET Info = '4', Report = 'old' WHERE Text = 'SYS_STANDARD' AND Type IN ('KLV', "
        "'ZimbaHANDY')");
    sql("UPDATE Reports SET Info = '5', Report = 'old' WHERE Text = 'SYS_STANDARD' AND Type = 'Sorik'");
    // Returns 0 when nothing fails; the faulty-file test below gets 1.
    EXPECT_EQ(SystemTemplates::import(*dm, AppFolders::programFile(QStringLiteral("SysReports"))), 0);
    for (const char* key : {"KLV", "ZimbaHANDY", "Sorik"}) {
        const auto row = TemplateStore(*dm, key, TemplateStore::Kind::Report).find("SYS_STANDARD");
        ASSERT_TRUE(row) << key;
        const QString text = QString::fromUtf8(row->report);
        EXPECT_TRUE(text.contains("\"hideEmptyLines\": true")) << key;
        // The Zimba's print names the device as the user knows it, not by its key.
        EXPECT_EQ(text.contains("Gerät: Zimba handy plus"), QLatin1String(key) == "ZimbaHANDY") << key;
    }
}

// Seeds one row per comparison case: equal number, lower number stored under a lower-case type and
// text, NULL info, non-numeric info, and a higher stored number. The files also add one new report
// and one chart.
TEST_P(TemplateStoreTest, SystemImportReplacesOnlyOlderVersions) {
    sql("INSERT INTO Reports (Type, Text, Info, Report) VALUES ('Tkey', 'SYS_SAME', '3', 'old'), "
        "('tkey', 'sys_newer', '3', 'old'), ('Tkey', 'SYS_NOINFO', NULL, 'old'), "
        "('Tkey', 'SYS_BADINFO', 'x', 'old'), ('Tkey', 'SYS_OLDER', '5', 'old')");
    QTemporaryDir folder;
    for (const char* f : {"Tkey#SYS_Same##3.FRIM", "Tkey#SYS_Newer##4.FRIM", "Tkey#SYS_NoInfo##1.FRIM",
                          "Tkey#SYS_BadInfo##1.frim", "Tkey#SYS_Older##4.FRIM", "Tkey#SYS_New##2.FRIM",
                          "Tkey_CHART#SYS_Kurve##1.FCIM"})
        writeFile(folder.path() + "/" + f, QByteArray("new ") + f);

    // Cleared so the emptiness check below sees only what this import reports.
    ui.messages.clear();
    EXPECT_EQ(SystemTemplates::import(*dm, folder.path()), 0);
    // Rows with a lower, missing or non-numeric number take the file's content and number. Equal
    // or higher stored numbers keep "old". The lower-case ".frim" extension is accepted too.
    EXPECT_EQ(rows("Tkey"), "SYS_BADINFO|1|new Tkey#SYS_BadInfo##1.frim, "
                            "SYS_NEW|2|new Tkey#SYS_New##2.FRIM, "
                            "SYS_NEWER|4|new Tkey#SYS_Newer##4.FRIM, "
                            "SYS_NOINFO|1|new Tkey#SYS_NoInfo##1.FRIM, "
                            "SYS_OLDER|5|old, "
                            "SYS_SAME|3|old");
    // The lower-case row was matched regardless of case and rewritten with the file's spelling, so
    // no row is left under "tkey".
    EXPECT_EQ(rows("tkey"), "");
    EXPECT_EQ(rows("Tkey_CHART"), "SYS_KURVE|1|new Tkey_CHART#SYS_Kurve##1.FCIM");
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();

    // Running it again changes nothing.
    EXPECT_EQ(SystemTemplates::import(*dm, folder.path()), 0);
    // Five seeded rows, one new report and one chart make seven; a second run neither duplicates
    // nor adds rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Reports WHERE UPPER(Type) LIKE 'TKEY%'").toInt(), 7);
}

// "Bkey.x" puts a "." into the type part, which parsing refuses. The whole report kind is rolled
// back, so the valid "Akey" and "Ckey" reports are missing, while the chart kind is imported.
// Import returns 1 and shows exactly one message.
TEST_P(TemplateStoreTest, AFaultySystemFileRollsBackItsKindOnly) {
    QTemporaryDir folder;
    for (const char* f :
         {"Akey#SYS_A##1.FRIM", "Bkey.x#SYS_B##1.FRIM", "Ckey#SYS_C##1.FRIM", "Akey_CHART#SYS_K##1.FCIM"})
        writeFile(folder.path() + "/" + f, "t");
    ui.messages.clear();
    EXPECT_EQ(SystemTemplates::import(*dm, folder.path()), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Reports WHERE Type IN ('Akey', 'Ckey')").toInt(), 0);
    EXPECT_EQ(rows("Akey_CHART"), "SYS_K|1|t");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("Fehler beim Beschreiben der MX9-Tabelle: \r\nReports\r\n\r\n"
                                          "Änderungen wurden rückgängig gemacht."))
        << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains("Exception class name = EConvertError"));
}

TEST_P(TemplateStoreTest, NamesCopyDeleteExportAndImport) {
    TemplateStore reports(*dm, "Vortan", TemplateStore::Kind::Report);
    TemplateStore charts(*dm, "Vortan", TemplateStore::Kind::Chart);
    // Length given explicitly so the embedded zero byte stays in the sample.
    const QByteArray foreign("TPF0\x06TChart\x00\xff", 12);
    reports.add("Vorlage", "report bytes");
    charts.add("Vorlage", foreign);
    // Info is set directly on the row so the copy can be shown to carry it along.
    sql("UPDATE Reports SET Info = '7' WHERE Type = 'Vortan' AND Text = 'Vorlage'");

    using NC = TemplateStore::NameCheck;
    struct Case {
        const char* name;
        NC expected;
    };
    // Empty names, names already present in any case, and names starting with "SYS_" are refused.
    // "sysx" and "Sy" are accepted.
    for (const Case& c : {Case{"", NC::Empty}, Case{"Vorlage", NC::Exists}, Case{"VORLAGE", NC::Exists},
                          Case{"SYS_Eigen", NC::Reserved}, Case{"sysx", NC::Ok},
                          Case{"SYS_STANDARD", NC::Reserved}, Case{"Vorlage 2", NC::Ok}, Case{"Sy", NC::Ok}})
        EXPECT_EQ(reports.checkNewName(c.name), c.expected) << c.name;

    // Copies keep Info and the template; look-ups are exact.
    EXPECT_TRUE(reports.copy("Vorlage", "Vorlage 2"));
    // The source is looked up with exact case, so "vorlage" is not found and nothing is copied.
    EXPECT_FALSE(reports.copy("vorlage", "Vorlage 3"));
    EXPECT_EQ(reports.find("Vorlage 2")->info, "7");
    EXPECT_EQ(reports.find("Vorlage 2")->report, "report bytes");
    EXPECT_FALSE(reports.find("VORLAGE 2"));
    EXPECT_EQ(reports.names(), QStringList({"SYS_STANDARD", "Vorlage", "Vorlage 2"}));
    // checkNewName compares without regard to case, although find is exact.
    EXPECT_EQ(reports.checkNewName("vorlage 2"), NC::Exists);

    // A stored template of another format is copied, exported and imported byte for byte.
    EXPECT_TRUE(charts.copy("Vorlage", "Kopie"));
    EXPECT_EQ(charts.find("Kopie")->report, foreign);
    EXPECT_EQ(TemplateDocument::fromBlob(charts.find("Kopie")->report).kind, TemplateDocument::Kind::Foreign);
    QTemporaryDir folder;
    const QString file = folder.path() + "/Kopie.TEE";
    ASSERT_TRUE(charts.exportTo("Kopie", file));
    EXPECT_EQ(dbtest::fileBytes(file), foreign);
    // Export also looks the name up with exact case.
    EXPECT_FALSE(charts.exportTo("kopie", folder.path() + "/x.TEE"));
    ASSERT_TRUE(charts.importFrom(file, "Wieder"));
    EXPECT_EQ(charts.find("Wieder")->report, foreign);
    QString error;
    // The optional error text is filled when the file cannot be read.
    EXPECT_FALSE(charts.importFrom(folder.path() + "/missing.TEE", "Fehlt", &error));
    EXPECT_FALSE(error.isEmpty());

    // Deleting removes only the named template of this kind.
    EXPECT_FALSE(reports.remove("vorlage"));
    EXPECT_TRUE(reports.remove("Vorlage"));
    EXPECT_EQ(reports.names(), QStringList({"SYS_STANDARD", "Vorlage 2"}));
    // The chart of the same name survives because each store handles only its own kind.
    EXPECT_TRUE(charts.find("Vorlage"));

    // The server refuses a name that differs only in case; the name check catches it first on both.
    if (isMySql()) {
        // Checked only on MySQL; on SQLite the test makes no claim about a name differing only in
        // case.
        EXPECT_THROW(reports.add("vorlage 2", "x"), DatabaseError);
    }
}

// Each TEST_P in this suite runs once for SQLite and once for MySQL, named through
// dbtest::providerName.
INSTANTIATE_TEST_SUITE_P(Providers, TemplateStoreTest, ::testing::Values(QString("SQLite"), QString("MySQL")),
                         dbtest::providerName);

} // namespace
