// FTDI infrared adapters and USB converters against the in-process fake adapters, on a virtual clock.
#include "fake_ftdi.h"
#include "irport.h"
#include "legacy_device.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using legacy_sim::FakeFtdi;
using legacy_sim::FakeFtdiAdapter;

class Ftdi : public ::testing::Test {
protected:
    // The members are built in declaration order (host, device, fake, port), so the fake's clock
    // lambda can read the virtual clock of a host that already exists, and the port gets the fake
    // after it is made. The fixture sets 38400 baud, 200 ms per attempt, 20 ms per character and
    // at most three attempts, so each exchange in these tests is bounded on the virtual clock.
    Ftdi() : host(true), fake(std::make_shared<FakeFtdi>([this] { return host.nowMs(); })), port(host, fake) {
        port.set_Baudrate("38400");
        port.set_max_Zeit_Pro_Versuch(200);
        port.set_Zeit_pro_Zeichen(20);
        port.set_max_Versuche(3);
    }

    // Registers one fake adapter that answers with the fixture's shared simulated device. It
    // returns the adapter itself so a test can change its behaviour later, for example its write
    // status, whether it is present, or its encoder write.
    FakeFtdiAdapter& add(const std::string& description, const std::string& serial, bool echo = false) {
        return fake->add({description, serial, &device, echo});
    }

    // Declared before the fake and the port, so it is built before them and destroyed after them.
    RecordingHost host;
    legacy_sim::LegacyDevice device;
    std::shared_ptr<FakeFtdi> fake;
    TIrPort port;
};

TEST_F(Ftdi, EncoderProgrammingSequence) {
    add("VALMOR IR ADAPTER 1.1", "FT0001");
    port.set_Port("VALMOR IR ADAPTER 1.1");
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    // Times are virtual milliseconds counted from the first FTDI call. The adapter is first opened
    // at 9600 and the control lines are stepped 100 ms apart around the single encoder write. Only
    // then is it reconfigured at the requested 38400, and both buffers are purged. The byte
    // written, 12, is the code the speed table lists for 38400.
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        {0, "ListDevices count"},
        {0, "ListDevices description 0"},
        {0, "OpenEx description VALMOR IR ADAPTER 1.1"},
        {0, "SetBaudRate 9600"},
        {0, "SetDataCharacteristics 8N1"},
        {0, "SetFlowControl none"},
        {100, "ClrDtr"},
        {200, "SetDtr"},
        {300, "ClrRts"},
        {400, "Write 12"},
        {500, "SetRts"},
        {600, "SetBaudRate 38400"},
        {600, "SetDataCharacteristics 8N1"},
        {600, "SetFlowControl none"},
        {600, "SetRts"},
        {600, "SetTimeouts 0 0"},
        {600, "SetLatencyTimer 2"},
        {600, "Purge TX"},
        {600, "Purge RX"},
    };
    const auto& calls = fake->calls();
    ASSERT_EQ(calls.size(), expected.size());
    // Offsets are measured from the first recorded call, so the absolute value of the virtual
    // clock does not matter.
    const auto start = calls.front().at;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].what, expected[i].second) << i;
        EXPECT_EQ(calls[i].at - start, expected[i].first) << calls[i].what;
    }
    EXPECT_EQ(fake->encoderCodes(0), std::vector<std::uint8_t>{0x12});
}

TEST_F(Ftdi, EncoderCodePerSpeed) {
    add("TOLBEK IR ADAPTER 1.1", "FT0002");
    port.set_Port("TOLBEK IR ADAPTER 1.1");
    // Each speed must produce exactly one encoder byte. 115200 and 230400 share a code, but the
    // fake must still be set to each speed's own baud rate.
    const std::pair<const char*, std::uint8_t> table[] = {
        {"1200", 0x1C},  {"2400", 0x1A},  {"4800", 0x18},   {"9600", 0x16},   {"19200", 0x13},
        {"38400", 0x12}, {"57600", 0x11}, {"115200", 0x10}, {"230400", 0x10},
    };
    for (const auto& [baud, code] : table) {
        port.set_Baudrate(baud);
        port.set_Initialisieren(true);
        ASSERT_TRUE(port.Initialisieren()) << baud;
        EXPECT_EQ(fake->encoderCodes(0), std::vector<std::uint8_t>{code}) << baud;
        EXPECT_EQ(fake->baud(0), std::stoul(baud));
        // Closing after each speed makes every open start fresh, so encoderCodes(0) holds only the
        // code from this open.
        port.set_Initialisieren(false);
    }
    // Every open in the loop was matched by a close that released its handle.
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Ftdi, UnsupportedSpeedClosesTheAdapterAgain) {
    add("VALMOR ABGLEICH 7", "FT0003");
    port.set_Port("VALMOR ABGLEICH 7");
    // 300 is not in the encoder table, so the open is refused with a message instead of an
    // exception. The handle it already took is released, and later exchanges throw before any
    // request reaches the device.
    port.set_Baudrate("300");
    port.set_Initialisieren(true);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Baudrate für IR-Adapter nicht erlaubt"});
    EXPECT_EQ(fake->openHandles(), 0);
    EXPECT_THROW(port.LeseSoftwareversion(), EUebertragungsfehler);
    EXPECT_TRUE(device.requests().empty());
    // A later open at an allowed speed finds the device free.
    port.set_Baudrate("9600");
    port.set_Initialisieren(true);
    EXPECT_TRUE(port.Initialisieren());
}

TEST_F(Ftdi, FailedEncoderWriteClosesTheAdapterAgain) {
    // The adapter's encoder write is set to report no bytes written. The open must then fail with
    // the generic message and still close the handle it opened.
    add("VALMOR IR ADAPTER 1.0", "FT0004").encoderWritten = 0;
    port.set_Port("VALMOR IR ADAPTER 1.0");
    port.set_Initialisieren(true);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Fehler"});
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Ftdi, ConverterOpensWithoutEncoderProgramming) {
    add("VALMOR USB CONVERTER 1.0", "CV0001");
    port.set_Port("VALMOR USB CONVERTER 1.0");
    // A converter accepts 300, which an IR adapter refuses. No encoder step runs: no DTR call is
    // made and no call name starts with Write, which rfind(…, 0) checks as a prefix.
    port.set_Baudrate("300");
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_EQ(fake->baud(0), 300u);
    EXPECT_TRUE(fake->encoderCodes(0).empty());
    for (const auto& name : fake->callNames())
        EXPECT_TRUE(name.find("Dtr") == std::string::npos && name.rfind("Write", 0) == std::string::npos)
            << name;
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
}

TEST_F(Ftdi, OpenBySerialNumberProgramsTheEncoderOfThatDevice) {
    add("VALMOR USB CONVERTER 1.0", "CV0001");
    add("VALMOR IR ADAPTER 1.0", "IR0002");
    // With lookup by serial number the port name is matched against serials, not descriptions. The
    // second adapter, index 1, is opened and receives the 38400 code, while the converter at index
    // 0 is left alone.
    port.set_Port_by_SerialNr(true);
    port.set_Port("IR0002");
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_EQ(fake->encoderCodes(1), std::vector<std::uint8_t>{0x12});
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
}

TEST_F(Ftdi, OpenFailureTexts) {
    struct Case {
        bool bySerial;
        int countStatus;
        std::string message;
    };
    // A missing device gives a different text for lookup by description and by serial. A nonzero
    // status from the device count is reported by its status name instead.
    const Case cases[] = {
        {false, 0, "9Device: \"VALMOR IR ADAPTER 1.1\" not found"},
        {true, 0, "Device mit der SerienNr: \"VALMOR IR ADAPTER 1.1\" not found"},
        {false, 4, "FT_IO_ERROR"},
    };
    for (const auto& c : cases) {
        fake->countStatus = c.countStatus;
        if (c.countStatus != 0 && fake->callNames().empty())
            add("VALMOR IR ADAPTER 1.1", "FT0001");
        port.set_Port("VALMOR IR ADAPTER 1.1");
        port.set_Port_by_SerialNr(c.bySerial);
        // The failed open raises the transfer error from set_Initialisieren itself and leaves the
        // port marked closed.
        EXPECT_EQ(transferError([&] { port.set_Initialisieren(true); }), c.message);
        EXPECT_FALSE(port.Initialisieren());
        // Clearing the recorded calls keeps each case's call log separate from the next.
        fake->clearCalls();
    }
    // Status 17 still has a name, while 18 yields an empty string.
    EXPECT_EQ(ftdi_status::name(17), "FT_OTHER_ERROR");
    EXPECT_EQ(ftdi_status::name(18), "");
}

TEST_F(Ftdi, EchoIsRemovedOnlyWhereThePortNameSaysSo) {
    struct Case {
        std::string description;
        bool adapterEchoes;
        bool succeeds;
    };
    const Case cases[] = {
        {"VALMOR IR ADAPTER 1.0", false, true},
        {"VALMOR IR ADAPTER 1.1", true, true},
        {"VALMOR ABGLEICH 2", true, true},
        // An adapter named as echoing that hears nothing: the echo wait fails at once, without retries.
        {"TOLBEK IR ADAPTER 1.1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Each case gets its own host, device and fake, with no clock callback, so adapters from
        // one case never appear in the list of another.
        RecordingHost h(true);
        legacy_sim::LegacyDevice d;
        auto f = std::make_shared<FakeFtdi>();
        // Whether the port strips an echo follows from the description it opens. In the first
        // three cases the adapter's real echo behaviour is set to match that expectation.
        f->add({c.description, "S1", &d, c.adapterEchoes});
        TIrPort p(h, f);
        p.set_Port(c.description);
        p.set_Baudrate("9600");
        p.set_max_Zeit_Pro_Versuch(200);
        p.set_Zeit_pro_Zeichen(20);
        p.set_max_Versuche(3);
        p.set_Initialisieren(true);
        ASSERT_TRUE(p.Initialisieren());
        if (c.succeeds) {
            EXPECT_EQ(p.LeseSoftwareversion(), "SIM 1.00");
        } else {
            d.queueFault({legacy_sim::Fault::Silence});
            EXPECT_EQ(transferError([&] { p.LeseSoftwareversion(); }), "Übertragungsfehler");
            EXPECT_EQ(d.requests().size(), 1u);
        }
    }
}

TEST_F(Ftdi, ExchangeFailures) {
    auto& adapter = add("VALMOR IR ADAPTER 1.0", "FT0001");
    port.set_Port("VALMOR IR ADAPTER 1.0");
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());

    // One reply with a bad checksum costs one retry: the software version still arrives, after two
    // requests.
    device.queueFault({legacy_sim::Fault::BadChecksum});
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
    EXPECT_EQ(device.requests().size(), 2u);

    // A write status of 4 is reported with the port name and that code. Resetting it to 0 lets the
    // following exchange reach the device again.
    adapter.writeStatus = 4;
    EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }),
              "Fehler beim senden über \"VALMOR IR ADAPTER 1.0\"! Fehlercode: 4");
    adapter.writeStatus = 0;

    // Unplugged: the exchange tries to open it again and reports it missing.
    adapter.present = false;
    EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }),
              "9Device: \"VALMOR IR ADAPTER 1.0\" not found");
    // Closing with the device gone still releases the handle and marks the port closed.
    port.set_Initialisieren(false);
    // A close after the failed reopen leaves no handle open in the fake.
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Ftdi, LostDeviceComesBackThroughAReopen) {
    auto& adapter = add("VALMOR IR ADAPTER 1.0", "FT0001");
    port.set_Port("VALMOR IR ADAPTER 1.0");
    port.set_Initialisieren(true);
    // Unplugged and plugged in again between two exchanges: the old handle is dead, a new open works.
    adapter.present = false;
    // Handle 1 is closed inside the fake, so the port's next use of that handle fails. While the
    // adapter is present again, the exchange opens it anew.
    fake->close(1);
    adapter.present = true;
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
    // Exactly one live handle, the new one, means the dead handle was not counted twice.
    EXPECT_EQ(fake->openHandles(), 1);
}

TEST_F(Ftdi, FrameLogMasksPasswords) {
    add("VALMOR IR ADAPTER 1.0", "FT0001");
    // Command 210 gets an empty reply and command 211 replies ABCD, so the log shows one masked
    // request payload and one masked reply payload.
    device.setHandler(210, [](legacy_sim::LegacyDevice&, const legacy_sim::Request&) {
        return std::optional(std::string());
    });
    device.setHandler(211, [](legacy_sim::LegacyDevice&, const legacy_sim::Request&) {
        return std::optional(std::string("ABCD"));
    });
    device.eeprom(255, 3431) = 'P';
    device.eeprom(255, 3434) = 'Q';
    // The folder name carries the process id so parallel test runs do not share a log file. It is
    // removed at the end.
    const auto dir = std::filesystem::temp_directory_path() / ("mx9-ftdilog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    port.set_Port("VALMOR IR ADAPTER 1.0");
    port.set_Initialisieren(true);
    // Logging is switched on after the open, so the log holds only the five exchanges below.
    port.ProtokollOn = true;
    port.ProtokollOrdner = dir.string();

    // set_IOString sends the current command with that payload, and IOString() then returns the
    // reply's payload.
    port.set_Kommando(210);
    port.set_IOString(std::string("\x04WXYZ"));
    port.set_Kommando(211);
    port.set_IOString("");
    EXPECT_EQ(port.IOString(), "ABCD");
    port.set_Kommando(1);
    // The payload is the bank, then the address low byte, then the high byte: 66 0D is 0x0D66 =
    // 3430.
    port.set_IOString(std::string("\xFF\x66\x0D\x41", 4)); // write 'A' to 255:3430
    port.set_Kommando(2);
    port.set_IOString(std::string("\xFF\x67\x0D", 3)); // 255:3431
    EXPECT_EQ(port.IOString(), "P");
    port.set_IOString(std::string("\xFF\x6A\x0D", 3)); // 255:3434 lies outside the password
    EXPECT_EQ(port.IOString(), "Q");

    const std::string text = readFile(dir / "IRProtokoll.txt");
    // In the request for 210, only the leading 04 stays visible, while WXYZ and the checksum
    // become **. In the request for 211, the reply's four bytes are masked. The write to 3430
    // masks its value and checksum, and the read of 3431 masks the reply. The read of 3434 shows
    // 51, the byte 'Q', with its checksum.
    const std::string expected = "PC:210--> 21 0A 00 00 D2 04 ** ** ** ** **\r\n"
                                 "\xB5"
                                 "C: CSPC>** CS\xB5"
                                 "C>**\r\n"
                                 "PC:211--> 21 05 00 00 D3 D8\r\n"
                                 "\xB5"
                                 "C: ** ** ** ** CSPC>** CS\xB5"
                                 "C>**\r\n"
                                 "PC:1--> 21 09 00 00 01 FF 66 0D ** **\r\n"
                                 "\xB5"
                                 "C: CSPC>6 CS\xB5"
                                 "C>6\r\n"
                                 "PC:2--> 21 08 00 00 02 FF 67 0D 7D\r\n"
                                 "\xB5"
                                 "C: ** CSPC>** CS\xB5"
                                 "C>**\r\n"
                                 "PC:2--> 21 08 00 00 02 FF 6A 0D 80\r\n"
                                 "\xB5"
                                 "C: 51 CSPC>89 CS\xB5"
                                 "C>89\r\n";
    EXPECT_EQ(text, expected);
    // Masking affects only the log: the write itself reached the device's memory.
    EXPECT_EQ(device.eeprom(255, 3430), 'A');
    std::filesystem::remove_all(dir);
}

} // namespace
