#include "TollexHeadData.h"

#include "irport.h"
#include "vkx_tools.h"

namespace tollexhead {

namespace {

// The device codes of the letters beyond ASCII, and their text.
constexpr struct {
    std::uint8_t code;
    char16_t letter;
} kLetters[] = {{142, u'Ä'}, {153, u'Ö'}, {154, u'Ü'}, {129, u'ü'}, {132, u'ä'}, {148, u'ö'}, {225, u'ß'}};

bool plain(char16_t c) {
    return (c >= 32 && c <= 90) || (c >= 97 && c <= 122);
}

} // namespace

std::optional<std::string> textToDeviceLine(const QString& text, QChar* refused) {
    std::string line;
    for (QChar ch : text.left(kLineLength)) {
        const char16_t c = ch.unicode();
        if (plain(c)) {
            line.push_back(static_cast<char>(c));
            continue;
        }
        bool found = false;
        for (const auto& l : kLetters)
            if (l.letter == c) {
                line.push_back(static_cast<char>(l.code));
                found = true;
            }
        if (!found) {
            if (refused)
                *refused = ch;
            return std::nullopt;
        }
    }
    line.resize(kLineLength, ' ');
    return line;
}

QString deviceLineToText(const std::string& bytes) {
    QString text;
    for (char b : bytes) {
        const auto code = static_cast<std::uint8_t>(b);
        if (plain(code)) {
            text.append(QChar(code));
            continue;
        }
        QChar letter;
        for (const auto& l : kLetters)
            if (l.code == code)
                letter = QChar(l.letter);
        text.append(letter.isNull() ? OemToString(std::string(1, b)) : QString(letter));
    }
    return text;
}

HeadData readHeadData(TIrPort& port) {
    HeadData data;
    port.set_Ziel_Geraeteadresse(0);
    for (int j = 1; j <= kLines; ++j)
        data.lines[j - 1] = deviceLineToText(port.LeseStringAusEPROM(0, lineAddress(j), kLineLength));
    data.fastPrint = port.LeseByteAusEPROM(0, kFastPrintAddress) != 'G';
    return data;
}

void writeHeadData(TIrPort& port, const std::array<std::string, kLines>& deviceLines, bool fastPrint) {
    DeviceWrites writes;
    port.set_Ziel_Geraeteadresse(0);
    for (int j = 1; j <= kLines; ++j) {
        const std::string& line = deviceLines[j - 1];
        for (int i = 0; i < int(line.size()); ++i)
            writes.run("Zeile " + std::to_string(j), [&] {
                return port.SchreibeByteInEPROM(0, std::uint16_t(lineAddress(j) + i),
                                                static_cast<std::uint8_t>(line[i]));
            });
    }
    writes.run("Schnelldruck",
               [&] { return port.SchreibeByteInEPROM(0, kFastPrintAddress, fastPrint ? 'H' : 'G'); });
}

BeSettings readBeSettings(TIrPort& port) {
    BeSettings s;
    s.switchOff = port.LeseByteAusEPROM(255, kSwitchOffAddress);
    s.backlight = port.LeseByteAusEPROM(255, kBacklightAddress);
    s.contrast = port.LeseByteAusEPROM(255, kContrastAddress);
    return s;
}

void writeBeSettings(TIrPort& port, const BeSettings& s) {
    DeviceWrites writes;
    writes.run("Autom. AUS",
               [&] { return port.SchreibeByteInEPROM(255, kSwitchOffAddress, std::uint8_t(s.switchOff)); });
    writes.run("Beleuchtung",
               [&] { return port.SchreibeByteInEPROM(255, kBacklightAddress, std::uint8_t(s.backlight)); });
    writes.run("LCD Kontrast",
               [&] { return port.SchreibeByteInEPROM(255, kContrastAddress, std::uint8_t(s.contrast)); });
    writes.command("Reset", [&] { return port.R593_SoftReset(); });
}

} // namespace tollexhead
