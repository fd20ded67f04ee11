// Hostile Sorik threshold files: the bytes are read as a threshold file; only a file of exactly its size with
// its tag gives values, and the values written back give the same file.
#include "SorikSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace soriksettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto values = parseThresholdFile(bytes);
    if (values && (size != kThresholdFileSize || thresholdFile(*values) != bytes))
        __builtin_trap();
    return 0;
}
