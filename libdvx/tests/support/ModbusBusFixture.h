#pragma once

#include "ModbusPtyPhys.h"
#include "com/modbus/ModbusTransmitter.h"

#include "modbus_bus.h"
#include "pty_line.h"

#include <chrono>
#include <memory>
#include <optional>

namespace dvxtest {

// A DVX device for the simulated bus, with a flash file, sensor values and a calibration.
inline modbus_sim::Device modbusDevice(std::uint8_t address, std::uint64_t cpu) {
    modbus_sim::Device d;
    d.cpu = cpu;
    d.type = 100;
    d.serial = static_cast<std::uint32_t>(cpu & 0xFFFF);
    d.version = 3;
    d.extra = 0xBEEF;
    d.address = address;
    d.files[3] = {'c', 'f', 'g'};
    d.adc[1] = {0x01, 0x02};
    d.meas[1] = {0x11, 0x12, 0x13};
    d.senseState = {0xA1, 0xA2};
    d.powerInfo = {0x50, 0x51, 0x52};
    d.channelInfo[0x0102] = {'C', 'O'};
    d.offsetGain[1] = {2.0f, 0.5f};
    return d;
}

// The simulated bus behind a pseudo-terminal, and the library's transmitter on the other end.
class ModbusBusFixture {
public:
    explicit ModbusBusFixture(const std::vector<modbus_sim::Device>& devices = {}, unsigned baud = 0) {
        for (const auto& d : devices) {
            bus.add(d);
        }
        line = std::make_unique<modbus_sim::PtyLine>(bus, baud);
        phys = std::make_shared<ModbusPtyPhys>(line->path());
        transmitter = std::make_unique<dvx::com::modbus::ModbusTransmitter>(phys);
    }
    ~ModbusBusFixture() {
        transmitter->interrupt();
        transmitter.reset();
        phys.reset();
        line.reset();
    }
    ModbusBusFixture(const ModbusBusFixture&) = delete;
    ModbusBusFixture& operator=(const ModbusBusFixture&) = delete;

    // Payloads of the DVX requests the bus saw for an address (0: broadcasts), in order.
    std::vector<modbus_sim::Bytes> payloadsTo(std::uint8_t address) {
        std::vector<modbus_sim::Bytes> out;
        for (const auto& seen : bus.requests()) {
            if (seen.bytes.size() >= 5 && seen.bytes[0] == address) {
                out.emplace_back(seen.bytes.begin() + 2, seen.bytes.end() - 2);
            }
        }
        return out;
    }
    // The last request payload for the address that starts with the sub-command.
    std::optional<modbus_sim::Bytes> lastRequest(std::uint8_t address, std::uint8_t sub) {
        std::optional<modbus_sim::Bytes> found;
        for (auto& p : payloadsTo(address)) {
            if (!p.empty() && p[0] == sub) {
                found = p;
            }
        }
        return found;
    }

    modbus_sim::Bus bus;
    std::unique_ptr<modbus_sim::PtyLine> line;
    std::shared_ptr<ModbusPtyPhys> phys;
    std::unique_ptr<dvx::com::modbus::ModbusTransmitter> transmitter;
};

} // namespace dvxtest
