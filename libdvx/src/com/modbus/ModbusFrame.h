// One Modbus-RTU frame of the DVX bus: address, function code, payload, and its wire form.
#pragma once

#include "ModbusError.h"
#include "PhysFrame.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace dvx::com::modbus {

class ModbusFrame {
public:
    // Largest payload a request may carry (256-byte frame less address, function and CRC).
    static constexpr std::size_t maxPayload = 252;
    static constexpr std::uint8_t functionDvx = 101;
    static constexpr std::uint8_t functionError = 229;
    // The bus scan queries unaddressed devices here; its INFO query carries the complemented CRC.
    static constexpr std::uint8_t scanAddress = 251;

    ModbusFrame() = default;
    ModbusFrame(unsigned char address, unsigned char command) : address(address), command(command) {}
    virtual ~ModbusFrame() = default;

    unsigned char getAddress() const { return address; }
    unsigned char getCommand() const { return command; }
    std::vector<std::uint8_t>* getPayload() { return &payload; }
    const std::vector<std::uint8_t>& payloadBytes() const { return payload; }

    // Wire bytes: address, function, payload, CRC high byte, CRC low byte. Throws modbus_frame_error
    // "payload is to large" beyond maxPayload.
    std::shared_ptr<PhysFrame> unload() const;
    // Parses received bytes; throws modbus_frame_error (too short), modbus_crc_error, modbus_code_error.
    static std::shared_ptr<ModbusFrame> load(const std::shared_ptr<PhysFrame>& bytes);
    // CRC-16/MODBUS of all bytes with its two bytes swapped, so that its little-endian memory image is the
    // wire order (high byte, then low byte).
    static std::uint16_t calcCrc(const std::shared_ptr<PhysFrame>& bytes);
    // The plain CRC-16/MODBUS value.
    static std::uint16_t crc16(const std::uint8_t* data, std::size_t length);

private:
    std::uint8_t address = 0;
    std::uint8_t command = 0;
    std::vector<std::uint8_t> payload;
};

// Text form for log lines, without a line end.
std::ostream& operator<<(std::ostream& out, const std::shared_ptr<ModbusFrame>& frame);

} // namespace dvx::com::modbus
