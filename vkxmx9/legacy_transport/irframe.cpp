/*
 * Builds the request frames of the older devices and produces the texts that report transfer
 * failures. buildFrame lays out the start byte, a length byte, the address, the command, the
 * payload and a checksum. The checksum rule here is the one the reply check in irport.cpp
 * recomputes. errorFrameText turns the two error bytes of a device error reply into lines of text,
 * and hexDump renders bytes as spaced upper-case hex.
 */
#include "irframe.h"

namespace irframe {

std::uint8_t sum8(std::string_view bytes) {
    unsigned sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::string buildFrame(std::string_view payload, std::uint16_t address, std::uint8_t command) {
    std::string body;
    body.reserve(payload.size() + 3);
    body.push_back(static_cast<char>(address & 0xFF));
    body.push_back(static_cast<char>(address >> 8));
    body.push_back(static_cast<char>(command));
    body.append(payload);
    // L counts the body plus L and the checksum, so a 2-byte payload gives a 5-byte body and L =
    // 7, in an 8-byte frame (L + 1). A 250-byte payload gives L = 255.
    const auto length = static_cast<std::uint8_t>(body.size() + 2);
    std::string frame;
    frame.reserve(body.size() + 3);
    frame.push_back(static_cast<char>(kStartByte));
    frame.push_back(static_cast<char>(length));
    frame.append(body);
    // The checksum is the body's byte sum plus L, modulo 256. For address 0x0102, command 28 and
    // no payload, the body is 02 01 1C with sum 0x1F, L is 5, and the checksum is 0x24.
    frame.push_back(static_cast<char>(static_cast<std::uint8_t>(sum8(body) + length)));
    return frame;
}

std::string errorFrameText(std::uint8_t first, std::uint8_t second) {
    struct Bit {
        bool second;
        std::uint8_t mask;
        const char* text;
    };
    static constexpr Bit bits[] = {
        {false, 0x01, "µC Fehler in Blocklänge"},
        {false, 0x02, "µC Time out"},
        {false, 0x04, "µC Framelänge stimmt nicht mit Blocklänge überein"},
        {false, 0x08, "µC Fehler in Checksumme"},
        {true, 0x02, "µC unbekanntes Kommando"},
    };
    std::string text;
    // Each table entry tests its mask against the first or the second byte. For example, first =
    // 0x09 yields the block-length line and the checksum line, each ending in CR LF.
    for (const auto& bit : bits) {
        if (((bit.second ? second : first) & bit.mask) != 0) {
            text += bit.text;
            text += kCrLf;
        }
    }
    return text;
}

std::string hexDump(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

std::string textPcTimeout() {
    return std::string("PC Time out") + kCrLf;
}
std::string textBodyTimeout() {
    return std::string("Pc Time out.") + kCrLf + "nicht alle Zeichen angekommen" + kCrLf;
}
std::string textChecksum() {
    return std::string("PC Fehler in Checksumme") + kCrLf;
}
std::string textUnknown() {
    return std::string("unbekannter Übertragungsfehler") + kCrLf;
}

} // namespace irframe
