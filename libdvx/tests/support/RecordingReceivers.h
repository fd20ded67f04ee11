/*
 * Collects what receive callbacks deliver so that a test thread can wait for it. PhysRecorder and
 * LinkRecorder copy each frame or error into their Recorder base, where one mutex guards both
 * lists. The condition variable is signalled on every addition, so waitFor wakes as soon as
 * something arrives. The test reads copies through frames() and errors() while the receive thread
 * may still be adding more.
 */
#pragma once

#include "com/irbt/LinkLayer.h"
#include "com/irbt/PhysLayer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace dvxtest {

using Bytes = std::vector<std::uint8_t>;

// Records what a channel or a link layer hands upwards; safe to fill from a receive thread.
template <class Error> class Recorder {
public:
    std::vector<Bytes> frames() {
        std::lock_guard lock(mutex);
        return received;
    }
    std::vector<Error> errors() {
        std::lock_guard lock(mutex);
        return failures;
    }
    // Waits until `count` frames and `errorCount` errors have arrived (or the time is up).
    bool waitFor(std::size_t count, std::size_t errorCount = 0,
                 std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        // The predicate form checks the counts again after every wake-up. The result is false only
        // when the limit passes with either count still short, and counts larger than those asked
        // for also pass.
        return cond.wait_for(lock, limit,
                             [&] { return received.size() >= count && failures.size() >= errorCount; });
    }

protected:
    void addFrame(const Bytes& frame) {
        std::lock_guard lock(mutex);
        received.push_back(frame);
        cond.notify_all();
    }
    void addError(Error error) {
        std::lock_guard lock(mutex);
        failures.push_back(error);
        cond.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<Bytes> received;
    std::vector<Error> failures;
};

class PhysRecorder : public dvx::com::irbt::PhysReceiver,
                     public Recorder<dvx::com::irbt::PhysReceiver::ErrorType> {
public:
    // The frame is copied, so the caller may free or reuse its vector after the call; data must
    // not be null because it is dereferenced.
    void onPhysReceived(std::vector<std::uint8_t>* data) override { addFrame(*data); }
    void onPhysError(ErrorType type) override { addError(type); }
};

class LinkRecorder : public dvx::com::irbt::LinkReceiver,
                     public Recorder<dvx::com::irbt::LinkReceiver::ErrorType> {
public:
    void onLinkReceived(std::vector<std::uint8_t>* data) override { addFrame(*data); }
    void onLinkError(ErrorType type) override { addError(type); }
};

} // namespace dvxtest
