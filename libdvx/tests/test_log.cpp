// Library log: line prefix and indentation, threshold, level texts, output switching and whole lines under threads.
#include "Log.h"
#include "libDVX.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <thread>

using dvxtest::TempDir;

namespace {

// Builds a std::tm from calendar values: years counted from 1900, months from 0, and every other
// field zero.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

// "[ YYYY-Mon-DD HH:MM:SS" with an optional ".ffffff", then " ] ".
bool isTimeStampPrefix(const std::string& line) {
    // digitsAt holds when count digits start at position at. find_first_not_of gives npos, which
    // is larger than any position, when only digits follow.
    const std::string digits = "0123456789";
    auto digitsAt = [&](size_t at, size_t count) {
        return line.size() >= at + count && line.find_first_not_of(digits, at) >= at + count;
    };
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Fixed positions: "[ " at 0, year at 2-5, '-' at 6, month at 7-9, '-' at 10, day at 11-12,
    // space at 13, then hour, minute and second at 14, 17 and 20 with ':' at 16 and 19.
    if (line.compare(0, 2, "[ ") != 0 || !digitsAt(2, 4) || line[6] != '-' || line[10] != '-' || !digitsAt(11, 2) ||
        line[13] != ' ' || !digitsAt(14, 2) || line[16] != ':' || !digitsAt(17, 2) || line[19] != ':' ||
        !digitsAt(20, 2))
        return false;
    size_t month = months.find(line.substr(7, 3));
    // A match must start at a multiple of 3, so straddling texts such as "anF" are not taken for
    // months.
    if (month == std::string::npos || month % 3 != 0)
        return false;
    // Position 22 is right after the seconds; a fraction moves the closing " ] [ " on by seven
    // characters.
    size_t end = 22;
    if (line[end] == '.') {
        if (!digitsAt(end + 1, 6))
            return false;
        end += 7;
    }
    return line.compare(end, 5, " ] [ ") == 0;
}

// Lines written to a fresh log file while the fixture lives; the file is closed again at the end.
class LogFile : public ::testing::Test {
protected:
    // Every test writes into its own fresh file in a temporary directory.
    void SetUp() override {
        path = dir.file("dvx.log");
        dvx_log_file(path.c_str());
    }
    void TearDown() override {
        // The threshold is global, so it is reset to DEBUG4 after each test for the next one;
        // closing sends output back to standard error.
        dvx_log_file(nullptr);
        Log::reportingLevel() = logDEBUG4;
    }
    std::vector<std::string> written() const { return dvxtest::lines(dvxtest::readText(path)); }

    TempDir dir;
    std::string path;
};

} // namespace

// A fraction of 0 is left out entirely, and any other value is zero-padded to six digits, so 5
// becomes ".000005".
TEST(LogFormat, TimeStampHasEnglishMonthAndFractionOnlyWhenNotWholeSecond) {
    struct Case {
        std::tm tm;
        long micros;
        const char* expected;
    } cases[] = {
        {localTime(2019, 3, 5, 14, 7, 9), 250113, "2019-Mar-05 14:07:09.250113"},
        {localTime(2019, 3, 5, 14, 7, 9), 0, "2019-Mar-05 14:07:09"},
        {localTime(2024, 12, 31, 23, 59, 59), 5, "2024-Dec-31 23:59:59.000005"},
        {localTime(2001, 1, 1, 0, 0, 0), 999999, "2001-Jan-01 00:00:00.999999"},
    };
    // If the German locale is not installed, setlocale fails and the check simply runs under the
    // current locale. The locale is reset to "C" afterwards.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a caller's locale must not change the month texts
    for (const Case& c : cases)
        EXPECT_EQ(Log::formatTime(c.tm, c.micros), c.expected);
    std::setlocale(LC_ALL, "C");
}

TEST_F(LogFile, EveryLevelHasItsPrefixAndIndentation) {
    const char* texts[] = {"ERROR", "WARNING", "INFO", "DEBUG", "DEBUG1", "DEBUG2", "DEBUG3", "DEBUG4"};
    // From DEBUG1 on, each level indents two more spaces: 2 × (level − 3), so DEBUG4 at level 7
    // gives 8.
    const int indentation[] = {0, 0, 0, 0, 2, 4, 6, 8};
    for (int level = logERROR; level <= logDEBUG4; ++level)
        DVX_LOG(static_cast<TLogLevel>(level)) << "message " << level;

    std::vector<std::string> lines = written();
    ASSERT_EQ(lines.size(), 8u);
    for (int level = 0; level < 8; ++level) {
        std::string expected = std::string(" ] [ ") + texts[level] + " ] " + std::string(indentation[level], ' ') +
                               "message " + std::to_string(level);
        const std::string& line = lines[level];
        EXPECT_TRUE(isTimeStampPrefix(line)) << line;
        // The first " ] [ " is the end of the time stamp, so the compared rest starts with the
        // level text.
        size_t close = line.find(" ] [ ");
        ASSERT_NE(close, std::string::npos) << line;
        EXPECT_EQ(line.substr(close), expected);
    }
}

TEST_F(LogFile, BeforeAnyLevelIsSetEveryLineIsWritten) {
    // This holds only because TearDown restores DEBUG4 after tests that change the threshold.
    EXPECT_EQ(Log::reportingLevel().load(), logDEBUG4);
    DVX_LOG(logDEBUG4) << "deepest";
    ASSERT_EQ(written().size(), 1u);
}

TEST_F(LogFile, ThresholdFromLevelText) {
    struct Case {
        const char* text;
        int threshold;
    } cases[] = {{"ERROR", 0}, {"WARNING", 1}, {"INFO", 2}, {"DEBUG", 3},
                 {"DEBUG1", 4}, {"DEBUG2", 5}, {"DEBUG3", 6}, {"DEBUG4", 7}};
    for (const Case& c : cases) {
        dvx_log_level(c.text);
        EXPECT_EQ(Log::reportingLevel().load(), c.threshold) << c.text;
    }
    // Setting a known level writes nothing to the log.
    EXPECT_TRUE(written().empty());

    dvx_log_level("WARNING");
    DVX_LOG(logINFO) << "suppressed";
    DVX_LOG(logERROR) << "kept";
    std::vector<std::string> lines = written();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[ ERROR ] kept"), std::string::npos);
}

// Level texts are case-sensitive, so "debug" is unknown. The warning is written even when the
// threshold is ERROR, and INFO is then selected. That gives four lines, the fourth for the empty
// text.
TEST_F(LogFile, UnknownLevelTextWarnsWhateverTheThresholdAndSelectsInfo) {
    for (const char* text : {"debug", "FOO", "DEBUG5", ""}) {
        dvx_log_level("ERROR");
        dvx_log_level(text);
        EXPECT_EQ(Log::reportingLevel().load(), logINFO) << text;
    }
    std::vector<std::string> lines = written();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("[ WARNING ] Unknown logging level 'debug'. Using INFO level as default."),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("'FOO'"), std::string::npos);
    EXPECT_NE(lines[3].find("Unknown logging level ''."), std::string::npos);
}

// The file is opened for appending, so "old" stays first. A newline inside a message is written as
// it is, so "second" appears as a line without any prefix.
TEST_F(LogFile, AppendsToAnExistingFileAndKeepsLineEndsOfMessages) {
    dvx_log_file(nullptr);
    dvxtest::writeBytes(path, {'o', 'l', 'd', '\n'});
    dvx_log_file(path.c_str());
    DVX_LOG(logINFO) << "first\nsecond";
    std::vector<std::string> lines = written();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "old");
    EXPECT_NE(lines[1].find("] first"), std::string::npos);
    EXPECT_EQ(lines[2], "second");
}

TEST_F(LogFile, ClosingOrAnUnopenableFileSendsLinesToStandardError) {
    DVX_LOG(logINFO) << "to file";
    for (const char* next : {static_cast<const char*>(nullptr), "/nonexistent-folder/x/dvx.log"}) {
        // nullptr closes the file, and an unopenable path also falls back to standard error.
        // Either way, only "to file" ends up in the file.
        dvx_log_file(next);
        ::testing::internal::CaptureStderr();
        DVX_LOG(logINFO) << "to stderr";
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[ INFO ] to stderr\n"), std::string::npos);
    }
    EXPECT_EQ(written().size(), 1u);
}

// Two threads each write 50 messages of 20000 characters. Every line must hold one entire message,
// so each line has to be written whole, with no bytes from the other thread in between.
TEST_F(LogFile, LinesOfTwoThreadsNeverInterleave) {
    const std::string a(20000, 'a'), b(20000, 'b');
    auto writer = [](const std::string& text) {
        for (int i = 0; i < 50; ++i)
            DVX_LOG(logINFO) << text;
    };
    std::thread t1(writer, a), t2(writer, b);
    t1.join();
    t2.join();
    std::vector<std::string> lines = written();
    ASSERT_EQ(lines.size(), 100u);
    for (const std::string& line : lines) {
        // The 9 skips the nine characters of "[ INFO ] ".
        std::string message = line.substr(line.find("[ INFO ] ") + 9);
        EXPECT_TRUE(message == a || message == b);
    }
}

TEST(LogDeathTest, NullLevelTextIsACallerError) {
    // The death test runs the call in a child process, which must end with this message on
    // standard error.
    EXPECT_DEATH(dvx_log_level(nullptr), "dvx_log_level: level is null");
}
