#pragma once
// A simulated Sorik on a pseudo-terminal and the program set up to read it through its Sorik window.
#include "MainWindowTestSupport.h"

#include "FamilyReadouts.h"
#include "IniFile.h"
#include "ReadoutTestSupport.h"

#include "pty_device.h"

struct SimulatedSorik {
    explicit SimulatedSorik(legacy_sim::LegacyDevice& device) : pty(device, 115200) {
        program = std::make_unique<ProgramUnderTest>(root.path());
        registerFamilyReadouts(program->readouts, &readoutUi);
        IniFile ini(program->dm->IniDateiFileName);
        ini.writeString(QStringLiteral("SORIK"), QStringLiteral("Port"), QString::fromStdString(pty.slavePath()));
        ini.writeInteger(QStringLiteral("SORIK"), QStringLiteral("Vers"), 2);
        ini.writeInteger(QStringLiteral("SORIK"), QStringLiteral("ZeitPV"), 150);
    }

    QTemporaryDir root;
    legacy_sim::PtyDevice pty;
    readouttest::FakeReadoutUi readoutUi;
    std::unique_ptr<ProgramUnderTest> program;
};
