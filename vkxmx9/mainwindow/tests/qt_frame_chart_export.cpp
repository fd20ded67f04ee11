// The device frame's chart and export buttons on a stored Sorik measurement with samples: the chart shows the
// samples with the family's chart, the export button runs the default export and its arrow opens the export
// menu.
#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "ExportWizard.h"
#include "RecordCopy.h"
#include "TFrame_all.h"
#include "TFrmAnsichtMessung.h"
#include "TemplateMenus.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

#include <functional>

using G = TVkxDeviceType_general;

namespace {

const QDateTime Start(QDate(2024, 3, 1), QTime(8, 20), Qt::UTC);

// A stored Sorik UEG test (samples on channel AD8, one a second) with these values.
qint64 storeSorikMeasurement(TfrmDatenModul& dm, const QList<double>& values) {
    return storeSorikSamples(dm, Start, {{QStringLiteral("AD8"), values}});
}

int progressBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QProgressDialog*>(w))
            ++n;
    return n;
}

// A stored Sorik measurement (two samples) on show, its row current; null when the family's frame is not
// shown.
TFrame_all* storedSorikOnShow(ProgramUnderTest& p) {
    storeSorikMeasurement(*p.dm, {5.0, 30.25});
    p.click(G::dtSORIK);
    auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
    if (frame)
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
    return frame;
}

} // namespace

class FrameChartExportTest : public QObject {
    Q_OBJECT
private slots:
    void chartButtonShowsTheSamplesWithTheFamilysChart() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        storeSorikMeasurement(*p.dm, {5.0, 30.0, 47.5, 12.0});
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        QString title;
        QList<QPointF> points;
        QString seriesName;
        QDateTime axisMin, axisMax;
        frame->Templates->showChartWindow = [&](TFrmAnsichtMessung& w) {
            title = w.windowTitle();
            for (QAbstractSeries* s : w.chart()->series())
                if (auto* line = qobject_cast<QLineSeries*>(s); line && line->count() > 0) {
                    seriesName = line->name();
                    points = line->points();
                }
            if (auto* x = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).value(0))) {
                axisMin = x->min();
                axisMax = x->max();
            }
        };
        frame->GrafikButton->click();
        QCOMPARE(title, QStringLiteral("[SYS_STANDARD]"));
        QCOMPARE(seriesName, QStringLiteral("% UEG"));
        const QList<QPointF> expected = {{double(Start.toMSecsSinceEpoch()), 5.0},
                                         {double(Start.addSecs(1).toMSecsSinceEpoch()), 30.0},
                                         {double(Start.addSecs(2).toMSecsSinceEpoch()), 47.5},
                                         {double(Start.addSecs(3).toMSecsSinceEpoch()), 12.0}};
        QCOMPARE(points, expected);
        // The time axis spans the measurement, not the start of the epoch.
        QCOMPARE(axisMin, Start);
        QCOMPARE(axisMax, Start.addSecs(3));
    }

    // "Neuer Export" on a stored Sorik measurement: the wizard writes an Excel file of the columns chosen, in
    // the order chosen, with the user's own date form and decimal separator; the run is saved under a name;
    // the export menu's entry of that name writes the file again without any dialog.
    void newExportToExcelIsSavedAndRunsAgainFromTheMenu() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        TFrame_all* frame = storedSorikOnShow(p);
        QVERIFY(frame);
        const QString target = root.filePath("sorik.xlsx");
        p.ui.texts = {"Tabelle"};
        {
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                w.cobKind->setCurrentIndex(w.cobKind->findText("Excel (.xlsx)"));
                // Only AD8 and the time, AD8 first.
                for (int i = 0; i < w.lwColumns->count(); ++i) {
                    const QString c = w.lwColumns->item(i)->text();
                    w.lwColumns->item(i)->setCheckState(c == "AD8" || c == "DatumZeit" ? Qt::Checked
                                                                                       : Qt::Unchecked);
                }
                const QList<QListWidgetItem*> ad8 = w.lwColumns->findItems("AD8", Qt::MatchExactly);
                QCOMPARE(ad8.size(), 1);
                w.lwColumns->setCurrentItem(ad8.first());
                while (w.lwColumns->currentRow() > 0)
                    w.buColumnUp->click();
                w.edDateFormat->setText("yyyy-MM-dd");
                w.edTimeFormat->setText("HH.mm.ss");
                w.edFile->setText(target);
                w.buExport->click();
            });
            p.ui.messages.clear();
            frame->Templates->EXP_FEST1->trigger();
            QVERIFY(wizard.ran());
        }
        // The wizard names the file it wrote.
        QCOMPARE(p.ui.messages,
                 QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                             " wurde erfolgreich beendet."});
        const auto excel = [&] {
            QProcess python;
            python.start(MX9_PYTHON3, {"-c",
                                       "import openpyxl, sys\n"
                                       "for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows("
                                       "values_only=True): print(repr(r))",
                                       target});
            python.waitForFinished(60000);
            return QString::fromUtf8(python.readAllStandardOutput());
        };
        // The time is a date-time value of the sheet, shown in the user's forms.
        const QString want = "('AD8', 'DatumZeit')\n(5, datetime.datetime(2024, 3, 1, 8, 20))\n"
                             "(30.25, datetime.datetime(2024, 3, 1, 8, 20, 1))\n";
        QCOMPARE(excel(), want);
        const std::optional<ExportSpecification> saved =
            ExportSpecification::load(p.dm->IniDateiPfad + "/Tabelle.EXP-Sorik");
        QVERIFY(saved);
        QCOMPARE(saved->kind, ExportSpecification::Kind::Xlsx);
        QCOMPARE(saved->columns, QStringList({"AD8", "DatumZeit"}));
        QCOMPARE(saved->targetFile, target);

        // The menu entry: no wizard, the same file again.
        QVERIFY(QFile::remove(target));
        QAction* entry = nullptr;
        for (QAction* a : frame->Templates->PopupMenuExport->actions())
            if (a->text() == "Tabelle")
                entry = a;
        QVERIFY(entry);
        p.ui.messages.clear();
        entry->trigger();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(excel(), want);
        QCOMPARE(p.ui.messages,
                 QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                             " wurde erfolgreich beendet."});

        // An empty list has no current row: the entry says why it writes nothing.
        QVERIFY(QSqlQuery(p.dm->UniConnection1()).exec("DELETE FROM Data"));
        QVERIFY(p.window->Daten()->select());
        QCOMPARE(frame->DBGrid1->currentSourceRow(), -1);
        QVERIFY(QFile::remove(target));
        p.ui.messages.clear();
        entry->trigger();
        QCOMPARE(p.ui.messages,
                 QStringList{"Keine Messung gewählt: exportiert wird die Messung der aktuellen Zeile."});
        QVERIFY(!QFile::exists(target));
    }

    // The wizard's SPSS and Word formats: the chosen columns written as SPSS variables (the time as a
    // date-time, read back by ReadStat's own tool as its seconds since 14 October 1582) and as a Word table
    // (read back by python-docx).
    void newExportToSpssAndWordThroughTheWizard() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        TFrame_all* frame = storedSorikOnShow(p);
        QVERIFY(frame);
        const auto exportAs = [&](const QString& kind, const QString& target) {
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                w.cobKind->setCurrentIndex(w.cobKind->findText(kind));
                QVERIFY(w.cobKind->currentIndex() >= 0);
                for (int i = 0; i < w.lwColumns->count(); ++i) {
                    const QString c = w.lwColumns->item(i)->text();
                    w.lwColumns->item(i)->setCheckState(c == "AD8" || c == "DatumZeit" ? Qt::Checked
                                                                                       : Qt::Unchecked);
                }
                w.edFile->setText(target);
                w.buExport->click();
            });
            frame->Templates->EXP_FEST1->trigger();
            QVERIFY(wizard.ran());
        };
        const auto output = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString spss = root.filePath("sorik.sav");
        p.ui.texts = {"Statistik"};
        exportAs("SPSS (.sav)", spss);
        QCOMPARE(output("readstat", {spss, "-"}),
                 QStringLiteral("\"DatumZeit\",\"AD8\"\n13928660400.000000,5.000000\n"
                                "13928660401.000000,30.250000\n"));
        const QString word = root.filePath("sorik.docx");
        p.ui.texts = {"Wort"};
        exportAs("Word-Tabelle (.docx)", word);
        QCOMPARE(output(MX9_PYTHON3, {"-c",
                                      "import docx, sys\n"
                                      "for r in docx.Document(sys.argv[1]).tables[0].rows: "
                                      "print([c.text for c in r.cells])",
                                      word}),
                 QStringLiteral("['DatumZeit', 'AD8']\n['01.03.2024 08:20:00', '5']\n"
                                "['01.03.2024 08:20:01', '30,25']\n"));
    }

    // The wizard's Excel 97, Lotus and Quattro formats: the chosen columns written as the formats' own
    // numbers and dates, read back by xlrd and by libwps's converter (which shows a date and time as its
    // date).
    void newExportToOldSpreadsheetsThroughTheWizard() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        TFrame_all* frame = storedSorikOnShow(p);
        QVERIFY(frame);
        const auto output = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const auto xls = [&](const QString& file) {
            return output(MX9_PYTHON3, {"-c",
                                        "import sys, xlrd\n"
                                        "b = xlrd.open_workbook(sys.argv[1])\n"
                                        "s = b.sheet_by_index(0)\n"
                                        "for r in range(s.nrows):\n"
                                        "  print([xlrd.xldate.xldate_as_datetime(c.value, b.datemode) "
                                        "if c.ctype == xlrd.XL_CELL_DATE else c.value for c in s.row(r)])",
                                        file});
        };
        const auto worksheet = [&](const QString& file) {
            return output("wks2csv", {"-D", "%d.%m.%Y", file});
        };
        const QString lotus =
            "Col1,Col2\n\"DatumZeit\",\"AD8\"\n\"01.03.2024\",\"5\"\n\"01.03.2024\",\"30.25\"\n\n";
        struct Case {
            const char* kind;
            const char* name; // of the run, asked after the wizard
            const char* file;
            std::function<QString(const QString&)> read;
            QString want;
        };
        const Case cases[] = {
            {"XLS (.xls)", "Excel 97", "sorik.xls", xls,
             "['DatumZeit', 'AD8']\n[datetime.datetime(2024, 3, 1, 8, 20), 5.0]\n"
             "[datetime.datetime(2024, 3, 1, 8, 20, 1), 30.25]\n"},
            {"WKS (.wk1)", "Lotus", "sorik.wk1", worksheet, lotus},
            {"Quattro (.wq1)", "Quattro", "sorik.wq1", worksheet, lotus},
        };
        for (const Case& c : cases) {
            const QString target = root.filePath(c.file);
            p.ui.texts = {QString::fromLatin1(c.name)};
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                w.cobKind->setCurrentIndex(w.cobKind->findText(c.kind));
                QVERIFY(w.cobKind->currentIndex() >= 0);
                for (int i = 0; i < w.lwColumns->count(); ++i) {
                    const QString col = w.lwColumns->item(i)->text();
                    w.lwColumns->item(i)->setCheckState(col == "AD8" || col == "DatumZeit" ? Qt::Checked
                                                                                           : Qt::Unchecked);
                }
                w.edFile->setText(target);
                w.buExport->click();
            });
            frame->Templates->EXP_FEST1->trigger();
            QVERIFY(wizard.ran());
            QCOMPARE(c.read(target), c.want);
        }
    }

    // "Neuer Export" saved under a name in the wizard ("Vorgabe speichern unter"): no second question for a
    // name, and the menu holds one entry for it.
    void newExportNamedInTheWizardHasOneName() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        storeSorikMeasurement(*p.dm, {5.0, 30.25});
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        const QString target = root.filePath("werte.csv");
        p.ui.texts = {"Zweiter Name"};
        {
            uitest::OnModal<ExportWizard> wizard([&](ExportWizard& w) {
                w.cobKind->setCurrentIndex(w.cobKind->findText("CSV"));
                w.edFile->setText(target);
                w.edSpecificationName->setText("Kunde");
                w.buSaveSpecification->click();
                // Changed after saving: the run as exported is what the name keeps.
                w.cbCaptions->setChecked(false);
                w.buExport->click();
            });
            frame->Templates->EXP_FEST1->trigger();
            QVERIFY(wizard.ran());
        }
        QCOMPARE(p.ui.texts.size(), size_t(1)); // not asked for a name
        QStringList entries;
        for (QAction* a : frame->Templates->PopupMenuExport->actions())
            if (a->text() == "Kunde" || a->text() == "Zweiter Name")
                entries << a->text();
        QCOMPARE(entries, QStringList{"Kunde"});
        const std::optional<ExportSpecification> saved =
            ExportSpecification::load(p.dm->IniDateiPfad + "/Kunde.EXP-Sorik");
        QVERIFY(saved);
        QCOMPARE(saved->kind, ExportSpecification::Kind::Csv);
        QVERIFY(!saved->captions);
    }

    void exportButtonRunsTheDefaultExportAndItsArrowOpensTheMenu() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        storeSorikMeasurement(*p.dm, {5.0, 30.0});
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        int boxesDuringMessage = -1;
        p.ui.onMessage = [&boxesDuringMessage](const QString&) { boxesDuringMessage = progressBoxes(); };

        // No default export for this menu number yet: said so, and no progress box opens.
        frame->ExportButton->click();
        QCOMPARE(p.ui.messages.last(), QStringLiteral("Für diesen Messungstyp ist kein Export hinterlegt."));
        QCOMPARE(boxesDuringMessage, 0);
        QCOMPARE(progressBoxes(), 0);

        // The arrow opens the export menu.
        frame->show();
        QPointer<QMenu> opened;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&opened] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = menu;
                menu->close();
            }
        });
        poll.start(20);
        QToolButton* button = frame->ExportButton;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        QTRY_VERIFY(!opened.isNull());
        poll.stop();
        QCOMPARE(opened.data(), frame->Templates->PopupMenuExport);

        // A new export made the default through the menu; the button then runs it.
        const QString target = root.filePath("werte.txt");
        p.ui.texts = {"Kunde"};
        {
            uitest::OnModal<ExportWizard> wizard([&target](ExportWizard& w) {
                w.edFile->setText(target);
                w.buExport->click();
            });
            frame->Templates->EXP_FEST1->trigger();
            QVERIFY(wizard.ran());
        }
        QAction* asDefault = nullptr;
        for (QAction* a : frame->Templates->EXP_FEST2->actions())
            if (a->text() == "Kunde")
                asDefault = a;
        QVERIFY(asDefault);
        asDefault->trigger();
        QVERIFY(QFile::remove(target));
        p.ui.messages.clear();
        frame->ExportButton->click();
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("01.03.2024 08:20:01"));
        QCOMPARE(p.ui.messages,
                 QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                             " wurde erfolgreich beendet."});
        QCOMPARE(progressBoxes(), 0);
    }
};

QTEST_MAIN(FrameChartExportTest)
#include "qt_frame_chart_export.moc"
