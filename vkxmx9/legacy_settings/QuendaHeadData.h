#pragma once
// The head block a first-generation Quenda prints above its protocols: eleven lines of 38 characters,
// optionally framed with box-drawing characters, a line spacing and a fast-print switch, in EEPROM bank 0;
// and the block kept as a template in SET.INI.
#include "SettingsWrite.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>

class IniFile;
class TIrPort;

namespace quendahead {

inline constexpr int kLines = 11;
inline constexpr int kLineLength = 38;
inline constexpr std::uint16_t kFastPrintAddress = 7253, kSpacingAddress = 7256;
inline constexpr std::uint16_t kTopLeft = 7257, kTopRight = 7296, kBottomLeft = 7761, kBottomRight = 7800;
constexpr std::uint16_t lineAddress(int k) { // k = 0 .. 10
    return static_cast<std::uint16_t>(7300 + 42 * k);
}

struct HeadData {
    std::array<QString, kLines> lines;
    bool fastPrint = false;
    bool frame = true;
    int spacing = 0; // 0 .. 10; a frame needs spacing 0
};

// The frame rule of the window: a spacing above 0 allows no frame.
inline bool frameAllowed(int spacing) {
    return spacing <= 0;
}

// Every byte the writing puts into the device, by address (lines blank-filled in the OEM code page, the flag,
// frame or blanks, spacing and, with a spacing above 0, the printer command 27 65 9 at 7797 .. 7799).
std::map<std::uint16_t, std::uint8_t> headBlock(const HeadData& data);

// Reads the lines (without the blanks that fill them to 38 characters), the flag ("G" off, any other byte
// on), the frame (a corner that is not blank) and the spacing; raises the transfer exception. lineRead(k,
// text) after each line.
HeadData readHeadData(TIrPort& port, const std::function<void(int k, const QString& line)>& lineRead = {});
// Writes headBlock(data) in address order, lines first; every byte checked.
void writeHeadData(TIrPort& port, const HeadData& data, const std::function<void(int)>& progress = {});

// The template in the section of the device kind: HEADERL0..10 "<text>", HEADERSD_ON, HEADERR_ON, HEADERZA.
// False when the file cannot be written.
bool saveTemplate(IniFile& ini, const QString& section, const HeadData& data);
HeadData loadTemplate(const IniFile& ini, const QString& section);

} // namespace quendahead
