#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Byte-level codec of the link frames of the framed infrared/Bluetooth protocol:
// COBS( CRC low byte, CRC high byte, payload ); the channel adds the 0x00 delimiter.
namespace dvx::com::irbt::linkcodec {

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final xor).
std::uint16_t crc16(const std::uint8_t* data, std::size_t length);

// Appends one zero byte and COBS-encodes the vector in place (runs of at most 254 bytes; a
// 254-byte run consumes no zero). The result never contains 0x00.
void cobsEncode(std::vector<std::uint8_t>& data);

// Decodes in place. False for an empty frame, a frame containing 0x00 or a code byte whose run
// reaches past the end. The trailing zero the encoder appended is removed only when the last
// block inserted it, so frames from encoders that end on a full 254-byte block keep all bytes.
bool cobsDecode(std::vector<std::uint8_t>& frame);

// Turns one payload into its encoded block (without the delimiter), in place.
void encodeFrame(std::vector<std::uint8_t>& payload);

enum class DecodeResult { Ok, CobsError, CrcError };

// Turns one received frame (delimiter removed) back into its payload, in place.
DecodeResult decodeFrame(std::vector<std::uint8_t>& frame);

} // namespace dvx::com::irbt::linkcodec
