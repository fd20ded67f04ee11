/*
 * Out-of-line helpers of the exported C functions: aborting on a caller error, logging an
 * exception stopped at the interface, and opening an input file in binary mode with a WARNING line
 * when opening fails.
 */
#include "CApi.h"

#include "Log.h"

#include <cstdio>

namespace dvx::capi {

void checkFailed(const char* message) noexcept {
    std::fprintf(stderr, "libDVX: assertion failed: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

void logUncaught(const char* function, const char* what) noexcept {
    try {
        Log().Get(logERROR) << function << ": " << what;
    } catch (...) {
        // Nothing more can be reported.
    }
}

bool openInput(std::ifstream& file, const char* path, const char* missingText) {
    file.open(path, std::ios::binary);
    if (!file.is_open()) {
        DVX_LOG(logWARNING) << missingText << path;
        return false;
    }
    return true;
}

} // namespace dvx::capi
