#pragma once

#include "ModbusPhys.h"

#include <array>

class LinkDevice;

namespace dvx::com::modbus {

// The RS485 channel of a link adapter, read by a thread of its own. The adapter is not owned.
class ModbusPhysLink : public ModbusPhys {
public:
    explicit ModbusPhysLink(LinkDevice* adapter) : adapter(adapter) {}
    ~ModbusPhysLink() override;

    // Sends the bytes; an adapter failure is logged and reported to the receiver as ERROR_SEND.
    void write(std::shared_ptr<PhysFrame> frame) override;

protected:
    bool physConnect() override;
    void physInterrupt() override;

private:
    static constexpr unsigned readLength = 512;
    static constexpr unsigned readTimeoutMs = 500;

    void physReceiving();

    boost::thread readThread;
    LinkDevice* adapter;
    std::array<std::uint8_t, readLength> buffer{};
};

} // namespace dvx::com::modbus
