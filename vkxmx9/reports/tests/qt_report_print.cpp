#include "RecordCopy.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "TemplateStore.h"

#include "tests/ImageCompare.h"
#include "tests/UiTestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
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

// A stored measurement of a family: an address, two results and 30 samples a minute apart.
qint64 storeMeasurement(TfrmDatenModul& dm, const QString& family, const QString& serial) {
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
    row.setValue(u"MenuName", "Belastungsprobe");
    row.setValue(u"ResultName1", "Dichtheit [mbar]");
    row.setValue(u"Result1", 150.0);
    row.setValue(u"ResultName2", "Temperatur: Luft");
    row.setValue(u"Result2", 21.5);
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
    // Every older family's shipped template prints a stored measurement: address, results and a value
    // formatted by a report-script function are in the text, author and subject in the document information.
    void systemTemplatePrintsEachFamily() {
        uitest::TestDatabase db;
        for (const QString& family : Families) {
            const qint64 id = storeMeasurement(*db.dm, family, family + "-0042");
            const ReportTemplate t = systemTemplate(*db.dm, family);
            QVERIFY2(!t.pages.isEmpty(), qPrintable(family));
            const ReportPrintResult r =
                printMeasurementsToPdf(*db.dm, "SYS_STANDARD", t, {id}, db.tempPath(), {}, de);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.files.size(), 1);
            QCOMPARE(QFileInfo(r.files[0]).fileName(),
                     QString("SYS_STANDARD %1-0042 %2.pdf").arg(family).arg(id));
            const QString text = run("pdftotext", {"-layout", r.files[0], "-"});
            for (const char* want :
                 {"Erika Musterfrau", "Lindenweg 7", "12345 Neustadt", "Dichtheit", "Temperatur", "21,50",
                  "01.03.2024 08:00:00", "Seite 1 von"})
                QVERIFY2(text.contains(QString::fromUtf8(want)),
                         qPrintable(family + ": " + want + "\n" + text));
            // The pressure line belongs to the pressure families; the Sorik's gas test shows its two results
            // with their names as the device gave them and the time to the threshold in seconds.
            const bool sorik = family == "Sorik";
            QVERIFY2(text.contains("Druck (Ergebnis 1): 0,150 bar") != sorik, qPrintable(family + "\n" + text));
            if (sorik)
                QVERIFY2(text.contains("Dichtheit [mbar]") && text.contains("21,50 s"), qPrintable(text));
            QVERIFY2(!text.contains("error"), qPrintable(text));
            const QString info = run("pdfinfo", {r.files[0]});
            QVERIFY2(info.contains(QRegularExpression("Author:\\s+Valmor GmbH")), qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression("Subject:\\s+MX9 PDF export")), qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression("Title:\\s+Messprotokoll")), qPrintable(info));
        }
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
                                      {"bands", QJsonArray{QJsonObject{{"kind", "groupHeader"}}}}}}}});
        QVERIFY(!ReportTemplate::fromBlob(odd, &error));
        QVERIFY2(error.contains("groupHeader"), qPrintable(error));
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
        QCOMPARE(t.pages[0].bands[3].kind, ReportTemplate::Band::Kind::DetailData);
        t.pages[0].bands[3].height = 2; // 30 rows of 2 mm fit below the master band
        QCOMPARE(ReportRenderer(t, data, de).pageCount(), 1);
        t.pages[0].bands[3].height = 12; // 30 rows of 12 mm need two more pages
        QCOMPARE(ReportRenderer(t, data, de).pageCount(), 3);
    }
};

QTEST_MAIN(ReportPrintTest)
#include "qt_report_print.moc"
