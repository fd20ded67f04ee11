// Version and log families of the C interface.
#include "CApi.h"
#include "Log.h"

#include <string>

using namespace dvx::capi;

extern "C" int dvx_version(void) {
    return DVX_INTERFACE_VERSION;
}

extern "C" void dvx_log_file(const char* filename) {
    guardVoid("dvx_log_file", [&] { Log::setLogfile(filename != nullptr ? std::string(filename) : std::string()); });
}

extern "C" void dvx_log_level(const char* level) {
    DVX_CHECK(level != nullptr, "dvx_log_level: level is null");
    guardVoid("dvx_log_level", [&] {
        TLogLevel value;
        if (!Log::fromString(level, value)) {
            // Written whatever the threshold, so that the caller learns about the unknown text.
            Log().Get(logWARNING) << "Unknown logging level '" << level << "'. Using INFO level as default.";
            value = logINFO;
        }
        Log::reportingLevel().store(value);
    });
}
