#pragma once
// Decoding of the measurement memory of the R593-platform devices without widgets: the device information in
// EEPROM bank 255, the menu-point name table, the stack of 128-byte measurement headers in both layouts
// (layout A: the KLV pressure testers of sub type 61; layout B: Vortan, Pelkin and the QV4 loggers), the
// sample rows with their control values, the results and barcodes, the end scan of an open QV4 measurement
// and the reference lines of menu 17. Every read goes through the bounds-checked memory view.
#include "double_code.h"
#include "memory_source.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class MemTable;
class ReadoutTables;

enum class R593Kind { KLV, Vortan, Pelkin, QV4 };

// Where the bytes come from: they decide how addresses are stored and how the barcodes are read.
enum class R593Source { Device, InstrumentFile, UsbFile };

namespace r593 {
// EEPROM bank 255: top of the header area (4 bytes, most significant first), layout byte, serial number and
// software version (8 characters each), and the QV4's overrun flag with its companion byte.
inline constexpr std::uint8_t kInfoBank = 255;
inline constexpr std::uint16_t kTopAddress = 4034;
inline constexpr std::uint16_t kLayoutAddress = 4042;
inline constexpr std::uint16_t kSerialAddress = 4078;
inline constexpr std::uint16_t kVersionAddress = 4087;
inline constexpr std::uint16_t kOverrunAddress = 0xF600;
inline constexpr std::uint16_t kOverrunCompanionAddress = 0xF5FD;
inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::size_t kNameSize = 24;
inline constexpr std::uint32_t kNameStride = 27;
inline constexpr int kMaxResults = 80;
// The QV4 end scan reads this many bytes per request.
inline constexpr std::size_t kScanBlock = 200;
} // namespace r593

// The device kind's header layout.
inline bool r593LayoutB(R593Kind kind) {
    return kind != R593Kind::KLV;
}
// The device kind as the shared decoding routines name it.
std::uint8_t r593Geraeteart(R593Kind kind);

// Names in the name table: 26 for KLV, 27 for the others.
int r593NameCount(R593Kind kind);
// Address of name 1 by the layout byte: 1 → 4125, 2 → 20509, 3 → 36893, any other → 4125.
std::uint32_t r593NameTableBase(std::uint8_t layoutByte);
// One name: cut at the first NUL, trailing blanks removed, from the OEM code page.
QString r593DecodeName(const std::string& raw);
// The names of menus 1..N (index 0 is menu 1). A device reads them as flat RAM addresses, an instrument file
// from its EEPROM image. `beforeName` is told each name number before its read.
QStringList r593ReadNames(MemorySource& memory, R593Kind kind, std::uint8_t layoutByte,
                          const std::function<void(int)>& beforeName = {});

// Start of header n (n = 1 for the newest): T − 128·n, one byte higher in layout B. Nothing when the header
// would begin below flat address 0.
std::optional<std::uint32_t> r593HeaderAddress(R593Kind kind, std::uint32_t top, int n);
// True when the header is the free slot that ends the walk: byte 108 = 0xFF (layout A, Vortan, Pelkin) or
// byte 0 = 0xFF (QV4).
bool r593EndOfWalk(R593Kind kind, const std::string& header);

// The name list of the window's kind: keys "MP<menu>_Ergebnisfeld<index>", "MP_Ergebnisfeld<index>" and
// "MP<menu>", values the names as they stand.
using R593NameList = QHash<QString, QString>;
// Builds a name list from "key=value" lines.
R593NameList r593NameList(const QStringList& items);

// Everything the decoding of one header needs besides its bytes.
struct R593Context {
    R593Kind kind = R593Kind::Vortan;
    R593Source source = R593Source::Device;
    std::string serNr;
    std::string swVersion;
    QStringList menuNames; // index 0 = menu 1
    const R593NameList* names = nullptr;
    QString fileRevision; // measurement file from a USB drive
    // Device reads only: after the sample block has been read, and before the result block is read (the
    // window switches the line speed there).
    std::function<void()> afterSamples;
    std::function<void()> beforeResults;
    // Lets the user interface run after each block of the QV4 end scan.
    std::function<void()> pump;
    // End of the area the QV4 end scan may read (the header area begins there).
    std::uint32_t scanLimit = MemorySource::kFlatEnd;
};

// A header whose content cannot be decoded (empty or too wide channel list, too many results, bad dates).
class ER593Header : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes one header with its samples and results into a new, posted row of Messungen. Any failure cancels
// the row (nothing half-decoded stays in the list) and passes to the caller.
void r593DecodeHeader(MemorySource& memory, const R593Context& context, const std::string& header,
                      ReadoutTables& tables);

// Sample rows of one measurement into Messdaten0 (and, in layout B, the series Messdaten1..4 that the
// control values −32701..−32704 switch to). Rows removed for a control value give up their time slot.
// Layout A drops only rows of menu 5 whose AD3 is −32500.
void r593SampleRows(ReadoutTables& tables, bool layoutB, const std::string& samples, std::uint16_t mask,
                    bool storageMode4, const QDateTime& start, int intervalSeconds, int menuNumber);

// The samples of an open QV4 measurement: 200-byte blocks from `start` on up to the first FF FF FF FF that
// begins on a sample boundary, wherever the blocks split it. The scan ends at `limit` (or the end of the
// memory) when there is no mark.
std::string r593Qv4EndScan(MemorySource& memory, std::uint32_t start, std::uint32_t limit,
                           const std::function<void()>& pump = {});

// Menu 17: every sample row gets its reference lines, MARKER15 = Result15 and MARKER14 = Result15 ± Result16
// (+ when Result8 ≥ 4.5), stored again into MeasuredData0 of the current row of Messungen.
void r593Menu17Lines(ReadoutTables& tables);

// KLV sub type 61, result 9 (value rounded): the remap of versions "3506"/"3606" at characters 5..8, and the
// name of the test that the value codes (nothing: the list name stays).
int r593KlvResult9(int rounded, const std::string& swVersion);
std::optional<QString> r593KlvResult9Name(int rounded);

// The header walk: headers from the top downwards until the free slot, the bottom of the memory, or a header
// that cannot be read. A header whose decoding fails is reported to `failed` (header number, error) and
// skipped; failures of the memory itself pass to the caller. `afterRow` runs after each decoded row.
void r593Walk(MemorySource& memory, const R593Context& context, std::uint32_t top, ReadoutTables& tables,
              const std::function<void(int, const std::exception&)>& failed,
              const std::function<void()>& afterRow = {});
