#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

namespace dvx::com::irbt {

// Lets one transmission run at a time without holding a mutex while it runs: the code inside may call the
// caller's send function, which may call back into the library, and a thread waiting for its turn can be
// interrupted (its wait is a boost interruption point).
class TransmitSlot {
public:
    void acquire() {
        boost::unique_lock<boost::mutex> lock(mutex);
        while (busy) {
            released.wait(lock);
        }
        busy = true;
    }
    bool tryAcquire() {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (busy) {
            return false;
        }
        busy = true;
        return true;
    }
    void release() {
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            busy = false;
        }
        released.notify_all();
    }

    // Holds the slot for a scope; `owns` is false when tryAcquire found it taken.
    class Hold {
    public:
        explicit Hold(TransmitSlot& slot) : slot(slot), owns(true) { slot.acquire(); }
        Hold(TransmitSlot& slot, bool tryOnly)
            : slot(slot), owns(tryOnly ? slot.tryAcquire() : (slot.acquire(), true)) {}
        ~Hold() {
            if (owns) {
                slot.release();
            }
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        bool ownsSlot() const { return owns; }

    private:
        TransmitSlot& slot;
        bool owns;
    };

private:
    boost::mutex mutex;
    boost::condition_variable released;
    bool busy = false;
};

} // namespace dvx::com::irbt
