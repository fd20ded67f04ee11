/*
 * Scans a block of device RAM byte by byte for the first offset where a 121-byte window looks like
 * a header: a nonzero byte at +4, a valid 24-hour time at +15 and a date that TextToDatum accepts
 * at +24. The two helpers in the anonymous namespace check the time and date fields.
 */
#include "RamRescue.h"

#include "double_code.h"
#include "uebertragungsfehler.h"

namespace {

bool isDeviceTime(const std::string& text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int h = (text[0] - '0') * 10 + (text[1] - '0');
    const int m = (text[3] - '0') * 10 + (text[4] - '0');
    const int s = (text[6] - '0') * 10 + (text[7] - '0');
    return h < 24 && m < 60 && s < 60;
}

bool isDeviceDate(const std::string& text) {
    // A conversion error counts as no date, so the scan moves on instead of failing.
    try {
        return TextToDatum(text).isValid();
    } catch (const EConvertError&) {
        return false;
    }
}

} // namespace

int LeseHeader_RAMdaten(const std::string& block) {
    if (block.size() < 121)
        return -1;
    // This is the highest start that still leaves 121 bytes, so a 200-byte block is tried at
    // offsets 0..79.
    const std::size_t last = block.size() - 121;
    for (std::size_t p = 0; p <= last; ++p) {
        if (block[p + 4] == 0)
            continue;
        if (isDeviceTime(block.substr(p + 15, 8)) && isDeviceDate(block.substr(p + 24, 8)))
            return static_cast<int>(p);
    }
    return -1;
}
