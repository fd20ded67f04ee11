#pragma once
// The character set of the head lines the older devices print: the codes 32 to 90 and 97 to 122 stand for
// themselves, and seven device codes for the German letters Ä Ö Ü ü ä ö ß.
#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace headline {

// The device codes of the first maxLength characters of a text; nothing when one of them is outside the set,
// with `refused` the first such character.
std::optional<std::string> toDevice(const QString& text, int maxLength, QChar* refused = nullptr);
// The letter of a device code; a null character for a code outside the set.
QChar letterOf(std::uint8_t code);

} // namespace headline
