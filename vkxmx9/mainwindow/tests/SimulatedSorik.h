#pragma once
// A simulated Sorik on a pseudo-terminal and the program set up to read it through its Sorik window.
#include "MainWindowTestSupport.h"

#include "FamilyReadouts.h"
#include "IniFile.h"
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"

#include "DataGrid.h"
#include "TFrame_all.h"
#include "TfrmAuswahlPanel.h"
#include "Tfrm_Sorik_Auslesen.h"

#include "device_commands.h"
#include "families.h"
#include "pty_device.h"

#include <QDir>
#include <QPointer>
#include <QToolButton>

#include <functional>

// A Sorik whose memory holds only its first measurement (number 1).
struct SorikWithItsFirstMeasurement {
    SorikWithItsFirstMeasurement() : state(legacy_sim::installCommands(device)) {
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        legacy_sim::placeSorikChain(device, 0, legacy_sim::kGen1ChainStart,
                                    {legacy_sim::sorikMeasurements().front()});
    }
    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
};

struct SimulatedSorik {
    // prepare: runs on the settings folder before the program starts (to point SET.INI at a server).
    explicit SimulatedSorik(legacy_sim::LegacyDevice& device,
                            const std::function<void(const QString&)>& prepare = {})
        : pty(device, 115200) {
        if (prepare) {
            const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
            QDir().mkpath(settings);
            prepare(settings);
        }
        program = std::make_unique<ProgramUnderTest>(root.path());
        registerFamilyReadouts(program->readouts, &readoutUi);
        // Reply waits that a simulator sharing a loaded machine with the program can keep.
        readouttest::writePortSection(program->dm->IniDateiFileName, QStringLiteral("SORIK"), pty);
    }

    // Reads the device through the Sorik frame's read-out button, the list's first address chosen for the
    // measurements; the read-out window, null when the frame or the window did not come.
    QPointer<Tfrm_Sorik_Auslesen> readForTheFirstAddress() {
        readoutUi.dialogAction = [](QDialog& d) {
            DataGrid* grid = static_cast<TfrmAuswahlPanel&>(d).frame()->DBGrid1;
            grid->setCurrentIndex(grid->model()->index(0, 0));
            d.accept();
            return d.result();
        };
        program->click(TVkxDeviceType_general::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(program->window->currentFrame());
        if (!frame)
            return nullptr;
        frame->SpeedButton2->click();
        return qobject_cast<Tfrm_Sorik_Auslesen*>(frame->readoutWindow());
    }

    QTemporaryDir root;
    legacy_sim::PtyDevice pty;
    readouttest::FakeReadoutUi readoutUi;
    std::unique_ptr<ProgramUnderTest> program;
};
