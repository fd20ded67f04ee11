/*
 * Builds and parses the wire form of DVX bus frames and prints them for log lines. unload appends
 * a CRC-16/MODBUS to address, function and payload. load checks that CRC, rejects the error
 * function, and keeps the bytes between header and CRC as payload. Both write and read the CRC
 * high byte first, so the two match each other.
 */
#include "ModbusFrame.h"

#include <ios>

namespace dvx::com::modbus {

namespace {

constexpr std::uint8_t subInfo = 9;
constexpr std::uint8_t subFileWrite = 1;
constexpr std::uint8_t subFileRead = 2;
// File transfers log their header (flags, file, length) only: file contents such as the device's token
// never reach the log.
constexpr std::size_t fileHeaderBytes = 3;

// Maps the first payload byte of a function 101 frame to a name used only in log text; numbers not
// listed get the fallback name.
const char* subcommandName(std::uint8_t sub) {
    switch (sub) {
    case 1:
        return "FILE WRITE";
    case 2:
        return "FILE READ";
    case 3:
        return "ADC READ";
    case 4:
        return "MEAS READ";
    case 5:
        return "CMP WRITE";
    case 6:
        return "CMP READ";
    case 7:
        return "SRN WRITE";
    case 8:
        return "ADDRESS WRITE";
    case 9:
        return "INFO";
    case 10:
        return "INIT";
    case 11:
        return "INIT ALT";
    case 12:
        return "BAUD";
    case 13:
        return "GAIN OFFSET WRITE";
    case 14:
        return "GAIN OFFSET READ";
    case 15:
        return "RESET";
    case 19:
        return "FILE DELETE";
    case 20:
        return "CHANNEL INFO";
    default:
        return "UNBEKANNT";
    }
}

} // namespace

// Bitwise CRC-16/MODBUS: start value 0xFFFF, reflected polynomial 0xA001, each byte folded in
// lowest bit first.
std::uint16_t ModbusFrame::crc16(const std::uint8_t* data, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

std::uint16_t ModbusFrame::calcCrc(const std::shared_ptr<PhysFrame>& bytes) {
    const std::uint16_t crc = crc16(bytes->data(), bytes->size());
    // Swapping the halves turns 0x1234 into 0x3412, whose little-endian memory image 0x12 0x34 is
    // the order unload writes.
    return static_cast<std::uint16_t>((crc << 8) | (crc >> 8));
}

std::shared_ptr<PhysFrame> ModbusFrame::unload() const {
    if (payload.size() > maxPayload) {
        throw modbus_frame_error("payload is to large");
    }
    auto bytes = std::make_shared<PhysFrame>();
    bytes->reserve(payload.size() + 4);
    bytes->push_back(address);
    bytes->push_back(command);
    bytes->insert(bytes->end(), payload.begin(), payload.end());
    std::uint16_t crc = crc16(bytes->data(), bytes->size());
    // Only the scan INFO query gets the complemented CRC: address 251, function 101 and a payload
    // of exactly the INFO subcommand. Every other request carries the plain value.
    if (address == scanAddress && command == functionDvx && payload.size() == 1 && payload[0] == subInfo) {
        crc = static_cast<std::uint16_t>(~crc);
    }
    bytes->push_back(static_cast<std::uint8_t>(crc >> 8));
    bytes->push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return bytes;
}

std::shared_ptr<ModbusFrame> ModbusFrame::load(const std::shared_ptr<PhysFrame>& bytes) {
    // Four bytes is the least that holds address, function and CRC; an empty payload is accepted.
    if (!bytes || bytes->size() < 4) {
        throw modbus_frame_error("Data to small for ModbusFrame");
    }
    const std::size_t n = bytes->size();
    const std::uint16_t received = static_cast<std::uint16_t>(((*bytes)[n - 2] << 8) | (*bytes)[n - 1]);
    // The CRC covers everything before its own two bytes and is read back high byte first, as
    // unload writes it.
    if (received != crc16(bytes->data(), n - 2)) {
        throw modbus_crc_error("invalid crc");
    }
    auto frame = std::make_shared<ModbusFrame>((*bytes)[0], (*bytes)[1]);
    // An error answer throws before its payload is kept, so no bytes of it reach the caller.
    if (frame->command == functionError) {
        throw modbus_code_error("modbus error code");
    }
    frame->payload.assign(bytes->begin() + 2, bytes->end() - 2);
    return frame;
}

std::ostream& operator<<(std::ostream& out, const std::shared_ptr<ModbusFrame>& frame) {
    out << "[ addr " << static_cast<unsigned>(frame->getAddress()) << " ]";
    const auto& payload = frame->payloadBytes();
    if (frame->getCommand() == ModbusFrame::functionDvx) {
        if (payload.empty()) {
            return out << " [ DVX ] [ ]";
        }
        out << " [ DVX " << subcommandName(payload[0]) << " ] [ ";
        std::size_t shown = payload.size() - 1;
        // File transfers print at most their three header bytes. A FILE WRITE payload of 248 bytes
        // (subcommand, header, 244-byte chunk) shows three hex bytes, then "(244 data bytes)".
        if ((payload[0] == subFileWrite || payload[0] == subFileRead) && shown > fileHeaderBytes) {
            shown = fileHeaderBytes;
        }
        // Restoring the saved flags keeps hex and uppercase from carrying over into later output
        // on the same stream.
        const auto flags = out.flags();
        for (std::size_t i = 1; i <= shown; ++i) {
            out << "0x" << std::uppercase << std::hex << static_cast<unsigned>(payload[i]) << ' ';
        }
        out.flags(flags);
        if (shown + 1 < payload.size()) {
            out << '(' << payload.size() - 1 - shown << " data bytes) ";
        }
        return out << ']';
    }
    if (frame->getCommand() == ModbusFrame::functionError) {
        return out << " [ DVX ERROR ]";
    }
    return out << " [ " << static_cast<unsigned>(frame->getCommand()) << " ] [ " << payload.size() << " ]";
}

} // namespace dvx::com::modbus
