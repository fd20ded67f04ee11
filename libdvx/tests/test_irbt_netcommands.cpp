#include "support/NetWire.h"

#include <gtest/gtest.h>

using namespace nettest;
using dvx::com::irbt::NetLayer;

namespace {

const NetFrame answerAccepted = makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER, NetFrame::CMD_ACCEPTED});
const NetFrame answerRefused = makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER, 0});

// Takes the command frame of a setBuffer call and acknowledges it.
Sent takeCommand(PeerRig& rig, uint8_t argument) {
    auto command = rig.takeAndAck();
    EXPECT_TRUE(command);
    if (!command) {
        return {};
    }
    EXPECT_EQ(command->frame, makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_BUFFER, argument}));
    return *command;
}

// Sends a message of `size` bytes and returns the payload sizes of its data frames (all acknowledged).
std::vector<std::size_t> framing(PeerRig& rig, std::size_t size, int sendedBefore) {
    EXPECT_TRUE(rig.send(pattern(size)));
    std::vector<std::size_t> sizes;
    std::size_t total = 0;
    while (total < size) {
        auto frame = rig.peer.nextNonAck();
        if (!frame) {
            ADD_FAILURE() << "missing data frame";
            break;
        }
        if (!frame->frame.isTypeDat()) {
            continue; // repeats of an earlier command
        }
        rig.peerAck(frame->frame.getSeqNumber());
        sizes.push_back(frame->frame.getPayload().size());
        total += sizes.back();
    }
    EXPECT_TRUE(rig.events.waitFor(Recorder::Sended, sendedBefore + 1));
    return sizes;
}

} // namespace

TEST(NetLayerCommands, AcceptedBufferCommandChangesTheFrameSizeUntilReset) {
    PeerRig rig;
    rig.net.setBuffer(NetFrame::BUFFER_4096);
    takeCommand(rig, 5);
    rig.peerSend(answerAccepted);
    ASSERT_TRUE(rig.events.waitFor(Recorder::CmdSuccess));
    const auto ack = rig.peer.next();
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
        long maximumMs;
    };
    const long ack = NetLayer::ackTimeout(4);
    const Case cases[] = {
        {"refused", 1, true, NetCmdReceiver::CMD_ERROR_REFUSED, 0, 300},
        {"never answered", 1, false, NetCmdReceiver::CMD_ERROR_TIMEOUT, 1000, 1300},
        {"never acknowledged", 0, false, NetCmdReceiver::CMD_ERROR_TRANSMISSION, 3 * ack + 400 + 800,
         3 * ack + 400 + 800 + 300},
    };
    for (const Case& c : cases) {
        PeerRig rig;
        rig.net.setBuffer(NetFrame::BUFFER_2048);
        const auto first = rig.peer.next();
        ASSERT_TRUE(first) << c.name;
        if (c.acknowledged > 0) {
            rig.peerAck(0);
            if (c.refuse) {
                rig.peerSend(answerRefused);
            }
        }
        const auto error = rig.events.waitFor(Recorder::CmdError, 1, 5000ms);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.error) << c.name;
        const long elapsed = msBetween(first->at, error->at);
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
    // An answer while nothing is outstanding is acknowledged and dropped.
    rig.peerSend(answerAccepted);
    auto ack = rig.peer.next();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));

    rig.net.setBuffer(NetFrame::BUFFER_256);
    takeCommand(rig, 1);
    // A command of the peer is acknowledged but not served.
    rig.peerSend(makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_BAUD, 3}));
    ack = rig.peer.next();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    // A command frame with a sequence number is refused.
    rig.peerSend(makeFrame(NetFrame::CMD, 2, {NetFrame::CMD_ANSWER, 0}));
    ack = rig.peer.next();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 2, {NetFrame::ACK_SEQNUM}, false, true));
    // A malformed answer is ignored.
    rig.peerSend(makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER}));
    ASSERT_TRUE(rig.peer.next());

    rig.peerSend(answerAccepted);
    ASSERT_TRUE(rig.events.waitFor(Recorder::CmdSuccess));
    EXPECT_EQ(rig.events.count(Recorder::CmdError), 0);
    EXPECT_TRUE(rig.peer.next()); // acknowledge of the answer
    EXPECT_EQ(framing(rig, 257, 0), (std::vector<std::size_t>{256, 1}));
}

// The acknowledge of the command frame is lost but the answer arrives at once. The receiving thread must take
// the answer, and go on taking acknowledges, while the command is still being retried.
TEST(NetLayerCommands, EarlyAnswerDuringARetryIsTakenWithoutStalling) {
    PeerRig rig;
    rig.net.setBuffer(NetFrame::BUFFER_1024);
    const auto first = rig.peer.next();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->frame.isTypeCmd());
    rig.peerSend(answerAccepted);
    const auto answerAck = rig.peer.next();
    ASSERT_TRUE(answerAck);
    EXPECT_EQ(answerAck->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    takeCommand(rig, 3); // the retry, acknowledged this time
    const auto success = rig.events.waitFor(Recorder::CmdSuccess);
    ASSERT_TRUE(success);
    EXPECT_EQ(rig.events.count(Recorder::CmdError), 0);
    EXPECT_EQ(framing(rig, 1025, 0), (std::vector<std::size_t>{1024, 1}));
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

    net.setBuffer(NetFrame::BUFFER_4096);
    ASSERT_TRUE(peer.next());
    wire.sendFrame(1, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK})); // acknowledged, never answered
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
