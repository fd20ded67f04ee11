// Adapter access through LinkDevice and the adapter's infrared/Bluetooth channel, over an adapter
// in memory.
#include "com/irbt/PhysLinkLayer.h"
#include "com/link/LinkDevice.h"
#include "support/FakeLinkDevice.h"
#include "support/LogCapture.h"
#include "support/RecordingReceivers.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <chrono>

using namespace dvx::com::irbt;
using dvxtest::Bytes;
using dvxtest::FakeLinkDevice;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the action and returns the text of a usblink_error it throws, or "no error" when it returns
// normally. Any other exception type passes through to the test, so a failure of the wrong kind
// fails the test instead of matching a string.
std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const usblink_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Constructing the device connects exactly once to read the identity and then disconnects again.
// Changing the fake's firmware afterwards shows that the getters answer from the values read at
// construction: a fresh read would report 99 instead of 12.
TEST(LinkDevice, CachesIdentityAndLeavesTheAdapterDisconnected) {
    auto fake = std::make_shared<FakeLinkDevice>();
    fake->storedName = "Bench 3";
    LinkDevice device(fake);
    EXPECT_EQ(fake->connects(), 1);
    EXPECT_FALSE(fake->isConnected());
    fake->firmware = 99; // cached: no adapter traffic
    // Only the name was set by this test, so the other expected values are what the fake adapter
    // reports unless told otherwise.
    EXPECT_EQ(device.getCpunumber(), 0x1122334455667788ULL);
    EXPECT_EQ(device.getFirmwareVersion(), 12u);
    EXPECT_EQ(device.getHardwareType(), 2u);
    EXPECT_EQ(device.getName(), "Bench 3");
}

// Firmware 10 always reads as "Link", whatever is stored, and refuses setName. From firmware 11 an
// empty stored name falls back to "Link" and a stored one is returned. In both accepting cases, 63
// characters is the longest name taken.
TEST(LinkDevice, NameRulesDependOnFirmware) {
    const struct {
        std::uint32_t firmware;
        std::string stored;
        std::string name;
        // The errorText result for setting a 63-character name; "no error" also switches on the
        // follow-up checks below.
        std::string setNameResult; // for a 63-character name
    } cases[] = {
        {10, "ignored", "Link", "set name not supported"},
        {11, "", "Link", "no error"},
        {11, "Bench 3", "Bench 3", "no error"},
    };
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeLinkDevice>();
        fake->firmware = c.firmware;
        fake->storedName = c.stored;
        LinkDevice device(fake);
        EXPECT_EQ(device.getName(), c.name) << c.firmware;
        const std::string name63(63, 'n');
        EXPECT_EQ(errorText([&] { device.setName(name63); }), c.setNameResult) << c.firmware;
        // Where setting works, the new name must reach both the cached value and the adapter. A
        // 64-character name must then fail without touching the cached name.
        if (c.setNameResult == "no error") {
            EXPECT_EQ(device.getName(), name63);
            EXPECT_EQ(fake->storedName, name63);
            EXPECT_EQ(errorText([&] { device.setName(std::string(64, 'n')); }), "name to long");
            EXPECT_EQ(device.getName(), name63);
        }
    }
}

// A failure while the constructor reads the identity surfaces as a usblink_error, and the adapter
// must still end up disconnected.
TEST(LinkDevice, FailureWhileReadingIdentityDisconnectsAndPropagates) {
    auto fake = std::make_shared<FakeLinkDevice>();
    fake->failGetName = true;
    EXPECT_EQ(errorText([&] { LinkDevice device(fake); }), "unable to read name (0)");
    EXPECT_FALSE(fake->isConnected());
}

// resetBluetooth runs on a boost::thread so it can be interrupted. The test expects
// boost::thread_interrupted to end the call and the whole run to finish within 2 s of the start.
TEST(LinkDevice, ResetBluetoothWaitIsInterruptible) {
    LinkDevice device(std::make_shared<FakeLinkDevice>());
    bool interrupted = false;
    const auto start = Clock::now();
    boost::thread resetter([&] {
        try {
            device.resetBluetooth();
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // The 20 ms let the thread enter resetBluetooth first. An interrupt requested earlier would
    // stay pending and be thrown at the thread's next interruption point.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
    resetter.interrupt();
    resetter.join();
    EXPECT_TRUE(interrupted);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
}

namespace {

// Fake adapter, LinkDevice, recording receiver and channel, declared in that order so each exists
// before the next is built. The destructor body runs before any member is destroyed, so
// interrupting there stops reception while the receiver and device still exist.
struct AdapterChannel {
    std::shared_ptr<FakeLinkDevice> fake = std::make_shared<FakeLinkDevice>();
    LinkDevice device{fake};
    dvxtest::PhysRecorder receiver;
    std::unique_ptr<PhysLinkLayer> channel;

    // Type 0 is the infrared channel and 1 the Bluetooth channel, as the tests below use them. The
    // device must be connected before the channel is built on it.
    explicit AdapterChannel(unsigned type) {
        device.connect();
        channel = std::make_unique<PhysLinkLayer>(&device, type);
        channel->setReceiver(&receiver);
    }
    ~AdapterChannel() { channel->interrupt(); }
};

} // namespace

// Type 2 must throw from the constructor and also log an error line. The exception text and the
// logged text are checked separately, each exactly as produced.
TEST(PhysLinkLayer, RefusesUnknownChannelTypes) {
    // The capture must exist before construction so that it records the constructor's log line.
    dvxtest::LogCapture log;
    LinkDevice device(std::make_shared<FakeLinkDevice>());
    try {
        PhysLinkLayer channel(&device, 2);
        FAIL() << "type 2 accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unkown dvx link type");
    }
    EXPECT_TRUE(log.contains("[ ERROR ] unknown dvx link type"));
}

TEST(PhysLinkLayer, InfraredChannelCarriesFramesBothWays) {
    AdapterChannel ir(0);
    ASSERT_TRUE(ir.channel->connect());
    // Connecting the infrared channel sets the adapter's infrared rate exactly once, to 4.
    EXPECT_EQ(ir.fake->irRates(), std::vector<unsigned>{4});

    Bytes frame{0x05, 0x01};
    ir.channel->physSend(&frame);
    // physSend appends the 0x00 delimiter and writes the frame in one piece.
    EXPECT_EQ(ir.fake->written(), std::vector<Bytes>{(Bytes{0x05, 0x01, 0x00})});

    // Incoming bytes are cut at each 0x00 and the delimiter is dropped. {0x33} followed by {0x00}
    // in a later feed still forms one frame, so a frame may span reads.
    ir.fake->feed({0x11, 0x22, 0x00, 0x33});
    ir.fake->feed({0x00});
    ASSERT_TRUE(ir.receiver.waitFor(2));
    EXPECT_EQ(ir.receiver.frames(), (std::vector<Bytes>{{0x11, 0x22}, {0x33}}));

    // Interrupt waits for the read under way (up to its 500 ms time-out), no longer.
    const auto start = Clock::now();
    ir.channel->interrupt();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    // Stopping the channel by interrupt is not reported to the receiver as an error.
    EXPECT_TRUE(ir.receiver.errors().empty());
}

// Each scenario has its own scope, so the fixture's destructor stops one channel before the next
// is built. In both, an adapter failure must reach the receiver exactly once as ERROR_CHANNEL.
TEST(PhysLinkLayer, AdapterFailuresAreReportedOnceAsChannelErrors) {
    {
        AdapterChannel bt(1);
        ASSERT_TRUE(bt.channel->connect());
        // The Bluetooth channel sets no infrared rate.
        EXPECT_TRUE(bt.fake->irRates().empty());
        bt.fake->setBluetoothConnected(false);
        ASSERT_TRUE(bt.receiver.waitFor(0, 1));
        // Waiting 600 ms, longer than one 500 ms read time-out, gives a repeated report time to
        // appear; there must still be only one.
        boost::this_thread::sleep_for(boost::chrono::milliseconds(600));
        EXPECT_EQ(bt.receiver.errors(), std::vector<PhysReceiver::ErrorType>{PhysReceiver::ERROR_CHANNEL});
    }
    {
        AdapterChannel ir(0);
        ASSERT_TRUE(ir.channel->connect());
        ir.fake->failNextRead();
        ASSERT_TRUE(ir.receiver.waitFor(0, 1));
        // After a failed read the channel stops reading, so this frame is never delivered.
        ir.fake->feed({0x11, 0x00}); // nobody reads any more
        boost::this_thread::sleep_for(boost::chrono::milliseconds(100));
        EXPECT_TRUE(ir.receiver.frames().empty());
        EXPECT_EQ(ir.receiver.errors().size(), 1u);
    }
}

// A failing write does not throw out of physSend. The error is checked with no wait, so it must
// reach the receiver before physSend returns, and it must be logged with the adapter's code -3.
TEST(PhysLinkLayer, FailedWriteIsLoggedAndReported) {
    dvxtest::LogCapture log;
    AdapterChannel bt(1);
    bt.fake->failWrite = true;
    Bytes frame{0x05};
    bt.channel->physSend(&frame);
    EXPECT_EQ(bt.receiver.errors(), std::vector<PhysReceiver::ErrorType>{PhysReceiver::ERROR_CHANNEL});
    EXPECT_TRUE(log.contains("[ ERROR ] usblink_error (unable to send data over ir (-3))"));
}

// A receiver that calls interrupt from inside its own callback would make the receive thread join
// itself. Boost refuses this with thread_resource_error, and the callback catches it and still
// records the frame, so waitFor(1) completes. The fixture's destructor later interrupts from the
// test thread.
TEST(PhysLinkLayer, InterruptFromTheReceiveThreadIsRefused) {
    AdapterChannel ir(0);
    struct SelfInterrupt : dvxtest::PhysRecorder {
        PhysLinkLayer* channel = nullptr;
        std::string error;
        void onPhysReceived(std::vector<std::uint8_t>* data) override {
            try {
                channel->interrupt();
            } catch (const boost::thread_resource_error& e) {
                error = e.what();
            }
            PhysRecorder::onPhysReceived(data);
        }
    } selfInterrupt;
    selfInterrupt.channel = ir.channel.get();
    // The receiver is replaced before connect so that the first frame already reaches
    // selfInterrupt.
    ir.channel->setReceiver(&selfInterrupt);
    ASSERT_TRUE(ir.channel->connect());
    ir.fake->feed({0x11, 0x00});
    ASSERT_TRUE(selfInterrupt.waitFor(1));
    EXPECT_NE(selfInterrupt.error.find("joining itself"), std::string::npos) << selfInterrupt.error;
}
