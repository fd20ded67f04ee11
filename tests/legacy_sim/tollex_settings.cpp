/*
 * Fills a simulated Tollex device's EEPROM and RAM with settings memories on top of the read-out
 * memories that loadTollexDevice loads. loadTollexSettingsDevice always writes the head lines,
 * then branches on the family. Tollex1 gets fifteen 150-byte menu entries and the programmed
 * measurements in EEPROM bank 0. Every other family first has EEPROM bank 128 aliased onto RAM
 * bank 0, then gets the menu tables in RAM bank 0 and the programmed measurement in bank 128.
 * Multi-byte fields are written byte by byte, so their byte order does not depend on the host.
 */
#include "tollex_settings.h"

#include <cstring>

namespace legacy_sim {

namespace {

// Low byte first. A negative value is stored as its two's-complement low 16 bits, so -7 becomes F9
// FF and -1 becomes FF FF.
void putLe16(std::string& b, std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Copies the float's bit pattern and writes it least significant byte first, so 2.5f (bits
// 0x40200000) becomes 00 00 20 40.
void putSingle(std::string& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k)
        b[at + std::size_t(k)] = static_cast<char>(bits >> (8 * k));
}
// Writes to RAM bank 0. The address is cut to 16 bits, so a run past 0xFFFF wraps to the start of
// the bank.
void ram(LegacyDevice& d, std::uint16_t address, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d.ram(0, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
}
void eeprom(LegacyDevice& d, std::uint8_t bank, std::uint16_t address, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d.eeprom(bank, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
}
// Truncates to n characters, then pads with `fill`. For example, "Menue 3\n" with n = 21 gives 8
// characters followed by 13 blanks.
std::string padded(const std::string& text, std::size_t n, char fill) {
    std::string s = text.substr(0, n);
    s.resize(n, fill);
    return s;
}

// For slots 1..51, writes one 27-byte entry into each of three blocks. Each entry holds a
// visibility byte, the menu number, a 21-byte name ending in a newline and four fixed bytes (1 + 1
// + 21 + 4 = 27). Slot 3 in the first block lies at 4096 + 81 = 4177. Each slot's 40-byte record
// goes to 20440 + 40·slot.
void placeTollex2Menus(LegacyDevice& d) {
    const char* const names[3] = {"Hausanschluss", "House connection", "Aansluiting"};
    for (int slot = 1; slot <= 51; ++slot) {
        const std::uint16_t blocks[3] = {4096, 32768, 49152};
        for (int k = 0; k < 3; ++k) {
            const auto entry = static_cast<std::uint16_t>(blocks[k] + 27 * slot);
            // Odd slots are visible, even slots hidden.
            d.ram(0, entry) = slot % 2 ? 1 : 0; // visibility
            // The device writes the menu number into every block; the program uses language 1's.
            d.ram(0, static_cast<std::uint16_t>(entry + 1)) = static_cast<std::uint8_t>(slot);
            // Only the preset slot gets a different name per block; every other slot reads "Menue
            // n" in all three blocks.
            const std::string name = slot == kTollex2PresetSlot ? names[k] : "Menue " + std::to_string(slot);
            ram(d, static_cast<std::uint16_t>(entry + 2), padded(name + "\n", 21, ' '));
            // The four bytes after the name are the device's own.
            ram(d, static_cast<std::uint16_t>(entry + 23), "\xC1\xC2\xC3\xC4");
        }
        ram(d, static_cast<std::uint16_t>(20440 + 40 * slot), tollex2Record(slot));
    }
}

// Fifteen entries of 150 bytes from EEPROM 0:5000, the last at 7100..7249, so they end before the
// head byte at 7253. Word fields are little-endian at fixed offsets.
void placeTollex1Settings(LegacyDevice& d) {
    d.eeprom(0, 91) = 20; // measuring range 20 bar
    d.eeprom(0, 92) = 0;
    const char* const names[15] = {"Hausanschluss", "Hauptleitung", "Belastung", "Dichtheit", "Gasleitung",
                                   "Wasserleitung", "Abwasser",     "Frei 8",    "Frei 9",    "Frei 10",
                                   "Frei 11",       "Frei 12",      "Frei 13",   "Frei 14",   "Service"};
    for (int k = 0; k < 15; ++k) {
        const auto a = static_cast<std::uint16_t>(5000 + 150 * k);
        std::string e(150, '\xEE'); // bytes the program neither reads nor writes
        e[0] = static_cast<char>(0x40 + k);
        e[1] = k % 3 ? 1 : 0;
        const std::string n = names[k];
        // Length byte, then the name, then zeros up to offset 23. The longest name,
        // "Wasserleitung", has 13 characters and so ends at offset 15.
        e[2] = static_cast<char>(n.size());
        e.replace(3, n.size(), n);
        for (std::size_t i = 3 + n.size(); i < 24; ++i)
            e[i] = '\0';
        e[32] = k % 2 ? '\xFF' : '\0';
        putLe16(e, 90, 1 + k);
        putLe16(e, 106, 10 + k);
        putLe16(e, 116, 5 + k);
        putLe16(e, 118, 60);
        putLe16(e, 120, 30 + k);
        putLe16(e, 122, k == 4 ? 7 : 16); // entry 5 holds a print mode none of the five
        putLe16(e, 124, 2);
        e[126] = 35;
        e[127] = static_cast<char>(200);
        putLe16(e, 128, 4);
        // Entry 6 stores -1, written as FF FF.
        putLe16(e, 130, k == 6 ? -1 : 250);
        eeprom(d, 0, a, e);
        // Entries 2..13 also get a two-letter code at 1002 + 4·k; for k = 2 that is "KC" at 1010.
        if (k >= 2 && k <= 13)
            eeprom(d, 0, static_cast<std::uint16_t>(1002 + 4 * k),
                   std::string{'K', static_cast<char>('A' + k)});
    }
    // Two programmed measurements.
    d.eeprom(0, 3100) = 2;
    // Count 2 at 3100, then records 25 bytes apart at 3102 and 3127. Each record is a
    // length-prefixed time, a length-prefixed date and one trailing byte.
    d.eeprom(0, 3101) = 0;
    eeprom(d, 0, 3102, std::string("\x08") + "08:30:00" + "\x08" + "24.12.26" + "\x04");
    eeprom(d, 0, 3127, std::string("\x08") + "07:00:00" + "\x08" + "23.12.26" + "\x01");
}

// Bank 128 is the RAM bank 0 alias, so these bytes land in RAM. The count sits at 28159 and the
// record at 27648. The time and date here are zero-terminated rather than length-prefixed.
void placeTollex2Programmed(LegacyDevice& d) {
    d.eeprom(128, 28159) = 1;
    d.eeprom(128, 27648) = 0;
    eeprom(d, 128, 27649, std::string("10:15:00") + '\0' + "31.12.26" + '\0' + "\x03");
}

// Five lines, each blank-padded to 38 bytes, placed 84 bytes apart from 7342. The empty third line
// becomes 38 blanks.
void placeHeadData(LegacyDevice& d) {
    const std::string lines[5] = {"Firma Muster",
                                  "Gr\x94\xE1"
                                  "e 5",
                                  "", "Tel. 0123", "Ende"};
    for (int j = 0; j < 5; ++j)
        eeprom(d, 0, static_cast<std::uint16_t>(7342 + 84 * j), padded(lines[j], 38, ' '));
    d.eeprom(0, 7253) = 'G';
}

} // namespace

// Packs the 40-byte record byte by byte, because its singles start at odd offsets (5, 12, 17, 33).
// Word 0 is 30 + slot, so slot 3 gives 33 (21 00). Byte 22 holds the permission: 3 for the preset
// and settling slots, 1 for the names slot, 0 for every other slot.
std::string tollex2Record(int slot) {
    std::string r(40, '\0');
    putLe16(r, 0, 30 + slot);
    r[2] = 3;
    r[3] = 10;
    r[4] = 1;
    putSingle(r, 5, 900.0f);
    r[9] = 4;
    r.replace(10, 2, "HA");
    putSingle(r, 12, 1100.0f);
    r[16] = 1;
    putSingle(r, 17, 2.5f);
    r[21] = 1;
    r[22] = slot == kTollex2PresetSlot || slot == kTollex2SettlingSlot ? 3
            : slot == kTollex2NamesSlot                                ? 1
                                                                       : 0;
    putLe16(r, 23, -7);
    r[25] = 1;
    r.replace(26, 2, "HC");
    r.replace(28, 2, "AS");
    // Only the settling slot gets FF FF here; every other slot gets 5.
    putLe16(r, 30, slot == kTollex2SettlingSlot ? 0xFFFF : 5);
    r[32] = 0;
    putSingle(r, 33, 500.0f);
    r.replace(37, 3, "\xA5\xA6\xA7"); // the device's own bytes
    return r;
}

void loadTollexSettingsDevice(LegacyDevice& device, Family family) {
    loadTollexDevice(device, family);
    placeHeadData(device);
    if (family == Family::Tollex1) {
        placeTollex1Settings(device);
        return;
    }
    // The generation-2 devices reach their RAM bank 0 also as EEPROM bank 128.
    device.aliasEepromBank(128, 0);
    // The alias is installed before these writes, so the bank-128 writes in placeTollex2Programmed
    // reach RAM bank 0.
    placeTollex2Menus(device);
    placeTollex2Programmed(device);
    // The Belgian edition's switch-off, backlight and contrast.
    device.eeprom(255, 4043) = 1;
    device.eeprom(255, 4040) = 3;
    device.eeprom(255, 4039) = 110;
}

} // namespace legacy_sim
