// The application layer over the net layer on the in-memory wire, against a device played by the test: an
// answer with the bytes of the previous one is taken only when it is proven to be the request's own.
#include "com/irbt/AppLayer.h"
#include "support/NetWire.h"

#include <algorithm>
#include <deque>
#include <future>
#include <gtest/gtest.h>

using namespace nettest;
using dvx::com::irbt::AppFrame;
using dvx::com::irbt::AppLayer;
using dvx::com::irbt::NetLayer;

namespace {

struct NoCallback : DeviceComCallback {
    void onDeviceConnect(uint64_t) override {}
    void onDeviceDisconnect() override {}
    void onDeviceError(unsigned) override {}
};

const Bytes WRITTEN{0xC3};                          // true
const Bytes NOT_WRITTEN{0xC2};                      // false
const Bytes IDENTITY{0x94, 0x64, 0x03, 0x4D, 0x07}; // [100, 3, 77, 7]
const Bytes ID_REQUEST{0x91, 0xA2, 'i', 'd'};

// The device's ears: our requests and our acknowledges, apart.
class DeviceEars : public LinkReceiver {
public:
    void onLinkReceived(std::vector<uint8_t>* data) override {
        NetFrame frame;
        frame.load(*data);
        {
            std::lock_guard<std::mutex> lock(mutex);
            (frame.isTypeAck() ? acks : requests).push_back({Clock::now(), frame});
        }
        arrived.notify_all();
    }
    void onLinkError(ErrorType) override {}
    std::optional<Sent> next(bool ack, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        std::deque<Sent>& queue = ack ? acks : requests;
        if (!arrived.wait_for(lock, timeout, [&] { return !queue.empty(); })) {
            return std::nullopt;
        }
        Sent sent = queue.front();
        queue.pop_front();
        return sent;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Sent> acks;
    std::deque<Sent> requests;
};

struct AppRig {
    AppRig() : net(wire.end(0)), app(&callback, &net) {
        wire.connect(0, &net);
        wire.connect(1, &ears);
        wire.setSpacing(1, 20);
        net.start(&app, &app);
    }
    ~AppRig() {
        app.interrupt();
        net.interrupt();
        wire.stop();
    }
    std::future<std::unique_ptr<Bytes>> write(const std::string& path) {
        return std::async(std::launch::async, [this, path] { return app.send(AppFrame("w", path)); });
    }
    // The device takes the next request (a one-frame message) and acknowledges it.
    std::optional<Sent> takeRequest() {
        auto sent = ears.next(false, 3000ms);
        if (sent) {
            wire.sendFrame(1, makeFrame(NetFrame::ACK, sent->frame.getSeqNumber(), {NetFrame::ACK_ACK}));
        }
        return sent;
    }
    // The device sends a one-frame answer and, as a device does, sends it again until it is acknowledged.
    // Whether the acknowledge reached the device in time is its own business: it may send the frame once more
    // later.
    void answer(const Bytes& bytes) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            wire.sendFrame(1, makeFrame(NetFrame::DAT, 0, bytes));
            if (ears.next(true, 500ms)) {
                return;
            }
        }
        ADD_FAILURE() << "answer not acknowledged";
    }

    Wire wire;
    DeviceEars ears;
    NoCallback callback;
    NetLayer net;
    AppLayer app;
};

} // namespace

// Two writes: the device misses our acknowledge of the first answer and sends it again, later than its retry
// slots (it ran late), after it has the second request. Whether the second write's own answer has other
// bytes, the same bytes, or cannot be told apart from a copy in time, the copy is never its answer.
TEST(AppLayer, CopyOfThePreviousAnswerIsNeverTakenForTheNextOne) {
    enum Case { OTHER_ANSWER_FOLLOWS, SAME_BYTES_PROVEN, SAME_BYTES_UNPROVEN };
    for (const Case c : {OTHER_ANSWER_FOLLOWS, SAME_BYTES_PROVEN, SAME_BYTES_UNPROVEN}) {
        SCOPED_TRACE("case " + std::to_string(c));
        AppRig rig;
        auto first = rig.write("/sdcard/1");
        ASSERT_TRUE(rig.takeRequest());
        rig.answer(WRITTEN);
        const auto answered = Clock::now();
        const auto firstAnswer = first.get();
        ASSERT_TRUE(firstAnswer);
        EXPECT_EQ(*firstAnswer, WRITTEN);

        auto second = rig.write("/sdcard/2");
        const auto request = rig.takeRequest();
        ASSERT_TRUE(request);
        if (c == OTHER_ANSWER_FOLLOWS) {
            // Between the slots of the device's second and third attempt, by our clock.
            std::this_thread::sleep_until(answered + 1200ms);
            rig.answer(WRITTEN);
            rig.answer(NOT_WRITTEN);
        } else {
            rig.answer(WRITTEN); // the second write's own answer, or a copy: the same bytes
        }
        // An identity request decides. (A copy that a loaded machine moved into the device's retry slots is
        // dropped at once, without one.)
        const auto probe = rig.takeRequest();
        ASSERT_TRUE(probe || c == OTHER_ANSWER_FOLLOWS);
        if (probe) {
            EXPECT_EQ(probe->frame.getPayload(), ID_REQUEST);
            if (c == SAME_BYTES_UNPROVEN) {
                // The device could have given up a lost answer meanwhile.
                std::this_thread::sleep_until(request->at +
                                              std::chrono::milliseconds(AppLayer::PEER_GIVE_UP_MS));
            }
            rig.answer(IDENTITY);
        }
        const auto secondAnswer = second.get();
        switch (c) {
        case OTHER_ANSWER_FOLLOWS:
            ASSERT_TRUE(secondAnswer);
            EXPECT_EQ(*secondAnswer, NOT_WRITTEN);
            break;
        case SAME_BYTES_PROVEN:
            ASSERT_TRUE(secondAnswer);
            EXPECT_EQ(*secondAnswer, WRITTEN);
            break;
        case SAME_BYTES_UNPROVEN:
            EXPECT_FALSE(secondAnswer);
            break;
        }
    }
}

// A one-frame request whose acknowledge from the device is lost: the device has the request and answers it,
// which proves that it has it, so the request is not sent again. An answer with the bytes of the previous one
// proves nothing (it may be the device's copy of that one): the request goes again, and once it is
// acknowledged an identity request decides.
TEST(AppLayer, AnswerToAOneFrameRequestWithItsAcknowledgeLostIsTaken) {
    const Bytes content{0xA3, 'a', 'b', 'c'};
    for (const Bytes& answer : {content, WRITTEN}) {
        SCOPED_TRACE("answer of " + std::to_string(answer.size()) + " bytes");
        AppRig rig;
        auto first = rig.write("/sdcard/1");
        ASSERT_TRUE(rig.takeRequest());
        rig.answer(WRITTEN);
        ASSERT_TRUE(first.get());

        auto read = std::async(std::launch::async, [&] { return rig.app.send(AppFrame("r", "/sdcard/A")); });
        const auto request = rig.ears.next(false, 3000ms); // its acknowledge never reaches us
        ASSERT_TRUE(request);
        rig.answer(answer);
        if (answer == WRITTEN) {
            const auto repeat = rig.takeRequest();
            ASSERT_TRUE(repeat);
            EXPECT_EQ(repeat->frame.getPayload(), request->frame.getPayload());
            const auto probe = rig.takeRequest();
            ASSERT_TRUE(probe);
            EXPECT_EQ(probe->frame.getPayload(), ID_REQUEST);
            rig.answer(IDENTITY);
        }
        const auto got = read.get();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, answer);
        if (answer == content) {
            const auto sent = rig.wire.sent(0);
            EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                    [&](const Sent& s) {
                                        return s.frame.isTypeDat() &&
                                               s.frame.getPayload() == request->frame.getPayload();
                                    }),
                      1)
                << "sent again after the answer began";
        }
    }
}

// A write whose answer did not begin in time: the device still has it and answers it later, before anything
// sent after it. A read that follows first asks for the identity, so that the late answer (whenever it comes,
// however long after) is known for an earlier one; when it comes even after that identity request gave up,
// the read asks again, and takes only the answer that follows the identity.
TEST(AppLayer, LateAnswerOfAGivenUpRequestIsNeverTakenForTheNextOne) {
    const Bytes content{0xA3, 'a', 'b', 'c'};
    for (const bool afterTheFirstIdentity : {false, true}) {
        SCOPED_TRACE(afterTheFirstIdentity ? "after the first identity request gave up" : "in time");
        AppRig rig;
        auto write = rig.write("/sdcard/1");
        ASSERT_TRUE(rig.takeRequest());
        EXPECT_FALSE(write.get()); // no answer within two seconds

        auto read = std::async(std::launch::async, [&] { return rig.app.send(AppFrame("r", "/sdcard/A")); });
        const auto probe = rig.takeRequest();
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->frame.getPayload(), ID_REQUEST);
        if (afterTheFirstIdentity) {
            const auto again = rig.takeRequest(); // once the first one had no answer in time
            ASSERT_TRUE(again);
            EXPECT_EQ(again->frame.getPayload(), ID_REQUEST);
        }
        rig.answer(WRITTEN);  // the write's own answer, late
        rig.answer(IDENTITY); // (the answer to a second identity request is lost on the way)
        const auto request = rig.takeRequest();
        ASSERT_TRUE(request);
        EXPECT_NE(request->frame.getPayload(), ID_REQUEST);
        rig.answer(content);
        const auto got = read.get();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, content);
    }
}

// A write whose answer the device lost for good, after an identity was the last answer. The read that follows
// asks for the identity until an identity can no longer be the device's copy of the earlier one (it sends a
// message at most three times), which proves the write's answer gone; then the read goes out and takes its
// own answer. Later commands are not held up.
TEST(AppLayer, AnswerLostForGoodHoldsUpTheNextCommandForAFewIdentitiesOnly) {
    AppRig rig;
    auto id = std::async(std::launch::async, [&] { return rig.app.send(AppFrame("id")); });
    ASSERT_TRUE(rig.takeRequest());
    rig.answer(IDENTITY);
    ASSERT_TRUE(id.get());
    auto write = rig.write("/sdcard/1");
    ASSERT_TRUE(rig.takeRequest());
    EXPECT_FALSE(write.get());

    for (int command = 0; command < 2; ++command) {
        const Bytes content{0xA3, 'x', 'y', static_cast<uint8_t>('0' + command)};
        auto read = std::async(std::launch::async, [&] { return rig.app.send(AppFrame("r", "/sdcard/A")); });
        int identities = 0;
        for (;;) {
            const auto request = rig.takeRequest();
            ASSERT_TRUE(request);
            if (request->frame.getPayload() != ID_REQUEST) {
                break;
            }
            ASSERT_LE(++identities, 3) << "command " << command;
            rig.answer(IDENTITY);
        }
        if (command > 0) {
            EXPECT_EQ(identities, 0);
        }
        rig.answer(content);
        const auto got = read.get();
        ASSERT_TRUE(got) << "command " << command;
        EXPECT_EQ(*got, content);
    }
}
