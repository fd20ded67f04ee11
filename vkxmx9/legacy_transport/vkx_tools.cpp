/*
 * Text helpers for device strings. CP850 bytes and QString convert through a 256-entry table built
 * once from iconv and its reverse map. Alongside are a remap of certain device bytes, cutting at
 * the first NUL, a power function and trimming of a trailing colon.
 */
#include "vkx_tools.h"

#include <array>
#include <cmath>
#include <iconv.h>
#include <unordered_map>

namespace {

// The 256 characters of CP850, taken once from the C library's converter.
const std::array<char16_t, 256>& cp850() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        iconv_t cd = iconv_open("UTF-16LE", "CP850");
        for (int b = 0; b < 256; ++b) {
            // Bytes below 128 map to themselves; higher bytes start as '?' and stay so if iconv
            // cannot open, or if a byte does not convert to exactly one UTF-16 unit (2 of the 4
            // output bytes used).
            t[b] = b < 128 ? static_cast<char16_t>(b) : u'?';
            if (cd == reinterpret_cast<iconv_t>(-1) || b < 128)
                continue;
            char in = static_cast<char>(b);
            char out[4] = {};
            char* inp = &in;
            char* outp = out;
            std::size_t inLeft = 1, outLeft = sizeof out;
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 2)
                t[b] = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                             static_cast<unsigned char>(out[1]) << 8);
            // Resets the converter's state so that each byte converts independently.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}

const std::unordered_map<char16_t, char>& cp850Reverse() {
    static const std::unordered_map<char16_t, char> reverse = [] {
        std::unordered_map<char16_t, char> r;
        const auto& t = cp850();
        for (int b = 0; b < 256; ++b)
            r.emplace(t[b], static_cast<char>(b));
        return r;
    }();
    return reverse;
}

} // namespace

QString OemToString(const std::string& text) {
    const auto& t = cp850();
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (unsigned char c : text)
        out.append(QChar(t[c]));
    return out;
}

std::string StringToOem(const QString& text) {
    const auto& r = cp850Reverse();
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        const auto it = r.find(c.unicode());
        // Characters missing from the table become '?'.
        out += it == r.end() ? '?' : it->second;
    }
    return out;
}

std::string WandleGeraeteUmlaute(std::string text) {
    // Only bytes 0x8D to 0x93 are replaced, by position: 0x8F takes map[2]; all others pass
    // unchanged.
    static const unsigned char map[] = {0x9A, 0x8E, 0x99, 0x81, 0x84, 0x94, 0x9E}; // for 0x8D .. 0x93
    for (auto& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x8D && b <= 0x93)
            c = static_cast<char>(map[b - 0x8D]);
    }
    return text;
}

std::string TextBisNull(const std::string& text) {
    // Without a NUL, find returns npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

double Potenz(double basis, double exponent) {
    // Holds only for a positive basis: Potenz(2, 3) = exp(3 · 0.693…) ≈ 8, with a rounding error
    // possible.
    return std::exp(exponent * std::log(basis));
}

void EntferneDoppelpunkt(std::string& text) {
    const auto trim = [](std::string& s) {
        const auto first = s.find_first_not_of(' ');
        if (first == std::string::npos) {
            s.clear();
            return;
        }
        // Only spaces are trimmed, not tabs or line ends.
        s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    };
    text = TextBisNull(text);
    trim(text);
    // Example: "Temp: " trims to "Temp:", the colon becomes a space, and the second trim gives
    // "Temp"; only one trailing colon is removed.
    if (!text.empty() && text.back() == ':')
        text.back() = ' ';
    trim(text);
}
