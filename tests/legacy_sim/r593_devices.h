#pragma once
// R593-platform personalities for the simulator: Vortan, Pelkin, QV4 loggers and the KLV pressure testers of
// sub type 61, each with the device information in EEPROM bank 255, the menu-point name table where the
// layout byte puts it, and the measurement memory in the device's header layout (A for the KLV, B for the
// others), written byte by byte from the memory description. QV4 memories can hold a measurement that is
// still recording: its stop address is FF FF FF FF and its samples end with four 0xFF bytes.
#include "legacy_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace legacy_sim {

enum class R593Family { Vortan, Pelkin, QV4, KLV61 };

struct R593Record {
    std::string startTime = "09:00:00", startDate = "01.06.20", stopTime = "09:05:00", stopDate = "01.06.20";
    std::uint8_t interval = 1;
    std::uint16_t mask = 0x0001; // layout A keeps the low byte only
    std::vector<float> factors;  // AD0.. (missing ones are 1)
    std::uint8_t menu = 4;
    std::uint16_t number = 1; // layout A keeps the low byte only
    std::uint8_t storageMode = 0;
    std::vector<std::int16_t> samples;
    std::vector<float> results;
    bool open = false;                                                // QV4: still recording
    std::uint8_t qv4Number = 0;                                       // layout B byte 116
    std::uint8_t serviceDay = 15, serviceMonth = 3, serviceYear = 21; // layout B bytes 117..119
    std::string text1, text2;          // layout A: the two 20-character texts after the results
    std::string duration = "00:05:00"; // layout A
};

struct R593Personality {
    R593Family family = R593Family::Vortan;
    std::string serial = "23000001";
    std::string version = "23010100"; // EEPROM 4087 (KLV, Vortan, Pelkin); QV4: answer to command 28
    std::uint8_t layoutByte = 1;
    std::vector<std::string> names;  // menu 1.. (24 bytes each at most)
    std::vector<R593Record> records; // newest first
    std::uint8_t overrun = 0;        // QV4: EEPROM 255:0xF600
    std::uint32_t top = 0x4F000;
    std::uint32_t dataStart = 0x40000;
};

// Base address of the name table for a layout byte.
std::uint32_t r593NameBaseOf(std::uint8_t layoutByte);

// Loads the personality into the device: identification, names, memory, top pointer.
void loadR593(LegacyDevice& device, const R593Personality& p);

// The default personality of a family, with two measurements (the QV4's newest still recording).
R593Personality r593Personality(R593Family family);

// The 128-byte headers as the devices write them.
std::string r593LayoutAHeader(const R593Record& r, std::uint32_t start, std::uint32_t stop);
std::string r593LayoutBHeader(const R593Record& r, std::uint32_t start, std::uint32_t stop);

// Copies of a device's memories as an instrument file holds them: the EEPROM bank 255 image (64 KiB) and the
// RAM from 0x40000 up to `top`.
std::string r593EepromImage(LegacyDevice& device);
std::string r593RamImage(LegacyDevice& device, std::uint32_t top);

// A measurement file of a KLV sub type 61 from a USB drive (the fields the file records give the window).
struct R593UsbFile {
    std::string serial = "DIZ00001";
    std::string version = "61013201";
    std::string revision = "3";
    std::string header; // 128 bytes, layout A
    std::string samples;
    std::string results; // big-endian singles
    std::string postcode, inspector;
};
R593UsbFile r593UsbFile(const R593Record& r, std::uint32_t start);

} // namespace legacy_sim
