// The link road: the adapter wrapper and exchanges through emulated link adapters carrying the infrared
// channel to the simulated device.
#include "emulated_adapter.h"
#include "exchange_faults.h"
#include "irport.h"
#include "legacy_device.h"
#include "recording_host.h"
#include "vkx_link.h"

#include <gtest/gtest.h>

namespace {

// Identity given to every emulated adapter here. The tests expect GetLinkID to report it, and they
// build the port name as "LINK_" followed by its decimal text.
constexpr std::uint64_t kId = 0x1122334455667788ULL;

// An adapter whose infrared channel leads to a simulated device.
struct LinkedDevice {
    // Registers an adapter with this identity on the bus. Bytes the host sends on the infrared
    // channel go to the simulated device, and the device's reply is pushed back as incoming
    // infrared data.
    explicit LinkedDevice(linkemu::Bus& bus, std::uint64_t id = kId) : adapter(bus.add({.proc_id = id})) {
        // The handler captures this, so a LinkedDevice has to stay where it is for as long as the
        // adapter can call the handler.
        adapter->on_out(linkemu::Ir, [this](const std::vector<std::uint8_t>& bytes) {
            const std::string reply = device.receive(std::string(bytes.begin(), bytes.end()));
            // An empty reply pushes nothing. The host's read then finds no data, which is how a
            // silent device looks on this channel.
            if (!reply.empty())
                adapter->push_in(linkemu::Ir, std::vector<std::uint8_t>(reply.begin(), reply.end()));
        });
    }
    // Handle from bus.add. Tests use it to steer the emulated adapter (poll behaviour, write
    // limit, firmware error) and to inspect it (speed code, buzzer, claim, recorded events).
    std::shared_ptr<linkemu::Adapter> adapter;
    legacy_sim::LegacyDevice device;
};

// Scans the recorded vendor setup packets for one whose first byte is 0x40 and whose second byte
// is the given request code. With no setups recorded it returns false.
bool sentRequest(const linkemu::Adapter& adapter, std::uint8_t request) {
    for (const auto& setup : adapter.vendor_setups())
        if (setup[0] == 0x40 && setup[1] == request)
            return true;
    return false;
}

// The host's extra clock reads the bus's virtual time, so host timestamps follow the emulated
// schedule and not the wall clock. bus is declared first, so it is built before the host and the
// port that use it and destroyed after them.
class LinkRoad : public ::testing::Test {
protected:
    LinkRoad() : host(true), port(host) {
        host.extraClock = [this] { return static_cast<std::int64_t>(bus.virtual_ms()); };
        port.set_Baudrate("9600");
        // Sets the port to 9600 baud, 400 per attempt, 30 per character and 3 attempts. The tests
        // change only the settings they are about.
        port.set_max_Zeit_Pro_Versuch(400);
        port.set_Zeit_pro_Zeichen(30);
        port.set_max_Versuche(3);
    }
    linkemu::Bus bus;
    RecordingHost host;
    TIrPort port;
};

// Before any Connect the wrapper reports version 13. A Connect to an unknown identity fails,
// reports LINK_ERROR_PROC_ID_UNKNOWN through OnError and drops the version to 0. SetBuzzer still
// returns true, and there is no error list.
TEST_F(LinkRoad, WrapperWithoutAdapters) {
    TVKX_LINK link(host);
    EXPECT_EQ(link.DLLVersion(), 13u);
    EXPECT_EQ(link.GetAvailableDevices(), 0);
    for (int i = 0; i < TVKX_LINK::kListCapacity; ++i)
        EXPECT_EQ(link.GetLinkID(i), 0u);
    std::vector<int> errors;
    // The callback is set before Connect, so the failure of that Connect is the one error
    // recorded.
    link.OnError = [&](TVKX_LINK&, int error) { errors.push_back(error); };
    EXPECT_FALSE(link.Connect(42));
    EXPECT_EQ(link.DLLVersion(), 0u);
    EXPECT_EQ(errors, std::vector<int>{LINK_ERROR_PROC_ID_UNKNOWN});
    EXPECT_TRUE(link.SetBuzzer(LINK_BUZZER_ON));
    EXPECT_EQ(link.ErrorList(), nullptr);
}

// Read_IR has two outcomes on a silent channel. A poll that completes empty gives 0 bytes read,
// and a poll that never completes gives LINK_RESULT_USB_FAILURE.
TEST_F(LinkRoad, WrapperOnASilentChannel) {
    LinkedDevice linked(bus);
    TVKX_LINK link(host);
    ASSERT_EQ(link.GetAvailableDevices(), 1);
    EXPECT_EQ(link.GetLinkID(0), kId);
    ASSERT_TRUE(link.Connect(kId));
    EXPECT_EQ(link.LINK_FWVersion(), 12u);
    EXPECT_EQ(link.LINK_HWType(), 2u);
    ASSERT_NE(link.ErrorList(), nullptr);
    int bytesRead = -1;
    EXPECT_EQ(link.Read_IR(bytesRead), ""); // the adapter completes the poll with nothing
    EXPECT_EQ(bytesRead, 0);
    linked.adapter->set_answer_polls(false); // the adapter never completes the read
    EXPECT_EQ(link.Read_IR(bytesRead), "");
    EXPECT_EQ(bytesRead, LINK_RESULT_USB_FAILURE);
    // A firmware error code set on the adapter adds one timestamped entry to the error list on the
    // next read. Disconnect then discards the list.
    linked.adapter->set_fw_error(7);
    link.Read_IR(bytesRead);
    ASSERT_EQ(link.ErrorList()->size(), 1u);
    // "dd.mm.yyyy" is 10 characters, then a space, then "hh:mm:ss" is 8 characters, so the code
    // starts at index 19.
    EXPECT_EQ(link.ErrorList()->front().substr(19), "7"); // "dd.mm.yyyy hh:mm:ss" then the code
    link.Disconnect();
    EXPECT_EQ(link.ErrorList(), nullptr);
}

// A "LINK_" name selects the adapter road. Opening at 9600 sets the adapter's infrared speed code,
// and the read goes through the adapter to the device.
TEST_F(LinkRoad, OpenSetsSpeedAndExchanges) {
    LinkedDevice linked(bus);
    port.set_Port("LINK_" + std::to_string(kId));
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    ASSERT_NE(port.FLINK(), nullptr);
    EXPECT_EQ(linked.adapter->ir_code(), IR_BAUD_R593_9K6);
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");

    // One bad checksum costs one retry. The first read made 1 request and this read makes 2, so
    // the device has seen 3 requests in all.
    linked.device.queueFault({legacy_sim::Fault::BadChecksum});
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
    EXPECT_EQ(linked.device.requests().size(), 3u);

    // LINKCONNECT switches the adapter's buzzer between the connect and finish modes.
    port.LINKCONNECT(true);
    EXPECT_EQ(linked.adapter->buzzer_mode(), LINK_BUZZER_CONNECT);
    port.LINKCONNECT(false);
    EXPECT_EQ(linked.adapter->buzzer_mode(), LINK_BUZZER_FINISH);

    // Closing drops the wrapper object and releases the adapter's claim, so another port can take
    // it.
    port.set_Initialisieren(false);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(port.FLINK(), nullptr);
    EXPECT_FALSE(linked.adapter->claimed());
}

// The "LINK_" prefix is recognised in any letter case, and the buzzer works the same way through
// the mixed-case name.
TEST_F(LinkRoad, BuzzerOnALinkPortNamedInAnyLetterCase) {
    LinkedDevice linked(bus);
    port.set_Port("Link_" + std::to_string(kId));
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    port.LINKCONNECT(true);
    EXPECT_EQ(linked.adapter->buzzer_mode(), LINK_BUZZER_CONNECT);
    port.LINKCONNECT(false);
    EXPECT_EQ(linked.adapter->buzzer_mode(), LINK_BUZZER_FINISH);
    port.set_Initialisieren(false);
}

// Each supported baud rate maps to one adapter speed code. 230400 has no code: the port still
// opens, but request 4 is never sent.
TEST_F(LinkRoad, SpeedTable) {
    const std::pair<const char*, int> table[] = {
        {"9600", IR_BAUD_R593_9K6},   {"19200", IR_BAUD_19K2},        {"38400", IR_BAUD_R593_38K4},
        {"57600", IR_BAUD_R593_57K6}, {"115200", IR_BAUD_R593_115K2}, {"230400", -1},
    };
    LinkedDevice linked(bus);
    port.set_Port("LINK_" + std::to_string(kId));
    for (const auto& [baud, code] : table) {
        // Clears the recorded events so that sentRequest and ir_code see only this opening.
        linked.adapter->clear_events();
        port.set_Baudrate(baud);
        port.set_Initialisieren(true);
        ASSERT_TRUE(port.Initialisieren()) << baud;
        if (code < 0)
            EXPECT_FALSE(sentRequest(*linked.adapter, 4)) << baud; // speed left as it was
        else
            EXPECT_EQ(linked.adapter->ir_code(), code) << baud;
        // Closes the port each round so the next set_Initialisieren(true) opens it again with the
        // new baud rate.
        port.set_Initialisieren(false);
    }
}

// With 2 attempts, the first gets an error frame and the second gets silence. StopOnError makes
// the call throw. The host gets a single message, the time-out of the final attempt, and the
// device has seen 2 requests.
TEST_F(LinkRoad, DeviceErrorsAndSilence) {
    LinkedDevice linked(bus);
    port.set_Port("LINK_" + std::to_string(kId));
    port.set_Initialisieren(true);
    port.set_StopOnError(true);
    port.set_max_Versuche(2);
    linked.device.queueFault({legacy_sim::Fault::ErrorFrame, 0x01});
    linked.device.queueFault({legacy_sim::Fault::Silence});
    EXPECT_THROW(port.LeseSoftwareversion(), EUebertragungsfehler);
    EXPECT_EQ(host.messages, std::vector<std::string>{"PC Time out\r\n"});
    EXPECT_EQ(linked.device.requests().size(), 2u);
    // Nothing stale is left behind for the next exchange.
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
}

// The exchange's faults and retries, with an adapter whose polls complete with nothing and with one whose
// polls complete only when it holds data (a real adapter on a silent channel).
class LinkRoadFaults : public LinkRoad, public ::testing::WithParamInterface<bool> {};

// Each case starts from cleared requests and messages and its own attempt count. Success must
// leave no host message. Failure must throw "Übertragungsfehler" with the case's final text as the
// only message. The request count must equal the case's attempts.
TEST_P(LinkRoadFaults, FaultsAndRetries) {
    LinkedDevice linked(bus);
    // true makes polls complete only when the adapter holds data; false also completes them empty.
    linked.adapter->set_polls_need_data(GetParam());
    port.set_Port("LINK_" + std::to_string(kId));
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    port.set_StopOnError(true);
    for (const auto& c : exchangeFaultCases()) {
        SCOPED_TRACE(c.name);
        linked.device.clearRequests();
        for (const auto& f : c.faults)
            linked.device.queueFault(f);
        host.messages.clear();
        port.set_max_Versuche(c.versuche);
        if (c.succeeds) {
            EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
            EXPECT_TRUE(host.messages.empty());
        } else {
            EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }), "Übertragungsfehler");
            EXPECT_EQ(host.messages, std::vector<std::string>{c.finalText});
        }
        EXPECT_EQ(linked.device.requests().size(), c.attempts);
        // Nothing of a failed attempt is left for the next exchange.
        port.set_max_Versuche(1);
        // A one-attempt read after each case must succeed, which shows no fault or stale byte
        // carried over.
        EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
    }
}

// Names each instance after the poll behaviour it runs with.
INSTANTIATE_TEST_SUITE_P(Polls, LinkRoadFaults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnlyWithData" : "AlsoEmpty"; });

// A silent device behind a real adapter: the exchange's one read runs the library's whole schedule (200 ms,
// then five waits of 64 ms, each followed by a poll), ends in -3 with the read-error callback, and the
// attempt fails with the head time-out.
TEST_F(LinkRoad, SilentChannelScheduleOnARealAdapter) {
    LinkedDevice linked(bus);
    linked.adapter->set_polls_need_data(true);
    port.set_Port("LINK_" + std::to_string(kId));
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    std::vector<int> errors;
    port.FLINK()->OnError = [&](TVKX_LINK&, int error) { errors.push_back(error); };

    int bytesRead = 0;
    auto start = bus.virtual_ms();
    EXPECT_EQ(port.FLINK()->Read_IR(bytesRead), "");
    EXPECT_EQ(bytesRead, LINK_RESULT_USB_FAILURE);
    // 200 ms, then 5 waits of 64 ms each: 200 + 320 = 520 ms of virtual time.
    EXPECT_EQ(bus.virtual_ms() - start, 520u);
    EXPECT_EQ(errors, std::vector<int>{LINK_ERROR_USB_READ});

    errors.clear();
    linked.adapter->clear_events();
    linked.device.queueFault({legacy_sim::Fault::Silence});
    port.set_max_Versuche(1);
    port.set_StopOnError(true);
    start = bus.virtual_ms();
    // One attempt through the port spends the same 520 ms and raises the same single read error.
    EXPECT_THROW(port.LeseSoftwareversion(), EUebertragungsfehler);
    EXPECT_EQ(host.messages, std::vector<std::string>{"PC Time out\r\n"});
    EXPECT_EQ(bus.virtual_ms() - start, 520u);
    EXPECT_EQ(errors, std::vector<int>{LINK_ERROR_USB_READ});
    std::vector<std::uint32_t> waits;
    std::size_t polls = 0;
    // Counts wait events, and counts polls as vendor control requests with code 10. Six of each
    // means every wait is followed by a poll.
    for (const auto& e : linked.adapter->events()) {
        if (e.kind == linkemu::Event::Wait)
            waits.push_back(e.wait_ms);
        if (e.kind == linkemu::Event::Control && e.setup[0] == 0x40 && e.setup[1] == 10)
            ++polls;
    }
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{200, 64, 64, 64, 64, 64}));
    EXPECT_EQ(polls, 6u);
}

// The adapter accepts only 3 bytes of the write. The exchange raises straight away, and its text
// names the port and the count 3 as the error code.
TEST_F(LinkRoad, ShortWriteRaisesAtOnce) {
    LinkedDevice linked(bus);
    port.set_Port("LINK_" + std::to_string(kId));
    port.set_Initialisieren(true);
    linked.adapter->set_write_limit(3);
    EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }),
              "Fehler beim senden über \"LINK_" + std::to_string(kId) + "\"! Fehlercode: 3");
}

// No adapter has identity 99, so Connect fails with a host message and no wrapper object is left.
// Reads then throw, and LINKCONNECT does nothing.
TEST_F(LinkRoad, FailedConnectLeavesNoAdapterObject) {
    port.set_Port("LINK_99");
    port.set_Initialisieren(true);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(port.FLINK(), nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>{"ERROR LINK Connect 99"});
    EXPECT_THROW(port.LeseSoftwareversion(), EUebertragungsfehler);
    port.LINKCONNECT(true); // nothing to sound, nothing to crash

    port.set_Port("LINK_x99");
    // A non-decimal identity, or one too large for 64 bits, throws EConvertError when the port is
    // opened.
    EXPECT_THROW(port.set_Initialisieren(true), EConvertError);
    port.set_Port("LINK_18446744073709551616"); // one above the largest identity
    EXPECT_THROW(port.set_Initialisieren(true), EConvertError);
}

// An empty name takes the first adapter and writes its "LINK_" name into Port. The name stays
// after closing, and the adapter's claim is released.
TEST_F(LinkRoad, EmptyPortTakesTheFirstAdapter) {
    LinkedDevice linked(bus);
    port.set_Port("");
    port.set_Initialisieren(true);
    EXPECT_EQ(port.Port(), "LINK_" + std::to_string(kId));
    EXPECT_TRUE(port.Initialisieren());
    port.set_Initialisieren(false);
    EXPECT_EQ(port.Port(), "LINK_" + std::to_string(kId));
    EXPECT_FALSE(linked.adapter->claimed());
}

} // namespace
