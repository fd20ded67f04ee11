#pragma once
// Personalities of the older device families for the simulator: the identification fields in EEPROM and
// realistic measurement memories (the header chain of the earlier generation, the Sorik's chain of short
// headers with IEEE single samples, the header stacks of the R593 platform in both layouts), written from the
// memory descriptions byte by byte.
#include "legacy_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace legacy_sim {

enum class Family {
    KLV,
    Zimba,
    Quenda1,
    Quenda2,
    Tollex1,
    Tollex2,      // generic generation-2 Tollex
    TollexGT,
    TollexGE,     // "22GE" with a version beginning "6005"
    TollexBE,     // version with a 6 in its fourth place
    TollexCH,
    TollexEN,
    TollexAT,
    Sorik,
    Mirva1,
    Mirva2,
    Vortan,
    Pelkin,
    QV4,
};

const char* familyName(Family family);
std::vector<Family> allFamilies();

// One measurement of the earlier generation: a 120-byte header followed by its sample bytes.
struct Gen1Measurement {
    std::uint8_t status = 1;
    std::string number = "0001";
    std::string time = "08:15:00";
    std::string date = "14.05.19";
    std::int16_t interval = 10;
    std::int16_t channels = 1;
    std::vector<float> results; // up to 8
    std::string barcode1;
    std::string barcode2;
    std::string samples;
};
std::string gen1Header(const Gen1Measurement& m);
// Writes the chain from (bank, address) on, each header followed by its samples, and an empty header after
// the last one. Returns the flat address of that empty header.
std::uint32_t placeGen1Chain(LegacyDevice& device, std::uint8_t bank, std::uint16_t address,
                             const std::vector<Gen1Measurement>& measurements);

// One Sorik measurement: a 60-byte header (the earlier generation's first 60 bytes, its status byte holding the
// measurement program and its channel field a channel mask) followed directly by the samples, little-endian
// IEEE singles, one per channel of the mask in ascending channel order, row after row.
inline constexpr std::size_t kSorikHeaderBytes = 60;
struct SorikMeasurement {
    std::uint8_t program = 17;
    std::string number = "1";
    std::string time = "08:15:00";
    std::string date = "14.05.19";
    std::int16_t interval = 2;
    std::uint16_t mask = 0x0200; // AD9
    std::vector<float> results;  // up to 6
    std::vector<float> samples;
};
// Signed 16-bit little-endian samples.
std::string samplesLe(const std::vector<std::int16_t>& values);
// Little-endian IEEE singles.
std::string floatsLe(const std::vector<float>& values);
// The header followed by its samples.
std::string sorikMeasurementBytes(const SorikMeasurement& m);
// Writes the chain from (bank, address) on, each measurement right after the one before, and an empty header
// after the last one. Returns the flat address of that empty header.
std::uint32_t placeSorikChain(LegacyDevice& device, std::uint8_t bank, std::uint16_t address,
                              const std::vector<SorikMeasurement>& measurements);

// One measurement of the R593 platform: a 128-byte header, samples and results in RAM.
struct R593Measurement {
    std::string startTime = "09:00:00", startDate = "01.06.20", stopTime = "09:05:00", stopDate = "01.06.20";
    std::uint8_t interval = 1;
    std::uint16_t mask = 0x0001;
    float factors[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::uint8_t menu = 4;
    std::uint16_t number = 1;
    std::uint8_t storageMode = 0;
    std::vector<std::int16_t> samples;
    std::vector<float> results;
};
// Header layout A (offsets 1.. for the texts, 8-bit mask, end mark byte 108) and layout B (offsets 0..,
// 16-bit mask, number at 113..114), with the sample addresses filled in.
std::string r593HeaderA(const R593Measurement& m, std::uint32_t start, std::uint32_t stop);
std::string r593HeaderB(const R593Measurement& m, std::uint32_t start, std::uint32_t stop);
// Stacks the headers downwards from `top` (layout B one byte higher), writes samples from `dataStart` on and
// the big-endian results at stop + 2, marks the slot after the last header as free and stores `top` at
// EEPROM 255:4034 (most significant byte first).
void placeR593(LegacyDevice& device, bool layoutB, std::uint32_t top, std::uint32_t dataStart,
               const std::vector<R593Measurement>& measurements);

// The 128-byte slot below the oldest header of a stack: its end bytes 0 (QV4) and 108 (the others) are 0xFF.
std::string freeHeaderSlot();
// The device's memory clear empties the memory these loaders place: a header stack is left with its first
// slot (header 1, at `firstSlot`) free, a chain with an empty header of `headerBytes` zero bytes at its
// start. That is the end mark every read-out stops at, so a read-out after the clear finds no measurements.
void clearsStack(LegacyDevice& device, std::uint32_t firstSlot);
void clearsChain(LegacyDevice& device, std::uint32_t chainStart, std::size_t headerBytes);

// A device of the family: its personality, identification fields and a measurement memory.
void loadFamily(LegacyDevice& device, Family family);

// Where the family's measurement memory lies (the Sorik's chain starts where the earlier generation's does).
inline constexpr std::uint16_t kGen1ChainStart = 0x2000; // RAM bank 0
inline constexpr std::uint32_t kR593Top = 0x4F000;
inline constexpr std::uint32_t kR593DataStart = 0x40000;

// The measurements loadFamily() puts into each generation's memory and the Sorik's.
std::vector<Gen1Measurement> gen1Measurements(Family family);
std::vector<R593Measurement> r593Measurements(Family family);
std::vector<SorikMeasurement> sorikMeasurements();

} // namespace legacy_sim
