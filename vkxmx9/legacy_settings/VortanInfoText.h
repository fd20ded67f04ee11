#pragma once
// The free information text of Vortan and Pelkin detectors: 2000 bytes of RAM holding text in the Windows
// code page 1252 ended by two zero bytes. The text may take at most 1998 bytes after conversion, so that its
// end mark still lies inside the area.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class TIrPort;

namespace vortan {

// Requested as address 0x1F800 with bank 129: the transport carries the address into the next bank, so the
// bytes lie at 0xF800 of bank 130.
inline constexpr std::int64_t kInfoTextAddress = 0x1F800;
inline constexpr std::uint8_t kInfoTextBank = 129;
inline constexpr std::uint32_t kInfoTextSize = 2000;
inline constexpr std::size_t kInfoTextMaxBytes = kInfoTextSize - 2;

// The bytes to write (text and two zero bytes); nothing when the converted text exceeds 1998 bytes.
std::optional<std::string> encodeInfoText(const QString& text);
// Length of the text in bytes after conversion.
std::size_t infoTextBytes(const QString& text);
// The text up to the first pair of zero bytes; empty when the area holds none.
QString decodeInfoText(const std::string& area);

// Device access; both raise the transport's transfer error when the exchange fails.
QString readInfoText(TIrPort& port);
void writeInfoText(TIrPort& port, const std::string& bytes);

} // namespace vortan
