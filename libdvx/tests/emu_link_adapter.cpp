// Adapter access over the real link library, with emulated adapters in place of the USB bus.
#include "com/irbt/LinkLayer.h"
#include "com/irbt/PhysLinkLayer.h"
#include "com/link/LinkDeviceWinusb.h"
#include "com/link/LinkFinderWinusb.h"
#include "support/ErrorText.h"
#include "support/RecordingReceivers.h"

#include "emulated_adapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using dvxtest::Bytes;

namespace {

// Vendor requests of the adapter protocol that these tests make fail.
constexpr std::uint8_t requestBtDisconnect = 9;
constexpr std::uint8_t requestGetName = 14;

// Wraps each pointer that getList returns in a unique_ptr, so every listed device is owned by the
// returned vector and deleted with it.
std::vector<std::unique_ptr<LinkDevice>> list() {
    LinkFinderWinusb finder;
    std::vector<std::unique_ptr<LinkDevice>> owned;
    for (LinkDevice* device : finder.getList()) {
        owned.emplace_back(device);
    }
    return owned;
}

// Forwards to dvxtest::errorText with usblink_error as the default exception type. A test names a
// narrower type, such as usblink_timeout_error, when the kind of failure matters as well as its
// text.
template <class Error = usblink_error> std::string errorText(const std::function<void()>& action) {
    return dvxtest::errorText<Error>(action);
}

// Names the adapter through a device of its own. It connects before the call and disconnects after
// it, so the adapter is unclaimed again when the finder lists it.
void setName(linkemu::Adapter& adapter, const std::string& name) {
    LinkDeviceWinusb device(adapter.proc_id());
    device.connect();
    device.setName(name);
    device.disconnect();
}

} // namespace

// Puts 25 adapters on the bus, with proc ids 0xA000000000000000 up to 0xA000000000000018, and
// expects the finder to return only 20 of them, leaving all 25 unclaimed afterwards.
TEST(LinkFinderWinusb, ListsAtMostTwentyDisconnectedAdapters) {
    linkemu::Bus bus;
    // A fresh Bus has no adapters, so the finder must see none.
    EXPECT_TRUE(list().empty());

    std::vector<std::shared_ptr<linkemu::Adapter>> adapters;
    for (std::uint64_t i = 0; i < 25; ++i) {
        adapters.push_back(bus.add({.proc_id = 0xA000000000000000ULL + i, .hw_type = 1, .fw_version = 10}));
    }
    const auto devices = list();
    ASSERT_EQ(devices.size(), 20u);
    // The test does not say which 20 of the 25 come first, so it checks only the upper 32 bits:
    // 0xA000000000000000 >> 32 gives 0xA0000000.
    EXPECT_EQ(devices[0]->getCpunumber() >> 32, 0xA0000000u);
    EXPECT_EQ(devices[0]->getFirmwareVersion(), 10u);
    EXPECT_EQ(devices[0]->getHardwareType(), 1u);
    // An adapter that was never given a name reports "Link".
    EXPECT_EQ(devices[0]->getName(), "Link");
    for (const auto& adapter : adapters) {
        EXPECT_FALSE(adapter->claimed());
    }
}

TEST(LinkFinderWinusb, ReadsNamesAndSkipsAdaptersThatFail) {
    linkemu::Bus bus;
    auto named = bus.add({.proc_id = 0x0000000100000002ULL, .fw_version = 12});
    auto broken = bus.add({.proc_id = 7, .fw_version = 11});
    // named gets its name before the listing. broken fails every get-name request, so the finder
    // cannot read its name and must leave it out.
    setName(*named, "Bench 3");
    broken->set_request_fails(requestGetName, true);

    auto devices = list();
    ASSERT_EQ(devices.size(), 1u);
    // The cpu number is the full 64-bit proc_id, upper half included.
    EXPECT_EQ(devices[0]->getCpunumber(), 0x0000000100000002ULL);
    EXPECT_EQ(devices[0]->getName(), "Bench 3");
    EXPECT_FALSE(broken->claimed());

    // Once get-name works again, broken must be listed too. That is only possible if the first
    // listing released it.
    broken->set_request_fails(requestGetName, false);
    EXPECT_EQ(list().size(), 2u); // the skipped adapter was left closed
}

TEST(LinkDeviceWinusb, ReportsFailuresInTheirOwnTexts) {
    linkemu::Bus bus;
    auto adapter = bus.add({.proc_id = 42, .fw_version = 12});
    // The object for proc id 42 exists before anything is connected. Id 43 has no adapter on the
    // bus, so connecting to it fails.
    LinkDeviceWinusb device(42);
    const Bytes bytes{0x01, 0x02};
    std::uint8_t buffer[64];

    // Not connected: channel and command calls refuse, the information calls report link's refusal.
    EXPECT_FALSE(device.isConnected());
    EXPECT_EQ(errorText([&] { device.writeIr(&bytes); }), "not connected");
    EXPECT_EQ(errorText([&] { device.readBt(buffer, 64, 10); }), "not connected");
    EXPECT_EQ(errorText([&] { device.setLedBt(2); }), "not connected");
    EXPECT_EQ(errorText([&] { device.getFirmwareVersion(); }), "unable to read firmwareVersion (-1)");
    EXPECT_EQ(errorText([&] { device.getHardwareType(); }), "unable to read hardwareType (-1)");
    // Connecting to the missing id gives the same text whether the failure is caught as
    // usblink_error or as usblink_connect_error.
    EXPECT_EQ(errorText([&] { LinkDeviceWinusb(43).connect(); }), "unable to connect to device");
    EXPECT_EQ(errorText<usblink_connect_error>([&] { LinkDeviceWinusb(43).connect(); }),
              "unable to connect to device");

    device.connect();
    device.connect(); // a second connect does nothing
    // After connect the emulated adapter reports itself claimed.
    EXPECT_TRUE(adapter->claimed());
    EXPECT_EQ(device.getFirmwareVersion(), 12u);
    EXPECT_EQ(device.writeIr(&bytes), 2u);
    // take_out returns what the library wrote on the IR channel, so the two bytes must arrive
    // unchanged.
    EXPECT_EQ(adapter->take_out(linkemu::Ir), bytes);
    device.setLedIr(3);
    device.setBuzzer(4);
    // setBaudIr(4) shows up in the adapter's IR code, checked two lines below.
    device.setBaudIr(4);
    EXPECT_EQ(adapter->led_mode(0), 3);
    EXPECT_EQ(adapter->buzzer_mode(), 4);
    EXPECT_EQ(adapter->ir_code(), 4);
    // The bluetooth status the library reports follows the status set in the emulated adapter, in
    // both directions.
    adapter->set_bt_status(1);
    EXPECT_TRUE(device.isBluetoothConnected());
    adapter->set_bt_status(0);
    EXPECT_FALSE(device.isBluetoothConnected());

    // Nothing is queued on the bluetooth channel, so a read with 10 as its timeout must end in a
    // timeout error.
    EXPECT_EQ(errorText<usblink_timeout_error>([&] { device.readBt(buffer, 64, 10); }),
              "timeout while reading");
    // From here the adapter refuses the bluetooth-disconnect request, and the library must report
    // that in its own text.
    adapter->set_request_fails(requestBtDisconnect, true);
    EXPECT_EQ(errorText([&] { device.disconnectBluetooth(); }), "unable to reset bluetooth");
    // Once every write fails, a bluetooth send throws usblink_transmit_error.
    adapter->set_writes_fail(true);
    EXPECT_EQ(errorText<usblink_transmit_error>([&] { device.writeBt(&bytes); }),
              "unable to send data over bt (-3)");

    // Disconnecting twice is allowed, like connecting twice, and the adapter ends up released.
    device.disconnect();
    device.disconnect();
    EXPECT_FALSE(adapter->claimed());
}

TEST(PhysLinkLayer, LinkFramesTravelThroughAnEmulatedAdapter) {
    linkemu::Bus bus;
    bus.use_real_time(true);
    auto adapter = bus.add({.proc_id = 5});
    // The device behind the infrared channel answers every frame, a little later, with the link frame
    // of "ABC" (an answer during our own send would be dropped: the link is half-duplex).
    std::weak_ptr<linkemu::Adapter> weak = adapter; // the adapter owns its handler: no cycle
    adapter->on_out(linkemu::Ir, [weak](const Bytes&) {
        // The detached thread keeps only the weak pointer. If the adapter is gone when it wakes,
        // lock returns null and nothing is pushed.
        std::thread([weak] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (auto device = weak.lock()) {
                device->push_in(linkemu::Ir, {0x06, 0x08, 0xF5, 0x41, 0x42, 0x43, 0x00});
            }
        }).detach();
    });
    auto devices = list();
    ASSERT_EQ(devices.size(), 1u);
    LinkDevice& device = *devices[0];
    // The device must be connected before the channel on top of it is used.
    device.connect();
    {
        // channel, link and receiver live in this block so that they are destroyed before
        // device.disconnect runs.
        dvx::com::irbt::PhysLinkLayer channel(&device, 0);
        dvx::com::irbt::LinkLayer link(&channel);
        dvxtest::LinkRecorder receiver;
        // Both receivers are set before channel.connect, so an answer that arrives once the
        // channel is up has somewhere to go.
        channel.setReceiver(&link);
        link.start(&receiver);
        ASSERT_TRUE(channel.connect());
        // Connecting the channel leaves the adapter's IR code at 4.
        EXPECT_EQ(adapter->ir_code(), 4);

        Bytes payload{0x11, 0x00, 0x22};
        link.linkSend(&payload);
        // Waits until the recorder holds one frame; the assertion stops the test if none comes.
        ASSERT_TRUE(receiver.waitFor(1));
        EXPECT_EQ(receiver.frames(), std::vector<Bytes>{(Bytes{0x41, 0x42, 0x43})});
        // The channel is interrupted before the block ends and its objects are destroyed.
        channel.interrupt();
    }
    device.disconnect();
}
