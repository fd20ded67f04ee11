// Decoding rules of the Tollex, Quenda and Mirva read-outs without a device: sample series and codes, the
// Mirva scaling, result names, and the header-stack walk on small crafted images.
#include "MirvaReadout.h"
#include "QuendaReadout.h"
#include "ReadoutSimSupport.h"
#include "TfrmResultNames.h"
#include "TollexReadout.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each test gets its own fixture, so the constructor builds fresh in-memory tables every time;
// `start` (09:00 UTC) is the time of the first sample row in every case below.
struct Fixture : ::testing::Test {
    Fixture() { tables.MakeMemoryTables(); }
    // The optional `extra` names one more column to print after the channels, such as "MARKER15";
    // an empty value in it shows as an empty last field.
    QStringList lines(MemTable& t, const QList<int>& channels, const QString& extra = {}) {
        return readouttest::sampleLines(t, channels, extra);
    }
    ReadoutTables tables;
    const QDateTime start{QDate(2020, 6, 1), QTime(9, 0), Qt::UTC};
};

using TollexSamples = Fixture;

// Each code row is dropped and takes no time step. In case 1, value 1 is at 09:00:00, -32703 moves
// the rest to series 3, and 2 and 3 land at 09:00:01 and 09:00:02. A marker code goes into the
// MARKER column of the row before it. An unknown code such as -32600 only disappears. A marker
// with no row before it is lost.
TEST_F(TollexSamples, CodesSwitchSeriesMarkRowsAndCloseUpTheTime) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> values;
        int series; // where the rows after the codes are
        QStringList expected;
        const char* extra;
    } cases[] = {
        {"switch to series 3", {1, -32703, 2, 3}, 3, {"09:00:01|2", "09:00:02|3"}, ""},
        {"marker 15 on the row before",
         {1, 2, -32715, 3},
         0,
         {"09:00:00|1|", "09:00:01|2|-32715", "09:00:02|3|"},
         "MARKER15"},
        {"other code only goes", {1, -32600, 2}, 0, {"09:00:00|1", "09:00:01|2"}, ""},
        {"marker without a row before", {-32707, 4}, 0, {"09:00:00|4|"}, "MARKER7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same writer call is used for every case; only the values and the series that is read
        // back differ.
        tollexSampleRows(tables, c.values, {0}, start, 1, 0, TTollexType::mm2, 4, QStringLiteral("60010105"));
        EXPECT_EQ(lines(tables.Messdaten(c.series), {0}, QString::fromLatin1(c.extra)), c.expected);
    }
}

// The series the rows go to and any time shift depend on the edition, the menu and the version
// together. For mm2 with menu 10, version 60022901 in storage mode 2 uses series 1 and starts one
// 5 s step late, at 09:00:05, while 60023001 uses series 0 with no shift. mmBE keeps 09:00:00 even
// in storage mode 1.
TEST_F(TollexSamples, FirstSeriesAndStorageModeShiftFollowEditionMenuAndVersion) {
    struct Case {
        TTollexType type;
        int menu;
        const char* version;
        int storageMode;
        int series;
        const char* time;
    } cases[] = {
        {TTollexType::mmBE, 10, "60060101", 1, 1, "09:00:00"}, // no shift for this edition
        {TTollexType::mmGTNL, 12, "60010101", 0, 1, "09:00:00"},
        {TTollexType::mmGTNL, 12, "60020101", 0, 0, "09:00:00"},
        {TTollexType::mm2, 10, "60022901", 2, 1, "09:00:05"},
        {TTollexType::mm2, 10, "60023001", 0, 0, "09:00:00"},
        {TTollexType::mm2, 4, "60020101", 0, 0, "09:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " menu " + std::to_string(c.menu));
        tollexSampleRows(tables, {7}, {0}, start, 5, c.storageMode, c.type, c.menu,
                         QString::fromLatin1(c.version));
        // A single sample 7 on channel 0, so each case yields exactly one line.
        EXPECT_EQ(lines(tables.Messdaten(c.series), {0}), QStringList{QStringLiteral("%1|7").arg(c.time)});
    }
}

// An empty channel mask yields no rows even though two values are given, both for the Tollex
// writer and for the Quenda writer into the same table.
TEST_F(TollexSamples, MaskWithoutChannelsGivesNoRows) {
    tollexSampleRows(tables, {1, 2}, {}, start, 1, 0, TTollexType::mm2, 4, {});
    EXPECT_EQ(tables.Messdaten(0).recordCount(), 0);
    MemTable& m0 = tables.Messdaten(0);
    quendaSampleRows(m0, {1, 2}, {}, start, 1, 5);
    EXPECT_EQ(m0.recordCount(), 0);
}

using MirvaScaling = Fixture;

// The expected values are plain arithmetic on the raw value. Channels 0 and 10 divide (10/2 = 5,
// 400/4 = 100). Channel 2 takes the square root of the quotient, since sqrt(400/4) = 10. A zero,
// negative, NaN or infinite factor leaves the raw value unchanged.
TEST_F(MirvaScaling, UnusableFactorsAndRootArgumentsLeaveTheValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int channel;
        float factor;
        double raw, expected;
    } cases[] = {
        {2, 4, 400, 10}, {10, 4, 400, 100}, {0, 2, 10, 5},       {2, 0, 400, 400},
        {1, nan, 9, 9},  {2, -4, 400, 400}, {3, INFINITY, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        MemTable& t = tables.Messdaten(0);
        // Emptied per case, so the single row checked at index 0 is always the one just written.
        t.emptyTable();
        t.append();
        t.setValue(QStringLiteral("AD%1").arg(c.channel), c.raw);
        t.post();
        Faktoren16 f{};
        f.fill(1);
        // Factors are indexed by channel modulo 8, so channel 10 uses slot 2, the same as channel
        // 2, yet is divided rather than rooted. Filling with 1 keeps the other slots neutral.
        f[static_cast<std::size_t>(c.channel % 8)] = c.factor;
        mirvaScale(t, f, true);
        EXPECT_EQ(t.valueAt(0, t.fieldIndex(QStringLiteral("AD%1").arg(c.channel))).toDouble(), c.expected);
    }
}

// Names depend on the edition, the version, the menu and the result index. For mm2 menu 8, version
// 60010101 gives "Enddruck EWE" but 60020101 gives "Enddruck". An index past the table, such as
// mmAT 5/40, gives an empty name.
TEST(StackResultNames, EditionRulesAndMissingKeys) {
    const TfrmResultNames holder;
    struct Case {
        TTollexType type;
        const char* version;
        int menu, k;
        const char* name;
    } cases[] = {
        {TTollexType::mmCH, "60010101", 4, 1, "Durchmesser Rohr 1"},
        {TTollexType::mmCH, "60010101", 5, 0, ""},
        {TTollexType::mmGT, "60030101", 6, 0, "Startdruck"},
        {TTollexType::mm2, "60010101", 8, 1, "Enddruck EWE"},
        {TTollexType::mm2, "60020101", 8, 1, "Enddruck"},
        {TTollexType::mm1, "", 25, 14, "Temperaturquelle (1:intern, 2:extern)"},
        {TTollexType::mmAT, "60010101", 5, 0, "Druckablass soll [mbar]"},
        {TTollexType::mmAT, "60010101", 5, 40, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.menu) + "/" + std::to_string(c.k));
        EXPECT_EQ(tollexResultName(c.type, QString::fromLatin1(c.version), c.menu, c.k, holder),
                  QString::fromUtf8(c.name));
    }
    // Whole keys only: program 1 of the Quenda has no name although "S12" has one.
    EXPECT_EQ(quendaProgramTable()[1].PruefungsTyp, QString());
    EXPECT_EQ(quendaProgramTable()[12].PruefungsTyp, QStringLiteral("Druckprüfung 25 "));
    // A bracketed key with no entry gives an empty string, not an error.
    EXPECT_EQ(quendaResultNames().value(QStringLiteral("[4]")), QString());
}

TEST(StackResultNames, EveryEditionNamesItsResultRangesAndNoMore) {
    // Per edition and section: the last result k that has a name (k + 1 has none); 0 stands for "[default]".
    struct Range {
        TTollexType type;
        int menu, last;
    } ranges[] = {
        {TTollexType::mm2, 4, 13},     {TTollexType::mm2, 5, 26},      {TTollexType::mm2, 9, 32},
        {TTollexType::mm2, 14, 25},    {TTollexType::mm2, 18, 39},     {TTollexType::mm2, 19, 15},
        {TTollexType::mm2, 0, 14},     {TTollexType::mmGT, 5, 33},     {TTollexType::mmGT, 17, 29},
        {TTollexType::mmGT, 0, 16},    {TTollexType::mmBE, 16, 41},    {TTollexType::mmBE, 0, 12},
        {TTollexType::mmGTEsp, 9, 74}, {TTollexType::mmGTEsp, 10, 16}, {TTollexType::mmNL, 13, 32},
        {TTollexType::mmNL, 0, 16},    {TTollexType::mmGTNL, 12, 32},  {TTollexType::mmGTNL, 0, 16},
        {TTollexType::mmAT, 6, 23},    {TTollexType::mmAT, 0, 14},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.type)) + "/" + std::to_string(r.menu));
        // Menu 0 builds the default key without a menu number, e.g. "MP_Ergebnisfeld3"; other
        // menus build e.g. "MP5_Ergebnisfeld3".
        const auto key = [&](int k) {
            return r.menu == 0 ? QStringLiteral("MP_Ergebnisfeld%1").arg(k)
                               : QStringLiteral("MP%1_Ergebnisfeld%2").arg(r.menu).arg(k);
        };
        const NameList& list = tollexNameList(r.type);
        // Only three points per range are checked: k = 0, the last named k, and the first unnamed
        // k.
        EXPECT_FALSE(list.value(key(0)).isEmpty());
        EXPECT_FALSE(list.value(key(r.last)).isEmpty());
        EXPECT_TRUE(list.value(key(r.last + 1)).isEmpty());
    }
    // Menu-point names use the bare "MP<n>" key; mmNL has none for 8.
    EXPECT_EQ(tollexNameList(TTollexType::mmGT).value(QStringLiteral("MP17")),
              QStringLiteral("G 469 B3 Prüfung"));
    EXPECT_EQ(tollexNameList(TTollexType::mmBE).value(QStringLiteral("MP15")), QStringLiteral("MD PE"));
    EXPECT_EQ(tollexNameList(TTollexType::mmNL).value(QStringLiteral("MP8")), QString());
}

// A RAM image for an instrument file: one header at its end, above it the free slot, samples at its start.
struct Image {
    std::string ram;
    // The header is 128 bytes. Start time and date sit at offsets 1 and 10, stop time and date at
    // 19 and 28, and eight native-order float factors of 1.0 at 39..70. The menu is at 73,
    // big-endian start and stop addresses at 74 and 78, and the result count at 98. Byte 108 is 1
    // here, where the free slot that ends the stack has 0xFF.
    static std::string header(int menu, int results, std::uint32_t start, std::uint32_t stop) {
        std::string h(128, '\0');
        h.replace(1, 8, "09:00:00");
        h.replace(10, 8, "01.06.20");
        h.replace(19, 8, "09:05:00");
        h.replace(28, 8, "01.06.20");
        h[37] = 1;
        h[38] = 1;
        for (int k = 0; k < 8; ++k) {
            const float one = 1;
            std::memcpy(&h[39 + 4 * static_cast<std::size_t>(k)], &one, 4);
        }
        h[73] = static_cast<char>(menu);
        for (int k = 0; k < 4; ++k) {
            // Most significant byte first: 0x40000 becomes 00 04 00 00.
            h[74 + static_cast<std::size_t>(k)] = static_cast<char>(start >> (24 - 8 * k));
            h[78 + static_cast<std::size_t>(k)] = static_cast<char>(stop >> (24 - 8 * k));
        }
        h[98] = static_cast<char>(results);
        h[108] = 1;
        return h;
    }
};

// Two sample bytes plus two padding bytes, then 90 big-endian floats of 1.0. The header claims 90
// results and samples from 0x40000 to 0x40002, i.e. the two bytes. Only 80 results are kept, but
// the stored count stays 90. Menu 200 has no name. The start address 0x40000 maps to image offset
// 0.
TEST_F(Fixture, WalkKeepsEightyResultsAndNamesNothingOutsideTheTable) {
    // 90 results of 1.0 (big-endian) after two sample bytes.
    std::string ram = std::string("\x05\x00", 2) + std::string(2, '\0');
    for (int r = 0; r < 90; ++r)
        ram += std::string("\x3F\x80\x00\x00", 4);
    ram += std::string(42, ' ');
    std::string freeSlot(128, '\0');
    freeSlot[108] = '\xFF';
    // The free slot lies directly below the header, so the walk stops after one measurement.
    ram += freeSlot + Image::header(200, 90, 0x40000, 0x40002);
    // The first argument is an all-zero 64 KiB EEPROM image; only the RAM image carries data.
    ImageMemory image(std::string(0x10000, '\0'), ram);
    StackSource source{image, readImageStackIdentity(image, "60240105"), true, false, {}, -1};
    readHeaderStack(source, quendaStack(), tables, true, {});
    ASSERT_EQ(tables.Messungen.recordCount(), 1);
    const auto v = [&](const char* f) {
        return tables.Messungen.valueAt(0, tables.Messungen.fieldIndex(QString::fromLatin1(f)));
    };
    EXPECT_EQ(v("Result80").toDouble(), 1.0);
    EXPECT_EQ(v("AnzErgebnisfelder").toInt(), 90);
    EXPECT_EQ(v("MenuName").toString(), QString());
    EXPECT_EQ(v("StartAdrMessdaten").toLongLong(), 0);
}

// The chart is built from the results, not from the samples alone. Its first row is at start +
// Result26 + Result28 = 09:00:15 and holds AD1/AD3/AD6 from results 30, 45 and 29. Then come
// sample rows 2 and 3 (20 and 30). The last row is at the header's stop time 09:05:00 with AD1
// from result 33.
TEST_F(Fixture, SpanishEditionChartPicksRowsByTheResults) {
    // Samples 10, 20, 30 of channel 0; 75 results, all 0 but those the chart uses.
    std::string ram = std::string("\x0A\x00\x14\x00\x1E\x00", 6) + std::string(2, '\0');
    std::vector<float> results(75, 0);
    results[25] = 10, results[27] = 5;                 // Result26 + Result28: 15 s after the start
    results[29] = 1, results[44] = 2, results[28] = 3; // AD1, AD3, AD6 of the first row
    results[73] = 2, results[74] = 1; // rows 2, 3, 4, ... of the samples (only 2 and 3 exist)
    results[32] = 7;                  // AD1 of the last row
    // Each float is written big-endian byte by byte, unlike the header's factors, which are copied
    // in native order.
    for (float r : results) {
        std::uint32_t bits;
        std::memcpy(&bits, &r, 4);
        for (int k = 0; k < 4; ++k)
            ram += static_cast<char>(bits >> (24 - 8 * k));
    }
    ram += std::string(42, ' ');
    std::string freeSlot(128, '\0');
    freeSlot[108] = '\xFF';
    // A stop address of 0x40006 covers exactly the six sample bytes.
    ram += freeSlot + Image::header(4, 75, 0x40000, 0x40006);
    ImageMemory image(std::string(0x10000, '\0'), ram);
    StackSource source{image, readImageStackIdentity(image, "60050101"), true, false, {}, -1};
    const TfrmResultNames holder;
    readHeaderStack(source, tollexStack(TTollexType::mmGTEsp, QStringLiteral("60050101"), holder), tables,
                    true, {});
    ASSERT_EQ(tables.Messungen.recordCount(), 1);
    MemTable chart(QStringLiteral("chart"));
    chart.setFields(sampleTableFields());
    chart.open();
    // The chart rows are read back from the MeasuredData4 blob of the single measurement.
    blobToTable(tables.Messungen.valueAt(0, tables.Messungen.fieldIndex(u"MeasuredData4")).toByteArray(),
                chart);
    // "-" marks a channel with no value in that row.
    EXPECT_EQ(lines(chart, {0, 1, 3, 6}, QStringLiteral("MARKER0")),
              (QStringList{"09:00:15|-|1|2|3|0", "09:00:01|20|-|-|-|1", "09:00:02|30|-|-|-|2",
                           "09:05:00|-|7|0|0|21"}));
}

} // namespace
