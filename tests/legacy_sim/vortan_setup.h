#pragma once
// The configuration memory of a simulated Vortan gas detector, as its set-up is read and written: gas
// setting, sensor fitting, the menu-name table, 23 menu entries of 600 bytes (and for a propane device the
// second configuration memory 16384 bytes higher), the calibration-date tables, the single alarm threshold
// of sensor 9 in menu 3 and the free information text. EEPROM bank 129 is the same memory as RAM bank 1, as
// in the device, so a byte written one way is read back the other way.
#include "legacy_device.h"

#include <cstdint>
#include <map>
#include <string>

namespace legacy_sim {

struct VortanSetupPersonality {
    std::string serial = "23000101";
    std::string version = "23013506";
    std::uint8_t gas = 1;          // 1 methane, 2 natural gas, 3 propane
    std::uint8_t ppmFitting = 1;   // positions 1 and 9
    std::uint8_t fitting6 = 1;     // 0 none, 1 CO, 2 COSH
    std::uint8_t fitting7 = 2;     // 0 none, 1 THT, 2/3 H2S
    std::uint8_t fitting8 = 1;     // 0 none, 1 O2
    std::uint8_t layoutByte = 1;   // selects the menu-name table base
    std::uint8_t propaneGuard = 0; // EEPROM 255:53909
    // Present (editable) menu items and their names, by menu number 0..22.
    std::map<int, std::string> menus = {
        {1, "Messung"}, {3, "Gasspuersuche"}, {5, "Leckortung"}, {13, "Druckpruefung"}, {19, "Testgas CH4"}};
    std::int16_t menu3Sensor9Alarm = 40; // EEPROM 255:3450
    std::int16_t lelDivisor = 5000;      // the % LEL factor's divisor (EEPROM 255:3454, propane 255:3452)
    // Calibration date text per sensor position 1..9 ("dd.mm.yy").
    std::string calibrationDate = "01.02.26";
    int seed = 0; // varies the stored values, so two devices differ
};

inline constexpr int kVortanMenuCount = 23;
inline constexpr int kVortanMenuSize = 600;
inline constexpr std::uint32_t kVortanImageSize = 13800;
inline constexpr std::uint32_t kVortanSecondImage = 16384;
// Where the free information text lies: RAM bank 130 from 0xF800, 2000 bytes.
inline constexpr std::uint8_t kVortanInfoBank = 130;
inline constexpr std::uint16_t kVortanInfoAddress = 0xF800;

// The value the personality stores in a sensor field of menu m and position s: distinct per field, menu,
// position and seed. `k` is the field's offset from m·600 + 60·s.
float vortanSeedValue(int seed, int m, int s, int k);

// Installs the Vortan's memory mapping (EEPROM bank 129 = RAM bank 1) and loads the personality.
void loadVortanSetup(LegacyDevice& device, const VortanSetupPersonality& p);

// The configuration memories as the device holds them: RAM bank 1 from address 1, 13800 bytes each.
std::string vortanConfigImage(LegacyDevice& device, bool second);

// The methane and the propane device of the two-Vortan set-up.
VortanSetupPersonality vortanMethane();
VortanSetupPersonality vortanPropane();

} // namespace legacy_sim
