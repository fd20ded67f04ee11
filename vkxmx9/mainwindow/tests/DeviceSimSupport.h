#pragma once
// The program with its read-out windows and a family's simulated device on a pseudo-terminal named as the
// family's port, for tests that work through the device frame.
#include "MainWindowTestSupport.h"

#include "FamilyReadouts.h"
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "TFrame_all.h"

#include "device_commands.h"
#include "families.h"
#include "pty_device.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>

namespace devicesim {

using G = TVkxDeviceType_general;
using legacy_sim::Family;

// Puts a measurement memory into a simulated device.
using MemoryLoader = std::function<void(legacy_sim::LegacyDevice&)>;

// A simulated device of a family, set up before its line runs: the family's personality, or the given memory.
inline std::shared_ptr<legacy_sim::CommandState> prepared(legacy_sim::LegacyDevice& device, Family family,
                                                          const MemoryLoader& load) {
    auto state = legacy_sim::installCommands(device);
    if (load)
        load(device);
    else
        legacy_sim::loadFamily(device, family);
    return state;
}

// The program with its read-out windows, the family's port on the simulated device.
struct Simulated {
    Simulated(Family family, const QString& section, const MemoryLoader& load = {})
        : state(prepared(device, family, load)), pty(device, 115200) {
        program = std::make_unique<ProgramUnderTest>(root.path());
        registerFamilyReadouts(program->readouts, &readoutUi);
        readouttest::writePortSection(program->dm->IniDateiFileName, section, pty);
    }

    TFrame_all* frame(G family) const {
        program->click(family);
        return qobject_cast<TFrame_all*>(program->window->currentFrame());
    }
    // Chooses a device-menu entry as the user does.
    static void choose(TFrame_all* frame, const char* entry) {
        QAction* a = frame->PopupMenu1->findChild<QAction*>(QLatin1String(entry));
        QVERIFY2(a, entry);
        a->trigger();
    }
    std::uint8_t eeprom(std::uint8_t bank, std::uint16_t address) {
        return pty.withDevice([&](legacy_sim::LegacyDevice& d) { return d.eeprom(bank, address); });
    }
    float eepromFloat(std::uint8_t bank, std::uint16_t address) {
        std::uint32_t bits = 0;
        for (int k = 3; k >= 0; --k)
            bits = bits << 8 | eeprom(bank, static_cast<std::uint16_t>(address + k));
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    std::size_t requestCount() {
        return pty.withDevice([](legacy_sim::LegacyDevice& d) { return d.requests().size(); });
    }
    QStringList& messages() const { return program->ui.messages; }
    // Reads the device with the frame's read-out button and closes the window again; the rows it read, or -1
    // when the read did not finish or the window stayed.
    int readBack(TFrame_all* frame) {
        readoutUi.messages.clear();
        frame->SpeedButton2->click();
        const int rows = program->dm->Readout.Messungen.recordCount();
        QPointer<QWidget> window = frame->readoutWindow();
        // An empty memory adds its own line to the message.
        if (!window || readoutUi.messages.size() != 1 ||
            !readoutUi.messages[0].startsWith(QStringLiteral("Auslesen beendet!")))
            return -1;
        window->close();
        return QTest::qWaitFor([&] { return window.isNull(); }) ? rows : -1;
    }

    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    legacy_sim::PtyDevice pty;
    QTemporaryDir root;
    readouttest::FakeReadoutUi readoutUi;
    std::unique_ptr<ProgramUnderTest> program;
};

} // namespace devicesim
