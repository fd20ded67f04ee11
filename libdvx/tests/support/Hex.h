// Bytes as lower-case hexadecimal text and back; blanks in the text are skipped, so fixtures can group bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvxtest {

inline std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

inline std::vector<uint8_t> fromHex(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits += c;
    }
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace dvxtest
