// A Sorik read-out started from the device frame: the simulated device on a pseudo-terminal, the program's
// own database, the offscreen platform.
#include "MainWindowTestSupport.h"
#include "SimulatedSorik.h"

#include "DataGrid.h"
#include "FamilyReadouts.h"
#include "IniFile.h"
#include "ReadoutTestSupport.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TfrmAuswahlPanel.h"
#include "Tfrm_Sorik_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"
#include "TfrmKLV_ZimbaAuslesen.h"

#include "device_commands.h"
#include "families.h"
#include "klv_memories.h"
#include "pty_device.h"
#include "r593_devices.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>

using G = TVkxDeviceType_general;

class ReadoutDispatchTest : public QObject {
    Q_OBJECT
private slots:
    void sorikReadoutIsSavedAndListed() {
        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        // Only the device's first measurement (number 1) is in its memory.
        legacy_sim::placeSorikChain(device, 0, legacy_sim::kGen1ChainStart, {legacy_sim::sorikMeasurements().front()});
        SimulatedSorik sim(device);
        ProgramUnderTest& p = *sim.program;
        readouttest::FakeReadoutUi& readoutUi = sim.readoutUi;
        QSqlQuery(p.dm->UniConnection1()).exec(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
        readoutUi.dialogAction = [](QDialog& d) {
            DataGrid* grid = static_cast<TfrmAuswahlPanel&>(d).frame()->DBGrid1;
            grid->setCurrentIndex(grid->model()->index(0, 0));
            d.accept();
            return d.result();
        };

        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QVERIFY(frame->SpeedButton2->isEnabled());
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 0);
        frame->SpeedButton2->click();
        QPointer<Tfrm_Sorik_Auslesen> window = qobject_cast<Tfrm_Sorik_Auslesen*>(frame->readoutWindow());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(readoutUi.errors, QStringList());
        QCOMPARE(readoutUi.messages, QStringList{QStringLiteral("Auslesen beendet!")});
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);

        window->CheckBox1->setChecked(true);
        window->CheckBox1Click();
        window->BitBtn1->click();
        QCOMPARE(readoutUi.errors, QStringList());
        // The list shows the stored measurement while the window is still open.
        QVERIFY(window);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);
        window->close();
        QTRY_VERIFY(window.isNull());

        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);
        const QSqlRecord row = p.window->Daten()->record(frame->DBGrid1->currentSourceRow());
        QCOMPARE(row.value(QStringLiteral("Type")).toString(), QStringLiteral("Sorik"));
        QCOMPARE(row.value(QStringLiteral("SerNoMeas")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("Name")).toString(), QStringLiteral("Muster"));
        QVERIFY(!row.value(QStringLiteral("MeasuredData0")).toByteArray().isEmpty());
    }

    // A read that ends in a transfer error names the port in its message, and the read-out window is in front
    // afterwards, not the main window that the closing message box handed the focus back to.
    void transferErrorKeepsTheReadoutWindowInFront() {
        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        for (int attempt = 0; attempt < readouttest::kAttempts; ++attempt)
            device.queueFault({legacy_sim::Fault::Silence});
        SimulatedSorik sim(device);
        ProgramUnderTest& p = *sim.program;
        p.window->show();
        QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
        sim.readoutUi.afterMessage = [&p](const QString&) {
            p.window->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), p.window.get());
        };
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->SpeedButton2->click();
        QPointer<QWidget> window = frame->readoutWindow();
        QVERIFY(window);
        QCOMPARE(sim.readoutUi.messages,
                 QStringList{QStringLiteral("IR-Kommunikationsfehler!\nSchnittstelle: ") +
                             QString::fromStdString(sim.pty.slavePath())});
        QVERIFY(window->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // The device check asks the device on the Sorik window's port for its type.
    void sorikDeviceCheck() {
        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        SimulatedSorik sim(device);
        ProgramUnderTest& p = *sim.program;
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        bool ran = false;
        QVERIFY(frame->withCheckedDevice([&ran](QWidget&) { ran = true; }));
        QVERIFY(ran);
        QCOMPARE(p.ui.messages.size(), 1); // only the first-start message
    }

    // The KLV frame's read button asks the device's type through the KLV window's port: a pressure tester of
    // sub type 61 is read by the R593 window on the same port, any other sub type by the KLV window.
    void klvReadoutFollowsTheSubType() {
        const struct {
            const char* name;
            bool subType61;
        } cases[] = {{"sub type 61", true}, {"sub type 3", false}};
        for (const auto& c : cases) {
            legacy_sim::LegacyDevice device;
            auto state = legacy_sim::installCommands(device);
            if (c.subType61) {
                // The identification tells sub type 61 by a software version beginning "2705".
                legacy_sim::R593Personality klv61 = legacy_sim::r593Personality(legacy_sim::R593Family::KLV61);
                klv61.version = "27050101";
                legacy_sim::loadR593(device, klv61);
            }
            else
                legacy_sim::loadKlvDevice(device, legacy_sim::klvDevice(3));
            legacy_sim::PtyDevice pty(device, 115200);
            QTemporaryDir root;
            ProgramUnderTest p(root.path());
            readouttest::FakeReadoutUi readoutUi;
            registerFamilyReadouts(p.readouts, &readoutUi);
            readouttest::writePortSection(p.dm->IniDateiFileName, QStringLiteral("KLV"), pty);

            p.click(G::dtKLV);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            frame->SpeedButton2->click();
            QPointer<QWidget> window = frame->readoutWindow();
            QVERIFY2(window, qPrintable(QString::fromLatin1(c.name) + QStringLiteral(" ui=[") + p.ui.messages.join(u'|') + QStringLiteral("] ro=[") + readoutUi.messages.join(u'|') + readoutUi.errors.join(u'|') + u']'));
            QCOMPARE(bool(qobject_cast<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen*>(window.data())), c.subType61);
            QCOMPARE(bool(qobject_cast<TfrmKLV_ZimbaAuslesen*>(window.data())), !c.subType61);
            QVERIFY(window->isVisible());
            QCOMPARE(readoutUi.errors, QStringList());
            QCOMPARE(readoutUi.messages, QStringList{QStringLiteral("Auslesen beendet!")});
            QVERIFY2(p.dm->Readout.Messungen.recordCount() > 0, c.name);
            window->close();
            QTRY_VERIFY(window.isNull());
        }
    }
};

QTEST_MAIN(ReadoutDispatchTest)
#include "qt_readout_dispatch.moc"
