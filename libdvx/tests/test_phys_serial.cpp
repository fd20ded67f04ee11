// The serial-port channels on pseudo-terminals, with the test as the peer.
#include "com/irbt/LinkLayer.h"
#include "com/irbt/PhysSerialLayer.h"
#include "com/irbt/PhysTOIMLayer.h"
#include "com/irbt/SerialPort.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"
#include "support/RecordingReceivers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace dvx::com::irbt;
using dvxtest::Bytes;
using Clock = std::chrono::steady_clock;

// A connected serial channel on a pseudo-terminal, with the test as the peer.
class ConnectedSerialPort : public ::testing::Test {
protected:
    // The receiver is attached before connect so no incoming byte finds the channel without one.
    // The ASSERT stops the test body when the port cannot be opened.
    void SetUp() override {
        channel.setReceiver(&receiver);
        ASSERT_TRUE(channel.connect());
    }

    // pty is declared before channel because channel's initializer reads pty.path.
    dvxtest::PtyPair pty;
    PhysSerialLayer channel{pty.path};
    dvxtest::PhysRecorder receiver;
};

// physSend puts the frame and its zero on the wire, as the three bytes read back show. The writes
// then split frames across reads and put boundaries in the middle of a write. The double 0x00 ends
// an empty frame, which is not delivered, so exactly three frames arrive.
TEST_F(ConnectedSerialPort, CarriesBytesBothWaysInOddChunks) {

    Bytes frame{0x05, 0x01};
    channel.physSend(&frame);
    EXPECT_EQ(pty.read(3), (Bytes{0x05, 0x01, 0x00}));

    pty.write({0x11});
    pty.write({0x22, 0x00, 0x33});
    pty.write({0x00, 0x00, 0x44, 0x55, 0x66});
    pty.write({0x00});
    // Received bytes are delivered apart from the test's writes, so the test waits until three
    // frames are recorded before comparing them.
    ASSERT_TRUE(receiver.waitFor(3));
    EXPECT_TRUE(channel.connect()); // a second connect keeps the running channel
    EXPECT_EQ(receiver.frames(), (std::vector<Bytes>{{0x11, 0x22}, {0x33}, {0x44, 0x55, 0x66}}));
    channel.interrupt();
    EXPECT_TRUE(receiver.errors().empty());
}

// A LinkLayer sits on the serial channel, and the test writes and reads raw bytes on the other
// end. The three payload bytes go out as seven wire bytes whose only zero is the last one. The
// incoming frame is written in slices of 3, 3 and 1 bytes and yields a payload that holds 0x00 in
// its middle.
TEST(PhysSerialLayer, LinkFramesTravelOverThePort) {
    dvxtest::PtyPair pty;
    PhysSerialLayer channel(pty.path);
    LinkLayer link(&channel);
    dvxtest::LinkRecorder receiver;
    channel.setReceiver(&link);
    link.start(&receiver);
    ASSERT_TRUE(channel.connect());

    Bytes payload{0x41, 0x42, 0x43};
    link.linkSend(&payload);
    EXPECT_EQ(pty.read(7), (Bytes{0x06, 0x08, 0xF5, 0x41, 0x42, 0x43, 0x00}));

    const Bytes wire{0x04, 0xEF, 0xBC, 0x11, 0x02, 0x22, 0x00};
    // The slices start at i = 0, 3 and 6, and std::min cuts the last one to the single remaining
    // byte.
    for (std::size_t i = 0; i < wire.size(); i += 3) {
        pty.write(Bytes(wire.begin() + i, wire.begin() + std::min(wire.size(), i + 3)));
    }
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_EQ(receiver.frames(), std::vector<Bytes>{(Bytes{0x11, 0x00, 0x22})});
    channel.interrupt();
}

// COMn with n of 1 or more maps to /dev/ttyS(n-1) whatever the case, so com12 gives ttyS11. COM0,
// a bare COM, a name with trailing characters, and paths all pass through unchanged.
TEST(SerialPort, NumberedPortNamesMapToDevicePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"}, {"com12", "/dev/ttyS11"}, {"/dev/pts/3", "/dev/pts/3"},
        {"COM0", "COM0"},       {"COM", "COM"},           {"COM1x", "COM1x"},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_EQ(serialport::devicePath(name), path) << name;
    }
}

// The log line carries both the path and the system's reason text. interrupt after a failed
// connect must still return.
TEST(PhysSerialLayer, MissingPortGivesFalseAndLogs) {
    dvxtest::LogCapture log;
    PhysSerialLayer channel("/dev/mx9-no-such-port");
    EXPECT_FALSE(channel.connect());
    EXPECT_TRUE(log.contains("[ ERROR ] unable to open /dev/mx9-no-such-port (No such file or directory)"));
    channel.interrupt();
}

// /dev/null opens but is not a terminal, so connect refuses it. Only the message prefix is
// checked, because the reason text is not pinned down.
TEST(PhysSerialLayer, RefusesFilesThatAreNoTerminal) {
    dvxtest::LogCapture log;
    PhysSerialLayer channel("/dev/null");
    EXPECT_FALSE(channel.connect());
    EXPECT_TRUE(log.contains("unable to open /dev/null ("));
}

// The port is preset to 19200 baud from the test side. After connect the speed is unchanged, while
// echo, canonical input, XON flow control and CR-to-NL translation are all off.
TEST(PhysSerialLayer, KeepsTheConfiguredSpeedInRawMode) {
    dvxtest::PtyPair pty;
    termios tio = pty.portSettings();
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    ASSERT_EQ(tcsetattr(pty.portFd, TCSANOW, &tio), 0);

    PhysSerialLayer channel(pty.path);
    ASSERT_TRUE(channel.connect());
    const termios now = pty.portSettings();
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B19200));
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
    channel.interrupt();
}

// The pause lets the channel settle into waiting for input. interrupt must then return within 500
// ms although no byte ever arrives, and stopping must not count as a channel error.
TEST_F(ConnectedSerialPort, InterruptReturnsPromptlyWithASilentPeer) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    channel.interrupt();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(receiver.errors().empty());
}

// Closing the master side hangs up the port. waitFor(0, 1) waits for no frames and one error. The
// extra 100 ms gives a repeated report time to show up before the list is checked for exactly one
// entry.
TEST_F(ConnectedSerialPort, PeerHangUpIsReportedOnce) {
    pty.closeMaster();
    ASSERT_TRUE(receiver.waitFor(0, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(receiver.errors(), std::vector<PhysReceiver::ErrorType>{PhysReceiver::ERROR_CHANNEL});
    channel.interrupt();
}

namespace {

// A serial infrared adapter: echoes everything it gets and keeps a copy.
class EchoingPeer {
public:
    // thread is the last member, so pty, mutex, got and stop are all built before run starts on
    // the new thread.
    explicit EchoingPeer(dvxtest::PtyPair& pty) : pty(pty), thread([this] { run(); }) {}
    // run sees stop within one 20 ms read timeout, so the join returns soon.
    ~EchoingPeer() {
        stop = true;
        thread.join();
    }
    Bytes received() {
        std::lock_guard lock(mutex);
        return got;
    }
    // Polls every 5 ms for up to 5 s. It returns whether at least count bytes have arrived, not
    // whether exactly count have.
    bool waitForBytes(std::size_t count) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (received().size() < count && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return received().size() >= count;
    }
    // Atomic because the test thread turns echo off while run keeps reading the flag.
    std::atomic<bool> echo{true};

private:
    // The short read timeout keeps the stop check regular. Bytes are stored under the mutex, and
    // the echo is written after the lock is released.
    void run() {
        while (!stop) {
            const Bytes bytes = pty.read(256, std::chrono::milliseconds(20));
            if (bytes.empty()) {
                continue;
            }
            {
                std::lock_guard lock(mutex);
                got.insert(got.end(), bytes.begin(), bytes.end());
            }
            if (echo) {
                pty.write(bytes);
            }
        }
    }

    dvxtest::PtyPair& pty;
    std::mutex mutex;
    Bytes got;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

// connect takes at least 1 s, sends the single byte 0x10 and leaves the port at 115200 baud. Once
// the peer has seen 0x10 plus the three frame bytes, echo is switched off. Only 0x11 0x22, written
// by the test, must arrive, so the echoed frame is not delivered. interrupt then adds 0x21 0x00.
TEST(PhysTOIMLayer, ProgramsTheAdapterAndDropsEchoes) {
    dvxtest::PtyPair pty;
    EchoingPeer peer(pty);
    PhysTOIMLayer channel(pty.path);
    dvxtest::PhysRecorder receiver;
    channel.setReceiver(&receiver);

    const auto start = Clock::now();
    ASSERT_TRUE(channel.connect());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000)); // five 200 ms steps
    EXPECT_EQ(peer.received(), Bytes{0x10});
    const termios tio = pty.portSettings();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));

    Bytes frame{0x05, 0x01};
    channel.physSend(&frame);
    ASSERT_TRUE(peer.waitForBytes(4)); // control byte and the frame, echoed back at once
    peer.echo = false;
    pty.write({0x11, 0x22, 0x00});
    ASSERT_TRUE(receiver.waitFor(1));
    // The pause gives any late echoed frame time to arrive before checking that exactly one frame
    // was recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(receiver.frames(), std::vector<Bytes>{(Bytes{0x11, 0x22})});

    channel.interrupt();
    ASSERT_TRUE(peer.waitForBytes(6));
    EXPECT_EQ(peer.received(), (Bytes{0x10, 0x05, 0x01, 0x00, 0x21, 0x00}));
    EXPECT_TRUE(receiver.errors().empty());
}

// With no peer thread reading, interrupt still returns within 500 ms. The bytes written at connect
// and at interrupt are waiting in the pty, 0x10 then 0x21 0x00.
TEST(PhysTOIMLayer, InterruptReturnsPromptlyWithASilentPeer) {
    dvxtest::PtyPair pty;
    PhysTOIMLayer channel(pty.path);
    ASSERT_TRUE(channel.connect());
    const auto start = Clock::now();
    channel.interrupt();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(pty.read(3, std::chrono::milliseconds(500)), (Bytes{0x10, 0x21, 0x00}));
}

// The same log text as PhysSerialLayer when the device path does not exist.
TEST(PhysTOIMLayer, MissingPortGivesFalseAndLogs) {
    dvxtest::LogCapture log;
    PhysTOIMLayer channel("/dev/mx9-no-such-port");
    EXPECT_FALSE(channel.connect());
    EXPECT_TRUE(log.contains("[ ERROR ] unable to open /dev/mx9-no-such-port (No such file or directory)"));
}
