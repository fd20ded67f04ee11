// Every window and dialog of the device menus, the data loggers' menu and the main window on a 1366×768
// screen, in German and English: each opened through the program's own menu entries and buttons against the
// family's simulated device, filled by its own read (or the read it starts itself), then saved as a PNG in
// the build folder's "screenshots" folder. A window fails when it, or a button or label of it, lies outside
// the screen, when it cuts a text it shows (a read line, a column title, a row of buttons), or when a list
// titles a column with the field's own name. The windows a window opens in turn (an item's editor, a new
// measurement, the calibration and its AD check, the read-out window's settings, address picker and column
// set-up) are opened through its buttons and checked the same way.
#include "DeviceSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ScreenTestSupport.h"
#include "SorikSensorFileSupport.h"
#include "VirtualRunClock.h"

#include "AddressImportDialog.h"
#include "AppFolders.h"
#include "ChartData.h"
#include "ChartEditor.h"
#include "DataGrid.h"
#include "ExportWizard.h"
#include "FavouritesDialog.h"
#include "GridSetupDialog.h"
#include "PagedSqlModel.h"
#include "ProgramVersion.h"
#include "ReportLayout.h"
#include "TFrmAnsichtMessung.h"
#include "TFrm_QV2_Messungen.h"
#include "TFrm_Sorik_Sensorabgleich.h"
#include "TReadoutWindow.h"
#include "TemplateMenus.h"
#include "TemplateStore.h"
#include "TfrmAuswahlPanel.h"
#include "TfrmCheckADWert.h"
#include "TfrmFirmendaten.h"
#include "TfrmInfo.h"
#include "TfrmKLVMenu.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "TfrmOLE.h"
#include "TfrmProgrammeinstellungen.h"
#include "TfrmReportDesigner.h"
#include "TfrmQuendaKopfdaten.h"
#include "TfrmRestTables.h"
#include "TfrmSpaltenbeschriftung.h"
#include "TfrmTest.h"
#include "TfrmTestgase.h"
#include "TfrmVortanInfo.h"
#include "Tfrm_Kopfdaten.h"
#include "Tfrm_QV2_programmieren.h"
#include "Tfrm_QV3_Programmieren.h"
#include "Tfrm_QV4_Menu.h"
#include "Tfrm_QV4_ProgrammierteMessungen.h"
#include "Tfrm_Sorik_Alarmschwellen.h"
#include "Tfrm_Tollex_Kopfdaten.h"
#include "Tfrm_Tollex_Menu2.h"
#include "Tfrm_Tollex_Menue.h"
#include "Tfrm_Tollex_ProgrammierteMessungen.h"
#include "Tfrm_Vortan_Geraetesetup.h"
#include "TollexMenu2.h"
#include "UserColumns.h"
#include "VortanCalibration.h"
#include "WindowUi.h"

#include "IniFile.h"
#include "fake_ftdi.h"
#include "klv_memories.h"
#include "qv2_logger.h"
#include "qv_loggers.h"
#include "stack_memories.h"
#include "tollex_settings.h"
#include "vortan_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QChart>
#include <QTreeWidget>
#include <QXYSeries>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <optional>

using devicesim::Simulated;
using G = TVkxDeviceType_general;
using legacy_sim::Family;
using screentest::kScreen;

namespace {

// Shows each dialog the program runs, lets it fill itself (its read button, or the read it starts itself),
// and notes what lies outside the screen or is cut; saves its picture.
class WindowInspector {
public:
    // What fills a window of a class once it is shown; it may open further windows through their buttons.
    using Fill = std::function<void(QDialog&)>;

    explicit WindowInspector(QString prefix) : m_prefix(std::move(prefix)) {}

    template <class D> void fillWith(std::function<void(D&)> fill) {
        m_fill[QLatin1String(D::staticMetaObject.className())] = [fill](QDialog& d) {
            fill(static_cast<D&>(d));
        };
    }
    // What a window of a class is given before it is shown (the converters it will find).
    template <class D> void prepareWith(std::function<void(D&)> prepare) {
        m_prepare[QLatin1String(D::staticMetaObject.className())] = [prepare](QDialog& d) {
            prepare(static_cast<D&>(d));
        };
    }
    // A window filled by a click on its read button.
    template <class D> void readWith(QPushButton* D::*button) {
        fillWith<D>([button](D& d) { (d.*button)->click(); });
    }

    // The dialog's check, as the read-out user interface's modal run: it is shown, filled and closed again.
    int inspect(QDialog& d) {
        const QString name = QLatin1String(d.metaObject()->className());
        seen << name;
        if (const auto prepare = m_prepare.find(name); prepare != m_prepare.end())
            prepare->second(d);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            problems << name + QStringLiteral(": not shown");
        if (const auto fill = m_fill.find(name); fill != m_fill.end())
            fill->second(d);
        QCoreApplication::processEvents();
        check(d, name);
        d.hide();
        return QDialog::Rejected;
    }

    // A modal window of the main window, opened by `open` (a menu entry, a button): filled, checked, closed.
    template <class D> void opens(const std::function<void()>& open, std::function<void(D&)> fill = {}) {
        const QString name = QLatin1String(D::staticMetaObject.className());
        bool shown = false;
        {
            const uitest::OnModal<D> watch([&](D& d) {
                shown = QTest::qWaitForWindowExposed(&d);
                if (fill)
                    fill(d);
                QCoreApplication::processEvents();
                check(d, name);
                d.reject();
            });
            open();
        }
        if (!shown)
            problems << name + QStringLiteral(": not shown");
        seen << name;
    }

    void check(QWidget& window, const QString& name) {
        // Lists title their columns for a person; the raw table browser shows the tables' own field names.
        const QStringList raw =
            name == QLatin1String("TfrmTest") ? QStringList() : screentest::rawColumnTitles(window);
        for (const QString& o : screentest::outsideTheScreen(window) + screentest::cutTexts(window) + raw +
                                    screentest::cutLabelsAndUnnamedBoxes(window))
            problems << name + QStringLiteral(": ") + o;
        const int n = ++m_pictures[name];
        const QString picture = m_prefix + u'_' + name + (n > 1 ? QStringLiteral("_%1").arg(n) : QString()) +
                                u'_' + QString::fromLatin1(QTest::currentDataTag());
        if (screentest::save(window, picture).isEmpty())
            problems << name + QStringLiteral(": no picture");
    }

    QStringList seen;
    QStringList problems;

private:
    QString m_prefix;
    std::map<QString, Fill> m_fill;
    std::map<QString, Fill> m_prepare;
    std::map<QString, int> m_pictures;
};

// Whether the read a window starts by itself a moment after it is shown has run: its single-shot timers are
// done (the read runs in the timer's call, so it has ended when the call has).
bool ownReadDone(const QDialog& d) {
    for (const QTimer* t : d.findChildren<QTimer*>())
        if (t->isSingleShot() && t->isActive())
            return false;
    return true;
}

// Waits for the read a window starts by itself.
template <class D> std::function<void(D&)> ownRead(std::function<void(D&)> then = {}) {
    return [then](D& d) {
        QTRY_VERIFY_WITH_TIMEOUT(ownReadDone(d), 60000);
        if (then)
            then(d);
    };
}

// Double-clicks a list's line.
void doubleClickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    list->setCurrentItem(item);
    emit list->itemDoubleClicked(item);
}

// The first part of a window's picture name: the family's section, and the device when the section holds
// several (the Tollex editions, the Quenda generations).
QString pictureName(Family device, const char* section) {
    const QString name = QString::fromLatin1(section).toLower();
    const QString family = QString::fromLatin1(legacy_sim::familyName(device)).toLower();
    return family == name ? name : name + u'_' + family;
}

// A family's device frame on the screen, in the language of the test row, against the simulated device.
struct FamilyOnScreen {
    FamilyOnScreen(Family device, const char* section, G family, const devicesim::MemoryLoader& load = {})
        : sim(device, QLatin1String(section), load), inspector(pictureName(device, section)) {
        QFETCH(int, language);
        ProgramUnderTest& p = *sim.program;
        p.window->ChangeLanguage(language);
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        frame = sim.frame(family);
        sim.readoutUi.dialogAction = [this](QDialog& d) { return inspector.inspect(d); };
    }
    ~FamilyOnScreen() { sim.program->window->ChangeLanguage(1); }

    // Chooses the device-menu entries one after the other.
    void choose(std::initializer_list<const char*> entries) {
        QVERIFY(frame);
        for (const char* entry : entries)
            Simulated::choose(frame, entry);
    }

    Simulated sim;
    WindowInspector inspector;
    TFrame_all* frame = nullptr;
};

#define EXPECT_FITS(f, expected)                                                                             \
    do {                                                                                                     \
        QCOMPARE((f).inspector.problems.join(u'\n'), QString());                                             \
        QCOMPARE((f).inspector.seen.join(u' '), QStringList(expected).join(u' '));                           \
        QCOMPARE((f).sim.readoutUi.errors, QStringList());                                                   \
    } while (false)

// The family's device with an information text of several lines.
devicesim::MemoryLoader withInfoText(Family family) {
    return [family](legacy_sim::LegacyDevice& d) {
        // A Vortan with the settings of its set-up.
        if (family == Family::Vortan)
            legacy_sim::loadVortanSetup(d, legacy_sim::vortanMethane());
        else
            legacy_sim::loadFamily(d, family);
        d.fillRam(legacy_sim::kVortanInfoBank, legacy_sim::kVortanInfoAddress,
                  std::string("Service Nord\r\nTel. 0123 456789\r\nNaechste Wartung 05/2027\0", 57));
    };
}

// A QV2a logger with one measurement of three samples.
void qv2aLogger(legacy_sim::LegacyDevice& d) {
    legacy_sim::QvLogger l;
    l.serial = "QV2A0001";
    legacy_sim::QvMeasurement m;
    m.samples = {10, 20, 30};
    l.measurements = {m};
    legacy_sim::loadQvLogger(d, l);
}

// A QV2 logger with one measurement of five samples.
legacy_sim::Qv2State qv2OneMeasurement() {
    legacy_sim::Qv2State state;
    state.headers = {std::string("\x19\x02\x03\x08\x00\x19\x02\x03\x08\x01\x00\x00\x05\x00\x01", 15)};
    state.samples = {std::string("\x6E\x70\x73\x6F\x6E")};
    return state;
}

// The information text the window reads by itself.
void vortanInfoRead(TfrmVortanInfo& w) {
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1.isActive() && w.ButtonLesen->isEnabled(), 60000);
    QVERIFY(!w.Memo1->toPlainText().isEmpty());
    // The window says what the read gave, in the language shown.
    QVERIFY(w.StatusLabel->text().contains(
        QRegularExpression(QStringLiteral("^(Infotext gelesen|Information text read): 56 "))));
}

// Notes a window's dates with a two-digit year and a raw or cut title.
void checkDatesAndTitle(FamilyOnScreen& f, QWidget& w) {
    const QString name = QLatin1String(w.metaObject()->className());
    for (const QString& problem : screentest::twoDigitYears(w) + screentest::rawOrCutTitle(w))
        f.inspector.problems << name + QStringLiteral(": ") + problem;
}

// A window filled by its read button, then checked for its dates and title.
template <class D> void readThenCheckDates(FamilyOnScreen& f, QPushButton* D::*button) {
    f.inspector.fillWith<D>([&f, button](D& d) {
        (d.*button)->click();
        checkDatesAndTitle(f, d);
    });
}

} // namespace

class WindowFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen); }

    // The KLV's head data, menu items and settings; the Zimba's and the Mirva's settings.
    void klvZimbaMirva_data() { languages(); }
    void klvZimbaMirva() {
        {
            FamilyOnScreen f(Family::KLV, "KLV", G::dtKLV);
            f.inspector.readWith<Tfrm_Kopfdaten>(&Tfrm_Kopfdaten::Button1);
            f.inspector.readWith<TfrmKLVMenu>(&TfrmKLVMenu::Button1);
            f.choose({"N11", "KLVMenpunktefreigebensperren1", "Einstellungen1"});
            EXPECT_FITS(f, (QStringList{"Tfrm_Kopfdaten", "TfrmKLVMenu", "Tfrm_Settings"}));
        }
        for (const auto& [device, section, family] :
             {std::tuple{Family::Zimba, "ZIMBAHANDY", G::dtZIMBA_handy},
              std::tuple{Family::Mirva2, "MIRVA", G::dtMIRVA_ETHAN_TEST}}) {
            FamilyOnScreen f(device, section, family);
            f.choose({"Einstellungen1"});
            EXPECT_FITS(f, QStringList{"Tfrm_Settings"});
        }
    }

    // Both Tollex generations: the device menu with an item's editor, the head data, the programmed
    // measurements with a new one's editor.
    void tollex_data() { languages(); }
    void tollex() {
        {
            FamilyOnScreen f(Family::Tollex1, "TOLLEX", G::dtTOLLEX);
            f.inspector.fillWith<Tfrm_Tollex_Menue>(ownRead<Tfrm_Tollex_Menue>([](Tfrm_Tollex_Menue& w) {
                QVERIFY(w.ListBox1->count() > 3);
                doubleClickRow(w.ListBox1, 2); // item 3 may be edited
            }));
            f.inspector.readWith<Tfrm_Tollex_Kopfdaten>(&Tfrm_Tollex_Kopfdaten::BitBtn1);
            f.inspector.fillWith<Tfrm_Tollex_ProgrammierteMessungen>(
                ownRead<Tfrm_Tollex_ProgrammierteMessungen>([](auto& w) { w.BitBtn3->click(); }));
            f.choose({"erstelleMen1", "N11", "programmierteMessungen1"});
            EXPECT_FITS(f, (QStringList{"Tfrm_Tollex_Menue", "Tfrm_Tollex_MenuePunkt",
                                        "Tfrm_Tollex_Kopfdaten", "Tfrm_Tollex_ProgrammierteMessungen",
                                        "Tfrm_Tollex_EinzelneProgrammierteMessung"}));
            // The read lines are shown whole.
            QVERIFY(f.inspector.problems.isEmpty());
        }
        {
            // A device with its menus, head data and programmed measurements.
            FamilyOnScreen f(Family::Tollex2, "TOLLEX", G::dtTOLLEX, [](legacy_sim::LegacyDevice& d) {
                legacy_sim::loadTollexSettingsDevice(d, Family::Tollex2);
            });
            f.inspector.fillWith<Tfrm_Tollex_Menu2>([&f](Tfrm_Tollex_Menu2& w) {
                w.Button1->click();
                QVERIFY2(w.AktMenu.recordCount() > 0, qPrintable(f.sim.readoutUi.messages.join(u'|')));
                // The window's own buttons stay on the screen with the menus read.
                QVERIFY(w.Button2->isEnabled());
                // The list's columns titled in the language, as the controls of their fields.
                const bool german = QLatin1String(QTest::currentDataTag()) == QLatin1String("de");
                QStringList titles;
                for (int c : {0, 1, 10, 11})
                    titles << w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
                const QStringList expected =
                    german ? QStringList{"Menü-Nr.", "Bezeichnung Sprache 1", "Messzeit", "Speichermodus"}
                           : QStringList{"Menu no.", "Name language 1", "Measuring time", "Storage mode"};
                QCOMPARE(titles, expected);
            });
            f.inspector.readWith<Tfrm_Kopfdaten>(&Tfrm_Kopfdaten::Button1);
            f.inspector.fillWith<Tfrm_Tollex_ProgrammierteMessungen>(
                ownRead<Tfrm_Tollex_ProgrammierteMessungen>());
            f.choose({"erstelleMen1", "N11", "programmierteMessungen1", "Einstellungen1"});
            EXPECT_FITS(f, (QStringList{"Tfrm_Tollex_Menu2", "Tfrm_Kopfdaten",
                                        "Tfrm_Tollex_ProgrammierteMessungen", "Tfrm_Settings"}));
        }
        {
            // The Belgian edition: its head data through the menu; its settings window reads the device
            // itself. The frame keeps that window's entry hidden, so it is opened as the entry would open it:
            // on the port of the family's read-out window.
            FamilyOnScreen f(Family::TollexBE, "TOLLEX", G::dtTOLLEX);
            f.inspector.readWith<Tfrm_Kopfdaten>(&Tfrm_Kopfdaten::Button1);
            f.choose({"N11"});
            ProgramUnderTest& p = *f.sim.program;
            const ReadoutEntry* entry = p.readouts.find(G::dtTOLLEX);
            QVERIFY(entry);
            const std::unique_ptr<QWidget> owner(entry->create(*p.dm, nullptr));
            auto* readout = qobject_cast<TReadoutWindow*>(owner.get());
            QVERIFY(readout);
            showEinstTollexBE(readout->IrPort1, readout->Host, f.sim.readoutUi, p.window.get());
            EXPECT_FITS(f, (QStringList{"Tfrm_Kopfdaten", "TfrmEinst_TollexBE"}));
            QCOMPARE(f.sim.readoutUi.messages, QStringList());
        }
    }

    // The Quenda's head data of both generations, the Sorik's head data and thresholds.
    void quendaSorik_data() { languages(); }
    void quendaSorik() {
        {
            FamilyOnScreen f(Family::Quenda1, "QUENDA", G::dtQUENDA);
            f.inspector.readWith<TfrmQuendaKopfdaten>(&TfrmQuendaKopfdaten::BitBtn1);
            f.choose({"N11", "Einstellungen1"});
            EXPECT_FITS(f, (QStringList{"TfrmQuendaKopfdaten", "Tfrm_Settings"}));
        }
        {
            FamilyOnScreen f(Family::Quenda2, "QUENDA", G::dtQUENDA);
            f.inspector.readWith<Tfrm_Kopfdaten>(&Tfrm_Kopfdaten::Button1);
            f.choose({"N11"});
            EXPECT_FITS(f, QStringList{"Tfrm_Kopfdaten"});
        }
        {
            // A Sorik with the sensors its adjustment's definition asks for, and the sensor file.
            FamilyOnScreen f(Family::Sorik, "SORIK", G::dtSORIK, [](legacy_sim::LegacyDevice& d) {
                legacy_sim::loadFamily(d, Family::Sorik);
                d.eeprom(0, 68) = 0x0B;
            });
            QTemporaryDir plainDir;
            const QString plain = plainDir.filePath(QStringLiteral("sensoren.ini"));
            QVERIFY(sorikfile::writePlainDefinitions(plain));
            QCOMPARE(
                sorikfile::runTool(QStringLiteral("scramble"), plain,
                                   QDir(AppFolders::settingsFolder()).filePath(QStringLiteral("SENSOR.DAT")))
                    .first,
                0);
            f.inspector.readWith<Tfrm_Sorik_Kopfdaten>(&Tfrm_Sorik_Kopfdaten::BitBtn1);
            f.inspector.fillWith<Tfrm_Sorik_Alarmschwellen>(ownRead<Tfrm_Sorik_Alarmschwellen>());
            // The adjustment has set the device up and shows its serial number.
            f.inspector.fillWith<TFrm_Sorik_Sensorabgleich>([](TFrm_Sorik_Sensorabgleich& w) {
                QTRY_VERIFY_WITH_TIMEOUT(
                    w.EditSerNr->text() == QLatin1String("20S001") && w.ButtonZero->isEnabled(), 60000);
            });
            f.choose({"N11", "Alarmschwellen_Sorik", "Einstellungen1"});
            // "Justage" lists the file's sensors as it opens.
            QMenu* justage = f.frame->PopupMenu1->findChild<QAction*>(QStringLiteral("Justage"))->menu();
            QVERIFY(justage);
            justage->popup(QPoint(0, 0));
            QAction* sensor = justage->actions().value(0);
            justage->hide();
            QVERIFY(sensor);
            QCOMPARE(sensor->text(), QStringLiteral("Testsensor EX"));
            sensor->trigger();
            EXPECT_FITS(f, (QStringList{"Tfrm_Sorik_Kopfdaten", "Tfrm_Sorik_Alarmschwellen", "Tfrm_Settings",
                                        "TFrm_Sorik_Sensorabgleich"}));
        }
    }

    // The Vortan's information text, its set-up after the read it starts itself (a sensor chosen, then the
    // service view and the set-up table), the test gases; the Pelkin's information text.
    void vortanPelkin_data() { languages(); }
    void vortanPelkin() {
        {
            FamilyOnScreen f(Family::Vortan, "VORTAN", G::dtVORTAN, withInfoText(Family::Vortan));
            // A test-gas set for the ppm sensor, and the sensor's and the pump's answers to it.
            QSqlQuery q(f.sim.program->dm->UniConnection1());
            QVERIFY(
                q.exec(QStringLiteral("INSERT INTO TestGases (Name, Concentration9, Tolerance_Value_min9, "
                                      "Tolerance_Value_max9) VALUES ('Prüfgas K', 10, 9, 11)")));
            f.sim.pty.withDevice([&f](legacy_sim::LegacyDevice&) {
                f.sim.state->gasResponse[2] = legacy_sim::CommandState::GasResponse{0, 10, 2};
                f.sim.state->adValues[2] = 1000;
                f.sim.state->measuredValues[vortan::kPumpChannel] = 30;
                return 0;
            });
            // The calibration's waits pass at once; the technician holds the gas to the device while the
            // window says "Test", and looks at the window and at its AD check.
            auto* clock = new VirtualRunClock;
            bool calibrationSeen = false;
            f.inspector.prepareWith<Tfrm_Vortan_Geraetesetup>(
                [clock](Tfrm_Vortan_Geraetesetup& w) { w.calibrationClock.reset(clock); });
            f.inspector.fillWith<TfrmVortanInfo>(vortanInfoRead);
            f.inspector.fillWith<Tfrm_Vortan_Geraetesetup>([&f, clock,
                                                            &calibrationSeen](Tfrm_Vortan_Geraetesetup& w) {
                QTRY_VERIFY_WITH_TIMEOUT(!w.startTimer.isActive() && w.gridModel->rowCount() > 0, 60000);
                // The first sensor the current menu item may set.
                QPushButton* sensor = nullptr;
                for (int k = 1; k <= 9 && !sensor; ++k)
                    if (w.Sensor[k]->isVisible() && w.Sensor[k]->isEnabled())
                        sensor = w.Sensor[k];
                QVERIFY(sensor);
                sensor->click();
                QVERIFY(w.SensorPanel->isVisible());
                f.inspector.check(w, QStringLiteral("Tfrm_Vortan_Geraetesetup"));
                // The service view widens the window.
                QTest::mouseDClick(w.SensorCaption, Qt::LeftButton);
                QVERIFY(w.InfoGroup->isVisible());
                const QModelIndex first = w.gridModel->index(0, 0);
                QTest::mouseDClick(w.DBGrid1->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                                   w.DBGrid1->visualRect(first).center());

                // The ppm sensor's calibration against the test-gas set: the window with its calibration
                // panel, and the AD check it shows.
                QVERIFY(w.Sensor[9]->isEnabled());
                w.Sensor[9]->click();
                const int set = w.CBTestgase->findText(QStringLiteral("Prüfgas K"));
                QVERIFY(set > 0);
                w.CBTestgase->setCurrentIndex(set);
                // The calibration widens the window where it stands, as far as the screen has room.
                const QRect before = w.frameGeometry();
                QRect during;
                // Each phase's name stays within its box.
                QStringList phases;
                clock->onWait = [&f, &w, &calibrationSeen, &during, &phases] {
                    if (w.StatusPanel->isVisible() && !phases.contains(w.StatusLabel->text())) {
                        phases << w.StatusLabel->text();
                        for (const QString& cut : screentest::cutLabelsAndUnnamedBoxes(w))
                            f.inspector.problems << QStringLiteral("Tfrm_Vortan_Geraetesetup: ") + cut;
                    }
                    f.sim.pty.withDevice([&](legacy_sim::LegacyDevice&) {
                        f.sim.state->testGas = w.StatusLabel->text() == QLatin1String("Test");
                        return 0;
                    });
                    if (w.KalPanel->isVisible()) {
                        during = during.isNull() ? w.frameGeometry() : during.united(w.frameGeometry());

                    }
                    if (w.KalPanel->isVisible() && !calibrationSeen) {
                        calibrationSeen = true;
                        f.inspector.check(w, QStringLiteral("Tfrm_Vortan_Geraetesetup"));
                    }
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* check = qobject_cast<TfrmCheckADWert*>(top);
                            check && check->isVisible() &&
                            !f.inspector.seen.contains(QLatin1String("TfrmCheckADWert"))) {
                            f.inspector.seen << QStringLiteral("TfrmCheckADWert");
                            f.inspector.check(*check, QStringLiteral("TfrmCheckADWert"));
                        }
                };
                QVERIFY(w.BitBtn2_KalJust->isEnabled());
                w.BitBtn2_KalJust->click();
                clock->onWait = nullptr;
                QVERIFY(calibrationSeen);
                QCOMPARE(during.top(), before.top());
                QVERIFY2(w.screen()->availableGeometry().contains(during),
                         qPrintable(QStringLiteral("%1,%2 %3x%4")
                                        .arg(during.x())
                                        .arg(during.y())
                                        .arg(during.width())
                                        .arg(during.height())));
                // Afterwards it is as wide as before, where it was.
                QCOMPARE(w.frameGeometry().width(), before.width());
                QCOMPARE(w.frameGeometry().top(), before.top());
                QVERIFY2(phases.size() > 3, qPrintable(phases.join(u'|')));

                // The transfer to another device: the window with its transfer information, seen when it
                // asks for the target device (the source is still connected).
                bool transferSeen = false;
                f.sim.readoutUi.afterMessage = [&](const QString&) {
                    if (!transferSeen)
                        f.inspector.check(w, QStringLiteral("Tfrm_Vortan_Geraetesetup"));
                    transferSeen = true;
                };
                QVERIFY(w.Bt_KonfigurationsTransfer->isEnabled());
                w.Bt_KonfigurationsTransfer->click();
                f.sim.readoutUi.afterMessage = nullptr;
                QVERIFY(transferSeen);
            });
            f.choose({"VortanInfotext1", "Alarmschwellen_Vortan", "estgaseMischgase1", "Einstellungen1"});
            EXPECT_FITS(f, (QStringList{"TfrmVortanInfo", "Tfrm_Vortan_Geraetesetup", "TfrmTest",
                                        "TfrmCheckADWert", "TfrmTestgase", "Tfrm_Settings"}));
        }
        {
            FamilyOnScreen f(Family::Pelkin, "PELKIN", G::dtPELKIN, withInfoText(Family::Pelkin));
            f.inspector.fillWith<TfrmVortanInfo>(vortanInfoRead);
            f.choose({"PelkinInfotext1", "Einstellungen1"});
            EXPECT_FITS(f, (QStringList{"TfrmVortanInfo", "Tfrm_Settings"}));
        }
    }

    // The data loggers' windows: the QV4 menu read from a QV4 behind a USB converter, the programming windows
    // of the QV4, the QV2a/QV3 (after reading a QV2a) and the QV2 (after reading it), with their editors of
    // a new measurement and a weekly one; the settings.
    void loggers_data() { languages(); }
    void loggers() {
        legacy_sim::LegacyDevice qv4;
        const auto qv4State = legacy_sim::loadQv4Logger(qv4, "QV400001", legacy_sim::qv4SampleMenus());
        auto ftdi = std::make_shared<legacy_sim::FakeFtdi>();
        ftdi->add({"VALMOR USB CONVERTER 1.0", "FTC1", &qv4});
        {
            FamilyOnScreen f(Family::QV4, "QV3", G::dtDRUCKLOGGER, qv2aLogger);
            f.inspector.prepareWith<Tfrm_QV4_Menu>(
                [ftdi](Tfrm_QV4_Menu& w) { w.IrPort1.setFtdiBackend(ftdi); });
            f.inspector.fillWith<Tfrm_QV4_Menu>(ownRead<Tfrm_QV4_Menu>(
                [](Tfrm_QV4_Menu& w) { QVERIFY(w.DBGrid1->model()->rowCount() > 0); }));
            f.inspector.prepareWith<Tfrm_QV4_ProgrammierteMessungen>(
                [ftdi](Tfrm_QV4_ProgrammierteMessungen& w) { w.IrPort1.setFtdiBackend(ftdi); });
            f.inspector.fillWith<Tfrm_QV4_ProgrammierteMessungen>(
                [](Tfrm_QV4_ProgrammierteMessungen& w) { w.BitBtn3->click(); });
            f.inspector.fillWith<Tfrm_QV3_Programmieren>([](Tfrm_QV3_Programmieren& w) {
                w.Button2->click();
                w.BitBtn1->click();
                w.BitBtn5->click();
            });
            f.choose({"QV4Men1", "Einstellungen1"});
            loggerEntry(f.frame, "ProgrammiereQV41");
            loggerEntry(f.frame, "ProgrammiereQV2aQV31");
            EXPECT_FITS(f, (QStringList{"Tfrm_QV4_Menu", "Tfrm_Settings", "Tfrm_QV4_ProgrammierteMessungen",
                                        "Tfrm_QV4_EinzelneProgrammierteMessung", "Tfrm_QV3_Programmieren",
                                        "Tfrm_QV3_NeueMessung", "TFrm_QV3_Wochenmessung"}));
        }
        {
            // The QV2 speaks its own protocol on the loggers' port.
            legacy_sim::Qv2Logger qv2;
            FamilyOnScreen f(Family::QV4, "QV3", G::dtDRUCKLOGGER);
            IniFile(f.sim.program->dm->IniDateiFileName)
                .writeString(QStringLiteral("QV3"), QStringLiteral("Port"),
                             QString::fromStdString(qv2.slavePath()));
            f.inspector.fillWith<Tfrm_QV2_programmieren>([](Tfrm_QV2_programmieren& w) {
                w.Button1->click();
                w.BitBtn1->click();
                w.BitBtn5->click();
            });
            loggerEntry(f.frame, "ProgrammiereQV21");
            EXPECT_FITS(
                f, (QStringList{"Tfrm_QV2_programmieren", "Tfrm_QV2_Messzeiten", "TFrm_QV3_Wochenmessung"}));
        }
    }

    // Every family's read-out window (but the Sorik's, whose dialogs the screenshot test opens) after its
    // read from the simulator, with its column titles, and the dialogs it opens: the read-out settings, the
    // address picker of "Speichern" and the column set-up of the grid's context menu.
    void readouts_data() { languages(); }
    void readouts() {
        const struct {
            Family device;
            const char* section;
            G family;
            devicesim::MemoryLoader load;
            const char* loggerEntry; // the loggers' read-out menu entry; null: the read-out button
        } cases[] = {
            {Family::Tollex1, "TOLLEX", G::dtTOLLEX, {}, nullptr},
            {Family::Tollex2, "TOLLEX", G::dtTOLLEX, {}, nullptr},
            {Family::Quenda1, "QUENDA", G::dtQUENDA, {}, nullptr},
            {Family::Quenda2, "QUENDA", G::dtQUENDA, {}, nullptr},
            {Family::Mirva2, "MIRVA", G::dtMIRVA_ETHAN_TEST, {}, nullptr},
            {Family::Vortan, "VORTAN", G::dtVORTAN, {}, nullptr},
            {Family::Pelkin, "PELKIN", G::dtPELKIN, {}, nullptr},
            {Family::KLV, "KLV", G::dtKLV,
             [](legacy_sim::LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::klvDevice(3)); },
             nullptr},
            {Family::Zimba, "ZIMBAHANDY", G::dtZIMBA_handy,
             [](legacy_sim::LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::zimbaDevice(1)); },
             nullptr},
            {Family::QV4, "QV3", G::dtDRUCKLOGGER, qv2aLogger, "QV2a1"},
        };
        for (const auto& c : cases) {
            FamilyOnScreen f(c.device, c.section, c.family, c.load);
            if (c.loggerEntry)
                loggerEntry(f.frame, c.loggerEntry);
            else
                f.frame->SpeedButton2->click();
            QPointer<TReadoutWindow> window = qobject_cast<TReadoutWindow*>(f.frame->readoutWindow());
            QVERIFY2(window, c.section);
            readoutDialogs(f, window);
        }
        {
            // The QV2 speaks its own protocol on the loggers' port; its read-out reads a moment after it is
            // shown.
            legacy_sim::Qv2Logger qv2(qv2OneMeasurement());
            FamilyOnScreen f(Family::QV4, "QV3", G::dtDRUCKLOGGER);
            IniFile(f.sim.program->dm->IniDateiFileName)
                .writeString(QStringLiteral("QV3"), QStringLiteral("Port"),
                             QString::fromStdString(qv2.slavePath()));
            loggerEntry(f.frame, "QV21");
            QPointer<TReadoutWindow> window = f.sim.program->window->findChild<TFrm_QV2_Messungen*>();
            QVERIFY(window);
            QTRY_VERIFY_WITH_TIMEOUT(window->DBGrid1->model()->rowCount() > 0, 60000);
            readoutDialogs(f, window);
        }
    }

    // The older families as a user meets them: each read out through the frame's button and every row saved
    // with one address; the read-out window, each stored measurement's details page and the chart of one
    // without samples; the head data, the KLV menu, the Pelkin's information text and the QV2 programming
    // window after their reads. Besides what every window is checked for,
    // each fails on a date with a two-digit year, a raw or cut title, a stored result the details leave out
    // (results without a name show under their number) and a chart of no samples that does not say why.
    void olderFamilies_data() { languages(); }
    void olderFamilies() {
        QFETCH(int, language);
        const bool german = language == 1;
        const struct {
            Family device;
            const char* section;
            G family;
            devicesim::MemoryLoader load;
            QStringList details; // rows the details of some stored measurement show, as "name=value"
        } cases[] = {
            {Family::KLV, "KLV", G::dtKLV,
             [](legacy_sim::LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::klvDevice(3)); },
             {german ? "Ergebnis 2=250,00" : "Result 2=250.00"}},
            {Family::Zimba, "ZIMBAHANDY", G::dtZIMBA_handy,
             [](legacy_sim::LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::zimbaDevice(1)); },
             {german ? "Konzentration=0,62 Lbs/MMCF" : "Konzentration=0.62 Lbs/MMCF"}},
            {Family::Quenda1, "QUENDA", G::dtQUENDA, {}, {}},
            {Family::Quenda2, "QUENDA", G::dtQUENDA,
             [](legacy_sim::LegacyDevice& d) { legacy_sim::loadQuendaDevice(d, Family::Quenda2); },
             {german ? "Ergebnis 1=77,00" : "Result 1=77.00"}},
            {Family::Mirva1, "MIRVA", G::dtMIRVA_ETHAN_TEST,
             [](legacy_sim::LegacyDevice& d) { legacy_sim::loadMirvaDevice(d, Family::Mirva1); },
             {german ? "Ergebnis 1=1,00" : "Result 1=1.00", german ? "Ergebnis 8=8,00" : "Result 8=8.00"}},
            {Family::Pelkin, "PELKIN", G::dtPELKIN, {}, {}},
        };
        for (const auto& c : cases) {
            FamilyOnScreen f(c.device, c.section, c.family, c.load);
            const QString name = QLatin1String(legacy_sim::familyName(c.device));
            QSqlQuery q(f.sim.program->dm->UniConnection1());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')")));
            // The address picker of "Speichern" picks the address; every other window is inspected.
            f.sim.readoutUi.dialogAction = [&f](QDialog& d) {
                if (auto* picker = qobject_cast<TfrmAuswahlPanel*>(&d)) {
                    DataGrid* grid = picker->frame()->DBGrid1;
                    grid->setCurrentIndex(grid->model()->index(0, 0));
                    picker->accept();
                    return picker->result();
                }
                return f.inspector.inspect(d);
            };
            f.frame->SpeedButton2->click();
            QPointer<TReadoutWindow> window = qobject_cast<TReadoutWindow*>(f.frame->readoutWindow());
            QVERIFY2(window, qPrintable(name));
            QVERIFY(QTest::qWaitForWindowExposed(window.data()));
            QCOMPARE(f.sim.readoutUi.messages.value(0), german ? QStringLiteral("Auslesen beendet!")
                                                               : QStringLiteral("Readout finished!"));
            const int read = window->DBGrid1->model()->rowCount();
            QVERIFY2(read > 0, qPrintable(name));
            const QString readout = name + QStringLiteral(" read-out");
            f.inspector.check(*window, readout);
            for (const QString& problem : screentest::twoDigitYears(*window) + screentest::rawOrCutTitle(*window))
                f.inspector.problems << readout + QStringLiteral(": ") + problem;

            // Every row with one address: the option where the window has it, else every row marked.
            if (auto* zimba = qobject_cast<TfrmKLV_ZimbaAuslesen*>(window.data());
                zimba && zimba->CheckBox3->isChecked())
                zimba->CheckBox3->click();
            if (window->CheckBox1->isVisible())
                window->CheckBox1->click();
            else
                window->DBGrid1->selectAll();
            window->BitBtn1->click();
            QCOMPARE(window->DBGrid1->model()->rowCount(), 0);
            // The list shows the stored rows at once.
            QTRY_COMPARE(f.frame->DBGrid1->model()->rowCount(), read);
            window->close();
            QTRY_VERIFY(window.isNull() || !window->isVisible());
            delete window.data();

            // Each stored measurement's details.
            QStringList details;
            f.frame->PageControl1->setCurrentWidget(f.frame->TabSheet2);
            for (int r = 0; r < read; ++r) {
                f.frame->DBGrid1->setCurrentIndex(f.frame->DBGrid1->model()->index(r, 0));
                QCoreApplication::processEvents();
                QTableWidget* list = f.frame->ValueListEditor1;
                for (int i = 0; i < list->rowCount(); ++i)
                    details << list->item(i, 0)->text() + u'=' + list->item(i, 1)->text();
                const QString page = name + QStringLiteral(" details %1").arg(r);
                for (const QString& problem : screentest::twoDigitYears(*f.sim.program->window) +
                                                  screentest::cutTexts(*f.sim.program->window))
                    f.inspector.problems << page + QStringLiteral(": ") + problem;
                screentest::save(*f.sim.program->window,
                                 QStringLiteral("details_%1_%2_%3")
                                     .arg(name.toLower())
                                     .arg(r)
                                     .arg(QString::fromLatin1(QTest::currentDataTag())));
            }
            for (const QString& row : c.details)
                QVERIFY2(details.contains(row), qPrintable(name + u'\n' + details.join(u'\n')));
            // A unit is no result of its own.
            for (const QString& unit : {QStringLiteral("Lbs/MMCF="), QStringLiteral("mg/m³=")})
                for (const QString& row : details)
                    QVERIFY2(!row.startsWith(unit), qPrintable(name + u'\n' + row));

            // The chart of each measurement: one without samples says so.
            for (int r = 0; r < read; ++r) {
                f.frame->DBGrid1->setCurrentIndex(f.frame->DBGrid1->model()->index(r, 0));
                QCoreApplication::processEvents();
                const uitest::OnModal<TFrmAnsichtMessung> viewing([&](TFrmAnsichtMessung& w) {
                    QVERIFY(QTest::qWaitForWindowExposed(&w));
                    int points = 0;
                    for (const QAbstractSeries* series : w.chart()->series())
                        if (const auto* xy = qobject_cast<const QXYSeries*>(series))
                            points += static_cast<int>(xy->count());
                    if (points == 0 && !w.chart()->title().contains(ChartData::noSamplesText()))
                        f.inspector.problems << name + QStringLiteral(" chart %1: empty without a word").arg(r);
                    for (const QString& problem : screentest::twoDigitYears(w) + screentest::rawOrCutTitle(w))
                        f.inspector.problems << name + QStringLiteral(" chart %1: ").arg(r) + problem;
                    w.reject();
                });
                f.frame->GrafikButton->click();
            }
            f.inspector.seen.clear();
            EXPECT_FITS(f, QStringList());
        }
        {
            // The QV2 read-out: what it stores shows in the pressure loggers' list at once.
            legacy_sim::Qv2Logger qv2(qv2OneMeasurement());
            FamilyOnScreen f(Family::QV4, "QV3", G::dtDRUCKLOGGER);
            IniFile(f.sim.program->dm->IniDateiFileName)
                .writeString(QStringLiteral("QV3"), QStringLiteral("Port"),
                             QString::fromStdString(qv2.slavePath()));
            QSqlQuery q(f.sim.program->dm->UniConnection1());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')")));
            f.sim.readoutUi.dialogAction = [](QDialog& d) {
                auto* picker = qobject_cast<TfrmAuswahlPanel*>(&d);
                if (!picker)
                    return int(QDialog::Rejected);
                picker->frame()->DBGrid1->setCurrentIndex(picker->frame()->DBGrid1->model()->index(0, 0));
                picker->accept();
                return picker->result();
            };
            const int before = f.frame->DBGrid1->model()->rowCount();
            loggerEntry(f.frame, "QV21");
            QPointer<TReadoutWindow> window = f.sim.program->window->findChild<TFrm_QV2_Messungen*>();
            QVERIFY(window);
            QTRY_VERIFY_WITH_TIMEOUT(!f.sim.readoutUi.messages.isEmpty() && !window->busy(), 60000);
            QVERIFY(window->DBGrid1->model()->rowCount() > 0);
            // The read ends with the bar full beside its message.
            QCOMPARE(window->Gauge1->value(), window->Gauge1->maximum());
            const int read = window->DBGrid1->model()->rowCount();
            window->CheckBox1->click();
            window->BitBtn1->click();
            QCOMPARE(window->DBGrid1->model()->rowCount(), 0);
            QCOMPARE(f.frame->DBGrid1->model()->rowCount(), before + read);
            window->close();
            QTRY_VERIFY(window.isNull() || !window->isVisible());
            delete window.data();
        }
        // The device-menu windows of these families after their reads: dates and titles as above.
        {
            FamilyOnScreen f(Family::KLV, "KLV", G::dtKLV);
            readThenCheckDates<Tfrm_Kopfdaten>(f, &Tfrm_Kopfdaten::Button1);
            readThenCheckDates<TfrmKLVMenu>(f, &TfrmKLVMenu::Button1);
            f.choose({"N11", "KLVMenpunktefreigebensperren1"});
            EXPECT_FITS(f, (QStringList{"Tfrm_Kopfdaten", "TfrmKLVMenu"}));
        }
        for (const Family device : {Family::Quenda1, Family::Quenda2}) {
            FamilyOnScreen f(device, "QUENDA", G::dtQUENDA);
            readThenCheckDates<TfrmQuendaKopfdaten>(f, &TfrmQuendaKopfdaten::BitBtn1);
            readThenCheckDates<Tfrm_Kopfdaten>(f, &Tfrm_Kopfdaten::Button1);
            f.choose({"N11"});
            EXPECT_FITS(f, QStringList{device == Family::Quenda1 ? "TfrmQuendaKopfdaten" : "Tfrm_Kopfdaten"});
        }
        {
            FamilyOnScreen f(Family::Pelkin, "PELKIN", G::dtPELKIN, withInfoText(Family::Pelkin));
            f.inspector.fillWith<TfrmVortanInfo>([&f](TfrmVortanInfo& w) {
                vortanInfoRead(w);
                checkDatesAndTitle(f, w);
            });
            f.choose({"PelkinInfotext1"});
            EXPECT_FITS(f, QStringList{"TfrmVortanInfo"});
        }
        {
            // The QV2 programming window after its read, with the editor of a new measuring time.
            legacy_sim::Qv2Logger qv2;
            FamilyOnScreen f(Family::QV4, "QV3", G::dtDRUCKLOGGER);
            IniFile(f.sim.program->dm->IniDateiFileName)
                .writeString(QStringLiteral("QV3"), QStringLiteral("Port"),
                             QString::fromStdString(qv2.slavePath()));
            f.inspector.fillWith<Tfrm_QV2_Messzeiten>(
                [&f](Tfrm_QV2_Messzeiten& w) { checkDatesAndTitle(f, w); });
            f.inspector.fillWith<Tfrm_QV2_programmieren>([&f](Tfrm_QV2_programmieren& w) {
                w.Button1->click();
                checkDatesAndTitle(f, w);
                w.BitBtn1->click();
            });
            loggerEntry(f.frame, "ProgrammiereQV21");
            EXPECT_FITS(f, (QStringList{"Tfrm_QV2_programmieren", "Tfrm_QV2_Messzeiten"}));
        }
    }

    // The main window's dialogs through its menus and the device frame's buttons, with a stored measurement:
    // company data, tables, favourites, list export, address import, the address picker, the grid's column
    // set-up and captions, the data table, the program settings and the information.
    void mainWindow_data() { languages(); }
    void mainWindow() {
        QFETCH(int, language);
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        registerFamilyReadouts(p.readouts);
        p.window->ChangeLanguage(language);
        p.addMeasurement(QStringLiteral("Vortan"), QStringLiteral("4711"));
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);

        WindowInspector inspector(QStringLiteral("main"));
        inspector.opens<TfrmFirmendaten>([&] { p.window->Firmendaten1->trigger(); });
        inspector.opens<TfrmRestTables>([&] { p.window->RestTables1->trigger(); });
        QAction* favourites = nullptr;
        for (QAction* a : p.window->findChildren<QAction*>())
            if (a->text() ==
                (language == 1 ? QStringLiteral("Favoriten bearbeiten") : QStringLiteral("Edit favourites")))
                favourites = a;
        QVERIFY(favourites);
        inspector.opens<FavouritesDialog>([&] { favourites->trigger(); });
        p.click(G::dtVORTAN);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        inspector.opens<ExportWizard>([&] { p.window->Listeexportieren1->trigger(); });
        inspector.opens<AddressImportDialog>([&] { p.window->Adressimport1->trigger(); });
        inspector.opens<TfrmAuswahlPanel>([&] { frame->Button1->click(); });
        inspector.opens<TfrmVKXGridSetup>([&] { frame->abellenEinstellungen1->trigger(); });
        inspector.opens<TfrmSpaltenbeschriftung>([&] { frame->Feldbeschriftungndern1->trigger(); });
        inspector.opens<TfrmTest>(
            [&] { QTest::mouseDClick(p.window->Panel1, Qt::LeftButton, Qt::ShiftModifier); });
        inspector.opens<TfrmInfo>([&] { p.window->Info1->trigger(); });
        inspector.opens<TfrmProgrammeinstellungen>([&] { p.window->F->trigger(); });

        // A document of the measurement, added on the documents' page and opened by a double-click.
        p.click(G::dtVORTAN);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);
        frame->PageControl1->setCurrentWidget(frame->TabSheet4);
        const QString pdf = root.filePath(QStringLiteral("Grundriss Erdgeschoss und Keller.pdf"));
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
        }
        p.ui.files = {pdf};
        frame->DokumentNeu->click();
        QCOMPARE(frame->DBGrid2->model()->rowCount(), 1);
        QTRY_VERIFY(frame->DBGrid2->isVisible());
        QRect cell;
        for (int c = 0; c < frame->DBGrid2->model()->columnCount() && cell.isEmpty(); ++c)
            cell = frame->DBGrid2->visualRect(frame->DBGrid2->model()->index(0, c));
        QVERIFY(!cell.isEmpty());
        inspector.opens<TfrmOLE>([&] {
            QTest::mouseClick(frame->DBGrid2->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(frame->DBGrid2->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        });
        // The device's user-defined fields, edited from the frame's user-fields page; the frame is built
        // anew afterwards.
        frame->PageControl1->setCurrentWidget(frame->TabSheet3);
        QVERIFY(frame->Bt_BenutzerdefinierteFelder_Menu->isVisible());
        inspector.opens<TfrmRestTables>([&] {
            frame->Bt_BenutzerdefinierteFelder_Menu->click();
            QTRY_VERIFY(!p.window->Pfusch_Timer->isActive());
        });
        QCOMPARE(inspector.problems.join(u'\n'), QString());
        QCOMPARE(
            inspector.seen.join(u' '),
            QStringLiteral("TfrmFirmendaten TfrmRestTables FavouritesDialog ExportWizard AddressImportDialog "
                           "TfrmAuswahlPanel TfrmVKXGridSetup TfrmSpaltenbeschriftung TfrmTest TfrmInfo "
                           "TfrmProgrammeinstellungen TfrmOLE TfrmRestTables"));
        p.window->ChangeLanguage(1);
    }

    // Names a user reads in the main window, in German and English: a Tollex measurement read and stored in
    // German, its details page open while the language changes (captions, menu name and result names follow
    // at once); the Sorik's stored program names in the list; the documents' list (titled, no keys, a document
    // as its file and size); a message box with its title whole; the user-fields editor on the address table;
    // the report designer's band kinds and the chart editor's series colours.
    void namesAndLanguage_data() { languages(); }
    void namesAndLanguage() {
        QFETCH(int, language);
        const bool english = language == 3;
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        registerFamilyReadouts(p.readouts);
        p.ui.messages.clear(); // the new database's notice at the start
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T1"));
        p.addMeasurement(QStringLiteral("Sorik"), QStringLiteral("S1"));
        QSqlQuery q(p.dm->UniConnection1());
        QVERIFY(q.exec(QStringLiteral(
            "UPDATE Data SET MenuName = 'Dichtheitsprüfung', ResultName1 = 'Startdruck', Result1 = 1.5, "
            "ResultName2 = 'Enddruck', Result2 = 1.25, ResultName3 = 'Hausanschluss Meier', Result3 = 2 "
            "WHERE Type = 'Tollex'")));
        QVERIFY(q.exec(QStringLiteral("UPDATE Data SET ResultName1 = 'maximal erreichter Wert', Result1 = 40, "
                                      "ResultName2 = '45 % UEG nach x Sek.', Result2 = 12 WHERE Type = 'Sorik'")));
        TemplateStore(*p.dm, QStringLiteral("Tollex"), TemplateStore::Kind::Chart)
            .add(QStringLiteral("Eigen"), ChartTemplate::designTime().toBlob());
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);
        frame->PageControl1->setCurrentWidget(frame->TabSheet2);
        auto* city = frame->TabSheet2->findChild<QLabel*>(QStringLiteral("LabelCity"));
        QVERIFY(city);
        const QString germanCity = city->text();
        const auto results = [frame] {
            QStringList names;
            for (int r = 0; r < frame->ValueListEditor1->rowCount(); ++r)
                names << frame->ValueListEditor1->item(r, 0)->text();
            return names;
        };
        QVERIFY(results().contains(QStringLiteral("Startdruck")));

        // The language changes with the details page open.
        p.window->ChangeLanguage(language);
        QTRY_COMPARE(frame->PageControl1->tabText(1), english ? QStringLiteral("Details") : QStringLiteral("Details"));
        QCoreApplication::processEvents();
        QCOMPARE(city->text(), p.window->Daten()->displayLabel(QStringLiteral("City")));
        if (english)
            QVERIFY(city->text() != germanCity);
        QCOMPARE(frame->MenuNameLabel->text(),
                 english ? QStringLiteral("Tightness test") : QStringLiteral("Dichtheitsprüfung"));
        const QStringList shown = results();
        for (const char* name : {"Startdruck", "Enddruck"})
            QCOMPARE(shown.contains(QLatin1String(name)), !english);
        QVERIFY(shown.contains(english ? QStringLiteral("Start pressure") : QStringLiteral("Startdruck")));
        QVERIFY(shown.contains(english ? QStringLiteral("End pressure") : QStringLiteral("Enddruck")));
        // A name the program does not know stays as stored.
        QVERIFY(shown.contains(QStringLiteral("Hausanschluss Meier")));
        WindowInspector inspector(QStringLiteral("names"));
        frame->PageControl1->setCurrentWidget(frame->TabSheet1);
        QCoreApplication::processEvents();
        inspector.check(*p.window, QStringLiteral("TfrmMain"));

        // The Sorik's stored program names in the list.
        p.click(G::dtSORIK);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);
        const PagedSqlModel* daten = p.window->Daten();
        const int row = frame->DBGrid1->currentSourceRow();
        QCOMPARE(daten->index(row, daten->fieldIndex(QStringLiteral("ResultName1"))).data().toString(),
                 english ? QStringLiteral("maximum value reached") : QStringLiteral("maximal erreichter Wert"));
        QCOMPARE(daten->index(row, daten->fieldIndex(QStringLiteral("ResultName2"))).data().toString(),
                 english ? QStringLiteral("45 % LEL after x sec.") : QStringLiteral("45 % UEG nach x Sek."));
        inspector.check(*p.window, QStringLiteral("TfrmMain"));

        // The documents of the Tollex measurement.
        p.click(G::dtTOLLEX);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);
        frame->PageControl1->setCurrentWidget(frame->TabSheet4);
        const QString pdf = root.filePath(QStringLiteral("Grundriss.pdf"));
        const QByteArray content("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        p.ui.files = {pdf};
        frame->DokumentNeu->click();
        QTRY_VERIFY(frame->DBGrid2->isVisible());
        QAbstractItemModel* docs = frame->DBGrid2->model();
        QCOMPARE(docs->rowCount(), 1);
        QStringList titles;
        QString document;
        for (int c = 0; c < docs->columnCount(); ++c) {
            titles << docs->headerData(c, Qt::Horizontal).toString();
            if (titles.last() == (english ? QLatin1String("Document") : QLatin1String("Dokument")))
                document = docs->index(0, c).data().toString();
        }
        const QStringList expectedTitles = english ? QStringList{"Description", "Info", "Document"}
                                                   : QStringList{"Beschreibung", "Info", "Dokument"};
        QCOMPARE(titles, expectedTitles);
        QCOMPARE(document, QStringLiteral("Grundriss.pdf (%1)")
                               .arg(english ? QStringLiteral("%1 bytes").arg(content.size())
                                            : QStringLiteral("%1 Byte(s)").arg(content.size())));
        inspector.check(*p.window, QStringLiteral("TfrmMain"));

        // A message box shows the program's title whole.
        bool boxShown = false;
        {
            const uitest::OnModal<QMessageBox> watch([&](QMessageBox& box) {
                boxShown = QTest::qWaitForWindowExposed(&box);
                QCOMPARE(box.windowTitle(), ProgramVersion::applicationTitle());
                QVERIFY2(!screentest::cutsItsTitle(box), qPrintable(QString::number(box.width())));
                inspector.check(box, QStringLiteral("QMessageBox"));
                box.accept();
            });
            QtWindowUi::instance().showMessage(QStringLiteral("OK"));
        }
        QVERIFY(boxShown);
        // The PIN question, with its short prompt, shows its title whole.
        bool pinShown = false;
        {
            const uitest::OnModal<QInputDialog> watch([&](QInputDialog& dialog) {
                pinShown = QTest::qWaitForWindowExposed(&dialog);
                QVERIFY2(!screentest::cutsItsTitle(dialog), qPrintable(QString::number(dialog.width())));
                QCOMPARE(screentest::rawOrCutTitle(dialog), QStringList());
                dialog.reject();
            });
            QtWindowUi::instance().askText(p.window.get(),
                                           QCoreApplication::translate("TFrame_all", "PIN Code ändern"),
                                           QStringLiteral("0000 - 9999"), QStringLiteral("1234"));
        }
        QVERIFY(pinShown);

        // The user-fields editor on the address table: no device type to choose, columns by their names.
        inspector.opens<TfrmRestTables>([&] { p.window->RestTables1->trigger(); }, [](TfrmRestTables& d) {
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findData(QStringLiteral("Addresses")));
            QVERIFY(!d.ComboBox3->isEnabled());
            d.ComboBox2->setCurrentIndex(UserColumns::Text);
            d.EditName->setText(QStringLiteral("Telefon"));
            d.EditLength->setText(QStringLiteral("20"));
            d.Bt_AddField->click();
            QCOMPARE(d.ListBox1->count(), 1);
            QCOMPARE(d.ListBox1->item(0)->text(), QStringLiteral("Telefon"));
        });
        QCOMPARE(p.ui.messages.join(u'|'), QString());

        // The report designer names its bands and objects; the chart editor shows colours as colours.
        p.click(G::dtTOLLEX);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QTRY_VERIFY(frame->DBGrid1->currentSourceRow() >= 0);
        p.ui.texts.push_back(QStringLiteral("Eigener"));
        inspector.opens<TfrmReportDesigner>([&] { frame->Templates->FEST2->trigger(); }, [](TfrmReportDesigner& d) {
            QStringList kinds;
            for (int i = 0; i < d.BandKind->count(); ++i)
                kinds << d.BandKind->itemText(i);
            for (int i = 0; i < d.ObjectKind->count(); ++i)
                kinds << d.ObjectKind->itemText(i);
            for (int i = 0; i < d.Tree->topLevelItemCount(); ++i)
                kinds << d.Tree->topLevelItem(i)->text(0);
            QVERIFY(d.Tree->topLevelItemCount() > 0);
            for (const QString& kind : kinds)
                QVERIFY2(!screentest::looksLikeFieldName(kind.section(u' ', 0, 0)) &&
                             kind.section(u' ', 0, 0).at(0).isUpper(),
                         qPrintable(kind));
        });
        QAction* own = nullptr;
        for (QAction* a : frame->Templates->Grafik->actions())
            if (a->text() == QLatin1String("Eigen"))
                own = a;
        QVERIFY(own);
        bool editorSeen = false;
        {
            const uitest::OnModal<TFrmAnsichtMessung> viewing([&](TFrmAnsichtMessung& w) {
                {
                    const uitest::OnModal<ChartEditor> editing([&](ChartEditor& e) {
                        editorSeen = QTest::qWaitForWindowExposed(&e);
                        QVERIFY(e.Series->rowCount() > 0);
                        for (int r = 0; r < e.Series->rowCount(); ++r) {
                            auto* colour = qobject_cast<QToolButton*>(e.Series->cellWidget(r, 3));
                            QVERIFY(colour);
                            QVERIFY2(!colour->text().contains(u'#'), qPrintable(colour->text()));
                            QVERIFY(!colour->icon().isNull());
                            QVERIFY(!e.Series->item(r, 3) || e.Series->item(r, 3)->text().isEmpty());
                        }
                        inspector.check(e, QStringLiteral("ChartEditor"));
                        e.reject();
                    });
                    w.AktuellesDiagramm->trigger();
                }
                w.reject();
            });
            own->trigger();
        }
        QVERIFY(editorSeen);
        QCOMPARE(inspector.problems.join(u'\n'), QString());
        p.window->ChangeLanguage(1);
    }

    // The Tollex device menu reads with its progress shown (the controls greyed, the bar not); the programmed
    // measurements show their dates with the whole year and close by their own button.
    void tollexProgress_data() { languages(); }
    void tollexProgress() {
        FamilyOnScreen f(Family::Tollex2, "TOLLEX", G::dtTOLLEX, [](legacy_sim::LegacyDevice& d) {
            legacy_sim::loadTollexSettingsDevice(d, Family::Tollex2);
        });
        f.inspector.fillWith<Tfrm_Tollex_Menu2>([](Tfrm_Tollex_Menu2& w) {
            QList<int> values;
            QStringList notShown;
            const QMetaObject::Connection watch =
                QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
                    values << v;
                    // (0 is the bar's start and its reset at the end, hidden again.)
                    if (v > 0 && (!w.ProgressBar1->isVisible() || !w.ProgressBar1->isEnabled() || w.Content->isEnabled()))
                        notShown << QStringLiteral("%1: %2 %3 %4")
                                        .arg(v)
                                        .arg(w.ProgressBar1->isVisible())
                                        .arg(w.ProgressBar1->isEnabled())
                                        .arg(w.Content->isEnabled());
                });
            w.Button1->click();
            QObject::disconnect(watch);
            QVERIFY(w.AktMenu.recordCount() > 0);
            QVERIFY2(values.size() > 10, qPrintable(QString::number(values.size())));
            QVERIFY(std::is_sorted(values.begin(), values.end() - 1));
            QVERIFY(values.contains(tollex2::kSlots));
            QCOMPARE(notShown.join(u' '), QString());
            QVERIFY(w.Content->isEnabled());
        });
        f.inspector.fillWith<Tfrm_Tollex_ProgrammierteMessungen>(
            ownRead<Tfrm_Tollex_ProgrammierteMessungen>([](Tfrm_Tollex_ProgrammierteMessungen& w) {
                QVERIFY(w.ListBox1->count() > 0);
                static const QRegularExpression wholeYear(QStringLiteral("^\\d\\d \\S*\\b20\\d\\d\\b"));
                for (int i = 0; i < w.ListBox1->count(); ++i)
                    QVERIFY2(wholeYear.match(w.ListBox1->item(i)->text()).hasMatch(),
                             qPrintable(w.ListBox1->item(i)->text()));
                QVERIFY(w.BtnClose->isVisible());
                QCOMPARE(w.BtnClose->text(), QLatin1String(QTest::currentDataTag()) == QLatin1String("de")
                                                 ? QStringLiteral("Schließen")
                                                 : QStringLiteral("Close"));
            }));
        f.choose({"erstelleMen1", "programmierteMessungen1"});
        EXPECT_FITS(f, (QStringList{"Tfrm_Tollex_Menu2", "Tfrm_Tollex_ProgrammierteMessungen"}));
    }

private:
    // A read-out window after its read, with its column titles, and the dialogs it opens: the settings, the
    // address picker of "Speichern" and the column set-up of the grid's context menu. Closes the window.
    static void readoutDialogs(FamilyOnScreen& f, QPointer<TReadoutWindow> window) {
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QVERIFY(window->DBGrid1->model()->rowCount() > 0);
        const QString name = QLatin1String(window->metaObject()->className());
        f.inspector.seen << name;
        f.inspector.check(*window, name);
        window->BtnSettings->click();
        // The Zimba saves to the addresses its station numbers name unless the user chooses one.
        if (auto* zimba = qobject_cast<TfrmKLV_ZimbaAuslesen*>(window.data());
            zimba && zimba->CheckBox3->isChecked())
            zimba->CheckBox3->click();
        QVERIFY(window->BitBtn1->isEnabled());
        window->BitBtn1->click();
        QAction* setup = window->PopUpGrid->actions().value(0);
        QVERIFY(setup);
        f.inspector.opens<TfrmVKXGridSetup>([setup] { setup->trigger(); });
        EXPECT_FITS(f, (QStringList{name, "Tfrm_Settings", "TfrmAuswahlPanel", "TfrmVKXGridSetup"}));
        window->close();
        QTRY_VERIFY(window.isNull() || !window->isVisible());
        delete window.data();
    }

    // Chooses an entry of the data loggers' read-out menu.
    static void loggerEntry(TFrame_all* frame, const char* entry) {
        QVERIFY(frame);
        frame->SpeedButton2->click();
        QAction* a = frame->PopupMenu2->findChild<QAction*>(QLatin1String(entry));
        QVERIFY2(a, entry);
        frame->PopupMenu2->hide();
        a->trigger();
    }

    static void languages() {
        QTest::addColumn<int>("language");
        QTest::newRow("de") << 1;
        QTest::newRow("en") << 3;
    }
};

int main(int argc, char** argv) {
    return screentest::runOnScreen<WindowFitTest>(argc, argv);
}

#include "qt_window_fit.moc"
