// Link layer over the caller-supplied channel: the bytes on the wire, frame checks, spacing and the
// half-duplex rule.
#include "com/irbt/LinkLayer.h"
#include "com/irbt/PhysRawLayer.h"
#include "support/LogCapture.h"
#include "support/RecordingReceivers.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace dvx::com::irbt;
using dvxtest::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

// A wire: everything the link layer sends, with the time each send began and ended. A held wire keeps the
// next send on it until it is released.
struct Wire {
    // end is taken when the send is recorded, before any hold, so the time spent held is not part
    // of the recorded send.
    struct Send {
        Bytes bytes;
        Clock::time_point begin, end;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Send> sends;
    // accept is what each send returns; false makes the wire report a failed send. hold keeps the
    // next send waiting, and holding tells the test that a send is waiting.
    bool accept = true;
    bool hold = false;
    bool holding = false;

    // Builds the C-style channel: captureless lambdas convert to function pointers and get this
    // Wire as their context. The Wire must therefore stay at one address and outlive the layer
    // that uses it.
    dvx_com_rawphys_t record() {
        dvx_com_rawphys_t r{};
        r.context = this;
        r.send = [](void* ctx, const std::uint8_t* data, std::uint32_t length) {
            auto* self = static_cast<Wire*>(ctx);
            const auto begin = Clock::now();
            std::unique_lock lock(self->mutex);
            self->sends.push_back({Bytes(data, data + length), begin, Clock::now()});
            if (self->hold) {
                // holding is set and announced before the wait, so waitUntilHolding sees the
                // sender already inside the send.
                self->holding = true;
                self->changed.notify_all();
                self->changed.wait(lock, [self] { return !self->hold; });
                self->holding = false;
            }
            return self->accept;
        };
        r.interrupt = [](void*) {};
        return r;
    }
    std::vector<Send> all() {
        std::lock_guard lock(mutex);
        return sends;
    }
    // Waits until a send is kept on the held wire; false when none came within a generous minute.
    bool waitUntilHolding() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [this] { return holding; });
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
};

// Member order matters: the wire must exist before phys takes its callbacks, and phys before link
// is built on it. receive injects bytes as if the channel had delivered them.
struct Stack {
    Wire wire;
    PhysRawLayer phys{wire.record()};
    LinkLayer link{&phys};
    dvxtest::LinkRecorder receiver;

    Stack() {
        phys.setReceiver(&link);
        link.start(&receiver);
    }
    void receive(const Bytes& bytes) { phys.receiving(bytes.data(), bytes.size()); }
};

} // namespace

// The second send must begin at least 200 ms after the first one ended. Each block carries the
// 0x00 delimiter, and a payload containing zero is COBS-escaped.
TEST(LinkLayer, SendsFramesWithDelimiterAtLeast200MsApart) {
    Stack stack;
    dvxtest::LogCapture log;
    Bytes first{0x41, 0x42, 0x43};
    Bytes second{0x11, 0x00, 0x22};
    stack.link.linkSend(&first);
    stack.link.linkSend(&second);

    const auto sends = stack.wire.all();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].bytes, (Bytes{0x06, 0x08, 0xF5, 0x41, 0x42, 0x43, 0x00}));
    EXPECT_EQ(sends[1].bytes, (Bytes{0x04, 0xEF, 0xBC, 0x11, 0x02, 0x22, 0x00}));
    EXPECT_EQ(first, sends[0].bytes); // the caller's vector holds the frame afterwards
    EXPECT_GE(sends[1].begin - sends[0].end, std::chrono::milliseconds(200));
    // The eight spaces are the DEBUG4 indentation of the log.
    EXPECT_TRUE(log.contains("[ DEBUG4 ]         [ link tx] [ BIN(6) ]"));
}

// The two stacks have separate wires and layers and are still spaced 200 ms apart, so the spacing
// state is shared process-wide.
TEST(LinkLayer, SpacingIsSharedByEveryLinkLayerOfTheProcess) {
    Stack a, b;
    Bytes payload{0x01};
    a.link.linkSend(&payload);
    payload = {0x02};
    b.link.linkSend(&payload);
    EXPECT_GE(b.wire.all().at(0).begin - a.wire.all().at(0).end, std::chrono::milliseconds(200));
}

// Each received chunk ends in one delimiter. An empty payload is delivered as an empty frame, not
// dropped, and the errors arrive in the order of the broken frames: CRC, COBS, CRC.
TEST(LinkLayer, DeliversCheckedPayloadsAndReportsBrokenFrames) {
    Stack stack;
    dvxtest::LogCapture log;
    stack.receive({0x03, 0xFF, 0xFF, 0x00});                   // empty payload
    stack.receive({0x06, 0x08, 0xF5, 0x41, 0x42, 0x43, 0x00}); // "ABC"
    stack.receive({0x02, 0x11, 0x00});                         // shorter than a CRC
    stack.receive({0x05, 0x11, 0x22, 0x00});                   // code beyond the end
    stack.receive({0x06, 0x08, 0xF5, 0x41, 0x42, 0x44, 0x00}); // CRC differs
    EXPECT_EQ(stack.receiver.frames(), (std::vector<Bytes>{{}, {0x41, 0x42, 0x43}}));
    EXPECT_EQ(stack.receiver.errors(),
              (std::vector<LinkReceiver::ErrorType>{LinkReceiver::ERROR_CRC, LinkReceiver::ERROR_COBS,
                                                    LinkReceiver::ERROR_CRC}));
    EXPECT_TRUE(log.contains("[ link rx] [ BIN(6) ]"));
}

// Three channel-side events are triggered below, and exactly two ERROR_PHYS reports are expected
// in total. Setting accept to false makes the wire's send return false.
TEST(LinkLayer, ChannelFailuresReachTheLayerAbove) {
    Stack stack;
    stack.phys.error();
    stack.link.onPhysError(PhysReceiver::ERROR_NONE);
    stack.wire.accept = false;
    Bytes payload{0x01};
    stack.link.linkSend(&payload);
    EXPECT_EQ(stack.receiver.errors(),
              (std::vector<LinkReceiver::ErrorType>{LinkReceiver::ERROR_PHYS, LinkReceiver::ERROR_PHYS}));
}

TEST(LinkLayer, RoundTripOfLongPayloadsBetweenTwoLayers) {
    Stack a, b;
    Bytes payload(4096);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // Because 7 and 256 share no factor, i * 7 wraps to zero only when i is a multiple of 256.
        // That gives 16 zero bytes in 4096, separated by runs of 255 non-zero bytes, longer than
        // one 254-byte COBS block.
        payload[i] = static_cast<std::uint8_t>(i * 7); // with zero bytes and long non-zero runs
    }
    Bytes sent = payload;
    a.link.linkSend(&sent);
    b.receive(a.wire.all().at(0).bytes);
    EXPECT_EQ(b.receiver.frames(), std::vector<Bytes>{payload});
}

// Half-duplex: a frame that arrives while a send is still on the wire is dropped silently, with no
// frame and no error, and only logged. The same frame arriving afterwards is delivered.
TEST(LinkLayer, FrameArrivingWhileSendingIsDropped) {
    Stack stack;
    dvxtest::LogCapture log;
    stack.wire.hold = true; // the send stays on the wire until the frame has arrived
    boost::thread sender([&] {
        Bytes payload{0x01};
        stack.link.linkSend(&payload);
    });
    const bool held = stack.wire.waitUntilHolding();
    if (held)
        stack.receive({0x06, 0x08, 0xF5, 0x41, 0x42, 0x43, 0x00});
    // Releasing and joining come before the assertion, so the sender is never left blocked on the
    // wire when a failed assertion ends the test.
    stack.wire.release();
    sender.join();
    ASSERT_TRUE(held);
    EXPECT_TRUE(stack.receiver.frames().empty());
    EXPECT_TRUE(stack.receiver.errors().empty());
    EXPECT_TRUE(log.contains("[ DEBUG4 ]         [ link rx] [ receiving while sending ]"));

    stack.receive({0x06, 0x08, 0xF5, 0x41, 0x42, 0x43, 0x00});
    EXPECT_EQ(stack.receiver.frames().size(), 1u);
}

// The first send starts the 200 ms spacing, so the second one waits. Interrupting that wait throws
// boost::thread_interrupted and sends nothing. If the interrupt comes before the thread reaches
// the wait, it stays pending until the next interruption point.
TEST(LinkLayer, SpacingWaitEndsOnThreadInterruption) {
    Stack stack;
    Bytes payload{0x01};
    stack.link.linkSend(&payload);
    bool interrupted = false;
    boost::thread sender([&] {
        Bytes next{0x02};
        try {
            stack.link.linkSend(&next);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    sender.interrupt();
    sender.join();
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(stack.wire.all().size(), 1u);
}
