#pragma once
// Request and reply frames of the older devices: 0x21, L, address low, address high, command, payload,
// checksum.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace irframe {

inline constexpr std::uint8_t kStartByte = 0x21;
// L counts the bytes from L through the checksum, so the payload must leave L within one byte.
inline constexpr std::size_t kMaxPayload = 250;
// Above this payload size the devices cannot take the frame in one block; the user is told, the frame still
// goes.
inline constexpr std::size_t kNoticePayload = 227;

// Sum modulo 256 of the given bytes.
std::uint8_t sum8(std::string_view bytes);

// The complete request frame. The caller checks the payload size against kMaxPayload first.
std::string buildFrame(std::string_view payload, std::uint16_t address, std::uint8_t command);

// Text for the two error bytes of a device error frame; empty when no known bit is set.
std::string errorFrameText(std::uint8_t first, std::uint8_t second);

// " XX" per byte, upper-case hex.
std::string hexDump(std::string_view bytes);

// Host-side failure texts.
inline constexpr const char* kCrLf = "\r\n";
std::string textPcTimeout();   // "PC Time out" CR LF
std::string textBodyTimeout(); // "Pc Time out." CR LF "nicht alle Zeichen angekommen" CR LF
std::string textChecksum();    // "PC Fehler in Checksumme" CR LF
std::string textUnknown();     // "unbekannter Übertragungsfehler" CR LF
inline constexpr const char* kUebertragungsfehler = "Übertragungsfehler";

} // namespace irframe
