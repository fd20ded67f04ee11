// The QV2 echo protocol against the simulated logger on a pseudo-terminal.
#include "les_port.h"
#include "pty_device.h"
#include "qv2_logger.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using legacy_sim::Qv2Logger;
using legacy_sim::Qv2State;

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The logger takes the host's last byte a moment after the command returned (a while on a busy machine).
void awaitCommands(const Qv2Logger& logger, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (logger.commands().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct LesPortTest : ::testing::Test {
    explicit LesPortTest(Qv2State state = {}) : logger(std::move(state)) {
        port.Port = logger.slavePath();
        // No case here is about the host's wait for a byte: a generous one keeps a busy machine from failing.
        port.Zeit_pro_Zeichen = 5000;
        port.set_Initialisieren(true);
    }
    RecordingHost host;
    Qv2Logger logger;
    TLESPort port{host};
};

std::string samples(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

Qv2State withSamples() {
    Qv2State state;
    state.samples = {samples(45), ""};
    return state;
}

struct LesPortData : LesPortTest {
    LesPortData() : LesPortTest(withSamples()) {}
};

TEST(LesFrame, CommandFramesCountParametersInThreeDigits) {
    EXPECT_EQ(TLESPort::commandFrame("LY", {}), bytes({0xFF, 0x4C, 0x59, 0xFF, 0x30, 0x30, 0x30, 0xFF}));
    const std::string pm = TLESPort::commandFrame("PM", std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(pm.substr(4, 3), "012");
    EXPECT_EQ(pm.size(), 8u + 12u);
}

TEST_F(LesPortTest, IdentificationPacedEchoedAndClosedWithTheRepeatedFrame) {
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_EQ(port.SendeLESString("LY", {}), "DL2");
    awaitCommands(logger, 1);
    const auto commands = logger.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, "LY");
    EXPECT_GE(commands[0].meanGapMs, 85); // 100 ms apart, less a late read of the first byte
    // Head, parameter part, length, separator: each echoed; the data's single chunk acknowledged with its
    // first byte; trailer echoed; the final byte answered with 0xFF.
    EXPECT_EQ(logger.replies(),
              bytes({0xFF, 'L', 'Y', 0xFF, '0', '0', '0', 0xFF}) + "\xFF" + "00003\xFF" + "D" + "\xFF\xFF");
    EXPECT_EQ(port.ZeichenZahlDataIn(), 8 + 1 + 5 + 1 + 3 + 1 + 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LesPortData, ChunksOfTwentyAcknowledgedWithBlanksTheLastByItsFirstByte) {
    logger.setChunkGapMs(30); // bytes of a chunk may trickle in
    EXPECT_EQ(port.SendeLESString("LK", {0}), samples(45));
    awaitCommands(logger, 1);
    const std::string tail =
        "\xFF" + std::string("00045") + "\xFF" + "      " + samples(45).substr(40, 1) + "\xFF\xFF";
    const std::string replies = logger.replies();
    ASSERT_GE(replies.size(), tail.size());
    EXPECT_EQ(replies.substr(replies.size() - tail.size()), tail);
    EXPECT_EQ(logger.dropped(), 0);

    // No data: the trailer follows the separator.
    EXPECT_EQ(port.SendeLESString("LK", {1}), "");
    awaitCommands(logger, 2);
    const std::string empty = logger.replies();
    EXPECT_EQ(empty.substr(empty.size() - 8), "00000\xFF\xFF\xFF");
    EXPECT_EQ(logger.commands().size(), 2u);
}

TEST_F(LesPortTest, NonDecimalHeadCountFailsAfterEightEchoes) {
    logger.breakNextHead();
    EXPECT_EQ(transferError([&] { port.SendeLESString("LY", {}); }), "Übertragungsfehler");
    EXPECT_EQ(port.DataIn.size(), 8u);
    EXPECT_EQ(port.DataIn.substr(4, 3), "0x1");
}

TEST_F(LesPortTest, ReopeningTheSamePortAndUnknownParityText) {
    port.set_Initialisieren(false);
    EXPECT_FALSE(port.Initialisieren());
    port.Parity = "none";
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_EQ(port.SendeLESString("LU", {}), std::string(1, '\0'));
}

// The windows close the port after a command and open it again for the next run. What was written before the
// close is on its way to the logger: opening the port again must not take it back, however slowly the logger
// reads. Here the peer has not read anything yet, so its input is full and the rest waits on the line.
TEST(LesPortOpen, ReopeningKeepsWhatWasSentBeforeTheClose) {
    int peer = -1;
    int keep = -1;
    const std::string path = legacy_sim::openRawPty(peer, keep);
    const std::string earlier(6000, 'x'); // more than the peer's input takes before it reads
    ASSERT_EQ(::write(keep, earlier.data(), earlier.size()), static_cast<ssize_t>(earlier.size()));

    RecordingHost host;
    TLESPort port(host);
    port.Port = path;
    port.Zeit_pro_Zeichen = 100; // no echo comes: the command fails soon
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_EQ(transferError([&] { port.SendeLESString("LY", {}); }), "Übertragungsfehler");
    port.set_Initialisieren(false);
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());

    const std::string expected = earlier + TLESPort::commandFrame("LY", {});
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{peer, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(peer, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    port.set_Initialisieren(false);
    ::close(keep);
    ::close(peer);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

TEST(LesPortOpen, FailuresAreShownAndLeaveThePortClosed) {
    RecordingHost host;
    TLESPort port(host);
    port.Port = "/nonexistent/tty";
    port.set_Initialisieren(true);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Fehler bei initialisierung der Schnittstelle"});
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Port konnte nicht korrekt initialisiert werden !!"});
    EXPECT_EQ(transferError([&] { port.SendeLESString("LY", {}); }), "Übertragungsfehler");

    legacy_sim::Qv2Logger logger;
    port.Port = logger.slavePath();
    port.Stopbits = "3";
    port.set_Initialisieren(true);
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_EQ(host.messages.back(), "Anzahl der Stopbits nicht möglich");
    port.Stopbits = "1";
    port.Baudrate = "schnell";
    EXPECT_THROW(port.set_Initialisieren(true), EConvertError);
    EXPECT_FALSE(port.Initialisieren());
}

} // namespace
