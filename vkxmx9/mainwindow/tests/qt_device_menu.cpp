// The device menu of the device frame against simulated devices on pseudo-terminals: every action through
// its menu entry, with the device's memory, clock or password read back from the simulator afterwards.
#include "DeviceSimSupport.h"
#include "MainWindowTestSupport.h"
#include "SorikSensorFileSupport.h"

#include "FamilyReadouts.h"
#include "MemTable.h"
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "AppFolders.h"
#include "TFrame_all.h"
#include "TFrm_Sorik_Sensorabgleich.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "Tfrm_QV3_Auslesen.h"
#include "Tfrm_Tollex_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"

#include "device_commands.h"
#include "families.h"
#include "klv_memories.h"
#include "pty_device.h"
#include "qv_loggers.h"
#include "r593_devices.h"
#include "stack_memories.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QMenu>
#include <QProgressDialog>
#include <QTableWidget>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <tuple>

using G = TVkxDeviceType_general;
using legacy_sim::Family;
using devicesim::MemoryLoader;
using devicesim::Simulated;

namespace {

// The visible entries of the frame's device menu, in menu order (submenus by their own entry).
QStringList visibleEntries(TFrame_all* frame) {
    // Only actions whose isVisible() is true are collected, so the list shows what the frame chose
    // to show for the current family. Object names are compared rather than texts, so a language
    // change does not alter the result.
    QStringList names;
    for (QAction* a : frame->PopupMenu1->actions())
        if (a->isVisible())
            names << a->objectName();
    return names;
}

// The format gives two digits each for day, month and year, separated by dots. The clock case
// compares the end of the simulated device's clock string against this value.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
}

} // namespace

// Each private slot is one case, and QTEST_MAIN runs the slots in the order declared. Most cases
// build their own program under a QTemporaryDir or their own Simulated device. The read-out
// windows are reached through the shared pointers frm_QV3_Auslesen, frmKLV_ZimbaAuslesen,
// frm_Tollex_Auslesen and frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen, so a case that leaves one open
// could affect a later case.
class DeviceMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Opens the device menu of every family's frame and compares the visible entries, in order,
    // with a fixed list. It then checks the Shift-only entries, the entries that depend on
    // registered dialogs, the language-dependent Tollex entry and the Vortan toolbar button.
    void entriesPerFamily() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        registerFamilyReadouts(p.readouts);
        // Each case pairs a family's frame with its expected entries: object names joined by
        // single spaces, in menu order. Any entry added, removed or moved breaks the comparison.
        const struct {
            G family;
            const char* entries;
        } cases[] = {
            {G::dtKLV, "N11 N21 N31 N3 KLVPasswortndern1 KLVMenpunktefreigebensperren1 N1 Einstellungen1"},
            {G::dtQUENDA, "N11 N21 N31 N3 Einstellungen1"},
            {G::dtTOLLEX, "N11 N21 N31 programmierteMessungen1 erstelleMen1 N1 Einstellungen1"},
            {G::dtSORIK, "N11 N21 N31 N3 Justage Alarmschwellen_Sorik N1 Einstellungen1"},
            {G::dtDRUCKLOGGER, "QV4Men1 N1 Einstellungen1"},
            {G::dtMIRVA_ETHAN_TEST, "N21 N31 N3 Einstellungen1"},
            {G::dtVORTAN, "N11 N21 N31 VortanInfotext1 N3 Alarmschwellen_Vortan VortanPinCodendern1 "
                          "estgaseMischgase1 N45KPrfgasKonfigurationinVortanschreiben1 N1 Einstellungen1"},
            {G::dtPELKIN, "N11 N21 N31 PelkinInfotext1 N3 PelkinPINCodendern1 N1 Einstellungen1"},
            {G::dtZIMBA_handy, "N21 N1 Einstellungen1"},
        };
        // Clicking a family makes its frame current, so the frame is fetched again on every pass.
        // The menu is hidden at the end of each pass so the next opening starts from a closed
        // menu.
        for (const auto& c : cases) {
            p.click(c.family);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            // The modifier passed here decides whether the service entries are shown. NoModifier
            // gives the normal set.
            frame->SpeedButton4Click(Qt::NoModifier);
            QCOMPARE(visibleEntries(frame).join(u' '), QLatin1String(c.entries));
            frame->PopupMenu1->hide();
        }

        // Shift shows the Vortan's service entries for this opening only.
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // With ShiftModifier, the visible list must end with the two service entries after
        // Einstellungen1. Only the tail is checked, so the entries before it may be the normal
        // Vortan set.
        frame->SpeedButton4Click(Qt::ShiftModifier);
        QVERIFY(visibleEntries(frame).join(u' ').endsWith(
            QLatin1String("Einstellungen1 SYSTEMTEST1 WeitereFunktionen1")));
        frame->PopupMenu1->hide();
        // A second opening without Shift must drop SYSTEMTEST1 again. This shows that the Shift
        // state applies to a single opening only.
        frame->SpeedButton4Click(Qt::NoModifier);
        QVERIFY(!visibleEntries(frame).contains(QStringLiteral("SYSTEMTEST1")));
        frame->PopupMenu1->hide();
        // The service entry's caption is checked in the default language, which is set back to 1
        // wherever a case changes it.
        QCOMPARE(frame->findChild<QAction*>(QStringLiteral("CheckJustageEIN1"))->text(),
                 QStringLiteral("Kalibriermeldung ein"));

        // A dialog registered for an entry brings the entry (and the Vortan's toolbar button) in.
        QStringList opened;
        // Registers a callback for each dialog class name. Each callback records the name and
        // appends "+window" when the call carries a read-out window. The expected list further
        // down has no suffix, so neither dialog is given one here.
        for (const char* dialog : {"TfrmTestgase", "Tfrm_Vortan_Geraetesetup"})
            p.readouts.addDialog(QLatin1String(dialog), [&opened, dialog](DeviceDialogCall& call) {
                opened << QLatin1String(dialog) +
                              (call.readoutWindow ? QStringLiteral("+window") : QString());
            });
        // The family is clicked again after registration, and the frame pointer is refreshed from
        // currentFrame before its menu and toolbar are inspected.
        p.click(G::dtVORTAN);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        frame->SpeedButton4Click(Qt::NoModifier);
        QVERIFY(visibleEntries(frame).contains(QStringLiteral("estgaseMischgase1")));
        QVERIFY(visibleEntries(frame).contains(QStringLiteral("Alarmschwellen_Vortan")));
        frame->PopupMenu1->hide();
        // Choosing the test-gas entry opens TfrmTestgase. The toolbar button then opens
        // Tfrm_Vortan_Geraetesetup, and the expected list requires exactly that order.
        Simulated::choose(frame, "estgaseMischgase1");
        // The button must exist and not be hidden for the Vortan. For other families the final
        // check accepts either a null pointer or a hidden button.
        QVERIFY(frame->Alarmschwellen2 && !frame->Alarmschwellen2->isHidden());
        frame->Alarmschwellen2->click();
        QCOMPARE(opened,
                 (QStringList{QStringLiteral("TfrmTestgase"), QStringLiteral("Tfrm_Vortan_Geraetesetup")}));
        // "Programmierte Messungen" shows with its dialog, but not in Dutch.
        p.readouts.addDialog(QStringLiteral("Tfrm_Tollex_ProgrammierteMessungen"), [](DeviceDialogCall&) {});
        // Language 1 must show the entry and language 2 must hide it. The dialog is registered
        // before the loop, so only the language differs between the two passes.
        for (const auto& [language, shown] : {std::pair{1, true}, std::pair{2, false}}) {
            p.dm->SetProgrammlanguage(language);
            p.click(G::dtTOLLEX);
            frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            frame->SpeedButton4Click(Qt::NoModifier);
            QCOMPARE(visibleEntries(frame).contains(QStringLiteral("programmierteMessungen1")), shown);
            frame->PopupMenu1->hide();
        }
        // Restores language 1 so that the remaining clicks in this case run in the default
        // language.
        p.dm->SetProgrammlanguage(1);
        // Other families keep the button hidden.
        p.click(G::dtPELKIN);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(!frame->Alarmschwellen2 || frame->Alarmschwellen2->isHidden());
    }

    // The data loggers' read-out button offers their read-outs and programming windows, and each entry opens
    // its window: the QV2a read-out reads the simulated logger on the configured port and stays open as the
    // frame's read-out window, the QV3 read-out looks for its loggers on USB, the programming windows are
    // modal.
    void loggerMenu() {
        // Builds one QV2a logger holding a single measurement of three samples and serves it on a
        // pseudo-terminal at 115200 baud. writePortSection puts that port into the "QV3" ini
        // section that the read-out uses.
        legacy_sim::LegacyDevice device;
        legacy_sim::QvLogger logger;
        logger.serial = "QV2A0001";
        legacy_sim::QvMeasurement measurement;
        measurement.samples = {10, 20, 30};
        logger.measurements = {measurement};
        const auto state = legacy_sim::loadQvLogger(device, logger);
        legacy_sim::PtyDevice pty(device, 115200);
        QTemporaryDir root;
        readouttest::FakeReadoutUi readoutUi;
        ProgramUnderTest p(root.path());
        registerFamilyReadouts(p.readouts, &readoutUi);
        readouttest::writePortSection(p.dm->IniDateiFileName, QStringLiteral("QV3"), pty);
        QStringList dialogs;
        // Every modal dialog shown through the fake read-out UI is recorded by its class name and
        // rejected at once, so exec returns without user input.
        readoutUi.dialogAction = [&dialogs](QDialog& d) {
            dialogs << QLatin1String(d.metaObject()->className());
            return int(QDialog::Rejected);
        };
        p.click(G::dtDRUCKLOGGER);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        // The read-out button must be enabled for the logger family. Clicking it shows PopupMenu2
        // instead of starting a read-out directly.
        QVERIFY(frame->SpeedButton2->isEnabled());
        frame->SpeedButton2->click();
        QVERIFY(frame->PopupMenu2->isVisible());
        QStringList entries;
        // Unlike visibleEntries, all actions are collected here, hidden or not. Counting from
        // zero, index 6 is ProgrammiereQV2aQV31, whose caption is checked next.
        for (QAction* a : frame->PopupMenu2->actions())
            entries << a->objectName();
        QCOMPARE(entries.join(u' '),
                 QStringLiteral("AuslesenQV41 QV31 QV2a1 QV21 N2 ProgrammiereQV41 ProgrammiereQV2aQV31 "
                                "ProgrammiereQV21"));
        QCOMPARE(frame->PopupMenu2->actions().at(6)->text(), QStringLiteral("Programmiere QV2a / QV3"));
        frame->PopupMenu2->hide();
        // Looks the entry up by object name inside PopupMenu2 and triggers it. QVERIFY2 returns
        // only from the lambda: a missing entry is recorded as a failure and nothing is triggered.
        const auto choose = [frame](const char* entry) {
            QAction* a = frame->PopupMenu2->findChild<QAction*>(QLatin1String(entry));
            QVERIFY2(a, entry);
            a->trigger();
        };

        // The three programming entries each open a modal window. The dialogAction above rejects
        // each one, and the recorded class names must follow the order in which the entries were
        // chosen.
        choose("ProgrammiereQV41");
        choose("ProgrammiereQV2aQV31");
        choose("ProgrammiereQV21");
        QCOMPARE(dialogs, (QStringList{QStringLiteral("Tfrm_QV4_ProgrammierteMessungen"),
                                       QStringLiteral("Tfrm_QV3_Programmieren"),
                                       QStringLiteral("Tfrm_QV2_programmieren")}));

        // The QV2a read-out sets frm_QV3_Auslesen with Loggerart "QV2a" and leaves it as the
        // frame's read-out window. The single simulated measurement gives exactly one record, and
        // the last message reports the end of the read-out.
        choose("QV2a1");
        QVERIFY(frm_QV3_Auslesen);
        QCOMPARE(frm_QV3_Auslesen->Loggerart, QStringLiteral("QV2a"));
        QCOMPARE(frame->readoutWindow(), static_cast<QWidget*>(frm_QV3_Auslesen.data()));
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);
        QCOMPARE(readoutUi.messages.last(), QStringLiteral("Auslesen beendet!"));
        // While it is open, another read-out entry brings it to the front instead of a second read.
        const QStringList before = readoutUi.messages;
        choose("QV31");
        QCOMPARE(readoutUi.messages, before);
        QCOMPARE(frm_QV3_Auslesen->Loggerart, QStringLiteral("QV2a"));
        // Deleting the window must also clear the frame's read-out window, otherwise the next QV31
        // would only bring back a window that no longer exists.
        delete frm_QV3_Auslesen.data();
        QVERIFY(!frame->readoutWindow());

        // With no window open, QV31 runs its own search. No QV3 is simulated, so it ends with
        // "Kein QV3 gefunden!". Deleting through the QPointer afterwards is harmless if the window
        // is already gone, because deleting a null pointer does nothing.
        choose("QV31");
        QCOMPARE(readoutUi.messages.last(), QStringLiteral("Kein QV3 gefunden!"));
        delete frm_QV3_Auslesen.data();
    }

    // Each family's device takes the computer's clock through the clock entry.
    void clockOfEveryFamily() {
        // Each case names the simulated device family, the frame family that drives it and the ini
        // section that points the program at the simulator's port.
        const struct {
            Family device;
            G family;
            const char* section;
        } cases[] = {
            {Family::Sorik, G::dtSORIK, "SORIK"},     {Family::Quenda2, G::dtQUENDA, "QUENDA"},
            {Family::Tollex2, G::dtTOLLEX, "TOLLEX"}, {Family::Mirva2, G::dtMIRVA_ETHAN_TEST, "MIRVA"},
            {Family::Vortan, G::dtVORTAN, "VORTAN"},  {Family::Pelkin, G::dtPELKIN, "PELKIN"},
            {Family::KLV, G::dtKLV, "KLV"},           {Family::Zimba, G::dtZIMBA_handy, "ZIMBAHANDY"}};
        for (const auto& c : cases) {
            // A new Simulated is built on every pass, so one family's clock or messages never
            // carry into the next.
            Simulated sim(c.device, QLatin1String(c.section));
            TFrame_all* frame = sim.frame(c.family);
            // Messages from opening the frame are cleared first, so the comparison sees only what
            // the clock entry reports.
            sim.messages().clear();
            Simulated::choose(frame, "N21");
            QCOMPARE(sim.messages(), QStringList{QStringLiteral("Datum/Uhrzeit gesetzt")});
            // The device's clock is read through withDevice, as every read of simulator state in
            // this file is. The section name is the failure message when the string does not end
            // with today's date.
            const std::string clock = sim.pty.withDevice([&](auto&) { return sim.state->clock; });
            QVERIFY2(QString::fromStdString(clock).endsWith(today()), c.section);
            QCOMPARE(sim.readoutUi.errors, QStringList());
            // Only for the Vortan, language 3 is checked: both messages must come in English. The
            // head-data entry must report that the device does not support it. The language is set
            // back to 1 before the next family.
            if (c.family == G::dtVORTAN) {
                // In English; and head data are not a Vortan's.
                sim.program->window->ChangeLanguage(3);
                sim.messages().clear();
                Simulated::choose(frame, "N21");
                Simulated::choose(frame, "N11");
                QCOMPARE(sim.messages(),
                         (QStringList{QStringLiteral("Date/Time has been set"),
                                      QStringLiteral("This function is not yet supported by the device!")}));
                sim.program->window->ChangeLanguage(1);
            }
        }
    }

    // The memory is cleared only after Yes; Cancel leaves the device (and its port) untouched. A read-out
    // afterwards finds none of the measurements it found before.
    void memoryClear() {
        using legacy_sim::LegacyDevice;
        using legacy_sim::R593Family;
        const struct {
            Family device;
            G family;
            const char* section;
            MemoryLoader load; // the memory the family's read-out tests use; none: the family's personality
        } cases[] = {
            {Family::Sorik, G::dtSORIK, "SORIK", {}},
            {Family::Tollex2, G::dtTOLLEX, "TOLLEX",
             [](LegacyDevice& d) { legacy_sim::loadTollexDevice(d, Family::Tollex2); }},
            {Family::Tollex1, G::dtTOLLEX, "TOLLEX",
             [](LegacyDevice& d) { legacy_sim::loadTollexDevice(d, Family::Tollex1); }},
            {Family::Vortan, G::dtVORTAN, "VORTAN",
             [](LegacyDevice& d) {
                 legacy_sim::loadR593(d, legacy_sim::r593Personality(R593Family::Vortan));
             }},
            {Family::Pelkin, G::dtPELKIN, "PELKIN",
             [](LegacyDevice& d) {
                 legacy_sim::loadR593(d, legacy_sim::r593Personality(R593Family::Pelkin));
             }},
            {Family::Quenda2, G::dtQUENDA, "QUENDA",
             [](LegacyDevice& d) { legacy_sim::loadQuendaDevice(d, Family::Quenda2); }},
            {Family::Quenda1, G::dtQUENDA, "QUENDA",
             [](LegacyDevice& d) { legacy_sim::loadQuendaDevice(d, Family::Quenda1); }},
            {Family::Mirva2, G::dtMIRVA_ETHAN_TEST, "MIRVA",
             [](LegacyDevice& d) { legacy_sim::loadMirvaDevice(d, Family::Mirva2); }},
            {Family::KLV, G::dtKLV, "KLV",
             [](LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::klvDevice(40)); }},
        };
        // The loader chosen per case fills the device's memory before the frame opens. An empty
        // loader leaves the family's personality, as the field's comment says.
        for (const auto& c : cases) {
            Simulated sim(c.device, QLatin1String(c.section), c.load);
            TFrame_all* frame = sim.frame(c.family);
            // A read-out must find measurements first; otherwise the zero found after clearing
            // would prove nothing.
            QVERIFY2(sim.readBack(frame) > 0, c.section);
            // The request log is emptied so that requestCount afterwards counts only what the
            // Cancel path sends.
            sim.pty.withDevice([](LegacyDevice& d) { d.clearRequests(); });
            sim.messages().clear();
            // The first confirmation is answered No. Exactly one question must be asked, no
            // request may reach the device, and no read-out window may be left holding the port.
            sim.program->ui.answers = {false};
            Simulated::choose(frame, "N31");
            QCOMPARE(sim.program->ui.questions.size(), 1);
            QCOMPARE(sim.requestCount(), std::size_t(0));
            QVERIFY(frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen.isNull());
            // Answering Yes must clear the memory exactly once and report "Datenspeicher
            // gelöscht". A second read-out must then find no measurements and report no errors.
            sim.program->ui.answers = {true};
            Simulated::choose(frame, "N31");
            QCOMPARE(sim.messages(), QStringList{QStringLiteral("Datenspeicher gelöscht")});
            QCOMPARE(sim.pty.withDevice([&](auto&) { return sim.state->memoryClears; }), 1);
            QVERIFY2(sim.readBack(frame) == 0, c.section);
            QCOMPARE(sim.readoutUi.errors, QStringList());
        }
    }

    // The device check's outcomes through a menu entry.
    void deviceCheckOutcomes() {
        // A Pelkin in the Vortan frame is not a Vortan; in English the message says so too.
        Simulated sim(Family::Pelkin, QStringLiteral("VORTAN"));
        // The simulated device is a Pelkin, but the section and frame are the Vortan's, so the
        // clock entry's device check must refuse it before anything is sent.
        TFrame_all* frame = sim.frame(G::dtVORTAN);
        sim.messages().clear();
        Simulated::choose(frame, "N21");
        QCOMPARE(sim.messages(), QStringList{QStringLiteral("Gerät ist kein Vortan")});
        sim.program->window->ChangeLanguage(3);
        sim.messages().clear();
        Simulated::choose(frame, "N21");
        QCOMPARE(sim.messages(), QStringList{QStringLiteral("Device is not a Vortan")});
        sim.program->window->ChangeLanguage(1);
        // An empty clock string on the device shows that the refused clock entry set nothing, in
        // either language.
        QVERIFY(sim.pty.withDevice([&](auto&) { return sim.state->clock.empty(); }));
        QVERIFY(frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen.isNull());
        // "Kopfdaten ändern" checks the device before it says that the family has no head data.
        sim.messages().clear();
        // The head-data entry reports the wrong device rather than the Vortan's "not yet
        // supported" message seen in the clock case. This shows the device check runs first.
        Simulated::choose(frame, "N11");
        QCOMPARE(sim.messages(), QStringList{QStringLiteral("Gerät ist kein Vortan")});
        QVERIFY(frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen.isNull());

        // A silent device: the transfer error, nothing written, the window (and its port) closed.
        sim.pty.withDevice([](legacy_sim::LegacyDevice& d) {
            // Eight silence faults are queued before the clock entry is chosen. With them, the
            // entry ends in the IR transfer error, and the read-out window must still be closed
            // afterwards.
            for (int i = 0; i < 8; ++i)
                d.queueFault({legacy_sim::Fault::Silence});
        });
        sim.messages().clear();
        Simulated::choose(frame, "N21");
        QCOMPARE(sim.messages(), QStringList{QStringLiteral("IR-Kommunikationsfehler!")});
        QVERIFY(frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen.isNull());
    }

    // A QV2a logger on the Sorik port answers the Sorik's type query as a Sorik does. The frame's actions and
    // the read-out refuse it before anything is cleared, set or read: the logger's memory and clock stay.
    void sorikFrameRefusesAQv2aLogger() {
        using legacy_sim::LegacyDevice;
        // The logger's type text is "20" followed by its serial. It holds two measurements of five
        // samples each, so a read-out that got past the check would store records.
        legacy_sim::QvLogger logger;
        logger.serial = "QV2A0007";
        logger.version = "QV2a 2.01";
        logger.typeText = "20" + logger.serial;
        legacy_sim::QvMeasurement m;
        m.samples = {100, 200, 300, 400, 500};
        logger.measurements = {m, m};
        std::shared_ptr<legacy_sim::CommandState> loggerState;
        // The loader runs while Simulated is built and keeps the logger's state in loggerState.
        // That state is read at the end for clears and clock.
        Simulated sim(Family::Sorik, QStringLiteral("SORIK"),
                      [&](LegacyDevice& d) { loggerState = legacy_sim::loadQvLogger(d, logger); });
        // Takes a copy of the logger's memory from 0xE000 up to 0x100 bytes past logger.top. Any
        // write by the frame inside that range would make the copy differ from the first one.
        const auto memory = [&] {
            return sim.pty.withDevice([&](LegacyDevice& d) {
                return legacy_sim::qvFlatBytes(d, 0xE000, logger.top + 0x100 - 0xE000);
            });
        };
        // The copy is taken before the frame is opened, so nothing the frame or its entries do is
        // already in it.
        const std::string before = memory();
        TFrame_all* frame = sim.frame(G::dtSORIK);
        // Every confirmation is answered Yes, so each refusal must come from the device check and
        // not from a Cancel. Each entry must produce exactly one message starting "Gerät ist
        // kein".
        for (const char* entry : {"N31", "N21", "N11", "Alarmschwellen_Sorik"}) {
            sim.messages().clear();
            sim.program->ui.answers = {true};
            Simulated::choose(frame, entry);
            QCOMPARE(sim.messages().size(), 1);
            QVERIFY2(sim.messages().first().startsWith(QStringLiteral("Gerät ist kein")), entry);
        }
        // The read-out says so too and ends without an error and without setting the clock.
        sim.readoutUi.messages.clear();
        // The read-out button must produce one message that is not the end-of-read-out text, no
        // errors and no stored records. The logger must show no memory clear, no clock set and
        // unchanged memory.
        frame->SpeedButton2->click();
        QCOMPARE(sim.readoutUi.messages.size(), 1);
        QVERIFY(!sim.readoutUi.messages.first().contains(QStringLiteral("Auslesen beendet")));
        QCOMPARE(sim.readoutUi.errors, QStringList());
        QCOMPARE(sim.program->dm->Readout.Messungen.recordCount(), 0);
        QCOMPARE(sim.pty.withDevice([&](auto&) { return loggerState->memoryClears; }), 0);
        QVERIFY(sim.pty.withDevice([&](auto&) { return loggerState->clock.empty(); }));
        QVERIFY(memory() == before);
    }

    // Changes the PIN of Vortan and Pelkin through their entries, then the KLV password with its
    // optional "----" switch-off. The stored values are read back from the simulator each time.
    void pinOfVortanPelkinAndKlv() {
        for (const auto& [device, family, section, entry] :
             {std::tuple{Family::Vortan, G::dtVORTAN, "VORTAN", "VortanPinCodendern1"},
              std::tuple{Family::Pelkin, G::dtPELKIN, "PELKIN", "PelkinPINCodendern1"}}) {
            Simulated sim(device, QLatin1String(section));
            // The four bytes at bank 255, addresses 3430 to 3433, are given the digits "1234" as
            // characters. The new PIN is later read back from the same bytes.
            sim.pty.withDevice([](legacy_sim::LegacyDevice& d) {
                for (int k = 0; k < 4; ++k)
                    d.eeprom(255, static_cast<std::uint16_t>(3430 + k)) =
                        static_cast<std::uint8_t>("1234"[k]);
            });
            TFrame_all* frame = sim.frame(family);
            // Wrong answers are refused before anything is written.
            for (const char* wrong : {"123", "12", "12a4", "12345", "----", " 123"}) {
                sim.messages().clear();
                sim.program->ui.texts = {QLatin1String(wrong)};
                Simulated::choose(frame, entry);
                QCOMPARE(sim.messages(),
                         QStringList{QStringLiteral("PIN ungültig! Muss im Bereich 0000 - 9999 liegen.\n"
                                                         "Die PIN hat genau vier Ziffern, z. B. 0012 statt 12.")});
                QCOMPARE(sim.eeprom(255, 3430), std::uint8_t('1'));
            }
            // The text prompt offers the stored PIN as its default. The request is recorded as
            // title and range separated by '|'.
            QCOMPARE(sim.program->ui.offeredTexts.last(), QStringLiteral("1234"));
            QCOMPARE(sim.program->ui.textRequests.last(), QStringLiteral("PIN Code ändern|0000 - 9999"));
            sim.messages().clear();
            // "0042" is accepted as four digits, and the four stored bytes must read back as
            // exactly those characters.
            sim.program->ui.texts = {QStringLiteral("0042")};
            Simulated::choose(frame, entry);
            QCOMPARE(sim.messages(), QStringList{QStringLiteral("PIN gesetzt")});
            QString stored;
            for (int k = 0; k < 4; ++k)
                stored += QChar(sim.eeprom(255, static_cast<std::uint16_t>(3430 + k)));
            QCOMPARE(stored, QStringLiteral("0042"));
        }
        // KLV: sub type 40 keeps its PIN on; sub type 42 may switch it off (the PIN itself stays).
        for (const auto& [serial, subType] : {std::pair{"SIG00123", 40}, std::pair{"XXG00001", 42}}) {
            Simulated sim(Family::KLV, QStringLiteral("KLV"));
            // Writes the eight serial characters to bank 255 at 2030 to 2037, and sets byte 1922
            // to 1. The test reads byte 1922 as the PIN-on flag after each answer.
            sim.pty.withDevice([serial](legacy_sim::LegacyDevice& d) {
                for (int k = 0; k < 8; ++k)
                    d.eeprom(255, static_cast<std::uint16_t>(2030 + k)) =
                        static_cast<std::uint8_t>(serial[k]);
                d.eeprom(255, 1922) = 1;
            });
            // The simulated device password "7777" must appear as the prompt's default. This shows
            // the KLV offers the device's password rather than EEPROM bytes.
            sim.pty.withDevice([&](auto&) { sim.state->password = "7777"; });
            TFrame_all* frame = sim.frame(G::dtKLV);
            sim.messages().clear();
            sim.program->ui.texts = {QStringLiteral("----")};
            Simulated::choose(frame, "KLVPasswortndern1");
            QCOMPARE(sim.program->ui.offeredTexts.last(), QStringLiteral("7777"));
            QCOMPARE(sim.program->ui.textRequests.last(),
                     QStringLiteral("PIN Code ändern|0000 - 9999 (----=PIN OFF)"));
            // With subType 40, "----" is refused with the range message and the flag stays 1. With
            // 42, it is accepted silently and clears the flag to 0.
            if (subType == 40) {
                QCOMPARE(sim.messages(),
                         QStringList{QStringLiteral("PIN ungültig! Muss im Bereich 0000 - 9999 liegen.\n"
                                                         "Die PIN hat genau vier Ziffern, z. B. 0012 statt 12.")});
                QCOMPARE(sim.eeprom(255, 1922), std::uint8_t(1));
            } else {
                QCOMPARE(sim.messages(), QStringList());
                QCOMPARE(sim.eeprom(255, 1922), std::uint8_t(0));
            }
            // A regular PIN is accepted in both cases: the device password becomes "0815" and the
            // flag is 1 again, even after 42 had switched it off.
            sim.program->ui.texts = {QStringLiteral("0815")};
            Simulated::choose(frame, "KLVPasswortndern1");
            QCOMPARE(sim.messages().last(), QStringLiteral("PIN gesetzt"));
            QCOMPARE(sim.pty.withDevice([&](auto&) { return sim.state->password; }), std::string("0815"));
            QCOMPARE(sim.eeprom(255, 1922), std::uint8_t(1));
        }
    }

    // Head data: the footer-text dialog on the checked device's port, then the window is closed.
    void headDataOfKlv() {
        Simulated sim(Family::KLV, QStringLiteral("KLV"));
        QStringList dialogs;
        bool portOpen = false;
        // While the head-data dialog is open, this checks that the KLV read-out window exists and
        // that its port can be initialised. The dialog is then rejected, after which the window
        // must be gone.
        sim.readoutUi.dialogAction = [&](QDialog& d) {
            dialogs << QLatin1String(d.metaObject()->className());
            portOpen = frmKLV_ZimbaAuslesen && frmKLV_ZimbaAuslesen->IrPort1.Initialisieren();
            return int(QDialog::Rejected);
        };
        TFrame_all* frame = sim.frame(G::dtKLV);
        Simulated::choose(frame, "N11");
        QCOMPARE(dialogs, QStringList{QStringLiteral("Tfrm_Kopfdaten")});
        QVERIFY(portOpen);
        QVERIFY(frmKLV_ZimbaAuslesen.isNull());
    }

    // While the read-out window is open (behind the main window) it holds the port: the head data says so and
    // brings the window forward instead of failing on the port; once it is closed the head data opens.
    void headDataWhileTheReadoutWindowHoldsThePort() {
        Simulated sim(Family::KLV, QStringLiteral("KLV"));
        QStringList dialogs;
        sim.readoutUi.dialogAction = [&](QDialog& d) {
            dialogs << QLatin1String(d.metaObject()->className());
            return int(QDialog::Rejected);
        };
        TFrame_all* frame = sim.frame(G::dtKLV);
        // The read-out button leaves its window open. It is held in a QPointer so its deletion
        // after close can be observed.
        frame->SpeedButton2->click();
        QPointer<QWidget> readout = frame->readoutWindow();
        QVERIFY(readout);
        sim.messages().clear();
        // With the window holding the port, head data opens no dialog, shows the one message and
        // leaves the window visible.
        Simulated::choose(frame, "N11");
        QCOMPARE(dialogs, QStringList());
        QCOMPARE(sim.messages(), QStringList{QStringLiteral("Die Schnittstelle wird vom geöffneten Auslesefenster "
                                                            "benutzt. Bitte schließen Sie zuerst das "
                                                            "Auslesefenster.")});
        QVERIFY(readout->isVisible());
        // QTRY_VERIFY keeps the event loop running until the window is deleted, and fails after
        // its timeout if it never is. Head data can then open its dialog.
        readout->close();
        QTRY_VERIFY(readout.isNull());
        Simulated::choose(frame, "N11");
        QCOMPARE(dialogs, QStringList{QStringLiteral("Tfrm_Kopfdaten")});
    }

    // The Tollex settings windows open from their entries by the device's generation, on the open port of the
    // checked device's read-out window.
    void tollexSettingsWindows() {
        // Tollex1 has its own menu window and head-data entry. Tollex2 has neither head data nor
        // Tfrm_Tollex_Menue, and opens Tfrm_Tollex_Menu2 instead.
        for (const auto& [family, entries, expected] :
             {std::tuple{Family::Tollex1, QStringList{"erstelleMen1", "N11", "programmierteMessungen1"},
                         QStringList{"Tfrm_Tollex_Menue", "Tfrm_Tollex_Kopfdaten",
                                     "Tfrm_Tollex_ProgrammierteMessungen"}},
              std::tuple{Family::Tollex2, QStringList{"erstelleMen1", "programmierteMessungen1"},
                         QStringList{"Tfrm_Tollex_Menu2", "Tfrm_Tollex_ProgrammierteMessungen"}}}) {
            Simulated sim(family, QStringLiteral("TOLLEX"));
            QStringList dialogs;
            // portOpen starts true and is combined with each dialog's check, so one dialog without
            // a window or an open port leaves it false for the whole family.
            bool portOpen = true;
            sim.readoutUi.dialogAction = [&](QDialog& d) {
                dialogs << QLatin1String(d.metaObject()->className());
                portOpen = portOpen && frm_Tollex_Auslesen && frm_Tollex_Auslesen->IrPort1.Initialisieren();
                return int(QDialog::Rejected);
            };
            TFrame_all* frame = sim.frame(G::dtTOLLEX);
            for (const QString& entry : entries)
                Simulated::choose(frame, entry.toLatin1().constData());
            QCOMPARE(dialogs, expected);
            QVERIFY(portOpen);
            QCOMPARE(sim.readoutUi.messages, QStringList());
        }
    }

    // Service switches of the Vortan: the byte (or the factor) in EEPROM bank 255, then a restart.
    void serviceSwitches() {
        Simulated sim(Family::Vortan, QStringLiteral("VORTAN"));
        TFrame_all* frame = sim.frame(G::dtVORTAN);
        // The menu is opened once with Shift so the service entries are shown, then hidden before
        // the entries are chosen by name.
        frame->SpeedButton4Click(Qt::ShiftModifier);
        frame->PopupMenu1->hide();
        const struct {
            const char* entry;
            std::uint16_t address;
            std::uint8_t value;
        } cases[] = {{"CheckJustageEIN1", 53429, 1}, {"CheckJustageAUS1", 53429, 0},
                     {"SYSTEMCHECKEIN1", 53430, 1},  {"SYSTEMCHECKAUS1", 53430, 0},
                     {"ServiceDatumEIN1", 3982, 1},  {"ServiceDatumAUS1", 3982, 0}};
        int resets = 0;
        for (const auto& c : cases) {
            sim.pty.withDevice(
                [&](legacy_sim::LegacyDevice& d) { d.eeprom(255, c.address) = c.value ? 0 : 7; });
            Simulated::choose(frame, c.entry);
            QCOMPARE(sim.eeprom(255, c.address), c.value);
            // Every successful switch must add exactly one soft reset, counted in resets across
            // the cases.
            QCOMPARE(sim.pty.withDevice([&](auto&) { return sim.state->softResets; }), ++resets);
        }
        // The factor entry writes the float 1.0 at bank 255, address 53278, and also restarts the
        // device once.
        Simulated::choose(frame, "FaktorfrBetriebsgasmanuellsetzen1");
        QCOMPARE(sim.eepromFloat(255, 53278), 1.0f);
        QCOMPARE(sim.pty.withDevice([&](auto&) { return sim.state->softResets; }), ++resets);
        QCOMPARE(sim.messages().size(), 1); // only the first-start message

        // A refused write shows the entry's text and restarts nothing.
        sim.pty.withDevice([](legacy_sim::LegacyDevice& d) {
            // Command 1 is the write that the test-gas case counts. Returning an empty optional
            // makes the simulator refuse every such write from here on.
            d.setHandler(1, [](legacy_sim::LegacyDevice&, const legacy_sim::Request&) {
                return std::optional<std::string>();
            });
        });
        // The refused write must report the entry's error text and leave the soft-reset count
        // where the successful switches left it.
        sim.messages().clear();
        Simulated::choose(frame, "SYSTEMCHECKEIN1");
        QCOMPARE(sim.messages(), QStringList{QStringLiteral("Fehler beim Aktivieren des Systemtests!")});
        QCOMPARE(sim.pty.withDevice([&](auto&) { return sim.state->softResets; }), resets);
    }

    // The test-gas table lands in EEPROM bank 129; the device leaves data mode also after a failed write.
    void testGasWriter() {
        Simulated sim(Family::Vortan, QStringLiteral("VORTAN"));
        TFrame_all* frame = sim.frame(G::dtVORTAN);
        // Cancel writes nothing.
        sim.program->ui.answers = {false};
        Simulated::choose(frame, "N45KPrfgasKonfigurationinVortanschreiben1");
        QCOMPARE(sim.eeprom(129, 40), std::uint8_t(0));

        // The request log is cleared before the confirmed run, so the count below covers only its
        // writes.
        sim.pty.withDevice([](legacy_sim::LegacyDevice& d) { d.clearRequests(); });
        sim.messages().clear();
        sim.program->ui.answers = {true};
        Simulated::choose(frame, "N45KPrfgasKonfigurationinVortanschreiben1");
        QCOMPARE(sim.messages(),
                 QStringList{QStringLiteral("Konzentrationen erfolgreich im Gerät hinterlegt.")});
        // Four floats are sampled across the table: offsets 40, 13728, 1840 and 4960
        // (600·8+40+120), expected to be 1000, 12, 10 and 60.
        QCOMPARE(sim.eepromFloat(129, 40), 1000.0f);
        QCOMPARE(sim.eepromFloat(129, 13728), 12.0f);
        QCOMPARE(sim.eepromFloat(129, 1800 + 40), 10.0f);
        QCOMPARE(sim.eepromFloat(129, 600 * 8 + 40 + 120), 60.0f);
        // Counts the command-1 requests whose first payload byte is bank 129. The confirmed run
        // must send exactly 2484 of them and then leave data mode with the progress dialog hidden
        // at 100.
        const auto writes = sim.pty.withDevice([](legacy_sim::LegacyDevice& d) {
            int n = 0;
            for (const auto& r : d.requests())
                n += r.command == 1 && !r.payload.empty() && std::uint8_t(r.payload[0]) == 129;
            return n;
        });
        QCOMPARE(writes, 2484);
        QVERIFY(!sim.pty.withDevice([&](auto&) { return sim.state->dataMode; }));
        QVERIFY(frame->JvProgressDialog1->isHidden());
        QCOMPARE(frame->JvProgressDialog1->value(), 100);

        // The device stops taking writes part-way: the run ends there and still leaves data mode.
        sim.pty.withDevice([](legacy_sim::LegacyDevice& d) {
            // The counter sits in a shared_ptr so that copies of the handler share one count. Each
            // accepted payload is bank, low address byte, high address byte, value: for example,
            // {129, 0xA0, 0x35, v} writes v at 13728. A payload of any other length, or any write
            // after the 100th, is refused.
            auto count = std::make_shared<int>(0);
            d.setHandler(
                1,
                [count](legacy_sim::LegacyDevice& dev,
                        const legacy_sim::Request& r) -> std::optional<std::string> {
                    if (r.payload.size() != 4 || ++*count > 100)
                        return std::nullopt;
                    dev.eeprom(std::uint8_t(r.payload[0]),
                               std::uint16_t(std::uint8_t(r.payload[1]) | std::uint8_t(r.payload[2]) << 8)) =
                        std::uint8_t(r.payload[3]);
                    return std::string();
                });
            // Offset 13728 is set to 0 first. Because the run is cut off after 100 writes, it must
            // still be 0 when the run ends, along with the error message and data mode switched
            // off.
            d.eeprom(129, 13728) = 0;
        });
        sim.messages().clear();
        sim.program->ui.answers = {true};
        Simulated::choose(frame, "N45KPrfgasKonfigurationinVortanschreiben1");
        QCOMPARE(sim.messages(), QStringList{QStringLiteral(
                                     "Fehler beim übertragen der Daten!!! Bitte den Vorgang wiederholen.")});
        QVERIFY(!sim.pty.withDevice([&](auto&) { return sim.state->dataMode; }));
        QCOMPARE(sim.eeprom(129, 13728), std::uint8_t(0));
        QVERIFY(frame->JvProgressDialog1->isHidden());

        // Another device in the Vortan frame gets no question and no value.
        Simulated pelkin(Family::Pelkin, QStringLiteral("VORTAN"));
        frame = pelkin.frame(G::dtVORTAN);
        pelkin.messages().clear();
        Simulated::choose(frame, "N45KPrfgasKonfigurationinVortanschreiben1");
        QCOMPARE(pelkin.messages(), QStringList{QStringLiteral("Gerät ist kein Vortan")});
        QVERIFY(pelkin.program->ui.questions.isEmpty());
        QCOMPARE(pelkin.eeprom(129, 40), std::uint8_t(0));
    }

    // The Tollex's hidden service buttons: shown by Shift, the current measurement back into the read-out
    // table.
    void tollexServiceButtons() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        registerFamilyReadouts(p.readouts);
        // The stored Tollex measurement with serial "22XX0007" becomes the frame's current
        // measurement, which Button2 later copies.
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("22XX0007"));
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame->Button2->isHidden());
        // Shift shows Button2 and Button3. Button2 adds one record to the read-out table, and
        // last() moves the table's cursor onto that record so value() reads it.
        frame->SpeedButton4Click(Qt::ShiftModifier);
        frame->PopupMenu1->hide();
        QVERIFY(!frame->Button2->isHidden() && !frame->Button3->isHidden());
        const int before = p.dm->Readout.Messungen.recordCount();
        frame->Button2->click();
        MemTable& messungen = p.dm->Readout.Messungen;
        QCOMPARE(messungen.recordCount(), before + 1);
        messungen.last();
        QCOMPARE(messungen.value(QStringLiteral("SerialNo")).toString(), QStringLiteral("22XX0007"));
        // A plain opening of the menu hides both buttons again.
        frame->SpeedButton4Click(Qt::NoModifier);
        frame->PopupMenu1->hide();
        QVERIFY(frame->Button2->isHidden() && frame->Button3->isHidden());
    }

    // The Sorik's adjustment menu: without a sensor file one disabled entry says so; with the file that
    // mx9-sensorfile made from plain definitions it lists their sensors, and a sensor's entry adjusts the
    // simulated Sorik through the adjustment window's buttons and stores the record.
    void sorikAdjustmentWithASensorFileMadeByTheTool() {
        Simulated sim(Family::Sorik, QStringLiteral("SORIK"), [](legacy_sim::LegacyDevice& d) {
            legacy_sim::loadFamily(d, Family::Sorik);
            d.eeprom(0, 68) = 0x0B; // the sensors the definition's KONFBYTE asks for
        });
        TFrame_all* frame = sim.frame(G::dtSORIK);
        // The Justage action carries a submenu. Its entries are built only when the submenu opens,
        // so the entries lambda pops it up, reads each text with " (disabled)" added for disabled
        // actions, and hides it again.
        QMenu* justage = frame->PopupMenu1->findChild<QAction*>(QStringLiteral("Justage"))->menu();
        QVERIFY(justage);
        const auto entries = [justage] {
            justage->popup(QPoint(0, 0)); // the menu fills itself as it opens
            QStringList texts;
            for (QAction* a : justage->actions())
                texts << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
            justage->hide();
            return texts;
        };
        QCOMPARE(entries(), QStringList{QStringLiteral("Keine Sensordatei SENSOR.DAT gefunden (disabled)")});

        QTemporaryDir plainDir;
        const QString plain = plainDir.filePath(QStringLiteral("sensoren.ini"));
        QVERIFY(sorikfile::writePlainDefinitions(plain));
        // SENSOR.DAT is written into the program's settings folder, where the menu found no file
        // before.
        const QString sensorDat = QDir(AppFolders::settingsFolder()).filePath(QStringLiteral("SENSOR.DAT"));
        const auto sensorfile = &sorikfile::runTool;
        // runTool returns the exit code and the output. Scrambling prints the sensor names, and
        // the written file must not contain the plain "KANAL" text.
        QCOMPARE(sensorfile(QStringLiteral("scramble"), plain, sensorDat),
                 std::pair(0, QStringLiteral("Testsensor EX\n")));
        {
            QFile dat(sensorDat);
            QVERIFY(dat.open(QIODevice::ReadOnly));
            QVERIFY(!dat.readAll().contains("KANAL")); // scrambled, no plain text on disk
        }
        QCOMPARE(entries(), QStringList{QStringLiteral("Testsensor EX")});
        // And back: the plain definitions byte for byte.
        const QString back = plainDir.filePath(QStringLiteral("back.ini"));
        // Descrambling the file must give back the plain definitions byte for byte.
        QCOMPARE(sensorfile(QStringLiteral("descramble"), sensorDat, back).first, 0);
        {
            QFile a(plain), b(back);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QCOMPARE(b.readAll(), a.readAll());
        }

        // Sets the simulated channel 9 to an AD value and a measured value. The window is given
        // 200 and 0.04 before zero, then 2000 and 48.5 before gain.
        const auto device = [&sim](int ad, float value) {
            sim.pty.withDevice([&](legacy_sim::LegacyDevice&) {
                sim.state->adValues[9] = static_cast<std::uint16_t>(ad);
                sim.state->measuredValues[9] = value;
            });
        };
        QStringList steps;
        // Only the adjustment window is driven; any other dialog is rejected. reached waits up to
        // 20 seconds for each condition and records the step only if it is met, so a stalled step
        // shows in the step list compared below.
        sim.readoutUi.dialogAction = [&](QDialog& d) {
            auto* w = qobject_cast<TFrm_Sorik_Sensorabgleich*>(&d);
            if (!w)
                return int(QDialog::Rejected);
            const auto reached = [&](const QString& step, const std::function<bool()>& done) {
                if (QTest::qWaitFor(done, 20000))
                    steps << step;
            };
            device(200, 0.04f);
            w->show();
            reached(QStringLiteral("set up"), [&] {
                return w->EditSerNr->text() == QLatin1String("20S001") && w->ButtonZero->isEnabled();
            });
            // Records the sensor name and the instruction text shown after set-up. Expected here:
            // "Testsensor EX" and "Frischluft anlegen".
            steps << w->EditSensor->text() + QLatin1Char('|') + w->Memo1->toPlainText();
            w->ButtonZero->click();
            reached(QStringLiteral("zero"), [&] { return w->CheckBox1->isChecked(); });
            device(2000, 48.5f);
            w->ButtonGain->click();
            reached(QStringLiteral("gain"), [&] { return w->CheckBox2->isChecked() && w->ButtonSave->isEnabled(); });
            w->ButtonSave->click();
            reached(QStringLiteral("saved"), [&] { return !w->ButtonSave->isEnabled(); });
            w->BitBtn1->click();
            reached(QStringLiteral("closed"), [&] { return !w->isVisible(); });
            return int(QDialog::Accepted);
        };
        justage->popup(QPoint(0, 0));
        // value(0) yields null if the popped-up submenu has no entries, and QVERIFY then stops the
        // case.
        QAction* sensor = justage->actions().value(0);
        QVERIFY(sensor);
        sensor->trigger();
        justage->hide();
        QCOMPARE(steps, (QStringList{QStringLiteral("set up"), QStringLiteral("Testsensor EX|Frischluft anlegen"),
                                     QStringLiteral("zero"), QStringLiteral("gain"), QStringLiteral("saved"),
                                     QStringLiteral("closed")}));
        QCOMPARE(sim.readoutUi.messages, QStringList());
        // The device must record one stored adjustment on channel 9. The Data row must hold the
        // serial, "Justage" plus the sensor name, the zero value 0.04, 50.0 and the gain value
        // 48.5.
        QCOMPARE(sim.pty.withDevice([&](auto&) { return sim.state->adjustmentsStored[9]; }), 1);
        QSqlQuery q(sim.program->dm->UniConnection1());
        QVERIFY(q.exec(QStringLiteral("SELECT SerialNo, MenuName, Result2, Result4, Result5 FROM Data")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("20S001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("JustageTestsensor EX"));
        QCOMPARE(q.value(2).toDouble(), 0.04);
        QCOMPARE(q.value(3).toDouble(), 50.0);
        QCOMPARE(q.value(4).toDouble(), 48.5);

        // Definitions without any sensor: the tool refuses them; a file that holds none says so in the menu.
        QFile empty(plain);
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.write("KANAL=9\r\n");
        empty.close();
        QCOMPARE(sensorfile(QStringLiteral("scramble"), plain, sensorDat).first, 1);
        QCOMPARE(entries(), QStringList{QStringLiteral("Testsensor EX")}); // the file is unchanged
        QFile dat(sensorDat);
        // An empty SENSOR.DAT gives its own disabled entry, different from the text for a missing
        // file.
        QVERIFY(dat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dat.close();
        QCOMPARE(entries(), QStringList{QStringLiteral("SENSOR.DAT enthält keine Sensoren (disabled)")});
    }

    // The details page lists the current measurement's results with the texts of coded values, in the
    // language shown.
    void resultListOnTheDetailsPage() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        QSqlQuery q(p.dm->UniConnection1());
        // One Tollex row holds the coded value 7 under "Rohr", -1000 under "Druck" and 3 under the
        // name "---".
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO Data (Type, SerialNo, SW_version, MenuNumber, ResultName9, Result9, "
                           "ResultName10, Result10, ResultName11, Result11) VALUES ('Tollex', '22XX0001', "
                           "'60010105', 6, 'Rohr', 7, 'Druck', -1000, '---', 3)")));
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QTableWidget* list = frame->ValueListEditor1;
        // The row count is polled, so the list may fill after the click returns. The value 7 must
        // show as "PE 100 SDR 11", and -1000 as "Nicht durchgeführt".
        QTRY_COMPARE(list->rowCount(), 4);
        QCOMPARE(list->item(2, 0)->text(), QStringLiteral("Rohr"));
        QCOMPARE(list->item(2, 1)->text(), QStringLiteral("PE 100 SDR 11"));
        QCOMPARE(list->item(3, 1)->text(), QStringLiteral("Nicht durchgeführt"));

        // Coded results of a KLV edition and of the Swiss Tollex, in English.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Data")));
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO Data (Type, SerialNo, SW_version, MenuNumber, ResultName9, Result9, "
                           "ResultName10, Result10) VALUES ('KLV', 'XXG00001', '60030101', 117, 'A', 1, 'B', 1)")));
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO Data (Type, SerialNo, SW_version, MenuNumber, ResultName28, Result28, "
                           "ResultName29, Result29) VALUES ('Tollex', 'CH220001', '60010101', 4, 'C', 2, 'D', 3)")));
        // Language 3 also changes the number format: the KLV row must show "Yes" and "1.00", and
        // the Swiss Tollex row "external" and "Yes".
        p.window->ChangeLanguage(3); // as the language menu changes it: texts and the form of numbers
        for (const auto& [family, texts] :
             {std::pair{G::dtKLV, QStringList{"Yes", "1.00"}}, {G::dtTOLLEX, QStringList{"external", "Yes"}}}) {
            p.click(family);
            QTableWidget* shown = qobject_cast<TFrame_all*>(p.window->currentFrame())->ValueListEditor1;
            QTRY_COMPARE(shown->rowCount(), 4);
            QCOMPARE((QStringList{shown->item(2, 1)->text(), shown->item(3, 1)->text()}), texts);
        }
        // The language is set back to 1 at the end.
        p.window->ChangeLanguage(1);
    }
};

// Creates the application object and runs every private slot of DeviceMenuTest.
QTEST_MAIN(DeviceMenuTest)
#include "qt_device_menu.moc"
