#pragma once
// Rules of the device menu of the device frame that need no widgets: its entries per family and the dialogs
// they open, the PIN answers, the service switches of the Vortan and its test-gas table.
#include "VkxMX9Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace DeviceMenu {

// One entry of the menu, in menu order. caption is the German source text (context "TFrame_all"); a
// separator has none.
struct Entry {
    const char* name;
    const char* caption;
};
const std::vector<Entry>& entries();

// Names of the dialogs that an entry opens for the family. An entry with dialogs is in the menu only when one
// of them is registered; an entry without any works by itself.
QStringList dialogsOf(const QString& entry, TVkxDeviceType_general family);
// Whether the entry is built into the family's menu, given which dialogs are registered.
bool present(const QString& entry, TVkxDeviceType_general family,
             const std::function<bool(const QString& dialog)>& registered);

// The menu of the data loggers' read-out button, in menu order: the QV4 read-out of the family (no dialog),
// the read-out windows and the programming windows of the logger kinds. caption is the German source text
// (context "TFrame_all"); a separator has none. An entry with a dialog is in the menu only when the dialog is
// registered; loggerKind is what the read-out window reads ("QV3", "QV2a").
struct LoggerEntry {
    const char* name;
    const char* caption;
    const char* dialog;
    const char* loggerKind;
};
const std::vector<LoggerEntry>& loggerEntries();

// The head-data dialog for a family and its type answer; empty when there is none (the KLV of sub type 61,
// Vortan and Pelkin are told that the device does not support it; a Tollex answering 6 to 8 gets nothing).
QString headDataDialog(TVkxDeviceType_general family, int typeAnswer);
// The device-menu dialog of a Tollex by its type answer; empty for 7, 8 and unknown answers.
QString tollexMenuDialog(int typeAnswer);

// An answer to the PIN question: four decimal digits, the switch-off "----", or anything else.
enum class PinAnswer { Valid, Off, Invalid };
PinAnswer classifyPin(const QString& answer);
// KLV sub types that must keep their PIN switched on.
bool pinRequired(int klvSubType);
// The KLV's PIN-active byte: EEPROM bank 255, this address.
inline constexpr std::uint8_t kPinActiveBank = 255;
inline constexpr std::uint16_t kPinActiveAddress = 1922;

// Service switches of the Vortan: one byte (or the factor, a single) into EEPROM bank 255, then a restart.
struct ServiceSwitch {
    const char* name;
    const char* caption;
    std::uint16_t address;
    std::uint8_t value;
    const char* failure; // German source text shown when the write fails
};
inline constexpr std::uint8_t kServiceBank = 255;
const std::vector<ServiceSwitch>& systemTestSwitches();
// "Faktor für Betriebsgas auf "1" setzen": the single 1.0 at this address.
inline constexpr std::uint16_t kOperatingGasFactorAddress = 53278;

// The unified test-gas concentrations with their tolerance limits for every menu of a Vortan: 23 menu blocks
// of 600 bytes in EEPROM bank 129, each with 9 sensor entries of 60 bytes from offset 40; an entry holds the
// concentration, the lower and the upper limit as singles. In ascending address order.
struct TestGasValue {
    std::uint16_t address;
    float value;
};
inline constexpr std::uint8_t kTestGasBank = 129;
inline constexpr int kTestGasBlocks = 23;
inline constexpr int kTestGasSensors = 9;
std::vector<TestGasValue> testGasTable();
// Progress (percent) once a block has been written; 0 when the progress stays.
int testGasProgressAfter(int block);

} // namespace DeviceMenu
