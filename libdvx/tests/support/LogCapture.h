#pragma once

#include "Log.h"
#include "TestFiles.h"

#include <string>

namespace dvxtest {

// Sends the library log to a private file for the scope, so a test can look for its lines.
class LogCapture {
public:
    LogCapture() { Log::setLogfile(path); }
    ~LogCapture() { Log::setLogfile(""); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return readText(path); }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }
    int count(const std::string& needle) const {
        const std::string all = text();
        int n = 0;
        for (auto pos = all.find(needle); pos != std::string::npos; pos = all.find(needle, pos + 1)) {
            ++n;
        }
        return n;
    }

private:
    TempDir dir;
    std::string path = dir.file("log.txt");
};

} // namespace dvxtest
