#pragma once
// The measurement menus of the second-generation Tollex: 51 slots in device RAM bank 0, each with a name
// entry in three language blocks and a 40-byte menu record; the in-memory table the menu window edits; and
// the reading and writing of the slots over the transport.
#include "SettingsWrite.h"

#include <MemTable.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class TIrPort;
class TransportHost;

namespace tollex2 {

inline constexpr int kSlots = 51;
inline constexpr int kNameLength = 21;
inline constexpr int kRecordLength = 40;
// Bytes of the record that are written; the last three keep their content.
inline constexpr int kWrittenRecordLength = 37;
inline constexpr int kPermissionOffset = 22;

// Start of the 27-byte name entry of a slot in language block 1..3: visibility flag, menu number (block 1
// only), 21 name bytes.
constexpr std::uint16_t entryAddress(int language, int slot) {
    constexpr std::uint16_t blocks[3] = {4096, 32768, 49152};
    return static_cast<std::uint16_t>(blocks[language - 1] + 27 * slot);
}
constexpr std::uint16_t nameAddress(int language, int slot) {
    return static_cast<std::uint16_t>(entryAddress(language, slot) + 2);
}
constexpr std::uint16_t recordAddress(int slot) {
    return static_cast<std::uint16_t>(20440 + 40 * slot);
}

// The decoded 40-byte record (field names as in the table).
struct MenuRecord {
    int Zeitvorgabe_Messzeit = 0;
    int Speichermodus = 0;
    int Datenspeicherintervall = 0;
    int Druckintervall = 0;
    double Pmin_Ausdruck = 0;
    int Hilfslinien_Ausdruck = 0;
    QString Kuerzel1;
    double Pmax_Ausdruck = 0;
    int Liveausdruck = 0;
    double Druckabfall_Bewertung = 0;
    int Temperaturkompensation = 0;
    int Freigabe_Bearbeitung = 0;
    int Messwert_Formfaktor = 0;
    int Freigabe_Bewertung = 0;
    QString Kuerzel2;
    QString Kuerzel3;
    int Zeitvorgabe_Beruhigungszeit = 0;
    int Autoskalierung = 0;
    double Skalierungsweite = 0;
};

// Decodes a record (at least 37 bytes); a settling time of FF FF reads as 0.
MenuRecord decodeRecord(const std::string& bytes);
// The 37 written bytes, with the device's own permission byte in place of the table's. Short codes are cut or
// filled with blanks to 2 characters, so every field keeps its place.
std::string encodeRecord(const MenuRecord& record, std::uint8_t permission);
// A name for the device: OEM code page, cut before its first line feed, then a line feed when shorter than 21
// characters, filled with blanks to 21.
std::string encodeName(const QString& name);
// A name read from the device: trailing blanks and control characters cut, OEM code page to text.
QString decodeName(const std::string& bytes);

// The fields of the menu table: defined when it has none, otherwise emptied; the table ends open.
void MakeMemoryTables(MemTable& aktMenu);
// Empty when the table can be written into a device: the menu table's fields, menu numbers 1..51 and values
// that fit their device fields. Otherwise the reason, naming the row's menu number.
QString checkMenuTable(const MemTable& aktMenu);
// The record fields of the current row.
MenuRecord recordOfCurrentRow(const MemTable& aktMenu);

// Print length in cm of the preview: round((time + settling) * 60 / (interval * print interval * 27.5)); none
// when the divisor is 0.
std::optional<int> printLength(int measurementMinutes, int settlingMinutes, int storageInterval,
                               int printInterval);

// Reads the 51 slots into the table (emptied first); slots the device does not release for editing are left
// out. Raises the transfer exception when an exchange fails. Raises the rate before every slot when the
// device offers a faster one and always leaves data mode at 9600 baud.
void readMenus(TIrPort& port, MemTable& aktMenu, const SettingsProgress& progress = {});
// Writes the table's rows (checked with checkMenuTable first) into the slots named by their menu numbers,
// skipping slots whose permission byte in the device is 0; then clears the measurement memory, resets the
// device and sets its clock. Every write and command is checked: DeviceWriteFailed on the first failure.
// Returns the rows written.
int writeMenus(TIrPort& port, MemTable& aktMenu, TransportHost& host, const SettingsProgress& progress = {});

} // namespace tollex2
