#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "IniFile.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"
#include "ReportLayout.h"
#include "TFrame_all.h"
#include "TFrmAnsichtMessung.h"
#include "TemplateMenus.h"
#include "TemplateStore.h"
#include "TfrmReportDesigner.h"

#include "tests/OlderTemplateFixtures.h"

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QValueAxis>

#include <cmath>

using G = TVkxDeviceType_general;

namespace {

QAction* entry(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// A database of an older program version whose Reports rows hold the given older templates, opened by the
// program; one Tollex measurement with its samples, current in the Tollex list.
struct OlderDatabase {
    struct Row {
        QString type, name;
        QByteArray bytes;
    };
    QTemporaryDir root;
    std::unique_ptr<ProgramUnderTest> p;
    TFrame_all* frame = nullptr;
    qint64 id = -1;

    explicit OlderDatabase(const QList<Row>& rows) {
        const QString settings = root.filePath("ValmorGmbH/MX9_Version3");
        QVERIFY(QDir().mkpath(settings));
        const QString file = settings + "/alt.s3db";
        {
            dbtest::FakeUi makerUi;
            TfrmDatenModul maker(&makerUi);
            QVERIFY(maker.ErstelleNeueDatenbank(file));
        }
        QString insert;
        for (const Row& r : rows)
            insert += "INSERT INTO Reports (Type, Text, Info, Report) VALUES ('" + r.type + "', '" + r.name +
                      "', NULL, x'" + QString::fromLatin1(r.bytes.toHex()) + "');";
        uitest::sqlite3(file,
                        "BEGIN; UPDATE Version_MX9 SET MajorVersion=1, MinorVersion=4;" + insert + "COMMIT;");
        IniFile(settings + "/SET.INI").writeString("DATABASE_V3", "DATABASE_LOCAL", file);

        p = std::make_unique<ProgramUnderTest>(root.path());
        QVERIFY(p->dm->DBConnection_ok);
        QCOMPARE(uitest::sqlite3(file, "SELECT MajorVersion||'.'||MinorVersion FROM Version_MX9"), QString("1.5"));

        // A measurement with its samples: pressure in AD0, temperature in AD1.
        ReadoutTables& ro = p->dm->Readout;
        ro.MakeMemoryTables();
        for (int i = 0; i < 5; ++i)
            ro.Messdaten(i).emptyTable();
        const QDateTime t0(QDate(2023, 5, 14), QTime(8, 20), Qt::UTC);
        for (int i = 0; i < 30; ++i)
            ro.Messdaten(0).appendRecord({t0.addSecs(10 * i), 100.0 + i, 20.0 + std::sin(i / 5.0)});
        SqlRow row(*p->dm, QStringLiteral("Data"));
        row.setValue(u"Type", "Tollex");
        row.setValue(u"SerialNo", "TX-4711");
        row.setValue(u"StartDateMeas", "2023-05-14");
        row.setValue(u"StartTimeMeas", "08:20:00");
        row.setValue(u"Result1", 110.0);
        row.setValue(u"Result2", 1.23456);
        id = row.insert().toLongLong();
        ro.SaveMessTable2(*p->dm, id);

        p->click(G::dtTOLLEX);
        frame = qobject_cast<TFrame_all*>(p->window->currentFrame());
        QVERIFY(frame);
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
    }

    // Makes the named report the standard report and prints the current measurement through it to PDF: the
    // text pdftotext reads from the one file written.
    QString printStandardReport(const QString& name) {
        QAction* asDefault = entry(frame->Templates->FEST4, name);
        if (!asDefault)
            return "no entry " + name;
        p->ui.answers = {true};
        asDefault->trigger();
        const QString folder = root.filePath("pdf");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        p->ui.folders = {folder};
        frame->SpeedButton3->click();
        const QStringList pdfs = QDir(folder).entryList({"*.pdf"}, QDir::Files);
        if (pdfs.size() != 1)
            return "written: " + pdfs.join(", ");
        QProcess text;
        text.start("pdftotext", {"-layout", QDir(folder).filePath(pdfs[0]), "-"});
        text.waitForFinished(60000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

} // namespace

// A user brings the database of an older program version whose Reports rows hold a report and a chart of the
// former report engine and chart library: both keep working from the device frame.
class OlderTemplatesTest : public QObject {
    Q_OBJECT

private slots:
    void olderDatabaseTemplatesPrintChartAndDesign() {
        const QByteArray report = oldtpl::measurementReport();
        const QByteArray chart = oldtpl::twoSeriesChart();
        OlderDatabase older({{"Tollex", "Altbericht", report}, {"Tollex_CHART", "Altdiagramm", chart}});
        ProgramUnderTest& p = *older.p;
        TFrame_all* frame = older.frame;
        const QTemporaryDir& root = older.root;
        const qint64 id = older.id;
        QVERIFY(frame);

        // Printed to PDF through the report as the standard report: the converted texts with the values.
        QAction* asDefault = entry(frame->Templates->FEST4, "Altbericht");
        QVERIFY(asDefault);
        p.ui.answers = {true};
        asDefault->trigger();
        const QString folder = root.filePath("pdf");
        QVERIFY(QDir().mkpath(folder));
        p.ui.messages.clear();
        p.ui.folders = {folder};
        frame->SpeedButton3->click();
        const QStringList pdfs = QDir(folder).entryList({"*.pdf"}, QDir::Files);
        QCOMPARE(pdfs, QStringList{QString("Altbericht TX-4711 %1.pdf").arg(id)});
        QProcess text;
        text.start("pdftotext", {"-layout", QDir(folder).filePath(pdfs[0]), "-"});
        QVERIFY(text.waitForFinished(60000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // The title above the page header on the first page, as the older engine printed it.
        const QStringList lines = printed.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).contains("Prüfprotokoll Gasleitung"), qPrintable(printed));
        QVERIFY2(lines.value(1).contains("Firma Valmor Service"), qPrintable(printed));
        for (const QString& want : {QString("Seriennummer: TX-4711"), QString("Beginn: 14.05.2023"),
                                    QString("Seite 1 von 1")})
            QVERIFY2(printed.contains(want), qPrintable(want + "\n" + printed));
        // Numbers in the form of the shown language; the display format's three decimals.
        QVERIFY2(printed.contains(QRegularExpression("TX-4711\\s+1[,.]235\\b")), qPrintable(printed));
        QVERIFY2(printed.contains(QRegularExpression("Prüfdruck: 0[,.]110 bar")), qPrintable(printed));
        QVERIFY2(!printed.contains("error"), qPrintable(printed));
        // What was not carried over is named once, with the template's name.
        QCOMPARE(p.ui.messages.size(), 1);
        QVERIFY(p.ui.messages[0].contains("Altbericht"));
        QVERIFY(p.ui.messages[0].contains("Cross1"));

        // The chart window shows the two series over the measurement's samples.
        QAction* chartEntry = entry(frame->Templates->Grafik, "Altdiagramm");
        QVERIFY(chartEntry);
        p.ui.messages.clear();
        const uitest::OnModal<TFrmAnsichtMessung> viewing([&](TFrmAnsichtMessung& w) {
            QCOMPARE(w.chart()->title(), QString("Druckverlauf"));
            const QList<QAbstractSeries*> series = w.chart()->series();
            QCOMPARE(series.size(), 2);
            auto* pressure = qobject_cast<QLineSeries*>(series[0]);
            auto* temperature = qobject_cast<QLineSeries*>(series[1]);
            QVERIFY(pressure && temperature);
            QCOMPARE(pressure->name(), QString("Druck"));
            QCOMPARE(pressure->color(), QColor(255, 0, 0));
            QCOMPARE(temperature->color(), QColor(0, 0, 255));
            QCOMPARE(pressure->count(), 30);
            QCOMPARE(pressure->at(29).y(), 129.0);
            QCOMPARE(temperature->at(0).y(), 20.0);
            auto* x = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).value(0));
            auto* y = qobject_cast<QValueAxis*>(w.chart()->axes(Qt::Vertical).value(0));
            QVERIFY(x && y);
            QCOMPARE(x->titleText(), QString("Zeit"));
            QCOMPARE(y->titleText(), QString("mbar"));
            w.reject();
        });
        chartEntry->trigger();
        QVERIFY(viewing.ran());
        QVERIFY(p.ui.messages.isEmpty());

        // The stored bytes are still the older template's.
        TemplateStore reports(*p.dm, "Tollex", TemplateStore::Kind::Report);
        QCOMPARE(reports.find("Altbericht")->report, report);

        // The designer opens the converted report; saving stores it in the program's own format.
        QAction* edit = entry(frame->Templates->FEST3, "Altbericht");
        QVERIFY(edit);
        int bandsShown = 0;
        const uitest::OnModal<TfrmReportDesigner> designing([&](TfrmReportDesigner& d) {
            bandsShown = d.Tree->topLevelItemCount();
            d.SaveButton->click();
            if (d.isVisible())
                d.reject();
        });
        edit->trigger();
        QVERIFY(designing.ran());
        QCOMPARE(bandsShown, 4);
        const QByteArray saved = reports.find("Altbericht")->report;
        const TemplateDocument doc = TemplateDocument::fromBlob(saved);
        QVERIFY(doc.isOwn() && !doc.converted);
        std::optional<ReportTemplate> own = ReportTemplate::fromBlob(saved);
        QVERIFY(own);
        QCOMPARE(own->pages[0].bands.size(), 4);
        QVERIFY(own->findObject("Picture1") && !own->findObject("Picture1")->imageData.isEmpty());
    }

    // An older report of two pages: the designer shows both, the second page's text is edited there and
    // printed; pages are added and removed, one always stays.
    void twoPageReportIsEditedOnItsSecondPageAndPrinted() {
        OlderDatabase older({{"Tollex", "Zweiseiter", oldtpl::twoPageReport()}});
        QVERIFY(older.frame);
        QString printed = older.printStandardReport("Zweiseiter");
        for (const QString& want : {QString("Anhang zu TX-4711"), QString("Seite 1 von 2")})
            QVERIFY2(printed.contains(want), qPrintable(want + "\n" + printed));

        QAction* edit = entry(older.frame->Templates->FEST3, "Zweiseiter");
        QVERIFY(edit);
        QStringList firstPage, secondPage;
        const auto bandsShown = [](TfrmReportDesigner& d) {
            QStringList bands;
            for (int i = 0; i < d.Tree->topLevelItemCount(); ++i)
                bands << d.Tree->topLevelItem(i)->text(0);
            return bands;
        };
        const uitest::OnModal<TfrmReportDesigner> designing([&](TfrmReportDesigner& d) {
            QCOMPARE(d.PageChoice->count(), 2);
            QCOMPARE(d.PageChoice->currentText(), QString("Seite 1 von 2"));
            firstPage = bandsShown(d);
            QTest::keyClick(d.PageChoice, Qt::Key_Down);
            QCOMPARE(d.PageChoice->currentText(), QString("Seite 2 von 2"));
            secondPage = bandsShown(d);
            QCOMPARE(d.Tree->topLevelItem(0)->childCount(), 1);
            d.Tree->setCurrentItem(d.Tree->topLevelItem(0)->child(0));
            QCOMPARE(d.Text->toPlainText(), QString("Anhang zu [Data.\"SerialNo\"]"));
            d.Text->setPlainText("Anhang geprüft: [Data.\"SerialNo\"]");

            // A third page after the second, then removed again; the last page cannot be removed.
            d.AddPage->click();
            QCOMPARE(d.PageChoice->count(), 3);
            QCOMPARE(d.PageChoice->currentText(), QString("Seite 3 von 3"));
            QCOMPARE(d.Tree->topLevelItemCount(), 0);
            d.RemovePage->click();
            QCOMPARE(d.PageChoice->count(), 2);
            QCOMPARE(d.PageChoice->currentText(), QString("Seite 2 von 2"));
            QCOMPARE(d.Tree->topLevelItem(0)->child(0)->text(0),
                     QString("Text: Anhang geprüft: [Data.\"SerialNo\"]"));
            QVERIFY(d.RemovePage->isEnabled());
            d.SaveButton->click();
            d.accept();
        });
        edit->trigger();
        QVERIFY(designing.ran());
        QCOMPARE(firstPage.size(), 4);
        QCOMPARE(secondPage.size(), 1);

        TemplateStore reports(*older.p->dm, "Tollex", TemplateStore::Kind::Report);
        const std::optional<ReportTemplate> own =
            ReportTemplate::fromBlob(reports.find("Zweiseiter")->report);
        QVERIFY(own);
        QCOMPARE(own->pages.size(), 2);
        QCOMPARE(own->pages[0].bands.size(), 4);
        printed = older.printStandardReport("Zweiseiter");
        for (const QString& want : {QString("Anhang geprüft: TX-4711"), QString("Prüfprotokoll Gasleitung"),
                                    QString("Seite 1 von 2")})
            QVERIFY2(printed.contains(want), qPrintable(want + "\n" + printed));
        QVERIFY2(!printed.contains("Anhang zu"), qPrintable(printed));
    }
};

QTEST_MAIN(OlderTemplatesTest)
#include "qt_older_templates.moc"
