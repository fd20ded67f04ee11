// The bus scan: resets every device on the bus and gives each one that answers on the scan address a bus
// address of its own, counting up from 10.
#pragma once

#include "ModbusTransmitter.h"

#include <libDVX.h>

#include <vector>

namespace dvx::com::modbus {

class ModbusDiscover {
public:
    static constexpr unsigned firstAddress = 10;
    static constexpr unsigned lastAddress = 240;
    static constexpr unsigned resetSettleMs = 1000;
    // Cycles that may fail with a garbled answer (collisions, noise) before the scan gives up on the bus.
    static constexpr unsigned maxFailedCycles = 10;

    explicit ModbusDiscover(ModbusTransmitter* transmitter) : transmitter(transmitter) {}
    virtual ~ModbusDiscover() = default;

    // Blocks for the whole scan and returns the devices in the order found. A device's error answer or a
    // failed channel leaves as its modbus_error.
    std::vector<dvx_link_modbus_device_t> discover(unsigned int maximum);

private:
    ModbusTransmitter* transmitter;
};

} // namespace dvx::com::modbus
