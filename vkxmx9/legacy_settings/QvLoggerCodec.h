#pragma once
// The memory formats of the pressure data loggers, without widgets and without a device: the 100-byte
// measurement headers of the QV2a and QV3 (read back and programmed as slots), the end of the samples of an
// open measurement, the statistics of a read-out, the memory and battery estimates and the weekly patterns of
// the programming window, the menu table of the QV4 and its programmed-measurement entries.
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MemTable;

namespace qvlogger {

// Flat R593 addresses of the QV2a and QV3.
inline constexpr std::uint32_t kSerialAddress = 0xFC00;
inline constexpr std::uint32_t kVersionAddress = 0xFC09;
inline constexpr std::uint32_t kHeaderSize = 100;
// Programming writes QV2a slots below this fixed top.
inline constexpr std::uint32_t kQv2aTop = 0x1F800;
// The flat memory starts here; nothing below it belongs to the logger.
inline constexpr std::uint32_t kMemoryStart = 0xE000;
// Flash is searched for the end of an open measurement in blocks of this size.
inline constexpr std::uint32_t kScanBlock = 200;
// The description prefix of a QV3 on USB.
inline constexpr const char* kQv3Description = "VALMOR QV3";

// One measurement header as the logger keeps it.
struct Qv3Header {
    std::string startTime, startDate, stopTime, stopDate; // "hh:mm:ss", "dd.mm.yy"
    std::uint8_t interval = 0;
    std::uint8_t mask = 0;
    std::array<float, 8> factors{}; // big-endian singles
    bool compressed = false;
    std::uint8_t menu = 0;
    std::uint32_t start = 0;          // big-endian
    std::optional<std::uint32_t> end; // big-endian; none when all four bytes are 0xFF
};

// Decodes 100 header bytes; EConvertError for another length.
Qv3Header decodeQv3Header(const std::string& raw);
// The first free header slot ends the list.
inline bool isFreeHeader(const std::string& raw) {
    return !raw.empty() && static_cast<unsigned char>(raw[0]) == 255;
}

// How many headers may lie below a top: the header area cannot reach below the logger's memory, and the count
// is a 16-bit number.
std::uint32_t maxHeaders(std::uint32_t top);

// Why a header's samples cannot be read.
class EQvHeader : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Bytes of recorded samples: end - start, refused when the end lies before the start or the range leaves the
// memory below the header area.
std::uint32_t recordedLength(const Qv3Header& header, std::uint32_t top);

// The samples of a measurement without an end address: blocks are fed in order from the start address; the
// data ends before the first 16-bit word 0xFFFF (erased flash), words counted from the start whatever the
// block boundaries.
class EndScan {
public:
    // Takes the next block; true when the end was found (no more blocks are needed).
    bool feed(const std::string& block);
    const std::string& data() const { return data_; }

private:
    std::string data_;
    std::optional<char> pending_; // first byte of a word split across blocks
};

// Statistics over AD0 of the sample rows (a null reads as 0); none when there are no rows.
struct Statistics {
    double minimum = 0, maximum = 0, mean = 0;
};
std::optional<Statistics> statisticsAd0(const MemTable& messdaten0);

// ---------------------------------------------------------------------------------------------------------
// Programming of QV2a and QV3.

struct ProgrammedMeasurement {
    QDateTime start, stop; // naive local times
    int interval = 1;      // seconds, 1..255
    int resolution = 5;    // mbar, 1..50
};
inline constexpr int kMinInterval = 1, kMaxInterval = 255, kMinResolution = 1, kMaxResolution = 50;
inline constexpr int kDefaultInterval = 1, kDefaultResolution = 5;

// Why an entry cannot be programmed; empty when it can.
enum class EntryProblem { None, Interval, Resolution, StopNotAfterStart };
EntryProblem checkEntry(const ProgrammedMeasurement& m);

// The list in the order it is programmed: by start date, then start time (stable for equal starts).
void sortByStart(std::vector<ProgrammedMeasurement>& list);

// One write of a slot: a text with its length byte, a byte, or a 16-bit little-endian number.
struct SlotWrite {
    enum Kind { Text, Byte, Word };
    Kind kind;
    std::uint32_t address;
    std::string text;
    int value = 0;
};
// The writes of slots 1.. for the list (already in start order), slot a at top - 100 a, in the order the
// logger expects them.
std::vector<SlotWrite> slotWrites(std::uint32_t top, const std::vector<ProgrammedMeasurement>& list);
// The bytes the writes leave in memory, for checks: (address, bytes).
std::vector<std::pair<std::uint32_t, std::string>> slotBytes(const std::vector<SlotWrite>& writes);

// Memory and battery use of the list.
struct Estimate {
    std::int64_t samples = 0;
    std::int64_t bytes = 0;
    double charge = 0; // mAh
};
Estimate estimate(const std::vector<ProgrammedMeasurement>& list);
// "Rest Speicher %" for an available memory in bytes ("0.00"); empty when the memory is not a positive
// number.
QString remainingMemoryText(const Estimate& e, std::int64_t available);
// "Rest AKKU %" ("0").
QString remainingBatteryText(const Estimate& e);

// A weekly pattern: days Sunday = 1 .. Saturday = 7.
struct WeeklyPattern {
    QDate firstDay, lastDay;
    std::array<bool, 8> days{}; // index 1..7
    QTime firstStart;
    int durationMinutes = 0;
    int perDay = 0;
    int gapMinutes = 5;
    int interval = kDefaultInterval;
    int resolution = kDefaultResolution;
};
// Weekday number of a date, Sunday = 1.
int dayNumber(const QDate& date);
std::vector<ProgrammedMeasurement> weeklyEntries(const WeeklyPattern& p);
// "dd.mm.yy" (year 2000 + yy) as a date; invalid when it is no date.
QDate parseShortDate(const QString& text);

// ---------------------------------------------------------------------------------------------------------
// QV4 menu table (RAM bank 0) and programmed measurements (EEPROM bank 128).

inline constexpr int kQv4Menus = 26;
inline constexpr int kQv4NameBytes = 21;
inline constexpr int kQv4ShortBytes = 2;
inline constexpr std::uint32_t kQv4LanguageBase[3] = {4096, 20480, 36864};
inline constexpr std::uint32_t kQv4RecordStride = 27;
inline constexpr std::uint32_t kQv4SettingsBase = 54296;
inline constexpr std::uint32_t kQv4SettingsStride = 40;
inline constexpr std::uint32_t kQv4PermissionOffset = 22;

inline std::uint32_t qv4FlagAddress(int language, int menu) {
    return kQv4LanguageBase[language] + kQv4RecordStride * static_cast<std::uint32_t>(menu);
}
inline std::uint32_t qv4NumberAddress(int menu) {
    return kQv4LanguageBase[0] + 1 + kQv4RecordStride * static_cast<std::uint32_t>(menu);
}
inline std::uint32_t qv4NameAddress(int language, int menu) {
    return qv4FlagAddress(language, menu) + 2;
}
inline std::uint32_t qv4ShortAddress(int language, int menu) {
    return qv4FlagAddress(language, menu) + 24;
}
inline std::uint32_t qv4SettingsAddress(int menu) {
    return kQv4SettingsBase + kQv4SettingsStride * static_cast<std::uint32_t>(menu);
}

// One menu as the window edits it.
struct Qv4Menu {
    int slot = 0;       // the menu's place in the table (1..26), where it is written back
    int menuNumber = 0; // as the logger reports it
    std::array<QString, 3> names, shortNames;
    std::array<int, 3> visible{};
    int presetMinutes = 0;
    int storageMode = 0;
    int storageInterval = 1;
    int permission = 0;
    int formFactor = 0;
};

// A name as the logger keeps it: 21 bytes of OEM code page; a shorter text is followed by a line feed and
// blanks, a longer one cut; a text is cut at its first line feed.
std::string qv4NameBytes(const QString& name);
// A short name: two bytes, padded with a blank.
std::string qv4ShortBytes(const QString& shortName);
// A read name or short name: trailing blanks and control characters removed, from the OEM code page.
QString qv4DecodeText(const std::string& raw);
// The 25 settings bytes at the settings address of a menu, decoded into `menu`.
void qv4DecodeSettings(const std::string& raw, Qv4Menu& menu);

// A programmed measurement of a QV4.
struct Qv4Programmed {
    QDateTime start, stop;
    int menu = 19;
    int interval = 1;
    int storageMode = 0;
};
inline constexpr int kQv4MaxProgrammed = 50;
inline constexpr std::uint8_t kQv4ProgramBank = 128;
inline constexpr std::uint16_t kQv4CountAddress = 55376;
inline constexpr std::uint16_t kQv4EntryBase = 55379;
inline constexpr std::uint16_t kQv4EntryStride = 30;

// Duration in whole minutes (seconds dropped); none when it is not positive or does not fit 16 bits.
std::optional<int> qv4DurationMinutes(const Qv4Programmed& m);
// The 23 written bytes of an entry: start time and date texts each with a zero byte, menu, duration (LE16),
// storage mode, storage interval. EConvertError when the duration is out of range.
std::string qv4EntryBytes(const Qv4Programmed& m);

} // namespace qvlogger
