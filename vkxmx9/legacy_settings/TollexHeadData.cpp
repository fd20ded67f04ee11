/*
 * Converts the Tollex head lines between editable text and device bytes through the head-line
 * character set, and reads or writes them with the fast-print byte in EEPROM bank 0, plus the
 * three Belgian-edition bytes in bank 255. Reads go straight through the port and let its transfer
 * exception through, while each write goes through DeviceWrites under a label naming its field.
 */
#include "TollexHeadData.h"

#include "HeadLineCharset.h"

#include "irport.h"
#include "vkx_tools.h"

namespace tollexhead {

std::optional<std::string> textToDeviceLine(const QString& text, QChar* refused) {
    auto line = headline::toDevice(text, kLineLength, refused);
    // Only a converted line is padded: blanks fill it to 38 bytes, so the write below covers the
    // whole field and leaves none of the old characters behind.
    if (line)
        line->resize(kLineLength, ' ');
    return line;
}

QString deviceLineToText(const std::string& bytes) {
    QString text;
    for (char b : bytes) {
        const QChar letter = headline::letterOf(static_cast<std::uint8_t>(b));
        // A null QChar from letterOf marks a byte outside the set; that byte is kept as its OEM
        // text, not dropped.
        text.append(letter.isNull() ? OemToString(std::string(1, b)) : QString(letter));
    }
    return text;
}

HeadData readHeadData(TIrPort& port) {
    HeadData data;
    // Device address 0 is set before the bank 0 reads; the Belgian-edition functions below do not
    // set it.
    port.set_Ziel_Geraeteadresse(0);
    for (int j = 1; j <= kLines; ++j)
        data.lines[j - 1] = deviceLineToText(port.LeseStringAusEPROM(0, lineAddress(j), kLineLength));
    // Only the byte 'G' means off; every other value reads as fast print on.
    data.fastPrint = port.LeseByteAusEPROM(0, kFastPrintAddress) != 'G';
    return data;
}

void writeHeadData(TIrPort& port, const std::array<std::string, kLines>& deviceLines, bool fastPrint) {
    DeviceWrites writes;
    port.set_Ziel_Geraeteadresse(0);
    for (int j = 1; j <= kLines; ++j) {
        const std::string& line = deviceLines[j - 1];
        // Each byte is its own checked write labelled "Zeile j"; a line shorter than 38 bytes
        // leaves the rest of its field unchanged.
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
    // The reset goes through command rather than run and is sent only after all three bytes are
    // written.
    writes.command("Reset", [&] { return port.R593_SoftReset(); });
}

} // namespace tollexhead
