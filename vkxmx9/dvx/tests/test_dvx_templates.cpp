// DVX report and chart templates: file names, the system template load, the standard report, the report
// datasets of a stored measurement and the script function the reports call.
#include "DatabaseError.h"
#include "DvxReports.h"
#include "DvxTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using dvxtest::DvxFixture;

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray measFile(const char* name) {
    return dbtest::fileBytes(QStringLiteral(MX9_DVX_MEAS_FILES "/") + QLatin1String(name));
}

} // namespace

TEST(DvxTemplates, FileNames) {
    const auto p = DvxTemplates::FileName::parse(QStringLiteral("100#Pruefbericht##2###3.FRM"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->deviceType, 100);
    EXPECT_EQ(p->name, "PRUEFBERICHT");
    EXPECT_EQ(p->version, 2);
    EXPECT_EQ(p->menuId, 3);
    for (const char* bad :
         {"Pruefbericht.FRM", "x#Name##2###3.FRM", "100#Name##zwei###3.FRM", "100#Name##2###.FRM",
          "100###2###3.FRM", "100#Na.me##2###3.FRM", "100#Name##2###3"}) {
        QString why;
        EXPECT_FALSE(DvxTemplates::FileName::parse(QString::fromUtf8(bad), &why)) << bad;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(bad))) << why.toStdString();
    }
}

TEST(DvxTemplates, SystemFilesLoadOnceReplaceWhenNewerSkipBadNamesAndRollBack) {
    DvxFixture f;
    QTemporaryDir folder;
    writeFile(folder.filePath("100#Pruefbericht##2###3.FRM"), "v2");
    writeFile(folder.filePath("110#Pruefbericht##1###3.FRM"), "other type");
    writeFile(folder.filePath("Pruefbericht##2###3.FRM"), "bad name");
    writeFile(folder.filePath("100#Verlauf##1###3.TEE"), "a chart");
    const QSqlDatabase db = f.dm->connection();

    auto r = DvxTemplates::loadSystemFiles(db, DvxTemplates::Kind::Report, folder.path());
    EXPECT_EQ(r.added, 2);
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped[0].startsWith("Pruefbericht##2###3.FRM: "));
    EXPECT_EQ(f.sql("SELECT Device_Type, Text, MeasMenu_ID, Info, CAST(Report AS TEXT) FROM DVX_Reports "
                    "ORDER BY Device_Type"),
              "100|PRUEFBERICHT|3|2|v2\n110|PRUEFBERICHT|3|1|other type");
    EXPECT_EQ(f.sql("SELECT count(*) FROM DVX_Charts"), "0");

    // Loaded again: nothing changes; a user's own template of the same menu is never touched.
    DvxTemplates::Table(db, DvxTemplates::Kind::Report, 100, 3).add("mine", "Eigener");
    r = DvxTemplates::loadSystemFiles(db, DvxTemplates::Kind::Report, folder.path());
    EXPECT_EQ(r.added + r.replaced, 0);
    // Version 3 replaces the template and the version.
    QFile::remove(folder.filePath("100#Pruefbericht##2###3.FRM"));
    writeFile(folder.filePath("100#pruefBericht##3###3.FRM"), "v3");
    r = DvxTemplates::loadSystemFiles(db, DvxTemplates::Kind::Report, folder.path());
    EXPECT_EQ(r.replaced, 1);
    EXPECT_EQ(
        f.sql("SELECT Text, Info, CAST(Report AS TEXT) FROM DVX_Reports WHERE Device_Type = 100 ORDER BY "
              "rowid"),
        "PRUEFBERICHT|3|v3\nEigener|1|mine");

    // A database failure in the middle rolls the whole load back, and the data module reports it.
    f.sql("CREATE TRIGGER refuse BEFORE INSERT ON DVX_Charts WHEN NEW.Text = 'ZWEITES' OR NEW.MeasMenu_ID = 1105 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    writeFile(folder.filePath("100#Zweites##1###3.TEE"), "second chart");
    EXPECT_THROW(DvxTemplates::loadSystemFiles(db, DvxTemplates::Kind::Chart, folder.path()), DatabaseError);
    EXPECT_EQ(f.sql("SELECT count(*) FROM DVX_Charts"), "0");
    f.ui.messages.clear();
    // (The shipped charts: those of type 100 come before the refused one of type 110.)
    EXPECT_EQ(f.dm->CheckNewSystemCharts(true).added, 0);
    EXPECT_EQ(f.sql("SELECT count(*) FROM DVX_Charts"), "0");
    ASSERT_EQ(f.ui.messages.size(), 1);
    EXPECT_TRUE(f.ui.messages[0].startsWith(
        "Fehler beim Beschreiben der MX9-Tabelle. Änderungen wurden rückgängig gemacht!"));
}

TEST(DvxTemplates, ShippedTemplatesLoadIntoAFewRowsTableOnly) {
    DvxFixture f;
    // Without "IUD" and with fewer than 5 rows the start-up load runs.
    f.dm->LoadNewSystemReports();
    f.dm->LoadNewSystemCharts();
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join('\n').toStdString();
    EXPECT_EQ(f.sql("SELECT Text, Info FROM DVX_Reports WHERE Device_Type = 100 AND MeasMenu_ID = 1007"),
              "SYS_PRUEFBERICHT|1");
    EXPECT_EQ(f.sql("SELECT Text FROM DVX_Charts WHERE Device_Type = 110 AND MeasMenu_ID = 1105"),
              "SYS_VERLAUF");
    const int shipped = f.sql("SELECT count(*) FROM DVX_Reports").toInt();
    EXPECT_GE(shipped, 5);

    // With 5 rows or more it does nothing, even when a stored template is older than its file.
    f.sql("UPDATE DVX_Reports SET Info = 0, Report = x'00'");
    f.dm->LoadNewSystemReports();
    EXPECT_EQ(f.sql("SELECT count(*) FROM DVX_Reports WHERE Info = 0"), QString::number(shipped));
    // On request (a new database) it runs anyway.
    EXPECT_EQ(f.dm->CheckNewSystemReports(true).replaced, shipped);
}

TEST(DvxTemplates, StandardReportPerTypeAndMenu) {
    DvxFixture f;
    EXPECT_EQ(f.dm->GetReportStandardID(100, 3), "");
    f.dm->SetReportStandardID(100, 3, "{A}");
    f.dm->SetReportStandardID(100, 4, "{B}");
    EXPECT_EQ(f.dm->GetReportStandardID(100, 3), "{A}");
    EXPECT_TRUE(dbtest::fileBytes(f.dm->GetIniPath()).contains("100_3={A}"));
    f.dm->SetReportStandardID(100, 3, QString());
    EXPECT_EQ(f.dm->GetReportStandardID(100, 3), "");
    EXPECT_EQ(f.dm->GetReportStandardID(100, 4), "{B}");
}

TEST(DvxReportDatasets, NamedAsTemplatesExpectAndLookedUp) {
    DvxFixture f;
    TVKX_DVX_MEAS_Import reader;
    DvxReportDatasets sets;
    sets.LoadMessTableDVX(reader, measFile("report.kjw"));
    QStringList names;
    for (const auto& d : sets.datasets())
        names << d.name + u'=' + d.userName;
    EXPECT_EQ(
        names,
        QStringList({"frx_tbl_DVX_Header=Header", "frx_MeasData_Phase0_Channel1=MeasData_Phase0_Channel1",
                     "frx_tbl_DVX_ResultData0=Resultdata0", "frx_tbl_DVX_ResultData1=Resultdata1",
                     "frx_tbl_DVX_EventData0=Eventdata0", "frx_tbl_DVX_MeasTexte=DVXMeasTexte"}));
    const ReportData data = sets.reportData();
    EXPECT_EQ(data.rowCount("MeasData_Phase0_Channel1"), 2);
    EXPECT_EQ(data.rowCount("dvxmeastexte"), 5);
    EXPECT_EQ(data.value("Header", "Seriennummer", 0).toString(), "100/00042");
    EXPECT_EQ(data.value("Header", "MenueNr", 0).toInt(), 1007);
    // The rating's enumeration text by its result id; no row, no field or no dataset: "UNBEKANNT".
    const struct {
        QList<QVariant> args;
        QString want;
    } cases[] = {
        {{"Resultdata0", "ErgEnum", "13", "ErgValue"}, "OK"},
        {{"frx_tbl_DVX_ResultData0", "ErgEnum", 31.0, "ErgValue"}, "SN-77"},
        {{"Resultdata0", "ErgEnum", "99", "ErgValue"}, "UNBEKANNT"},
        {{"Resultdata0", "NoField", "13", "ErgValue"}, "UNBEKANNT"},
        {{"Resultdata7", "ErgEnum", "13", "ErgValue"}, "UNBEKANNT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DvxReportScript::call(data, "lookupfieldvalue", c.args).value_or("none").toString(), c.want)
            << c.args[0].toString().toStdString();
    EXPECT_FALSE(DvxReportScript::call(data, "Other", {}));

    // A substitute for a dataset the measurement lacks has the channel fields of its first phase.
    const auto empty = sets.CreateEmptyMeasDataset("MeasData_Phase1_Channel0");
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_EQ(empty->fields().size(), data.fields("MeasData_Phase0_Channel1").size());
    sets.ClearMeasDatasets();
    EXPECT_TRUE(sets.datasets().isEmpty());
}
