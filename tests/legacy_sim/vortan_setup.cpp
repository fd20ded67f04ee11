/*
 * Builds a simulated Vortan detector's configuration memory from a VortanSetupPersonality and
 * reads it back as images. loadVortanSetup aliases EEPROM bank 129 onto RAM bank 1 and writes
 * identification and gas bytes to EEPROM bank 255. For each of the 23 menus it then writes the
 * name record into the flat name table, plus the menu entry and sensor fields into RAM bank 1. A
 * propane device gets a second copy 16384 bytes higher for sensor positions 1..3 and 9.
 * vortanSeedValue derives every stored sensor value from seed, menu, position and field, so tests
 * can recompute what was written.
 */
#include "vortan_setup.h"

#include "families.h"
#include "r593_devices.h"

namespace legacy_sim {

namespace {

// Always writes to bank 255; the address is cut to 16 bits.
void putEeprom(LegacyDevice& d, std::uint16_t address, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d.eeprom(255, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
}

// Writes to RAM bank 1; the 32-bit address is cut to 16 bits.
void putRam1(LegacyDevice& d, std::uint32_t address, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d.ram(1, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
}

std::string single(float v) {
    return floatsLe({v});
}

// Low byte first, so 365 (0x016D) becomes 6D 01.
std::string word(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Word and byte fields of the sensor block (offset from m·600 + 60·s).
bool isWord(int k) {
    // Offsets -33, -8, -6 and 5 hold two-byte words. Offset 4 is a single byte, and all other
    // offsets hold four-byte singles.
    return k == -33 || k == -8 || k == -6 || k == 5;
}

// The offsets are laid out so no two fields overlap. For example, the single at -4 covers -4..-1,
// the byte sits at 4, the word at 5..6 and the single at 7..10.
const int kFields[] = {-33, -28, -24, -20, -16, -12, -8, -6, -4, 0, 4, 5, 7};

// Field address = base + 600·m + 60·s + k. For m = 1, s = 1, k = -33 that is 600 + 60 - 33 = 627.
// Offset -33 is handled before isWord so it gets the interval rather than a seed value, and offset
// 4 always gets 1.
void putSensor(LegacyDevice& d, std::uint32_t base, int seed, int m, int s, std::uint16_t interval) {
    for (int k : kFields) {
        const std::uint32_t at = base + static_cast<std::uint32_t>(m * kVortanMenuSize + 60 * s + k);
        if (k == -33)
            putRam1(d, at, word(interval));
        else if (k == 4)
            d.ram(1, static_cast<std::uint16_t>(at)) = 1;
        else if (isWord(k))
            putRam1(d, at, word(static_cast<std::uint16_t>(vortanSeedValue(seed, m, s, k))));
        else
            putRam1(d, at, single(vortanSeedValue(seed, m, s, k)));
    }
}

} // namespace

// Example: seed 7, m = 1, s = 2, k = -28 gives 20 + 1 + 7 = 28. The default 0 covers -33 and 4,
// whose values putSensor writes itself. Values for word fields are cut to 16 bits by putSensor.
float vortanSeedValue(int seed, int m, int s, int k) {
    switch (k) {
    case -28:
        return static_cast<float>(10 * s + m + seed);
    case -24:
        return static_cast<float>(20 * s + m + seed);
    case -20:
        return static_cast<float>(100 * s + seed);
    case -16:
        return static_cast<float>(90 * s + seed);
    case -12:
        return static_cast<float>(110 * s + seed);
    case -8:
        return static_cast<float>(1000 + 10 * s + seed);
    case -6:
        return static_cast<float>(2000 + 10 * s + seed);
    case -4:
        return 1.0f + static_cast<float>(s) / 8.0f;
    case 0:
        return static_cast<float>(s) / 4.0f;
    case 5:
        return static_cast<float>(500 + s);
    case 7:
        return 0.5f;
    default:
        return 0;
    }
}

void loadVortanSetup(LegacyDevice& device, const VortanSetupPersonality& p) {
    device.personality().name = "Vortan";
    device.personality().softwareVersion = p.version;
    // The alias is set before the RAM bank 1 writes below, so reading EEPROM bank 129 returns
    // them.
    device.aliasEepromBank(129, 1);

    putEeprom(device, 4078, p.serial);
    putEeprom(device, 4087, p.version);
    device.eeprom(255, 53282) = p.gas;
    device.eeprom(255, 3408) = p.ppmFitting;
    device.eeprom(255, 3584) = p.fitting6;
    device.eeprom(255, 3585) = p.fitting7;
    device.eeprom(255, 3594) = p.fitting8;
    device.eeprom(255, 4042) = p.layoutByte;
    device.eeprom(255, 53909) = p.propaneGuard;
    putEeprom(device, 3450, word(static_cast<std::uint16_t>(p.menu3Sensor9Alarm)));
    // The % LEL divisor, for methane at 3454 and for propane at 3452.
    putEeprom(device, p.gas == 3 ? 3452 : 3454, word(static_cast<std::uint16_t>(p.lelDivisor)));

    // Only gas 3 gets the second configuration image and the second date table.
    const bool propane = p.gas == 3;
    const std::uint32_t nameBase = r593NameBaseOf(p.layoutByte);
    for (int m = 0; m < kVortanMenuCount; ++m) {
        const auto it = p.menus.find(m);
        const std::uint32_t entry = static_cast<std::uint32_t>(m * kVortanMenuSize);
        // An absent menu item keeps a permission other than 3 and a blank name.
        std::string name(24, ' ');
        if (it != p.menus.end()) {
            name.replace(0, std::min<std::size_t>(it->second.size(), 23), it->second.substr(0, 23));
            name[std::min<std::size_t>(it->second.size(), 23)] = '\0';
        }
        const std::uint32_t flat = nameBase + 27u * static_cast<std::uint32_t>(m);
        // The flat address is split into bank (bits 16 and up) and 16-bit address.
        device.fillRam(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat), name);
        if (it == p.menus.end()) {
            // An absent menu gets only permission 1 at entry + 3; its other entry bytes and sensor
            // fields stay untouched.
            device.ram(1, static_cast<std::uint16_t>(entry + 3)) = 1;
            continue;
        }
        device.ram(1, static_cast<std::uint16_t>(entry + 1)) = static_cast<std::uint8_t>(10 + m);
        device.ram(1, static_cast<std::uint16_t>(entry + 2)) = 2;
        // Permission 3 marks the menu item as present and editable.
        device.ram(1, static_cast<std::uint16_t>(entry + 3)) = 3;
        device.ram(1, static_cast<std::uint16_t>(entry + 4)) = static_cast<std::uint8_t>(30 + m);
        for (int s = 1; s <= 9; ++s) {
            // The interval is 365 by default, 65535 for menu 1 position 5, and 65534 for every
            // position of menus 19..21.
            std::uint16_t interval = 365;
            if (m == 1 && s == 5)
                interval = 65535; // not used in this menu item
            if (m >= 19 && m <= 21)
                interval = 65534;
            // The propane copy uses seed + 500, so its values differ from the first image. For
            // example, k = -8 with seed 507 gives 1000 + 10·s + 507.
            const bool second = propane && (s <= 3 || s == 9);
            putSensor(device, 0, p.seed, m, s, interval);
            if (second)
                putSensor(device, kVortanSecondImage, p.seed + 500, m, s, interval);
        }
    }
    // Calibration dates: one table per image, "dd.mm.yy" and a zero byte per sensor, the second date table
    // 99 bytes further on.
    for (std::uint32_t base : {0u, propane ? kVortanSecondImage : 0u}) {
        // For a non-propane device the base list is {0, 0}, so the first tables are written twice
        // with the same bytes. Each 9-byte slot sits at 13792 + 9·s, so s = 1 covers 13801..13809.
        // The second table starts 99 bytes later, so s = 9 covers 13972..13980.
        for (int s = 1; s <= 9; ++s) {
            const std::string slot = p.calibrationDate + std::string(1, '\0');
            putRam1(device, base + 13792u + 9u * static_cast<std::uint32_t>(s), slot);
            putRam1(device, base + 13891u + 9u * static_cast<std::uint32_t>(s), slot);
        }
    }
}

// Copies addresses 1..13800 of RAM bank 1, or 16385..30184 for the second copy; address 0 of each
// image is left out.
std::string vortanConfigImage(LegacyDevice& device, bool second) {
    std::string out;
    const std::uint32_t base = second ? kVortanSecondImage : 0;
    for (std::uint32_t i = 1; i <= kVortanImageSize; ++i)
        out.push_back(static_cast<char>(device.ram(1, static_cast<std::uint16_t>(base + i))));
    return out;
}

VortanSetupPersonality vortanMethane() {
    return {};
}

// Differs from the methane default in serial, gas, two fittings, menu 20 in place of 19, the menu
// 3 sensor 9 alarm and the seed.
VortanSetupPersonality vortanPropane() {
    VortanSetupPersonality p;
    p.serial = "23000202";
    p.gas = 3;
    p.fitting6 = 1;
    p.fitting7 = 0;
    p.menus = {
        {1, "Messung"}, {3, "Gasspuersuche"}, {5, "Leckortung"}, {13, "Druckpruefung"}, {20, "Testgas C3H8"}};
    p.menu3Sensor9Alarm = 55;
    p.seed = 7;
    return p;
}

} // namespace legacy_sim
