// Failures of the Modbus transport; each carries only its message text.
#pragma once

#include <stdexcept>
#include <string>

namespace dvx::com::modbus {

class modbus_error : public std::runtime_error {
public:
    explicit modbus_error(const std::string& message) : std::runtime_error(message) {}
};

// A received frame that cannot be a valid answer (too short, another address or function), or a request too
// long.
class modbus_frame_error : public modbus_error {
public:
    using modbus_error::modbus_error;
};

class modbus_crc_error : public modbus_frame_error {
public:
    using modbus_frame_error::modbus_frame_error;
};

// The device answered with the error function.
class modbus_code_error : public modbus_error {
public:
    using modbus_error::modbus_error;
};

class modbus_timeout_error : public modbus_error {
public:
    using modbus_error::modbus_error;
};

} // namespace dvx::com::modbus
