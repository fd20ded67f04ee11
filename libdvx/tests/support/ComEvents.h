// Helpers of the tests that drive the com family through the C interface: callback events and byte blocks.
#pragma once

#include <libDVX.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace dvxtest::com {

using Bytes = std::vector<uint8_t>;

// What the callbacks of one record reported, in order: "connect <cpu>", "disconnect", "error <code>".
class Events {
public:
    // The record carries this object as its context, and each static callback casts that context
    // back to Events, so the object has to outlive every use of the record by the library.
    dvx_com_callback_t record() {
        return dvx_com_callback_t{this, &Events::onConnect, &Events::onDisconnect, &Events::onError};
    }

    // Waits until at least `occurrences` recorded events equal `event` as whole strings, so
    // "connect" never matches "connect 5". The predicate is checked again after each notify from
    // add, and the call returns false if `limit` passes first.
    bool waitFor(const std::string& event, std::chrono::milliseconds limit, std::size_t occurrences = 1) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return countLocked(event) >= occurrences; });
    }
    std::size_t count(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        return countLocked(event);
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    void add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        changed.notify_all();
    }

    // Runs inside the connect callback, on the library's thread, before the event is recorded.
    std::function<void(uint64_t)> onConnectHook;

private:
    // The caller must hold `mutex`. Each comparison adds 0 or 1 to the count.
    std::size_t countLocked(const std::string& event) const {
        std::size_t n = 0;
        for (const std::string& e : events) {
            n += e == event;
        }
        return n;
    }
    // The hook runs before the event is recorded and without the mutex held. A waiter on "connect
    // <cpu>" therefore wakes only after the hook has returned, and the hook may call count or add
    // without blocking on this object.
    static void onConnect(void* context, uint64_t cpu) {
        auto* self = static_cast<Events*>(context);
        if (self->onConnectHook) {
            self->onConnectHook(cpu);
        }
        self->add("connect " + std::to_string(cpu));
    }
    static void onDisconnect(void* context) { static_cast<Events*>(context)->add("disconnect"); }
    static void onError(void* context, dvx_com_error_type_t code) {
        static_cast<Events*>(context)->add("error " + std::to_string(code));
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
};

// A null result yields an empty vector, so a failed read compares equal to no bytes. The bytes are
// copied out before dvx_data_close, so the result no longer depends on `data`.
inline Bytes takeData(dvx_data_t* data) {
    if (data == nullptr) {
        return {};
    }
    Bytes bytes(data->data, data->data + data->length);
    dvx_data_close(data);
    return bytes;
}

inline dvx_data_t* makeData(const Bytes& bytes) {
    return dvx_data_create(bytes.data(), bytes.size());
}

// Writes the high nibble, then the low one, so 0x3A becomes "3a".
inline std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads the text two digits at a time and drops a trailing odd digit, so "abc" gives {0xab}.
inline Bytes fromHex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// MessagePack bin of the given bytes (the form in which files below /sdcard travel).
inline Bytes packBin(const Bytes& content) {
    // Uses the MessagePack bin 32 form: 0xC6, then the length as 4 big-endian bytes, then the
    // content. For 300 bytes that is C6 00 00 01 2C followed by the content, 305 bytes in all.
    Bytes out(5 + content.size());
    const auto n = static_cast<uint32_t>(content.size());
    out[0] = 0xC6;
    for (int i = 0; i < 4; ++i) {
        out[1 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
    }
    std::copy(content.begin(), content.end(), out.begin() + 5);
    return out;
}

// Byte i is (7i + i/251 + 13·seed) mod 256. For seed 5 and i = 2 that is 14 + 0 + 65 = 79, which
// is 0x4F. The i/251 term shifts the values by one after every 251 bytes.
inline Bytes pattern(std::size_t size, unsigned seed = 0) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 251 + seed * 13) & 0xFF);
    }
    return bytes;
}

} // namespace dvxtest::com
