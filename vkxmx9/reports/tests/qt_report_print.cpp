#include "RecordCopy.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "TemplateStore.h"

#include "tests/ImageCompare.h"
#include "tests/UiTestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>

namespace {

const QLocale de(QLocale::German, QLocale::Germany);
const QStringList Families = {"KLV",   "Quenda", "Tollex", "Sorik",     "QV",
                              "Mirva", "Vortan", "Pelkin", "ZimbaHANDY"};

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A result of a stored measurement: its number, name and value.
struct StoredResult {
    int number;
    QString name;
    double value;
};

// A stored measurement of a family: an address, its results and 30 samples a minute apart.
qint64 storeMeasurement(TfrmDatenModul& dm, const QString& family, const QString& serial,
                        const QList<StoredResult>& results = {{1, "Dichtheit [mbar]", 150.0},
                                                              {2, "Temperatur: Luft", 21.5}},
                        int menu = 4, const QString& menuName = "Belastungsprobe") {
    ReadoutTables& ro = dm.Readout;
    ro.MakeMemoryTables();
    for (int i = 0; i < 5; ++i)
        ro.Messdaten(i).emptyTable();
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < 30; ++i)
        ro.Messdaten(0).appendRecord({t0.addSecs(60 * i), 150 + 20 * std::sin(i / 4.0), 21.5});
    SqlRow row(dm, QStringLiteral("Data"));
    row.setValue(u"Type", family);
    row.setValue(u"SerialNo", serial);
    row.setValue(u"Name", "Musterfrau");
    row.setValue(u"FirstName", "Erika");
    row.setValue(u"Street", "Lindenweg");
    row.setValue(u"HouseNo", 7);
    row.setValue(u"PostCode", "12345");
    row.setValue(u"City", "Neustadt");
    row.setValue(u"StartDateMeas", "2024-03-01");
    row.setValue(u"StartTimeMeas", "08:00:00");
    row.setValue(u"MenuName", menuName);
    row.setValue(u"MenuNumber", menu);
    for (const StoredResult& r : results) {
        row.setValue(QStringLiteral("ResultName%1").arg(r.number), r.name);
        row.setValue(QStringLiteral("Result%1").arg(r.number), r.value);
    }
    const qint64 id = row.insert().toLongLong();
    ro.SaveMessTable2(dm, id);
    return id;
}

ReportTemplate systemTemplate(TfrmDatenModul& dm, const QString& family) {
    const auto row = TemplateStore(dm, family, TemplateStore::Kind::Report).find("SYS_STANDARD");
    if (!row)
        return {};
    QString error;
    const auto t = ReportTemplate::fromBlob(row->report, &error);
    return t ? *t : ReportTemplate{};
}

} // namespace

class ReportPrintTest : public QObject {
    Q_OBJECT

private slots:
    // Every older family's shipped template prints a stored measurement: address, the family's results under
    // their names with their units, and the samples; author and subject in the document information. Results
    // without a value (-1000) and nameless results of 0 print nothing, and no named result is printed under a
    // number of its own ("Ergebnis 1"). The device is named as the user knows it; a measurement without an
    // end or a program name prints no "Ende:" or "Programm:" line.
    void systemTemplatePrintsEachFamily() {
        struct Case {
            QString family;
            int menu;
            QList<StoredResult> results;
            QStringList lines; // regular expressions of whole printed lines
            QString device = {}; // the name after "Gerät:"; empty: the family's key
            QString program = QStringLiteral("Belastungsprobe");
            bool ended = false; // the measurement has an end date and time
        };
        const QList<Case> cases = {
            {"KLV",
             4,
             {{1, "Startdruck", 52.3}, {2, "Enddruck", 51.9}, {3, "Druckabfall", -1000}, {4, "", 0}},
             {"Startdruck\\s+52,30", "Enddruck\\s+51,90", "Druckabfall"},
             {},
             "Belastungsprobe",
             true},
            {"Quenda",
             4,
             {{1, "Startdruck", 48.25},
              {7, "-", 0},
              {8, "Beruhigungsdauer [sek]", 120},
              {9, "Prüfdauer [sek]", -1000}},
             {"Startdruck\\s+48,25", "Beruhigungsdauer\\s+120,00\\s+sek", "Prüfdauer\\s+sek"}},
            {"Tollex",
             4,
             {{1, "Startdruck", 110}, {4, "Prüfdauer [min]", 10}, {5, "Beruhigungszeit [min]", -1000}},
             {"Startdruck\\s+110,00", "Prüfdauer\\s+10,00\\s+min", "Beruhigungszeit\\s+min"}},
            {"Sorik",
             4,
             {{1, "Dichtheit [mbar]", 150.0}, {2, "Temperatur: Luft", 21.5}},
             {"Dichtheit \\[mbar\\]\\s+150,00", "Temperatur: Luft\\s+21,50 s"}},
            {"QV",
             1,
             {{1, "Minimum", 20.5}, {2, "Maximum", 23.75}},
             {"Minimum\\s+20,50", "Maximum\\s+23,75"}},
            {"Mirva",
             4,
             {{1, "Startdruck", 1050}, {4, "Prüfdauer [min]", 30}, {6, "Temperatur Start", -1000}},
             {"Startdruck\\s+1050,00", "Prüfdauer\\s+30,00\\s+min", "Temperatur Start"}},
            {"Vortan",
             20,
             {{1, "Testgas", 2}, {2, "Maximum ", 40.5}, {3, "Zeit bis Alarm in sec", 12}},
             {"Testgas\\s+2,00", "Maximum\\s+40,50", "Zeit bis Alarm in sec\\s+12,00"}},
            {"Pelkin",
             21,
             {{1, "Maximum CH4", 12.5}, {2, "Minimum O2", 20.9}, {5, "Bewertung", -1000}},
             {"Maximum CH4\\s+12,50", "Minimum O2\\s+20,90", "Bewertung"},
             {},
             ""},
            // The Zimba's concentrations are in the unit that the name of result 50 carries.
            {"ZimbaHANDY",
             3,
             {{1, "Konzentration", 3.4}, {2, "Mittelwert", 2.25}, {3, "Dicht", 1}, {50, "mg/m³", 0}},
             {"Konzentration\\s+3,40\\s+mg/m³", "Mittelwert\\s+2,25\\s+mg/m³", "Dicht\\s+1,00"},
             "Zimba handy plus"},
        };
        QCOMPARE(cases.size(), Families.size());
        uitest::TestDatabase db;
        for (const Case& c : cases) {
            const qint64 id =
                storeMeasurement(*db.dm, c.family, c.family + "-0042", c.results, c.menu, c.program);
            if (c.ended) {
                QSqlQuery q(db.dm->UniConnection1());
                QVERIFY(q.exec(QStringLiteral("UPDATE Data SET StopDateMeas = '2024-03-01', StopTimeMeas = "
                                              "'08:29:00' WHERE IntIncNo = %1")
                                   .arg(id)));
            }
            const ReportTemplate t = systemTemplate(*db.dm, c.family);
            QVERIFY2(!t.pages.isEmpty(), qPrintable(c.family));
            const ReportPrintResult r =
                printMeasurementsToPdf(*db.dm, "SYS_STANDARD", t, {id}, db.tempPath(), {}, de);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.files.size(), 1);
            QCOMPARE(QFileInfo(r.files[0]).fileName(),
                     QString("SYS_STANDARD %1-0042 %2.pdf").arg(c.family).arg(id));
            const QString text = run("pdftotext", {"-layout", r.files[0], "-"});
            const QString why = c.family + "\n" + text;
            for (const char* want : {"Erika Musterfrau", "Lindenweg 7", "12345 Neustadt", "21,50",
                                     "01.03.2024 08:00:00", "Seite 1 von"})
                QVERIFY2(text.contains(QString::fromUtf8(want)),
                         qPrintable(QString::fromUtf8(want) + ": " + why));
            for (const QString& line : c.lines)
                QVERIFY2(text.contains(QRegularExpression("(^|\\n)\\s*" + line + "\\s*(\\n|$)")),
                         qPrintable(line + ": " + why));
            const QString device = c.device.isEmpty() ? c.family : c.device;
            QVERIFY2(text.contains(QRegularExpression("Gerät: " + QRegularExpression::escape(device) +
                                                      "\\s+Nr\\.\\s+" + c.family + "-0042")),
                     qPrintable(why));
            QVERIFY2(c.ended ? text.contains(QRegularExpression("Ende: 01\\.03\\.2024 08:29:00\\s*\\n"))
                             : !text.contains("Ende:"),
                     qPrintable(why));
            QVERIFY2(c.program.isEmpty() ? !text.contains("Programm:")
                                         : text.contains(QRegularExpression("Programm: " + c.program + "\\s*\\n")),
                     qPrintable(why));
            QVERIFY2(!text.contains(QRegularExpression("Ergebnis \\d")), qPrintable(why));
            QVERIFY2(
                !text.contains(QRegularExpression("\\b0,00\\b|-1\\.000|---|(^|\\n)\\s*mg/m³\\s*(\\n|$)")),
                qPrintable(why));
            QVERIFY2(!text.contains("error"), qPrintable(why));
            const QString info = run("pdfinfo", {r.files[0]});
            QVERIFY2(info.contains(QRegularExpression("Author:\\s+Valmor GmbH")), qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression("Subject:\\s+MX9 PDF export")), qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression("Title:\\s+Messprotokoll")), qPrintable(info));
        }
    }

    // Results the device stored without a name (a first-generation Mirva's, a Quenda's menu 22) print under
    // their number, in the language shown; a nameless 0 is no result.
    void namelessResultsPrintUnderTheirNumber() {
        uitest::TestDatabase db;
        const qint64 id = storeMeasurement(*db.dm, "Mirva", "48M001",
                                           {{1, "", 1.0}, {3, "", 0}, {8, "", 8.0}, {2, "Peak", 2.5}}, 2);
        // Without samples the chart frame says so.
        QSqlQuery q(db.dm->UniConnection1());
        QVERIFY(q.exec(QStringLiteral("UPDATE Data SET MeasuredData0 = NULL, MeasuredData1 = NULL, MeasuredData2 = "
                                      "NULL, MeasuredData3 = NULL, MeasuredData4 = NULL WHERE IntIncNo = %1")
                           .arg(id)));
        const ReportPrintResult r = printMeasurementsToPdf(*db.dm, "SYS_STANDARD", systemTemplate(*db.dm, "Mirva"),
                                                           {id}, db.tempPath(), {}, de);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.files.size(), 1);
        const QString text = run("pdftotext", {"-layout", r.files[0], "-"});
        for (const char* line : {"Ergebnis 1\\s+1,00", "Peak\\s+2,50", "Ergebnis 8\\s+8,00"})
            QVERIFY2(text.contains(QRegularExpression("(^|\\n)\\s*" + QLatin1String(line) + "\\s*(\\n|$)")),
                     qPrintable(QLatin1String(line) + ": " + text));
        QVERIFY2(!text.contains("Ergebnis 3"), qPrintable(text));
        QVERIFY2(text.simplified().contains(QStringLiteral("Diese Messung enthält keine Messwerte")),
                 qPrintable(text));
    }

    // The first page rendered by poppler matches the reference picture within a tolerance that font
    // differences stay inside: at most 2 % of the pixels differ noticeably.
    void firstPageMatchesTheReference() {
        uitest::TestDatabase db;
        const qint64 id = storeMeasurement(*db.dm, "Vortan", "22DL0007");
        const ReportPrintResult r = printMeasurementsToPdf(
            *db.dm, "SYS_STANDARD", systemTemplate(*db.dm, "Vortan"), {id}, db.tempPath(), {}, de);
        QCOMPARE(r.files.size(), 1);
        const QString prefix = db.tempPath() + "/page";
        run("pdftoppm", {"-r", "40", "-png", "-f", "1", "-l", "1", "-singlefile", r.files[0], prefix});
        const QImage image = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        const QString reference = QStringLiteral(MX9_REPORTS_SOURCE_DIR "/tests/data/report_reference.png");
        if (qEnvironmentVariableIsSet("MX9_WRITE_REFERENCE"))
            QVERIFY(image.save(reference));
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), image.size());
        const int differing = imagetest::differingPixels(image, expected, 96);
        const int red = imagetest::countPixels(
            image, [](const QColor& a) { return a.red() > 160 && a.green() < 90 && a.blue() < 90; });
        QVERIFY2(differing <= image.width() * image.height() / 50, qPrintable(QString::number(differing)));
        QVERIFY2(red > 20, qPrintable(QString::number(red))); // the chart's curve is on the page
    }

    // Three chosen measurements give three documents with a progress step before each and one at the end;
    // cancelling stops before the next document. Names from stored data are cleaned and stay in the folder.
    void severalMeasurementsGiveOneDocumentEach() {
        uitest::TestDatabase db;
        QList<qint64> ids;
        for (const char* serial : {"A1", "../x:y*?", "C3"})
            ids << storeMeasurement(*db.dm, "Vortan", serial);
        const ReportTemplate t = systemTemplate(*db.dm, "Vortan");
        QList<QPair<int, int>> steps;
        const QString folder = db.tempPath() + "/out";
        QDir().mkpath(folder);
        ReportPrintResult r = printMeasurementsToPdf(
            *db.dm, "SYS_STANDARD", t, ids, folder,
            [&](int done, int total) {
                steps << qMakePair(done, total);
                return true;
            },
            de);
        QCOMPARE(r.files.size(), 3);
        QCOMPARE(steps, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(QFileInfo(r.files[1]).fileName(), QString("SYS_STANDARD .._xy %1.pdf").arg(ids[1]));
        QCOMPARE(QFileInfo(r.files[1]).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);

        steps.clear();
        r = printMeasurementsToPdf(*db.dm, "SYS_STANDARD", t, ids, folder,
                                   [&](int done, int) { return done < 1; });
        QVERIFY(r.cancelled);
        QCOMPARE(r.files.size(), 1);
    }

    void pdfFileNamesAreCleaned() {
        QCOMPARE(RemoveInvalidCharsFromPDFFileName("C:\\Mess:daten\\Kunde*1?.pdf"),
                 QString("C:\\Mess:daten\\Kunde1.pdf"));
        QCOMPARE(RemoveInvalidCharsFromPDFFileName("/tmp/a:b|c/K<1>:\"x\".pdf"),
                 QString("/tmp/a:bc/K1x.pdf"));
        QCOMPARE(RemoveInvalidCharsFromPDFFileName("a\\b/c:d"), QString("a\\b/cd"));
    }

    // A template of another format or with a band kind this program does not know is refused with a reason.
    void foreignTemplatesAreRefused() {
        QString error;
        QVERIFY(!ReportTemplate::fromBlob("<?xml version=\"1.0\"?><TfrxReport/>", &error));
        QVERIFY(!error.isEmpty());
        const QByteArray odd = TemplateDocument::toBlob(
            TemplateDocument::Type::Report,
            QJsonObject{{"pages", QJsonArray{QJsonObject{
                                      {"bands", QJsonArray{QJsonObject{{"kind", "overlay"}}}}}}}});
        QVERIFY(!ReportTemplate::fromBlob(odd, &error));
        QVERIFY2(error.contains("overlay"), qPrintable(error));
    }

    // A long detail band flows over several pages; the round trip through the stored form keeps the layout.
    void detailRowsFlowOverPagesAndTheLayoutRoundTrips() {
        uitest::TestDatabase db;
        const qint64 id = storeMeasurement(*db.dm, "Vortan", "X");
        ReportTemplate t = systemTemplate(*db.dm, "Vortan");
        const auto again = ReportTemplate::fromBlob(t.toBlob());
        QVERIFY(again);
        QCOMPARE(again->toBlob(), t.toBlob());
        const ReportData data = ReportData::load(*db.dm, id);
        QCOMPARE(data.rowCount("MeasuredData0"), 30);
        ReportTemplate::Band& samples = t.pages[0].bands[5];
        QCOMPARE(samples.kind, ReportTemplate::Band::Kind::DetailData);
        QCOMPARE(samples.dataset, QString("MeasuredData0"));
        samples.height = 2; // 30 rows of 2 mm fit below the master bands
        QCOMPARE(ReportRenderer(t, data, de).pageCount(), 1);
        samples.height = 20; // 30 rows of 20 mm need two more pages
        QCOMPARE(ReportRenderer(t, data, de).pageCount(), 3);
    }
};

QTEST_MAIN(ReportPrintTest)
#include "qt_report_print.moc"
