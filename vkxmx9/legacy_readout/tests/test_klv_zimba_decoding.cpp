// Decoding of the KLV and Zimba memories without a port: the header walk over the simulator's memories of
// each type, the result rules, the Zimba units and station numbers, and the two sample conversions.
#include "KlvZimbaReadout.h"
#include "ReadoutSimSupport.h"
#include "SorikReadout.h"

#include "klv_memories.h"
#include "uebertragungsfehler.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using legacy_sim::KlvDevice;
using legacy_sim::LegacyDevice;

// The simulated device's memories read directly, as the port would give them.
class SimMemory final : public MemorySource {
public:
    // Holds the device by reference: the device must outlive this memory, and edits to the device
    // after construction, as in the walk test, are seen by later reads.
    explicit SimMemory(LegacyDevice& d) : m_d(d) {}
    // Flat addresses split as bank = bits 16 and up, address = low 16 bits: flat 0x2FF80 reads
    // bank 2, address 0xFF80. The whole range is checked once before any byte is read.
    std::string ram(std::uint32_t flat, std::size_t count) override {
        requireRange(holdsRam(flat, count), flat, count);
        std::string s(count, '\0');
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t at = flat + static_cast<std::uint32_t>(i);
            s[i] = static_cast<char>(
                m_d.ram(static_cast<std::uint8_t>(at >> 16), static_cast<std::uint16_t>(at)));
        }
        return s;
    }
    // No range check here: address + i wraps at 16 bits, so a read of 0x10000 bytes from 0 covers
    // the whole bank exactly once.
    std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) override {
        std::string s(count, '\0');
        for (std::size_t i = 0; i < count; ++i)
            s[i] = static_cast<char>(m_d.eeprom(bank, static_cast<std::uint16_t>(address + i)));
        return s;
    }
    // The sum is taken in 64 bits, so a flat address near the top plus a large count cannot wrap
    // round and pass; a range ending exactly at kFlatEnd is still held.
    bool holdsRam(std::uint32_t flat, std::size_t count) const override {
        return std::uint64_t(flat) + count <= kFlatEnd;
    }

private:
    LegacyDevice& m_d;
};

struct KlvZimbaDecoding : ::testing::Test {
    // Tables are built once per test; every read below writes its rows into these same tables.
    KlvZimbaDecoding() { tables.MakeMemoryTables(); }

    // Builds a fresh simulated device from the memory description on each call; the readout is
    // discarded afterwards and only the tables keep its rows.
    void read(const KlvDevice& device, KlvZimbaFamily family, TIrPort::TVkx_DeviceType type) {
        LegacyDevice d;
        legacy_sim::placeKlvDevice(d, device);
        SimMemory memory(d);
        KlvZimbaReadout readout(family, type, memory, false);
        readout.read(tables, {});
    }
    MemTable& messungen() { return tables.Messungen; }
    QVariant cell(int row, const QString& field) {
        return messungen().valueAt(row, messungen().fieldIndex(field));
    }
    // Unpacks the row's MeasuredData0 blob into a scratch table with the sample fields and formats
    // the given channel columns, plus the optional extra column, one line per sample; a row
    // without samples gives the lines of an empty table.
    QStringList series(int row, const QList<int>& channels, const QString& extra = {}) {
        MemTable t(QStringLiteral("check"));
        t.setFields(sampleTableFields());
        t.open();
        const QByteArray blob = cell(row, QStringLiteral("MeasuredData0")).toByteArray();
        if (!blob.isEmpty())
            blobToTable(blob, t);
        return readouttest::sampleLines(t, channels, extra);
    }

    ReadoutTables tables;
    // Fixed UTC start, so the sample times in the expectations do not depend on the local time
    // zone.
    const QDateTime start{QDate(2021, 3, 3), QTime(8, 0), Qt::UTC};
};

TEST_F(KlvZimbaDecoding, KlvMemoryGivesRowsWithSamplesNamesRotationAndBarcodes) {
    // Sub type 3 memory read as type {1, 3}; its three rows cover storage modes 0 and 4 and a
    // measurement without samples.
    read(legacy_sim::klvDevice(3), KlvZimbaFamily::KLV, {1, 3});
    ASSERT_EQ(messungen().recordCount(), 3);

    // Storage mode 0: the marker record goes and marks the row before; the time slots stay.
    EXPECT_EQ(cell(0, "MenuNumber").toInt(), 4);
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Dichtheit"));
    // The marker value shows in the MARKER3 column of the row it marks; the second row has none,
    // hence the trailing empty field.
    EXPECT_EQ(series(0, {0}, QStringLiteral("MARKER3")), (QStringList{"08:00:00|50|-32703", "08:02:00|60|"}));
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Druck"));
    EXPECT_EQ(cell(0, "ResultName2").toString(), QStringLiteral("Leckrate"));
    EXPECT_EQ(cell(0, "Result1").toDouble(), 1.5);
    EXPECT_EQ(cell(0, "Barcode1").toString(), QStringLiteral("BC-4711"));
    EXPECT_TRUE(cell(0, "Barcode2").isNull());
    EXPECT_EQ(cell(0, "ServiceDate").toDate(), QDate(2021, 3, 15));
    EXPECT_EQ(cell(0, "SerialNo").toString(), QStringLiteral("KL000001"));

    // Storage mode 4 in channel pairs; menu 6 of sub type 3 shows results 3, 4 and 6 in the device's other
    // order; a 40-byte barcode fills both fields.
    EXPECT_EQ(series(1, {0, 8}), (QStringList{"09:00:00|10|20", "09:01:00|30|40"}));
    const QStringList results{cell(1, "Result3").toString(), cell(1, "Result4").toString(),
                              cell(1, "Result6").toString()};
    // The values do not follow the field order: Result6 holds 3, Result3 holds 4.
    EXPECT_EQ(results, (QStringList{"4", "6", "3"}));
    EXPECT_EQ(cell(1, "ResultName3").toString(), QStringLiteral("Letzter Name"));
    EXPECT_EQ(cell(1, "ResultName4").toString(), QString());
    EXPECT_EQ(cell(1, "ResultName6").toString(), QStringLiteral("Leckrate"));
    EXPECT_EQ(cell(1, "Barcode1").toString(), QStringLiteral("Strasse 1"));
    EXPECT_EQ(cell(1, "Barcode2").toString(), QStringLiteral("Ort 2"));

    // Start = stop: no samples, the results still; -1000 in menu 3 stays, other values count in thousandths;
    // name indexes 256 and -1 name nothing.
    EXPECT_TRUE(cell(2, "MeasuredData0").isNull());
    EXPECT_EQ(cell(2, "Result1").toDouble(), -1000.0);
    EXPECT_EQ(cell(2, "Result2").toDouble(), 250.0);
    EXPECT_EQ(cell(2, "ResultName1").toString(), QString());
    EXPECT_EQ(cell(2, "ResultName2").toString(), QString());
}

// The default bound stops at a header number of 255; maxNumber = 256 lets every byte value pass.
TEST_F(KlvZimbaDecoding, WalkEndsAtTheFirstNumberNotBelowTheBound) {
    KlvDevice klv = legacy_sim::klvDevice(3);
    LegacyDevice d;
    legacy_sim::placeKlvDevice(d, klv);
    SimMemory memory(d);
    // The newest header holds 255: nothing is read.
    d.ram(2, 0xFF80 + 108) = 0xFF;
    KlvZimbaReadout readout(KlvZimbaFamily::KLV, {1, 3}, memory, false);
    // No exception: a number at the bound ends the walk normally, with no rows.
    readout.read(tables, {});
    EXPECT_EQ(messungen().recordCount(), 0);
    // The data rescue reads it and goes on into the free slot, where the walk ends on its empty texts; the
    // rows before stay.
    d.ram(2, 0xFF80 + 108) = 7;
    // With the bound above every byte value no header number can stop the walk, so it runs on into
    // the unused slot.
    readout.maxNumber = 256;
    // The exception comes after the three headers before the free slot were stored, which the
    // count below checks.
    EXPECT_THROW(readout.read(tables, {}), EDamagedChain);
    ASSERT_EQ(messungen().recordCount(), 3);
    // Row 0 comes from the newest header, whose number was set to 7 above.
    EXPECT_EQ(cell(0, "SerNoMeas").toInt(), 7);
}

TEST_F(KlvZimbaDecoding, SubTypeOneReadsItsFixedAreaAndNamesItsResults) {
    // Sub type 1 takes its result names from its fixed area rather than by index: Startdruck and
    // Enddruck in the first row, Minimum and Maximum in the third.
    read(legacy_sim::klvDevice(1), KlvZimbaFamily::KLV, {1, 1});
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Dichtheit"));
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Startdruck"));
    EXPECT_EQ(cell(0, "ResultName2").toString(), QStringLiteral("Enddruck"));
    EXPECT_EQ(series(0, {0}), (QStringList{"08:00:00|50", "08:02:00|60"}));
    EXPECT_TRUE(cell(0, "Barcode1").isNull());
    EXPECT_EQ(cell(2, "ResultName1").toString(), QStringLiteral("Minimum"));
    EXPECT_EQ(cell(2, "ResultName2").toString(), QStringLiteral("Maximum"));
}

TEST_F(KlvZimbaDecoding, MenuNamesFollowTheSubTypesUmlautRule) {
    // The device's own code 0x90 is its u-umlaut; sub types 2 and 46 keep the code page as it is.
    for (const auto& [sub, expected] :
         {std::pair{3, QStringLiteral("Belastungsprüfung")},
          std::pair{2, QStringLiteral("Belastungspr") + QChar(0xC9) + "fung"}}) {
        SCOPED_TRACE(sub);
        // read() fills the tables but drops its readout, so a second readout over a fresh copy of
        // the same memory is kept to ask for menuNames().
        read(legacy_sim::klvDevice(sub), KlvZimbaFamily::KLV, {1, sub});
        ASSERT_EQ(messungen().recordCount(), 3);
        LegacyDevice d;
        legacy_sim::placeKlvDevice(d, legacy_sim::klvDevice(sub));
        SimMemory memory(d);
        KlvZimbaReadout readout(KlvZimbaFamily::KLV, {1, sub}, memory, false);
        readout.read(tables, {});
        EXPECT_EQ(readout.menuNames()[3], expected);
    }
}

TEST_F(KlvZimbaDecoding, KlvResultRulesBySubTypeMenuAndDevice) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case switches one input of the rule: sub type, menu, serial prefix, version text or
    // result number k.
    struct Case {
        const char* what;
        KlvResultRule rule;
        int k;
        float value;
        std::optional<double> expected;
    } cases[] = {
        {"menu 3 counts in thousandths", {3, 3, "KL000001", "27350101"}, 1, 2.0f, 2000.0},
        {"menu 5 keeps -1000", {3, 5, "KL000001", "27350101"}, 1, -1000.2f, double(-1000.2f)},
        {"menu 7 keeps -1000", {2, 7, "KL000001", "27250101"}, 1, -1000.0f, -1000.0},
        {"SIP serial unscaled", {3, 3, "SIP00001", "27350101"}, 1, 2.0f, 2.0},
        {"version 6024 unscaled", {40, 5, "KL000001", "60240101"}, 1, 2.0f, 2.0},
        {"sub type 3 menu 5 result 7", {3, 5, "KL000001", "27350101"}, 7, 2.0f, 2.0},
        {"sub type 3 menu 5 result 6", {3, 5, "KL000001", "27350101"}, 6, 2.0f, 2000.0},
        {"T serial menu 4 scales -1000 too", {3, 4, "T0000001", "27350101"}, 1, -1000.0f, -1000000.0},
        {"menu 4 of other serials unscaled", {3, 4, "KL000001", "27350101"}, 1, -1000.0f, -1000.0},
        {"sub type 20 unscaled in menu 3", {20, 3, "KL000001", "27550101"}, 1, 2.0f, 2.0},
        {"sub type 45 unscaled", {45, 5, "KLP00001", "60070101"}, 1, 2.0f, 2.0},
        {"no number in menu 3", {3, 3, "KL000001", "27350101"}, 1, nan, -10000.0},
        {"no number in menu 1", {3, 1, "KL000001", "27350101"}, 1, nan, -10000.0},
        {"no number, T serial menu 4: no value", {3, 4, "T0000001", "27350101"}, 1, nan, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // std::optional compares equal only when both are empty or both hold the same double, so a
        // nullopt case fails on any value.
        EXPECT_EQ(klvResultValue(c.rule, c.k, c.value), c.expected);
    }
}

TEST_F(KlvZimbaDecoding, BarcodeLengthDecidesTheFieldsAndTextsFitTheirFields) {
    struct Case {
        std::string barcode;
        QString barcode1, barcode2;
    } cases[] = {
        {"  ABC-123   ", "ABC-123", {}},
        {std::string("12345678901234567890") + "abcdefghijklmnopqrst", "12345678901234567890",
         "abcdefghijklmnopqrst"},
        // Longer than 20 characters but not 40: the first 40 characters cut to the field's 20.
        {std::string(30, 'x'), QString(20, 'x'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barcode);
        KlvDevice klv = legacy_sim::klvDevice(3);
        // One measurement only, so the single row checked is the one carrying this barcode.
        klv.measurements.resize(1);
        klv.measurements[0].barcode = c.barcode;
        klv.menuNames[3] = std::string(24, 'N');
        read(klv, KlvZimbaFamily::KLV, {1, 3});
        ASSERT_EQ(messungen().recordCount(), 1);
        EXPECT_EQ(cell(0, "Barcode1").toString(), c.barcode1);
        EXPECT_EQ(cell(0, "Barcode2").toString(), c.barcode2);
    }
    // Sub type 2 has no barcode, whatever byte 112 says.
    read(legacy_sim::klvDevice(2), KlvZimbaFamily::KLV, {1, 2});
    EXPECT_TRUE(cell(0, "Barcode1").isNull());
}

TEST_F(KlvZimbaDecoding, ZimbaUnitsScaleTheirResultsAndNameThemselves) {
    // Factor of the Lbs/MMCF unit; EXPECT_EQ compares doubles exactly, so the result must come out
    // bit for bit as 10.0 times this value.
    const double lbs = 0.06180469715698393;
    struct Case {
        std::uint8_t unit;
        double factor;
        QString text;
    } cases[] = {{1, 1.0, QStringLiteral("mg/m³")}, {2, lbs, QStringLiteral("Lbs/MMCF")}, {9, 1.0, " [???]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit));
        KlvDevice z = legacy_sim::zimbaDevice(1);
        z.unit = c.unit;
        // Zimba of main type 1 read as type {1, 1}; rows 0, 1 and 2 hold menus 2, 5 and 3.
        read(z, KlvZimbaFamily::Zimba, {1, 1});
        ASSERT_EQ(messungen().recordCount(), 3);
        // Menu 2: result 1 in the unit, result 2 as stored.
        EXPECT_EQ(cell(0, "Result1").toDouble(), 10.0 * c.factor);
        EXPECT_EQ(cell(0, "Result2").toDouble(), 20.0);
        EXPECT_EQ(cell(0, "ResultName50").toString(), c.text);
        // Menu 3: results 1 and 2 in the unit; menu 5 neither, and no unit name.
        EXPECT_EQ(cell(2, "Result2").toDouble(), 2.0 * c.factor);
        EXPECT_EQ(cell(1, "Result1").toDouble(), 3.0);
        EXPECT_TRUE(cell(1, "ResultName50").isNull());
    }
    // Names: the Zimba reads index 256 too; the interval comes from the 16-bit field when byte 37 is 0.
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Konzentration"));
    EXPECT_EQ(cell(0, "ResultName2").toString(), QStringLiteral("Station"));
    EXPECT_EQ(cell(0, "DataStorageInterval").toInt(), 300);
    // Station numbers as stored, blanks included; none at all reads as "-1".
    EXPECT_EQ(cell(0, "Barcode1").toString(), QStringLiteral("0042"));
    EXPECT_EQ(cell(1, "Barcode1").toString(), QStringLiteral("    "));
    // A measurement without a station number gets the text -1, not an empty or null field.
    EXPECT_EQ(cell(2, "Barcode1").toString(), QStringLiteral("-1"));
}

TEST_F(KlvZimbaDecoding, InstrumentFileKeepsNameReadsInsideItsImage) {
    // A KLV file: addresses stored 0x8000 lower, the top at the end of the RAM image.
    KlvDevice klv = legacy_sim::klvDevice(3);
    LegacyDevice d;
    legacy_sim::placeKlvDevice(d, klv);
    SimMemory device(d);
    // The whole EEPROM bank 255 as an image: the eeprom override wraps at 16 bits, so 0x10000
    // bytes read addresses 0 to 0xFFFF once.
    std::string eeprom = device.eeprom(255, 0, 0x10000);
    // Result names of the file lie in its EEPROM image.
    eeprom.replace(0x0E00, 24, device.ram(0x0E00, 24));
    const std::string ram = device.ram(0, legacy_sim::kKlvTop);
    ImageMemory image(eeprom, ram, 0);
    // true selects the instrument-file reading; the file's serial, version and top are set on the
    // readout before read().
    KlvZimbaReadout readout(KlvZimbaFamily::KLV, {1, 3}, image, true);
    readout.fileSerial = "KL000001";
    readout.fileVersion = "27350101";
    readout.fileTop = image.ramEnd();
    readout.read(tables, {});
    ASSERT_EQ(messungen().recordCount(), 3);
    // Start addresses keep the file's value, 0x8000 below the device's kKlvDataStart.
    EXPECT_EQ(cell(0, "StartAdrMessdaten").toLongLong(), qint64(legacy_sim::kKlvDataStart) - 0x8000);
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Druck"));
    EXPECT_EQ(series(1, {0, 8}), (QStringList{"09:00:00|10|20", "09:01:00|30|40"}));

    // A Zimba name index far beyond the image names nothing instead of reading past it.
    KlvDevice z = legacy_sim::zimbaDevice(1);
    z.measurements.resize(1);
    // Index 3000 lies far past the 24 name bytes copied into the image; index 0 names result 2.
    z.measurements[0].nameIndexes = {3000, 0};
    LegacyDevice zd;
    legacy_sim::placeKlvDevice(zd, z);
    SimMemory zdevice(zd);
    std::string zeeprom = zdevice.eeprom(255, 0, 0x10000);
    zeeprom.replace(0x0E00, 24, zdevice.ram(0x0E00, 24));
    ImageMemory zimage(zeeprom, zdevice.ram(0, legacy_sim::kKlvTop), 0);
    KlvZimbaReadout zreadout(KlvZimbaFamily::Zimba, {1, 1}, zimage, true);
    // Only the top is set for the Zimba file, no serial or version.
    zreadout.fileTop = zimage.ramEnd();
    zreadout.read(tables, {});
    ASSERT_EQ(messungen().recordCount(), 1);
    // An index outside the image gives an empty name; the read still completes with its row.
    EXPECT_EQ(cell(0, "ResultName1").toString(), QString());
    EXPECT_EQ(cell(0, "ResultName2").toString(), QStringLiteral("Konzentration"));
}

using KlvZimbaSamples = KlvZimbaDecoding;

TEST_F(KlvZimbaSamples, ChannelPairsWithMarkerRows) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> values;
        QStringList first, second;
    } cases[] = {
        {"pairs", {10, 20, 30, 40}, {"08:00:00|10|20|", "08:01:00|30|40|"}, {}},
        {"marker row marks the row before",
         {1, 2, -32703, 0, 5, 6},
         {"08:00:00|1|2|-32703", "08:01:00|5|6|"},
         {}},
        {"end of the first series",
         {1, 2, 3, -32701, 5, 6, 7, 8},
         {"08:00:00|1|2|"},
         {"08:01:00|5|6", "08:02:00|7|8"}},
        {"other code only goes", {1, 2, -32600, 0, 5, 6}, {"08:00:00|1|2|", "08:01:00|5|6|"}, {}},
        {"marker in the first row has no row to mark", {-32705, 0, 5, 6}, {"08:00:00|5|6|"}, {}},
        {"last row short", {1, 2, 3}, {"08:00:00|1|2|", "08:01:00|3|-|"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call replaces both tables' rows, so every case sees only its own output.
        speichereKanalpaare(tables.Messdaten(0), tables.Messdaten(1), legacy_sim::klvSamples(c.values), 0x01,
                            start, 60);
        EXPECT_EQ(readouttest::sampleLines(tables.Messdaten(0), {0, 8}, QStringLiteral("MARKER3")), c.first);
        EXPECT_EQ(readouttest::sampleLines(tables.Messdaten(1), {0, 8}), c.second);
    }
    // Channel order: bit 0 then bit 2, each followed by its partner 8 higher; no channel, no rows.
    speichereKanalpaare(tables.Messdaten(0), tables.Messdaten(1), legacy_sim::klvSamples({1, 2, 3, 4}), 0x105,
                        start, 1);
    EXPECT_EQ(readouttest::sampleLines(tables.Messdaten(0), {0, 8, 2, 10}), QStringList{"08:00:00|1|2|3|4"});
    // Bit 8 alone selects no channel: no rows, and none left from the call before.
    speichereKanalpaare(tables.Messdaten(0), tables.Messdaten(1), legacy_sim::klvSamples({1, 2}), 0x100,
                        start, 1);
    EXPECT_EQ(tables.Messdaten(0).recordCount(), 0);
}

TEST_F(KlvZimbaSamples, TemperatureTestRecordsPerSensor) {
    using legacy_sim::tempTestRecord;
    MemTable& t = tables.Messdaten(0);
    // Each sensor label gets a column in order of first appearance: 7 goes to AD0, 9 to AD1; each
    // row holds one reading, the other column stays empty and MARKER1 holds the label.
    messdatenInTabelleTempTest(t, tempTestRecord(7, 20.5f, "03.03.21", "08:00:00") +
                                      tempTestRecord(9, 21.5f, "03.03.21", "08:00:10") +
                                      tempTestRecord(7, 22.5f, "03.03.21", "08:00:20"));
    EXPECT_EQ(readouttest::sampleLines(t, {0, 1}, QStringLiteral("MARKER1")),
              (QStringList{"08:00:00|20.5|-|7", "08:00:10|-|21.5|9", "08:00:20|22.5|-|7"}));
    EXPECT_EQ(t.field(t.fieldIndex(u"AD0")).displayLabel, QString());
    EXPECT_EQ(t.field(t.fieldIndex(u"AD1")).displayLabel, QString());

    // 51 bytes: one whole record.
    messdatenInTabelleTempTest(t, (tempTestRecord(3, 1.0f, "29.02.20", "23:59:59") + std::string(25, '\0')));
    ASSERT_EQ(t.recordCount(), 1);
    // Dates are day.month.two-digit year: 29.02.20 reads as the leap day of 2020, in UTC.
    EXPECT_EQ(t.valueAt(0, t.fieldIndex(u"DatumZeit")).toDateTime(),
              QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59), Qt::UTC));

    // A text that is no time, and a seventeenth sensor, end the conversion.
    EXPECT_THROW(messdatenInTabelleTempTest(t, tempTestRecord(1, 1.0f, "03.03.21", "08:7x:00")),
                 EConvertError);
    std::string seventeen;
    for (std::uint16_t label = 1; label <= 17; ++label)
        seventeen += tempTestRecord(label, 1.0f, "03.03.21", "08:00:00");
    // Sixteen sensors fit in AD0 to AD15; the seventeenth label throws.
    EXPECT_THROW(messdatenInTabelleTempTest(t, seventeen), EConvertError);
    // AD15 exists, and its display label is still empty after the failed conversion.
    EXPECT_EQ(t.field(t.fieldIndex(u"AD15")).displayLabel, QString());
}

} // namespace
