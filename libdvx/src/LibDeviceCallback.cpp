/*
 * Delivers connection reports to every registered callback record and tracks which threads are
 * inside a delivery. fanOut copies the record list, puts the current thread into calling, and
 * releases the mutex before it runs each caller function. Before each record it checks again that
 * the record is still registered and that the connection is not shut. The removal of the thread's
 * entry wakes callsEnded. addCallback, removeCallback and waitForCalls block on callsEnded until
 * calling is empty, unless the waiting thread is itself in calling.
 */
#include "LibDeviceCallback.h"

#include "Log.h"

#include <algorithm>

// Records compare field by field, so the same functions with another context count as a different
// record.
bool operator==(const dvx_com_callback_t& a, const dvx_com_callback_t& b) {
    return a.context == b.context && a.connect == b.connect && a.disconnect == b.disconnect && a.error == b.error;
}

bool LibDeviceCallback::insideCall() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(calling.begin(), calling.end(), std::this_thread::get_id()) != calling.end();
}

void LibDeviceCallback::waitForOtherThreads(std::unique_lock<std::mutex>& lock) {
    const std::thread::id self = std::this_thread::get_id();
    // A thread inside a call never waits: two callbacks waiting for each other would never return.
    if (std::find(calling.begin(), calling.end(), self) != calling.end()) {
        return;
    }
    // The predicate waits for calling to be fully empty, nested deliveries included; the wait
    // releases the mutex meanwhile, so fanOut can still remove its entry.
    callsEnded.wait(lock, [&] { return calling.empty(); });
}

void LibDeviceCallback::addCallback(const dvx_com_callback_t& record) {
    std::unique_lock<std::mutex> lock(mutex);
    waitForOtherThreads(lock);
    // A record already present is not added again, so each registration gets each report once.
    if (std::find(records.begin(), records.end(), record) == records.end()) {
        records.push_back(record);
    }
}

void LibDeviceCallback::removeCallback(const dvx_com_callback_t& record) {
    std::unique_lock<std::mutex> lock(mutex);
    waitForOtherThreads(lock);
    auto found = std::find(records.begin(), records.end(), record);
    if (found != records.end()) {
        records.erase(found);
    }
}

void LibDeviceCallback::shutOff() {
    std::lock_guard<std::mutex> lock(mutex);
    shut = true;
    records.clear();
}

void LibDeviceCallback::waitForCalls() {
    std::unique_lock<std::mutex> lock(mutex);
    waitForOtherThreads(lock);
}

template <typename Call>
void LibDeviceCallback::fanOut(Call call) {
    std::vector<dvx_com_callback_t> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (shut) {
            return;
        }
        // Iterating a copy lets caller functions add or remove records without invalidating the
        // loop.
        snapshot = records;
        // Each fanOut pushes its own entry, so a nested delivery on the same thread adds a second
        // one.
        calling.push_back(std::this_thread::get_id());
    }
    // The destructor also runs when a caller function throws, so the entry is always removed and
    // waiters are woken.
    struct Leave {
        LibDeviceCallback* self;
        ~Leave() {
            std::lock_guard<std::mutex> lock(self->mutex);
            // All entries of one thread are equal, so erasing the first one removes exactly one
            // per finished fanOut.
            self->calling.erase(std::find(self->calling.begin(), self->calling.end(), std::this_thread::get_id()));
            self->callsEnded.notify_all();
        }
    } leave{this};
    for (const dvx_com_callback_t& record : snapshot) {
        {
            // A record removed (or the connection closed) by an earlier function of this round is skipped.
            std::lock_guard<std::mutex> lock(mutex);
            if (shut || std::find(records.begin(), records.end(), record) == records.end()) {
                continue;
            }
        }
        call(record);
    }
}

void LibDeviceCallback::onDeviceConnect(uint64_t cpunumber) {
    DVX_LOG(logINFO) << "Device '" << cpunumber << "' connected";
    fanOut([&](const dvx_com_callback_t& r) {
        if (r.connect != nullptr) {
            r.connect(r.context, cpunumber);
        }
    });
}

void LibDeviceCallback::onDeviceDisconnect() {
    DVX_LOG(logINFO) << "Device disconnected";
    fanOut([&](const dvx_com_callback_t& r) {
        if (r.disconnect != nullptr) {
            r.disconnect(r.context);
        }
    });
}

void LibDeviceCallback::onDeviceError(unsigned code) {
    fanOut([&](const dvx_com_callback_t& r) {
        if (r.error != nullptr) {
            r.error(r.context, static_cast<dvx_com_error_type_t>(code));
        }
    });
}
