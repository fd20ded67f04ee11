#include "support/LogCapture.h"
#include "support/NetWire.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace nettest;
using dvx::com::irbt::NetLayer;

namespace {

// Answers every BUFFER command of side 0 the way an accepting device does: acknowledge, then [0, 128].
std::vector<NetFrame> acceptBufferCommands(int from, const NetFrame& frame) {
    if (from != 0 || !frame.isTypeCmd()) {
        return {};
    }
    return {makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}),
            makeFrame(NetFrame::CMD, 0, {NetFrame::CMD_ANSWER, NetFrame::CMD_ACCEPTED})};
}

std::size_t largestDataPayload(const std::vector<Sent>& sent, std::size_t from) {
    std::size_t largest = 0;
    for (std::size_t i = from; i < sent.size(); ++i) {
        if (sent[i].frame.isTypeDat()) {
            largest = std::max(largest, sent[i].frame.getPayload().size());
        }
    }
    return largest;
}

} // namespace

TEST(NetLayer, DeliversEveryMessageSizeForEveryBufferSize) {
    // A fresh pair for every frame size: answers to commands are all alike, and an answer arriving where a
    // copy of the previous one could arrive is taken for that copy, so the sizes are not negotiated one after
    // another.
    for (int code = 0; code <= 5; ++code) {
        SCOPED_TRACE("buffer code " + std::to_string(code));
        PairRig rig;
        rig.wire.setResponder(acceptBufferCommands);
        // The command frame is answered by the responder; the second net layer does not serve commands.
        rig.wire.setFilter([](int from, const NetFrame& frame) {
            return Decision{from == 0 && frame.isTypeCmd() ? Fault::Drop : Fault::Deliver};
        });
        int sended = 0;
        int received = 0;
        const auto buffer = static_cast<NetFrame::BufferSize>(code);
        const std::size_t s = NetFrame::getBufferSize(buffer);
        if (code > 0) {
            rig.a.setBuffer(buffer);
            ASSERT_TRUE(rig.aEvents.waitFor(Recorder::CmdSuccess)) << "buffer code " << code;
        }
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, s, s + 1, 17 * s}) {
            const std::size_t sentBefore = rig.wire.sent(0).size();
            const Bytes bytes = pattern(size, static_cast<unsigned>(code));
            ASSERT_TRUE(rig.a.netSend(message(rig.a, bytes)));
            ASSERT_TRUE(rig.aEvents.waitFor(Recorder::Sended, ++sended))
                << "size " << size << ", code " << code;
            if (size == 0) {
                continue; // no frame at all
            }
            const auto got = rig.bEvents.waitFor(Recorder::Received, ++received);
            ASSERT_TRUE(got) << "size " << size << ", code " << code;
            EXPECT_EQ(got->data, bytes) << "size " << size << ", code " << code;
            EXPECT_EQ(largestDataPayload(rig.wire.sent(0), sentBefore), std::min(size, s));
        }
        EXPECT_EQ(rig.bEvents.count(Recorder::Received), received)
            << "the empty messages put nothing on the wire";
        EXPECT_EQ(rig.aEvents.count(Recorder::Error) + rig.bEvents.count(Recorder::Error), 0);
        EXPECT_EQ(rig.aEvents.count(Recorder::CmdError), 0);
    }
}

TEST(NetLayer, MessagesSurviveDroppedDuplicatedCorruptedAndDelayedFrames) {
    PairRig rig;
    // Faults by the position of a data frame or acknowledge among those one side sent (repeats counted), in
    // both directions. The acknowledge of a message's last frame is left alone: its loss makes the sender
    // repeat a frame the receiver has already delivered.
    const std::map<int, Decision> dataFaults{
        {2, {Fault::Drop}}, {4, {Fault::Duplicate}}, {6, {Fault::Corrupt}}, {8, {Fault::Delay, 100}}};
    const std::map<int, Decision> ackFaults{
        {9, {Fault::Drop}}, {11, {Fault::Duplicate}}, {13, {Fault::Corrupt}}, {15, {Fault::Delay, 100}}};
    int dataFrames[2] = {0, 0};
    int acks[2] = {0, 0};
    rig.wire.setFilter([&](int from, const NetFrame& frame) -> Decision {
        const bool data = frame.isTypeDat();
        const auto& faults = data ? dataFaults : ackFaults;
        const auto fault = faults.find(++(data ? dataFrames : acks)[from]);
        return fault == faults.end() ? Decision{} : fault->second;
    });
    const Bytes request = pattern(20 * 128 + 5, 3);
    const Bytes answer = pattern(19 * 128 + 77, 4);
    ASSERT_TRUE(rig.a.netSend(message(rig.a, request)));
    ASSERT_TRUE(rig.aEvents.waitFor(Recorder::Sended, 1, 15000ms));
    const auto gotRequest = rig.bEvents.waitFor(Recorder::Received);
    ASSERT_TRUE(gotRequest);
    EXPECT_EQ(gotRequest->data, request);

    ASSERT_TRUE(rig.b.netSend(message(rig.b, answer)));
    ASSERT_TRUE(rig.bEvents.waitFor(Recorder::Sended, 1, 15000ms));
    const auto gotAnswer = rig.aEvents.waitFor(Recorder::Received);
    ASSERT_TRUE(gotAnswer);
    EXPECT_EQ(gotAnswer->data, answer);

    EXPECT_EQ(rig.aEvents.count(Recorder::Error) + rig.bEvents.count(Recorder::Error), 0);
    EXPECT_EQ(rig.aEvents.count(Recorder::Received) + rig.bEvents.count(Recorder::Received), 2);
    for (int side = 0; side < 2; ++side) {
        const auto sent = rig.wire.sent(side);
        const auto data =
            std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.frame.isTypeDat(); });
        EXPECT_GE(data, 21 + 2) << "side " << side << " repeated the frames that were lost or damaged";
    }
}

TEST(NetLayer, UnacknowledgedFrameIsRetriedWithDoublingPauses) {
    const long ackWait = NetLayer::ackTimeout(2 + 128);
    ASSERT_EQ(ackWait, 163);
    for (const uint8_t retry : {uint8_t{0}, uint8_t{2}}) {
        PeerRig rig;
        ASSERT_TRUE(rig.send(pattern(128), retry));
        const auto error = rig.events.waitFor(Recorder::Error, 1, 5000ms);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, NetReceiver::ERROR_SENDING);
        const auto attempts = rig.wire.sent(0);
        ASSERT_EQ(attempts.size(), retry + 1u) << "retry " << int{retry};
        long pause = 400;
        for (std::size_t i = 1; i < attempts.size(); ++i, pause *= 2) {
            EXPECT_EQ(attempts[i].frame, attempts[0].frame);
            const long gap = msBetween(attempts[i - 1].at, attempts[i].at);
            EXPECT_GE(gap, ackWait + pause);
            EXPECT_LT(gap, ackWait + pause + 150);
        }
        const long lastWait = msBetween(attempts.back().at, error->at);
        EXPECT_GE(lastWait, ackWait) << "no pause after the last attempt";
        EXPECT_LT(lastWait, ackWait + 150);
        EXPECT_EQ(rig.events.count(Recorder::Sended), 0);
    }
    EXPECT_EQ(NetLayer::ackTimeout(3), 150);
    EXPECT_EQ(NetLayer::ackTimeout(514), 201);
    EXPECT_EQ(NetLayer::ackTimeout(4098), 559);
}

TEST(NetLayer, RefusingAcknowledgesFailTheAttemptAtOnce) {
    struct Case {
        const char* name;
        uint8_t code;
        uint8_t seq;
        const char* logLine;
    };
    const Case cases[] = {
        {"NACK", NetFrame::ACK_NACK, 0, nullptr},
        {"ACK of another frame", NetFrame::ACK_ACK, 1, "[ net rx ] [ ACK wrong seqnumber 1 != 0 ]"},
        {"SEQNUM", NetFrame::ACK_SEQNUM, 0, nullptr}};
    for (const Case& c : cases) {
        dvxtest::LogCapture log;
        PeerRig rig;
        // The wire answers at once: buffer commands are accepted, data frames refused. A 4096-byte frame
        // waits 559 ms for its acknowledge, so an attempt that waited for it stands far apart from one that
        // did not.
        rig.wire.setResponder([&c](int from, const NetFrame& frame) {
            return from == 0 && frame.isTypeDat()
                       ? std::vector<NetFrame>{makeFrame(NetFrame::ACK, c.seq, {c.code})}
                       : acceptBufferCommands(from, frame);
        });
        rig.net.setBuffer(NetFrame::BUFFER_4096);
        ASSERT_TRUE(rig.events.waitFor(Recorder::CmdSuccess)) << c.name;
        ASSERT_TRUE(rig.send(pattern(4096), 1));
        const auto error = rig.events.waitFor(Recorder::Error);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, NetReceiver::ERROR_SENDING);
        std::vector<Sent> attempts;
        for (const Sent& s : rig.wire.sent(0)) {
            if (s.frame.isTypeDat()) {
                attempts.push_back(s);
            }
        }
        ASSERT_EQ(attempts.size(), 2u) << c.name;
        const long gap = msBetween(attempts[0].at, attempts[1].at);
        EXPECT_GE(gap, 400) << c.name;
        EXPECT_LT(gap, 400 + 300) << c.name << ": the attempt must not wait for its time-out";
        if (c.logLine != nullptr) {
            EXPECT_EQ(log.count(c.logLine), 2) << log.text();
        }
    }
}

TEST(NetLayer, InterruptBitFromThePeerEndsTheMessage) {
    PeerRig rig;
    ASSERT_TRUE(rig.send(pattern(300)));
    const auto first = rig.peer.next();
    ASSERT_TRUE(first);
    rig.peerAck(0, NetFrame::ACK_ACK, true);
    const auto error = rig.events.waitFor(Recorder::Error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NetReceiver::ERROR_SENDING);
    // The first frame may still be repeated (the acknowledge may come after its wait), the others never go.
    while (const auto later = rig.peer.next(300ms)) {
        EXPECT_EQ(later->frame, first->frame) << "the remaining frames are not sent";
    }
}

TEST(NetLayer, RepeatedFragmentIsAcknowledgedAgainAndNotAppended) {
    dvxtest::LogCapture log;
    PeerRig rig;
    const NetFrame first = makeFrame(NetFrame::DAT, 0, {'A', 'B'}, true);
    for (int i = 0; i < 2; ++i) {
        rig.peerSend(first);
        const auto ack = rig.peer.next();
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    }
    rig.peerSend(makeFrame(NetFrame::DAT, 1, {'C'}));
    const auto got = rig.events.waitFor(Recorder::Received);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, (Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(rig.events.count(Recorder::ReceiveStarted), 1);
    EXPECT_EQ(log.count("[ net rx ] [ Duplicat, ignoring ]"), 1);
    ASSERT_TRUE(rig.peer.next()); // our acknowledge of the last fragment

    // Sequence numbers restart with every message, and a peer sends only answers: the same single frame again
    // before our next request went out is its copy, acknowledged and not delivered, however soon it comes;
    // after the request it may be the answer, and it is delivered marked as a possible copy.
    const NetFrame single = makeFrame(NetFrame::DAT, 0, {'X'});
    for (int i = 0; i < 2; ++i) {
        rig.peerSend(single);
        const auto ack = rig.peer.next();
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    }
    ASSERT_TRUE(rig.events.waitFor(Recorder::Received, 2));
    ASSERT_TRUE(rig.send({'R'}));
    ASSERT_TRUE(rig.takeAndAck());
    EXPECT_EQ(rig.events.count(Recorder::Received), 2);
    rig.peerSend(single);
    ASSERT_TRUE(rig.peer.next());
    ASSERT_TRUE(rig.events.waitFor(Recorder::Received, 3));
    EXPECT_EQ(rig.events.all().back().data, Bytes{'X'});
    EXPECT_EQ(rig.events.count(Recorder::PossibleRepeat), 1);
    EXPECT_EQ(rig.events.count(Recorder::Error), 0);
}

// The peer missed our acknowledge of its one-frame answer and sends it again, in the slot of its second
// attempt, by then after our next request: the copy is acknowledged again and reported marked as a possible
// copy (a prompt peer's new answer with the same bytes arrives there too), never as a plain message.
TEST(NetLayer, LostAcknowledgeOfAnAnswerIsReportedAsAPossibleCopy) {
    PeerRig rig;
    const NetFrame first = makeFrame(NetFrame::DAT, 0, {'A', '1'});
    ASSERT_TRUE(rig.send({'R', '1'}));
    ASSERT_TRUE(rig.takeAndAck());
    rig.peerSend(first);
    const auto firstSent = Clock::now();
    ASSERT_TRUE(rig.peer.next()); // our acknowledge, lost for the peer
    ASSERT_TRUE(rig.events.waitFor(Recorder::Received));

    ASSERT_TRUE(rig.send({'R', '2'}));
    ASSERT_TRUE(rig.takeAndAck());
    // The copy leaves after the peer's acknowledge wait and its first pause.
    std::this_thread::sleep_until(firstSent + std::chrono::milliseconds(NetLayer::ackTimeout(4) + 400));
    rig.peerSend(first);
    const auto ack = rig.peer.next();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    ASSERT_TRUE(rig.events.waitFor(Recorder::PossibleRepeat));
    rig.peerSend(makeFrame(NetFrame::DAT, 0, {'A', '2'}));
    ASSERT_TRUE(rig.events.waitFor(Recorder::Received, 3));
    // In order: the first answer, the marked copy, the second answer unmarked.
    std::vector<std::pair<Recorder::Kind, Bytes>> seen;
    for (const auto& e : rig.events.all()) {
        if (e.kind == Recorder::Received || e.kind == Recorder::PossibleRepeat) {
            seen.emplace_back(e.kind, e.data);
        }
    }
    const std::vector<std::pair<Recorder::Kind, Bytes>> expected{{Recorder::Received, {'A', '1'}},
                                                                 {Recorder::PossibleRepeat, {}},
                                                                 {Recorder::Received, {'A', '1'}},
                                                                 {Recorder::Received, {'A', '2'}}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rig.events.count(Recorder::Error), 0);
}

// A prompt peer answers requests alike, each answer in good time for its acknowledge: every answer is
// delivered (marked as a possible copy, for the layer above to decide), none is dropped.
TEST(NetLayer, EqualAnswersAreNeverDropped) {
    PeerRig rig;
    const NetFrame answer = makeFrame(NetFrame::DAT, 0, {0xC3});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.send({'W', static_cast<uint8_t>('0' + i)}));
        ASSERT_TRUE(rig.takeAndAck());
        rig.peerSend(answer);
        ASSERT_TRUE(rig.peer.next());
        ASSERT_TRUE(rig.events.waitFor(Recorder::Received, i + 1));
    }
    EXPECT_EQ(rig.events.count(Recorder::PossibleRepeat), 2);
    EXPECT_EQ(rig.events.count(Recorder::Error), 0);
}

// The peer's acknowledge of our request's last frame is lost, but its answer follows: the answer stands for
// that acknowledge, the request counts as sent before the answer begins, and the request is not sent again.
TEST(NetLayer, AnswerStandsForALostAcknowledgeOfTheRequest) {
    for (const std::size_t size : {std::size_t{5}, std::size_t{200}}) {
        SCOPED_TRACE("request of " + std::to_string(size) + " bytes");
        PeerRig rig;
        ASSERT_TRUE(rig.send(pattern(size)));
        auto frame = rig.peer.nextNonAck();
        while (frame && frame->frame.isFragmented()) {
            rig.peerAck(frame->frame.getSeqNumber());
            frame = rig.peer.nextNonAck();
        }
        ASSERT_TRUE(frame); // the last frame: its acknowledge never arrives
        rig.peerSend(makeFrame(NetFrame::DAT, 0, {'O', 'K'}));
        const auto got = rig.events.waitFor(Recorder::Received);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->data, (Bytes{'O', 'K'}));
        const auto sended = rig.events.waitFor(Recorder::Sended);
        const auto started = rig.events.waitFor(Recorder::ReceiveStarted);
        ASSERT_TRUE(sended && started);
        EXPECT_LE(sended->at, started->at);
        std::this_thread::sleep_for(std::chrono::milliseconds(NetLayer::ackTimeout(size + 2) + 500));
        const auto sent = rig.wire.sent(0);
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.frame.isTypeDat(); }),
                  size > 128 ? 2 : 1);
        EXPECT_EQ(rig.events.count(Recorder::Error), 0);
    }
}

// A device acknowledges the request and begins its answer at once; the adapter hands both frames over in
// one read, so they reach the net layer back to back on the channel's thread. Neither may be lost: every
// answer arrives without the device having to repeat it, equal answers included.
TEST(NetLayer, AcknowledgeAndAnswerArrivingTogetherAreBothTaken) {
    PeerRig rig;
    const std::vector<Bytes> answers{{0xC3}, {0xC3}, {0xAC, 'f', 'f'}, {0xC3}, {0xC2}};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("exchange " + std::to_string(i + 1));
        ASSERT_TRUE(rig.send({'R', static_cast<uint8_t>(i)}));
        const auto request = rig.peer.nextNonAck();
        ASSERT_TRUE(request);
        Bytes ack = wireForm(makeFrame(NetFrame::ACK, request->frame.getSeqNumber(), {NetFrame::ACK_ACK}));
        Bytes answer = wireForm(makeFrame(NetFrame::DAT, 0, answers[i]));
        rig.net.onLinkReceived(&ack);
        rig.net.onLinkReceived(&answer);
        const auto got = rig.events.waitFor(Recorder::Received, static_cast<int>(i + 1));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->data, answers[i]);
        ASSERT_TRUE(rig.events.waitFor(Recorder::Sended, static_cast<int>(i + 1)));
        // Our acknowledge of the answer.
        const auto acknowledged = rig.peer.next();
        ASSERT_TRUE(acknowledged);
        EXPECT_EQ(acknowledged->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    }
    const auto sent = rig.wire.sent(0);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.frame.isTypeDat(); }),
              static_cast<long>(answers.size()))
        << "no request sent twice";
    EXPECT_EQ(rig.events.count(Recorder::Error), 0);
}

TEST(NetLayer, OrderErrorsRefuseWithSeqnumAndEndTheMessage) {
    struct Case {
        const char* name;
        std::vector<NetFrame> frames; // the last one is refused
    };
    const Case cases[] = {
        {"first frame not 0", {makeFrame(NetFrame::DAT, 3, {1})}},
        {"repeat with other content",
         {makeFrame(NetFrame::DAT, 0, {1}, true), makeFrame(NetFrame::DAT, 0, {2}, true)}},
        {"gap in the sequence", {makeFrame(NetFrame::DAT, 0, {1}, true), makeFrame(NetFrame::DAT, 2, {2})}},
    };
    for (const Case& c : cases) {
        PeerRig rig;
        std::optional<Sent> refusal;
        for (const NetFrame& frame : c.frames) {
            rig.peerSend(frame);
            refusal = rig.peer.next();
            ASSERT_TRUE(refusal) << c.name;
        }
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->frame, makeFrame(NetFrame::ACK, c.frames.back().getSeqNumber(),
                                            {NetFrame::ACK_SEQNUM}, false, true))
            << c.name;
        const auto error = rig.events.waitFor(Recorder::Error);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, NetReceiver::ERROR_RECEIVING);

        // The collected fragments are gone: a new message starts cleanly.
        rig.peerSend(makeFrame(NetFrame::DAT, 0, {9}));
        const auto got = rig.events.waitFor(Recorder::Received);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->data, Bytes{9}) << c.name;
    }
}

// After a message whose reception broke off, the peer may go on with it (our refusal may be lost); a frame of
// it whose sequence number wrapped to 0 would begin what looks like a new message. The message that begins
// next is therefore reported as a possible remainder, once; messages after a complete one are not.
TEST(NetLayer, MessageAfterABrokenOneIsMarkedAsAPossibleRemainder) {
    constexpr auto STARTED = Recorder::ReceiveStarted;
    constexpr auto MARKED = Recorder::PossibleRemainder;
    struct Case {
        const char* name;
        std::vector<NetFrame> before; // the peer's frames before two two-frame messages
        std::vector<Recorder::Kind> expected;
    };
    const Case cases[] = {
        {"complete message", {makeFrame(NetFrame::DAT, 0, {1})}, {STARTED, STARTED, STARTED}},
        {"gap in the sequence",
         {makeFrame(NetFrame::DAT, 0, {1}, true), makeFrame(NetFrame::DAT, 2, {2})},
         {STARTED, MARKED, STARTED, STARTED}},
        {"stray fragment", {makeFrame(NetFrame::DAT, 5, {1})}, {MARKED, STARTED, STARTED}},
        {"repeat with other content",
         {makeFrame(NetFrame::DAT, 0, {1}, true), makeFrame(NetFrame::DAT, 0, {2}, true)},
         {STARTED, MARKED, STARTED, STARTED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerRig rig;
        for (const NetFrame& frame : c.before) {
            rig.peerSend(frame);
            ASSERT_TRUE(rig.peer.next());
        }
        const int delivered = rig.events.count(Recorder::Received);
        for (const uint8_t content : {7, 8}) {
            rig.peerSend(makeFrame(NetFrame::DAT, 0, {content, 0}, true));
            ASSERT_TRUE(rig.peer.next());
            rig.peerSend(makeFrame(NetFrame::DAT, 1, {content, 1}));
            ASSERT_TRUE(rig.peer.next());
        }
        ASSERT_TRUE(rig.events.waitFor(Recorder::Received, delivered + 2));
        // Both messages are delivered; only the first after the break is marked, before it begins.
        std::vector<Recorder::Kind> seen;
        for (const auto& e : rig.events.all()) {
            if (e.kind == MARKED || e.kind == STARTED) {
                seen.push_back(e.kind);
            }
        }
        EXPECT_EQ(seen, c.expected);
    }
}

// 17 fragments: the 17th has the sequence number 0 again, like the first frame of a message. While the peer
// has another answer to send after this one, a 17th arriving as late as the peer may have given up the
// message and begun that next answer (three attempts of a frame, counted from the fragment before the last)
// is refused and the message ends with a receive error, so that two messages are never joined into one.
// Sooner, or with nothing else to send, it can only continue the message.
TEST(NetLayer, WrappedSequenceNumberLateAsAGiveUpIsRefused) {
    struct Case {
        const char* name;
        unsigned answersOwed;
        bool late;
        bool refused;
    };
    const Case cases[] = {{"prompt, another answer owed", 1, false, false},
                          {"late, another answer owed", 1, true, true},
                          {"late, nothing else owed", 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerRig rig;
        rig.net.setAnswersOwed(c.answersOwed);
        for (uint8_t seq = 0; seq < 16; ++seq) {
            rig.peerSend(makeFrame(NetFrame::DAT, seq, {seq}, true));
            ASSERT_TRUE(rig.peer.next());
        }
        if (c.late) {
            std::this_thread::sleep_for(std::chrono::milliseconds(NetLayer::PEER_GIVE_UP_MS));
        }
        rig.peerSend(makeFrame(NetFrame::DAT, 0, {16}));
        const auto answer = rig.peer.next();
        ASSERT_TRUE(answer);
        if (c.refused) {
            EXPECT_EQ(answer->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_SEQNUM}, false, true));
            const auto error = rig.events.waitFor(Recorder::Error);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, NetReceiver::ERROR_RECEIVING);
            EXPECT_EQ(rig.events.count(Recorder::Received), 0);
        } else {
            EXPECT_EQ(answer->frame, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
            const auto got = rig.events.waitFor(Recorder::Received);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->data.size(), 17u);
            EXPECT_EQ(rig.events.count(Recorder::Error), 0);
        }
    }
}

TEST(NetLayer, HeaderErrorsAreAnsweredAndTheMessageContinues) {
    struct Case {
        const char* name;
        uint8_t header0;
        uint8_t header1;
        uint8_t code;
    };
    const Case cases[] = {{"addressed", 0x01, 0x02, NetFrame::ACK_ADDRESS},
                          {"version", 0x41, 0x00, NetFrame::ACK_VERSION},
                          {"reserved", 0x01, 0x08, NetFrame::ACK_RESERVED},
                          {"addressed before version", 0x41, 0x0A, NetFrame::ACK_ADDRESS}};
    for (const Case& c : cases) {
        PeerRig rig;
        rig.peerSend(makeFrame(NetFrame::DAT, 0, {'A'}, true));
        ASSERT_TRUE(rig.peer.next());
        rig.wire.sendRaw(1, {c.header0, c.header1, 'Z'});
        const auto answer = rig.peer.next();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->frame, makeFrame(NetFrame::ACK, 1, {c.code}, false, true)) << c.name;
        rig.peerSend(makeFrame(NetFrame::DAT, 1, {'B'}));
        const auto got = rig.events.waitFor(Recorder::Received);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->data, (Bytes{'A', 'B'})) << c.name;
        EXPECT_EQ(rig.events.count(Recorder::Error), 0) << c.name;
    }
}

TEST(NetLayer, UndefinedFrameTypeIsAnsweredWithTypeCode) {
    PeerRig rig;
    rig.wire.sendRaw(1, {0x35, 0x00, 0x01});
    const auto answer = rig.peer.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->frame, makeFrame(NetFrame::ACK, 5, {NetFrame::ACK_TYPE}));
    EXPECT_TRUE(rig.events.all().empty());
}

TEST(NetLayer, FragmentGapOfThreeSecondsEndsTheMessage) {
    PeerRig rig;
    rig.peerSend(makeFrame(NetFrame::DAT, 0, {'A'}, true));
    const auto ack = rig.peer.next();
    ASSERT_TRUE(ack);
    const auto error = rig.events.waitFor(Recorder::Error, 1, 5000ms);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NetReceiver::ERROR_RECEIVING);
    // Measured from the moment the net layer sent its acknowledge, which it does before it starts waiting;
    // the peer may take the acknowledge off the wire later.
    const auto sent = rig.wire.sent(0);
    ASSERT_FALSE(sent.empty());
    const long gap = msBetween(sent.front().at, error->at);
    EXPECT_GE(gap, 2990);
    EXPECT_LT(gap, 3300);
    // The list was emptied: the next fragment of the old message is out of order.
    rig.peerSend(makeFrame(NetFrame::DAT, 1, {'B'}));
    const auto refusal = rig.peer.next();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->frame.getPayload(), Bytes{NetFrame::ACK_SEQNUM});
}

TEST(NetLayer, OversizedMessageIsRefusedAndForgotten) {
    PeerRig rig(300);
    for (uint8_t seq = 0; seq < 3; ++seq) {
        rig.peerSend(makeFrame(NetFrame::DAT, seq, pattern(128), true));
        ASSERT_TRUE(rig.peer.next());
    }
    const auto error = rig.events.waitFor(Recorder::Error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NetReceiver::ERROR_RECEIVING);
    const auto frames = rig.wire.sent(0);
    EXPECT_EQ(frames.back().frame, makeFrame(NetFrame::ACK, 2, {NetFrame::ACK_SEQNUM}, false, true));

    rig.peerSend(makeFrame(NetFrame::DAT, 0, pattern(128), true));
    ASSERT_TRUE(rig.peer.next());
    rig.peerSend(makeFrame(NetFrame::DAT, 1, pattern(172)));
    const auto got = rig.events.waitFor(Recorder::Received);
    ASSERT_TRUE(got) << "a message of exactly the limit is accepted";
    EXPECT_EQ(got->data.size(), 300u);
}

TEST(NetLayer, CountsPayloadBytesOfTheExchangeUnderWay) {
    PeerRig rig;
    ASSERT_TRUE(rig.send(pattern(300)));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.takeAndAck());
    }
    ASSERT_TRUE(rig.events.waitFor(Recorder::Sended));
    rig.peerSend(makeFrame(NetFrame::DAT, 0, pattern(200)));
    ASSERT_TRUE(rig.events.waitFor(Recorder::Received));
    unsigned sent = 0;
    unsigned received = 0;
    rig.net.getByteCount(&sent, &received);
    EXPECT_EQ(sent, 300u);
    EXPECT_EQ(received, 200u);

    ASSERT_TRUE(rig.send({1}));
    ASSERT_TRUE(rig.takeAndAck());
    ASSERT_TRUE(rig.events.waitFor(Recorder::Sended, 2));
    rig.net.getByteCount(&sent, &received);
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(received, 0u) << "both counters restart with a new message";
}

TEST(NetLayer, LinkErrorsAndShortFrames) {
    PeerRig rig;
    rig.net.onLinkError(LinkReceiver::ERROR_NONE);
    rig.net.onLinkError(LinkReceiver::ERROR_CRC);
    rig.net.onLinkError(LinkReceiver::ERROR_COBS);
    rig.wire.sendRaw(1, {0x00, 0x00});
    EXPECT_FALSE(rig.peer.next(200ms)) << "an undecodable frame is not answered";
    EXPECT_TRUE(rig.events.all().empty());
    rig.net.onLinkError(LinkReceiver::ERROR_PHYS);
    const auto error = rig.events.waitFor(Recorder::Error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NetReceiver::ERROR_CONNECTION);
}

TEST(NetLayer, SecondPendingMessageIsRefused) {
    PeerRig rig;
    EXPECT_TRUE(rig.send({1}, 0));
    ASSERT_TRUE(rig.peer.next()); // the sending thread has taken the first message
    EXPECT_TRUE(rig.send({2}, 0)) << "the slot is free again while the first is transmitted";
    EXPECT_FALSE(rig.send({3}, 0));
    ASSERT_TRUE(rig.events.waitFor(Recorder::Error, 2));
    const auto second = rig.wire.sent(0).back().frame;
    EXPECT_EQ(second.getPayload(), Bytes{2});
}

TEST(NetLayer, InterruptEndsBlockedThreadsPromptlyAndSilently) {
    PeerRig rig;
    ASSERT_TRUE(rig.send(pattern(10)));                     // sending thread: waits for acknowledges
    rig.peerSend(makeFrame(NetFrame::DAT, 0, {'A'}, true)); // receiving thread: mid-message
    rig.net.setBuffer(NetFrame::BUFFER_4096);               // commanding thread: transmitting
    ASSERT_TRUE(rig.peer.next());
    std::this_thread::sleep_for(50ms);
    const std::size_t before = rig.events.all().size();
    const auto start = Clock::now();
    rig.net.interrupt();
    EXPECT_LT(msBetween(start, Clock::now()), 200);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.events.all().size(), before);
}

// A message of 17 frames (sequence numbers 0..15, 0) breaks off at its 16th frame: the peer holds fragments
// 0..15, perhaps, and expects sequence number 0 next. The next message's first frame (sequence number 0) goes
// out only once the peer's time between fragments has run out, so that the peer cannot take it for the last
// fragment of the broken one. A message broken off elsewhere is followed at once.
TEST(NetLayer, MessageAfterOneBrokenOffBeforeAWrappedFragmentWaitsForThePeerToDropIt) {
    for (const bool atTheWrap : {true, false}) {
        SCOPED_TRACE(atTheWrap ? "broken off at the 16th frame" : "broken off at the 3rd frame");
        PeerRig rig;
        const std::size_t acknowledged = atTheWrap ? 15 : 2;
        ASSERT_TRUE(rig.send(pattern(16 * 128 + 10)));
        for (std::size_t i = 0; i < acknowledged; ++i) {
            ASSERT_TRUE(rig.takeAndAck()) << "frame " << i;
        }
        const auto error = rig.events.waitFor(Recorder::Error, 1, 10000ms);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, NetReceiver::ERROR_SENDING);
        std::optional<Sent> lastAttempt;
        while (const auto attempt = rig.peer.nextNonAck(0ms)) {
            lastAttempt = attempt;
        }
        ASSERT_TRUE(lastAttempt);
        EXPECT_EQ(lastAttempt->frame.getSeqNumber(), acknowledged % 16);

        ASSERT_TRUE(rig.send(pattern(20)));
        const auto next = rig.takeAndAck(10000ms);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->frame.getSeqNumber(), 0);
        const long gap = msBetween(lastAttempt->at, next->at);
        if (atTheWrap) {
            EXPECT_GE(gap, NetLayer::FRAGMENT_TIMEOUT_MS);
        } else {
            EXPECT_LT(gap, NetLayer::FRAGMENT_TIMEOUT_MS);
        }
    }
}
