#pragma once

#include <filesystem>
#include <unistd.h>

namespace dvxtest {

// Finds a file beside a test source. `sourceFile` is the test's __FILE__, which the build may give
// relative to the build folder (the folder holding bin/ with the test executables).
inline std::filesystem::path besideSource(const char* sourceFile, const char* name) {
    std::filesystem::path source(sourceFile);
    if (source.is_relative()) {
        char exe[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            source = std::filesystem::path(exe).parent_path().parent_path() / source;
        }
    }
    return source.parent_path() / name;
}

} // namespace dvxtest
