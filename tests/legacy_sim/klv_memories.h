#pragma once
// Memories of the KLV gas detectors and the Zimba odorant meter: identification texts, language and unit
// bytes and the top of the header area in EEPROM, menu names and result names in their tables, and
// measurement headers of 128 bytes stacked downwards from the top, each with its samples and its result block
// (results, name indexes, barcode or station number), written byte by byte from the memory descriptions.
#include "families.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace legacy_sim {

struct KlvMeasurement {
    std::string startTime = "08:00:00", startDate = "03.03.21", stopTime = "08:10:00", stopDate = "03.03.21";
    std::uint8_t interval = 1;   // byte 37; 0: the 16-bit interval below counts
    std::int16_t interval16 = 0; // bytes 114..115 (Zimba only: the KLV keeps its service date there)
    std::uint8_t mask = 0x01;
    float factors[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::uint8_t menu = 4;
    std::uint8_t number = 1;
    std::uint8_t storageMode = 0;
    std::string duration = "00:10:00";
    std::string samples;                   // raw sample bytes
    bool noSamples = false;                // start address = stop address
    std::vector<float> results;            // big-endian singles in the result block
    std::vector<std::int16_t> nameIndexes; // one per result (not for KLV sub type 1)
    std::string barcode; // the block's last bytes: KLV barcode (length in byte 112), Zimba station
    std::uint8_t serviceDay = 0, serviceMonth = 0, serviceYear = 0; // KLV bytes 113..115
};

struct KlvDevice {
    bool zimba = false;
    std::string serial = "KL000001", version = "27135001"; // KLV sub type 3
    std::uint8_t language = 1;
    std::uint8_t unit = 1; // Zimba
    bool typeOne = false;  // KLV sub type 1: fixed header area, menu names in EEPROM, no indexes or barcodes
    std::vector<std::string> menuNames;     // names[0] belongs to menu 1 (device code page)
    std::map<int, std::string> resultNames; // by index into the result-name table
    std::vector<KlvMeasurement> measurements;
};

// Where these memories lie: the top of the header area (KLV sub type 1: fixed) and the first sample byte.
inline constexpr std::uint32_t kKlvTop = 0x30000, kKlvDataStart = 0x20000;
inline constexpr std::uint32_t kKlvType1Top = 0x1F800, kKlvType1Offset = 0xE000, kKlvType1DataStart = 0x10000;

// Writes the device: EEPROM fields, name tables, the headers with samples and result blocks, a free slot
// below the last header.
void placeKlvDevice(LegacyDevice& device, const KlvDevice& klv);

// A temperature-test record (label, value, "dd.MM.yy", "hh:mm:ss").
std::string tempTestRecord(std::uint16_t label, float value, const std::string& date,
                           const std::string& time);

// The devices the read-out tests use: a KLV of the sub type (1, 2, 3, 20, 40, 42, 46, 61) and a Zimba of main
// type 1 or 2, each with measurements in every storage mode its type has.
KlvDevice klvDevice(int subType);
KlvDevice zimbaDevice(int mainType);
// A KLV of sub type 3 with a serial number beginning "T": temperature-test records in menu 5, and a menu-4
// result that this device keeps in thousandths.
KlvDevice klvTemperatureTestDevice();
void loadKlvDevice(LegacyDevice& device, const KlvDevice& klv);

// The device menu of a KLV of language 1: five items in the language's item block (visibility byte, a byte
// the menu never touches, 24 name bytes), their release marks and item 4 as the autostart item. Items: 1
// "Messen" (visible, always released), 2 "Versteckt" (hidden and only released while visible, so not
// offered), 3 "Grösse" (hidden, with a device umlaut and trailing blanks), 4 "Speicher" (visible) and 5
// "Service" (not released).
inline constexpr int kKlvMenuBlock = 2075;
void placeKlvMenu(LegacyDevice& device);

} // namespace legacy_sim
