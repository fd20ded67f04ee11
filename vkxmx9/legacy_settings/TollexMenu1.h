#pragma once
// The 15 measurement menus of the first-generation Tollex: the 50-byte menu entry (in memory and in menu
// files), the menu files of versions "002" and "001", the pressure scaling of the item dialog, and reading
// and writing the entries in the device EEPROM (bank 0).
#include "SettingsWrite.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TIrPort;

namespace tollex1 {

inline constexpr int kEntries = 15;
inline constexpr int kEntrySize = 50;
inline constexpr int kOldEntrySize = 48;
inline constexpr int kMaxName = 21;
inline constexpr qsizetype kFile002Size = 3 + 4 + 4 + kEntries * kEntrySize; // 761
inline constexpr qsizetype kFile001Size = 3 + kEntries * kOldEntrySize;      // 723

// Entry k (0..14) in the EEPROM.
constexpr std::uint16_t entryAddress(int k) {
    return static_cast<std::uint16_t>(5000 + 150 * k);
}
// Short codes exist for k = 2..13.
constexpr bool hasShortCode(int k) {
    return k >= 2 && k <= 13;
}
constexpr std::uint16_t shortCodeAddress(int k) {
    return static_cast<std::uint16_t>(1002 + 4 * k);
}

// TMenueEintrag: the entry's 50 bytes with typed access (little-endian).
struct TMenueEintrag {
    std::array<std::uint8_t, kEntrySize> b{};

    std::uint8_t first() const { return b[0]; }
    std::uint8_t visible() const { return b[1]; }
    void setVisible(std::uint8_t v) { b[1] = v; }
    // Device bytes of the name (length byte at offset 2, at most 21 characters).
    std::string name() const;
    void setName(const std::string& bytes);
    std::uint8_t printer() const { return b[24]; }
    void setPrinter(std::uint8_t v) { b[24] = v; }
    std::int16_t word(int offset) const { return static_cast<std::int16_t>(b[offset] | b[offset + 1] << 8); }
    void setWord(int offset, int v) {
        b[offset] = static_cast<std::uint8_t>(v & 0xFF);
        b[offset + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    std::string shortCode() const;
    void setShortCode(const std::string& bytes);
};
// Offsets of the 16-bit fields.
enum WordField : int {
    Druckabfall = 26,
    UntererGrenzwert = 28,
    ObererGrenzwert = 30,
    Speicherintervall = 32,
    MinSpeicherzeit = 34,
    Dauer = 36,
    Grafikdruck = 38,
    Druckintervall = 40,
    Hilfslinien = 44,
};
inline constexpr int kPminOffset = 42, kPmaxOffset = 43;

struct Menu {
    std::array<TMenueEintrag, kEntries> entries{};
    int Messbereich = 0;
    int SWV = 0;
};

// File of version "002". Empty and the reason (the window's IDS_14 / IDS_15 texts) when the range or the
// version number needs more than 4 characters.
std::optional<QByteArray> saveFile(const Menu& menu, QString* problem = nullptr);
// Loads a file of version "002" (range and version number with it) or "001" (entries converted, drops -1,
// range and version number kept). The size must be exact and every name and short-code length byte within
// bounds; otherwise the menu stays as it was and the reason is given.
bool loadFile(const QByteArray& bytes, Menu& menu, QString* problem = nullptr);

// List line of entry k: "kk name(21)  Ja    Nein ...".
QString listLine(int k, const TMenueEintrag& e);
// Item dialog: the pressure byte shown as a value with its decimals, and the value stored back as a byte.
struct PressureScale {
    int decimals;
    double factor; // shown value = byte * factor
};
PressureScale pressureScale(int range, int swv);
double showPressure(std::uint8_t b, int range, int swv);
std::uint8_t storePressure(double value, int range, int swv);
// Graphic print codes by list position, and the position of a code (none for other codes).
inline constexpr int kPrintModes[5] = {4, 8, 16, 32, 24};
std::optional<int> printModePosition(int code);
// The version number of a version text: the two characters after its first point.
int versionNumber(const std::string& versionText);

// The device's version number and range (range / 1000 for versions below 13).
void readIdentity(TIrPort& port, int& swv, int& range);
// Reads all 15 entries (names cut to 21 characters) and the identity; raises the transfer exception.
void readMenu(TIrPort& port, Menu& menu, const SettingsProgress& progress = {});
// Clears the measurement memory, sets 3100 and 3101 to 0 and writes the 15 entries; every write checked
// (DeviceWriteFailed on the first failure).
void writeMenu(TIrPort& port, const Menu& menu, const SettingsProgress& progress = {});

} // namespace tollex1
