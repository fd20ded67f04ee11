// The link family and connections over the adapter's channels, through the C interface only: the shared
// library over the link library, with emulated adapters in place of the USB bus. Their Bluetooth module
// answers the AT dialogue; their infrared and Bluetooth channels are carried to the python3 device simulator.
#include "DvxSimulator.h"
#include "emulated_adapter.h"
#include "support/CapiLogFile.h"
#include "support/ComEvents.h"
#include "support/EqualAnswers.h"

#include <libDVX.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using namespace dvxtest::com;
using dvxtest::CapiLogFile;

namespace {

// Vendor request numbers that the emulated adapter can be told to fail through set_request_fails,
// so the LED and buzzer requests fail on demand.
constexpr uint8_t requestSetLed = 2;
constexpr uint8_t requestSetBuzzer = 3;
// A Bluetooth address in the module's twelve-hex-digit form: it is the first address in the
// inquiry lines and the target of every connect below.
constexpr const char* ADDRESS = "001A7DDA7113";

struct LinkFixture : ::testing::Test {
    linkemu::Bus bus;
    CapiLogFile log{"capi_link"};

    // Opens by the adapter's processor id, the same number the list reports as cpunumber.
    dvx_link_handle_t* open(const std::shared_ptr<linkemu::Adapter>& adapter) {
        dvx_link_handle_t* handle = dvx_link_open(adapter->proc_id());
        EXPECT_NE(handle, nullptr);
        return handle;
    }
};

// strnlen limits the read to the 64-byte name field, so a name that fills the field still yields a
// string.
std::string nameOf(const dvx_link_info_t& info) {
    return std::string(info.name, strnlen(info.name, 64));
}

} // namespace

TEST_F(LinkFixture, ListFillsAtMostTheCapacityAndNamesFollowTheFirmware) {
    auto old = bus.add({.proc_id = 0xA1, .hw_type = 1, .fw_version = 10});
    auto current = bus.add({.proc_id = 0xB2, .hw_type = 2, .fw_version = 11});
    dvx_link_info_t infos[3] = {};

    // Capacity 0 fills and counts nothing, and capacity 1 stops after the first adapter, which is
    // why infos[1] still holds its zeroed cpunumber.
    EXPECT_EQ(dvx_link_list(infos, 0), 0u);
    EXPECT_EQ(dvx_link_list(infos, 1), 1u);
    EXPECT_EQ(infos[0].cpunumber, 0xA1u);
    EXPECT_EQ(infos[1].cpunumber, 0u);
    // ASSERT because the checks that follow read the second entry.
    ASSERT_EQ(dvx_link_list(infos, 3), 2u);
    EXPECT_EQ(infos[1].cpunumber, 0xB2u);
    EXPECT_EQ(infos[1].hardwareType, 2u);
    EXPECT_EQ(infos[1].firmwareVersion, 11u);
    // Firmware 11 with an empty stored name, like firmware 10, shows the default name.
    EXPECT_EQ(nameOf(infos[0]), "Link");
    EXPECT_EQ(nameOf(infos[1]), "Link");

    dvx_link_handle_t* h10 = open(old);
    dvx_link_handle_t* h11 = open(current);
    // Open adapters are held exclusively and not listed.
    EXPECT_EQ(dvx_link_list(infos, 3), 0u);
    // Firmware 10 refuses to store a name and logs the reason, while firmware 11 accepts one.
    EXPECT_FALSE(dvx_link_set_name(h10, "Bench"));
    EXPECT_TRUE(log.has("unable to set link name (set name not supported)"));
    // 63 characters is the longest name accepted; one character more is refused with its own log
    // line.
    const std::string longest(63, 'n');
    EXPECT_TRUE(dvx_link_set_name(h11, longest.c_str()));
    EXPECT_FALSE(dvx_link_set_name(h11, (longest + "x").c_str()));
    EXPECT_TRUE(log.has("unable to set link name (name to long)"));
    dvx_link_close(h10);
    dvx_link_close(h11);

    // Closing both handles releases the adapters, so they are listed again, and the name stored
    // through firmware 11 now shows in place of the default.
    ASSERT_EQ(dvx_link_list(infos, 3), 2u);
    EXPECT_EQ(nameOf(infos[1]), longest);
    EXPECT_FALSE(old->claimed());
    EXPECT_FALSE(current->claimed());
}

TEST_F(LinkFixture, OpenOfAnUnknownAdapterAndOfOneWithBluetoothConnected) {
    auto adapter = bus.add({.proc_id = 0x1234});
    // The unknown id 0x99 appears in the log in decimal, as 153, and the failed open claims
    // nothing.
    EXPECT_EQ(dvx_link_open(0x99), nullptr);
    EXPECT_TRUE(log.has("ERROR") && log.has("unable to find link: 153"));
    EXPECT_FALSE(adapter->claimed());

    // With Bluetooth reported connected, opening first disconnects it and still succeeds.
    adapter->set_bt_status(1);
    dvx_link_handle_t* handle = open(adapter);
    EXPECT_TRUE(log.has("bluetooth is connected => disconnect"));
    EXPECT_TRUE(adapter->claimed());
    dvx_link_close(handle);
    EXPECT_FALSE(adapter->claimed());
}

TEST_F(LinkFixture, LedsAndBuzzerWithTheirFailures) {
    auto adapter = bus.add();
    dvx_link_handle_t* handle = open(adapter);
    // The first LED argument sets led_mode(0), the infrared LED according to the log text, and the
    // second sets led_mode(1), the Bluetooth LED.
    EXPECT_TRUE(dvx_link_led(handle, DVX_LINK_LED_ON, DVX_LINK_LED_FLASH2));
    EXPECT_EQ(adapter->led_mode(0), DVX_LINK_LED_ON);
    EXPECT_EQ(adapter->led_mode(1), DVX_LINK_LED_FLASH2);
    EXPECT_TRUE(dvx_link_buzzer(handle, DVX_LINK_BUZZER_BEEP2));
    EXPECT_EQ(adapter->buzzer_mode(), DVX_LINK_BUZZER_BEEP2);

    adapter->set_request_fails(requestSetLed, true);
    adapter->set_request_fails(requestSetBuzzer, true);
    // Events are cleared so that vendor_setups counts only the requests made by the next call.
    adapter->clear_events();
    EXPECT_FALSE(dvx_link_led(handle, DVX_LINK_LED_OFF, DVX_LINK_LED_OFF));
    // After the infrared LED failed, the Bluetooth LED is not tried.
    EXPECT_EQ(adapter->vendor_setups().size(), 1u);
    EXPECT_FALSE(dvx_link_buzzer(handle, DVX_LINK_BUZZER_OFF));
    EXPECT_TRUE(log.has("unable to set link leds: (unable to set led ir mode)"));
    EXPECT_TRUE(log.has("unable to set link buzzer: (unable to set buzzer mode)"));

    // An unplugged adapter: failures, no exception, and a close that releases everything.
    bus.remove(adapter);
    // After unplugging, calls on the still-open handle return false.
    EXPECT_FALSE(dvx_link_buzzer(handle, DVX_LINK_BUZZER_OFF));
    dvx_link_close(handle);
    EXPECT_FALSE(adapter->claimed());
}

TEST_F(LinkFixture, InquiryLinesAreParsedAsTheModuleWritesThem) {
    auto adapter = bus.add();
    const std::string tooLong = "001A7DDA71240011223344";
    // With answer_piece 7 the answer arrives in pieces. Three lines are kept: the first, the
    // second (which shows that extra spaces and a dBm suffix are accepted) and the repeated 7113
    // line, which becomes its own entry with its own rssi. The other lines are dropped: a
    // bootloader name, another class, another name, a missing, extra or slashless device/serial
    // part, no number before dBm, a negative device, and a serial of 2^32, one past uint32.
    adapter->set_bt_module({.inquiry_lines =
                                {
                                    "001A7DDA7113 0x00000110 -61 Valmor 7/123456",
                                    "001A7DDA7114  0x00000110   -70dBm  Valmor   8/99",
                                    "001A7DDA7115 0x00000110 -50 Valmor Bootloader",
                                    "001A7DDA7116 0x00000111 -61 Valmor 7/1",
                                    "001A7DDA7117 0x00000110 -61 Other 7/1",
                                    "001A7DDA7118 0x00000110 -61 Valmor",
                                    "001A7DDA7119 0x00000110 -61 Valmor 7/123456/1",
                                    "001A7DDA7120 0x00000110 -61 Valmor 7",
                                    "001A7DDA7121 0x00000110 dBm Valmor 7/1",
                                    "001A7DDA7122 0x00000110 -61 Valmor -5/123",
                                    "001A7DDA7123 0x00000110 -61 Valmor 7/4294967296",
                                    tooLong + " 0x00000110 -40 Valmor 9/9",
                                    "001A7DDA7113 0x00000110 -62 Valmor 7/123456",
                                },
                            .answer_piece = 7});
    dvx_link_handle_t* handle = open(adapter);

    struct Expected {
        std::string mac;
        int32_t rssi;
        uint32_t device, serial;
    };
    const std::vector<Expected> normal = {
        {"001A7DDA7113", -61, 7, 123456}, {"001A7DDA7114", -70, 8, 99}, {"001A7DDA7113", -62, 7, 123456}};
    // Eight slots for three results, so found[3] can show that nothing was written past the last
    // result.
    dvx_link_bt_device_t found[8] = {};
    ASSERT_EQ(dvx_link_bt_discover(handle, found, 8), normal.size());
    for (std::size_t i = 0; i < normal.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(found[i].mac), normal[i].mac);
        EXPECT_EQ(found[i].rssi, normal[i].rssi);
        EXPECT_EQ(found[i].device, normal[i].device);
        EXPECT_EQ(found[i].serialnumber, normal[i].serial);
    }
    EXPECT_EQ(found[3].mac[0], '\0');
    // Ten discards: the nine lines from 7115 to 7123, the bootloader line included, plus the
    // too-long address, which also logs a WARNING with its full text.
    EXPECT_EQ(log.count("BT discard: "), 10);
    EXPECT_TRUE(log.has("WARNING") && log.has(tooLong));
    // After the inquiry the Bluetooth LED is set back to AUTO.
    EXPECT_EQ(adapter->led_mode(1), DVX_LINK_LED_AUTO);

    dvx_link_bt_device_t boot[2] = {};
    // The bootloader inquiry keeps only the bootloader line, with device and serial numbers left
    // at 0.
    ASSERT_EQ(dvx_link_bt_discover_bootloader(handle, boot, 2), 1u);
    EXPECT_EQ(std::string(boot[0].mac), "001A7DDA7115");
    EXPECT_EQ(boot[0].rssi, -50);
    EXPECT_EQ(boot[0].device, 0u);
    EXPECT_EQ(boot[0].serialnumber, 0u);

    // Capacity 0 still runs the inquiry.
    EXPECT_EQ(dvx_link_bt_discover(handle, found, 0), 0u);
    // Three discover calls send three AT+BINQ commands, including the call with capacity 0.
    EXPECT_EQ(adapter->bt_commands(), (std::vector<std::string>(3, "AT+BINQ")));
    dvx_link_close(handle);
}

TEST_F(LinkFixture, InquiryWithoutDevicesWithoutAnswerAndWhileConnected) {
    auto adapter = bus.add();
    dvx_link_handle_t* handle = open(adapter);
    dvx_link_bt_device_t found[2] = {};

    // A module with no inquiry lines answers with nothing found, and that is not an error.
    adapter->set_bt_module({});
    EXPECT_EQ(dvx_link_bt_discover(handle, found, 2), 0u);
    EXPECT_FALSE(log.has("ERROR"));

    // A silent module times out waiting for the OK named in the log line, and the LED is still set
    // back to AUTO.
    adapter->set_bt_module({.inquiry_silent = true});
    EXPECT_EQ(dvx_link_bt_discover(handle, found, 2), 0u);
    EXPECT_TRUE(log.has("unable to discover bluetooth devices (timout while reading: '\r\nOK\r\n' in '')"));
    EXPECT_EQ(adapter->led_mode(1), DVX_LINK_LED_AUTO);

    // While Bluetooth is connected, the inquiry is refused.
    adapter->set_bt_status(1);
    EXPECT_EQ(dvx_link_bt_discover(handle, found, 2), 0u);
    EXPECT_TRUE(log.has("(unable to discover devices, bluetooth is connected)"));
    dvx_link_close(handle);
}

TEST_F(LinkFixture, ConnectAnswers) {
    using C = linkemu::BtModuleConfig;
    // Prefix of every connect failure's log line; each case appends its reason in parentheses.
    const std::string failure = "unable to connect with bluetooth device (";
    struct Case {
        const char* name;
        linkemu::BtModuleConfig module;
        bool result;
        std::string logged;
    };
    // Cases cover a whole answer, a split answer, extra chatter, NO CARRIER whole or split, no
    // answer, and both CONNECT and NO CARRIER, which counts as a failure; for the split NO CARRIER
    // only the inner text is checked.
    const std::vector<Case> cases = {
        {"connects", {.connect = C::Connects}, true, ""},
        {"connects in pieces", {.connect = C::Connects, .answer_piece = 3}, true, ""},
        {"module keeps chattering", {.connect = C::Connects, .chatter = true}, true, ""},
        {"no carrier", {.connect = C::NoCarrier}, false, failure + "unable to connect to " + ADDRESS + ")"},
        {"no carrier split", {.connect = C::NoCarrier, .answer_piece = 4}, false, "unable to connect to "},
        {"silence",
         {.connect = C::Silent},
         false,
         failure + "timout while reading: 'CONNECT' or 'NO CARRIER' in '')"},
        {"both texts", {.connect = C::Both}, false, failure + "msg true and false not found)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own log file and its own adapter, removed at the end, so no case sees
        // another's log lines or module state.
        CapiLogFile caseLog{"capi_link_case"};
        auto adapter = bus.add();
        adapter->set_bt_module(c.module);
        dvx_link_handle_t* handle = open(adapter);
        EXPECT_EQ(dvx_link_bt_connect(handle, ADDRESS), c.result);
        // The first connect sends exactly one dial command, carrying the address as given.
        EXPECT_EQ(adapter->bt_commands(), (std::vector<std::string>{std::string("ATD ") + ADDRESS}));
        EXPECT_EQ(adapter->led_mode(1), DVX_LINK_LED_AUTO);
        // After a successful connect a second one is refused as already connected, and the
        // disconnect must succeed before the handle closes.
        if (c.result) {
            EXPECT_FALSE(caseLog.has("ERROR"));
            EXPECT_FALSE(dvx_link_bt_connect(handle, ADDRESS));
            EXPECT_TRUE(caseLog.has(failure + "Allready connected)"));
            EXPECT_TRUE(dvx_link_bt_disconnect(handle));
        } else {
            EXPECT_TRUE(caseLog.has(c.logged)) << caseLog.text();
        }
        dvx_link_close(handle);
        bus.remove(adapter);
    }
}

TEST_F(LinkFixture, OnlyAnAddressAsTheModuleReportsItReachesTheModule) {
    auto adapter = bus.add();
    adapter->set_bt_module({});
    dvx_link_handle_t* handle = open(adapter);
    for (const char* address :
         {"001A7DDA7113\rATZ", "001A7DDA7113\r", "001A7DDA711", "001A7DDA7113 ", "", "ATH"}) {
        EXPECT_FALSE(dvx_link_bt_connect(handle, address));
    }
    EXPECT_TRUE(log.has("unable to connect with bluetooth device (not a bluetooth address)"));
    // None of them reached the module: no command was recorded and no byte went out on the
    // Bluetooth channel.
    EXPECT_TRUE(adapter->bt_commands().empty());
    EXPECT_TRUE(adapter->take_out(linkemu::Bt).empty());
    dvx_link_close(handle);
}

TEST_F(LinkFixture, BluetoothWaitsGiveUpOnAModuleThatStaysConnected) {
    auto adapter = bus.add();
    // keeps_connected makes the module stay connected after a disconnect request.
    adapter->set_bt_module({.keeps_connected = true});
    dvx_link_handle_t* handle = open(adapter);
    ASSERT_TRUE(dvx_link_bt_connect(handle, ADDRESS));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(dvx_link_bt_disconnect(handle));
    // The disconnect gives up in under 20 s instead of waiting without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_TRUE(log.has("unable to disconnect bluetooth device (bluetooth stays connected)"));
    dvx_link_close(handle);
    EXPECT_FALSE(adapter->claimed());
    // Opening waits as long for the module and then gives up too.
    EXPECT_EQ(dvx_link_open(adapter->proc_id()), nullptr);
    EXPECT_TRUE(log.has("unable to connect with link: " + std::to_string(adapter->proc_id()) +
                        " (bluetooth stays connected)"));
    EXPECT_FALSE(adapter->claimed());
}

namespace {

constexpr uint64_t DEVICE_CPU = 0x00C0FFEE12345678ULL;
// DEVICE_CPU is passed to the simulator as its cpu number, and CONNECTED is the event text a
// connection records on reaching that device.
const std::string CONNECTED = "connect " + std::to_string(DEVICE_CPU);

// The adapter's idle flush towards the host, as its serial bridge does it.
constexpr uint32_t flushMs = 8;

// The device simulator as the peer of one adapter channel, over its pseudo-terminal.
struct DevicePeer {
    // The pseudo-terminal is set raw so bytes pass unchanged, with no echo, line editing or CR/LF
    // translation. The flush interval is set before carrying starts.
    DevicePeer(const std::shared_ptr<linkemu::Adapter>& adapter, linkemu::Channel channel)
        : adapter(adapter), channel(channel) {
        fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        adapter->set_flush_ms(flushMs);
        adapter->carry(channel, fd);
    }
    ~DevicePeer() {
        // Carrying stops before the descriptor is closed, so the adapter is no longer given the
        // closed fd. The members are destroyed after this body, and sim is destroyed last.
        adapter->carry(channel, -1);
        ::close(fd);
    }

    // sim is declared first, so the simulator and its port exist before the constructor body opens
    // the port.
    dvxsim::Simulator sim{{"--cpu", std::to_string(DEVICE_CPU)}};
    std::shared_ptr<linkemu::Adapter> adapter;
    linkemu::Channel channel;
    int fd = -1;
};

// A link connection, closed at the end of the scope at the latest: before the peer it talks to goes.
class Connection {
public:
    // The handle is null when the open fails, and the tests ASSERT on it before use.
    Connection(Events& events, dvx_link_handle_t* link, dvx_link_type_t type)
        : handle(dvx_com_open_link(events.record(), link, type)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Clears the handle so that the destructor's call does nothing after an explicit close.
    void close() {
        if (handle != nullptr) {
            dvx_com_close(handle);
            handle = nullptr;
        }
    }

    dvx_com_handle_t* handle;
};

// Frames the simulator has sent so far.
int sentFrames(DevicePeer& peer) {
    // Reads the integer that follows "tx=" in the simulator's stats reply; stoi stops at the first
    // non-digit.
    const std::string stats = peer.sim.control("stats");
    return std::stoi(stats.substr(stats.find("tx=") + 3));
}

// Identity, listing and a 64 KiB file written and read back byte for byte.
void exerciseDevice(dvx_com_handle_t* com, DevicePeer& peer) {
    dvx_com_id_t id{};
    ASSERT_TRUE(dvx_com_id(com, &id));
    EXPECT_EQ(id.cpunumber, DEVICE_CPU);
    EXPECT_EQ(hex(takeData(dvx_com_ls(com, "/sdcard/EXT/SINFO"))),
              "92ab414444494e464f2e544d50aa5345494e464f2e544d50");
    // 64 KiB minus 5, that is 65531 bytes of pattern, packed as binary.
    const Bytes content = packBin(pattern(64 * 1024 - 5, 3));
    dvx_data_t* data = makeData(content);
    EXPECT_TRUE(dvx_com_write(com, "/sdcard/EXT/BIG.BIN", data));
    dvx_data_close(data);
    // The simulator's own copy is checked before the read back, so a faulty write and a faulty
    // read are told apart.
    EXPECT_EQ(peer.sim.control("get /sdcard/EXT/BIG.BIN"), "ok " + hex(content));
    EXPECT_EQ(takeData(dvx_com_read(com, "/sdcard/EXT/BIG.BIN")), content);
}

} // namespace

TEST_F(LinkFixture, DeviceOverTheInfraredChannel) {
    auto adapter = bus.add();
    dvx_link_handle_t* link = open(adapter);
    // Here real time starts before the peer exists; the Bluetooth test connects the module first.
    bus.use_real_time(true);
    DevicePeer peer(adapter, linkemu::Ir);
    Events events;
    Connection com(events, link, DVX_LINK_TYPE_IR);
    ASSERT_NE(com.handle, nullptr);
    ASSERT_TRUE(events.waitFor(CONNECTED, 20s));
    EXPECT_EQ(adapter->ir_code(), 4u); // 115200 bit/s
    exerciseDevice(com.handle, peer);
    // The lambda passes each control line to the simulator and returns its answer.
    equalAnswersInARow(com.handle, events, [&](const std::string& line) { return peer.sim.control(line); },
                       DEVICE_CPU);
    // The connection closes before the link it runs over.
    com.close();
    dvx_link_close(link);
    EXPECT_FALSE(adapter->claimed());
}

TEST_F(LinkFixture, DeviceOverBluetoothAfterConnectingTheModule) {
    auto adapter = bus.add();
    adapter->set_bt_module({});
    dvx_link_handle_t* link = open(adapter);
    DevicePeer peer(adapter, linkemu::Bt);
    ASSERT_TRUE(dvx_link_bt_connect(link, ADDRESS));
    bus.use_real_time(true);
    Events events;
    Connection com(events, link, DVX_LINK_TYPE_BT);
    ASSERT_NE(com.handle, nullptr);
    ASSERT_TRUE(events.waitFor(CONNECTED, 20s));
    exerciseDevice(com.handle, peer);
    equalAnswersInARow(com.handle, events, [&](const std::string& line) { return peer.sim.control(line); },
                       DEVICE_CPU);
    com.close();
    // Closing the adapter drops the module's connection.
    dvx_link_close(link);
    // Reopening logs no forced disconnect, so closing the link dropped the module's connection;
    // the shared log covers the whole test.
    dvx_link_handle_t* again = open(adapter);
    EXPECT_FALSE(log.has("bluetooth is connected => disconnect"));
    dvx_link_close(again);
}

TEST_F(LinkFixture, UnpluggingMidTransferReportsTheDisconnect) {
    auto adapter = bus.add();
    dvx_link_handle_t* link = open(adapter);
    bus.use_real_time(true);
    DevicePeer peer(adapter, linkemu::Ir);
    // The simulator gets the 65531-byte file beforehand, so the read is a long transfer.
    peer.sim.control("file /sdcard/EXT/BIG.BIN " + hex(packBin(pattern(64 * 1024 - 5))));
    Events events;
    Connection com(events, link, DVX_LINK_TYPE_IR);
    ASSERT_NE(com.handle, nullptr);
    ASSERT_TRUE(events.waitFor(CONNECTED, 20s));
    const int framesBefore = sentFrames(peer);
    // The read runs on its own thread because it blocks until the transfer ends; once the adapter
    // is gone it must return null.
    std::thread reader([&] { EXPECT_EQ(dvx_com_read(com.handle, "/sdcard/EXT/BIG.BIN"), nullptr); });
    // Unplugged once the device has sent a few frames of the file.
    for (int i = 0; i < 500 && sentFrames(peer) < framesBefore + 3; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    // Up to 500 waits of 20 ms, 10 s in all, for three more frames than were sent before the read.
    EXPECT_GE(sentFrames(peer), framesBefore + 3);
    bus.remove(adapter);
    // The disconnect event must arrive within 10 s, and it has to unblock the reader before join.
    EXPECT_TRUE(events.waitFor("disconnect", 10s));
    reader.join();
    com.close();
    dvx_link_close(link);
    EXPECT_FALSE(adapter->claimed());
}

// A channel failing at once, while the connection is still being opened: the failure reaches the caller.
TEST_F(LinkFixture, ChannelFailingWhileOpeningReachesTheCaller) {
    auto adapter = bus.add();
    adapter->set_bt_module({});
    dvx_link_handle_t* link = open(adapter);
    bus.use_real_time(true);
    // The adapter counts as unplugged before the connection opens: the open still returns a
    // handle, and the failure arrives as exactly one "error 1" event.
    adapter->set_unplugged(true);
    Events events;
    Connection com(events, link, DVX_LINK_TYPE_BT);
    ASSERT_NE(com.handle, nullptr);
    EXPECT_TRUE(events.waitFor("error 1", 10s));
    EXPECT_EQ(events.count("error 1"), 1u);
    com.close();
    dvx_link_close(link);
}

TEST_F(LinkFixture, OpenOverAnUnknownChannelType) {
    auto adapter = bus.add();
    dvx_link_handle_t* link = open(adapter);
    Events events;
    // 7 is outside the channel types, so the open returns null and logs.
    EXPECT_EQ(dvx_com_open_link(events.record(), link, static_cast<dvx_link_type_t>(7)), nullptr);
    EXPECT_TRUE(log.has("unable to open com ("));
    dvx_link_close(link);
}
