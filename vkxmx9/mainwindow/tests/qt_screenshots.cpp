// The program on a 1366×768 screen (offscreen platform with that screen): the main window with every family
// (the Vortan's set-up button among the toolbar's buttons, and back to a family without it), every family's
// read-out window after a read, the print preview, the report designer and the chart window, and the DVX
// page, in German and English. Each is saved as a PNG in the build folder's "screenshots" folder, and no
// widget may lie outside the screen, no button outside its window.
#include "MainWindowTestSupport.h"
#include "ScreenTestSupport.h"
#include "SimulatedSorik.h"

#include "AddressImportDialog.h"
#include "DataGrid.h"
#include "ExportWizard.h"
#include "FamilyReadouts.h"
#include "GridSetupDialog.h"
#include "TFrame_all.h"
#include "TFrmAnsichtMessung.h"
#include "TFrmDVX_Datenmodul.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXMeasText.h"
#include "TemplateMenus.h"
#include "TfrmReportDesigner.h"
#include "TfrmReportPreview.h"
#include "Tfrm_Sorik_Auslesen.h"

#include "ReadoutSimSupport.h"
#include "TFrm_QV2_Messungen.h"
#include "Tfrm_QV3_Auslesen.h"

#include "device_commands.h"
#include "families.h"
#include "qv2_logger.h"
#include "qv_loggers.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <optional>

using G = TVkxDeviceType_general;

namespace {

using screentest::kScreen;
using screentest::outsideTheScreen;
using screentest::save;

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void mainAndReadoutWindowFitTheScreen_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("de") << 1;
        QTest::newRow("en") << 3;
    }

    void mainAndReadoutWindowFitTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);

        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        SimulatedSorik sim(device);
        ProgramUnderTest& p = *sim.program;
        p.window->ChangeLanguage(language);
        // As the program starts: maximized on the screen's available area.
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.click(G::dtSORIK);
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        QCoreApplication::processEvents();
        QVERIFY(p.window->minimumSizeHint().width() <= kScreen.width());
        QCOMPARE(outsideTheScreen(*p.window), QStringList());
        QVERIFY(!save(*p.window, QStringLiteral("main_sorik_") + suffix).isEmpty());

        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->SpeedButton2->click();
        QPointer<Tfrm_Sorik_Auslesen> readout = qobject_cast<Tfrm_Sorik_Auslesen*>(frame->readoutWindow());
        QVERIFY(readout);
        QCOMPARE(sim.readoutUi.errors, QStringList());
        QCOMPARE(readout->DBGrid1->model()->rowCount(), 3);
        QVERIFY(QTest::qWaitForWindowExposed(readout.data()));
        QCoreApplication::processEvents();
        QCOMPARE(outsideTheScreen(*readout), QStringList());
        QCOMPARE(screentest::cutColumnTitles(*readout), QStringList());
        QCOMPARE(readout->BitBtn1->text(),
                 language == 1 ? QStringLiteral("Speichern") : QStringLiteral("Save"));
        QVERIFY(!save(*readout, QStringLiteral("readout_sorik_") + suffix).isEmpty());

        // The read-out window's dialogs: the column set-up (modal, found as the active modal window) and the
        // read-out settings (run through the window's user interface).
        bool setupShown = false;
        QStringList setupOutside;
        QString setupWidth;
        const uitest::OnModal<TfrmVKXGridSetup> setupWatch([&](TfrmVKXGridSetup& setup) {
            setupShown = QTest::qWaitForWindowExposed(&setup);
            setupOutside = outsideTheScreen(setup);
            setupWidth = setup.edWidth->text();
            save(setup, QStringLiteral("readout_grid_setup_") + suffix);
            setup.reject();
        });
        readout->abelleneinstellungenspeichen1Click();
        QVERIFY(setupShown);
        QCOMPARE(setupOutside, QStringList());
        QVERIFY(setupWidth.toInt() > 0);
        bool settingsShown = false;
        QStringList settingsOutside;
        sim.readoutUi.dialogAction = [&](QDialog& d) {
            d.show();
            settingsShown = QTest::qWaitForWindowExposed(&d);
            settingsOutside = outsideTheScreen(d);
            save(d, QStringLiteral("readout_settings_") + suffix);
            return int(QDialog::Rejected);
        };
        readout->BtnSettings->click();
        QCOMPARE(sim.readoutUi.dialogs, 1);
        QVERIFY(settingsShown);
        QCOMPARE(settingsOutside, QStringList());
        readout->close();
        QTRY_VERIFY(readout.isNull());
        p.window->ChangeLanguage(1);
    }

    // Every family's read-out window, opened through the frame's read-out button (the data loggers' through
    // its menu) against the family's simulated device, after its read: on the screen, no button outside. The
    // QV4 loggers are read in the Vortan's and Pelkin's window, found over USB converters only.
    void everyReadoutWindowFitsTheScreen_data() { mainAndReadoutWindowFitTheScreen_data(); }

    void everyReadoutWindowFitsTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        using legacy_sim::Family;
        struct Case {
            const char* name;
            G family;
            const char* section;
            std::function<std::shared_ptr<legacy_sim::CommandState>(legacy_sim::LegacyDevice&)> load;
            const char* menuEntry; // the entry of the loggers' read-out menu; null: the button reads
        };
        const auto family = [](Family f) {
            return [f](legacy_sim::LegacyDevice& d) {
                auto state = legacy_sim::installCommands(d);
                legacy_sim::loadFamily(d, f);
                return state;
            };
        };
        const auto logger = [](const char* serial, const char* typeText) {
            return [serial, typeText](legacy_sim::LegacyDevice& d) {
                legacy_sim::QvLogger l;
                l.serial = serial;
                l.typeText = typeText;
                legacy_sim::QvMeasurement m;
                m.samples = {10, 20, 30};
                l.measurements = {m};
                return legacy_sim::loadQvLogger(d, l);
            };
        };
        const Case cases[] = {
            {"sorik", G::dtSORIK, "SORIK", family(Family::Sorik), nullptr},
            {"tollex", G::dtTOLLEX, "TOLLEX", family(Family::Tollex2), nullptr},
            {"quenda", G::dtQUENDA, "QUENDA", family(Family::Quenda2), nullptr},
            {"mirva", G::dtMIRVA_ETHAN_TEST, "MIRVA", family(Family::Mirva2), nullptr},
            {"vortan", G::dtVORTAN, "VORTAN", family(Family::Vortan), nullptr},
            {"pelkin", G::dtPELKIN, "PELKIN", family(Family::Pelkin), nullptr},
            {"klv", G::dtKLV, "KLV", family(Family::KLV), nullptr},
            {"zimba", G::dtZIMBA_handy, "ZIMBAHANDY", family(Family::Zimba), nullptr},
            {"qv2a", G::dtDRUCKLOGGER, "QV3", logger("QV2A0001", ""), "QV2a1"},
            {"qv2", G::dtDRUCKLOGGER, "QV3", nullptr, "QV21"},
        };
        for (const Case& c : cases) {
            // The QV2 logger speaks its own protocol on a port of its own; every other device the framed one.
            legacy_sim::LegacyDevice device;
            const auto state = c.load ? c.load(device) : nullptr;
            legacy_sim::PtyDevice pty(device, 115200);
            std::optional<legacy_sim::Qv2Logger> qv2;
            QTemporaryDir root;
            readouttest::FakeReadoutUi readoutUi;
            ProgramUnderTest p(root.path());
            registerFamilyReadouts(p.readouts, &readoutUi);
            readouttest::writePortSection(p.dm->IniDateiFileName, QLatin1String(c.section), pty);
            if (!c.load) {
                qv2.emplace();
                IniFile(p.dm->IniDateiFileName)
                    .writeString(QLatin1String(c.section), QStringLiteral("Port"),
                                 QString::fromStdString(qv2->slavePath()));
            }
            p.window->ChangeLanguage(language);
            p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
            p.window->showMaximized();
            p.click(c.family);
            QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY2(frame, c.name);
            QPointer<QWidget> window;
            if (!c.menuEntry) {
                frame->SpeedButton2->click();
                window = frame->readoutWindow();
            } else {
                frame->SpeedButton2->click();
                QAction* entry = frame->PopupMenu2->findChild<QAction*>(QLatin1String(c.menuEntry));
                QVERIFY2(entry, c.menuEntry);
                frame->PopupMenu2->hide();
                entry->trigger();
                window = frame->readoutWindow();
                if (!window) // the QV2 read-out is a window of its own that reads a moment after it is shown
                    window = p.window->findChild<TFrm_QV2_Messungen*>();
            }
            QCoreApplication::processEvents();
            const QString why = QLatin1String(c.name) + u' ' + readoutUi.errors.join(u'|') + u' ' +
                                readoutUi.messages.join(u'|');
            QVERIFY2(window, qPrintable(why));
            QTRY_VERIFY2(window && window->windowHandle() && window->windowHandle()->isExposed(),
                         qPrintable(why));
            QCoreApplication::processEvents();
            QCOMPARE(outsideTheScreen(*window).join(u'\n'), QString());
            QCOMPARE(screentest::rawColumnTitles(*window).join(u'\n'), QString());
            QCOMPARE(screentest::cutColumnTitles(*window).join(u'\n'), QString());
            QVERIFY(
                !save(*window, QStringLiteral("readout_") + QLatin1String(c.name) + u'_' + suffix).isEmpty());
            window->close();
            QTRY_VERIFY2(window.isNull() || !window->isVisible(), c.name);
            delete window.data();
            p.window->ChangeLanguage(1);
        }
    }

    // Every family's frame, Vortan first: its set-up button lengthens the toolbar, which wraps instead of
    // widening the window; the window stays on the screen for the families shown after it.
    void everyFamilyFitsTheScreen_data() { mainAndReadoutWindowFitTheScreen_data(); }

    void everyFamilyFitsTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        registerFamilyReadouts(p.readouts);
        p.window->ChangeLanguage(language);
        // Dates as the language shown writes them.
        QCOMPARE(QLocale().toString(QDate(2020, 6, 1), QStringLiteral("d MMMM yyyy")),
                 language == 1 ? QStringLiteral("1 Juni 2020") : QStringLiteral("1 June 2020"));
        if (language == 1)
            QCOMPARE(QLocale().toString(QDate(2020, 6, 1), QLocale::ShortFormat), QStringLiteral("01.06.20"));
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        const G families[] = {G::dtVORTAN,           G::dtKLV,    G::dtQUENDA,
                              G::dtTOLLEX,           G::dtSORIK,  G::dtDRUCKLOGGER,
                              G::dtMIRVA_ETHAN_TEST, G::dtPELKIN, G::dtZIMBA_handy};
        for (const G family : families) {
            p.click(family);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            QCoreApplication::processEvents();
            const QString name = p.dm->Geraet->entry(family).Name_internal();
            QVERIFY2(p.window->minimumSizeHint().width() <= kScreen.width(), qPrintable(name));
            QVERIFY2(p.window->width() <= kScreen.width(), qPrintable(name));
            QCOMPARE(outsideTheScreen(*p.window).join(u'\n'), QString());
            QCOMPARE(screentest::rawColumnTitles(*p.window).join(u'\n'), QString());
            QCOMPARE(screentest::cutColumnTitles(*p.window).join(u'\n'), QString());
            QVERIFY(frame->SpeedButton2->isVisible());
            // The list's captions as shipped, in the language shown.
            QCOMPARE(
                p.window->Daten()
                    ->headerData(p.window->Daten()->fieldIndex(QStringLiteral("SerialNo")), Qt::Horizontal)
                    .toString(),
                language == 1 ? QStringLiteral("Seriennummer") : QStringLiteral("Serial number"));
            QVERIFY(!save(*p.window, QStringLiteral("main_") + name.toLower() + u'_' + suffix).isEmpty());
            // The other language chosen while the list is shown: its titles fit as well, and back.
            p.window->ChangeLanguage(language == 1 ? 3 : 1);
            QTRY_COMPARE(screentest::cutColumnTitles(*p.window).join(u'\n'), QString());
            p.window->ChangeLanguage(language);
            QTRY_COMPARE(screentest::cutColumnTitles(*p.window).join(u'\n'), QString());
        }
        p.window->ChangeLanguage(1);
    }

    // The print preview, the report designer and the chart window of a stored measurement, opened through
    // the frame's print and chart buttons.
    void reportWindowsFitTheScreen_data() { mainAndReadoutWindowFitTheScreen_data(); }

    void reportWindowsFitTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        p.window->ChangeLanguage(language);
        p.addMeasurement(QStringLiteral("Vortan"), QStringLiteral("4711"));
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);

        const auto check = [&](QDialog& window, const QString& name) {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCoreApplication::processEvents();
            QCOMPARE(outsideTheScreen(window).join(u'\n'), QString());
            QVERIFY(!save(window, name + u'_' + suffix).isEmpty());
        };

        // The print button's first template.
        QAction* print = nullptr;
        for (QAction* a : frame->Templates->BerichtDrucken->actions())
            if (a->property("mx9FilledEntry").toBool() && !a->menu())
                print = a;
        QVERIFY(print);
        bool previewShown = false;
        {
            const uitest::OnModal<TfrmReportPreview> watch([&](TfrmReportPreview& preview) {
                check(preview, QStringLiteral("preview"));
                previewShown = true;
                preview.reject();
            });
            print->trigger();
        }
        QVERIFY(previewShown);

        // "Neuer Report" opens the designer on the new template.
        p.ui.texts.push_back(QStringLiteral("Eigener"));
        bool designerShown = false;
        {
            const uitest::OnModal<TfrmReportDesigner> watch([&](TfrmReportDesigner& designer) {
                check(designer, QStringLiteral("designer"));
                designerShown = true;
                designer.reject();
            });
            frame->Templates->FEST2->trigger();
        }
        QVERIFY(designerShown);

        bool chartShown = false;
        {
            const uitest::OnModal<TFrmAnsichtMessung> watch([&](TFrmAnsichtMessung& chart) {
                check(chart, QStringLiteral("chart"));
                QCOMPARE(screentest::chartFaults(chart).join(u'\n'), QString());
                chartShown = true;
                chart.reject();
            });
            frame->GrafikButton->click();
        }
        QVERIFY(chartShown);

        // "Neuer Export" opens the export wizard on the measurement's samples; "Adressimport" its window.
        bool wizardShown = false;
        {
            const uitest::OnModal<ExportWizard> watch([&](ExportWizard& wizard) {
                check(wizard, QStringLiteral("export_wizard"));
                wizardShown = true;
                wizard.reject();
            });
            frame->Templates->EXP_FEST1->trigger();
        }
        QVERIFY(wizardShown);
        bool importShown = false;
        {
            const uitest::OnModal<AddressImportDialog> watch([&](AddressImportDialog& import) {
                check(import, QStringLiteral("address_import"));
                importShown = true;
                import.reject();
            });
            p.window->Adressimport1->trigger();
        }
        QVERIFY(importShown);
        p.window->ChangeLanguage(1);
    }

    // The chart window of a Sorik test of a few seconds on its three channels, with the family's chart whose
    // series of one test share a colour: every series in a colour of its own and named in a legend, no time
    // label twice.
    void chartWindowReads_data() { mainAndReadoutWindowFitTheScreen_data(); }

    void chartWindowReads() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        p.window->ChangeLanguage(language);
        storeSorikSamples(*p.dm, QDateTime(QDate(2019, 5, 14), QTime(8, 25), Qt::UTC),
                          {{QStringLiteral("AD8"), {5.0, 30.0, 47.5, 12.0}},
                           {QStringLiteral("AD9"), {40.0, 45.0, 50.0, 55.0}},
                           {QStringLiteral("AD10"), {0.5, 1.5, 2.0, 1.0}}});
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);
        bool chartShown = false;
        {
            const uitest::OnModal<TFrmAnsichtMessung> watch([&](TFrmAnsichtMessung& chart) {
                QVERIFY(QTest::qWaitForWindowExposed(&chart));
                QCoreApplication::processEvents();
                // Three series of the family's chart have samples: its ppm, % UEG and Vol.-% of one test.
                int drawn = 0;
                for (const QAbstractSeries* s : chart.chart()->series())
                    if (const auto* xy = qobject_cast<const QXYSeries*>(s); xy && xy->count() > 0)
                        ++drawn;
                QCOMPARE(drawn, 3);
                QCOMPARE(screentest::chartFaults(chart).join(u'\n'), QString());
                QCOMPARE(outsideTheScreen(chart).join(u'\n'), QString());
                QVERIFY(!save(chart, QStringLiteral("chart_channels_") + suffix).isEmpty());
                chartShown = true;
                chart.reject();
            });
            frame->GrafikButton->click();
        }
        QVERIFY(chartShown);
        p.window->ChangeLanguage(1);
    }

    void dvxPageFitsTheScreen_data() { mainAndReadoutWindowFitTheScreen_data(); }

    void dvxPageFitsTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir root;
        ProgramUnderTest p(root.path(), 13, {"VKXMX9"}, true);
        p.window->ChangeLanguage(language);
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.window->deviceButtons().at(3)->click();
        QVERIFY(p.window->IstDVXSeiteAktiv());
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        QCoreApplication::processEvents();
        const auto pages = p.window->Panel2->findChildren<TFrm_BasePageControl*>();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0]->pcMain->tabText(pages[0]->pcMain->currentIndex()),
                 language == 1 ? QStringLiteral("Messungen") : QStringLiteral("Measurements"));
        QVERIFY(!save(*p.window, QStringLiteral("main_dvx_") + suffix).isEmpty());
        QCOMPARE(outsideTheScreen(*p.window).join(u'\n'), QString());
        QCOMPARE(screentest::rawColumnTitles(*p.window).join(u'\n'), QString());
        QCOMPARE(screentest::cutColumnTitles(*p.window).join(u'\n'), QString());
        // The measurement texts' list (a page of a connected device) shows its column titles whole.
        {
            TFrm_DVXMeasText list(*p.dvx, QStringLiteral("Messtexte"), nullptr);
            list.resize(kScreen.width() - 200, 500);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            QCOMPARE(screentest::cutTexts(list).join(u'\n'), QString());
            QVERIFY(!save(list, QStringLiteral("dvx_meastexts_") + suffix).isEmpty());
        }
        p.window->ChangeLanguage(1);
    }
};

int main(int argc, char** argv) {
    return screentest::runOnScreen<ScreenshotTest>(argc, argv);
}

#include "qt_screenshots.moc"
