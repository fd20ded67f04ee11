#pragma once
// Two simulated Vortans on two pseudo-terminals (a methane and a propane device by default), and a port that
// can be put in front of either, as a technician holds one device and then the other to the infrared head.
#include "device_commands.h"
#include "legacy_device.h"
#include "pty_device.h"
#include "recording_host.h"
#include "vortan_setup.h"

#include <irport.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace vortantest {

struct SimVortan {
    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    std::unique_ptr<legacy_sim::PtyDevice> line;

    void load(const legacy_sim::VortanSetupPersonality& p) {
        line.reset();
        device = legacy_sim::LegacyDevice();
        state = legacy_sim::installCommands(device);
        legacy_sim::loadVortanSetup(device, p);
        line = std::make_unique<legacy_sim::PtyDevice>(device, 115200);
    }
    template <class F> auto with(F f) { return line->withDevice(f); }
    std::string config(bool second = false) {
        return with(
            [second](legacy_sim::LegacyDevice& d) { return legacy_sim::vortanConfigImage(d, second); });
    }
    std::uint8_t eeprom(std::uint8_t bank, std::uint16_t address) {
        return with([=](legacy_sim::LegacyDevice& d) { return d.eeprom(bank, address); });
    }
    int requestsOf(std::uint8_t command) {
        return with([command](legacy_sim::LegacyDevice& d) {
            int n = 0;
            for (const auto& r : d.requests())
                n += r.command == command;
            return n;
        });
    }
};

// The single at configuration address `address` of an image (index 0 = address 1).
inline float realAt(const std::string& image, int address) {
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 8 | static_cast<unsigned char>(image[std::size_t(address - 1 + k)]);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Addresses (1-based) where two images differ.
inline std::set<int> diff(const std::string& a, const std::string& b) {
    std::set<int> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            out.insert(int(i) + 1);
    return out;
}

// The byte addresses of a field of `width` bytes from `address` on.
inline std::set<int> span(int address, int width) {
    std::set<int> out;
    for (int k = 0; k < width; ++k)
        out.insert(address + k);
    return out;
}

class Head {
public:
    Head() : port(host) {}
    // Puts a device in front of the head: the port is opened on its line.
    void hold(SimVortan& v) {
        port.set_Initialisieren(false);
        port.set_Port(v.line->slavePath());
        port.set_Baudrate("9600");
        port.set_Datenbits("8");
        port.set_Parity("keine");
        port.set_Stopbits("1");
        port.set_max_Zeit_Pro_Versuch(1000);
        port.set_Zeit_pro_Zeichen(30);
        port.set_max_Versuche(2);
        port.set_Initialisieren(true);
    }
    RecordingHost host;
    TIrPort port;
};

} // namespace vortantest
