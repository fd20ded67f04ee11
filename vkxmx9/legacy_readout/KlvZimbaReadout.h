#pragma once
// Read-out of the KLV gas detectors and the Zimba odorant meter without widgets: the device's menu names and
// result-name tables, the measurement headers stacked downwards from the top of the header area, each with
// its sample block and result block, the result rules of the sub types, the Zimba units and station numbers;
// and the two sample conversions of these devices (channel pairs of storage mode 4, temperature-test
// records).
#include "HeaderStackReadout.h"
#include "irport.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class MemTable;
class ReadoutTables;

enum class KlvZimbaFamily { KLV, Zimba };

// Unit text and factor of a Zimba unit byte: 1 mg/m³, 2 Lbs/MMCF; any other value has no known unit and
// leaves the values unscaled.
struct ZimbaUnit {
    QString text;
    double factor = 1.0;
};
ZimbaUnit zimbaUnit(std::uint8_t unitByte);

// The header area of a device type: the flat address above the newest header (0: read from the EEPROM) and
// the offset subtracted from every address the headers hold.
struct KlvZimbaArea {
    bool topFromEeprom = true;
    std::uint32_t top = 0;
    std::uint32_t offset = 0;
};
KlvZimbaArea klvZimbaArea(KlvZimbaFamily family, const TIrPort::TVkx_DeviceType& type);
// Whether the window reads the type at all (not KLV sub type 61, only Zimba main types 1 and 2).
bool klvZimbaTypeReadable(KlvZimbaFamily family, const TIrPort::TVkx_DeviceType& type);

// Result names of KLV sub type 1 by menu (2..7) and result (1..6), in the program's language; empty for the
// others.
QString klvType1ResultName(int menu, int result);

// What a KLV result value becomes by sub type, menu, result number and the device's texts. `ok` false: the
// value is no number; the result is then -10000, or nothing (nullopt) where the device's rule keeps no value.
struct KlvResultRule {
    int subType = 0;
    int menu = 0;
    std::string serial, version;
};
std::optional<double> klvResultValue(const KlvResultRule& rule, int k, float value);

// Channel pairs of storage mode 4: values row by row, for each bit k of the low byte of the mask channel k
// and k + 8. Values of -32500 and below are marker rows and go: -32701 ends the stored series (the rows after
// it go to `second`), -32715..-32700 mark the row before with MARKER|v + 32700|, others are dropped. The time
// of every later row moves up by one interval per removed row. A marker with no row before it is dropped.
void speichereKanalpaare(MemTable& messdaten0, MemTable& second, const std::string& samples, int channelMask,
                         const QDateTime& start, int intervalSeconds);

// Temperature-test records of 26 bytes: sensor label (LE16), value (LE single), date "dd.MM.yy" at 6, time
// "hh:mm:ss" at 15. One row per record; each distinct label gets the next AD channel (its label as display
// label while the routine runs), MARKER1 holds the label. A text that is no date or time, or a seventeenth
// label, raises EConvertError.
void messdatenInTabelleTempTest(MemTable& messdaten0, const std::string& samples);

// One read of a KLV or Zimba memory (the device or the images of an instrument file).
class KlvZimbaReadout {
public:
    KlvZimbaReadout(KlvZimbaFamily family, TIrPort::TVkx_DeviceType type, MemorySource& memory,
                    bool instrumentFile);

    // Headers are read while their measurement number is below this (255; 256 in the data rescue).
    int maxNumber = 255;
    // Instrument file: serial number and software version of the file (the device's are read from EEPROM).
    std::string fileSerial, fileVersion;
    // Instrument file: the top of the header area (the length of the RAM image).
    std::uint32_t fileTop = 0;
    // Device only: around the samples of each header (the caller lowers and raises the line speed).
    std::function<void()> afterSamples, beforeResults;

    // Identification texts, language, menu names and (Zimba) the unit; then the header walk into Messungen
    // (emptied first). Transfer errors pass to the caller; the rows completed before stay.
    void read(ReadoutTables& tables, const Fortschritt& progress);

    std::uint8_t language() const { return m_language; }
    const std::array<QString, 27>& menuNames() const { return m_menuNames; } // index = menu number 1..26
    const ZimbaUnit& unit() const { return m_unit; }
    const std::string& serial() const { return m_serial; }
    const std::string& version() const { return m_version; }

private:
    bool klv() const { return m_family == KlvZimbaFamily::KLV; }
    std::string nameBytes(std::uint32_t address, std::size_t count);
    void readMenuNames(const Fortschritt& progress);
    QString resultName(int index);
    void readHeader(const std::string& raw, ReadoutTables& tables);
    void decodeResults(const std::string& block, int count, int menu, int barcodeLength, MemTable& messungen);

    KlvZimbaFamily m_family;
    TIrPort::TVkx_DeviceType m_type;
    MemorySource& m_memory;
    bool m_file;
    KlvZimbaArea m_area;
    std::uint8_t m_language = 1;
    std::array<QString, 27> m_menuNames;
    ZimbaUnit m_unit;
    std::string m_serial, m_version;
};
