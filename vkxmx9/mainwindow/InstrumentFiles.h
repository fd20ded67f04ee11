#pragma once
// Instrument files without widgets: the ".kavt" copy of an older device's memories (a gzip stream or a zip
// archive whose payload holds a length-prefixed JSON header, the EEPROM image and the RAM image), the ".VKX"
// measurement files that some devices write to a memory stick, and the search for them on removable drives.
// Every length and address in a file is checked before it is used; nothing is written.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// A ".kavt" file as read.
struct TKAVTFile {
    std::int32_t KAVT_PointerMessungen = 0; // "pointermeasuring", kept
    QString KAVT_SWVersion;                 // "softwareversion"
    QString KAVT_FileDate;                  // "date", kept
    QString KAVT_Seriennummer;              // "serialnumber"
    std::int32_t KAVT_PointerHeader = 0;    // "pointerheader", kept
    std::string KAVT_RAM;                   // RAM image: byte i is flat device address 0x40000 + i
    std::string KAVT_EPROM;                 // EEPROM image, at most 65536 bytes: byte i is address i
    QString KAVT_Fileversion;               // "version"
};

// A ".kavt" file that cannot be read; the message is the program's text for it.
class EVKXInstrument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace kavt {
inline constexpr std::size_t kHeaderArea = 1020;
inline constexpr std::size_t kEepromOffset = 1024;
inline constexpr std::size_t kEepromSize = 65536;
inline constexpr std::size_t kRamOffset = kEepromOffset + kEepromSize;
// The RAM image covers at most the flat addresses from 0x40000 up to the end of the 24-bit address space.
inline constexpr std::size_t kMaxRam = 0x1000000 - 0x40000;
inline constexpr std::size_t kMaxPayload = kRamOffset + kMaxRam;
// A container may be a little larger than what it holds (stored entries, headers).
inline constexpr std::size_t kMaxFile = kMaxPayload + (1u << 20);

inline const char* const kUnknownError = "UNKNOWN ERROR IN KAVT";
inline const char* const kVersionError = "ERROR FILE VERSION";
} // namespace kavt

// b0·2^24 + b1·2^16 + b2·2^8 + b3.
std::uint32_t BytesToLongBE(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

// The payload of a container: the content of a gzip stream, else the first entry of a zip archive. Nothing
// when the bytes are neither, or when the payload would be larger than kavt::kMaxPayload.
std::optional<std::string> extractKavtPayload(const std::string& container);
// Splits a payload; raises EVKXInstrument.
TKAVTFile parseKavtPayload(const std::string& payload);
// Reads one file (opened read-only, at most kavt::kMaxFile bytes); raises EVKXInstrument.
TKAVTFile LeseKAVTDatei(const QString& fileName);

// ---------------------------------------------------------------------------------------------------------
// ".VKX" files of a memory stick.

// Who wrote the file: a Tollex (40-character barcode, from revision 4 the menu-point name) or a QP7100
// pressure logger (20-character post code).
enum class VkxWriter { Tollex, Qp7100 };

struct VkxFile {
    std::uint8_t revision = 0;
    std::string serialNo;        // 8 characters
    std::string softwareVersion; // 8 characters
    std::string header;          // one byte with the header block's length, then the block
    std::string data;            // the measured data between the header's start and end address
    std::string results;         // 4 bytes per result
    std::string barcode;         // revision 2 on: 40 characters (Tollex) or 20 (QP7100)
    std::string tester;          // revision 3 on: 20 characters
    std::string menuName;        // revision 4 on, Tollex only: 20 OEM characters, blanks trimmed
};

// What is wrong with a file: its info block, its header block, or the parts the header announces (measured
// data, results and the trailing texts of its revision) do not fit the file.
enum class VkxDefect { None, InfoBlock, HeaderBlock, Parts };

struct VkxSplit {
    VkxDefect defect = VkxDefect::None;
    VkxFile file;
};
VkxSplit splitVkxFile(const std::string& bytes, VkxWriter writer);
// The first bytes of a file, as many as a file can use (the rest is never read).
std::optional<std::string> readVkxFile(const QString& path);

// Appends to `list` every entry of `folder` whose name matches `mask` (wildcards, without regard to case)
// and that is a regular file (hidden ones too), in the order the file system lists them; with `recursive`
// then every subfolder the same way, depth first. Folders reached through symbolic links are not entered.
void SucheDateien(const QString& folder, const QString& mask, bool recursive, QStringList& list);

// Drives mounted by the desktop below the mount roots: folders <root>/<user>/<label>, the roots in their
// order, users and labels by name.
QStringList removableMounts(const QStringList& mountRoots = {QStringLiteral("/media"),
                                                             QStringLiteral("/run/media")});
// The last of them, the start folder of the memory-stick search (empty when there is none).
QString removableStartFolder(const QStringList& mountRoots = {QStringLiteral("/media"),
                                                              QStringLiteral("/run/media")});
