#pragma once
// Sorik measurement memories for the tests, written from the memory description: a chain of 60-byte headers
// in RAM, each followed by its samples (little-endian IEEE singles), ended by an empty header.
#include "legacy_device.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soriktest {

struct Measurement {
    std::uint8_t program = 17;
    std::string number = "1";
    std::string time = "08:15:00";
    std::string date = "14.05.19";
    std::int16_t interval = 2;
    std::uint16_t mask = 0x0200; // AD9
    std::vector<float> results;
    std::vector<float> samples;
};

inline void putLe(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
        s[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
}

inline std::string floats(const std::vector<float>& values) {
    std::string s(values.size() * 4, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        putLe(s, 4 * i, bits, 4);
    }
    return s;
}

// The header followed by its samples.
inline std::string measurementBytes(const Measurement& m) {
    std::string h(60, '\0');
    const std::string samples = floats(m.samples);
    putLe(h, 0, static_cast<std::uint32_t>(60 + samples.size()), 4);
    h[4] = static_cast<char>(m.program);
    h[5] = static_cast<char>(m.number.size());
    h.replace(6, m.number.size(), m.number);
    h.replace(15, 8, m.time);
    h.replace(24, 8, m.date);
    putLe(h, 32, static_cast<std::uint16_t>(m.interval), 2);
    putLe(h, 34, m.mask, 2);
    const std::string results = floats(m.results);
    h.replace(36, std::min<std::size_t>(results.size(), 24), results.substr(0, 24));
    return h + samples;
}

// Memory from flat address `flat` on: the chain and an empty header after it.
inline std::string chainBytes(const std::vector<Measurement>& ms) {
    std::string bytes;
    for (const auto& m : ms)
        bytes += measurementBytes(m);
    return bytes + std::string(120, '\0');
}

inline void placeChain(legacy_sim::LegacyDevice& d, std::uint32_t flat, const std::vector<Measurement>& ms) {
    d.fillRam(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat & 0xFFFF), chainBytes(ms));
}

// Identification of a Sorik: type and serial text "20S001" at EEPROM 0:680, version "S2.01" at 0:660.
inline void placeIdentity(legacy_sim::LegacyDevice& d, const std::string& serial = "20S001",
                          const std::string& version = "S2.01") {
    auto put = [&](std::uint16_t address, const std::string& text) {
        d.eeprom(0, address) = static_cast<std::uint8_t>(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            d.eeprom(0, static_cast<std::uint16_t>(address + 1 + i)) = static_cast<std::uint8_t>(text[i]);
    };
    put(680, serial);
    put(660, version);
}

} // namespace soriktest
