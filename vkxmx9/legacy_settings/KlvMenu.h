#pragma once
// The 26 menu items of a KLV gas detector: which of them the user may release or lock (release marks in
// RAM), their visibility in the block of the device language, and the item the device starts by itself
// (EEPROM bank 255). Reading, the rules of the list, and writing back into the same device only.
#include "SettingsWrite.h"
#include "irport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace klvmenu {

inline constexpr int kItems = 26;
inline constexpr std::uint8_t kBank = 255;
inline constexpr std::uint16_t kAutostartAddress = 1981, kLanguageAddress = 1994;
inline constexpr std::uint16_t kSerialAddress = 2030, kVersionAddress = 2039;
inline constexpr std::uint32_t kReleaseMarks = 9472;
inline constexpr std::uint8_t kNoAutostart = 255;
inline constexpr int kItemBytes = 27, kNameOffset = 2, kNameBytes = 24;

// Start of the item block of a device language (1, 2 or 3; any other byte counts as 1).
std::uint32_t languageBlock(std::uint8_t language);
// Whether an item is listed: release mark 1, or 255 with the item visible.
bool offered(std::uint8_t releaseMark, std::uint8_t visibility);

struct Row {
    QString text;
    bool visible = false;
    int nr = 0; // 1 .. 26
    bool autostart = false;
};

// A complete read of one device: what writing needs.
struct Read {
    TIrPort::TVkx_DeviceType type;
    std::string swVersion, serNr;
    std::array<std::uint8_t, kItems> releaseMarks{};
    std::array<std::uint8_t, kItems> visibilityRead{}; // the items' visibility bytes as read
    std::vector<Row> rows;                             // the listed items
};

enum class ReadOutcome {
    Done,
    TransferError, // the type question failed
    NotKlv,        // main or sub type 0
    NoKlv,         // no version text, or sub type 61
    Incompatible,  // sub type 1
};
// Reads type, version, language, serial number, release marks and the 26 items. A failed exchange after the
// type question raises the transfer exception; `read` is then left as it was. progress: 0 .. 100.
ReadOutcome readMenu(TIrPort& port, Read& read, const std::function<void(int)>& progress = {});

// The autostart rules: cleared for items 1, 24, 25, 26, for item 8 on main type 1, for items above 18 on
// main type 3, and for hidden items.
void applyAutostartRules(std::vector<Row>& rows, int mainType);
// The autostart number for the rows: 255 for none; the item for exactly one; 255 for several, with
// `extraMarks` the count of marks beyond the first.
std::uint8_t autostartNumber(const std::vector<Row>& rows, int* extraMarks = nullptr);

enum class WriteOutcome {
    Done,
    NoVisibleItem, // nothing written
    TransferError, // the version question failed; nothing written
    OtherDevice,   // serial number or version differ from the read; nothing written
    ResetFailed,   // everything written, the restart failed
};
// Writes the visibility flags (and, when the first release mark is 255, the visibility bytes as read as
// release marks), the autostart number, restarts the device and sets its clock. `rows` get the autostart
// rules applied. A failed write raises DeviceWriteFailed. extraAutostarts: marks beyond the first.
WriteOutcome writeMenu(TIrPort& port, const Read& read, std::vector<Row>& rows,
                       int* extraAutostarts = nullptr, const std::function<void(int)>& progress = {});

} // namespace klvmenu
