#pragma once
// The five head lines a first-generation Tollex prints above its protocols, its fast-print switch, and the
// settings of the Belgian edition (switch-off, backlight, contrast); all in EEPROM.
#include "SettingsWrite.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TIrPort;

namespace tollexhead {

inline constexpr int kLines = 5;
inline constexpr int kLineLength = 38;
inline constexpr std::uint16_t kFastPrintAddress = 7253;
constexpr std::uint16_t lineAddress(int j) { // j = 1..5
    return static_cast<std::uint16_t>(7342 + 84 * (j - 1));
}

// The device line of a text: letters of the head-line character set, filled with blanks to 38 (a longer text
// is cut). Nothing when a character is outside the set; `refused` then holds the first such character.
std::optional<std::string> textToDeviceLine(const QString& text, QChar* refused = nullptr);
// The text of a device line (trailing blanks kept). Bytes outside the set are shown as the OEM code page has
// them, so the user sees them and writing the line refuses them.
QString deviceLineToText(const std::string& bytes);

struct HeadData {
    std::array<QString, kLines> lines;
    bool fastPrint = false;
};
// Reads the lines and the flag ("G" off, any other byte on); raises the transfer exception.
HeadData readHeadData(TIrPort& port);
// Writes the already converted lines and the flag ("H" or "G"); every byte checked.
void writeHeadData(TIrPort& port, const std::array<std::string, kLines>& deviceLines, bool fastPrint);

// Belgian edition, EEPROM bank 255.
inline constexpr std::uint16_t kSwitchOffAddress = 4043, kBacklightAddress = 4040, kContrastAddress = 4039;
struct BeSettings {
    int switchOff = 0; // 0 off, 1 15 min, 2 30 min
    int backlight = 0; // 0 .. 9
    int contrast = 90; // 90 .. 140
};
BeSettings readBeSettings(TIrPort& port);
// Writes the three bytes, then resets the device; each checked.
void writeBeSettings(TIrPort& port, const BeSettings& settings);

} // namespace tollexhead
