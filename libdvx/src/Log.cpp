/*
 * Builds each log line in its own string stream and writes it whole under one process-wide mutex.
 * Get stamps the local time with microseconds and the level text, and indents debug sublevels. The
 * destructor appends a newline and writes the line to the file chosen by setLogfile, or to
 * standard error. The threshold, the file stream and the mutex are function-local statics, created
 * on first use.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

const char* const levelTexts[] = {"ERROR", "WARNING", "INFO", "DEBUG", "DEBUG1", "DEBUG2", "DEBUG3", "DEBUG4"};
const char* const monthTexts[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::mutex& lineMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::atomic<int>& Log::reportingLevel() {
    static std::atomic<int> level{logDEBUG4};
    return level;
}

const char* Log::toString(TLogLevel level) {
    int index = static_cast<int>(level);
    // A value outside 0..7, such as an integer 9 cast to the enum, gives "UNKNOWN" instead of
    // reading past levelTexts.
    if (index < 0 || index > logDEBUG4)
        return "UNKNOWN";
    return levelTexts[index];
}

bool Log::fromString(const std::string& text, TLogLevel& level) {
    for (int i = 0; i <= logDEBUG4; ++i) {
        if (text == levelTexts[i]) {
            level = static_cast<TLogLevel>(i);
            return true;
        }
    }
    return false;
}

std::ofstream& Log::getLogfile() {
    static std::ofstream file;
    return file;
}

void Log::setLogfile(const std::string& path) {
    // Lines of other threads may be under way: switch the stream under the line mutex.
    std::lock_guard<std::mutex> lock(lineMutex());
    std::ofstream& file = getLogfile();
    if (file.is_open())
        file.close();
    // Resets error flags left by an earlier failed open or close, so that the stream's state does
    // not carry over to the next file.
    file.clear();
    if (!path.empty())
        file.open(path, std::ios::out | std::ios::app);
}

std::string Log::formatTime(const std::tm& local, long microseconds) {
    char text[64];
    // A month outside 0..11 falls back to index 0 rather than reading outside monthTexts.
    int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    int n = std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", local.tm_year + 1900, monthTexts[month],
                          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // The fraction is appended only if the first print succeeded without truncation; for example,
    // n = 20 leaves 44 bytes for ".250113".
    if (microseconds != 0 && n > 0 && static_cast<size_t>(n) < sizeof text)
        std::snprintf(text + n, sizeof text - n, ".%06ld", microseconds);
    return text;
}

std::ostringstream& Log::Get(TLogLevel level) {
    using namespace std::chrono;
    long long us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    long long seconds = us / 1000000;
    long fraction = static_cast<long>(us % 1000000);
    // Before the epoch, us = -1500000 gives seconds -1 and fraction -500000; this correction makes
    // them -2 and 500000, keeping the fraction in 0..999999.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);

    os << "[ " << formatTime(local, fraction) << " ] [ " << toString(level) << " ] ";
    int value = static_cast<int>(level);
    // Each debug sublevel indents two more spaces: DEBUG1 (4) gets 2, DEBUG4 (7) gets 8.
    if (value >= logDEBUG1)
        os << std::string(static_cast<size_t>(2 * value - 6), ' ');
    return os;
}

Log::~Log() {
    try {
        std::string line = os.str();
        line += '\n';
        // The line is finished before locking, so only the write itself is serialised.
        std::lock_guard<std::mutex> lock(lineMutex());
        std::ofstream& file = getLogfile();
        if (file.is_open()) {
            file.write(line.data(), static_cast<std::streamsize>(line.size()));
            file.flush();
        } else {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    } catch (...) {
        // Writing a line never reports failures to the writer.
    }
}
