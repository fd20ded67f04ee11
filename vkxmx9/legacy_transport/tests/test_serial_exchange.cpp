// Exchanges over a real pseudo-terminal against the simulated device, which paces its replies at the line
// rate.
#include "exchange_faults.h"
#include "irport.h"
#include "legacy_device.h"
#include "pty_device.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using legacy_sim::Fault;

// Each test gets a simulated device behind a pseudo-terminal at 115200 baud and a port already
// opened through a recording host, so tests can check both the replies and the texts shown to the
// user.
class SerialExchange : public ::testing::Test {
protected:
    // The members are built in declaration order, so line wraps an existing device and port gets
    // an existing host; the constructor then configures and opens the port, so every test starts
    // connected.
    SerialExchange() : line(device, 115200), port(host) {
        configure(port);
        port.set_Initialisieren(true);
    }

    // Shared with OpenFailuresLeaveThePortFree so that a second port gets exactly the same
    // settings: 8 data bits, no parity ("keine"), 1 stop bit.
    void configure(TIrPort& p) {
        p.set_Port(line.slavePath());
        p.set_Baudrate("115200");
        p.set_Datenbits("8");
        p.set_Parity("keine");
        p.set_Stopbits("1");
        // The faults are in what the device sends, never in its timing: the waits are generous so that a
        // device thread that a busy machine holds back is not taken for a silent one.
        p.set_max_Zeit_Pro_Versuch(2000);
        p.set_Zeit_pro_Zeichen(500);
        // Three attempts is the fixture default; FaultsAndRetries overrides it per case with
        // c.versuche.
        p.set_max_Versuche(3);
    }

    // Counts the requests the device has recorded since its last clearRequests, going through
    // line.withDevice as every device access here does.
    std::size_t attempts() {
        return line.withDevice([](legacy_sim::LegacyDevice& d) { return d.requests().size(); });
    }

    // Faults are queued in the given order; the callback returns 0 only because withDevice passes
    // its callback's result back.
    void queue(std::initializer_list<Fault> faults) {
        line.withDevice([&](legacy_sim::LegacyDevice& d) {
            for (const auto& f : faults)
                d.queueFault(f);
            return 0;
        });
    }

    legacy_sim::LegacyDevice device;
    legacy_sim::PtyDevice line;
    RecordingHost host;
    TIrPort port;
};

// A clean exchange: the reply to command 28 comes from device address 0, with no I/O error and
// exactly one request.
TEST_F(SerialExchange, ReadsSoftwareVersion) {
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
    EXPECT_EQ(port.EmpfangsKommando(), 28);
    EXPECT_EQ(port.Empfangs_Geraeteadresse(), 0);
    EXPECT_FALSE(port.IOFehlerStatus());
    EXPECT_EQ(attempts(), 1u);
}

// StopOnError makes failures raise, so transferError can return the exception text, while the host
// keeps the message the user would see.
TEST_F(SerialExchange, FaultsAndRetries) {
    port.set_StopOnError(true);
    for (const auto& c : exchangeFaultCases()) {
        SCOPED_TRACE(c.name);
        // The request log is cleared per case so attempts() counts only this case's requests.
        line.withDevice([](legacy_sim::LegacyDevice& d) {
            d.clearRequests();
            return 0;
        });
        // Each fault is queued separately, so the device meets them in the order of c.faults, one
        // per attempt.
        for (const auto& f : c.faults)
            queue({f});
        // Cleared so that a passing case expects no message and a failing one exactly one,
        // c.finalText.
        host.messages.clear();
        port.set_max_Versuche(c.versuche);
        port.set_Kommando(28);
        if (c.succeeds) {
            port.set_IOString("");
            EXPECT_EQ(port.IOString(), "SIM 1.00");
            EXPECT_TRUE(host.messages.empty());
        } else {
            // Whatever the fault, the exception text is the same; only the host message differs
            // between cases.
            EXPECT_EQ(transferError([&] { port.set_IOString(""); }), "Übertragungsfehler");
            EXPECT_TRUE(port.IOFehlerStatus());
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], c.finalText);
        }
        EXPECT_EQ(attempts(), c.attempts);
    }
}

// With a single attempt against a silent device, the failed exchange leaves IOString holding the
// reply from the earlier LeseSoftwareversion.
TEST_F(SerialExchange, FailedAttemptKeepsPreviousReply) {
    port.LeseSoftwareversion();
    queue({{Fault::Silence}});
    port.set_max_Versuche(1);
    EXPECT_THROW(port.set_IOString(""), EUebertragungsfehler);
    EXPECT_EQ(port.IOString(), "SIM 1.00");
}

// Closing the port must make a send raise instead of returning the stale reply; attempts() stays 1
// because only the earlier read reached the device.
TEST_F(SerialExchange, ClosedPortRaisesInsteadOfKeepingOldReply) {
    port.LeseSoftwareversion();
    port.set_Initialisieren(false);
    EXPECT_FALSE(port.Initialisieren());
    port.set_StopOnError(true);
    EXPECT_EQ(transferError([&] { port.set_IOString(""); }), "Handle ungültig");
    EXPECT_TRUE(port.IOFehlerStatus());
    EXPECT_EQ(host.warnings, std::vector<std::string>{
                                 "Portübergabe nicht in Ordnung\n\rkonnte Zeichenkette nicht senden!!"});
    EXPECT_EQ(attempts(), 1u);
}

// Header is address low, address high, bank, count: address 0x1000, bank 0, 224 bytes; with the
// 224 data bytes the payload is 228 bytes.
TEST_F(SerialExchange, PayloadSizeLimits) {
    // 228 bytes: the user is told once, the frame still goes (a RAM write of 224 bytes).
    std::string payload = {'\x00', '\x10', '\x00', static_cast<char>(224)};
    payload += std::string(224, '\x5A');
    port.set_Kommando(21);
    port.set_IOString(payload);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Fehler in Länge"});
    // 0x1000 + 224 − 1 = 0x10DF, the last byte of the block, shows the whole frame arrived despite
    // the length message.
    EXPECT_EQ(line.withDevice([](legacy_sim::LegacyDevice& d) { return d.ram(0, 0x10DF); }), 0x5A);
    // 251 bytes no longer fit the length byte: refused before anything is sent.
    EXPECT_THROW(port.set_IOString(std::string(251, '\0')), EUebertragungsfehler);
    // Still one request: the 228-byte write; the 251-byte payload never went out.
    EXPECT_EQ(attempts(), 1u);
}

// First exchange: a bad checksum, then a good retry. Second: one attempt against silence. Both log
// into a per-process temporary folder.
TEST_F(SerialExchange, FrameLogLines) {
    const auto dir = std::filesystem::temp_directory_path() / ("mx9-framelog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    port.ProtokollOn = true;
    port.ProtokollOrdner = dir.string();
    queue({{Fault::BadChecksum}});
    port.LeseSoftwareversion();
    port.set_max_Versuche(1);
    queue({{Fault::Silence}});
    EXPECT_THROW(port.LeseSoftwareversion(), EUebertragungsfehler);

    // Three sent frames: the checksum failure, its successful retry, and the single timed-out
    // attempt.
    const std::string text = readFile(dir / "IRProtokoll.txt");
    // 8-bit text in code page 1252: "µ" is the single byte 0xB5.
    const std::string expected = "PC:28--> 21 05 00 00 1C 21\r\n"
                                 "ERR:PC Fehler in Checksumme\r\n"
                                 "PC:28--> 21 05 00 00 1C 21\r\n"
                                 "\xB5"
                                 "C: 53 49 4D 20 31 2E 30 30 CSPC>241 CS\xB5"
                                 "C>241\r\n"
                                 "PC:28--> 21 05 00 00 1C 21\r\n"
                                 "PC Time out\r\n"
                                 "ERR:PC Time out\r\n\r\n";
    EXPECT_EQ(text, expected);
    // EXPECT_EQ does not abort, so the folder is removed even when the text differs.
    std::filesystem::remove_all(dir);
}

// A second port on the same device, then a series of bad settings; each failed open must release
// the device so that the first port can reopen at the end.
TEST_F(SerialExchange, OpenFailuresLeaveThePortFree) {
    TIrPort other(host);
    configure(other);
    // The device is held by the first port.
    other.set_StopOnError(true);
    other.set_Initialisieren(true);
    EXPECT_FALSE(other.Initialisieren());
    EXPECT_EQ(host.warnings.back(), "Port konnte nicht korrekt initialisiert werden !!");

    // The first port is closed so that the remaining failures come from the settings, not from the
    // device being held.
    port.set_Initialisieren(false);
    host.messages.clear();
    other.set_Datenbits("9");
    other.set_Initialisieren(true);
    EXPECT_FALSE(other.Initialisieren());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Anzahl der Datenbits nicht möglich"});

    host.messages.clear();
    other.set_Datenbits("8");
    // Bad parity and bad stop bits in one open give two messages, parity first.
    other.set_Parity("irgendwie");
    other.set_Stopbits("1,5");
    other.set_Initialisieren(true);
    EXPECT_FALSE(other.Initialisieren());
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Parität nicht möglich", "Anzahl der Stopbits nicht möglich"}));

    other.set_Parity("gerade");
    other.set_Stopbits("1");
    // A non-numeric speed raises EConvertError from the open itself instead of showing a message,
    // and the port stays closed.
    other.set_Baudrate("schnell");
    EXPECT_THROW(other.set_Initialisieren(true), EConvertError);
    EXPECT_FALSE(other.Initialisieren());

    // None of the failed opens kept the device.
    port.set_Initialisieren(true);
    EXPECT_TRUE(port.Initialisieren());
    EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
}

// Opening a path that does not exist must fail without creating a file there, and a later send
// must raise.
TEST(SerialOpen, MissingDeviceIsNotCreated) {
    RecordingHost host;
    TIrPort port(host);
    const std::string path = "/tmp/mx9-no-such-port-" + std::to_string(::getpid());
    port.set_Port(path);
    port.set_Baudrate("9600");
    port.set_StopOnError(true);
    port.set_Initialisieren(true);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(host.messages.size(), 2u);
    // rfind with position 0 checks that the message starts with the prefix.
    EXPECT_EQ(host.messages[0].rfind("PORT ERROR :", 0), 0u);
    EXPECT_EQ(host.messages[1], "Ungültiger oder nicht unterstützter ID !! ");
    EXPECT_THROW(port.set_IOString(""), EUebertragungsfehler);
}

} // namespace
