// Process-wide diagnostic log of the device library.
#pragma once

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

// Level of a log line; a line is written when its level is at most the threshold.
enum TLogLevel {
    logERROR = 0,
    logWARNING = 1,
    logINFO = 2,
    logDEBUG = 3,
    logDEBUG1 = 4,
    logDEBUG2 = 5,
    logDEBUG3 = 6,
    logDEBUG4 = 7,
};

// One object per line: Get() writes the prefix and returns the stream that collects the message; the destructor
// writes the finished line, under one process-wide mutex, to the log file or, while none is open, to standard error.
class Log {
public:
    Log() = default;
    virtual ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    std::ostringstream& Get(TLogLevel level = logINFO);

    // Threshold, initially logDEBUG4 so that everything is written until the caller chooses a level.
    static std::atomic<int>& reportingLevel();
    static bool enabled(TLogLevel level) { return static_cast<int>(level) <= reportingLevel().load(std::memory_order_relaxed); }

    static const char* toString(TLogLevel level);
    // Exact, case-sensitive match of the eight level texts.
    static bool fromString(const std::string& text, TLogLevel& level);

    static std::ofstream& getLogfile();
    // Closes an open log file and opens path for appending; an empty or unopenable path leaves it closed.
    static void setLogfile(const std::string& path);

    // "2019-Mar-05 14:07:09.250113"; the fraction only when microseconds is not zero. English months always.
    static std::string formatTime(const std::tm& local, long microseconds);

protected:
    std::ostringstream os;
};

// Streams one line at the given level; nothing at all is evaluated when the threshold excludes the level.
#define DVX_LOG(level)                                                                                            \
    if (!Log::enabled(level)) {                                                                                   \
    } else                                                                                                        \
        Log().Get(level)
