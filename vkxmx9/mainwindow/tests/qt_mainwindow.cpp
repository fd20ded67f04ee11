/*
 * Drives the main window of the measurement program end to end through Qt Test. Each private slot
 * builds a ProgramUnderTest over a fresh temporary folder, clicks device buttons, navigator
 * buttons and menu entries, and then checks the window, the frames, the settings file and the
 * SQLite database. Modal dialogs are handled by uitest::OnModal guards: a guard must exist before
 * the click that opens its dialog, its handler fills and closes that dialog, and ran() reports
 * whether the dialog opened. Questions, texts, files and folders the program asks the user for go
 * through p.ui: answers are queued in its lists before an action, and its messages, questions and
 * request lists are read after it. Database state is checked either through the window's Daten()
 * model or with SQL run on the file by uitest::sqlite3, which returns rows joined by newlines and
 * columns by '|'.
 */
#include "MainWindowTestSupport.h"

#include "AddressImportDialog.h"
#include "ChartEditor.h"
#include "DataGrid.h"
#include "DocumentStore.h"
#include "ExportWizard.h"
#include "FieldCaptions.h"
#include "FieldEditors.h"
#include "FrameRules.h"
#include "GridFilterBar.h"
#include "IniFile.h"
#include "ProgramVersion.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TFrmAnsichtMessung.h"
#include "TFrm_BasePageControl.h"
#include "TemplateMenus.h"
#include "TemplateStore.h"
#include "TfrmAuswahlPanel.h"
#include "TfrmReportPreview.h"
#include "TfrmRestTables.h"
#include "TfrmTest.h"
#include "TfrmTestDVX.h"
#include "UserColumns.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>

using G = TVkxDeviceType_general;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test slot. Resetting the pointer deletes the previous
    // temporary folder together with its settings and database, so every test starts like a first
    // start of the program in an empty folder.
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    void linkVersionLabel() {
        {
            // The scoped first instance is destroyed before the second one is built, so both runs
            // use the same folder without two windows open at once. A link version of 13 hides the
            // warning label; 7 shows it with the number appended.
            ProgramUnderTest p(m_root->path(), 13);
            QVERIFY(!p.window->LbLinkVers->isVisibleTo(p.window.get()));
        }
        ProgramUnderTest p(m_root->path(), 7);
        QVERIFY(p.window->LbLinkVers->isVisibleTo(p.window.get()));
        QCOMPARE(p.window->LbLinkVers->text(), QStringLiteral("LINK DLL WRONG VERSION:7"));
        // The program goes on: the device bar still works.
        p.click(G::dtKLV);
        // A wrong link version is only reported: after the warning, the device bar still builds a
        // frame.
        QVERIFY(qobject_cast<TFrame_all*>(p.window->currentFrame()));
    }

    void startUpState() {
        ProgramUnderTest p(m_root->path());
        // A fresh folder yields an open connection. Label2 shows the settings path with /MX9
        // appended, and the outlook bar starts on its first page. The title has no device suffix,
        // and neither a frame nor a device type is set until a button is clicked.
        QVERIFY(p.dm->DBConnection_ok);
        QCOMPARE(p.window->Label2->text(), p.dm->IniDateiPfad + QStringLiteral("/MX9"));
        QCOMPARE(p.window->JvOutlookBar1->currentIndex(), 0);
        QCOMPARE(p.window->windowTitle(), ProgramVersion::applicationTitle());
        QVERIFY(p.window->currentFrame() == nullptr);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
    }

    // Clicking each device button makes its type current, filters the list to it and titles the window.
    void deviceBarClicks() {
        ProgramUnderTest p(m_root->path());
        // Two Tollex rows differ only in case. The filter compares Upper(Type) with UPPER('key'),
        // so both rows count for Tollex, giving 2 rows; Vortan gets 1 and every other family 0.
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T1"));
        p.addMeasurement(QStringLiteral("TOLLEX"), QStringLiteral("T2"));
        p.addMeasurement(QStringLiteral("Vortan"), QStringLiteral("V1"));
        // Each case pairs a family with the Type key its filter uses and the number of seeded rows
        // it must show. The keys differ from the enum names: dtDRUCKLOGGER filters on QV,
        // dtMIRVA_ETHAN_TEST on Mirva and dtZIMBA_handy on ZimbaHANDY.
        const struct {
            G family;
            const char* key;
            int rows;
        } cases[] = {
            {G::dtKLV, "KLV", 0},       {G::dtQUENDA, "Quenda", 0},  {G::dtTOLLEX, "Tollex", 2},
            {G::dtSORIK, "Sorik", 0},   {G::dtDRUCKLOGGER, "QV", 0}, {G::dtMIRVA_ETHAN_TEST, "Mirva", 0},
            {G::dtVORTAN, "Vortan", 1}, {G::dtPELKIN, "Pelkin", 0},  {G::dtZIMBA_handy, "ZimbaHANDY", 0}};
        for (const auto& c : cases) {
            p.click(c.family);
            const TVkxDeviceType& typ = *p.dm->Geraet->AktGeraeteTyp;
            QCOMPARE(typ.DeviceType(), c.family);
            QCOMPARE(p.window->Daten()->filter(),
                     QStringLiteral("Upper(Type)=UPPER('%1')").arg(QLatin1String(c.key)));
            QCOMPARE(p.window->Daten()->rowCount(), c.rows);
            QCOMPARE(p.window->windowTitle(),
                     ProgramVersion::applicationTitle() + QStringLiteral(" - ") + typ.Name_public());
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            // Exactly one direct child in Panel2 shows that the previous family's frame was
            // removed before the new one was added, rather than stacked beside it.
            QCOMPARE(p.window->Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
                     1);
            QCOMPARE(frame->DBGrid1->model()->rowCount(), c.rows);
            // Every newly built frame opens on its first page, the list, whatever page the
            // previous frame showed.
            QCOMPARE(frame->PageControl1->currentIndex(), 0);
        }
        // ClearOldFrame on its own resets the current device type to dtUnknown and the title to
        // the bare application title.
        p.window->ClearOldFrame();
        QVERIFY(p.window->currentFrame() == nullptr);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
        QCOMPARE(p.window->windowTitle(), ProgramVersion::applicationTitle());
    }

    // The DVX button, fourth on the device page, shows the DVX page over the DVX database beside the main
    // one.
    void dvxPageOnTheDeviceBar() {
        ProgramUnderTest p(m_root->path(), 13, {"VKXMX9"}, true);
        // The DVX database path is derived from the main database file name by DvxDatabasePathFor,
        // and the DVX module must already have that file open after start-up.
        const QString dvxFile = TFrmDVX_Datenmodul::DvxDatabasePathFor(p.dm->DatabaseFileName);
        QCOMPARE(p.dvx->DatabaseName(), dvxFile);
        QVERIFY(p.dvx->isOpen());
        // The bar has ten device buttons. Index 3 is the DVX one, captioned with the name of DVX
        // device type 100.
        QToolButton* button = p.window->deviceButtons().at(3);
        QCOMPARE(button->text(), TFrmDVX_Datenmodul::GetDeviceName(100));
        QCOMPARE(p.window->deviceButtons().size(), 10);
        button->click();
        // The DVX page is a single TFrm_BasePageControl opened on its Messungen tab. The main
        // module's device type stays dtUnknown because the DVX module keeps the current type
        // itself (100).
        QVERIFY(p.window->IstDVXSeiteAktiv());
        const auto pages = p.window->Panel2->findChildren<TFrm_BasePageControl*>();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0]->pcMain->tabText(pages[0]->pcMain->currentIndex()), QStringLiteral("Messungen"));
        QCOMPARE(p.dvx->CurrentDeviceType(), 100);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
        QCOMPARE(p.window->windowTitle(),
                 ProgramVersion::applicationTitle() + QStringLiteral(" - ") + p.dvx->CurrentDeviceName());
        // Label2 shows the DVX file name without its extension instead of the settings path. The
        // list filter uses the DVX device name in the same Upper(Type) form as the main families.
        QCOMPARE(p.window->Label2->text(), FrameRules::DateinameOhneEndung(dvxFile));
        QCOMPARE(p.window->Daten()->filter(),
                 QStringLiteral("Upper(Type)=UPPER('%1')").arg(p.dvx->CurrentDeviceName()));
        // The start-up loaded the shipped DVX report and chart templates into the new DVX database.
        QCOMPARE(uitest::sqlite3(dvxFile,
                                 "SELECT Text FROM DVX_Reports WHERE Device_Type = 100 AND MeasMenu_ID = "
                                 "1007; SELECT Text FROM DVX_Charts WHERE Device_Type = 100 AND "
                                 "MeasMenu_ID = 1007"),
                 QStringLiteral("SYS_PRUEFBERICHT\nSYS_VERLAUF"));
        // The raw table editor of the DVX page shows the DVX tables.
        QStringList tables;
        {
            // The guard collects the table names offered in ComboBox1 and closes the viewer.
            // Shift+double-click on Panel1 opens it, and while the DVX page is active it lists the
            // DVX database's tables, such as Meas and DVX_Reports.
            const uitest::OnModal<TfrmTestDVX> viewing([&tables](TfrmTestDVX& view) {
                for (int i = 0; i < view.ComboBox1->count(); ++i)
                    tables << view.ComboBox1->itemText(i);
                view.close();
            });
            QTest::mouseDClick(p.window->Panel1, Qt::LeftButton, Qt::ShiftModifier);
        }
        // On failure, the joined list is printed so the offered tables can be seen.
        QVERIFY2(tables.contains("Meas") && tables.contains("DVX_Reports"), qPrintable(tables.join(u',')));
        // Another family replaces the page.
        p.click(G::dtKLV);
        QVERIFY(!p.window->IstDVXSeiteAktiv());
        QVERIFY(qobject_cast<TFrame_all*>(p.window->currentFrame()));
        // Leaving the DVX page resets the DVX module's current device type to 0. No message
        // reached the DVX module's UI log during the whole run.
        QCOMPARE(p.dvx->CurrentDeviceType(), 0);
        QVERIFY(p.dvxUi.messages.isEmpty());
    }

    // The frame's parts follow the family: result list, barcodes, key edit and read-out button.
    void frameLayoutPerFamily() {
        // The window is never shown here, so isVisibleTo is used: it checks a widget's own
        // visibility within its page, not visibility on screen.
        ProgramUnderTest p(m_root->path());
        const struct {
            G family;
            bool resultList;
            bool barcodes;
        } cases[] = {{G::dtKLV, true, false},
                     {G::dtTOLLEX, true, true},
                     {G::dtSORIK, false, false},
                     {G::dtVORTAN, true, false},
                     {G::dtZIMBA_handy, true, false}};
        for (const auto& c : cases) {
            p.click(c.family);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            // Only Tollex has the barcode part, and only Sorik lacks the result list.
            QCOMPARE(frame->ValueListEditor1->isVisibleTo(frame->TabSheet2), c.resultList);
            QCOMPARE(frame->BarcodePC1->isVisibleTo(frame->TabSheet2), c.barcodes);
            // DBEdit12, the key edit, is hidden for every family in the table.
            QVERIFY(!frame->DBEdit12->isVisibleTo(frame->TabSheet2));
            // No family has a read-out window registered here.
            QVERIFY(!frame->SpeedButton2->isEnabled());
            // Without a saved layout the list shows the measurement first and a handful of columns.
            const QStringList fields = listFields(*frame);
            // The default column set starts with serial, start date, start time and device serial.
            // The limit of 16 keeps the default list narrow, and BarcodePC1 is a column only for
            // the family that also shows the barcode page.
            QCOMPARE(fields.mid(0, 4),
                     QStringList({"SerNoMeas", "StartDateMeas", "StartTimeMeas", "SerialNo"}));
            QVERIFY2(fields.size() < 16, qPrintable(fields.join(u',')));
            QCOMPARE(fields.contains(QStringLiteral("BarcodePC1")), c.barcodes);
            // Zimba has no user-defined fields of its own.
            QCOMPARE(frame->Bt_BenutzerdefinierteFelder_Menu->isVisibleTo(frame->TabSheet3),
                     c.family != G::dtZIMBA_handy);
        }
    }

    // The print and chart menus list the family's own templates (the shipped system ones here); the chart
    // button opens the current measurement's chart.
    void templateMenusFollowTheFamily() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("Vortan"), QStringLiteral("V1"));
        // A user chart template named Eigen is stored for KLV only, with an empty body. It must
        // appear in KLV's chart menu after the system template and never in Vortan's.
        TemplateStore(*p.dm, QStringLiteral("KLV"), TemplateStore::Kind::Chart)
            .add(QStringLiteral("Eigen"), {});
        const QList<std::pair<G, QStringList>> cases = {{G::dtVORTAN, {"SYS_STANDARD"}},
                                                        {G::dtKLV, {"SYS_STANDARD", "Eigen"}}};
        for (const auto& [family, charts] : cases) {
            p.click(family);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            QStringList chartEntries, printEntries;
            // Entries without an object name are the template entries. Named actions in the same
            // menu are fixed commands and are left out of the comparison.
            for (QAction* a : frame->Templates->Grafik->actions())
                if (a->objectName().isEmpty())
                    chartEntries << a->text();
            for (QAction* a : frame->Templates->BerichtDrucken->actions())
                if (a->objectName().isEmpty())
                    printEntries << a->text();
            QCOMPARE(chartEntries, charts);
            QCOMPARE(printEntries, QStringList{"SYS_STANDARD"});
        }
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QStringList shown;
        // showChartWindow is replaced so the chart window is recorded by its title instead of
        // being shown. The title brackets the template name, so the first chart template gives
        // [SYS_STANDARD].
        frame->Templates->showChartWindow = [&shown](TFrmAnsichtMessung& w) { shown << w.windowTitle(); };
        // The chart button needs a current row, so the single Vortan measurement is selected
        // first.
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        frame->GrafikButton->click();
        QCOMPARE(shown, QStringList{"[SYS_STANDARD]"});
    }

    // The print button previews the current measurement through the standard report chosen in its menu; a
    // name set for the kind that is no template of it (compared exactly) or none set is told instead. A new
    // user's settings name each family's system report for every menu number. The Tollex frame's PDF button
    // writes one document per marked measurement.
    void printButtonAndPdfButtonUseTheStandardReport() {
        // Two Tollex rows, T1 and T/2, feed the PDF check further down; the slash shows how serial
        // numbers are turned into file names.
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T1"));
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T/2"));
        // Every family's system report is named in the fresh settings.
        for (const char* key :
             {"KLV", "Quenda", "Tollex", "Sorik", "QV", "Mirva", "Vortan", "Pelkin", "ZimbaHANDY"})
            QCOMPARE(TemplateRules::defaultReportName(p.dm->IniDateiFileName, QLatin1String(key), 7),
                     QStringLiteral("SYS_STANDARD"));
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        // Clearing the messages here removes the first-start message, so every later count only
        // covers this test's actions.
        p.ui.messages.clear();
        {
            // Rejecting the preview in the guard ends the click. ran() proves that a preview
            // opened, rather than a message being shown.
            const uitest::OnModal<TfrmReportPreview> previewing([](TfrmReportPreview& w) { w.reject(); });
            frame->BerichtDruckenButton->click();
            QVERIFY(previewing.ran());
        }
        // No message appears, because a fresh settings file names SYS_STANDARD and that name
        // matches a Tollex report template.
        QCOMPARE(p.ui.messages, QStringList());
        // Without the family's name, none is set for the kind: told so.
        QVERIFY(IniFile(p.dm->IniDateiFileName)
                    .deleteKey(QStringLiteral("DefaultPrint"), QStringLiteral("Tollex")));
        // This text is reused below: the same message appears both for a missing name and for a
        // name that is no template of the kind.
        const QString none = QString::fromUtf8("Kein Standardreport für diesen Messungstypen hinterlegt.");
        frame->BerichtDruckenButton->click();
        QCOMPARE(p.ui.messages, QStringList{none});

        // Finds the SYS_STANDARD entry in the FEST4 menu. Triggering it asks a question, answered
        // yes here, and then stores the choice in section DefaultPrint under key Tollex_0.
        QAction* standard = nullptr;
        for (QAction* a : frame->Templates->FEST4->actions())
            if (a->text() == QLatin1String("SYS_STANDARD"))
                standard = a;
        QVERIFY(standard);
        p.ui.answers = {true};
        standard->trigger();
        IniFile ini(p.dm->IniDateiFileName);
        QCOMPARE(ini.readString(QStringLiteral("DefaultPrint"), QStringLiteral("Tollex_0")),
                 QStringLiteral("SYS_STANDARD"));
        // A page count above zero shows that the preview really rendered the report named by the
        // stored choice.
        int pages = 0;
        {
            const uitest::OnModal<TfrmReportPreview> previewing([&pages](TfrmReportPreview& w) {
                pages = w.pageCount();
                w.reject();
            });
            frame->BerichtDruckenButton->click();
            QVERIFY(previewing.ran());
        }
        QVERIFY(pages > 0);
        // There is still only one message, the earlier one about the missing name; this successful
        // preview added none.
        QCOMPARE(p.ui.messages.size(), 1);

        // PDF documents of the marked rows into the chosen folder, named by template, serial number and key.
        QVERIFY(frame->SpeedButton3->isVisibleTo(frame));
        const QString folder = m_root->filePath(QStringLiteral("pdf"));
        QVERIFY(QDir().mkpath(folder));
        // Both Tollex rows are marked, and the folder answers the folder request. File names join
        // template, serial and key: T/2 becomes T_2, because a slash cannot stand in a file name,
        // and the keys are 1 and 2.
        frame->DBGrid1->selectAll();
        p.ui.folders = {folder};
        frame->SpeedButton3->click();
        QCOMPARE(
            QDir(folder).entryList(QDir::Files),
            (QStringList{QStringLiteral("SYS_STANDARD T1 1.pdf"), QStringLiteral("SYS_STANDARD T_2 2.pdf")}));
        QCOMPARE(p.ui.messages.size(), 1);

        // Lowercase sys_standard is no exact match for SYS_STANDARD. Both the preview button and
        // the PDF button therefore report the missing report: the message list grows from 1 to 3
        // identical entries, and no third file is written.
        ini.writeString(QStringLiteral("DefaultPrint"), QStringLiteral("Tollex_0"),
                        QStringLiteral("sys_standard"));
        frame->BerichtDruckenButton->click();
        frame->SpeedButton3->click();
        QCOMPARE(p.ui.messages, QStringList(3, none));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        // The PDF button belongs to the Tollex frame only; KLV's frame hides it.
        p.click(G::dtKLV);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(!frame->SpeedButton3->isVisibleTo(frame));
    }

    // The Zimba frame shows no chart, export and user-fields buttons; its print button stands in the chart
    // button's place, right after the settings button, where other families have their chart button.
    void zimbaFrameButtons() {
        ProgramUnderTest p(m_root->path());
        // The window is sized and shown so the layout computes real geometries; the geometries of
        // never-shown widgets would not reflect the order of the buttons.
        p.window->resize(1400, 800);
        p.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        const auto followsSettings = [](TFrame_all* frame, QToolButton* button) {
            frame->Panel1->layout()->activate();
            // QRect::right() is left + width - 1, so gap counts the pixels strictly between
            // SpeedButton4 and the button. A value from 0 to 15 can only be layout spacing.
            const int gap = button->geometry().left() - frame->SpeedButton4->geometry().right() - 1;
            return button->isVisibleTo(frame) && gap >= 0 && gap < 16; // a spacing, no hidden button between
        };
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(followsSettings(frame, frame->GrafikButton));
        QVERIFY(frame->ExportButton->isVisibleTo(frame));
        p.click(G::dtZIMBA_handy);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(!frame->GrafikButton->isVisibleTo(frame));
        QVERIFY(!frame->ExportButton->isVisibleTo(frame));
        QVERIFY(!frame->Bt_BenutzerdefinierteFelder_Menu->isVisibleTo(frame));
        // For Zimba, the print button takes the place that GrafikButton holds for KLV.
        QVERIFY(followsSettings(frame, frame->BerichtDruckenButton));
    }

    // The chart window opened from the device frame's chart menu: "aktuelles Diagramm" edits the chart in the
    // chart editor and stores it after the question, "Drucken" prints it, a double click on the top panel
    // shows the sample table in the table window.
    void chartWindowEditPrintAndSampleTable() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        // The template body is the design-time chart serialised. The editor below finds 5 series
        // in it and one is removed, so 4 are shown and stored.
        TemplateStore(*p.dm, QStringLiteral("KLV"), TemplateStore::Kind::Chart)
            .add(QStringLiteral("Eigen"), ChartTemplate::designTime().toBlob());
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        QAction* own = nullptr;
        for (QAction* a : frame->Templates->Grafik->actions())
            if (a->text() == QLatin1String("Eigen"))
                own = a;
        QVERIFY(own);
        const QString pdf = m_root->filePath(QStringLiteral("chart.pdf"));
        QString tableShown;
        bool tableBoxHidden = false;
        // The outer guard covers the whole chart-window session. Each inner guard must be created
        // inside it, before the action that opens its nested modal dialog.
        const uitest::OnModal<TFrmAnsichtMessung> viewing([&](TFrmAnsichtMessung& w) {
            QVERIFY(w.Bearbeiten->menuAction()->isVisible());
            QVERIFY(w.AktuellesDiagramm->isEnabled());
            {
                const uitest::OnModal<ChartEditor> editing([](ChartEditor& e) {
                    e.Title->setText(QStringLiteral("Druckverlauf"));
                    QCOMPARE(e.Series->rowCount(), 5);
                    e.Series->setCurrentCell(4, 0);
                    e.RemoveButton->click();
                    e.accept();
                });
                // The yes answer goes to the save question asked after the editor closes; that
                // question's text is checked right after.
                p.ui.answers = {true};
                w.AktuellesDiagramm->trigger();
                QVERIFY(editing.ran());
            }
            QCOMPARE(p.ui.questions.last(), QString::fromUtf8("Änderungen speichern?"));
            // The measurement has no samples: the chart says so under its title.
            QCOMPARE(w.chart()->title(),
                     QStringLiteral("Druckverlauf<br>Diese Messung enthält keine Messwerte: das Gerät hat zu ihr "
                                    "keine Messwerte gespeichert."));
            // Four series remain after the fifth row (index 4) was removed in the editor.
            QCOMPARE(w.chart()->series().size(), 4);
            {
                const uitest::OnModal<QPrintDialog> printing([&](QPrintDialog& d) {
                    d.printer()->setOutputFormat(QPrinter::PdfFormat);
                    d.printer()->setOutputFileName(pdf);
                    d.QDialog::accept(); // the printer as set here, not as the dialog's fields say
                });
                // Printing writes into chart.pdf, whose non-zero size is checked after the window
                // has closed.
                w.Drucken->trigger();
                QVERIFY(printing.ran());
            }
            {
                const uitest::OnModal<TfrmTest> table([&](TfrmTest& t) {
                    tableShown = t.table();
                    tableBoxHidden = t.ComboBox1->isHidden();
                    t.reject();
                });
                // A plain double-click on the chart window's Panel1 opens the sample table viewer
                // on Messdaten0, with the table chooser hidden.
                QTest::mouseDClick(w.Panel1, Qt::LeftButton);
                QVERIFY(table.ran());
            }
            w.reject();
        });
        own->trigger();
        QVERIFY(viewing.ran());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(tableShown, QStringLiteral("Messdaten0"));
        QVERIFY(tableBoxHidden);
        // Reading the template back from the store confirms that the edit was written and not only
        // shown: title Druckverlauf and 4 series.
        const std::optional<TemplateStore::Row> stored =
            TemplateStore(*p.dm, QStringLiteral("KLV"), TemplateStore::Kind::Chart)
                .find(QStringLiteral("Eigen"));
        QVERIFY(stored);
        const std::optional<ChartTemplate> chart = ChartTemplate::fromBlob(stored->report);
        QVERIFY(chart);
        QCOMPARE(chart->title, QStringLiteral("Druckverlauf"));
        QCOMPARE(chart->series.size(), 4);
    }

    // Display labels come from the device type's Design row: the first line of a field wins, an empty caption
    // keeps the field name.
    void fieldCaptionsOfTheType() {
        ProgramUnderTest p(m_root->path());
        // Caption lines are name=caption pairs stored for Tollex. SerialNo has an empty caption,
        // so it keeps its name. Of the two Name lines, the first (Kunde) wins over Zweiter.
        // Unknown names no field of the list.
        FieldCaptions::writeRow(
            p.dm->UniConnection1(), QStringLiteral("Tollex_FIELDS"),
            FieldCaptions::encodeLines({QStringLiteral("SerialNo="), QStringLiteral("Name=Kunde"),
                                        QStringLiteral("Name=Zweiter"), QStringLiteral("Unknown=Nichts")}));
        p.click(G::dtTOLLEX);
        QCOMPARE(p.window->Daten()->displayLabel(QStringLiteral("SerialNo")), QStringLiteral("SerialNo"));
        QCOMPARE(p.window->Daten()->displayLabel(QStringLiteral("Name")), QStringLiteral("Kunde"));
    }

    // The user-fields page gets editors for the family's own fields and the shared ones; Zimba gets none.
    void userDefinedFields() {
        ProgramUnderTest p(m_root->path());
        {
            // The store adds the Integer column Zahl for the Vortan entry of the device type list;
            // an empty returned string means success.
            UserColumns cols(*p.dm);
            const int vortan = UserColumns::deviceTypeItems().indexOf(QStringLiteral("Vortan"));
            QCOMPARE(cols.addColumn(QStringLiteral("Data"), vortan, QStringLiteral("Zahl"),
                                    UserColumns::Integer, QString()),
                     QString());
        }
        // The model sees the new column when the tables are opened (at start-up).
        ProgramUnderTest q(m_root->path());
        // The second instance q runs beside p on the same folder and database. It opens its tables
        // after the column exists, so its Vortan frame gets exactly one line edit for the column.
        q.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(q.window->currentFrame());
        QVERIFY(frame->ScrollBox1->widget());
        QCOMPARE(frame->ScrollBox1->widget()->findChildren<QLineEdit*>().size(), 1);
        q.click(G::dtZIMBA_handy);
        frame = qobject_cast<TFrame_all*>(q.window->currentFrame());
        // Zimba may have no scroll widget at all or one without editors; both count as having no
        // user fields.
        QVERIFY(!frame->ScrollBox1->widget() ||
                frame->ScrollBox1->widget()->findChildren<QLineEdit*>().isEmpty());
    }

    // The frame's user-fields button replaces the frame by the editor of user-defined fields for its kind; a
    // column added there shows on the page of user-defined fields of the frame built afterwards.
    void userDefinedFieldsButtonOpensTheEditor() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("Vortan"), QStringLiteral("V1"));
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame->Bt_BenutzerdefinierteFelder_Menu->isVisibleTo(frame->TabSheet3));
        QString kind;
        bool frameGone = false;
        // By the time the editor is open, the frame is already gone. The handler adds an Integer
        // field named Pruefer for the preselected kind and confirms with OK.
        const uitest::OnModal<TfrmRestTables> editing([&](TfrmRestTables& editor) {
            frameGone = p.window->currentFrame() == nullptr;
            kind = editor.ComboBox3->currentText();
            editor.ComboBox2->setCurrentIndex(UserColumns::Integer);
            editor.EditName->setText(QStringLiteral("Pruefer"));
            editor.Bt_AddField->click();
            editor.BitBtn_OK->click();
        });
        frame->Bt_BenutzerdefinierteFelder_Menu->click();
        // QTRY_VERIFY spins the event loop until the handler has run, so the check holds whether
        // the editor opens during the click or after it returns.
        QTRY_VERIFY(!kind.isEmpty());
        QCOMPARE(kind, QStringLiteral("Vortan"));
        QVERIFY(frameGone);
        // After the editor closes, a new frame is built for the same family, opened on TabSheet3.
        // It holds an editor named after the new column, which joins an underscore, the kind and
        // the field name (_Vortan_Pruefer) and comes last in the list.
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtVORTAN);
        QCOMPARE(frame->PageControl1->currentWidget(), frame->TabSheet3);
        QVERIFY(frame->ScrollBox1->widget()->findChild<QLineEdit*>(QStringLiteral("_Vortan_Pruefer")));
        QCOMPARE(listFields(*frame).last(), QStringLiteral("_Vortan_Pruefer"));
        QVERIFY(p.window->Daten()->fieldIndex(QStringLiteral("_Vortan_Pruefer")) >= 0);
        // The model still shows the one Vortan measurement after the column was added.
        QCOMPARE(p.window->Daten()->rowCount(), 1);
        // The next frame opens on its list again.
        p.click(G::dtVORTAN);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QCOMPARE(frame->PageControl1->currentIndex(), 0);
    }

    // Shift + double click on the status panel opens the raw table editor on Data; without Shift nothing.
    void rawTableEditor() {
        ProgramUnderTest p(m_root->path());
        QString shown;
        // Records the table the viewer shows and closes the viewer; both guards below share this
        // handler.
        const auto closeModal = [&shown](TfrmTest& view) {
            shown = view.table();
            view.reject();
        };
        {
            // Optional lets the guard end without the dialog having opened, which is the expected
            // outcome for a double-click without Shift.
            const uitest::OnModal<TfrmTest> closing(closeModal, uitest::OnModal<TfrmTest>::Optional);
            QTest::mouseDClick(p.window->Panel1, Qt::LeftButton, Qt::NoModifier);
            QTest::qWait(200); // a dialog opened by mistake is shown and recorded meanwhile
        }
        QVERIFY(shown.isEmpty());
        const uitest::OnModal<TfrmTest> closing(closeModal);
        QTest::mouseDClick(p.window->Panel1, Qt::LeftButton, Qt::ShiftModifier);
        // With Shift held, the viewer opens on the Daten table.
        QCOMPARE(shown, QStringLiteral("Daten"));
    }

    // The raw table editor offers the read-out's sample tables; a new Data row gets the current kind;
    // deleting a Data row asks first and takes its documents with it.
    void rawTableEditorRowsAndTables() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        // Documents with IncNo 1 (a and b) belong to K1. IncNo 7 has no measurement, so document c
        // must survive the deletion.
        QSqlQuery(p.dm->UniConnection1())
            .exec(QStringLiteral(
                "INSERT INTO Documents (IncNo, Description) VALUES (1, 'a'), (1, 'b'), (7, 'c')"));
        p.click(G::dtKLV);
        p.ui.messages.clear();
        QStringList tables;
        // The navigator has nine push buttons; indexes 4, 6 and 5 are used as new, save and
        // delete. After new and save the table has 2 rows. Row 0, K1, is then deleted twice: once
        // refused and once confirmed.
        const uitest::OnModal<TfrmTest> editing([&](TfrmTest& view) {
            for (int i = 0; i < view.ComboBox1->count(); ++i)
                tables << view.ComboBox1->itemText(i);
            const QList<QPushButton*> nav = view.DBNavigator1->findChildren<QPushButton*>();
            QCOMPARE(nav.size(), 9);
            nav[4]->click(); // new row
            nav[6]->click(); // save
            QCOMPARE(view.tableModel()->rowCount(), 2);
            view.DBGrid1->setCurrentIndex(view.tableModel()->index(0, 0));
            p.ui.answers = {false};
            nav[5]->click(); // delete: not confirmed
            p.ui.answers = {true};
            nav[5]->click(); // delete: confirmed
            view.reject();
        });
        // The read-out tables Messdaten0 to Messdaten4 are offered, but Messungen is not.
        p.window->EditiereDaten();
        for (int n = 0; n < 5; ++n)
            QVERIFY2(tables.contains(QStringLiteral("Messdaten%1").arg(n)), qPrintable(tables.join(u',')));
        QVERIFY(!tables.contains(QStringLiteral("Messungen")));
        // There are two questions, one per delete click. Only the confirmed one removed K1
        // together with documents a and b, leaving the new row (no serial, type KLV) and document
        // c.
        QCOMPARE(p.ui.questions.size(), 2);
        QCOMPARE(p.ui.questions.at(0),
                 QString::fromUtf8("Aktuelle Messung und zugehörige Dokumente löschen?"));
        QCOMPARE(uitest::sqlite3(p.dm->DatabaseFileName,
                                 QStringLiteral("SELECT ifnull(SerialNo, '-'), Type FROM Data; "
                                                "SELECT group_concat(Description) FROM Documents")),
                 QStringLiteral("-|KLV\nc"));
        QVERIFY(p.ui.messages.isEmpty());
    }

    // A damaged measured-data blob of the row chosen in the raw table editor is reported, the editor stays.
    void rawTableEditorDamagedBlob() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        // Five arbitrary bytes replace the measured data of every row, so decoding fails when the
        // editor's row is chosen.
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral("UPDATE Data SET MeasuredData0 = x'0102030405'")));
        bool open = false;
        const uitest::OnModal<TfrmTest> choosing([&open](TfrmTest& view) {
            view.DBGrid1->setCurrentIndex(view.DBGrid1->model()->index(0, 0));
            open = view.isVisible();
            view.reject();
        });
        p.window->EditiereDaten();
        // The editor was still visible after the row change, and the failure appeared as a message
        // prefixed with the exception class StreamFormatError.
        QVERIFY(open);
        QVERIFY(!p.ui.messages.isEmpty());
        QVERIFY2(p.ui.messages.last().contains(QStringLiteral("StreamFormatError : ")),
                 qPrintable(p.ui.messages.last()));
    }

    void noDatabaseConnection() {
        ProgramUnderTest p(m_root->path());
        QToolButton* klv = p.window->buttonOf(G::dtKLV);
        QToolButton* vortan = p.window->buttonOf(G::dtVORTAN);
        klv->click();
        QVERIFY(klv->isChecked());
        QWidget* before = p.window->currentFrame();
        p.ui.messages.clear();
        // Closing the database and clearing the flag make the next family click fail its database
        // check.
        p.dm->CloseMX9_Database();
        p.dm->DBConnection_ok = false;
        vortan->click();
        // The refusal names the database file and keeps KLV's frame and device type. The check
        // mark moves back from the Vortan button to KLV's.
        QCOMPARE(p.ui.messages,
                 QStringList{QStringLiteral("Datenbank existiert nicht: ") + p.dm->DatabaseFileName});
        QCOMPARE(p.window->currentFrame(), before);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtKLV);
        // The bar shows the family still shown, not the one refused.
        QVERIFY(!vortan->isChecked());
        QVERIFY(klv->isChecked());
    }

    void languageMenu() {
        ProgramUnderTest p(m_root->path());
        // The language menu has ten entries, of which one is checked at a time. Entry i stores
        // LangID i+1, so entry 2 stores 3 and entry 9 stores 10.
        const QList<QAction*> entries = p.window->Sprache1->actions();
        QCOMPARE(entries.size(), 10);
        QVERIFY(entries.at(0)->isChecked());
        entries.at(2)->trigger();
        int checked = 0;
        for (QAction* a : entries)
            checked += a->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(entries.at(2)->isChecked());
        QCOMPARE(IniFile(p.dm->IniDateiFileName)
                     .readInteger(QStringLiteral("Language"), QStringLiteral("LangID"), 0),
                 3);
        QCOMPARE(p.dm->programLanguage(), 3);
        // English is shipped: the window follows at once.
        QTRY_COMPARE(p.window->Sprache1->title(), QStringLiteral("Language"));
        entries.at(0)->trigger();
        QTRY_COMPARE(p.window->Sprache1->title(), QStringLiteral("Sprache"));
        // The last entry is saved as 10; only the stored ID is checked for it.
        entries.at(9)->trigger();
        QCOMPARE(IniFile(p.dm->IniDateiFileName)
                     .readInteger(QStringLiteral("Language"), QStringLiteral("LangID"), 0),
                 10);
    }

    // Favourites: file beside the settings folder, one caption per line; duplicates give two buttons, and a
    // favourite acts as the device button it copies.
    void favourites() {
        {
            // The first instance only supplies IniDateiPfad. The CRLF-separated file is written
            // and closed before the second instance starts and reads it.
            ProgramUnderTest p(m_root->path());
            QFile file(p.dm->IniDateiPfad + QStringLiteral("Fav.dat"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Vortan\r\nNo such module\r\nVortan\r\nKLV\r\n");
        }
        ProgramUnderTest p(m_root->path());
        // With favourites present, the bar opens on page 2 instead of 0. Of the four lines, the
        // unknown caption is dropped and the duplicate Vortan kept, giving 3 buttons in file
        // order.
        QCOMPARE(p.window->JvOutlookBar1->currentIndex(), 2);
        const QList<QToolButton*> favs = p.window->favouriteButtons();
        QCOMPARE(favs.size(), 3);
        QCOMPARE(favs.at(0)->text(), QStringLiteral("Vortan"));
        QCOMPARE(favs.at(1)->text(), QStringLiteral("Vortan"));
        QCOMPARE(favs.at(2)->text(), QStringLiteral("KLV"));
        // Clicking a favourite sets the family and builds its frame, just like the device button
        // does.
        favs.at(0)->click();
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtVORTAN);
        QVERIFY(qobject_cast<TFrame_all*>(p.window->currentFrame()));
    }

    void addressView() {
        ProgramUnderTest p(m_root->path());
        p.click(G::dtKLV);
        // Opening the addresses drops the current device type to dtUnknown even when a family was
        // shown before, and the window title ends in Adressen.
        p.window->ZeigeAdressen();
        QVERIFY(qobject_cast<TFrame_Adressen*>(p.window->currentFrame()));
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
        QCOMPARE(p.window->windowTitle(),
                 ProgramVersion::applicationTitle() + QStringLiteral(" - Adressen"));
    }

    // The read-out button opens the family's registered window and starts its read; what the window stores is
    // listed when it closes. A second click while it is open starts no second read.
    void readoutDispatch() {
        ProgramUnderTest p(m_root->path());
        int created = 0;
        int reads = 0;
        // The entry holds a factory that builds the read-out window, a read callback run on that
        // window, and an empty device check. Here the read adds measurement S-42.
        p.readouts.add(G::dtSORIK, ReadoutEntry{[&created](TfrmDatenModul&, QWidget* parent) {
                                                    ++created;
                                                    return new QWidget(parent);
                                                },
                                                [&reads, &p](QWidget&) {
                                                    ++reads;
                                                    p.addMeasurement(QStringLiteral("Sorik"),
                                                                     QStringLiteral("S-42"));
                                                },
                                                {}});
        p.addMeasurement(QStringLiteral("Sorik"), QStringLiteral("S-1"));
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        // Registering Sorik enables its button, whose tooltip is built from the device name and
        // the verb.
        QVERIFY(frame->SpeedButton2->isEnabled());
        QCOMPARE(frame->SpeedButton2->toolTip(), QStringLiteral("Lentaro Sorik Auslesen"));
        frame->SpeedButton2->click();
        QCOMPARE(created, 1);
        QCOMPARE(reads, 1);
        // The frame keeps the open read-out window. A second click while the window is visible
        // builds no second window.
        QPointer<QWidget> window = frame->readoutWindow();
        QVERIFY(window && window->isVisible());
        frame->SpeedButton2->click();
        QCOMPARE(created, 1);
        window->close();
        // The QPointer becomes null once the closed window is deleted. The list is then re-read
        // and shows S-1 and S-42, with S-42 current.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 2);
        const int last = frame->DBGrid1->currentSourceRow();
        QCOMPARE(p.window->Daten()->record(last).value(QStringLiteral("SerialNo")).toString(),
                 QStringLiteral("S-42"));

        // In English the word comes first; the open frame follows the language at once.
        p.window->ChangeLanguage(3);
        QTRY_COMPARE(frame->SpeedButton2->toolTip(), QStringLiteral("Readout Lentaro Sorik"));
        QCOMPARE(frame->PageControl1->tabText(0), QStringLiteral("List"));
        p.window->ChangeLanguage(1);

        // A family without a read-out window has the button disabled with the reason as hint.
        p.click(G::dtKLV);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(!frame->SpeedButton2->isEnabled());
        QVERIFY(frame->SpeedButton2->toolTip().contains(QStringLiteral("nicht")));
    }

    // Device check: the borrowed window is closed whatever the outcome; only an accepted device runs the
    // action.
    void deviceCheck() {
        ProgramUnderTest p(m_root->path());
        enum class Answer { Accept, Reject, Fail };
        Answer answer = Answer::Accept;
        QList<QPointer<QWidget>> windows;
        // Each check builds a new window and records it in windows. Its QPointer must be null
        // afterwards, whatever the answer, which proves the window was deleted.
        p.readouts.add(G::dtVORTAN, ReadoutEntry{[&windows](TfrmDatenModul&, QWidget* parent) {
                                                     auto* w = new QWidget(parent);
                                                     windows << w;
                                                     return w;
                                                 },
                                                 [](QWidget&) {},
                                                 [&answer](QWidget&) {
                                                     if (answer == Answer::Fail)
                                                         throw std::runtime_error("no answer");
                                                     return answer == Answer::Accept;
                                                 }});
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // An accepted device runs the action without a message. A rejected one gives Gerät ist
        // kein Vortan in languages 1 and 10, and the same text with " -" appended in language 8. A
        // throwing check is reported as an IR communication error, and the action is skipped.
        const struct {
            Answer answer;
            int language;
            bool ran;
            const char* message;
        } cases[] = {{Answer::Accept, 1, true, nullptr},
                     {Answer::Reject, 1, false, "Gerät ist kein Vortan"},
                     {Answer::Reject, 8, false, "Gerät ist kein Vortan -"},
                     {Answer::Reject, 10, false, "Gerät ist kein Vortan"},
                     {Answer::Fail, 1, false, "IR-Kommunikationsfehler!"}};
        for (const auto& c : cases) {
            answer = c.answer;
            p.dm->SetProgrammlanguage(c.language);
            p.ui.messages.clear();
            bool ran = false;
            // withCheckedDevice returns whether the action ran, and that result must agree with
            // the flag the action sets.
            QCOMPARE(frame->withCheckedDevice([&ran](QWidget&) { ran = true; }), c.ran);
            QCOMPARE(ran, c.ran);
            QCOMPARE(p.ui.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
            QVERIFY(windows.last().isNull());
        }
        // An action that throws still closes the window.
        answer = Answer::Accept;
        // The action's own exception passes out of withCheckedDevice unchanged.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, frame->withCheckedDevice([](QWidget&) {
            throw std::runtime_error("action");
        }));
        QVERIFY(windows.last().isNull());
    }

    // The documents page's navigator stores a file of an openable kind for the current measurement, refuses
    // other files, edits a document's remark and deletes a document after a question.
    void documentsNavigator() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K2"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // Row 1 (K2) is current and the documents page is shown, so new documents are tied to K2.
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(1, 0));
        frame->PageControl1->setCurrentWidget(frame->TabSheet4);
        p.ui.messages.clear();
        // Writes a file into the temporary folder and returns its path, which is queued as a file
        // answer.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            const QString path = m_root->filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path;
        };
        const QString db = p.dm->DatabaseFileName;
        // The PDF text is 35 bytes long.
        const QString pdf = write(QStringLiteral("Plan 3.pdf"), "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");

        // Refused: a shell script, a folder, and nothing chosen.
        p.ui.files = {write(QStringLiteral("run.sh"), "#!/bin/sh\nrm -rf ~\n"), m_root->path(), QString()};
        for (int i = 0; i < 3; ++i)
            frame->DokumentNeu->click();
        QCOMPARE(p.ui.messages.size(), 2);
        QVERIFY2(p.ui.messages.at(0).startsWith(QString::fromUtf8(
                     "Dokumente dieser Art werden aus Sicherheitsgründen nicht gespeichert: run.sh")),
                 qPrintable(p.ui.messages.at(0)));
        QCOMPARE(p.ui.messages.at(1), QStringLiteral("Keine Datei: ") + m_root->path());
        QCOMPARE(uitest::sqlite3(db, "SELECT COUNT(*) FROM Documents"), QStringLiteral("0"));

        p.ui.files = {pdf};
        frame->DokumentNeu->click();
        // The stored row points at K2's IntIncNo and takes the file name as its description. It
        // holds more than 40 bytes because the blob wraps the 35 content bytes together with the
        // file name.
        QCOMPARE(uitest::sqlite3(db, "SELECT d.IncNo = a.IntIncNo, d.Description, length(d.Document) > 40 "
                                     "FROM Documents d JOIN Data a ON a.SerialNo = 'K2'"),
                 QStringLiteral("1|Plan 3.pdf|1"));
        QCOMPARE(frame->DBGrid2->model()->rowCount(), 1);
        QCOMPARE(frame->DBGrid2->currentSourceRow(), 0);
        const QByteArray blob =
            QByteArray::fromHex(uitest::sqlite3(db, "SELECT hex(Document) FROM Documents").toLatin1());
        // StoredDocument::fromBlob reverses that wrapping, giving back the file name and the exact
        // bytes.
        const StoredDocument stored = StoredDocument::fromBlob(blob);
        QCOMPARE(stored.fileName, QStringLiteral("Plan 3.pdf"));
        QCOMPARE(stored.content, QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n"));
        // The grid shows the stored document by its file and size, as its window does, never its bytes.
        bool documentShown = false;
        // No column may show raw blob bytes, and exactly one must read "Plan 3.pdf (35 Byte(s))".
        for (int c = 0; c < frame->DBGrid2->model()->columnCount(); ++c) {
            const QString shown = frame->DBGrid2->model()->index(0, c).data().toString();
            QVERIFY2(!shown.contains(QLatin1String("MX9DOC")) && !shown.contains(QLatin1String("%PDF")),
                     qPrintable(shown));
            documentShown |= shown == QStringLiteral("Plan 3.pdf (%1 Byte(s))").arg(stored.content.size());
        }
        QVERIFY(documentShown);

        p.ui.texts = {QString::fromUtf8("Grundriss Erdgeschoß")};
        frame->DokumentBearbeiten->click();
        QCOMPARE(uitest::sqlite3(db, "SELECT Info FROM Documents"),
                 QString::fromUtf8("Grundriss Erdgeschoß"));
        // The second edit offers the remark stored by the first edit as its starting text.
        p.ui.texts = {QStringLiteral("zweite Fassung")};
        frame->DokumentBearbeiten->click();
        QCOMPARE(p.ui.offeredTexts.last(), QString::fromUtf8("Grundriss Erdgeschoß"));
        QCOMPARE(uitest::sqlite3(db, "SELECT Info FROM Documents"), QStringLiteral("zweite Fassung"));

        // The other measurement shows none of them.
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        // K1 has no documents, so the delete button asks nothing.
        QCOMPARE(frame->DBGrid2->model()->rowCount(), 0);
        p.ui.questions.clear();
        frame->DokumentLoeschen->click();
        QVERIFY(p.ui.questions.isEmpty());
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(1, 0));
        frame->DBGrid2->setCurrentIndex(frame->DBGrid2->model()->index(0, 0));
        // Back on K2, with its document current, the refused question keeps the document and the
        // confirmed one deletes it. Both ask the same question, and the two messages are still
        // those from the earlier refusals.
        p.ui.answers = {false};
        frame->DokumentLoeschen->click();
        QCOMPARE(uitest::sqlite3(db, "SELECT COUNT(*) FROM Documents"), QStringLiteral("1"));
        p.ui.answers = {true};
        frame->DokumentLoeschen->click();
        QCOMPARE(p.ui.questions, QStringList(2, QString::fromUtf8("Aktuelles Dokument löschen?")));
        QCOMPARE(uitest::sqlite3(db, "SELECT COUNT(*) FROM Documents"), QStringLiteral("0"));
        QCOMPARE(frame->DBGrid2->model()->rowCount(), 0);
        QCOMPARE(p.ui.messages.size(), 2);
    }

    // The navigators of the device frame and of the address view: a filter asked for the current column
    // (into the filter bar), a search that moves on from match to match, the list printed as shown, the list
    // export and the import each view belongs to.
    void navigatorFilterSearchPrintExportImport() {
        ProgramUnderTest p(m_root->path());
        for (const char* serial : {"AX-7", "B-100", "BX-7", "C-250"})
            p.addMeasurement(QStringLiteral("KLV"), QLatin1String(serial));
        // The Tollex row must never appear in the KLV list, whether filtered or not.
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("TX-7"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        p.ui.messages.clear();
        const auto serials = [&] {
            QStringList shown;
            for (int r = 0; r < frame->DBGrid1->model()->rowCount(); ++r)
                shown << p.window->Daten()->record(r).value(QStringLiteral("SerialNo")).toString();
            return shown.join(u',');
        };
        int serialColumn = -1;
        for (int c = 0; c < frame->DBGrid1->columns().size(); ++c)
            if (frame->DBGrid1->columns().at(c).fieldName == QLatin1String("SerialNo"))
                serialColumn = c;
        QVERIFY(serialColumn >= 0);
        // The current cell lies in the SerialNo column, so the filter request fills that column's
        // edit in the filter bar.
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, serialColumn));
        const auto nav = [&](TFrame_all::NavButton b) { frame->SMDBNavigator1.at(b)->click(); };

        // Filter B leaves B-100 and BX-7; an empty answer then clears the edit and restores the
        // four KLV rows.
        p.ui.texts = {QStringLiteral("B")};
        nav(TFrame_all::NavFilter);
        QVERIFY(p.ui.textRequests.last().startsWith(QStringLiteral("Filtern|")));
        QCOMPARE(frame->filterEdits.at(serialColumn)->text(), QStringLiteral("B"));
        QCOMPARE(serials(), QStringLiteral("B-100,BX-7"));
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, serialColumn));
        p.ui.texts = {QString()};
        nav(TFrame_all::NavFilter);
        QCOMPARE(serials(), QStringLiteral("AX-7,B-100,BX-7,C-250")); // the Tollex row stays out

        // Search: the first match, the next one, then the end is told.
        p.ui.texts = {QStringLiteral("x-7"), QStringLiteral("x-7"), QStringLiteral("x-7")};
        // Matching ignores case: x-7 finds AX-7 at row 0, then BX-7 at row 2, then reports the end
        // and stays on row 2. A new text, C-2, then finds C-250 at row 3.
        nav(TFrame_all::NavFind);
        QCOMPARE(frame->DBGrid1->currentSourceRow(), 0);
        nav(TFrame_all::NavFind);
        QCOMPARE(p.ui.offeredTexts.last(), QStringLiteral("x-7"));
        QCOMPARE(frame->DBGrid1->currentSourceRow(), 2);
        nav(TFrame_all::NavFind);
        QCOMPARE(frame->DBGrid1->currentSourceRow(), 2);
        QCOMPARE(p.ui.messages, QStringList{QStringLiteral("Kein weiterer Eintrag gefunden: x-7")});
        p.ui.texts = {QStringLiteral("C-2")};
        nav(TFrame_all::NavFind);
        QCOMPARE(frame->DBGrid1->currentSourceRow(), 3);

        // Print: the list as the filter leaves it, through the print dialog (here into a PDF file).
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(3, serialColumn));
        // The filter is set to B again, so the printed list holds only B-100 and BX-7.
        p.ui.texts = {QStringLiteral("B")};
        nav(TFrame_all::NavFilter);
        const QString pdf = m_root->filePath(QStringLiteral("list.pdf"));
        {
            const uitest::OnModal<QPrintDialog> printing([&](QPrintDialog& d) {
                d.printer()->setOutputFormat(QPrinter::PdfFormat);
                d.printer()->setOutputFileName(pdf);
                d.QDialog::accept(); // the printer as set here, not as the dialog's fields say
            });
            nav(TFrame_all::NavPrint);
            QVERIFY(printing.ran());
        }
        // The printed text is extracted with the external pdftotext tool, which must be installed
        // on the test machine; the wait is capped at 60 seconds.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("B-100")) && printed.contains(QStringLiteral("BX-7")) &&
                     !printed.contains(QStringLiteral("AX-7")) && !printed.contains(QStringLiteral("TX-7")),
                 qPrintable(printed));

        // Export: the list export; import: the exchange file of measurements.
        {
            const uitest::OnModal<ExportWizard> exporting([](ExportWizard& d) { d.reject(); });
            nav(TFrame_all::NavExport);
            QVERIFY(exporting.ran());
        }
        // Import asks for a file through p.ui. The request records the title and the file filter,
        // here the exchange-file pattern *.MXE.
        nav(TFrame_all::NavImport);
        QVERIFY(p.ui.fileRequests.last().startsWith(QStringLiteral("Datenaustauschdatei einlesen|")));
        QVERIFY(p.ui.fileRequests.last().contains(QStringLiteral("(*.MXE)")));

        // The address view's navigator.
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Zander', 'Kiel'), "
                                         "('Adler', 'Bonn'), ('Specht', 'Kiel')")));
        // The address view is reached through its toolbar button, found by object name.
        p.window->findChild<QToolButton*>(QStringLiteral("AdressenButton"))->click();
        auto* addresses = qobject_cast<TFrame_Adressen*>(p.window->currentFrame());
        QVERIFY(addresses);
        const auto addressNav = [&](TFrame_Adressen::NavButton b) {
            addresses->SMDBNavigator1.at(b)->click();
        };
        int cityColumn = -1;
        for (int c = 0; c < addresses->DBGrid1->columns().size(); ++c)
            if (addresses->DBGrid1->columns().at(c).fieldName == QLatin1String("City"))
                cityColumn = c;
        QVERIFY(cityColumn >= 0);
        // Filtering City on Kiel leaves Zander and Specht, and the search for lowercase specht
        // then finds Specht.
        addresses->DBGrid1->setCurrentIndex(addresses->DBGrid1->model()->index(0, cityColumn));
        p.ui.texts = {QStringLiteral("Kiel")};
        addressNav(TFrame_Adressen::NavFilter);
        QCOMPARE(addresses->FilterBar->edit(QStringLiteral("City"))->text(), QStringLiteral("Kiel"));
        QCOMPARE(addresses->DBGrid1->model()->rowCount(), 2);
        p.ui.texts = {QStringLiteral("specht")};
        addressNav(TFrame_Adressen::NavFind);
        QCOMPARE(addresses->Adressen->record(addresses->DBGrid1->currentSourceRow()).value("Name").toString(),
                 QStringLiteral("Specht"));
        {
            const uitest::OnModal<QPrintDialog> printing([](QPrintDialog& d) { d.reject(); });
            addressNav(TFrame_Adressen::NavPrint);
            QVERIFY(printing.ran());
        }
        {
            // The address export suggests Export.txt in the settings folder.
            const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
                QCOMPARE(d.edFile->text(), p.dm->IniDateiPfad + QStringLiteral("/Export.txt"));
                d.reject();
            });
            addressNav(TFrame_Adressen::NavExport);
            QVERIFY(exporting.ran());
        }
        {
            const uitest::OnModal<AddressImportDialog> importing([](AddressImportDialog& d) { d.reject(); });
            addressNav(TFrame_Adressen::NavImport);
            QVERIFY(importing.ran());
        }
        // All of the address navigator's buttons stay enabled after these actions.
        for (QToolButton* b : addresses->SMDBNavigator1)
            QVERIFY(b->isEnabled());
    }

    // "Entwurf" > "Tabellen" makes user columns of Addresses and of Data for all devices; the address view
    // shows an editor for the address column, and what is typed there is stored.
    void designTablesAndAddressUserFields() {
        ProgramUnderTest p(m_root->path());
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Zander', 'Kiel')")));
        // The family's button pressed as the user does; "Entwurf" lists "Tabellen" first.
        QToolButton* klv = p.window->buttonOf(G::dtKLV);
        klv->click();
        QVERIFY(klv->isChecked() && p.window->currentFrame());
        // The Tabellen action's first associated object is the Entwurf menu, where the action must
        // stand first and Firmendaten1 second.
        auto* design = qobject_cast<QMenu*>(p.window->RestTables1->associatedObjects().value(0));
        QVERIFY(design);
        QCOMPARE(design->actions().indexOf(p.window->RestTables1), 0);
        QCOMPARE(design->actions().indexOf(p.window->Firmendaten1), 1);
        p.ui.messages.clear();
        // Device index 0 of ComboBox3 makes a column for all devices, and each column is Text of
        // length 20. Tables are chosen by their shown names: Adressen maps to Addresses and
        // Messdaten to Data.
        const uitest::OnModal<TfrmRestTables> designing([&](TfrmRestTables& d) {
            QVERIFY(d.ComboBox1->isEnabled() && d.ComboBox3->isEnabled());
            const auto add = [&](const char* table, int device, const char* name) {
                d.ComboBox1->setCurrentText(QLatin1String(table));
                d.ComboBox3->setCurrentIndex(device);
                d.ComboBox2->setCurrentIndex(UserColumns::Text);
                d.EditName->setText(QLatin1String(name));
                d.EditLength->setText(QStringLiteral("20"));
                d.Bt_AddField->click();
            };
            // The tables by the names the box shows.
            add("Adressen", 0, "Etage");
            add("Messdaten", 0, "Pruefer");
            d.BitBtn_OK->click();
        });
        QVERIFY(p.window->RestTables1->isVisible());
        QCOMPARE(p.window->RestTables1->text(), QStringLiteral("Tabellen"));
        p.window->RestTables1->trigger();
        QVERIFY(designing.ran());
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join(u'\n')));
        // After the designer closes, the work area is empty and the KLV button is unchecked.
        QVERIFY(p.window->currentFrame() == nullptr);
        // The work area is empty, and no family button says otherwise.
        QVERIFY(!klv->isChecked());
        const QString db = p.dm->DatabaseFileName;
        // In LIKE, the underscore is a one-character wildcard. It is escaped so that only columns
        // whose names begin with a literal underscore, the user columns, are listed.
        QCOMPARE(uitest::sqlite3(db, "SELECT group_concat(name) FROM pragma_table_info('Addresses') "
                                     "WHERE name LIKE '\\_%' ESCAPE '\\'"),
                 QStringLiteral("_all_Etage"));
        QCOMPARE(uitest::sqlite3(db, "SELECT group_concat(name) FROM pragma_table_info('Data') "
                                     "WHERE name LIKE '\\_%' ESCAPE '\\'"),
                 QStringLiteral("_all_Pruefer"));

        // The address view's page of user-defined fields holds the editor of the new column.
        p.window->findChild<QToolButton*>(QStringLiteral("AdressenButton"))->click();
        auto* addresses = qobject_cast<TFrame_Adressen*>(p.window->currentFrame());
        QVERIFY(addresses);
        // The address view edits _all_Etage but not the Data column _all_Pruefer, and NavPost
        // writes the typed value.
        auto* etage = addresses->ScrollBox1->widget()->findChild<QLineEdit*>(QStringLiteral("_all_Etage"));
        QVERIFY(etage);
        QVERIFY(!addresses->ScrollBox1->widget()->findChild<QWidget*>(QStringLiteral("_all_Pruefer")));
        etage->setText(QStringLiteral("3. OG"));
        addresses->SMDBNavigator1.at(TFrame_Adressen::NavPost)->click();
        QCOMPARE(uitest::sqlite3(db, "SELECT Name || ':' || _all_Etage FROM Addresses"),
                 QStringLiteral("Zander:3. OG"));
        // A device frame shows the column for all devices on its page.
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame->ScrollBox1->widget()->findChild<QWidget*>(QStringLiteral("_all_Pruefer")));
    }

    void deleteMarkedRowsInOneTransaction() {
        ProgramUnderTest p(m_root->path());
        for (const char* s : {"A", "B", "C", "D"})
            p.addMeasurement(QStringLiteral("Tollex"), QLatin1String(s));
        {
            QSqlQuery q(p.dm->UniConnection1());
            // One document is attached to A, and the trigger aborts any delete of B.
            QVERIFY(q.exec(
                QStringLiteral("INSERT INTO Documents (IncNo, Description) SELECT IntIncNo, 'doc' FROM Data "
                               "WHERE SerialNo = 'A'")));
            // Deleting B fails: nothing of the marked rows may go.
            QVERIFY(q.exec(
                QStringLiteral("CREATE TRIGGER keepB BEFORE DELETE ON Data WHEN old.SerialNo = 'B' BEGIN "
                               "SELECT RAISE(ABORT, 'B is kept'); END")));
        }
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // Marks rows first to last, inclusive, as whole rows; the grid's order decides which
        // serials they hold.
        const auto markRows = [&](int first, int last) {
            frame->DBGrid1->clearSelection();
            for (int r = first; r <= last; ++r)
                frame->DBGrid1->selectionModel()->select(frame->DBGrid1->model()->index(r, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
        };
        const auto count = [&](const QString& sql) {
            QSqlQuery q(p.dm->UniConnection1());
            q.exec(sql);
            q.next();
            return q.value(0).toInt();
        };
        // Rows 0 to 2 hold A, B and C. B's failure undoes the whole delete, so all 4 rows and A's
        // document remain, and the failure is shown with the trigger's text.
        markRows(0, 2);
        p.ui.answers = {true};
        frame->deleteMarkedRows();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Data")), 4);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
        QCOMPARE(p.ui.messages.size(), 2); // the first-start message, then the failure
        QVERIFY(p.ui.messages.last().contains(QStringLiteral("Exception message = B is kept")));

        {
            QSqlQuery q(p.dm->UniConnection1());
            QVERIFY(q.exec(QStringLiteral("DROP TRIGGER keepB")));
        }
        // A refused question deletes nothing.
        markRows(0, 2);
        p.ui.answers = {false};
        frame->deleteMarkedRows();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Data")), 4);
        // Confirmed without the trigger, 3 rows go together with A's document, leaving D as the
        // only row.
        markRows(0, 2);
        p.ui.answers = {true};
        frame->deleteMarkedRows();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Data")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);

        // No rows: no question.
        p.click(G::dtKLV);
        // KLV has no rows, so deleteMarkedRows returns without asking a question.
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        p.ui.questions.clear();
        frame->deleteMarkedRows();
        QVERIFY(p.ui.questions.isEmpty());
    }

    // The filter bar narrows the list of the current type by ranges; emptied, the type filter alone applies.
    void filterBar() {
        ProgramUnderTest p(m_root->path());
        {
            QSqlQuery q(p.dm->UniConnection1());
            // Five Mirva rows carry menu numbers 5 to 25 and serials m5 to m25. One Vortan row
            // with 12 is always excluded by the type filter.
            for (int v : {5, 10, 15, 20, 25})
                QVERIFY(
                    q.exec(QStringLiteral(
                               "INSERT INTO Data (Type, MenuNumber, SerialNo) VALUES ('Mirva', %1, 'm%1')")
                               .arg(v)));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Data (Type, MenuNumber) VALUES ('Vortan', 12)")));
        }
        p.click(G::dtMIRVA_ETHAN_TEST);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QLineEdit* menuFilter = nullptr;
        QLineEdit* serialFilter = nullptr;
        // The edits are found by their field property, not by their position in the bar.
        for (QLineEdit* e : frame->filterEdits) {
            if (e->property("field").toString() == QLatin1String("MenuNumber"))
                menuFilter = e;
            if (e->property("field").toString() == QLatin1String("SerialNo"))
                serialFilter = e;
        }
        QVERIFY(menuFilter && serialFilter);
        // Ranges are written low--high. 10--20 keeps 10, 15 and 20 (3); --20 has no lower bound
        // (4); abc--12 keeps 5 and 10 (2); 10--20 with m2 keeps m20 (1); m1 alone keeps m10 and
        // m15 (2); both edits empty show all 5.
        const struct {
            const char* menu;
            const char* serial;
            int rows;
        } cases[] = {{"10--20", "", 3},   {"--20", "", 4}, {"abc--12", "", 2},
                     {"10--20", "m2", 1}, {"", "m1", 2},   {"", "", 5}};
        for (const auto& c : cases) {
            menuFilter->setText(QLatin1String(c.menu));
            serialFilter->setText(QLatin1String(c.serial));
            frame->applyFilterBar();
            QCOMPARE(p.window->Daten()->rowCount(), c.rows);
        }
        // The bar narrows the rows without changing the model's filter string, which stays the
        // plain type filter.
        QCOMPARE(p.window->Daten()->filter(), QStringLiteral("Upper(Type)=UPPER('Mirva')"));
    }

    // "..." copies the picked address into the current measurement (fields of equal name), picked with OK or
    // with a double-click on it; cancelling changes nothing.
    void addressPick() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        QSqlQuery(p.dm->UniConnection1())
            .exec(QStringLiteral(
                "INSERT INTO Addresses (Name, FirstName, City) VALUES ('Muster', 'Erika', 'Bonn')"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // Opens the picker with the Button1 click, selects the first address, and then accepts or
        // rejects.
        const auto pick = [frame](bool accept) {
            const uitest::OnModal<TfrmAuswahlPanel> picking([accept](TfrmAuswahlPanel& picker) {
                DataGrid* grid = picker.frame()->DBGrid1;
                grid->setCurrentIndex(grid->model()->index(0, 0));
                accept ? picker.accept() : picker.reject();
            });
            frame->Button1->click();
        };
        pick(false);
        // Cancelling leaves City empty.
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("City")).toString(), QString());
        pick(true);
        // Accepting copies City and FirstName, keeps SerialNo and adds no row.
        const QSqlRecord row = p.window->Daten()->record(frame->DBGrid1->currentSourceRow());
        QCOMPARE(row.value(QStringLiteral("City")).toString(), QStringLiteral("Bonn"));
        QCOMPARE(row.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Erika"));
        QCOMPARE(row.value(QStringLiteral("SerialNo")).toString(), QStringLiteral("K1"));
        QCOMPARE(p.window->Daten()->rowCount(), 1);

        // Another address, picked by a double-click on its row.
        QSqlQuery(p.dm->UniConnection1())
            .exec(QStringLiteral(
                "INSERT INTO Addresses (Name, FirstName, City) VALUES ('Zander', 'Udo', 'Kiel')"));
        bool closed = false;
        {
            // Finds the Kiel row by cell text instead of relying on its position. It clicks and
            // double-clicks that row's first cell, then waits until the picker is hidden.
            const uitest::OnModal<TfrmAuswahlPanel> picking([&closed](TfrmAuswahlPanel& picker) {
                DataGrid* grid = picker.frame()->DBGrid1;
                int kiel = -1;
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    for (int c = 0; c < grid->model()->columnCount(); ++c)
                        if (grid->model()->index(r, c).data().toString() == QLatin1String("Kiel"))
                            kiel = r;
                QVERIFY(kiel >= 0);
                const QRect cell = grid->visualRect(grid->model()->index(kiel, 0));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                closed = QTest::qWaitFor([&picker] { return !picker.isVisible(); });
            });
            frame->Button1->click();
            QVERIFY(picking.ran());
        }
        QVERIFY(closed);
        QCOMPARE(p.window->Daten()
                     ->record(frame->DBGrid1->currentSourceRow())
                     .value(QStringLiteral("City"))
                     .toString(),
                 QStringLiteral("Kiel"));
    }

    // The picker opens on an address; sorting its list keeps the chosen one, and OK without any address is
    // refused with a message (the picker stays open).
    void addressPickAfterSortAndWithoutAddress() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        p.ui.messages.clear();
        QString refusedWith;
        {
            // With no addresses, OK shows a message and leaves the picker open; the handler then
            // rejects it.
            const uitest::OnModal<TfrmAuswahlPanel> refusing([&](TfrmAuswahlPanel& picker) {
                picker.Buttons->button(QDialogButtonBox::Ok)->click();
                QVERIFY(picker.isVisible());
                refusedWith = p.ui.messages.value(0);
                picker.reject();
            });
            frame->Button1->click();
        }
        QCOMPARE(refusedWith, QString::fromUtf8("Bitte eine Adresse auswählen."));

        QSqlQuery(p.dm->UniConnection1())
            .exec(QStringLiteral("INSERT INTO Addresses (ID, Name, City) VALUES (1, 'Zander', 'Kiel'), "
                                 "(2, 'Adler', 'Ulm'), (3, 'Meier', 'Jena')"));
        const uitest::OnModal<TfrmAuswahlPanel> choosing([](TfrmAuswahlPanel& picker) {
            TFrame_Adressen* addresses = picker.frame();
            // Sorting must keep the chosen address rather than the row index: Meier moves from row
            // 2 to row 1 and stays current, so OK copies its City, Jena.
            QCOMPARE(addresses->currentAddressId(), 1LL); // opens on the first address
            addresses->DBGrid1->setCurrentIndex(addresses->DBGrid1->model()->index(2, 0)); // Meier
            addresses->DBGrid1TitleClick(QStringLiteral("Name")); // Adler, Meier, Zander
            QCOMPARE(addresses->DBGrid1->currentSourceRow(), 1);
            picker.Buttons->button(QDialogButtonBox::Ok)->click();
        });
        frame->Button1->click();
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("City")).toString(),
                 QStringLiteral("Jena"));
        // The only message is the earlier refusal.
        QCOMPARE(p.ui.messages.size(), 1);
    }

    // Text typed into a detail field belongs to its measurement: moving with the navigator keeps it, and it
    // is written when the frame goes.
    void typedValueSurvivesANavigatorClick() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K2"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        frame->SMDBNavigator1.at(0)->click(); // first: K1
        QLineEdit* name = nullptr;            // the editor in the row captioned for Name
        // Finds the Name editor through the form row whose label is LabelName.
        for (QFormLayout* form : frame->TabSheet2->findChildren<QFormLayout*>())
            for (int r = 0; r < form->rowCount(); ++r)
                if (QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
                    label && label->widget() && label->widget()->objectName() == QLatin1String("LabelName"))
                    name = qobject_cast<QLineEdit*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
        QVERIFY(name);
        name->setText(QStringLiteral("Muster")); // typed; the field keeps the focus
        // Index 2 is Vor (next) and index 0 is Erster, as the tooltip list of the navigator test
        // shows.
        frame->SMDBNavigator1.at(2)->click();    // next: K2
        // K2's empty name is shown, and going back shows K1's typed value.
        QCOMPARE(name->text(), QString());
        frame->SMDBNavigator1.at(0)->click();
        QCOMPARE(name->text(), QStringLiteral("Muster"));
        // Switching family replaces the frame, and the pending value is written: K1 has Muster,
        // and K2 stays empty.
        p.click(G::dtQUENDA);
        QCOMPARE(uitest::sqlite3(p.dm->DatabaseFileName,
                                 QStringLiteral("SELECT SerialNo, Name FROM Data ORDER BY SerialNo")),
                 QStringLiteral("K1|Muster\nK2|"));
    }

    // The navigator's buttons: new, copy, save and cancel work on the list; dates are edited as dates and
    // stored as YYYY-MM-DD; fields nobody touched stay empty; the list shows floats with two decimals and
    // dates as the date editors show them.
    void navigatorButtonsAndDateEditors() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        QSqlQuery(p.dm->UniConnection1())
            .exec(QStringLiteral("UPDATE Data SET Result1 = 2.5, StartDateMeas = '2019-05-14'"));
        p.click(G::dtKLV);
        p.ui.messages.clear();
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // There are eighteen buttons, each with the tooltip at the same position in hints.
        QCOMPARE(frame->SMDBNavigator1.size(), int(TFrame_all::NavButtonCount));
        const QStringList hints = {
            "Erster",  "Zurück",    "Vor",       "Letzter",   "Neu",     "Kopieren",
            "Löschen", "Editieren", "Filtern",   "Suchen",    "Drucken", "Export",
            "Import",  "Speichern", "Abbrechen", "neu Laden", "Auswahl", "Auswahl löschen"};
        for (int i = 0; i < hints.size(); ++i)
            QCOMPARE(frame->SMDBNavigator1.at(i)->toolTip(), hints.at(i));

        const QAbstractItemModel* list = frame->DBGrid1->model();
        // Maps a field name to its column through the FieldName header role, returning -1 if the
        // field is absent.
        const auto column = [list](const char* field) {
            for (int c = 0; c < list->columnCount(); ++c)
                if (list->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() ==
                    QLatin1String(field))
                    return c;
            return -1;
        };
        // Renders a cell the way the grid's delegate does, in the default locale.
        const auto shown = [&](int row, const char* field) {
            const QVariant v = list->index(row, column(field)).data();
            auto* delegate = qobject_cast<QStyledItemDelegate*>(frame->DBGrid1->itemDelegate());
            return delegate->displayText(v, QLocale());
        };
        // QLocale() is the default locale, so the expected text is formatted exactly as the
        // delegate formats it, for example 2.50 or 2,50.
        QCOMPARE(shown(0, "Result1"), QLocale().toString(2.5, 'f', 2));
        // The date editor FDate1 on TabSheet5 starts empty, and the list shows a date with the
        // same text as the editor.
        auto* date = frame->TabSheet5->findChild<DateFieldEdit*>(QStringLiteral("FDate1"));
        QVERIFY(date);
        QVERIFY(date->isEmpty());
        date->setDate(QDate(2019, 5, 14));
        QCOMPARE(shown(0, "StartDateMeas"), date->text());

        // Saving writes FDate1 as 2019-05-14, while the untouched FDate2 and CB1 stay NULL rather
        // than empty text or zero.
        frame->SMDBNavigator1.at(TFrame_all::NavPost)->click();
        QCOMPARE(uitest::sqlite3(p.dm->DatabaseFileName,
                                 QStringLiteral("SELECT FDate1, typeof(FDate2), typeof(CB1) FROM Data")),
                 QStringLiteral("2019-05-14|null|null"));

        // Insert jumps to TabSheet2 with empty editors; the saved new row gets type KLV and no
        // serial.
        frame->SMDBNavigator1.at(TFrame_all::NavInsert)->click();
        QCOMPARE(frame->PageControl1->currentWidget(), frame->TabSheet2);
        QVERIFY(date->isEmpty());
        frame->TabSheet2->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QStringLiteral("Neu"));
        frame->SMDBNavigator1.at(TFrame_all::NavPost)->click();
        QCOMPARE(uitest::sqlite3(
                     p.dm->DatabaseFileName,
                     QStringLiteral("SELECT Type, ifnull(SerialNo, '-'), Name FROM Data ORDER BY IntIncNo")),
                 QStringLiteral("KLV|K1|\nKLV|-|Neu"));
        QCOMPARE(frame->TabSheet2->findChild<QLineEdit*>(QStringLiteral("Name"))->text(),
                 QStringLiteral("Neu"));

        frame->SMDBNavigator1.at(TFrame_all::NavFirst)->click();
        // Copy appends a third row carrying K1's serial. Cancel drops it again and leaves row 1
        // current.
        frame->SMDBNavigator1.at(TFrame_all::NavCopy)->click();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->index(2, column("SerialNo")).data().toString(), QStringLiteral("K1"));
        frame->SMDBNavigator1.at(TFrame_all::NavCancel)->click();
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(frame->DBGrid1->currentSourceRow(), 1);
        frame->SMDBNavigator1.at(TFrame_all::NavFirst)->click();
        frame->SMDBNavigator1.at(TFrame_all::NavCopy)->click();
        frame->SMDBNavigator1.at(TFrame_all::NavRefresh)->click(); // a re-read writes the copy first
        // Two K1 rows with distinct keys prove that the copy was saved as a new row rather than
        // overwriting K1.
        QCOMPARE(
            uitest::sqlite3(
                p.dm->DatabaseFileName,
                QStringLiteral("SELECT count(*), count(DISTINCT IntIncNo) FROM Data WHERE SerialNo = 'K1'")),
            QStringLiteral("2|2"));
        QVERIFY(p.ui.messages.isEmpty());

        // Tooltips follow the language: Copy and Clear selection in English, and Kopieren again
        // after switching back.
        p.window->ChangeLanguage(3); // English
        QTRY_COMPARE(frame->SMDBNavigator1.at(TFrame_all::NavCopy)->toolTip(), QStringLiteral("Copy"));
        QCOMPARE(frame->SMDBNavigator1.at(TFrame_all::NavClearSelection)->toolTip(),
                 QStringLiteral("Clear selection"));
        p.window->ChangeLanguage(1);
        QTRY_COMPARE(frame->SMDBNavigator1.at(TFrame_all::NavCopy)->toolTip(), QStringLiteral("Kopieren"));
    }

    void titleClickSorts() {
        ProgramUnderTest p(m_root->path());
        for (const char* s : {"b", "c", "a"})
            p.addMeasurement(QStringLiteral("Quenda"), QLatin1String(s));
        p.click(G::dtQUENDA);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // Emitting titleClicked directly sorts by SerialNo, turning b, c, a into a, b, c; the type
        // filter is kept.
        emit frame->DBGrid1->titleClicked(QStringLiteral("SerialNo"));
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("SerialNo")).toString(),
                 QStringLiteral("a"));
        QCOMPARE(p.window->Daten()->record(2).value(QStringLiteral("SerialNo")).toString(),
                 QStringLiteral("c"));
        QCOMPARE(p.window->Daten()->filter(), QStringLiteral("Upper(Type)=UPPER('Quenda')"));
    }

    // The list's actions that read the database again show a failure (class name and message) instead of
    // letting it leave the slot; here the tables were renamed behind the program's back.
    void listActionFailuresAreShown() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        // Renaming Data and Design makes every later read of those tables fail.
        for (const char* sql :
             {"ALTER TABLE Data RENAME TO DataGone", "ALTER TABLE Design RENAME TO DesignGone"}) {
            QSqlQuery q(p.dm->UniConnection1());
            QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text()));
        }
        // The five actions are sort, refresh, filter bar, caption editor (any dialog it opens is
        // closed) and the address view's refresh. In the last one, messages are cleared after
        // opening the addresses, so only the refresh's own report counts.
        const std::function<void()> actions[] = {
            [&] { emit frame->DBGrid1->titleClicked(QStringLiteral("SerialNo")); },
            [&] { frame->SMDBNavigator1.at(TFrame_all::NavRefresh)->click(); },
            [&] { frame->applyFilterBar(); },
            [&] {
                const uitest::OnModal<QWidget> closing([](QWidget& dialog) { dialog.close(); },
                                                       uitest::OnModal<QWidget>::Optional);
                frame->editCaptions(QStringLiteral("Daten"));
            },
            [&] {
                p.window->ZeigeAdressen();
                auto* addresses = qobject_cast<TFrame_Adressen*>(p.window->currentFrame());
                QVERIFY(addresses);
                p.ui.messages.clear();
                emit addresses->refreshRequested();
            },
        };
        // Each action must leave a message starting with DatabaseError; the index printed on
        // failure names the action.
        for (int i = 0; i < int(std::size(actions)); ++i) {
            p.ui.messages.clear();
            actions[i]();
            QVERIFY2(!p.ui.messages.isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(p.ui.messages.last().startsWith(QStringLiteral("DatabaseError : ")),
                     qPrintable(p.ui.messages.last()));
        }
    }

    // Closing and starting again opens the same database, with what was stored in it; edits made in the
    // details are kept.
    void restartReopensTheSameDatabase() {
        QString file;
        {
            ProgramUnderTest p(m_root->path());
            file = p.dm->DatabaseFileName;
            p.addMeasurement(QStringLiteral("Pelkin"), QStringLiteral("P1"));
            p.click(G::dtPELKIN);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            frame->DBGrid1->selectRow(0);
            // Memo is set on the model directly, and closing the window must write it to the
            // database.
            p.window->Daten()->setData(
                p.window->Daten()->index(0, p.window->Daten()->fieldIndex(QStringLiteral("Memo"))),
                QStringLiteral("kept"));
            p.window->close();
        }
        ProgramUnderTest p(m_root->path());
        // The database file name stays the same across starts in one folder.
        QCOMPARE(p.dm->DatabaseFileName, file);
        QCOMPARE(p.ui.messages.size(), 0); // no "database does not exist" this time
        p.click(G::dtPELKIN);
        QCOMPARE(p.window->Daten()->rowCount(), 1);
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("Memo")).toString(),
                 QStringLiteral("kept"));
    }

private:
    // Field names of the measurement list's columns, in their order.
    static QStringList listFields(const TFrame_all& frame) {
        // Reads each column's field name through the FieldName header role, not from the visible
        // caption.
        QStringList fields;
        const QAbstractItemModel* list = frame.DBGrid1->model();
        for (int c = 0; c < list->columnCount(); ++c)
            fields << list->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString();
        return fields;
    }

    // Owns the temporary folder of the test that is running; init replaces it.
    std::unique_ptr<QTemporaryDir> m_root;
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include supplies
// the meta-object for the class defined in this file.
QTEST_MAIN(MainWindowTest)
#include "qt_mainwindow.moc"
