// Shared helpers of the exported C functions: the caller-error check, the exception barrier, record allocation
// and the wrapping of library byte stores into dvx_data_t records.
#pragma once

#include "libDVX.h"

#include <boost/thread/thread_only.hpp>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <vector>

namespace dvx::capi {

// Stops the process: the message on standard error, then abnormal termination.
[[noreturn]] void checkFailed(const char* message) noexcept;

// Writes the ERROR line for an exception stopped at the edge of an exported function.
void logUncaught(const char* function, const char* what) noexcept;

// Runs body; any exception is logged at ERROR and turned into the failure result, so none crosses the interface.
// Called from a callback on one of the library's own threads, an interruption of that thread (closing) must not be
// swallowed here: it stays pending while the body runs (its waits end on the closing state instead) and stops the
// thread at its next interruption point.
template <typename Result, typename Body>
Result guard(const char* function, Result failure, Body&& body) noexcept {
    try {
        boost::this_thread::disable_interruption keepInterruptionPending;
        return body();
    } catch (const std::exception& e) {
        logUncaught(function, e.what());
    } catch (...) {
        logUncaught(function, "unknown error");
    }
    return failure;
}

template <typename Body>
void guardVoid(const char* function, Body&& body) noexcept {
    try {
        boost::this_thread::disable_interruption keepInterruptionPending;
        body();
    } catch (const std::exception& e) {
        logUncaught(function, e.what());
    } catch (...) {
        logUncaught(function, "unknown error");
    }
}

// A zero-filled record from the C allocator, as the close functions free it; failure is a caller error.
template <typename Record>
Record* allocRecord(const char* failureMessage) {
    Record* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (record == nullptr)
        checkFailed(failureMessage);
    return record;
}

// Opens a parametrisation file for reading as bytes; false after the WARNING line missingText + path.
bool openInput(std::ifstream& file, const char* path, const char* missingText);

} // namespace dvx::capi

// Caller errors: active in every build type.
#define DVX_CHECK(condition, message)                                                                             \
    do {                                                                                                          \
        if (!(condition))                                                                                         \
            ::dvx::capi::checkFailed(message);                                                                    \
    } while (0)

// Wraps a byte store made by the library into a new record that owns it (data, length, handle = the store).
dvx_data_t* _dvx_data_open(std::vector<uint8_t>* data);
