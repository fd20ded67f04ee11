#pragma once
// Settings windows against a simulated Tollex on a pseudo-terminal: the device with its command set, the
// port on the pseudo-terminal, a user interface that records and answers, and a host that records the
// windows' fixed waits instead of spending them.
#include "ReadoutTestSupport.h"

#include "device_commands.h"
#include "families.h"
#include "irport.h"
#include "pty_device.h"
#include "tollex_settings.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace settingstest {

class WaitRecordingHost : public TransportHost {
public:
    void sleepMs(int ms) override {
        waits.push_back(ms);
        QCoreApplication::processEvents();
    }
    std::vector<int> waits;
};

// One memory bank as a map of address to byte, for diffs.
using Bank = std::map<int, int>;

// A simulated device of a family on a pseudo-terminal, with the port opened on it.
class SimDevice {
public:
    explicit SimDevice(legacy_sim::Family family)
        : SimDevice([family](legacy_sim::LegacyDevice& d) { legacy_sim::loadFamily(d, family); }) {}
    explicit SimDevice(const std::function<void(legacy_sim::LegacyDevice&)>& load) {
        state = legacy_sim::installCommands(device);
        load(device);
        pty = std::make_unique<legacy_sim::PtyDevice>(device, 115200);
        port.set_Port(pty->slavePath());
        port.set_Baudrate("9600");
        port.set_Datenbits("8");
        port.set_Parity("keine");
        port.set_Stopbits("1");
        port.set_max_Versuche(2);
        port.set_max_Zeit_Pro_Versuch(1000);
        port.set_Zeit_pro_Zeichen(10);
        port.set_Initialisieren(true);
    }
    ~SimDevice() {
        port.set_Initialisieren(false);
        pty.reset();
    }
    template <class F> auto withDevice(F f) { return pty->withDevice(f); }
    Bank ram(int from, int to) {
        return withDevice([&](legacy_sim::LegacyDevice& d) {
            Bank b;
            for (int a = from; a < to; ++a)
                b[a] = d.ram(0, static_cast<std::uint16_t>(a));
            return b;
        });
    }
    Bank eeprom(std::uint8_t bank, int from, int to) {
        return withDevice([&](legacy_sim::LegacyDevice& d) {
            Bank b;
            for (int a = from; a < to; ++a)
                b[a] = d.eeprom(bank, static_cast<std::uint16_t>(a));
            return b;
        });
    }
    int requests(std::uint8_t command) {
        return withDevice([&](legacy_sim::LegacyDevice& d) {
            int n = 0;
            for (const auto& r : d.requests())
                n += r.command == command;
            return n;
        });
    }
    // From the next one on, the given write command answers `answered` more requests and then none.
    void silenceWritesAfter(std::uint8_t command, int answered) {
        withDevice([&](legacy_sim::LegacyDevice& d) {
            auto count = std::make_shared<int>(0);
            auto last = std::make_shared<std::string>();
            d.setHandler(
                command,
                [count, last, answered, command](legacy_sim::LegacyDevice& dev,
                                                 const legacy_sim::Request& r) -> std::optional<std::string> {
                    if (*count == 0 || r.payload != *last) { // a repeat of the same request is the same write
                        ++*count;
                        *last = r.payload;
                    }
                    if (*count > answered) {
                        dev.queueFault({legacy_sim::Fault::Silence});
                        return std::string();
                    }
                    if (command == 1) {
                        dev.eeprom(
                            static_cast<std::uint8_t>(r.payload[0]),
                            static_cast<std::uint16_t>(static_cast<unsigned char>(r.payload[1]) |
                                                       static_cast<unsigned char>(r.payload[2]) << 8)) =
                            static_cast<std::uint8_t>(r.payload[3]);
                    } else {
                        std::uint32_t flat = (std::uint32_t(static_cast<unsigned char>(r.payload[2])) << 16) |
                                             static_cast<unsigned char>(r.payload[0]) |
                                             static_cast<unsigned char>(r.payload[1]) << 8;
                        for (std::size_t i = 4; i < r.payload.size(); ++i, ++flat)
                            dev.ram(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat)) =
                                static_cast<std::uint8_t>(r.payload[i]);
                    }
                    return std::string();
                });
        });
    }

    // From now on the command answers `answered` more requests as before and then none (a repeat of the
    // same request counts once).
    void silenceAfter(std::uint8_t command, int answered) {
        withDevice([&](legacy_sim::LegacyDevice& d) {
            auto count = std::make_shared<int>(0);
            auto last = std::make_shared<std::string>();
            d.setHandler(command, [count, last, answered, original = d.handler(command)](
                                      legacy_sim::LegacyDevice& dev,
                                      const legacy_sim::Request& r) -> std::optional<std::string> {
                if (*count == 0 || r.payload != *last) {
                    ++*count;
                    *last = r.payload;
                }
                if (*count > answered) {
                    dev.queueFault({legacy_sim::Fault::Silence});
                    return std::string();
                }
                return original(dev, r);
            });
        });
    }

    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    std::unique_ptr<legacy_sim::PtyDevice> pty;
    TIrPort port;
    WaitRecordingHost host;
    readouttest::FakeReadoutUi ui;
};

// A Tollex with its settings memories.
class SimTollex : public SimDevice {
public:
    explicit SimTollex(legacy_sim::Family family)
        : SimDevice([family](legacy_sim::LegacyDevice& d) { legacy_sim::loadTollexSettingsDevice(d, family); }) {}
};

// Addresses whose bytes differ.
inline std::vector<int> changed(const Bank& before, const Bank& after) {
    std::vector<int> out;
    for (const auto& [a, v] : before)
        if (after.at(a) != v)
            out.push_back(a);
    return out;
}

inline std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int a = from; a < to; ++a)
        out.push_back(a);
    return out;
}

} // namespace settingstest
