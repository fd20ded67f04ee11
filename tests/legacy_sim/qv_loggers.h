#pragma once
// Pressure data loggers for the simulator. The QV2a and QV3 keep one flat memory (R593 flat address F is
// byte (F - 0xE000) of it): serial number, software version and header top at 0xFC00, 0xFC09 and 0xFC12, a
// descending stack of 100-byte measurement headers below the top, and flash that reads 0xFF until written.
// Their EEPROM and RAM commands both reach that memory; the memory clear erases the flash and the headers.
// The QV4 keeps its menu table in RAM bank 0 and its programmed measurements in EEPROM bank 128.
#include "device_commands.h"
#include "legacy_device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace legacy_sim {

struct QvMeasurement {
    std::string startTime = "08:00:00", startDate = "03.02.25", stopTime = "08:00:05", stopDate = "03.02.25";
    std::uint8_t interval = 1;
    std::uint8_t mask = 0x01;
    std::array<float, 8> factors{1, 1, 1, 1, 1, 1, 1, 1};
    bool compressed = false; // samples stored run-length compressed (runs of 3 or more)
    bool open = false;       // still recording: no end address, erased flash after the samples
    std::uint8_t menu = 1;
    std::vector<std::int16_t> samples; // interleaved by channel
};

struct QvLogger {
    std::string serial = "QV300001";
    std::string version = "QV3 1.05";
    std::uint32_t top = 0x4F000;
    std::uint32_t dataStart = 0x20000;
    std::vector<QvMeasurement> measurements; // header 1 first
    float battery = 87.0f;                   // measured value of channel 7, percent
    // The type text of the earlier generation's identification (length-prefixed at EEPROM bank 0, address
    // 680); a QV2a answers one beginning with "20", as a Sorik does. Empty: none.
    std::string typeText;
};

// Flat-memory access of a QV2a or QV3 device.
std::uint8_t& qvFlat(LegacyDevice& device, std::uint32_t flat);
std::string qvFlatBytes(LegacyDevice& device, std::uint32_t flat, std::size_t count);
void qvPutFlat(LegacyDevice& device, std::uint32_t flat, const std::string& bytes);

// Makes the device a QV2a or QV3 logger with the given memory; returns its command state (clock, clears).
std::shared_ptr<CommandState> loadQvLogger(LegacyDevice& device, const QvLogger& logger);

// The logger's run-length encoding: a run of the same word (three or more) is the word, the marker 0x8000
// and the count of further copies.
std::string qvCompress(const std::vector<std::int16_t>& words);

// A QV4 menu as the logger keeps it.
struct Qv4SimMenu {
    std::uint8_t number = 0;
    std::array<std::string, 3> names, shortNames; // raw bytes (21 and 2)
    std::array<std::uint8_t, 3> visible{1, 1, 1};
    std::int16_t preset = 0;
    std::uint8_t storageMode = 0, interval = 1, permission = 0;
    std::int16_t formFactor = 0;
};
// Makes the device a QV4 (version "570..." on command 28, serial at EEPROM 255:4078) with menus 1..26 in RAM
// bank 0; returns its command state.
std::shared_ptr<CommandState> loadQv4Logger(LegacyDevice& device, const std::string& serial,
                                            const std::vector<Qv4SimMenu>& menus);
// A name as the logger's own menu editor stores it: the text, a line feed, blanks to 21 bytes.
std::string qv4SimName(const std::string& text);
// 26 menus "Menue 1" .. "Menue 26"; menus 1..3 editable with permissions 1..3, the others not (permission 0).
std::vector<Qv4SimMenu> qv4SampleMenus();

} // namespace legacy_sim
