#include "support/NetWire.h"

#include <gtest/gtest.h>

using namespace nettest;
using dvx::com::irbt::NetLayer;

namespace {

const NetFrame answerAccepted = makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER, NetFrame::CMD_ACCEPTED});
const NetFrame answerRefused = makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER, 0});

// Acknowledges the frames of the net layer under test (side 0) on the wire itself, as soon as they are sent, as a
// device's receiving side does: a scripted peer on the test thread may miss the acknowledge time-out on a busy
// machine. Data frames are always acknowledged, command frames up to `commands` times.
Wire::Responder acknowledging(int commands = 1000) {
    auto left = std::make_shared<int>(commands);
    return [left](int from, const NetFrame& frame) -> std::vector<NetFrame> {
        if (from != 0 || frame.isTypeAck() || (frame.isTypeCmd() && (*left)-- <= 0)) {
            return {};
        }
        return {makeFrame(NetFrame::ACK, frame.getSeqNumber(), {NetFrame::ACK_ACK})};
    };
}

// Sends a frame of the peer and returns the net layer's next frame, its acknowledge, sending the frame again
// while none comes, as a device does.
std::optional<Sent> peerSendAcknowledged(PeerRig& rig, const NetFrame& frame) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        rig.peerSend(frame);
        if (auto ack = rig.peer.next(300ms)) {
            return ack;
        }
    }
    return std::nullopt;
}

// Takes the command frame of a setBuffer call (acknowledged by the wire).
void takeCommand(PeerRig& rig, uint8_t argument) {
    const auto command = rig.peer.nextNonAck();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->frame, makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_BUFFER, argument}));
}

// Sends a message of `size` bytes and returns the payload sizes of its data frames (acknowledged by the wire).
std::vector<std::size_t> framing(PeerRig& rig, std::size_t size, int sendedBefore) {
    EXPECT_TRUE(rig.send(pattern(size)));
    std::vector<std::size_t> sizes;
    std::size_t total = 0;
    int lastSeq = -1;
    while (total < size) {
        auto frame = rig.peer.nextNonAck();
        if (!frame) {
            ADD_FAILURE() << "missing data frame";
            break;
        }
        if (!frame->frame.isTypeDat() || frame->frame.getSeqNumber() == lastSeq) {
            continue; // repeats of an earlier command or data frame
        }
        lastSeq = frame->frame.getSeqNumber();
        sizes.push_back(frame->frame.getPayload().size());
        total += sizes.back();
    }
    EXPECT_TRUE(rig.events.waitFor(Recorder::Sended, sendedBefore + 1));
    return sizes;
}

} // namespace

TEST(NetLayerCommands, AcceptedBufferCommandChangesTheFrameSizeUntilReset) {
    PeerRig rig;
    rig.wire.setResponder(acknowledging());
    rig.net.setBuffer(NetFrame::BUFFER_4096);
    takeCommand(rig, 5);
    const auto ack = peerSendAcknowledged(rig, answerAccepted);
    ASSERT_TRUE(rig.events.waitFor(Recorder::CmdSuccess));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK})) << "the answer is acknowledged";

    EXPECT_EQ(framing(rig, 5000, 0), (std::vector<std::size_t>{4096, 904}));
    rig.net.resetDefaults();
    EXPECT_EQ(framing(rig, 200, 1), (std::vector<std::size_t>{128, 72}));
    EXPECT_EQ(rig.events.count(Recorder::CmdError), 0);
}

TEST(NetLayerCommands, FailedCommandsReportTheirKindAndKeepTheFrameSize) {
    struct Case {
        const char* name;
        int acknowledged; // attempts the peer acknowledges (it ignores the others)
        bool refuse;      // answer [0, 0] after the acknowledge
        int error;        // expected error kind
        long minimumMs;   // earliest outcome after the first attempt
        long maximumMs;   // with room for a busy machine, well below one more wait or attempt
    };
    const long ack = NetLayer::ackTimeout(4);
    const Case cases[] = {
        {"refused", 1, true, NetCmdReceiver::CMD_ERROR_REFUSED, 0, 500},
        {"never answered", 1, false, NetCmdReceiver::CMD_ERROR_TIMEOUT, 1000, 1500},
        {"never acknowledged", 0, false, NetCmdReceiver::CMD_ERROR_TRANSMISSION, 3 * ack + 400 + 800,
         3 * ack + 400 + 800 + 500},
    };
    for (const Case& c : cases) {
        PeerRig rig;
        rig.wire.setResponder(acknowledging(c.acknowledged));
        rig.net.setBuffer(NetFrame::BUFFER_2048);
        ASSERT_TRUE(rig.peer.next()) << c.name;
        if (c.refuse) {
            ASSERT_TRUE(peerSendAcknowledged(rig, answerRefused)) << c.name;
        }
        const auto error = rig.events.waitFor(Recorder::CmdError, 1, 5000ms);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.error) << c.name;
        // Measured from the moment the first attempt went onto the wire, where the product's waits begin.
        const long elapsed = msBetween(rig.wire.sent(0).front().at, error->at);
        EXPECT_GE(elapsed, c.minimumMs) << c.name;
        EXPECT_LT(elapsed, c.maximumMs) << c.name;
        const auto attempts = rig.wire.sent(0);
        const auto commands = std::count_if(attempts.begin(), attempts.end(),
                                            [](const Sent& s) { return s.frame.isTypeCmd(); });
        EXPECT_EQ(commands, c.acknowledged > 0 ? 1 : 3) << c.name;
        EXPECT_EQ(framing(rig, 129, 0), (std::vector<std::size_t>{128, 1})) << c.name;
    }
}

TEST(NetLayerCommands, PeerCommandsAndStrayAnswersDoNotTouchTheSlot) {
    PeerRig rig;
    rig.wire.setResponder(acknowledging());
    // An answer while nothing is outstanding is acknowledged and dropped.
    auto ack = peerSendAcknowledged(rig, answerAccepted);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));

    rig.net.setBuffer(NetFrame::BUFFER_256);
    takeCommand(rig, 1);
    // A command of the peer is acknowledged but not served.
    ack = peerSendAcknowledged(rig, makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_BAUD, 3}));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    // A command frame with a sequence number is refused.
    ack = peerSendAcknowledged(rig, makeFrame(NetFrame::CMD, 2, {NetFrame::CMD_ANSWER, 0}));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 2, {NetFrame::ACK_SEQNUM}, false, true));
    // A malformed answer is ignored.
    ASSERT_TRUE(peerSendAcknowledged(rig, makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER})));

    EXPECT_TRUE(peerSendAcknowledged(rig, answerAccepted));
    ASSERT_TRUE(rig.events.waitFor(Recorder::CmdSuccess));
    EXPECT_EQ(rig.events.count(Recorder::CmdError), 0);
    EXPECT_EQ(framing(rig, 257, 0), (std::vector<std::size_t>{256, 1}));
}

// The acknowledge of the command frame is lost but the answer arrives at once. The receiving thread must take
// the answer, and go on acknowledging, while the command waits for its acknowledge; the answer shows that the
// peer has the command, so it is not sent again (a repeat would draw a second answer).
TEST(NetLayerCommands, EarlyAnswerIsTakenWithoutStallingAndEndsTheRepeats) {
    PeerRig rig;
    rig.wire.setResponder(acknowledging(0));
    rig.net.setBuffer(NetFrame::BUFFER_1024);
    const auto first = rig.peer.next();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->frame.isTypeCmd());
    const auto answerAck = peerSendAcknowledged(rig, answerAccepted);
    ASSERT_TRUE(answerAck);
    EXPECT_EQ(answerAck->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    const auto success = rig.events.waitFor(Recorder::CmdSuccess);
    ASSERT_TRUE(success);
    EXPECT_EQ(rig.events.count(Recorder::CmdError), 0);
    const auto sent = rig.wire.sent(0);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.frame.isTypeCmd(); }), 1);
    EXPECT_EQ(framing(rig, 1025, 0), (std::vector<std::size_t>{1024, 1}));
}

// The answer arrives only in the pause after an attempt whose acknowledge was lost: the pause ends with it.
TEST(NetLayerCommands, AnswerInThePauseEndsItWithoutARepeat) {
    PeerRig rig;
    rig.wire.setResponder(acknowledging(0));
    rig.net.setBuffer(NetFrame::BUFFER_512);
    ASSERT_TRUE(rig.peer.next());
    // Due 100 ms into the 400 ms pause that follows the acknowledge time-out of the first attempt.
    const auto due = rig.wire.sent(0).front().at + std::chrono::milliseconds(NetLayer::ackTimeout(4) + 100);
    rig.wire.sendFrame(1, answerRefused, std::max(0L, msBetween(Clock::now(), due)));
    const auto error = rig.events.waitFor(Recorder::CmdError);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NetCmdReceiver::CMD_ERROR_REFUSED);
    const auto sent = rig.wire.sent(0);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.frame.isTypeCmd(); }), 1);
}

// The application layer takes its own lock in the outcome callbacks and holds it while it asks for the next
// size. The outcome of a late command must not deadlock with such a request.
TEST(NetLayerCommands, OutcomeCallbacksRunWithoutTheCommandLock) {
    struct LockingReceiver : Recorder {
        std::mutex lock;
        void onNetCommandError(CmdErrorType type) override {
            std::lock_guard<std::mutex> guard(lock);
            Recorder::onNetCommandError(type);
        }
    };
    Wire wire;
    FrameQueue peer;
    LockingReceiver up;
    NetLayer net(wire.end(0));
    wire.connect(0, &net);
    wire.connect(1, &peer);
    net.start(&up, &up);

    wire.setResponder(acknowledging()); // commands acknowledged, never answered
    net.setBuffer(NetFrame::BUFFER_4096);
    ASSERT_TRUE(peer.next());
    std::thread asker([&] {
        std::lock_guard<std::mutex> guard(up.lock);
        net.setBuffer(NetFrame::BUFFER_2048); // waits for the slot while holding the receiver's lock
    });
    const auto timeout = up.waitFor(Recorder::CmdError, 1, 3000ms);
    EXPECT_TRUE(timeout) << "deadlock between the outcome callback and the next request";
    const auto second = peer.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame.getPayload(), (Bytes{NetFrame::CMD_BUFFER, NetFrame::BUFFER_2048}));
    asker.join();
    net.interrupt();
    wire.stop();
}
