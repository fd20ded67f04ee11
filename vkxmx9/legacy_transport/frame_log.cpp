/*
 * Writes a text log of infrared frame exchanges and hides secret bytes. setRequest must run before
 * each exchange's request and reply lines, because the mask fields it sets hold until the next
 * call. request and reply render frames as hex dumps. line converts each text to an 8-bit code
 * page and appends it with CRLF, flushing every time. Open and write failures raise EInOutError.
 */
#include "frame_log.h"

#include "irframe.h"
#include "uebertragungsfehler.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log is 8-bit text; all texts the transport writes lie in the Latin-1 part of code page 1252.
std::string toCp1252(std::string_view utf8) {
    // Two-byte UTF-8 sequences are decoded, and a code point below 0x100 becomes one byte: ä (C3
    // A4) becomes 0xE4. Longer sequences, stray continuation bytes and a lead byte at the very end
    // each become one '?'.
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
            ++i;
        } else {
            out.push_back('?');
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// Commands whose payload carries the device access password.
constexpr std::uint8_t kSetPassword = 210;
constexpr std::uint8_t kReadPassword = 211;
// Single-byte EEPROM write and read, and the EEPROM place of the Vortan password.
constexpr std::uint8_t kEepromWrite = 1;
constexpr std::uint8_t kEepromRead = 2;
constexpr std::uint8_t kPasswordBank = 255;
constexpr unsigned kPasswordFirst = 3430;
constexpr unsigned kPasswordLast = 3433;

// Hex of the bytes before `from`, then " **" for each remaining byte: 4 bytes masked from 2 give
// two hex values followed by " ** **".
std::string maskedDump(std::string_view bytes, std::size_t from) {
    std::string out = irframe::hexDump(bytes.substr(0, std::min(from, bytes.size())));
    for (std::size_t i = from; i < bytes.size(); ++i)
        out += " **";
    return out;
}

} // namespace

FrameLog::FrameLog(std::string path) : path_(std::move(path)) {
    // Opened for appending only and created with mode 0600. O_NOFOLLOW makes the open fail when
    // the path's last part is a symbolic link.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw EInOutError("Datei kann nicht geöffnet werden: " + path_ + " (" + std::strerror(errno) + ")");
    file_ = ::fdopen(fd, "ab");
    // When wrapping fails, the descriptor is closed here, since no FILE owns it yet.
    if (!file_) {
        ::close(fd);
        throw EInOutError("Datei kann nicht geöffnet werden: " + path_);
    }
}

FrameLog::~FrameLog() {
    if (file_)
        std::fclose(file_);
}

void FrameLog::setRequest(std::uint8_t command, std::string_view payload) {
    // Both masks are reset on every call, so an unrelated command clears the previous exchange's
    // masks.
    maskRequestFrom_ = std::string::npos;
    maskReply_ = false;
    if (command == kSetPassword) {
        maskRequestFrom_ = 1; // the first byte is the fixed sub-code
        maskReply_ = true;
    } else if (command == kReadPassword) {
        maskReply_ = true;
    } else if ((command == kEepromWrite || command == kEepromRead) && payload.size() >= 3) {
        const auto bank = static_cast<std::uint8_t>(payload[0]);
        // Payload byte 0 is the bank and bytes 1..2 a little-endian address: 0x66 0x0D gives 3430,
        // the first masked place.
        const unsigned address =
            static_cast<unsigned char>(payload[1]) | (static_cast<unsigned char>(payload[2]) << 8);
        if (bank == kPasswordBank && address >= kPasswordFirst && address <= kPasswordLast) {
            // An EEPROM write hides its data bytes from payload offset 3 on; a read hides the
            // reply instead.
            if (command == kEepromWrite)
                maskRequestFrom_ = 3;
            else
                maskReply_ = true;
        }
    }
}

void FrameLog::request(std::uint8_t command, std::string_view frame) {
    std::string dump;
    // Payload offsets lie 5 bytes further into the frame. For the set-password command, frame
    // bytes 0..5 are shown and every byte from 6 on is starred.
    if (maskRequestFrom_ == std::string::npos) {
        dump = irframe::hexDump(frame);
    } else {
        // The checksum would reveal the sum of the secret bytes, so it is masked as well.
        dump = maskedDump(frame, std::min(frame.size(), 5 + maskRequestFrom_));
    }
    line("PC:" + std::to_string(command) + "-->" + dump);
}

void FrameLog::reply(std::string_view payload, std::uint8_t computed, std::uint8_t received) {
    // A masked reply stars every payload byte and both checksums.
    if (maskReply_)
        line("µC:" + maskedDump(payload, 0) + " CSPC>** CSµC>**");
    else
        line("µC:" + irframe::hexDump(payload) + " CSPC>" + std::to_string(computed) + " CSµC>" +
             std::to_string(received));
}

void FrameLog::line(std::string_view text) {
    // Each line is flushed at once; a short write or a failed flush raises EInOutError.
    const std::string bytes = toCp1252(text) + "\r\n";
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
        throw EInOutError("Datei kann nicht geschrieben werden: " + path_);
}
