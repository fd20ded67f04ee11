/*
 * Converts text to the byte codes of the head-line set and back. Codes in the plain ranges pass
 * through as the same number, and a table of seven entries maps the German letters to their device
 * codes. Encoding stops at the first character that is in neither.
 */
#include "HeadLineCharset.h"

namespace headline {

namespace {

constexpr struct {
    std::uint8_t code;
    char16_t letter;
} kLetters[] = {{142, u'Ä'}, {153, u'Ö'}, {154, u'Ü'}, {129, u'ü'}, {132, u'ä'}, {148, u'ö'}, {225, u'ß'}};

bool plain(char16_t c) {
    return (c >= 32 && c <= 90) || (c >= 97 && c <= 122);
}

} // namespace

// Only the first maxLength characters are checked. For example, "Größe" with maxLength 3 yields
// 'G', 'r', 148, and the 'ß' beyond the limit is never looked at.
std::optional<std::string> toDevice(const QString& text, int maxLength, QChar* refused) {
    std::string line;
    for (QChar ch : text.left(maxLength)) {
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
    return line;
}

// The reverse direction: a plain code maps to itself, a table code maps to its letter, and a code
// such as 91 gives a null QChar.
QChar letterOf(std::uint8_t code) {
    if (plain(code))
        return QChar(code);
    for (const auto& l : kLetters)
        if (l.code == code)
            return QChar(l.letter);
    return QChar();
}

} // namespace headline
