#pragma once

#include "SerialChannel.h"

namespace dvx::com::irbt {

// A serial port used as the system has it configured, for a device or cable that speaks the framed
// protocol on a plain serial line.
class PhysSerialLayer : public SerialChannel {
public:
    explicit PhysSerialLayer(const std::string& portName);

    void physSend(std::vector<std::uint8_t>* data) override;
    // False (with an "ERROR" line) when the port cannot be opened or configured.
    bool connect() override;
};

} // namespace dvx::com::irbt
