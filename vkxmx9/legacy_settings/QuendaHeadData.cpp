/*
 * Moves the Quenda head block between HeadData, bank-0 EEPROM bytes and a SET.INI template.
 * headBlock turns HeadData into a complete map of address to byte. writeHeadData writes that map
 * through DeviceWrites: the line bytes come first, with a progress call per line, and all other
 * addresses follow in ascending order. readHeadData reads the lines, the fast-print flag, one
 * frame corner and the spacing back. saveTemplate and loadTemplate keep the same fields in an INI
 * section, with each line wrapped in angle brackets.
 */
#include "QuendaHeadData.h"

#include "irport.h"
#include "vkx_tools.h"

#include <IniFile.h>

#include <algorithm>
#include <cmath>

namespace quendahead {

namespace {

// Written in place of every frame byte when there is no frame; readHeadData takes a blank top-left
// corner as frame off.
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kCornerTL = 201, kCornerTR = 187, kCornerBL = 200, kCornerBR = 188;
constexpr std::uint8_t kHorizontal = 205, kVertical = 186;

} // namespace

std::map<std::uint16_t, std::uint8_t> headBlock(const HeadData& data) {
    std::map<std::uint16_t, std::uint8_t> block;
    for (int k = 0; k < kLines; ++k) {
        // The line is converted to the OEM code page before it is cut, so the 38-character limit
        // counts OEM bytes; shorter lines are filled with blanks.
        std::string line = StringToOem(data.lines[k]).substr(0, kLineLength);
        line.resize(kLineLength, ' ');
        for (int i = 0; i < kLineLength; ++i)
            block[std::uint16_t(lineAddress(k) + i)] = static_cast<std::uint8_t>(line[i]);
    }
    block[kFastPrintAddress] = data.fastPrint ? 'H' : 'G';
    // A frame is written only when it is asked for and the spacing is 0 or below; otherwise all
    // frame addresses get blanks.
    const bool frame = data.frame && frameAllowed(data.spacing);
    const auto put = [&](std::uint16_t a, std::uint8_t framed) { block[a] = frame ? framed : kBlank; };
    put(kTopLeft, kCornerTL);
    put(kTopRight, kCornerTR);
    put(kBottomLeft, kCornerBL);
    put(kBottomRight, kCornerBR);
    for (int i = 0; i < kLineLength; ++i) {
        put(std::uint16_t(kTopLeft + 1 + i), kHorizontal);
        put(std::uint16_t(kBottomLeft + 1 + i), kHorizontal);
    }
    for (int k = 0; k < kLines; ++k) {
        put(std::uint16_t(lineAddress(k) - 1), kVertical);
        put(std::uint16_t(lineAddress(k) + kLineLength), kVertical);
    }
    if (data.spacing <= 0) {
        // The device stores spacing + 9, so spacing 3 gives 12, and readHeadData subtracts 9
        // again.
        block[kSpacingAddress] = 9;
    } else {
        block[kSpacingAddress] = static_cast<std::uint8_t>(data.spacing + 9);
        // These three addresses lie in the bottom edge (7762..7799). Assigning them after the
        // frame loop lets them replace the blanks put there, since no frame is drawn with a
        // spacing above 0.
        block[7797] = 27;
        block[7798] = 65;
        block[7799] = 9;
    }
    return block;
}

HeadData readHeadData(TIrPort& port, const std::function<void(int k, const QString& line)>& lineRead) {
    HeadData data;
    port.set_Ziel_Geraeteadresse(0);
    for (int k = 0; k < kLines; ++k) {
        std::string line;
        for (int i = 0; i < kLineLength; ++i)
            line.push_back(static_cast<char>(port.LeseByteAusEPROM(0, std::uint16_t(lineAddress(k) + i))));
        // The device fills each line with blanks to its 38 characters; the line is shown without them (so the
        // user types at its end) and the writing fills it again. Leading blanks are the user's own.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        data.lines[k] = OemToString(line);
        if (lineRead)
            lineRead(k, data.lines[k]);
    }
    // Only the byte 'G' reads as fast print off; any other value, an uninitialised one included,
    // reads as on.
    data.fastPrint = port.LeseByteAusEPROM(0, kFastPrintAddress) != 'G';
    // Only the top-left corner is checked; the other frame bytes are not read.
    data.frame = port.LeseByteAusEPROM(0, kTopLeft) != kBlank;
    // Read as byte minus 9 with no clamping, so a byte below 9 gives a negative spacing.
    data.spacing = int(port.LeseByteAusEPROM(0, kSpacingAddress)) - 9;
    return data;
}

void writeHeadData(TIrPort& port, const HeadData& data, const std::function<void(int)>& progress) {
    DeviceWrites writes;
    port.set_Ziel_Geraeteadresse(0);
    const auto block = headBlock(data);
    // The lines first, line by line, then the flag, the frame and the spacing.
    for (int k = 0; k < kLines; ++k) {
        for (int i = 0; i < kLineLength; ++i) {
            const std::uint16_t a = std::uint16_t(lineAddress(k) + i);
            // block.at(a) always finds the address, because headBlock filled every line address
            // with the same lineAddress arithmetic.
            writes.run("Zeile " + std::to_string(k),
                       [&] { return port.SchreibeByteInEPROM(0, a, block.at(a)); });
        }
        // progress receives the number of completed lines, 1 .. 11.
        if (progress)
            progress(k + 1);
    }
    // The map iterates by ascending address: flag (7253), spacing (7256), top edge, verticals,
    // bottom edge and the printer command bytes.
    for (const auto& [a, b] : block) {
        // Line bytes were already written above. The offset modulo 42 is 0 .. 37 inside a line,
        // and offsets 38 and 41 are the right and next left vertical; the two range checks exclude
        // the top edge and everything after the last line.
        const bool lineByte = a >= lineAddress(0) && (a - lineAddress(0)) % 42 < kLineLength &&
                              a < lineAddress(kLines - 1) + kLineLength;
        if (lineByte)
            continue;
        const std::string what = a == kFastPrintAddress ? "Schnelldruck"
                                 : a == kSpacingAddress ? "Zeilenabstand"
                                                        : "Rahmen";
        writes.run(what, [&, a = a, b = b] { return port.SchreibeByteInEPROM(0, a, b); });
    }
}

bool saveTemplate(IniFile& ini, const QString& section, const HeadData& data) {
    bool ok = true;
    for (int k = 0; k < kLines; ++k)
        ok = ini.writeString(section, QStringLiteral("HEADERL%1").arg(k),
                             QLatin1Char('<') + data.lines[k] + QLatin1Char('>')) &&
             ok;
    ok = ini.writeBool(section, QStringLiteral("HEADERSD_ON"), data.fastPrint) && ok;
    ok = ini.writeBool(section, QStringLiteral("HEADERR_ON"), data.frame) && ok;
    ok = ini.writeInteger(section, QStringLiteral("HEADERZA"), data.spacing) && ok;
    return ok;
}

HeadData loadTemplate(const IniFile& ini, const QString& section) {
    HeadData data;
    for (int k = 0; k < kLines; ++k) {
        // A missing key defaults to "<>", which unwraps to an empty line.
        QString v = ini.readString(section, QStringLiteral("HEADERL%1").arg(k), QStringLiteral("<>"));
        // The brackets keep leading and trailing blanks; a value without them is taken as it stands.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('<')) && v.endsWith(QLatin1Char('>')))
            v = v.mid(1, v.size() - 2);
        // Cut to 38 QString characters here; the OEM byte limit is applied again by headBlock.
        data.lines[k] = v.left(kLineLength);
    }
    data.fastPrint = ini.readBool(section, QStringLiteral("HEADERSD_ON"), false);
    // A missing frame key defaults to on, as in HeadData.
    data.frame = ini.readBool(section, QStringLiteral("HEADERR_ON"), true);
    // Clamped to 0 .. 10, so a damaged template cannot produce a spacing outside the device range.
    data.spacing = std::clamp(ini.readInteger(section, QStringLiteral("HEADERZA"), 0), 0, 10);
    return data;
}

} // namespace quendahead
