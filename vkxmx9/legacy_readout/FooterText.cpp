/*
 * Turns footer lines into the device's OEM byte layout and back, and moves them through a length
 * word and a text area in EEPROM. The slave and addresses of that area depend on the family. A
 * write checks the size before any byte goes out, and a read checks the stored length before it
 * fetches the text.
 */
#include "FooterText.h"

#include "irport.h"
#include "vkx_tools.h"

FooterArea footerArea(FooterFamily family) {
    if (family == FooterFamily::KLV)
        return {255, 0x6800, 0x6802};
    return {128, 3072, 3074};
}

int footerMaxLength(FooterFamily family) {
    return family == FooterFamily::KLV ? 512 : 252;
}

std::string footerBytes(FooterFamily family, const QStringList& lines) {
    QString text;
    if (family == FooterFamily::KLV) {
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        text += QStringLiteral("\r\r\r\r");
    } else {
        for (const QString& line : lines)
            text += line.left(40) + QLatin1Char('\r');
        text += QStringLiteral("\r\r\r");
    }
    return StringToOem(text);
}

QStringList footerLines(const std::string& bytes) {
    QStringList lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\r') {
            // Each line is converted from OEM on its own, after the raw bytes are split at CR.
            lines << OemToString(line);
            line.clear();
        } else if (c != '\n') {
            line += c;
        }
    }
    return lines;
}

QStringList readFooter(TIrPort& port, FooterFamily family) {
    const FooterArea area = footerArea(family);
    const int length = port.LeseIntegerAusEPROM(area.slave, area.lengthAddress);
    // The length is checked before the text is read, so a damaged length word causes no text read
    // at all.
    if (length < 1 || length > footerMaxLength(family))
        return {};
    return footerLines(port.LeseStringAusEPROM(area.slave, area.textAddress, length));
}

FooterWrite writeFooter(TIrPort& port, FooterFamily family, const QStringList& lines) {
    const FooterArea area = footerArea(family);
    const std::string bytes = footerBytes(family, lines);
    if (bytes.size() > static_cast<std::size_t>(footerMaxLength(family)))
        return FooterWrite::TooLong;
    // The length is written first; if the device refuses it, the text is not sent.
    if (!port.SchreibeIntegerInEPROM(area.slave, area.lengthAddress, static_cast<int>(bytes.size())) ||
        !port.SchreibeStringInEPROM(area.slave, area.textAddress, bytes, false))
        return FooterWrite::Failed;
    return FooterWrite::Written;
}
