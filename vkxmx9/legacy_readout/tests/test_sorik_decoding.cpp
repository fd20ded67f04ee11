// Sorik decoding without a device: sample rows, threshold results, the header chain over a memory image and
// the rescue searches.
#include "RamRescue.h"
#include "SorikReadout.h"

#include "families.h"
#include "uebertragungsfehler.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QDateTime kStart(QDate(2019, 5, 14), QTime(8, 15, 0), Qt::UTC);

std::unique_ptr<MemTable> sampleTable() {
    auto t = std::make_unique<MemTable>(QStringLiteral("Messdaten0"));
    makeMemoryTable(*t, sampleTableFields());
    return t;
}

QVariant cell(const MemTable& t, int row, const char* field) {
    return t.storedValue(row, t.fieldIndex(QString::fromLatin1(field)));
}

TEST(SorikSamples, ChannelsOfTheMaskInterleavedAndTimedByTheInterval) {
    auto table = sampleTable();
    MemTable& t = *table;
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(static_cast<float>(i) + 0.5f);
    sorikSampleRows(t, legacy_sim::floatsLe(values), 0x0201, kStart, 3);
    ASSERT_EQ(t.storedRowCount(), 5);
    EXPECT_DOUBLE_EQ(cell(t, 0, "AD0").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(cell(t, 0, "AD9").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(cell(t, 4, "AD9").toDouble(), 9.5);
    EXPECT_FALSE(cell(t, 0, "AD1").isValid());
    EXPECT_EQ(cell(t, 4, "DatumZeit").toDateTime(), kStart.addSecs(12));
}

TEST(SorikSamples, IncompleteLastRowEmptyMaskAndShortBlock) {
    auto table = sampleTable();
    MemTable& t = *table;
    sorikSampleRows(t, legacy_sim::floatsLe({1, 2, 3}), 0x0003, kStart, 1);
    ASSERT_EQ(t.storedRowCount(), 2);
    EXPECT_DOUBLE_EQ(cell(t, 1, "AD0").toDouble(), 3);
    EXPECT_FALSE(cell(t, 1, "AD1").isValid()); // the missing value stays null

    sorikSampleRows(t, legacy_sim::floatsLe({1, 2, 3}), 0x0000, kStart, 1);
    EXPECT_EQ(t.storedRowCount(), 0); // no channel: no rows, and no failure
    sorikSampleRows(t, std::string(3, '\x01'), 0x0001, kStart, 1);
    EXPECT_EQ(t.storedRowCount(), 0);
}

TEST(SorikThreshold, ResultsOfTheTestPrograms) {
    struct Case {
        int program;
        std::uint16_t mask;
        std::vector<float> values;
        double maximum, seconds;
    };
    const Case cases[] = {
        {17, 0x0200, {0, 5, 12, 20}, 20, 5},       // above 10 after 4 s: 4 + 1
        {17, 0x0200, {11, 5, 2}, 11, 0},           // only the first row is above
        {17, 0x0200, {1, 9, 3}, 9, 0},             // never above
        {17, 0x0200, {-4, -2}, 0, 0},              // all negative: the maximum stays 0
        {18, 0x0100, {10, 44, 46}, 46, 5},         // AD8, 45
        {19, 0x0400, {90, 80, 86}, 90, 5},         // AD10, 85: counts to the first later row above
    };
    for (const Case& c : cases) {
        auto table = sampleTable();
    MemTable& t = *table;
        sorikSampleRows(t, legacy_sim::floatsLe(c.values), c.mask, kStart, 2);
        const auto r = sorikThresholdResults(c.program, t);
        ASSERT_TRUE(r) << c.program;
        EXPECT_DOUBLE_EQ(r->maximum, c.maximum) << c.program;
        EXPECT_DOUBLE_EQ(r->secondsToThreshold, c.seconds) << c.program;
    }
    EXPECT_FALSE(sorikThresholdResults(5, *sampleTable()));
}

class SorikChain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "sorik";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override { tables.MakeMemoryTables(); }
    // RAM image of banks 0 and 1 of a simulated Sorik with the chain at `flat`.
    static std::string ramWith(std::uint32_t flat, const std::vector<legacy_sim::SorikMeasurement>& ms) {
        legacy_sim::LegacyDevice device;
        legacy_sim::placeSorikChain(device, static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat),
                                    ms);
        std::string ram;
        for (std::uint32_t a = 0; a < 0x20000; ++a)
            ram += static_cast<char>(device.ram(static_cast<std::uint8_t>(a >> 16), static_cast<std::uint16_t>(a)));
        return ram;
    }
    void read(const std::string& ram, int ramOffset = 0) {
        ImageMemory memory({}, ram, 0);
        readSorikChain(memory, "20S001", QStringLiteral("S2.01"), ramOffset, sorikProgramTable(), tables, {});
    }
    QVariant header(int row, const char* field) const {
        return tables.Messungen.storedValue(row, tables.Messungen.fieldIndex(QString::fromLatin1(field)));
    }
    ReadoutTables tables;
};

TEST_F(SorikChain, RowsWithNamesResultsAndPackedSamples) {
    legacy_sim::SorikMeasurement ppm;
    ppm.number = "7";
    ppm.results = {1, 2, 3, 4, 5, 6};
    ppm.samples = {0, 5, 12, 20};
    legacy_sim::SorikMeasurement other;
    other.program = 5;
    other.number = "8";
    other.mask = 0x0001;
    other.results = {1, 2, 3, 4, 5, 6};
    other.samples = {1, 2};
    read(ramWith(0x2000, {ppm, other}));

    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    EXPECT_EQ(header(0, "SerNoMeas").toLongLong(), 7);
    EXPECT_EQ(header(0, "SerialNo").toString(), QStringLiteral("20S001"));
    EXPECT_EQ(header(0, "SW_version").toString(), QStringLiteral("S2.01"));
    EXPECT_EQ(header(0, "MenuName").toString(), QStringLiteral("ppm-Test"));
    EXPECT_EQ(header(0, "ResultName2").toString(), QStringLiteral("10 ppm nach x Sek."));
    EXPECT_EQ(header(0, "StartTimeMeas").toTime(), QTime(8, 15, 0));
    EXPECT_EQ(header(0, "StartDateMeas").toDate(), QDate(2019, 5, 14));
    EXPECT_DOUBLE_EQ(header(0, "Result1").toDouble(), 20); // computed, not the stored 1
    EXPECT_DOUBLE_EQ(header(0, "Result2").toDouble(), 5);
    EXPECT_DOUBLE_EQ(header(0, "Result3").toDouble(), 0); // no name: 0
    auto back = sampleTable();
    blobToTable(header(0, "MeasuredData0").toByteArray(), *back);
    EXPECT_EQ(back->storedRowCount(), 4);

    // A program without names: empty names and all results 0.
    EXPECT_EQ(header(1, "MenuName").toString(), QString());
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(header(1, QStringLiteral("ResultName%1").arg(k).toLatin1()).toString(), QString());
        EXPECT_DOUBLE_EQ(header(1, QStringLiteral("Result%1").arg(k).toLatin1()).toDouble(), 0);
    }
}

TEST_F(SorikChain, NextHeaderCarriesIntoTheNextBank) {
    legacy_sim::SorikMeasurement first;
    first.samples.assign((0x0180 - 60) / 4, 1.0f); // used memory 0x0180
    legacy_sim::SorikMeasurement second;
    second.number = "2";
    second.samples = {3};
    read(ramWith(0xFF00, {first, second}), 0xFF00 - 0x2000); // the second header lies at bank 1, 0x0080
    ASSERT_EQ(tables.Messungen.storedRowCount(), 2);
    EXPECT_EQ(header(1, "SerNoMeas").toLongLong(), 2);
}

TEST_F(SorikChain, EmptyFirstHeaderAndDamagedChain) {
    read(std::string(0x20000, '\0'));
    EXPECT_EQ(tables.Messungen.storedRowCount(), 0);

    // A header claiming no memory would be read again and again: the chain ends with an error, rows so far
    // stay.
    legacy_sim::SorikMeasurement good;
    std::string ram = ramWith(0x2000, {good, good});
    const std::size_t second = 0x2000 + legacy_sim::sorikMeasurementBytes(good).size();
    ram.replace(second, 4, std::string(4, '\0'));
    EXPECT_THROW(read(ram), EDamagedChain);
    EXPECT_EQ(tables.Messungen.storedRowCount(), 1);
}

TEST_F(SorikChain, TransferErrorDuringTheSamplesLeavesNoHalfRow) {
    // The device stops answering while the samples of the second measurement are read.
    class FailingMemory final : public MemorySource {
    public:
        FailingMemory(std::string ram, int answers) : image_({}, std::move(ram), 0), answers_(answers) {}
        std::string ram(std::uint32_t flat, std::size_t count) override {
            if (answers_-- <= 0)
                throw EUebertragungsfehler("Übertragungsfehler");
            return image_.ram(flat, count);
        }
        std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) override {
            return image_.eeprom(bank, address, count);
        }
        bool holdsRam(std::uint32_t flat, std::size_t count) const override {
            return image_.holdsRam(flat, count);
        }

    private:
        ImageMemory image_;
        int answers_;
    };
    legacy_sim::SorikMeasurement m;
    m.samples = {1, 2};
    FailingMemory memory(ramWith(0x2000, {m, m}), 5); // two header reads and one sample block each
    EXPECT_THROW(
        readSorikChain(memory, "20S001", QStringLiteral("S2.01"), 0, sorikProgramTable(), tables, {}),
        EUebertragungsfehler);
    // Moving in the list (as the grid and the save do) must not store the second header without its samples.
    tables.Messungen.moveTo(0);
    ASSERT_EQ(tables.Messungen.storedRowCount(), 1);
    EXPECT_FALSE(header(0, "MeasuredData0").isNull());
}

TEST(SorikRescue, FirstDecodableHeaderFromTheStartOffset) {
    std::string ram(kSorikRescueBytes, '\0');
    legacy_sim::SorikMeasurement m;
    // A byte that looks like a status but no header around it, then a real header at offset 5000.
    ram[0x2000 + 100 + 4] = 1;
    const std::string bytes = legacy_sim::sorikMeasurementBytes(m);
    ram.replace(0x2000 + 5000, bytes.size(), bytes);
    EXPECT_EQ(sorikRescueOffset(ram, 0), 5000);
    EXPECT_EQ(sorikRescueOffset(ram, 5000), 5000);
    // Past it, the search wraps within bank 0 and finds it again at the next offset with that address.
    EXPECT_EQ(sorikRescueOffset(ram, 5001), 5000 + 0x10000);
    // Nothing anywhere.
    EXPECT_EQ(sorikRescueOffset(std::string(kSorikRescueBytes, '\0'), 0), std::nullopt);
    // Start beyond the last offset: one probe only.
    EXPECT_EQ(sorikRescueOffset(ram, 200000), std::nullopt);
}

TEST(RamRescue, HeaderScanOfABlock) {
    EXPECT_EQ(LeseHeader_RAMdaten(std::string(120, '\x01')), -1); // shorter than 121 bytes
    legacy_sim::SorikMeasurement m;
    std::string block(300, '\0');
    block[3 + 4] = 9;                                             // status without time and date
    block.replace(40, 60, legacy_sim::sorikMeasurementBytes(m).substr(0, 60));
    EXPECT_EQ(LeseHeader_RAMdaten(block), 40);
    block.replace(40 + 24, 8, "30.02.03"); // no such date
    EXPECT_EQ(LeseHeader_RAMdaten(block), -1);
    // The last 120 bytes are never a start.
    std::string tail(200, '\0');
    tail.replace(80, 60, legacy_sim::sorikMeasurementBytes(m).substr(0, 60));
    EXPECT_EQ(LeseHeader_RAMdaten(tail), -1);
}

} // namespace
