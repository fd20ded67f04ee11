#pragma once
// Read-out of the Sorik gas detectors without widgets: the program-name table, the chain of measurement
// headers in RAM, the sample rows (IEEE singles), the threshold results of the test programs 17..19 and the
// search for a lost first header.
#include "double_code.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>

class MemTable;
class ReadoutTables;
class TIrPort;

// Whether the device on the port is a Sorik: its type text (EEPROM bank 0, address 680) begins with "20" and
// is, as every type text of the earlier generation, its six-character serial number. A QV2a logger answers
// "20" there too, without that serial number, so the bare type query cannot tell the two apart. Every place
// that must know a Sorik asks this before it reads, writes or clears anything. Transfer errors raise.
bool isSorikDevice(TIrPort& port);

// Name of a measurement program and of its results 1..6.
struct TQuendaStatusRecord {
    QString PruefungsTyp;
    std::array<QString, 6> BezErg;
};
using TQuendaStatusTable = std::array<TQuendaStatusRecord, 256>;

// Programs 0..19 named in the active language (programs without names stay empty), the others empty.
TQuendaStatusTable sorikProgramTable();

// Where the chain of headers starts: RAM bank 0, address (0x2000 + ramOffset) mod 0x10000.
std::uint16_t sorikChainAddress(int ramOffset);

// Fills `messdaten0` with one row per sampling instant: the samples are little-endian IEEE singles
// interleaved by the channels of `mask` (ascending). A mask without channels gives no rows; a last row with
// fewer values than channels keeps the missing channels null. With `invalidAsZero` a value that is no valid
// number becomes 0.
void sorikSampleRows(MemTable& messdaten0, const std::string& samples, std::uint16_t mask,
                     const QDateTime& start, int intervalSeconds, bool invalidAsZero = false);

// The results of programs 17, 18 and 19 (channel AD9/AD8/AD10, threshold 10/45/85): the largest value (not
// below 0) and the seconds from the start to the first later row above the threshold, plus one (0 when
// there is none). No value for other programs.
struct ThresholdResults {
    double maximum = 0;
    double secondsToThreshold = 0;
};
std::optional<ThresholdResults> sorikThresholdResults(int program, const MemTable& messdaten0);

// Reads the header chain from `memory` into Messungen (emptied first), each row with its samples packed into
// MeasuredData0. Transfer and decoding errors pass to the caller; the rows completed so far stay.
// A header whose used memory cannot hold its own header, or that reaches past the RAM address space, ends
// the chain with EDamagedChain.
class EDamagedChain : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The chain walk of the earlier generation (Sorik, Quenda, Mirva, Tollex): what differs per family.
struct ChainReadout {
    std::uint8_t kind = geraeteart::Sorik;
    int headerBytes = 60; // the samples follow this many header bytes
    // Menu name, result names and values of a row from its header.
    std::function<void(const TDatenRecord&, MemTable& messungen)> fields;
    // Samples that are no valid number (NaN, infinite) are stored as 0 (Tollex) instead of as they are.
    bool invalidSamplesAsZero = false;
    // Called with the row's sample rows before the row is posted.
    std::function<void(const TDatenRecord&, const MemTable& messdaten0, MemTable& messungen)> afterSamples;
};
void readHeaderChain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                     int ramOffset, const ChainReadout& family, ReadoutTables& tables,
                     const Fortschritt& progress);
void readSorikChain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                    int ramOffset, const TQuendaStatusTable& programs, ReadoutTables& tables,
                    const Fortschritt& progress);

// Bytes of RAM the rescue search needs: bank 0 and the 120 bytes a header at its last address reaches into.
inline constexpr std::size_t kSorikRescueBytes = 0x10000 + 120;
// Largest offset the rescue search tries.
inline constexpr int kSorikRescueLastOffset = 100000;
// The first offset from startOffset to 100 000 (at least startOffset itself) whose header address holds a
// header that decodes with a status other than 0, or nothing. `ram` holds RAM from flat address 0 on.
std::optional<int> sorikRescueOffset(const std::string& ram, int startOffset);
