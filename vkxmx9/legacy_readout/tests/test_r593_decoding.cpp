// Decoding of R593 measurement memories without a window: name tables, both header layouts, the control
// values of the sample stream, the open-measurement scan of the QV4 loggers, results and reference lines.
#include "R593Decoding.h"

#include "r593_devices.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using legacy_sim::R593Family;
using legacy_sim::R593Personality;
using legacy_sim::R593Record;

// The simulated device's memories read directly, counting the RAM reads.
class DeviceMemory final : public MemorySource {
public:
    // Keeps a reference to the device, so the device must outlive this object. walk() builds it on
    // the stack beside the fixture's device.
    explicit DeviceMemory(legacy_sim::LegacyDevice& d) : d_(d) {}
    // The range is checked first and the request is logged; then the bytes are read one at a time.
    // The high 16 bits of each flat address pick the bank and the low 16 bits the offset, so flat
    // 0x40010 reads bank 4, offset 0x0010.
    std::string ram(std::uint32_t flat, std::size_t count) override {
        requireRange(holdsRam(flat, count), flat, count);
        // One entry is logged per call, not per byte, so tests can check both the start address
        // and the block size of every RAM read.
        reads.push_back({flat, count});
        std::string s;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t a = flat + static_cast<std::uint32_t>(i);
            s += static_cast<char>(d_.ram(static_cast<std::uint8_t>(a >> 16), static_cast<std::uint16_t>(a)));
        }
        return s;
    }
    // EEPROM reads are neither range-checked nor logged, so reads lists RAM traffic only.
    std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) override {
        std::string s;
        for (std::size_t i = 0; i < count; ++i)
            s += static_cast<char>(d_.eeprom(bank, static_cast<std::uint16_t>(address + i)));
        return s;
    }
    bool holdsRam(std::uint32_t flat, std::size_t count) const override {
        // Widened to 64 bits so that flat + count cannot wrap around in 32 bits before it is
        // compared with kFlatEnd.
        return std::uint64_t(flat) + count <= kFlatEnd;
    }
    bool isDevice() const override { return true; }
    // Each entry is one ram() call: its flat start address and byte count.
    std::vector<std::pair<std::uint32_t, std::size_t>> reads;

private:
    legacy_sim::LegacyDevice& d_;
};

class R593 : public ::testing::Test {
protected:
    // Creates one QCoreApplication for the whole suite, and only if none exists yet. argc and argv
    // are static because QCoreApplication needs them to stay valid for its whole lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "r593_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    // Fresh memory tables for every test, so rows from one test never show up in another.
    void SetUp() override { tables.MakeMemoryTables(); }

    // Loads the personality and walks its memory as the window does from the device.
    void walk(const R593Personality& p, R593Kind kind, R593Source source = R593Source::Device) {
        legacy_sim::loadR593(device, p);
        cx.kind = kind;
        cx.source = source;
        cx.serNr = p.serial;
        cx.swVersion = p.version;
        cx.names = &names;
        // The scan limit lies one 128-byte slot per record, plus one more, below p.top. With two
        // records and top T it is T - 384.
        cx.scanLimit = p.top - 128 * static_cast<std::uint32_t>(p.records.size() + 1);
        // Cleared so that each walk, including repeated walks inside a loop, starts with no
        // failures and no header rows.
        failures.clear();
        tables.Messungen.emptyTable();
        // Each failure is stored as "number: message"; FailedHeaderIsDroppedAndTheWalkGoesOn
        // checks these by prefix.
        const auto failed = [this](int n, const std::exception& e) {
            failures << QStringLiteral("%1: %2").arg(n).arg(e.what());
        };
        // The instrument-file path reads images copied out of the device and walks up to the
        // image's own end instead of p.top, so the stored addresses become image offsets.
        if (source == R593Source::InstrumentFile) {
            ImageMemory image(legacy_sim::r593EepromImage(device), legacy_sim::r593RamImage(device, p.top));
            cx.menuNames = r593ReadNames(image, kind, p.layoutByte);
            r593Walk(image, cx, image.ramEnd(), tables, failed);
        } else {
            // The device path uses p.top as the upper bound of the walk.
            DeviceMemory memory(device);
            cx.menuNames = r593ReadNames(memory, kind, p.layoutByte);
            r593Walk(memory, cx, p.top, tables, failed);
        }
    }
    // Looks up the field index by its Latin-1 name on every call and returns the raw QVariant, so
    // tests can use isValid() to check for empty cells.
    QVariant header(int row, const char* field) const {
        return tables.Messungen.storedValue(row, tables.Messungen.fieldIndex(QString::fromLatin1(field)));
    }
    // Loads a blob of a Messungen row into Messdaten4 (as the saved measurement is read back).
    MemTable& samplesOf(int row, int blob = 0) {
        // Every call overwrites Messdaten(4), so a reference kept from an earlier call then shows
        // the newest blob.
        blobToTable(
            header(row, QStringLiteral("MeasuredData%1").arg(blob).toLatin1().constData()).toByteArray(),
            tables.Messdaten(4));
        return tables.Messdaten(4);
    }
    static QVariant cell(const MemTable& t, int row, const char* field) {
        return t.storedValue(row, t.fieldIndex(QString::fromLatin1(field)));
    }

    // Tests that loop swap a fresh device into this member, so each case starts from a newly built
    // device.
    legacy_sim::LegacyDevice device;
    ReadoutTables tables;
    R593NameList names;
    R593Context cx;
    QStringList failures;
};

// Shared start time. With a one-second interval, sample row n is expected at kStart.addSecs(n).
const QDateTime kStart(QDate(2020, 6, 1), QTime(9, 0, 0), Qt::UTC);

TEST(R593Names, TableBaseByLayoutByteAndOneNameDecoded) {
    // Layouts 2 and 3 move the name table base up by 16384 each (4125, 20509, 36893). Every other
    // layout byte tried here, including 0, 9 and 255, uses 4125.
    const struct {
        std::uint8_t layout;
        std::uint32_t base;
    } cases[] = {{0, 4125}, {1, 4125}, {2, 20509}, {3, 36893}, {9, 4125}, {255, 4125}};
    for (const auto& c : cases)
        EXPECT_EQ(r593NameTableBase(c.layout), c.base) << int(c.layout);
    // The name ends at the first zero byte, trailing spaces are dropped, and byte 0x81 becomes
    // "ü". The literal is split so the hex escape cannot swallow "f", and the explicit length 14
    // keeps the embedded zero and "xyz".
    EXPECT_EQ(r593DecodeName(std::string("Pr\x81"
                                         "fung   \0xyz",
                                         14)),
              QStringLiteral("Prüfung"));
    // A name made only of blanks decodes to an empty QString.
    EXPECT_EQ(r593DecodeName(std::string(24, ' ')), QString());
}

// For each layout, the first RAM read must start at the table base and the second 27 bytes later.
// Vortan yields 27 names, KLV 26.
TEST_F(R593, NamesAreReadWhereTheLayoutBytePutsThem) {
    for (std::uint8_t layout : {std::uint8_t(2), std::uint8_t(0), std::uint8_t(9)}) {
        legacy_sim::LegacyDevice d;
        R593Personality p = legacy_sim::r593Personality(R593Family::Vortan);
        p.layoutByte = layout;
        p.names.assign(27, "");
        for (int i = 0; i < 27; ++i)
            p.names[std::size_t(i)] = "Menue " + std::to_string(i + 1) + "   ";
        legacy_sim::loadR593(d, p);
        DeviceMemory memory(d);
        const QStringList read = r593ReadNames(memory, R593Kind::Vortan, layout);
        ASSERT_EQ(read.size(), 27);
        EXPECT_EQ(read.at(26), QStringLiteral("Menue 27"));
        const std::uint32_t base = layout == 2 ? 20509 : 4125;
        EXPECT_EQ(memory.reads.at(0).first, base);
        EXPECT_EQ(memory.reads.at(1).first, base + 27);
        EXPECT_EQ(r593ReadNames(memory, R593Kind::KLV, layout).size(), 26);
    }
}

TEST_F(R593, VortanRowsWithNamesResultsAndScaledSamples) {
    R593Personality p = legacy_sim::r593Personality(R593Family::Vortan);
    p.names.assign(27, "x");
    p.names[26] = "Letzter Menuepunkt";
    // Record 1 points at menu 27 to pick the last name.
    p.records[1].menu = 27;
    p.records[0].serviceDay = 0xFF; // no service date on this one
    // Only these two keys give result names; record 1's menu has no matching key, so its
    // ResultName1 stays empty.
    names = r593NameList(
        {QStringLiteral("MP4_Ergebnisfeld0=Maximum CH4"), QStringLiteral("MP4_Ergebnisfeld1=Gasalarm")});
    walk(p, R593Kind::Vortan);
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    EXPECT_EQ(header(0, "SerialNo").toString(), QStringLiteral("23000001"));
    EXPECT_EQ(header(0, "SW_version").toString(), QStringLiteral("23010100"));
    EXPECT_EQ(header(0, "SerNoMeas").toInt(), 1);
    EXPECT_EQ(header(0, "StartTimeMeas").toTime(), QTime(9, 0, 0));
    EXPECT_EQ(header(0, "StopTimeMeas").toTime(), QTime(9, 5, 0));
    EXPECT_EQ(header(0, "AD_channel").toInt(), 3);
    EXPECT_EQ(header(0, "ResultName1").toString(), QStringLiteral("Maximum CH4"));
    EXPECT_DOUBLE_EQ(header(0, "Result1").toDouble(), 12.5);
    EXPECT_EQ(header(0, "ResultName2").toString(), QStringLiteral("Gasalarm"));
    EXPECT_DOUBLE_EQ(header(0, "Result2").toDouble(), -1.0);
    EXPECT_FALSE(header(0, "ServiceDate").isValid());
    EXPECT_EQ(header(1, "MenuName").toString(), QStringLiteral("Letzter Menuepunkt"));
    EXPECT_EQ(header(1, "ServiceDate").toDate(), QDate(2021, 3, 15));
    EXPECT_EQ(header(1, "ResultName1").toString(), QString()); // no such key in the list

    // Samples are scaled as the raw value divided by the channel's factor. Row 2 is stamped two
    // one-second intervals after kStart.
    MemTable& s = samplesOf(0);
    ASSERT_EQ(s.storedRowCount(), 3);
    EXPECT_DOUBLE_EQ(cell(s, 0, "AD0").toDouble(), 50);  // 100 / 2
    EXPECT_DOUBLE_EQ(cell(s, 2, "AD1").toDouble(), 102); // 408 / 4
    EXPECT_EQ(cell(s, 2, "DatumZeit").toDateTime(), kStart.addSecs(2));
    // With no series switch, only blob 0 is filled.
    EXPECT_TRUE(header(0, "MeasuredData1").toByteArray().isEmpty());
}

TEST_F(R593, ControlValuesOfLayoutB) {
    // One channel, interval 1 s; each case lists the samples and what the series hold afterwards.
    const QDateTime t0 = kStart;
    // rows0 counts what stays in Messdaten0. For example, {1, 2, -32703, 3, 4} keeps 1 and 2 there
    // and moves 3 and 4 into series 3. -32499 is kept as an ordinary sample, and -32500 and -32716
    // are dropped without a marker.
    struct Case {
        std::vector<std::int16_t> samples;
        int rows0;  // rows left in Messdaten0
        int series; // the series switched to (0: none)
        int seriesRows;
        const char* marker; // marker set on the last row of Messdaten0, or nullptr
        double markerValue;
    } cases[] = {
        {{1, 2, -32703, 3, 4}, 2, 3, 2, nullptr, 0},   {{1, 2, -32700, 3}, 3, 0, 0, "MARKER0", -32700},
        {{1, 2, -32715}, 2, 0, 0, "MARKER15", -32715}, {{1, 2, -32500, 3}, 3, 0, 0, nullptr, 0},
        {{1, 2, -32716, 3}, 3, 0, 0, nullptr, 0},      {{1, 2, -32499, 3}, 4, 0, 0, nullptr, 0},
    };
    // Tables are not emptied between cases, so the counts below rely on each call replacing the
    // earlier rows, as RowCountsAndChannelLists also shows.
    for (const Case& c : cases) {
        std::string bytes;
        // Each int16 is written little-endian: low byte first, then high byte.
        for (std::int16_t v : c.samples) {
            bytes += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
            bytes += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
        }
        r593SampleRows(tables, true, bytes, 0x0001, false, t0, 1, 4);
        const MemTable& m0 = tables.Messdaten(0);
        // Every case is traced by its third sample, the control value.
        SCOPED_TRACE(c.samples.at(2));
        EXPECT_EQ(m0.storedRowCount(), c.rows0);
        // Series tables 1 to 4 must all stay empty, except the one switched to.
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(tables.Messdaten(i).storedRowCount(), i == c.series ? c.seriesRows : 0) << i;
        }
        if (c.marker) {
            EXPECT_DOUBLE_EQ(cell(m0, 1, c.marker).toDouble(), c.markerValue);
        }
        // The row after a removed one takes the removed one's time.
        const MemTable& last = c.series ? tables.Messdaten(c.series) : m0;
        // For the series case this is 2 + 2 - 1 = 3 seconds after t0: sample 4 lands at t0+3
        // because the dropped control value used up no time slot.
        EXPECT_EQ(cell(last, last.storedRowCount() - 1, "DatumZeit").toDateTime(),
                  t0.addSecs(static_cast<qint64>(c.rows0 + c.seriesRows - 1)));
    }
}

// Ten samples stay in blob 0. The switch after them sends 20, 21 and 22 to blob 2, with times
// continuing at kStart + 10 s.
TEST_F(R593, SeriesSwitchAfterRowTenGoesToItsOwnBlob) {
    R593Personality p = legacy_sim::r593Personality(R593Family::Pelkin);
    R593Record& r = p.records[0];
    r.mask = 0x0001;
    r.factors = {1.0f};
    r.samples.clear();
    for (int i = 0; i < 10; ++i)
        r.samples.push_back(static_cast<std::int16_t>(i));
    r.samples.push_back(-32702);
    r.samples.insert(r.samples.end(), {20, 21, 22});
    p.records[1].samples = {5, -32702, 6}; // a series of one row is not stored
    walk(p, R593Kind::Pelkin);
    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    EXPECT_EQ(samplesOf(0, 0).storedRowCount(), 10);
    MemTable& s2 = samplesOf(0, 2);
    ASSERT_EQ(s2.storedRowCount(), 3);
    EXPECT_DOUBLE_EQ(cell(s2, 0, "AD0").toDouble(), 20);
    EXPECT_EQ(cell(s2, 0, "DatumZeit").toDateTime(), kStart.addSecs(10)); // times continue
    EXPECT_TRUE(header(1, "MeasuredData2").toByteArray().isEmpty());
    EXPECT_FALSE(header(1, "ServiceDate").isValid()); // Pelkin never has one
}

TEST_F(R593, RowCountsAndChannelLists) {
    // Builds n two-byte values, all with bytes 0x01.
    const auto bytes = [](int n) { return std::string(std::size_t(2 * n), '\x01'); };
    // Mask 0x0007 means three channels: six values give two full rows, and seven give three rows,
    // the last holding only AD0.
    r593SampleRows(tables, true, bytes(6), 0x0007, false, kStart, 1, 4);
    EXPECT_EQ(tables.Messdaten(0).storedRowCount(), 2);
    r593SampleRows(tables, true, bytes(7), 0x0007, false, kStart, 1, 4);
    ASSERT_EQ(tables.Messdaten(0).storedRowCount(), 3);
    EXPECT_FALSE(cell(tables.Messdaten(0), 2, "AD1").isValid()); // the last row's missing channels stay empty
    // A mask with no channel throws ER593Header, and so does bit 8 (AD16) when the fifth argument
    // is true.
    EXPECT_THROW(r593SampleRows(tables, true, bytes(2), 0x0000, false, kStart, 1, 4), ER593Header);
    EXPECT_THROW(r593SampleRows(tables, true, bytes(2), 0x0100, true, kStart, 1, 4), ER593Header); // AD16
    // A single byte is shorter than one 16-bit value, so no row is made, and even the empty mask
    // throws nothing.
    r593SampleRows(tables, true, std::string(1, '\x01'), 0x0000, false, kStart, 1, 4);             // no value
    EXPECT_EQ(tables.Messdaten(0).storedRowCount(), 0);
}

// Mask 0x05 picks AD0 and AD2. In storage mode 4, each of them has a paired channel (AD8, AD10)
// scaled by the same factor, and AD_channel becomes 1285 = 0x0505.
TEST_F(R593, LayoutAStorageModeFourWithPairedChannels) {
    R593Personality p = legacy_sim::r593Personality(R593Family::KLV61);
    R593Record& r = p.records[0];
    r.mask = 0x05;
    r.storageMode = 4;
    // Factors are indexed by channel number: 2 for AD0 and 4 for AD2. Index 1 belongs to AD1,
    // which the mask leaves out.
    r.factors = {2, 1, 4};
    r.samples = {10, 20, 30, 40, 12, 22, 32, 42};
    p.records[1].samples = {1, 2, 3, 4, 5, 6, 7, 8};
    p.records[1].mask = 0x08;
    p.records[1].samples = {1, -32500, 3}; // menu 5: the AD3 row -32500 is dropped
    walk(p, R593Kind::KLV);
    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    EXPECT_EQ(header(0, "AD_channel").toInt(), 1285);
    // Start and stop five minutes apart give the text duration "00:05:00".
    EXPECT_EQ(header(0, "DurationMeas").toString(), QStringLiteral("00:05:00"));
    EXPECT_EQ(header(0, "MessInfo").toString(), QString());
    MemTable& s = samplesOf(0);
    ASSERT_EQ(s.storedRowCount(), 2);
    EXPECT_DOUBLE_EQ(cell(s, 0, "AD0").toDouble(), 5);   // 10 / 2
    EXPECT_DOUBLE_EQ(cell(s, 0, "AD8").toDouble(), 10);  // 20 / factor of AD0
    EXPECT_DOUBLE_EQ(cell(s, 0, "AD2").toDouble(), 7.5); // 30 / 4
    EXPECT_DOUBLE_EQ(cell(s, 0, "AD10").toDouble(), 10); // 40 / factor of AD2
    MemTable& s1 = samplesOf(1);
    ASSERT_EQ(s1.storedRowCount(), 2);
    EXPECT_DOUBLE_EQ(cell(s1, 1, "AD3").toDouble(), 3);
    EXPECT_EQ(cell(s1, 1, "DatumZeit").toDateTime(), QDateTime(QDate(2020, 6, 2), QTime(10, 0, 2), Qt::UTC));
}

// Result 9 and the barcodes depend on the software version. "60013506" and "60033606" turn 110
// into 108 and 111 into 109 and give a fixed name. "60013507" keeps the value and the list name,
// so the remap checks more than characters 5 and 6.
TEST_F(R593, KlvResultNineRemapAndBarcodes) {
    const struct {
        const char* version;
        float result9;
        double value;
        const char* name;
        const char* barcode1;
        const char* barcode2;
    } cases[] = {
        {"60013506", 110, 108, "Dichtheidsbepr. Gas", "Ins", "PC-1"}, // characters 5..6 "35": both texts
        {"60033606", 111, 109, "Dichtheidsbepr. Lucht", "Ins", "PC-1"},
        {"60013507", 110, 110, "Pruefzeit", "Ins", "PC-1"}, // not remapped: the list name stays
        {"60011306", 107, 107, "Dichtheidsbeproeving <= 13.1 L", "PC-1", ""},       // "13": text 2 alone
        {"60010506", 112, 112, "Dichtheidsbeproeving > 13.1 <= 26.3 L", "Ins", ""}, // "05": text 1 alone
    };
    // Ergebnisfeld8 is result 9 counting from one, the same way Ergebnisfeld0 gave ResultName1
    // above.
    names = r593NameList({QStringLiteral("MP_Ergebnisfeld8=Pruefzeit")});
    for (const auto& c : cases) {
        legacy_sim::LegacyDevice fresh;
        // A fresh device for every case, so records of the previous version's layout do not linger
        // in memory.
        std::swap(device, fresh);
        R593Personality p = legacy_sim::r593Personality(R593Family::KLV61);
        p.version = c.version;
        p.records.resize(1);
        p.records[0].results = {1, 2, 3, 4, 5, 6, 7, 8, c.result9};
        p.records[0].text1 = "Ins";
        p.records[0].text2 = "PC-1";
        walk(p, R593Kind::KLV);
        SCOPED_TRACE(c.version);
        ASSERT_EQ(tables.Messungen.storedRowCount(), 1);
        EXPECT_DOUBLE_EQ(header(0, "Result9").toDouble(), c.value);
        EXPECT_EQ(header(0, "ResultName9").toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(header(0, "Barcode1").toString(), QString::fromLatin1(c.barcode1));
        EXPECT_EQ(header(0, "Barcode2").toString(), QString::fromLatin1(c.barcode2));
    }
}

// In menu 17, every sample row gets MARKER15 from result 15 (index 14). MARKER14 is that value
// plus or minus result 16: 100 + 2.5 when result 8 is at least 4.5, and 100 - 2.5 below that.
TEST_F(R593, MenuSeventeenReferenceLines) {
    for (float method : {4.5f, 4.4f}) {
        legacy_sim::LegacyDevice fresh;
        std::swap(device, fresh);
        R593Personality p = legacy_sim::r593Personality(R593Family::Vortan);
        p.records.resize(1);
        R593Record& r = p.records[0];
        r.menu = 17;
        r.mask = 0x0001;
        r.factors = {1};
        r.samples = {1, 2};
        r.results.assign(16, 0.0f);
        r.results[7] = method;
        r.results[14] = 100;
        r.results[15] = 2.5f;
        walk(p, R593Kind::Vortan);
        ASSERT_EQ(tables.Messungen.storedRowCount(), 1);
        MemTable& s = samplesOf(0);
        ASSERT_EQ(s.storedRowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            EXPECT_DOUBLE_EQ(cell(s, row, "MARKER15").toDouble(), 100);
            EXPECT_DOUBLE_EQ(cell(s, row, "MARKER14").toDouble(), method >= 4.5f ? 102.5 : 97.5) << method;
        }
    }
}

// The scan reads 200-byte blocks counted from start and returns the data up to the four 0xFF
// bytes. A mark at 398 spans the blocks covering 200..399 and 400..599.
TEST_F(R593, Qv4EndScanFindsTheMarkWhereverTheBlocksSplitIt) {
    struct Case {
        std::size_t markAt; // offset of FF FF FF FF from the start
        std::size_t expected;
        std::size_t oddHigh; // offset of a sample whose high byte is 0xFF right before the mark (0: none)
    } cases[] = {
        {450, 450, 0},   // block 3, offset 50
        {398, 398, 0},   // the mark spans blocks 2 and 3
        {600, 600, 0},   // the mark begins a block
        {448, 448, 446}, // 00 FF then the mark: an odd match at 447 must not cut the sample
    };
    for (const Case& c : cases) {
        legacy_sim::LegacyDevice d;
        const std::uint32_t start = 0x40010;
        // The filler byte 0x11 can never form part of the mark.
        std::string bytes(c.markAt, '\x11');
        // Case 448 writes 00 FF at 446..447, so five 0xFF bytes begin at 447. Only the match at
        // the even offset 448 falls on a sample boundary.
        if (c.oddHigh)
            bytes[c.oddHigh] = '\x00', bytes[c.oddHigh + 1] = '\xFF';
        bytes += std::string(4, '\xFF');
        // Bank 4, offset 0x0010 is flat address 0x40010, the scan's start.
        d.fillRam(4, 0x0010, bytes);
        DeviceMemory memory(d);
        int pumped = 0;
        const std::string data = r593Qv4EndScan(memory, start, 0x4F000, [&] { ++pumped; });
        EXPECT_EQ(data.size(), c.expected) << c.markAt;
        // The callback must run exactly once per block read.
        EXPECT_EQ(pumped, static_cast<int>(memory.reads.size()));
        for (const auto& read : memory.reads)
            EXPECT_EQ(read.second, 200u);
    }
    // Without a mark the scan stops at its limit, on a whole sample.
    legacy_sim::LegacyDevice d;
    DeviceMemory memory(d);
    // With no mark, the 455 bytes up to the limit are trimmed to 454, the last whole two-byte
    // sample.
    EXPECT_EQ(r593Qv4EndScan(memory, 0x40000, 0x40000 + 455).size(), 454u);
}

TEST_F(R593, Qv4OpenMeasurementAndVersionlessHeader) {
    R593Personality p = legacy_sim::r593Personality(R593Family::QV4);
    // Record 0 is open: 225 two-byte samples give the 450 bytes between its start and stop
    // addresses. It has no stop time and no result fields, unlike the closed record 1.
    p.records[0].samples.assign(225, 3); // 450 bytes: the mark lies at offset 50 of the third block
    p.records[0].mask = 0x0001;
    names = r593NameList({QStringLiteral("MP_Ergebnisfeld0=Startdruck")});
    walk(p, R593Kind::QV4);
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    EXPECT_EQ(header(0, "StopAdrMessdaten").toLongLong() - header(0, "StartAdrMessdaten").toLongLong(), 450);
    EXPECT_EQ(header(0, "AnzErgebnisfelder").toInt(), 0);
    EXPECT_FALSE(header(0, "StopTimeMeas").isValid());
    EXPECT_EQ(samplesOf(0).storedRowCount(), 225);
    EXPECT_EQ(header(1, "StopTimeMeas").toTime(), QTime(9, 5, 0)); // the closed one has its stop time
    EXPECT_EQ(header(1, "Barcode1").toString(), QStringLiteral("7"));
    EXPECT_EQ(header(1, "ResultName1").toString(), QStringLiteral("Startdruck"));
    EXPECT_EQ(header(1, "ServiceDate").toDate(), QDate(2021, 3, 15));
}

TEST_F(R593, FailedHeaderIsDroppedAndTheWalkGoesOn) {
    R593Personality p = legacy_sim::r593Personality(R593Family::Vortan);
    // Record 1 gets an impossible date (month 13), and the added record 3 has no channel. Both are
    // reported with their record numbers and neither becomes a row, while record 2 is still
    // stored.
    p.records[0].startDate = "31.13.20";
    R593Record third = p.records[1];
    third.mask = 0x0000; // samples but no channel
    third.number = 3;
    p.records.push_back(third);
    walk(p, R593Kind::Vortan);
    ASSERT_EQ(tables.Messungen.storedRowCount(), 1);
    EXPECT_EQ(header(0, "SerNoMeas").toInt(), 2);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures.at(0).startsWith(QStringLiteral("1: ")));
    EXPECT_TRUE(failures.at(1).startsWith(QStringLiteral("3: ")));
}

TEST_F(R593, InstrumentFileAddressesAreImageOffsetsAndTheWalkStopsAtTheImage) {
    R593Personality p = legacy_sim::r593Personality(R593Family::Pelkin);
    walk(p, R593Kind::Pelkin, R593Source::InstrumentFile);
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    // For image reads, the stored addresses are offsets into the RAM image, so record 0's samples
    // span 0..12.
    EXPECT_EQ(header(0, "StartAdrMessdaten").toLongLong(), 0);
    EXPECT_EQ(header(0, "StopAdrMessdaten").toLongLong(), 12);
    EXPECT_EQ(samplesOf(0).storedRowCount(), 3);

    // Without its free slot the walk still ends: at the bottom of the image, below which no header lies.
    legacy_sim::LegacyDevice d;
    legacy_sim::loadR593(d, p);
    std::string ram = legacy_sim::r593RamImage(d, p.top);
    // These two writes into the third 128-byte slot from the top remove the free slot the walk
    // would otherwise stop at.
    ram[ram.size() - 3 * 128 + 1] = 0;
    ram[ram.size() - 3 * 128 + 1 + 108] = 0;
    ImageMemory image(legacy_sim::r593EepromImage(d), ram);
    int failed = 0;
    tables.Messungen.emptyTable();
    // cx still holds the Pelkin settings from the walk above; a plain counter replaces the
    // fixture's failure list.
    r593Walk(image, cx, image.ramEnd(), tables, [&](int, const std::exception&) { ++failed; });
    EXPECT_GE(tables.Messungen.storedRowCount(), 2);
    // Each 128-byte slot of the image can yield at most one row or one failure, so the sum is
    // bounded by the slot count.
    EXPECT_LE(tables.Messungen.storedRowCount() + failed, static_cast<int>(ram.size() / 128));
}

} // namespace
