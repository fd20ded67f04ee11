#pragma once
// The scrambling of the sensor definition file SENSOR.DAT. A 32-bit state starts at the key; each byte is
// XORed with bits 8..15 of the state, and the state then advances with the scrambled byte:
// state = (scrambled + state) * multiplier + addend (mod 2^32). The scrambling keeps casual readers out; it
// is no protection, and the key is no secret.
#include <cstdint>
#include <string>

namespace sensorfile {

// The program's key for SENSOR.DAT, and the two constants of the state. Whatever produces SENSOR.DAT uses the
// same three.
inline constexpr std::uint32_t kKey = 0x5E4D0A7Bu;
inline constexpr std::uint32_t kMultiplier = 0x41C64E6Du;
inline constexpr std::uint32_t kAddend = 0x00003039u;
// The largest SENSOR.DAT read: sensor definitions are a few kilobytes of INI text.
inline constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

// The plain bytes of scrambled bytes; the same length.
std::string descramble(const std::string& scrambled, std::uint32_t key = kKey);
// The scrambled bytes of plain bytes, so that descramble() with the same key returns them.
std::string scramble(const std::string& plain, std::uint32_t key = kKey);

} // namespace sensorfile
