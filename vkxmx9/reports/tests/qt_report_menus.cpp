#include "ExportWizard.h"
#include "IniFile.h"
#include "MeasuredDataExport.h"
#include "RecordCopy.h"
#include "ReportLayout.h"
#include "TemplateMenus.h"
#include "TemplateStore.h"
#include "TfrmReportDesigner.h"
#include "TfrmReportPreview.h"

#include "tests/TemplateMenusSetup.h"
#include "tests/UiTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

// The print and export entries of the device frame's menus, through the menus themselves.
class ReportMenusTest : public QObject {
    Q_OBJECT

private:
    struct Setup : TemplateMenusSetup {
        QStringList previews;
        QString savedAs;

        Setup() {
            menus->showPreview = [this](TfrmReportPreview& w) {
                previews << w.windowTitle() + " / " + w.PageInfo->text();
            };
            menus->saveFileName = [this](const QString&, const QString&, const QString&) { return savedAs; };
        }
        qint64 measurement(const QString& serial) {
            ReadoutTables& ro = db.dm->Readout;
            ro.MakeMemoryTables();
            for (int i = 0; i < 5; ++i)
                ro.Messdaten(i).emptyTable();
            ro.Messdaten(0).appendRecord({QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC), 2.5});
            SqlRow row = newMeasurementRow(*db.dm);
            row.setValue(u"SerialNo", serial);
            const qint64 id = row.insert().toLongLong();
            ro.SaveMessTable2(*db.dm, id);
            return id;
        }
    };


private slots:
    // The system template's print entry opens one preview per marked measurement (the current one when fewer
    // than two are marked); a template that is gone is named in the message.
    void printEntriesShowOnePreviewPerMeasurement() {
        Setup s;
        const QList<qint64> ids = {s.measurement("A1"), s.measurement("B2"), s.measurement("C3")};
        s.menus->LadeMenuDruckenUndExport();
        QAction* print = entry(s.menus->BerichtDrucken, "SYS_STANDARD");
        QVERIFY(print && print->isEnabled());

        s.current = ids[1];
        print->trigger();
        QCOMPARE(s.previews, QStringList{"SYS_STANDARD – B2 / 1 Seite(n)"});

        s.previews.clear();
        s.selected = ids;
        print->trigger();
        QCOMPARE(s.previews, QStringList({"SYS_STANDARD – A1 / 1 Seite(n)", "SYS_STANDARD – B2 / 1 Seite(n)",
                                          "SYS_STANDARD – C3 / 1 Seite(n)"}));

        s.menus->Drucken("Weg");
        QCOMPARE(s.db.ui.messages.last(), QString("Bericht \"Weg\" nicht gefunden."));
    }

    // The preview offers a cleaned PDF name in the user's documents folder (never the process's working
    // folder) and saves where the user chose.
    void previewSavesPdf() {
        Setup s;
        s.current = s.measurement("X:1");
        s.menus->LadeMenuDruckenUndExport();
        const QString folder = s.db.tempPath();
        QString offered;
        s.menus->showPreview = [&](TfrmReportPreview& w) {
            w.pdfFileName = [&](const QString& proposed) {
                offered = proposed;
                return folder + "/" + QFileInfo(proposed).fileName();
            };
            w.PdfButton->click();
        };
        entry(s.menus->BerichtDrucken, "SYS_STANDARD")->trigger();
        QCOMPARE(offered, QDir(TfrmReportPreview::pdfFolder()).filePath("SYS_STANDARD X1.pdf"));
        QVERIFY(QFileInfo(TfrmReportPreview::pdfFolder()).isAbsolute());
        QVERIFY(QFile::exists(folder + "/SYS_STANDARD X1.pdf"));
    }

    // "Neuer Export" saves a specification that appears in both export menus; its "Als Standard" entry makes
    // it the default and exports; the export button then runs the default without asking anything. A target
    // that cannot be written is said as a warning.
    void newExportBecomesTheDefault() {
        Setup s;
        s.current = s.measurement("A1");
        s.savedAs = s.db.tempPath() + "/werte.csv";
        s.db.ui.texts = {"Kunde"};
        {
            // The wizard on the measurement's first series: CSV into the chosen file.
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                QCOMPARE(w.lwColumns->item(0)->text(), QStringLiteral("DatumZeit"));
                w.cobKind->setCurrentIndex(w.cobKind->findText("CSV"));
                w.edFile->setText(s.savedAs);
                w.buExport->click();
            });
            s.menus->EXP_FEST1->trigger();
            QVERIFY(wizard.ran());
        }
        QVERIFY(QFile::exists(s.db.dm->IniDateiPfad + "/Kunde.EXP-Vortan"));
        QVERIFY(QFile::remove(s.savedAs));
        QAction* asDefault = entry(s.menus->EXP_FEST2, "Kunde");
        QVERIFY(asDefault && entry(s.menus->PopupMenuExport, "Kunde"));
        asDefault->trigger();
        QCOMPARE(MeasuredDataExport::defaultName(*s.db.dm, "Vortan", 3), QString("Kunde"));
        QFile f(s.savedAs);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("01.03.2024 08:00:00;2,5;"));
        f.close();

        // The target exists now: the default export asks, and Yes replaces it.
        QFile::remove(s.savedAs);
        s.menus->runDefaultExport();
        QVERIFY(QFile::exists(s.savedAs));
        s.db.ui.answers = {true};
        s.menus->runDefaultExport();
        QCOMPARE(s.db.ui.questions.size(), 1);

        // A target that cannot be written: the reason, naming the file once, with the warning icon.
        std::optional<ExportSpecification> spec =
            ExportSpecification::load(s.db.dm->IniDateiPfad + "/Kunde.EXP-Vortan");
        QVERIFY(spec);
        spec->targetFile = s.db.tempPath() + "/fehlt/werte.csv";
        QVERIFY(spec->save(s.db.dm->IniDateiPfad + "/Kunde.EXP-Vortan"));
        s.db.ui.messages.clear();
        s.db.ui.problemDetails.clear();
        s.menus->runDefaultExport();
        QCOMPARE(s.db.ui.messages.size(), 1);
        QVERIFY2(s.db.ui.messages[0].startsWith(spec->targetFile + ": ") &&
                     s.db.ui.messages[0].count(spec->targetFile) == 1,
                 qPrintable(s.db.ui.messages[0]));
        QCOMPARE(s.db.ui.problemDetails, QStringList{QString()});
    }

    void designerBuildsAndSavesATemplate();
};

// "Neuer Report" opens the designer on an empty page: an object added to the band gets a text with a picked
// field and function, the preview follows, and saving stores the template, which then has an edit entry.
void ReportMenusTest::designerBuildsAndSavesATemplate() {
    Setup s;
    s.current = s.measurement("D4");
    s.db.ui.texts = {"Kunde"};
    QString previewBefore;
    s.menus->showDesigner = [&](TfrmReportDesigner& d) {
        QCOMPARE(d.Tree->topLevelItemCount(), 1);
        d.Tree->setCurrentItem(d.Tree->topLevelItem(0));
        d.AddObject->click();
        QCOMPARE(d.Tree->topLevelItem(0)->childCount(), 1);
        const qint64 before = d.Preview->pixmap().cacheKey();
        d.Text->setPlainText("Nr. ");
        d.Text->moveCursor(QTextCursor::End);
        d.FieldPicker->setCurrentText("Data.\"SerialNo\"");
        d.insertField();
        d.FunctionPicker->setCurrentText("PressureToStr1");
        d.insertFunction();
        QVERIFY(d.Preview->pixmap().cacheKey() != before);
        QCOMPARE(d.report().pages[0].bands[0].objects[0].text,
                 QString("Nr. [Data.\"SerialNo\"][PressureToStr1()]"));
        d.SaveButton->click();
    };
    s.menus->FEST2->trigger();
    const auto stored = TemplateStore(*s.db.dm, "Vortan", TemplateStore::Kind::Report).find("Kunde");
    QVERIFY(stored);
    const auto t = ReportTemplate::fromBlob(stored->report);
    QVERIFY(t);
    QCOMPARE(t->pages[0].bands[0].objects.size(), 1);
    QVERIFY(t->pages[0].bands[0].objects[0].text.startsWith("Nr. [Data."));
    QAction* edit = entry(s.menus->FEST3, "Kunde");
    QVERIFY(edit && edit->isEnabled());
    bool opened = false;
    s.menus->showDesigner = [&](TfrmReportDesigner& d) {
        opened = d.Tree->topLevelItem(0)->childCount() == 1;
    };
    edit->trigger();
    QVERIFY(opened);
}

QTEST_MAIN(ReportMenusTest)
#include "qt_report_menus.moc"
