// The library log in a file of its own for a test of the C interface, with every level down to DEBUG1.
#pragma once

#include <libDVX.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace dvxtest {

class CapiLogFile {
public:
    explicit CapiLogFile(const std::string& stem)
        : path((std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".log"))
                   .string()) {
        dvx_log_file(path.c_str());
        dvx_log_level("DEBUG1");
    }
    ~CapiLogFile() {
        dvx_log_file("");
        std::filesystem::remove(path);
    }
    CapiLogFile(const CapiLogFile&) = delete;
    CapiLogFile& operator=(const CapiLogFile&) = delete;

    std::string text() const {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool has(const std::string& needle) const { return text().find(needle) != std::string::npos; }
    int count(const std::string& needle) const {
        const std::string all = text();
        int n = 0;
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }

private:
    std::string path;
};

} // namespace dvxtest
