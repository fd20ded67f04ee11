#pragma once
// A simulated Sorik on a pseudo-terminal and the program set up to read it through its Sorik window.
#include "MainWindowTestSupport.h"

#include "FamilyReadouts.h"
#include "IniFile.h"
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"

#include "pty_device.h"

#include <QDir>

#include <functional>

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

    QTemporaryDir root;
    legacy_sim::PtyDevice pty;
    readouttest::FakeReadoutUi readoutUi;
    std::unique_ptr<ProgramUnderTest> program;
};
