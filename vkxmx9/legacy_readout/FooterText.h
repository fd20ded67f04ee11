#pragma once
// The footer text that the KLV, Quenda and Tollex devices print under each measurement, kept in their EEPROM
// as a 16-bit length followed by the text (OEM code page, lines ended by carriage returns). Widget-free: the
// footer dialog reads and writes through these.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class TIrPort;

enum class FooterFamily { KLV, QuendaTollex };

struct FooterArea {
    std::uint8_t slave;
    std::uint16_t lengthAddress;
    std::uint16_t textAddress;
};
FooterArea footerArea(FooterFamily family);

// Largest text the device keeps: Quenda and Tollex 252 bytes. The KLV's area size is not known; a text box of
// 249 characters never needs more than 512 bytes, and reading a damaged length would cost one exchange per
// byte, so 512 bounds it.
int footerMaxLength(FooterFamily family);

// The device bytes of the text box's lines: KLV every line followed by CR LF and then four CRs; Quenda and
// Tollex every line cut to 40 characters and followed by a CR, then three more CRs.
std::string footerBytes(FooterFamily family, const QStringList& lines);
// The lines of stored bytes: each CR ends a line, line feeds are skipped, what follows the last CR is
// dropped.
QStringList footerLines(const std::string& bytes);

// Reads the stored footer (no lines when the stored length is not an accepted one). Transfer errors pass to
// the caller.
QStringList readFooter(TIrPort& port, FooterFamily family);

enum class FooterWrite { Written, TooLong, Failed };
// Writes the lines: a text too long for the device is refused before anything is written; a write the device
// does not confirm gives Failed.
FooterWrite writeFooter(TIrPort& port, FooterFamily family, const QStringList& lines);
