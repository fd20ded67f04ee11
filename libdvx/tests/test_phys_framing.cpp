// Splitting received bytes into frames, shared by every channel, and the caller-supplied channel.
#include "com/irbt/FrameAssembler.h"
#include "com/irbt/PhysRawLayer.h"
#include "support/LogCapture.h"
#include "support/RecordingReceivers.h"

#include <gtest/gtest.h>

using namespace dvx::com::irbt;
using dvxtest::Bytes;
using namespace std::chrono_literals;

namespace {

// One read from the channel: its bytes, and the delay after the previous read, which split turns
// into a time stamp.
struct Chunk {
    Bytes bytes;
    std::chrono::milliseconds after; // since the previous chunk
};

// Runs one fresh FrameAssembler over the chunks and returns the frames the recorder collected. The
// time stamps add up, so delays of 0, 900 and 900 ms give now, now+900ms and now+1800ms.
std::vector<Bytes> split(const std::vector<Chunk>& chunks) {
    dvxtest::PhysRecorder receiver;
    FrameAssembler assembler;
    // The start is the real clock, but only the differences between stamps matter to the
    // assembler.
    auto now = FrameAssembler::Clock::now();
    for (const auto& chunk : chunks) {
        now += chunk.after;
        assembler.receive(chunk.bytes.data(), chunk.bytes.size(), now, &receiver);
    }
    return receiver.frames();
}

} // namespace

// Each case feeds its chunks through split and lists the frames expected. A partial frame is
// dropped when its next chunk comes more than 1 s after the previous one. With 1500 ms, 0x11 0x22
// is lost and only 0x33 is delivered. With 500 ms, or exactly 1000 ms, the bytes are joined. An
// empty chunk still counts as an arrival, so in the 900 + 900 ms case each gap is 900 ms rather
// than 1800 ms, and the frame is kept.
TEST(FrameSplitting, CutsAtZeroBytesAndDropsStalePartialFrames) {
    const struct {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<Bytes> frames;
    } cases[] = {
        {"two frames in one read", {{{0x11, 0x22, 0x00, 0x33, 0x00}, 0ms}}, {{0x11, 0x22}, {0x33}}},
        {"gap of 1.5 s inside a frame", {{{0x11, 0x22}, 0ms}, {{0x33, 0x00}, 1500ms}}, {{0x33}}},
        {"gap of 0.5 s inside a frame", {{{0x11, 0x22}, 0ms}, {{0x33, 0x00}, 500ms}}, {{0x11, 0x22, 0x33}}},
        {"gap of exactly 1 s is kept", {{{0x11}, 0ms}, {{0x22, 0x00}, 1000ms}}, {{0x11, 0x22}}},
        {"empty chunk still starts the gap clock",
         {{{0x11}, 0ms}, {{}, 900ms}, {{0x22, 0x00}, 900ms}},
         {{0x11, 0x22}}},
        {"empty frames deliver nothing", {{{0x00, 0x00}, 0ms}}, {}},
        {"frame in chunks of 1, 5 and 2 bytes",
         {{{1}, 0ms}, {{2, 3, 4, 5, 6}, 10ms}, {{7, 0}, 10ms}},
         {{1, 2, 3, 4, 5, 6, 7}}},
    };
    // The case name is streamed into the failure message, so a failing row can be told apart from
    // the others.
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.chunks), c.frames) << c.name;
    }
}

// Trace: 0x11 arrives, then 1500 ms later 0x00 0x00 arrives. The stale 0x11 is reset with one
// debug line. Each zero then ends an empty frame, which gives two "data empty" lines and no
// delivered frame.
TEST(FrameSplitting, LogsResetsAndEmptyFrames) {
    dvxtest::LogCapture log;
    split({{{0x11}, 0ms}, {{0x00, 0x00}, 1500ms}});
    EXPECT_TRUE(log.contains("[ DEBUG ] [ pys rx ] [ data reset ]"));
    EXPECT_EQ(log.count("[ pys rx ] [ data empty ]"), 2);
}

// A frame of exactly maxFrameLength bytes is still delivered whole. A longer one is discarded up
// to and including its zero, with an error line that names 8192. After that, splitting starts
// again, so 0x77 comes through alone.
TEST(FrameSplitting, OverlongFrameIsDroppedUpToItsDelimiter) {
    dvxtest::LogCapture log;
    const std::size_t cap = FrameAssembler::maxFrameLength;
    Bytes atCap(cap, 0x55);
    atCap.push_back(0);
    Bytes overCap(cap + 100, 0x66);
    // The first zero ends the overlong frame, and 0x77 0x00 then forms an ordinary frame after it.
    for (std::uint8_t b : {0x00, 0x77, 0x00}) {
        overCap.push_back(b);
    }
    const auto frames = split({{atCap, 0ms}, {overCap, 10ms}});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), cap);
    EXPECT_EQ(frames[1], Bytes{0x77});
    EXPECT_TRUE(log.contains("[ ERROR ] [ pys rx ] [ frame longer than 8192 bytes dropped ]"));
}

namespace {

// The caller's side of a caller-supplied channel.
struct CallerChannel {
    // Every buffer passed to send, in call order.
    std::vector<Bytes> sent;
    // The value send returns, so a test can make the caller refuse data.
    bool accept = true;
    // Counts the calls made to interrupt.
    int interrupts = 0;

    // Builds the C record with this object as its context. The lambdas capture nothing, so they
    // convert to plain function pointers and find the object again through ctx. Any record built
    // here is valid only while this CallerChannel lives.
    dvx_com_rawphys_t record() {
        dvx_com_rawphys_t r{};
        r.context = this;
        r.send = [](void* ctx, const std::uint8_t* data, std::uint32_t length) {
            auto* self = static_cast<CallerChannel*>(ctx);
            self->sent.emplace_back(data, data + length);
            return self->accept;
        };
        r.interrupt = [](void* ctx) { ++static_cast<CallerChannel*>(ctx)->interrupts; };
        return r;
    }
};

} // namespace

// connect succeeds only when both send and interrupt are set. Each record missing one of them
// gives false and one error line, so two lines are expected.
TEST(PhysRawLayer, ConnectNeedsBothCallerFunctions) {
    CallerChannel caller;
    EXPECT_TRUE(PhysRawLayer(caller.record()).connect());

    dvxtest::LogCapture log;
    auto noSend = caller.record();
    noSend.send = nullptr;
    auto noInterrupt = caller.record();
    noInterrupt.interrupt = nullptr;
    EXPECT_FALSE(PhysRawLayer(noSend).connect());
    EXPECT_FALSE(PhysRawLayer(noInterrupt).connect());
    EXPECT_EQ(log.count("[ ERROR ] unable to open rawpyhs, callbacks not set"), 2);
}

// physSend appends the zero delimiter to the caller's vector in place, so 0x05 0x01 becomes 0x05
// 0x01 0x00. It then hands the whole frame to one send call. When send returns false, each attempt
// gives one receiver error and one log line.
TEST(PhysRawLayer, SendsWholeFramesAndReportsRefusedSends) {
    CallerChannel caller;
    PhysRawLayer channel(caller.record());
    dvxtest::PhysRecorder receiver;
    channel.setReceiver(&receiver);

    Bytes frame{0x05, 0x01};
    channel.physSend(&frame);
    EXPECT_EQ(frame, (Bytes{0x05, 0x01, 0x00}));
    ASSERT_EQ(caller.sent, std::vector<Bytes>{frame});
    EXPECT_TRUE(receiver.errors().empty());

    dvxtest::LogCapture log;
    caller.accept = false;
    Bytes again{0x07};
    channel.physSend(&again);
    channel.physSend(&again);
    EXPECT_EQ(receiver.errors().size(), 2u);
    EXPECT_EQ(log.count("[ ERROR ] unable to send data"), 2);
}

// Bytes that arrive before setReceiver are dropped, and an error() with no receiver reports
// nothing, so the later error list holds one entry. The frame then arrives in calls of 1, 5, 0
// (null pointer) and 2 bytes and comes out as one frame.
TEST(PhysRawLayer, DeliversReceivedBytesErrorsAndInterrupts) {
    CallerChannel caller;
    PhysRawLayer channel(caller.record());
    const Bytes early{0x09, 0x00};
    channel.receiving(early.data(), early.size()); // no receiver yet: dropped
    channel.error();

    dvxtest::PhysRecorder receiver;
    channel.setReceiver(&receiver);
    const Bytes bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00};
    channel.receiving(bytes.data(), 1);
    channel.receiving(bytes.data() + 1, 5);
    channel.receiving(nullptr, 0);
    channel.receiving(bytes.data() + 6, 2);
    EXPECT_EQ(receiver.frames(), (std::vector<Bytes>{{1, 2, 3, 4, 5, 6, 7}}));

    channel.error();
    EXPECT_EQ(receiver.errors(), std::vector<PhysReceiver::ErrorType>{PhysReceiver::ERROR_CHANNEL});
    channel.interrupt();
    EXPECT_EQ(caller.interrupts, 1);
}
