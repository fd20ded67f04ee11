// Memory formats of the pressure loggers: headers, end of open measurements, statistics, slots, estimates,
// weekly patterns, QV4 names and programmed entries.
#include "QvLoggerCodec.h"

#include "MemTable.h"
#include "ReadoutTables.h"
#include "irport.h"
#include "uebertragungsfehler.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qvlogger;

namespace {

// Builds a byte string from ints, cutting each to a char, so values such as 0xFF can be written
// plainly.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Returns a UTC date-time, with seconds defaulting to 0.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(QvHeader, DecodesBigEndianFactorsAndAddresses) {
    // A header is 100 bytes, zero-filled here except for the fields under test.
    std::string raw(100, '\0');
    // Time and date fields are nine bytes each, the length byte 8 followed by the text, at offsets
    // 0, 9, 18 and 27.
    raw.replace(0, 9,
                "\x08"
                "08:15:30");
    raw.replace(9, 9,
                "\x08"
                "24.12.24");
    raw.replace(18, 9,
                "\x08"
                "09:00:00");
    raw.replace(27, 9,
                "\x08"
                "24.12.24");
    // Byte 36 is read as the interval and byte 37 as the mask.
    raw[36] = 10;
    raw[37] = 0x05;
    // Factors are big-endian floats of four bytes each from offset 38, so channel 2's factor is at
    // 38 + 2 * 4 = 46.
    raw.replace(38, 4, bytes({0x3F, 0x00, 0x00, 0x00})); // 0.5
    raw.replace(46, 4, bytes({0x40, 0x20, 0x00, 0x00})); // channel 2: 2.5
    raw[70] = 7;
    raw[72] = 3;
    // Start and end are big-endian 32-bit words at offsets 73 and 77; 0x13345 - 0x12345 gives the
    // 0x1000 length checked below.
    raw.replace(73, 4, bytes({0x00, 0x01, 0x23, 0x45}));
    raw.replace(77, 4, bytes({0x00, 0x01, 0x33, 0x45}));
    const Qv3Header h = decodeQv3Header(raw);
    EXPECT_EQ(h.startTime, "08:15:30");
    EXPECT_EQ(h.startDate, "24.12.24");
    EXPECT_EQ(h.stopTime, "09:00:00");
    EXPECT_EQ(h.interval, 10);
    EXPECT_EQ(h.mask, 5);
    EXPECT_FLOAT_EQ(h.factors[0], 0.5f);
    EXPECT_FLOAT_EQ(h.factors[2], 2.5f);
    EXPECT_TRUE(h.compressed);
    EXPECT_EQ(h.menu, 3);
    EXPECT_EQ(h.start, 0x12345u);
    ASSERT_TRUE(h.end);
    EXPECT_EQ(*h.end, 0x13345u);
    EXPECT_EQ(recordedLength(h, 0x4F000), 0x1000u);

    // An all-FF end address decodes as no end.
    raw.replace(77, 4, std::string(4, '\xFF'));
    EXPECT_FALSE(decodeQv3Header(raw).end);
    // A buffer one byte short of 100 throws EConvertError.
    EXPECT_THROW(decodeQv3Header(raw.substr(0, 99)), EConvertError);
}

TEST(QvHeader, SampleRangeIsChecked) {
    Qv3Header h;
    h.start = 0x20000;
    h.end = 0x1FFFF; // end before start would be a huge unsigned length
    EXPECT_THROW(recordedLength(h, 0x4F000), EQvHeader);
    h.end = 0x50000; // reaches into the header area
    EXPECT_THROW(recordedLength(h, 0x4F000), EQvHeader);
    // maxHeaders grows with the memory size, gives 0 for a small size and is capped at 0xFFFF for
    // the largest.
    EXPECT_EQ(maxHeaders(0xE000 + 250), 2u);
    EXPECT_EQ(maxHeaders(0x100), 0u);
    EXPECT_EQ(maxHeaders(0xFFFFFFFF), 0xFFFFu);
}

// EndScan takes blocks in order and stops at the first FF FF that falls on a two-byte word
// boundary, keeping only the bytes before it, even when a word or the marker is split across
// blocks.
TEST(QvEndScan, EndsAtErasedWordWhateverTheBlocks) {
    struct Case {
        const char* what;
        std::vector<std::string> blocks;
        std::string data;
        bool ended;
    };
    const Case cases[] = {
        {"marker at the very start", {bytes({0xFF, 0xFF, 1, 2})}, "", true},
        {"marker after two words", {bytes({1, 0, 2, 0, 0xFF, 0xFF, 9, 9})}, bytes({1, 0, 2, 0}), true},
        // a negative sample (high byte FF) followed by one with low byte FF is data, not the end
        {"unaligned FF FF is data",
         {bytes({0x10, 0xFF, 0xFF, 0x00, 0xFF, 0xFF})},
         bytes({0x10, 0xFF, 0xFF, 0x00}),
         true},
        {"marker split across blocks", {bytes({1, 0, 0xFF}), bytes({0xFF, 5, 5})}, bytes({1, 0}), true},
        {"word split across blocks", {bytes({1, 0, 3}), bytes({0, 0xFF, 0xFF})}, bytes({1, 0, 3, 0}), true},
        {"no marker", {bytes({1, 0}), bytes({2, 0})}, bytes({1, 0, 2, 0}), false},
    };
    // feed returns true once the marker is seen, and later blocks are not fed.
    for (const Case& c : cases) {
        EndScan scan;
        bool ended = false;
        for (const std::string& b : c.blocks)
            if ((ended = scan.feed(b)))
                break;
        EXPECT_EQ(ended, c.ended) << c.what;
        EXPECT_EQ(scan.data(), c.data) << c.what;
    }
}

// 00 80 marks a run, and the little-endian count after it says how many more times the word before
// it repeats; 0A 00 followed by 00 80 03 00 gives four words of 10.
TEST(QvRunLength, ExpandsTheLoggersRuns) {
    // the run repeats the word before the marker `count` more times
    EXPECT_EQ(TIrPort::R593_Dekomprimiere(bytes({0x0A, 0, 0x00, 0x80, 3, 0})),
              bytes({10, 0, 10, 0, 10, 0, 10, 0}));
    // Data after a run is copied on unchanged.
    EXPECT_EQ(TIrPort::R593_Dekomprimiere(bytes({0x34, 0x12, 0x00, 0x80, 3, 0, 7, 0})),
              bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 7, 0}));
    // A count of 0 leaves just the single word.
    EXPECT_EQ(TIrPort::R593_Dekomprimiere(bytes({5, 0, 0x00, 0x80, 0, 0})), bytes({5, 0}));
    // a marker with no word before it, or no count after it, adds nothing; an odd last byte is dropped
    EXPECT_EQ(TIrPort::R593_Dekomprimiere(bytes({0x00, 0x80, 3, 0, 1, 0})), bytes({1, 0}));
    EXPECT_EQ(TIrPort::R593_Dekomprimiere(bytes({1, 0, 0x00, 0x80})), bytes({1, 0}));
    EXPECT_EQ(TIrPort::R593_Dekomprimiere(bytes({1, 0, 9})), bytes({1, 0}));
}

TEST(QvStatistics, MinMaxMeanOverAd0) {
    ReadoutTables tables;
    // The memory tables have to be made before Messdaten(0) can be used.
    tables.MakeMemoryTables();
    MemTable& t = tables.Messdaten(0);
    EXPECT_FALSE(statisticsAd0(t)) << "no rows: no mean instead of a division by zero";
    // The empty AD0 still counts in the mean, (4 + -2) / 3 over all three rows, while the minimum
    // and maximum come from 4 and -2.
    const QVariant values[] = {4.0, QVariant(), -2.0};
    for (const QVariant& v : values) {
        t.append();
        t.setValue(u"AD0", v);
        t.post();
    }
    const auto s = statisticsAd0(t);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->minimum, -2);
    EXPECT_DOUBLE_EQ(s->maximum, 4);
    EXPECT_DOUBLE_EQ(s->mean, 2.0 / 3);
}

TEST(QvProgramming, SlotsInStartOrderBelowTheTop) {
    // The entries are given out of order, and sortByStart puts the 4 March entry, which ends after
    // midnight, first.
    std::vector<ProgrammedMeasurement> list = {
        {at(2025, 3, 5, 9, 0), at(2025, 3, 5, 9, 30), 300, 3},
        {at(2025, 3, 4, 23, 0), at(2025, 3, 5, 1, 0), 2, 7},
    };
    sortByStart(list);
    // Each slot produces seven writes, 14 for two, with the first slot at top - 100 and the next
    // at top - 200.
    const auto writes = slotBytes(slotWrites(0x1F800, list));
    ASSERT_EQ(writes.size(), 14u);
    // The writes for one slot, in order: start time, start date, stop time and stop date at 0, 9,
    // 18 and 27, the interval at 36, the menu as two bytes low first at 81, and then byte 70 set
    // to 1.
    const std::vector<std::pair<std::uint32_t, std::string>> first = {
        {0x1F800 - 100 + 0, "\x08"
                            "23:00:00"},
        {0x1F800 - 100 + 9, "\x08"
                            "04.03.25"},
        {0x1F800 - 100 + 18, "\x08"
                             "01:00:00"},
        {0x1F800 - 100 + 27, "\x08"
                             "05.03.25"},
        {0x1F800 - 100 + 36, bytes({2})},
        {0x1F800 - 100 + 81, bytes({7, 0})},
        {0x1F800 - 100 + 70, bytes({1})},
    };
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(writes[i], first[i]) << i;
    EXPECT_EQ(writes[7].first, 0x1F800u - 200);
    EXPECT_EQ(writes[7].second, "\x08"
                                "09:00:00");
    // writes[11] is the fifth write of the second slot, the interval 300, of which only 44 (300 &
    // 0xFF) is kept.
    EXPECT_EQ(writes[11].second, bytes({300 & 0xFF})) << "the slot keeps the interval's low byte";
}

TEST(QvProgramming, EntriesAreCheckedBeforeProgramming) {
    const auto start = at(2025, 1, 1, 8, 0);
    // The cases show the valid ranges: interval 1 to 255, resolution up to 50, and a stop strictly
    // after the start.
    const std::pair<ProgrammedMeasurement, EntryProblem> cases[] = {
        {{start, start.addSecs(60), 1, 5}, EntryProblem::None},
        {{start, start.addSecs(60), 255, 50}, EntryProblem::None},
        {{start, start.addSecs(60), 0, 5}, EntryProblem::Interval},
        {{start, start.addSecs(60), 256, 5}, EntryProblem::Interval},
        {{start, start.addSecs(60), 1, 51}, EntryProblem::Resolution},
        {{start, start, 1, 5}, EntryProblem::StopNotAfterStart},
        {{start, start.addSecs(-60), 1, 5}, EntryProblem::StopNotAfterStart},
    };
    for (const auto& [m, problem] : cases)
        EXPECT_EQ(checkEntry(m), problem) << m.interval << " " << m.resolution;
}

TEST(QvProgramming, MemoryAndBatteryEstimate) {
    // Worked: 30 minutes at interval 1 give 1800 samples of 2 bytes, which is 3600 bytes, plus 100
    // for the slot gives 3700.
    const std::vector<ProgrammedMeasurement> list = {{at(2025, 1, 1, 8, 0), at(2025, 1, 1, 8, 30), 1, 5}};
    const Estimate e = estimate(list);
    EXPECT_EQ(e.samples, 1800);
    EXPECT_EQ(e.bytes, 3700);
    EXPECT_NEAR(e.charge, 1800 * 0.5 / 3600 * 25 + 0.5 * 1800 / 3600 * 1.2, 1e-9);
    EXPECT_EQ(remainingBatteryText(e), "100");
    // 100 - 100 * 3700 / 370000 = 99.00.
    EXPECT_EQ(remainingMemoryText(e, 370000), QLocale().toString(99.0, 'f', 2));
    EXPECT_EQ(remainingMemoryText(e, 0), "") << "no memory known: no division";
    EXPECT_EQ(estimate({}).bytes, 0);
    // interval 7: 1800 s give 257 samples (integer division)
    EXPECT_EQ(estimate({{at(2025, 1, 1, 8, 0), at(2025, 1, 1, 8, 30), 7, 5}}).samples, 257);
}

TEST(QvProgramming, WeeklyPattern) {
    // days is indexed by dayNumber, where Sunday is 1, so index 2 is Monday.
    WeeklyPattern p;
    p.firstDay = QDate(2025, 3, 3); // a Monday
    p.lastDay = QDate(2025, 3, 9);  // the Sunday after
    p.days[2] = true;               // Monday
    p.firstStart = QTime(8, 0);
    p.durationMinutes = 30;
    p.perDay = 2;
    p.gapMinutes = 5;
    // Two measurements per day of 30 minutes each, the second starting 5 minutes after the first
    // stops: 08:30 + 5 gives 08:35, which stops at 09:05; the range holds only one Monday.
    const auto e = weeklyEntries(p);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].start, at(2025, 3, 3, 8, 0));
    EXPECT_EQ(e[0].stop, at(2025, 3, 3, 8, 30));
    EXPECT_EQ(e[1].start, at(2025, 3, 3, 8, 35));
    EXPECT_EQ(e[1].stop, at(2025, 3, 3, 9, 5));

    // Sunday = 1; a late measurement ends on the next day; a last day before the first gives nothing
    EXPECT_EQ(dayNumber(QDate(2025, 3, 9)), 1);
    EXPECT_EQ(dayNumber(QDate(2025, 3, 8)), 7);
    p.days = {};
    // Only Sunday 9 March is chosen now, and 23:50 plus 30 minutes stops at 00:20 on 10 March.
    p.days[1] = true;
    p.firstStart = QTime(23, 50);
    p.perDay = 1;
    const auto late = weeklyEntries(p);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].stop, at(2025, 3, 10, 0, 20));
    std::swap(p.firstDay, p.lastDay);
    EXPECT_TRUE(weeklyEntries(p).empty());

    // A two-digit year is read as 20xx, and an impossible date gives an invalid QDate.
    EXPECT_EQ(parseShortDate("03.03.25"), QDate(2025, 3, 3));
    EXPECT_FALSE(parseShortDate("31.02.25").isValid());
}

TEST(Qv4Menu, NameAndShortNameFormat) {
    // Names take 21 bytes: a shorter name gets a newline and then spaces to fill the field, a
    // 21-character name gets no newline, and a longer name is cut.
    EXPECT_EQ(qv4NameBytes("Leck"), "Leck\n" + std::string(16, ' '));
    EXPECT_EQ(qv4NameBytes("123456789012345678901"), "123456789012345678901");
    EXPECT_EQ(qv4NameBytes("1234567890123456789012345"), "123456789012345678901");
    // Text after a newline is dropped and the field is padded as for a short name, giving "ab\n"
    // plus 18 spaces.
    EXPECT_EQ(qv4NameBytes("ab\ncd"), "ab\n" + std::string(18, ' '));
    // ü becomes the single byte shown, so the text is 12 bytes, then a newline and 8 spaces.
    EXPECT_EQ(qv4NameBytes(QString::fromUtf8("Druckprüfung")), "Druckpr\x81"
                                                               "fung\n" +
                                                                   std::string(8, ' '));
    // Short names take two bytes, padded with a space or cut.
    EXPECT_EQ(qv4ShortBytes("L"), "L ");
    EXPECT_EQ(qv4ShortBytes("LKX"), "LK");
    // Decoding stops at the newline or the trailing spaces and maps the byte back to ü.
    EXPECT_EQ(qv4DecodeText("Leck\n" + std::string(16, ' ')), "Leck");
    EXPECT_EQ(qv4DecodeText("Druckpr\x81"
                            "fung   "),
              QString::fromUtf8("Druckprüfung"));

    Qv4Menu m;
    // 0x5A 0x00 read little-endian gives 90 preset minutes; bytes 2 and 3 give the storage mode
    // and interval, byte 22 the permission, and 0xFE 0xFF at bytes 23 and 24 give a signed
    // little-endian -2.
    qv4DecodeSettings(
        bytes({0x5A, 0x00, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xFE, 0xFF}), m);
    EXPECT_EQ(m.presetMinutes, 90);
    EXPECT_EQ(m.storageMode, 4);
    EXPECT_EQ(m.storageInterval, 10);
    EXPECT_EQ(m.permission, 3);
    EXPECT_EQ(m.formFactor, -2);
}

TEST(Qv4Programmed, EntryBytesAndDuration) {
    const Qv4Programmed sameDay{at(2025, 5, 6, 8, 0), at(2025, 5, 6, 9, 30), 19, 1, 0};
    // 08:00 to 09:30 is 90 minutes.
    EXPECT_EQ(qv4DurationMinutes(sameDay), 90);
    // Layout: the start time and date, each followed by a zero byte, then the menu, the duration
    // with its low byte first, and the last two struct values in reverse order.
    EXPECT_EQ(qv4EntryBytes(sameDay), std::string("08:00:00\0"
                                                  "06.05.25\0",
                                                  18) +
                                          bytes({19, 90, 0, 0, 1}));
    // 23:00 to 01:00 over midnight counts as 120 minutes.
    const Qv4Programmed overnight{at(2025, 5, 6, 23, 0), at(2025, 5, 7, 1, 0), 4, 10, 4};
    EXPECT_EQ(qv4DurationMinutes(overnight), 120);
    EXPECT_EQ(qv4EntryBytes(overnight).substr(18), bytes({4, 120, 0, 4, 10}));
    // seconds are dropped; a new entry (now .. now + 1 minute) lasts one minute, also over midnight
    EXPECT_EQ(qv4DurationMinutes({at(2025, 5, 6, 23, 59, 40), at(2025, 5, 7, 0, 0, 40)}), 1);
    // 45 days, 12 hours and 14 minutes: 45 * 1440 + 734 = 65534, which still fits in 16 bits.
    EXPECT_EQ(qv4DurationMinutes({at(2025, 1, 1, 0, 0), at(2025, 2, 15, 12, 14)}), 65534);
    EXPECT_FALSE(qv4DurationMinutes({at(2025, 1, 1, 0, 0), at(2025, 3, 1, 0, 0)})) << "over 65535 minutes";
    // Equal start and stop give no duration.
    EXPECT_FALSE(qv4DurationMinutes({at(2025, 1, 1, 8, 0), at(2025, 1, 1, 8, 0)}));
    // A stop before the start cannot be encoded and throws.
    EXPECT_THROW(qv4EntryBytes({at(2025, 1, 1, 8, 0), at(2025, 1, 1, 7, 0)}), EConvertError);
}
