#pragma once
// Test rig for the net layer: an in-memory wire that carries net frames between two sides on delivery
// threads of its own (like a channel's receive thread), with faults injected per frame, plus a recorder of
// the net layer's notifications.

#include "com/irbt/NetLayer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nettest {

using dvx::com::irbt::LinkReceiver;
using dvx::com::irbt::LinkSender;
using dvx::com::irbt::NetCmdReceiver;
using dvx::com::irbt::NetFrame;
using dvx::com::irbt::NetReceiver;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

inline long msBetween(Clock::time_point a, Clock::time_point b) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

inline NetFrame makeFrame(NetFrame::FrameType type, uint8_t seq, Bytes payload, bool fragmented = false,
                          bool interrupt = false) {
    NetFrame frame;
    frame.setFrameType(type);
    frame.setSeqNumber(seq);
    frame.setFragmented(fragmented);
    frame.setInterrupt(interrupt);
    frame.setPayload(payload);
    return frame;
}

inline Bytes wireForm(const NetFrame& frame) {
    Bytes bytes;
    frame.unload(bytes);
    return bytes;
}

enum class Fault { Deliver, Drop, Duplicate, Corrupt, Delay };
struct Decision {
    Fault fault = Fault::Deliver;
    int delayMs = 0;
};

struct Sent {
    Clock::time_point at;
    NetFrame frame;
};

class Wire {
public:
    // Decides the fate of one frame sent by side `from` (0 or 1). Called under the wire's lock.
    using Filter = std::function<Decision(int from, const NetFrame& frame)>;
    // Frames the other side answers automatically to a frame sent by `from` (a device's fixed replies). A
    // reply other than an acknowledge is sent again while `from` does not acknowledge it, as a device's net
    // layer does.
    using Responder = std::function<std::vector<NetFrame>(int from, const NetFrame& frame)>;

    Wire() : ends{End{*this, 0}, End{*this, 1}} {
        for (int side = 0; side < 2; ++side) {
            lanes[side].thread = std::thread([this, side] { deliver(side); });
        }
        repeater = std::thread([this] { repeatUnacknowledged(); });
    }
    ~Wire() { stop(); }

    // Ends delivery; call it after the net layers have stopped sending and before they are destroyed.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (auto& lane : lanes) {
            if (lane.thread.joinable()) {
                lane.thread.join();
            }
        }
        if (repeater.joinable()) {
            repeater.join();
        }
    }

    // The sender that side `side` uses.
    LinkSender* end(int side) { return &ends[side]; }
    // Where the frames sent by the other side arrive.
    void connect(int side, LinkReceiver* receiver) {
        std::lock_guard<std::mutex> lock(mutex);
        lanes[1 - side].receiver = receiver;
    }
    void setFilter(Filter f) {
        std::lock_guard<std::mutex> lock(mutex);
        filter = std::move(f);
    }
    // Keeps frames sent by `from` at least `ms` apart on the wire, as a peer's link layer does.
    void setSpacing(int from, int ms) {
        std::lock_guard<std::mutex> lock(mutex);
        lanes[from].spacingMs = ms;
    }
    void setResponder(Responder r) {
        std::lock_guard<std::mutex> lock(mutex);
        responder = std::move(r);
    }
    // Sends raw bytes from side `from` without the filter (a scripted peer's frames).
    void sendRaw(int from, const Bytes& bytes, int delayMs = 0) { enqueue(from, bytes, false, delayMs); }
    void sendFrame(int from, const NetFrame& frame, int delayMs = 0) {
        sendRaw(from, wireForm(frame), delayMs);
    }

    std::vector<Sent> sent(int from) {
        std::lock_guard<std::mutex> lock(mutex);
        return log[from];
    }
    // Waits until side `from` has sent at least `count` frames; returns them.
    std::vector<Sent> waitSent(int from, std::size_t count, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, timeout, [&] { return log[from].size() >= count; });
        return log[from];
    }

private:
    struct End : LinkSender {
        End(Wire& wire, int side) : wire(wire), side(side) {}
        void linkSend(std::vector<uint8_t>* data) override { wire.transmit(side, *data); }
        Wire& wire;
        int side;
    };
    struct Item {
        Clock::time_point due;
        Bytes bytes;
        bool corrupt;
    };
    struct Lane {
        std::deque<Item> queue;
        LinkReceiver* receiver = nullptr;
        Clock::time_point lastDue{};
        int spacingMs = 0;
        std::thread thread;
    };

    void transmit(int from, const Bytes& bytes) {
        NetFrame frame;
        frame.load(bytes);
        Decision decision;
        std::vector<NetFrame> replies;
        {
            std::lock_guard<std::mutex> lock(mutex);
            log[from].push_back({Clock::now(), frame});
            if (filter) {
                decision = filter(from, frame);
            }
            if (responder) {
                replies = responder(from, frame);
            }
        }
        changed.notify_all();
        // Replies leave one after another with some spacing, as a peer's link layer sends them. They are
        // queued before the frame itself reaches the other side, so whatever a scripted peer sends once it
        // has seen the frame comes behind them on the wire.
        int delayMs = 0;
        for (const NetFrame& reply : replies) {
            const Clock::time_point due = enqueue(1 - from, wireForm(reply), false, delayMs);
            if (!reply.isTypeAck()) {
                std::lock_guard<std::mutex> lock(mutex);
                repeats.push_back({1 - from, reply, due, 1});
            }
            delayMs += 20;
        }
        switch (decision.fault) {
        case Fault::Drop:
            break;
        case Fault::Duplicate:
            enqueue(from, bytes, false, 0);
            enqueue(from, bytes, false, 0);
            break;
        case Fault::Corrupt:
            enqueue(from, bytes, true, 0);
            break;
        case Fault::Delay:
        case Fault::Deliver:
            enqueue(from, bytes, false, decision.delayMs);
            break;
        }
    }

    // Returns when the frame reaches the other side.
    Clock::time_point enqueue(int from, const Bytes& bytes, bool corrupt, int delayMs) {
        Clock::time_point due;
        {
            std::lock_guard<std::mutex> lock(mutex);
            Lane& lane = lanes[from];
            // Frames keep their order on the wire: a delayed frame holds up the ones behind it.
            lane.lastDue = std::max(lane.lastDue + std::chrono::milliseconds(lane.spacingMs),
                                    Clock::now() + std::chrono::milliseconds(delayMs));
            lane.queue.push_back({lane.lastDue, bytes, corrupt});
            due = lane.lastDue;
        }
        changed.notify_all();
        return due;
    }

    // A reply of the responder that still waits for its acknowledge: `attempts` copies of it have been sent,
    // the latest one reaching the other side at `arrived`.
    struct Repeat {
        int from;
        NetFrame frame;
        Clock::time_point arrived;
        int attempts;

        // The next copy leaves after the acknowledge time-out and the pause, 400 ms and doubling.
        Clock::time_point nextAt() const {
            const long wait = dvx::com::irbt::NetLayer::ackTimeout(wireForm(frame).size());
            const long pause = dvx::com::irbt::NetLayer::FIRST_RETRY_PAUSE_MS << (attempts - 1);
            return arrived + std::chrono::milliseconds(wait + pause);
        }
    };

    // Whether the other side acknowledged the reply since its latest copy arrived. Called under the lock.
    bool acknowledged(const Repeat& repeat) const {
        for (const Sent& s : log[1 - repeat.from]) {
            if (s.at >= repeat.arrived && s.frame.isTypeAck() &&
                s.frame.getSeqNumber() == repeat.frame.getSeqNumber() && !s.frame.getPayload().empty() &&
                s.frame.getPayload()[0] == NetFrame::ACK_ACK) {
                return true;
            }
        }
        return false;
    }

    // Sends the responder's unacknowledged replies again, at most three attempts in all.
    void repeatUnacknowledged() {
        static constexpr int attemptsAtMost = 3;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !repeats.empty(); });
            if (stopping) {
                return;
            }
            const auto next =
                std::min_element(repeats.begin(), repeats.end(),
                                 [](const Repeat& a, const Repeat& b) { return a.nextAt() < b.nextAt(); });
            if (Clock::now() < next->nextAt()) {
                changed.wait_until(lock, next->nextAt());
                continue;
            }
            Repeat repeat = *next;
            repeats.erase(next);
            if (acknowledged(repeat) || repeat.attempts >= attemptsAtMost) {
                continue;
            }
            lock.unlock();
            repeat.arrived = enqueue(repeat.from, wireForm(repeat.frame), false, 0);
            lock.lock();
            ++repeat.attempts;
            repeats.push_back(repeat);
        }
    }

    void deliver(int from) {
        Lane& lane = lanes[from];
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !lane.queue.empty(); });
            if (stopping) {
                return;
            }
            if (Clock::now() < lane.queue.front().due) {
                changed.wait_until(lock, lane.queue.front().due);
                continue;
            }
            Item item = std::move(lane.queue.front());
            lane.queue.pop_front();
            LinkReceiver* receiver = lane.receiver;
            lock.unlock();
            if (receiver != nullptr) {
                // A damaged frame fails the link layer's CRC test and never reaches the net layer.
                if (item.corrupt) {
                    receiver->onLinkError(LinkReceiver::ERROR_CRC);
                } else {
                    receiver->onLinkReceived(&item.bytes);
                }
            }
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    Filter filter;
    Responder responder;
    End ends[2];
    Lane lanes[2];
    std::vector<Sent> log[2];
    std::vector<Repeat> repeats;
    std::thread repeater;
};

// A scripted peer's ears: the frames the net layer under test sends, in order.
class FrameQueue : public LinkReceiver {
public:
    void onLinkReceived(std::vector<uint8_t>* data) override {
        NetFrame frame;
        frame.load(*data);
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back({Clock::now(), frame});
        }
        arrived.notify_all();
    }
    void onLinkError(ErrorType) override {}

    // The next frame not yet taken, or nothing within the timeout.
    std::optional<Sent> next(std::chrono::milliseconds timeout = 3000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!arrived.wait_for(lock, timeout, [&] { return taken < frames.size(); })) {
            return std::nullopt;
        }
        return frames[taken++];
    }
    // The next frame that is not an acknowledge.
    std::optional<Sent> nextNonAck(std::chrono::milliseconds timeout = 3000ms) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            auto sent = next(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
            if (!sent || !sent->frame.isTypeAck()) {
                return sent;
            }
        }
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Sent> frames;
    std::size_t taken = 0;
};

// Records every notification of a net layer with its time.
class Recorder : public NetReceiver, public NetCmdReceiver {
public:
    enum Kind {
        SendStarted,
        Sended,
        ReceiveStarted,
        Received,
        Error,
        CmdSuccess,
        CmdError,
        PossibleRepeat,
        PossibleRemainder
    };
    struct Event {
        Kind kind;
        Clock::time_point at;
        int code = 0;
        Bytes data;
    };

    void onNetPossibleRepeat() override { add(PossibleRepeat); }
    void onNetPossibleRemainder() override { add(PossibleRemainder); }
    void onNetSendedStarted() override { add(SendStarted); }
    void onNetSended() override { add(Sended); }
    void onNetReceivedStarted() override { add(ReceiveStarted); }
    void onNetReceived(std::unique_ptr<std::vector<uint8_t>> message) override {
        add(Received, 0, std::move(*message));
    }
    void onNetError(ErrorType type) override { add(Error, type); }
    void onNetCommandSuccess() override { add(CmdSuccess); }
    void onNetCommandError(CmdErrorType type) override { add(CmdError, type); }

    // Waits for the `nth` event (1 = first) of a kind.
    std::optional<Event> waitFor(Kind kind, int nth = 1, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        std::optional<Event> found;
        changed.wait_for(lock, timeout, [&] {
            int seen = 0;
            for (const Event& e : events) {
                if (e.kind == kind && ++seen == nth) {
                    found = e;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    int count(Kind kind) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const Event& e : events) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }
    std::vector<Event> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    void add(Kind kind, int code = 0, Bytes data = {}) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(Event{kind, Clock::now(), code, std::move(data)});
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
};

inline dvx::com::irbt::NetSender::Payload message(dvx::com::irbt::NetLayer& net, Bytes bytes,
                                                  uint8_t retry = 2) {
    auto payload = net.createPayload();
    *payload.data = std::move(bytes);
    payload.retry = retry;
    return payload;
}

inline Bytes pattern(std::size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 131 + seed * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// The net layer under test on side 0, a scripted peer on side 1.
struct PeerRig {
    explicit PeerRig(std::size_t maxMessageSize = dvx::com::irbt::NetLayer::MAX_MESSAGE_SIZE)
        : net(wire.end(0), maxMessageSize) {
        wire.connect(0, &net);
        wire.connect(1, &peer);
        wire.setSpacing(1, 20);
        net.start(&events, &events);
    }
    ~PeerRig() {
        net.interrupt();
        wire.stop();
    }
    bool send(Bytes bytes, uint8_t retry = 2) { return net.netSend(message(net, std::move(bytes), retry)); }
    void peerSend(const NetFrame& frame) { wire.sendFrame(1, frame); }
    void peerAck(uint8_t seq, uint8_t code = NetFrame::ACK_ACK, bool interrupt = false) {
        peerSend(makeFrame(NetFrame::ACK, seq, {code}, false, interrupt));
    }
    // Takes the peer's next data or command frame and acknowledges it.
    std::optional<Sent> takeAndAck(std::chrono::milliseconds timeout = 3000ms) {
        auto sent = peer.nextNonAck(timeout);
        if (sent) {
            peerAck(sent->frame.getSeqNumber());
        }
        return sent;
    }

    Wire wire;
    FrameQueue peer;
    Recorder events;
    dvx::com::irbt::NetLayer net;
};

// Two net layers back to back: a on side 0, b on side 1.
struct PairRig {
    PairRig() : a(wire.end(0)), b(wire.end(1)) {
        wire.connect(0, &a);
        wire.connect(1, &b);
        a.start(&aEvents, &aEvents);
        b.start(&bEvents, &bEvents);
    }
    ~PairRig() {
        a.interrupt();
        b.interrupt();
        wire.stop();
    }

    Wire wire;
    Recorder aEvents;
    Recorder bEvents;
    dvx::com::irbt::NetLayer a;
    dvx::com::irbt::NetLayer b;
};

} // namespace nettest
