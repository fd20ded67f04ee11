#pragma once
// Read-out of the header stack that the later Quenda, Mirva and Tollex devices keep: 128-byte headers stacked
// downwards from a top pointer, signed 16-bit samples and big-endian results at flat RAM addresses, a table
// of menu-point names. The same walk serves the device, the memory images of an instrument file and the
// pieces of a USB-drive file, all through the bounds-checked memory view.
#include "double_code.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EDamagedChain;
class MemTable;
class ReadoutTables;

inline constexpr std::size_t kStackHeaderBytes = 128;
inline constexpr int kMaxResults = 80;

// A list of key=value lines; lookups go by key (the first line with it), section and comment lines never
// match.
class NameList {
public:
    NameList() = default;
    explicit NameList(const char* text) : m_text(QString::fromUtf8(text)) {}
    // A list kept as a data file of the program's resources (UTF-8); a missing file gives an empty list.
    static NameList fromResource(const QString& path);
    QString value(const QString& key) const;

private:
    QString m_text;
};

// The error that ends a walk at a measurement whose memory does not hold what its header says.
EDamagedChain damagedMeasurement(int measurement, const char* why);

// Serial number, software version, layout byte of the name table and top of the header stack.
struct StackIdentity {
    std::string serial;
    std::string version;
    std::uint8_t layout = 0;
    std::uint32_t top = 0; // flat address just past the header area
};
// From the EEPROM area of slave 255 of a device (the version read first, so that a failing device fails
// there), or from an instrument file (EEPROM image, software version of the file, top = end of the RAM
// image).
StackIdentity readDeviceStackIdentity(MemorySource& device);
StackIdentity readImageStackIdentity(ImageMemory& image, const std::string& fileVersion);

// The decoded fields of one header.
struct StackHeader {
    std::string raw;
    std::uint8_t interval = 0, mask = 0, menu = 0, resultCount = 0, number = 0, storageMode = 0;
    std::uint32_t start = 0, stop = 0; // flat addresses
    Faktoren16 factors{};
    bool sixteen() const { return storageMode == 4; }
};
StackHeader decodeStackHeader(const std::string& raw);

// The recorded channels in their order in the samples: each channel k of bits 0..7 of the mask, followed by
// k + 8 when every channel is stored twice.
std::vector<int> stackChannels(std::uint8_t mask, bool sixteen);
// Signed 16-bit little-endian values (an odd last byte is ignored).
std::vector<std::int16_t> int16Values(const std::string& bytes);

// What differs between the families.
struct StackReadout {
    std::uint8_t kind = geraeteart::Quenda;
    int nameEntries = 26;
    // Start of the name table for a layout byte.
    std::function<std::uint32_t(std::uint8_t layout)> nameBase;
    // Fills Messdaten0..4 from the samples of the current Messungen row and packs them into it.
    std::function<void(const StackHeader&, const std::string& samples, ReadoutTables&)> sampleRows;
    // Name of result k (from 0) of a header.
    std::function<QString(const StackHeader&, int k)> resultName;
    // Extra fields of a row from its header and result block (Tollex: barcodes, service date, information).
    std::function<void(const StackHeader&, const std::string& results, ReadoutTables& tables)> extraFields;
    // Device only: after the samples were read, before the results are read, after the last header.
    std::function<void()> afterSamples, beforeResults, atEnd;
    // Whether a header is decoded (service mode skips low numbers); true when unset.
    std::function<bool(const StackHeader&)> wanted;
};

// Where the measurements come from.
struct StackSource {
    MemorySource& memory;
    StackIdentity identity;
    bool instrumentFile =
        false;                  // stored sample addresses are image offsets, names come from the EEPROM image
    bool namesFromList = false; // names given by the caller (USB file)
    std::vector<QString> names; // index = menu number (filled by readStackNames when not from a list)
    int maxHeaders = -1;        // a USB file holds one header
};

// A menu name as a device keeps it: the text up to its first control character (a zero byte, or the line feed
// that the device's menu editor writes after a name shorter than its field, followed by blanks and bytes
// that belong to no name), blanks on the right removed, from the OEM code page.
QString deviceNameText(const std::string& bytes);

// Reads the name table (progress in percent), each name by deviceNameText; index 0 stays empty.
std::vector<QString> readStackNames(MemorySource& memory, bool fromEepromImage, std::uint32_t base,
                                    int entries, const Fortschritt& progress);

// Walks the headers of `source` into Messungen (emptied first when `clear`), one row per header with its
// samples, results and names. A header that reaches past the memory ends the walk with EDamagedChain naming
// the measurement; the rows read before it stay.
void readHeaderStack(StackSource& source, const StackReadout& family, ReadoutTables& tables, bool clear,
                     const Fortschritt& progress);

// The rows of a generation-2 measurement as the Quenda builds them (menu 5: a row with -32500 in AD3 is
// dropped and the following rows close up) and as the Mirva builds them (values of 0 or below stored as 0).
void quendaSampleRows(MemTable& messdaten0, const std::vector<std::int16_t>& values,
                      const std::vector<int>& channels, const QDateTime& start, int intervalSeconds,
                      int menu);
void mirvaSampleRows(MemTable& messdaten0, const std::vector<std::int16_t>& values,
                     const std::vector<int>& channels, const QDateTime& start, int intervalSeconds);
// The Mirva's scaling: channel i by factor i, channel 2 as the square root of the quotient (channel 10
// without the root). A zero or non-finite factor, or a negative root argument, leaves the value unscaled
// (logged).
void mirvaScale(MemTable& messdaten0, const Faktoren16& factors, bool sixteen);
