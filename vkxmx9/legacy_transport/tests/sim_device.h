#pragma once
// A simulated device reached in-process through a USB converter of the fake FTDI backend, on a virtual clock:
// the transport runs its real exchange code, and the test sees every request the device received.
#include "device_commands.h"
#include "fake_ftdi.h"
#include "irport.h"
#include "legacy_device.h"
#include "recording_host.h"

#include <memory>
#include <vector>

// Also records the busy cursor.
class CursorHost : public RecordingHost {
public:
    CursorHost() : RecordingHost(true) {}
    void busyCursor(bool on) override { cursor.push_back(on); }
    std::vector<bool> cursor;
};

struct SimDevice {
    CursorHost host;
    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state = legacy_sim::installCommands(device);
    std::shared_ptr<legacy_sim::FakeFtdi> fake =
        std::make_shared<legacy_sim::FakeFtdi>([this] { return host.nowMs(); });
    TIrPort port{host, fake};

    // The device sits behind a USB converter; another port name adds an adapter of that description.
    explicit SimDevice(const std::string& portName = TIrPort::kUsbConverter) {
        fake->add({TIrPort::kUsbConverter, "CV000001", &device});
        if (portName != TIrPort::kUsbConverter)
            fake->add({portName, "AD000001", &device});
        port.set_Port(portName);
        port.set_Baudrate("115200");
        port.set_max_Zeit_Pro_Versuch(200);
        port.set_Zeit_pro_Zeichen(20);
        port.set_max_Versuche(3);
        port.set_Initialisieren(true);
    }
    const std::vector<legacy_sim::Request>& requests() const { return device.requests(); }
    // Payloads of the requests with the given command.
    std::vector<std::string> payloads(std::uint8_t command) const {
        std::vector<std::string> out;
        for (const auto& r : device.requests())
            if (r.command == command)
                out.push_back(r.payload);
        return out;
    }
};

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}
