#pragma once

#include "NetFrame.h"

#include <boost/chrono.hpp>

namespace dvx::com::irbt {

// Recognises a peer's copies of the frame taken last. A peer that misses our acknowledge sends a frame again
// by the net layer's rule: at most three attempts, each waiting ackTimeout for its acknowledge, with pauses
// of 400 and then 800 ms. A copy therefore arrives in a slot after the previous one: no earlier than the wait
// and the pause (less EARLY_MS for clock jitter) and no later than LATE_MS plus the transmission time on top
// (the peer's own 200 ms spacing, scheduling). An identical frame outside every slot is a new one.
class RepeatWatch {
public:
    using Clock = boost::chrono::steady_clock;
    static constexpr long EARLY_MS = 100;
    static constexpr long LATE_MS = 500;
    static constexpr int PEER_ATTEMPTS = 3;
    static constexpr long FIRST_PAUSE_MS = 400;
    // An acknowledge sent this close to the end of the peer's wait may miss it.
    static constexpr long ACK_MARGIN_MS = 30;
    // How late after its slot a copy is still waited for before our next request leaves.
    static constexpr long QUIET_LATE_MS = 250;

    static long ackTimeout(std::size_t wireBytes) { return static_cast<long>(wireBytes / 10 + 150); }

    // The frame was taken (delivered) when it arrived at `arrived`.
    void taken(const NetFrame& frame, Clock::time_point arrived) {
        active = true;
        last = frame;
        seenAt = arrived;
        copies = 1;
    }
    // Our acknowledge of the latest copy has just been sent: notes whether it may have come too late for the
    // peer's wait, so that another copy may follow.
    void acknowledged() {
        const auto waited =
            boost::chrono::duration_cast<boost::chrono::milliseconds>(Clock::now() - seenAt).count();
        ackLate = waited + ACK_MARGIN_MS > ackTimeout(last.getPayload().size() + 2);
    }
    // Another copy of the frame taken last arrived at `arrived`.
    void copySeen(Clock::time_point arrived) {
        ++copies;
        seenAt = arrived;
    }
    // Until when a copy may still come because our acknowledge of the latest one may have come too late for
    // the peer's wait; a request sent before then would be answered only after that copy, which could not be
    // told from its answer. The default time point when no copy is due.
    Clock::time_point quietUntil() const {
        if (!active || !ackLate || copies >= PEER_ATTEMPTS) {
            return Clock::time_point();
        }
        const std::size_t wireBytes = last.getPayload().size() + 2;
        const long pause = FIRST_PAUSE_MS << (copies - 1);
        return seenAt + boost::chrono::milliseconds(ackTimeout(wireBytes) + pause + QUIET_LATE_MS +
                                                    static_cast<long>(wireBytes / 10));
    }
    // Whether `frame` equals the frame taken last.
    bool holds(const NetFrame& frame) const { return active && frame == last; }
    // Whether `frame`, arrived at `arrived`, can be a copy of the frame taken last; a copy counts as seen.
    bool isCopy(const NetFrame& frame, Clock::time_point arrived) {
        if (!active || !(frame == last)) {
            return false;
        }
        using boost::chrono::milliseconds;
        const long wait = ackTimeout(frame.getPayload().size() + 2);
        const long late = LATE_MS + static_cast<long>((frame.getPayload().size() + 2) / 10);
        // The slots of the peer's remaining attempts, counted from the latest copy seen; a copy in between
        // may have been lost on the way.
        long earliest = 0;
        long latest = 0;
        long pause = FIRST_PAUSE_MS << (copies - 1);
        for (int copy = copies + 1; copy <= PEER_ATTEMPTS; ++copy, pause *= 2) {
            earliest += wait + pause;
            latest += wait + pause + late;
            if (arrived >= seenAt + milliseconds(earliest - EARLY_MS) &&
                arrived <= seenAt + milliseconds(latest)) {
                copies = copy;
                seenAt = arrived;
                return true;
            }
        }
        return false;
    }

private:
    bool active = false;
    NetFrame last;
    Clock::time_point seenAt;
    int copies = 0;
    bool ackLate = false;
};

} // namespace dvx::com::irbt
