// A stored DVX measurement printed through its report templates, shown on the details frame, and the raw
// table window with the result export.
#include "AppFolders.h"
#include "DvxReadoutArea.h"
#include "DvxReportOpen.h"
#include "DvxTestSupport.h"
#include "ImageCompare.h"
#include "MeasuredDataExport.h"
#include "ExportWizard.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXAnalysis.h"
#include "TFrm_DVXAnalysisDetails.h"
#include "TFrm_ResultExport.h"
#include "TfrmDatenModul.h"
#include "TfrmReportPreview.h"
#include "TfrmTestDVX.h"
#include "UiTestSupport.h"

#include <QChartView>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTranslator>

namespace {

// Runs an external tool and waits up to 60 seconds. A timeout or a non-zero exit code only logs
// the tool's error output; whatever standard output was produced is still returned. A failed run
// therefore shows up in the caller's later content checks, not here.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning().noquote() << program << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns an empty array when the file cannot be opened, so comparisons against a missing file see
// empty bytes rather than an error.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each row of the table becomes "column0|column1"; for example, a row holding Kunde and Muster
// gives "Kunde|Muster". Every row must have items in both of its first two cells.
QStringList rows(const QTableWidget* t) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, 0)->text() + u'|' + t->item(r, 1)->text();
    return out;
}

// A DVX database with the shipped templates and the measurement report.kjw stored in it.
struct Stored {
    // The DVX fixture: the data module dm, the root folder where the tests write files, and the
    // sql helper that returns query results as text.
    dvxtest::DvxFixture f;
    // The scripted window UI. Tests queue the files, save files, texts and answers that dialogs
    // will return, and read back the messages and questions that were shown.
    uitest::FakeWindowUi ui;
    // ID of the measurement stored by the constructor, filled from the record after it is posted.
    QString id;

    // The German default locale is set before the import, so stored and shown numbers use a
    // decimal comma (1013,25). The measurement is imported as device type 100, flagged Save,
    // posted, and only then written with SaveMeasAtDB. After that the system reports and charts
    // are installed, so every test starts with the measurement and the shipped templates in place.
    Stored() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        DvxReadoutArea area;
        area.ImportMeasFile(f.dm->MEAS_Import, fileBytes(MX9_DVX_MEAS_FILES "/report.kjw"),
                            {f.deviceId(), QStringLiteral("Quenda3"), 100}, false, *f.dm);
        area.Meas.first();
        area.Meas.edit();
        area.Meas.setValue(u"Save", true);
        area.Meas.post();
        id = area.Meas.value(u"ID").toString();
        f.dm->SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields);
        f.dm->CheckNewSystemReports(true);
        f.dm->CheckNewSystemCharts(true);
    }
    // The ID of the report for device type 100 and menu 1007; the tests expect this to be the
    // shipped system report.
    QString systemReportId() const {
        return f.sql("SELECT ID FROM DVX_Reports WHERE Device_Type = 100 AND MeasMenu_ID = 1007");
    }
    // Collects the images of the document records with Doc_Type 3 from the measurement datasets
    // currently loaded. LoadMessTableDVX must run first, or this reads whatever was loaded before.
    QList<QImage> signatures() const {
        QList<QImage> images;
        const MemTable* doc = f.dm->MeasDatasets.meas()->vtDoc();
        for (int r = 0; r < doc->recordCount(); ++r)
            if (doc->valueAt(r, doc->fieldIndex(u"Doc_Type")).toInt() == 3)
                images << QImage::fromData(doc->valueAt(r, doc->fieldIndex(u"Doc_Blob")).toByteArray());
        return images;
    }
    // Renders the report with a German locale into the fixture root. A failed write only logs a
    // warning and still returns the path, so the text or image taken from it later comes out
    // empty.
    QString pdf(const DvxOpenedReport& r, const QString& name) const {
        const QString file = f.root.root() + u'/' + name;
        const ReportRenderer renderer(*r.report, *r.data, QLocale(QLocale::German, QLocale::Germany));
        QString error;
        if (!writeReportPdf(renderer, file, {}, &error))
            qWarning() << error;
        return file;
    }
    // Rasterises only the first page at 40 dpi. With -singlefile the output is exactly prefix.png,
    // without a page-number suffix. Converting to RGB32 lets differingPixels compare both images
    // in one format.
    QImage page(const QString& pdfFile) const {
        const QString prefix = pdfFile + QStringLiteral("-page");
        run("pdftoppm", {"-r", "40", "-png", "-f", "1", "-l", "1", "-singlefile", pdfFile, prefix});
        return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    }
};

// A report of our own: the rating and an unknown result looked up, the invalid mark, the channel of a phase
// the measurement lacks.
QByteArray testReport() {
    // The test's own report template, read from the test data folder; it is empty if the file is
    // missing.
    return fileBytes(MX9_DVX_UI_TEST_DIR "/data/test_report.json");
}

} // namespace

// Each slot builds its own Stored fixture, so the slots share no database state and may run in any
// order.
class DvxDetailsTest : public QObject {
    Q_OBJECT
private slots:
    // Opens the system template for the stored measurement with both signature images, then checks
    // the text of the rendered PDF and the pixels of its first page.
    void printsAStoredMeasurementThroughItsSystemTemplate() {
        Stored s;
        s.f.dm->LoadMessTableDVX(s.id);
        const DvxStoredMeas meas = s.f.dm->storedMeas(s.id);
        QCOMPARE(meas.menuId, 1007);
        const QList<QImage> images = s.signatures();
        QCOMPARE(images.size(), 2);

        // The images passed in are the ones the template's signature picture object draws.
        const DvxOpenedReport r = OpenFrxReport(*s.f.dm, meas, images, true);
        QVERIFY2(r.report, qPrintable(r.error));
        QCOMPARE(r.name, QStringLiteral("SYS_PRUEFBERICHT"));
        QVERIFY(!r.invalid);
        QCOMPARE(r.data->variable("ReportInvalide").value().toBool(), false);
        const QString withSignature = s.pdf(r, "with.pdf");
        const QString text = run("pdftotext", {"-layout", withSignature, "-"});
        // Each phrase must appear in pdftotext's output. On failure the message shows the phrase
        // followed by the whole extracted text.
        for (const char* want :
             {"Prüfbericht Gebrauchsfähigkeit Express", "100/00042", "Bewertung:", "1013,25", "mbar",
              "SN-77", "Muster", "Absperrung geprüft", "True", "Seite 1 von 1"})
            QVERIFY2(text.contains(QString::fromUtf8(want)),
                     qPrintable(QString::fromUtf8(want) + "\n" + text));
        // The regular expression allows any amount of layout whitespace between the label and the
        // rating.
        QVERIFY2(text.contains(QRegularExpression("Bewertung:\\s+OK")), qPrintable(text));
        // The word "error" anywhere in the rendered text counts as a failed field lookup.
        QVERIFY2(!text.contains("error"), qPrintable(text));

        // Without a signature image the picture object is hidden: the page equals the page of a template
        // without that object. With one it is drawn (compared with a reference picture).
        const DvxOpenedReport bare = OpenFrxReport(*s.f.dm, meas, {}, true);
        QVERIFY(bare.report);
        QVERIFY(!bare.report->findObject("Signature")->visible);
        const QImage hidden = s.page(s.pdf(bare, "hidden.pdf"));
        // The template is copied into a new shared object, so removing objects from the copy
        // leaves bare's template untouched.
        DvxOpenedReport without = bare;
        without.report = std::make_shared<ReportTemplate>(*bare.report);
        for (ReportTemplate::Band& b : without.report->pages[0].bands)
            b.objects.removeIf([](const ReportTemplate::Object& o) { return o.name == u"Signature"; });
        const QImage noObject = s.page(s.pdf(without, "noobject.pdf"));
        QCOMPARE(hidden.size(), noObject.size());
        // At tolerance 32 not a single pixel may differ: a hidden object leaves the same page as
        // no object.
        QCOMPARE(imagetest::differingPixels(hidden, noObject, 32), 0);
        const QImage shown = s.page(withSignature);
        // At tolerance 96 more than 20 pixels must still differ, which shows that the signature
        // was actually drawn.
        QVERIFY(imagetest::differingPixels(shown, hidden, 96) > 20);
        const QString reference = QStringLiteral(MX9_DVX_UI_TEST_DIR "/data/report_signature.png");
        // With MX9_WRITE_REFERENCE set, the reference picture is rewritten from this run before it
        // is compared.
        if (qEnvironmentVariableIsSet("MX9_WRITE_REFERENCE"))
            QVERIFY(shown.save(reference));
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), shown.size());
        // Fewer than 40 differing pixels are tolerated against the reference picture.
        QVERIFY(imagetest::differingPixels(shown, expected, 96) < 40);
    }

    // Stores the test's own template under "Eigener" and opens it by ID. Its channel of a phase
    // the measurement lacks yields an empty dataset and an invalid report.
    void aMissingChannelDatasetIsEmptyAndMarksTheReportInvalid() {
        Stored s;
        s.f.dm->LoadMessTableDVX(s.id);
        const DvxStoredMeas meas = s.f.dm->storedMeas(s.id);
        DvxTemplates::Table reports(s.f.dm->connection(), DvxTemplates::Kind::Report, 100, 1007);
        const QString id = reports.add(testReport(), "Eigener");
        const DvxOpenedReport r = OpenFrxReport(*s.f.dm, meas, {}, false, id);
        QVERIFY2(r.report, qPrintable(r.error));
        QCOMPARE(r.name, QStringLiteral("Eigener"));
        QVERIFY(r.invalid);
        // The missing channel's dataset has zero rows, yet it is registered under its name with
        // the frx prefix.
        QCOMPARE(r.data->rowCount("MeasData_Phase1_Channel0"), 0);
        QVERIFY(s.f.dm->MeasDatasets.find("frxMeasData_Phase1_Channel0"));
        const QString text = run("pdftotext", {"-layout", s.pdf(r, "invalid.pdf"), "-"});
        QVERIFY2(text.contains("Bewertung OK / UNBEKANNT"), qPrintable(text));
        QVERIFY2(text.contains("Ungueltig True"), qPrintable(text));
        // With no rows for the channel, its data band prints nothing, so "Wert" must not appear.
        QVERIFY2(!text.contains("Wert"), qPrintable(text));

        // A template the program cannot read is reported, not shown.
        const QString broken = reports.add("not a template", "Kaputt");
        // The stored blob is not a template, so no report is returned, only the German load error.
        const DvxOpenedReport b = OpenFrxReport(*s.f.dm, meas, {}, false, broken);
        QVERIFY(!b.report);
        QVERIFY2(b.error.startsWith("Fehler beim Laden des Berichtes: "), qPrintable(b.error));
    }

    // Runs the details frame through its tabs in sequence, and each step depends on the state the
    // earlier ones left.
    void detailsPageShowsResultsTextsAndSignaturesAndManagesTemplates() {
        Stored s;
        auto* frame = new TFrm_DVXAnalysisDetails(*s.f.dm, s.id, nullptr, &s.ui);
        std::unique_ptr<QWidget> owner(frame);
        // The pickAddress hook stands in for the address book. The address it returns is the one
        // buSearch writes further down.
        frame->pickAddress = [] {
            return std::optional<TFrm_DVXAnalysisDetails::PickedAddress>({"Musterfrau", "Erika", "Lindenweg",
                                                                          "7", "a", "DE", "Hinterhaus",
                                                                          "12345", "Neustadt", "Mitte"});
        };
        QStringList frames;
        // InitFrame runs before show and fills the caption that is checked below.
        frame->InitFrame(nullptr, &frames);
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
        QCOMPARE(frame->Caption(), QStringLiteral("Gebrauchsfähigkeit Express"));

        // Results of text, integer and float type; the runtime in ms and the time are not listed.
        QCOMPARE(s.f.sql(QString("SELECT count(*) FROM Resultfields WHERE Meas_ID = '%1' AND Result_type = "
                                 "'ftDateTime'")
                             .arg(s.id)),
                 QStringLiteral("1"));
        // Only the value column is kept and then sorted, so the check does not depend on the order
        // of the rows.
        QStringList values;
        for (const QString& row : rows(frame->vleResults))
            values << row.section(u'|', 1);
        values.sort();
        // Results are formatted in the German locale with their units attached, for example
        // "1013,25 mbar".
        QCOMPARE(values, QStringList({"1013,25 mbar", "12,5 mbar", "4", "OK", "SN-77"}));
        QCOMPARE(rows(frame->vleTexte),
                 QStringList({"Kunde|Muster", "Absperrung geprüft|OK", "Leitung frei|nicht OK"}));

        // Two signatures, 100 pixels high, one below the other.
        const QList<QLabel*> signs = frame->paImage->findChildren<QLabel*>();
        // One label per signature image found in paImage.
        QCOMPARE(signs.size(), 2);
        QCOMPARE(signs[0]->height(), 100);
        QVERIFY(!signs[0]->pixmap().isNull());
        QCOMPARE(signs[0]->pixmap().height(), 100);
        // Labels 100 pixels high are stacked, so the second starts at least 100 pixels below the
        // first.
        QVERIFY(signs[1]->y() >= signs[0]->y() + 100);
        // Room for both stacked signatures of 100 pixels each.
        QVERIFY(frame->paImage->minimumHeight() >= 200);

        // Reports: the standard report opens and is ticked; choosing another unticks it.
        s.f.dm->SetReportStandardID(100, 1007, s.systemReportId());
        // Switching to the reports tab opens the report made standard just before, which is why
        // the standard must be set first.
        frame->pcDetails->setCurrentWidget(frame->tbsReports);
        QVERIFY(frame->preview());
        QCOMPARE(frame->preview()->pageCount(), 1);
        QVERIFY(frame->cbStandard->isChecked());
        QCOMPARE(frame->dbSearchComboBox->currentText(), QStringLiteral("SYS_PRUEFBERICHT"));
        // The test template is written to a file so the import button can read it through the
        // scripted file dialog.
        const QString file = s.f.root.root() + "/Bericht.FRM";
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(testReport());
        out.close();
        // The import takes the file and then asks for a name; both answers come from these queues
        // in order.
        s.ui.files = {file};
        s.ui.texts = {"Eigener"};
        frame->buImport->click();
        QCOMPARE(frame->dbSearchComboBox->currentText(), QStringLiteral("Eigener"));
        // A newly imported report is not the standard, so the checkbox follows the report that is
        // current.
        QVERIFY(!frame->cbStandard->isChecked());
        // The test template refers to a missing channel, so opening it marks the report invalid.
        QVERIFY(frame->openedReport().invalid);
        // The same name again is refused; a system report is not deleted.
        s.ui.files = {file};
        // "eigener" differs from the stored "Eigener" only in case and is still refused, so the
        // name check ignores case.
        s.ui.texts = {"eigener"};
        frame->buImport->click();
        QCOMPARE(s.ui.messages.last(), QStringLiteral("Ein Bericht mit diesem Namen ist bereits vorhanden."));
        // The refused import added nothing: the list still holds the system report and "Eigener".
        QCOMPARE(frame->dbSearchComboBox->count(), 2);
        frame->dbSearchComboBox->setCurrentIndex(0);
        // Index 0 is the system report, which is still the standard for this type and menu.
        QVERIFY(frame->cbStandard->isChecked());
        // Deleting a system report is refused with a message; nothing is removed.
        frame->buDelete->click();
        QCOMPARE(s.ui.messages.last(), QStringLiteral("Systemberichte können nicht gelöscht werden!"));
        // Ticking "Standard" on the own report makes it the standard of this type and menu.
        frame->dbSearchComboBox->setCurrentIndex(1);
        // Clicking the box ticks it for the current own report and stores it as the standard of
        // type 100 and menu 1007.
        frame->cbStandard->click();
        QCOMPARE(s.f.dm->GetReportStandardID(100, 1007), frame->openedReport().id);

        // Charts: the system chart is drawn from the channel; importing under a name that exists is refused.
        frame->pcDetails->setCurrentWidget(frame->tbsDiagramm);
        // Opening the chart tab selects and draws the system chart.
        QCOMPARE(frame->JvDBSearchComboBox1->currentText(), QStringLiteral("SYS_VERLAUF"));
        const QList<QAbstractSeries*> series = frame->DBChart1->chart()->series();
        QCOMPARE(series.size(), 1);
        // Two points, one for each row of the channel the chart reads.
        QCOMPARE(static_cast<QLineSeries*>(series[0])->count(), 2);
        QCOMPARE(frame->DBChart1->chart()->title(), QStringLiteral("Gebrauchsfähigkeit Express"));
        const QString chartFile = s.f.root.root() + "/Verlauf.TEE";
        s.ui.saveFiles = {chartFile};
        // Export writes the stored blob of the current chart byte for byte to the scripted save
        // file.
        frame->BuChartExp->click();
        QCOMPARE(fileBytes(chartFile),
                 DvxTemplates::Table(s.f.dm->connection(), DvxTemplates::Kind::Chart, 100, 1007)
                     .find("SYS_VERLAUF")
                     ->blob);
        s.ui.files = {chartFile};
        // A name that differs from SYS_VERLAUF only in case is refused, and the table keeps its
        // single row.
        s.ui.texts = {"sys_verlauf"};
        frame->buChartImp->click();
        QCOMPARE(s.ui.messages.last(), QStringLiteral("Ein Diagramm mit diesem Namen exitiert bereits!"));
        QCOMPARE(s.f.sql("SELECT count(*) FROM DVX_Charts WHERE Device_Type = 100 AND MeasMenu_ID = 1007"),
                 QStringLiteral("1"));
        s.ui.files = {chartFile};
        s.ui.texts = {"Mein Verlauf"};
        // Under a new name the import succeeds and the new chart becomes current.
        frame->buChartImp->click();
        QCOMPARE(frame->JvDBSearchComboBox1->currentText(), QStringLiteral("Mein Verlauf"));
        // A chart the program cannot read is reported, not drawn.
        s.ui.files = {file};
        s.ui.texts = {"Kein Diagramm"};
        // The report file given as a chart cannot be read; the error is shown as a message and the
        // chart is left empty.
        frame->buChartImp->click();
        QCOMPARE(s.ui.messages.last(),
                 exceptionText("EChartException",
                               "Das Diagramm hat kein Format, das dieses Programm lesen kann."));
        QVERIFY(frame->DBChart1->chart()->series().isEmpty());
        // Answers the delete confirmation for the chart current after the failed import. The final
        // table check shows that only the system chart remains.
        s.ui.answers = {true};
        frame->buChartDelete->click();
        // Editing a system chart saves it under a new name; the system chart stays.
        frame->JvDBSearchComboBox1->setCurrentText("SYS_VERLAUF");
        QStringList offered;
        // The editChart hook stands in for the chart editor. It records the datasets offered,
        // changes the title and series, and returns true as if the user saved.
        frame->editChart = [&offered](ChartTemplate& chart, const QStringList& datasets) {
            offered = datasets;
            chart.title = "Eigener Verlauf";
            chart.series = {ChartSeriesSpec{0, "Value2", "Zweiter Wert", "", "MeasData_Phase0_Channel1"}};
            return true;
        };
        // Two yes answers: first to saving the changes, then to creating a new chart because
        // system charts cannot be changed.
        s.ui.answers = {true, true};
        // The name asked for the new chart.
        s.ui.texts = {"Zweiter Wert"};
        frame->buChartEdit->click();
        // Only the datasets the measurement holds are offered, here a single channel.
        QCOMPARE(offered, QStringList({"MeasData_Phase0_Channel1"}));
        QCOMPARE(
            s.ui.questions.mid(s.ui.questions.size() - 2),
            QStringList({"Änderungen speichern?", "Systemdiagramme können nicht geändert werden. Möchten "
                                                  "Sie ein neues Diagramm anlegen?"}));
        QCOMPARE(frame->JvDBSearchComboBox1->currentText(), QStringLiteral("Zweiter Wert"));
        const DvxTemplates::Table charts(s.f.dm->connection(), DvxTemplates::Kind::Chart, 100, 1007);
        // The new chart is stored with the edited series, and the chart drawn reads Value2, whose
        // second point is 2.5.
        const auto edited = ChartTemplate::fromBlob(charts.find("Zweiter Wert")->blob);
        QVERIFY(edited);
        QCOMPARE(edited->series.value(0).field, QStringLiteral("Value2"));
        QCOMPARE(static_cast<QLineSeries*>(frame->DBChart1->chart()->series().value(0))->at(1).y(), 2.5);
        // The system chart keeps its original title in the table.
        QCOMPARE(ChartTemplate::fromBlob(charts.find("SYS_VERLAUF")->blob)->title,
                 QStringLiteral("Messverlauf"));
        // Deletes the edited copy, then "Mein Verlauf", each after a confirmation, so that only
        // SYS_VERLAUF is left.
        s.ui.answers = {true};
        frame->buChartDelete->click();
        frame->JvDBSearchComboBox1->setCurrentText("Mein Verlauf");
        s.ui.answers = {true};
        frame->buChartDelete->click();
        // group_concat lists every chart name of this type and menu in one string, so exactly
        // SYS_VERLAUF proves that no other row remains.
        QCOMPARE(
            s.f.sql(
                "SELECT group_concat(Text) FROM DVX_Charts WHERE Device_Type = 100 AND MeasMenu_ID = 1007"),
            QStringLiteral("SYS_VERLAUF"));

        // The address edits write into the stored measurement.
        frame->pcDetails->setCurrentWidget(frame->tbsDetails);
        // setText clears QLineEdit's modified flag and does not emit editingFinished. Both are
        // done by hand so the frame's write on finished editing actually runs.
        frame->edCity->setText("Neustadt");
        frame->edCity->setModified(true);
        emit frame->edCity->editingFinished();
        QCOMPARE(s.f.sql(QString("SELECT City FROM Meas WHERE ID = '%1'").arg(s.id)),
                 QStringLiteral("Neustadt"));
        // The address picked in the address book.
        frame->buSearch->click();
        // The sql helper joins columns with "|". The picked surname and first name are stored as
        // one name separated by a comma, and the house number and its suffix are joined, for
        // example "7" and "a" give "7a".
        QCOMPARE(
            s.f.sql(QString("SELECT Name, ExtraInfo, Street, HouseNo, Country, Postcode, City, District FROM "
                            "Meas WHERE ID = '%1'")
                        .arg(s.id)),
            QStringLiteral("Musterfrau, Erika|Hinterhaus|Lindenweg|7a|DE|12345|Neustadt|Mitte"));
        QCOMPARE(frame->edHouseNo->text(), QStringLiteral("7a"));
    }

    // The frame list records each opened frame as "class=caption"; the last entry is the frame
    // most recently opened.
    void aDoubleClickInTheAnalysisFrameOpensTheDetails() {
        Stored s;
        // With device type 100 current, the page control opens the DVX analysis frame as its
        // active frame.
        s.f.dm->SetCurrentDeviceType(100);
        TFrm_BasePageControl page(*s.f.dm);
        auto* analysis = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
        QVERIFY(analysis);
        QVERIFY(analysis->selectMeas(s.id));
        // The double click on the selected measurement replaces the active frame with its details.
        analysis->measDblClick();
        auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
        QVERIFY(details);
        QCOMPARE(details->meas().id, s.id);
        QCOMPARE(page.frameList().last(),
                 QStringLiteral("Frm_DVXAnalysisDetails=Gebrauchsfähigkeit Express"));
        QCOMPARE(details->vleTexte->rowCount(), 3);

        // A measurement whose file cannot be read is reported and the analysis frame stays.
        page.BuBackClick(details, 0);
        QApplication::processEvents();
        analysis = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
        QVERIFY(analysis);
        // Overwrites the data of every Meas_Data row with an unreadable measurement file, written
        // as a hex blob literal.
        s.f.sql(
            QString("UPDATE Meas_Data SET Data = x'%1'")
                .arg(QString::fromLatin1(fileBytes(MX9_DVX_MEAS_FILES "/undescribed_channel.kjw").toHex())));
        // Messages from the page go to the fixture's own UI, not to s.ui, so that list is cleared
        // and counted.
        s.f.ui.messages.clear();
        QVERIFY(analysis->selectMeas(s.id));
        analysis->measDblClick();
        QCOMPARE(page.activeFrame(), analysis);
        QVERIFY2(!page.frameList().last().startsWith("Frm_DVXAnalysisDetails"),
                 qPrintable(page.frameList().join(u',') + s.f.ui.messages.join(u',')));
        // Exactly one message reports the unreadable file, and no details frame is pushed.
        QCOMPARE(s.f.ui.messages.size(), 1);
    }

    // The designReport hook stands in for the designer. It records the name it is given and saves
    // the template unchanged through the callback it receives.
    void designerSavesUnderANewNameForSystemReports() {
        Stored s;
        auto* frame = new TFrm_DVXAnalysisDetails(*s.f.dm, s.id, nullptr, &s.ui);
        std::unique_ptr<QWidget> owner(frame);
        frame->pcDetails->setCurrentWidget(frame->tbsReports);
        // "Bericht bearbeiten" on a system report: saving asks, then stores it under a new name.
        QString designed;
        // QVERIFY inside the hook returns only from the lambda on failure; the test itself goes
        // on.
        frame->designReport = [&designed](const QString& name, const ReportTemplate& report,
                                          const std::function<bool(const QByteArray&)>& save) {
            designed = name;
            QVERIFY(save(report.toBlob()));
        };
        QCOMPARE(frame->dbSearchComboBox->currentText(), QStringLiteral("SYS_PRUEFBERICHT"));
        // Yes to saving under a new name, and "Kopie" as that name.
        s.ui.answers = {true};
        s.ui.texts = {"Kopie"};
        frame->buEdit->click();
        QCOMPARE(designed, QStringLiteral("SYS_PRUEFBERICHT"));
        QCOMPARE(s.ui.questions.last(),
                 QStringLiteral("Systemberichte können nicht überschrieben werden. Möchten "
                                "Sie einen neuen Bericht anlegen?"));
        QCOMPARE(frame->dbSearchComboBox->currentText(), QStringLiteral("Kopie"));
        QVERIFY(frame->preview());
        QCOMPARE(ReportTemplate::fromBlob(
                     DvxTemplates::Table(s.f.dm->connection(), DvxTemplates::Kind::Report, 100, 1007)
                         .find("Kopie")
                         ->blob)
                     ->title,
                 QStringLiteral("Prüfbericht"));
        // The copy is stored with Info 1 under the same menu 1007.
        QCOMPARE(s.f.sql("SELECT Info, MeasMenu_ID FROM DVX_Reports WHERE Text = 'Kopie'"),
                 QStringLiteral("1|1007"));
        // Its own report is saved in place without a question.
        const int asked = s.ui.questions.size();
        // Editing a report of its own overwrites the stored row without asking.
        frame->buEdit->click();
        QCOMPARE(designed, QStringLiteral("Kopie"));
        QCOMPARE(s.ui.questions.size(), asked);
        // The save overwrote the row; it did not add a second one.
        QCOMPARE(s.f.sql("SELECT count(*) FROM DVX_Reports WHERE Text = 'Kopie'"), QStringLiteral("1"));
        // "Neuen Bericht anlegen" without the current one as its model: an empty report under a name asked
        // for.
        s.ui.answers = {false};
        s.ui.texts = {"Leer"};
        frame->buNew->click();
        QCOMPARE(designed, QString());
        const auto empty = ReportTemplate::fromBlob(
            DvxTemplates::Table(s.f.dm->connection(), DvxTemplates::Kind::Report, 100, 1007)
                .find("Leer")
                ->blob);
        QVERIFY(empty);
        // An empty template has one page with no bands.
        QCOMPARE(empty->pages.size(), 1);
        QVERIFY(empty->pages[0].bands.isEmpty());
        QCOMPARE(frame->dbSearchComboBox->currentText(), QStringLiteral("Leer"));

        // A name that is not stored saves nothing; a system report's name is refused.
        QString name;
        // The name is passed by reference; a name that is not stored makes the save fail.
        name = "Unbekannt";
        QVERIFY(!frame->frxDVXDesignerSaveReport(name, "x"));
        // Saving as a system report's name is refused.
        name.clear();
        // With an empty name the save asks for one, and the system report's name is refused.
        s.ui.texts = {"SYS_PRUEFBERICHT"};
        QVERIFY(!frame->frxDVXDesignerSaveReport(name, "x"));
        QCOMPARE(s.ui.messages.last(), QStringLiteral("Systemberichte können nicht überschrieben werden!"));
    }

    // The result export's wizard: first with its preset (tab-separated text), then as CSV of two columns
    // saved as a specification, which a second run reads back and exports again.
    static void exportThroughTheWizard(Stored& s, TFrm_ResultExport& e) {
        // The export targets live in the fixture root, so each run writes fresh files.
        const QString text = s.f.root.root() + "/Exportfile.txt";
        const QString csv = s.f.root.root() + "/Ergebnisse.csv";
        {
            // OnModal runs its callback on the wizard once it opens modally; ran() reports
            // afterwards whether that happened.
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                // The preset: text, every column, the value settings of the result export.
                QCOMPARE(w.cobKind->currentText(), QStringLiteral("Text"));
                QCOMPARE(w.lwColumns->item(1)->text(), QStringLiteral("Start Zeit"));
                QCOMPARE(w.edThousands->text(), QStringLiteral("."));
                QCOMPARE(w.edDecimal->text(), QStringLiteral(","));
                QCOMPARE(w.edCurrency->text(), QStringLiteral("€"));
                QCOMPARE(w.edFile->text(), QDir(AppFolders::settingsFolder()).filePath("Exportfile"));
                // One entry, as no specification has been saved yet.
                QCOMPARE(w.cobSpecification->count(), 1); // none saved yet
                // The scripted save dialog returns this path for the file choice.
                s.ui.saveFiles = {text};
                w.buChooseFile->click();
                QCOMPARE(w.edFile->text(), text);
                w.buExport->click();
                // A successful export closes the wizard.
                QVERIFY(!w.isVisible());
            });
            // Cleared so that the single success message below is the export's.
            s.ui.messages.clear();
            e.Button1->click();
            QVERIFY(wizard.ran());
        }
        // The written file is named.
        QCOMPARE(s.ui.messages, QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(text) +
                                            " wurde erfolgreich beendet."});
        // The file starts with three prefix bytes, then the tab-separated column titles; values
        // carry their units, and lines end in CRLF.
        const QByteArray written = fileBytes(text);
        QVERIFY(written.startsWith("\xEF\xBB\xBFID\tStart Zeit\t"));
        QVERIFY(written.contains("\t1013,25 mbar"));
        QVERIFY(written.endsWith("\r\n"));
        {
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                // Switches to CSV and ticks only two columns, so the specification saved holds
                // just those.
                w.cobKind->setCurrentIndex(w.cobKind->findText("CSV"));
                for (int i = 0; i < w.lwColumns->count(); ++i) {
                    const QString c = w.lwColumns->item(i)->text();
                    w.lwColumns->item(i)->setCheckState(c == "Serienummer" || c == "Prüfung" ? Qt::Checked
                                                                                             : Qt::Unchecked);
                }
                w.edFile->setText(csv);
                w.edSpecificationName->setText("Monatsliste");
                // Saving adds the specification to the list and selects it.
                w.buSaveSpecification->click();
                QCOMPARE(w.cobSpecification->currentText(), QStringLiteral("Monatsliste"));
                w.buExport->click();
            });
            e.Button1->click();
            QVERIFY(wizard.ran());
        }
        // The measured-data export's specification file, in the settings folder under the key DVX.
        const QString specFile = AppFolders::settingsFolder() + "/Monatsliste.EXP-DVX";
        // The specification is read back from the file to check what was stored.
        const std::optional<ExportSpecification> saved = ExportSpecification::load(specFile);
        QVERIFY(saved);
        QCOMPARE(saved->kind, ExportSpecification::Kind::Csv);
        // The columns are stored in list order, not in the order they were ticked.
        QCOMPARE(saved->columns, QStringList({"Prüfung", "Serienummer"}));
        QCOMPARE(saved->thousandsSeparator, QStringLiteral("."));
        QCOMPARE(saved->currencySymbol, QStringLiteral("€"));
        QCOMPARE(saved->targetFile, csv);
        const QByteArray firstCsv = fileBytes(csv);
        // A header line and one measurement row, each ending in CRLF, make two line breaks.
        QVERIFY2(firstCsv.startsWith("\xEF\xBB\xBFPrüfung;Serienummer\r\n"), firstCsv.constData());
        QCOMPARE(firstCsv.count("\r\n"), 2);
        // Removed so that the second export must write the file anew.
        QVERIFY(QFile::remove(csv));
        {
            // Read back: choosing it shows it, and exporting writes the same file again.
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                // A blank entry plus the saved specification.
                QCOMPARE(w.cobSpecification->count(), 2);
                w.cobSpecification->setCurrentIndex(1);
                // Applies the selected specification to the wizard's fields.
                w.specificationChosen();
                QCOMPARE(w.cobKind->currentText(), QStringLiteral("CSV"));
                QCOMPARE(w.edFile->text(), csv);
                // The export specification's columns first, in its order; the others after them, unchecked.
                QCOMPARE(w.lwColumns->item(0)->text(), QStringLiteral("Prüfung"));
                QCOMPARE(w.lwColumns->item(1)->text(), QStringLiteral("Serienummer"));
                QCOMPARE(w.lwColumns->item(1)->checkState(), Qt::Checked);
                QCOMPARE(w.lwColumns->item(2)->checkState(), Qt::Unchecked);
                w.buExport->click();
            });
            e.Button1->click();
            QVERIFY(wizard.ran());
        }
        // Exporting with the saved specification reproduces the first CSV byte for byte.
        QCOMPARE(fileBytes(csv), firstCsv);
    }

    // The test window lists raw tables and opens the result export, and its own export reuses the
    // same wizard.
    void testWindowShowsTablesAndOpensTheResultExport() {
        Stored s;
        auto* window = new TfrmTestDVX(*s.f.dm, &s.ui);
        // The guard becomes null only once the window is deleted; the last check needs close() to
        // lead to deletion.
        QPointer<TfrmTestDVX> guard(window);
        window->ComboBox1->setCurrentText("Meas");
        QCOMPARE(window->DBGrid1->model()->rowCount(), 1);
        // Table names are listed as they are in the database, not translated.
        QVERIFY(window->ComboBox1->findText("Messungen") < 0);
        bool shown = false;
        uitest::OnModal<TFrm_ResultExport> check([&](TFrm_ResultExport& e) {
            QCOMPARE(e.ComboBox1->currentText(), QStringLiteral("Gebrauchsfähigkeit Express"));
            QCOMPARE(e.SMDBGrid1->model()->rowCount(), 1);
            QVERIFY(e.SMDBGrid1->model()->columnCount() > 8);
            exportThroughTheWizard(s, e);
            shown = true;
            e.close();
        });
        window->buExResults->click();
        QVERIFY(shown);

        // The list titles its fixed columns in the shown language (the exported files keep their names).
        const auto fixedTitles = [&window] {
            QStringList titles;
            uitest::OnModal<TFrm_ResultExport> titled([&](TFrm_ResultExport& e) {
                for (int c = 0; c < 8; ++c)
                    titles << e.SMDBGrid1->model()->headerData(c, Qt::Horizontal).toString();
                e.close();
            });
            window->buExResults->click();
            return titles;
        };
        QCOMPARE(fixedTitles(), QStringList({"ID", "Start Zeit", "Start Datum", "End Zeit", "End Datum",
                                             "Prüfung", "Gerätename", "Serienummer"}));
        // The translators are kept alive in this vector while installed, then removed so that
        // later steps show German again.
        std::vector<std::unique_ptr<QTranslator>> english;
        for (const QString& file : TfrmDatenModul::translationFiles(3)) {
            english.push_back(std::make_unique<QTranslator>());
            QVERIFY2(english.back()->load(file), qPrintable(file));
            QCoreApplication::installTranslator(english.back().get());
        }
        const QStringList englishTitles = fixedTitles();
        for (const auto& t : english)
            QCoreApplication::removeTranslator(t.get());
        QCOMPARE(englishTitles, QStringList({"ID", "Start time", "Start date", "End time", "End date", "Test",
                                             "Device name", "Serial number"}));

        // The window's own "Export": the same wizard on the table shown, offering the specification the
        // result export saved; the clipboard takes the rows as tab-separated lines.
        bool exported = false;
        // findText must return more than 0: the saved specification follows the blank first entry.
        uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
            QVERIFY(w.cobSpecification->findText("Monatsliste") > 0);
            // Exporting to the clipboard needs no file, so the file field is disabled.
            w.cobKind->setCurrentIndex(w.cobKind->findText("Zwischenablage"));
            QVERIFY(!w.edFile->isEnabled());
            w.buExport->click();
            exported = true;
        });
        window->Button1->click();
        QVERIFY(exported);
        // A header line and the one row shown, as tab-separated lines.
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first().split('\t').first(),
                 window->DBGrid1->model()->headerData(0, Qt::Horizontal).toString());
        window->close();
        // Processes the pending deferred deletes so that the closed window is actually destroyed
        // before the guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }
};

// A QApplication is needed because the tests create widgets, dialogs and the clipboard.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DvxDetailsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "qt_dvx_details.moc"
