// What an exchange must survive: late replies, the port closed or re-opened by a window event while it
// waits, and a line that takes no bytes.
#include "emulated_adapter.h"
#include "fake_ftdi.h"
#include "irport.h"
#include "legacy_device.h"
#include "pty_device.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using legacy_sim::Fault;

constexpr std::uint32_t kMemorySize = 64 * 1024;

// Every 240-byte block differs from its neighbours, so a block shifted by one request shows.
std::string memoryPattern() {
    std::string bytes(kMemorySize, '\0');
    for (std::uint32_t i = 0; i < kMemorySize; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 240) % 251);
    return bytes;
}

void useDefaults(TIrPort& port) {
    port.set_max_Zeit_Pro_Versuch(200);
    port.set_Zeit_pro_Zeichen(20);
    port.set_max_Versuche(5);
}

// A serial port at the given speed, 8N1.
void useSerial(TIrPort& port, const std::string& path, const std::string& baud) {
    port.set_Port(path);
    port.set_Baudrate(baud);
    port.set_Datenbits("8");
    port.set_Parity("keine");
    port.set_Stopbits("1");
}

// The whole memory is read; a read that fails is allowed, a wrong block never.
void expectRightOrFailed(TIrPort& port, const std::string& expected) {
    std::string read;
    try {
        read = port.Lese_aus_RAM(0, 0, kMemorySize);
    } catch (const EUebertragungsfehler&) {
        return;
    }
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t block = 0; block < expected.size(); block += 240)
        ASSERT_EQ(read.substr(block, 240), expected.substr(block, 240)) << "block at " << block;
}

// 5 % of the replies come 250 to 650 ms late, after the attempt that asked for them has timed out.
void makeLate(legacy_sim::LegacyDevice& device) {
    device.setLateReplies(0.05, 250, 650, 17);
    device.fillRam(0, 0, memoryPattern());
}

TEST(LateReplies, SerialRoadNeverShiftsABlock) {
    legacy_sim::LegacyDevice device;
    makeLate(device);
    legacy_sim::PtyDevice line(device, 230400);
    RecordingHost host;
    TIrPort port(host);
    useSerial(port, line.slavePath(), "230400");
    useDefaults(port);
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    expectRightOrFailed(port, memoryPattern());
    // Late replies did happen: some blocks needed more than one request.
    EXPECT_GT(line.withDevice([](legacy_sim::LegacyDevice& d) { return d.requests().size(); }),
              kMemorySize / 240 + 1);
}

TEST(LateReplies, FtdiRoadNeverShiftsABlock) {
    RecordingHost host(true);
    legacy_sim::LegacyDevice device;
    makeLate(device);
    auto fake = std::make_shared<legacy_sim::FakeFtdi>([&] { return host.nowMs(); });
    fake->add({TIrPort::kUsbConverter, "CV000001", &device});
    TIrPort port(host, fake);
    port.set_Port(TIrPort::kUsbConverter);
    port.set_Baudrate("115200");
    useDefaults(port);
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    for (std::uint32_t seed : {17u, 18u, 19u}) {
        SCOPED_TRACE(seed);
        device.clearRequests();
        device.setLateReplies(0.05, 250, 650, seed);
        expectRightOrFailed(port, memoryPattern());
        EXPECT_GT(device.requests().size(), kMemorySize / 240 + 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// A window event closes or re-opens the port while an exchange waits.

struct Road {
    Road(const char* roadName, bool virtualClock) : name(roadName), host(virtualClock) {}
    const char* name;
    RecordingHost host;
    legacy_sim::LegacyDevice device;
    std::unique_ptr<TIrPort> port;
    virtual ~Road() = default;
    virtual std::size_t requests() { return device.requests().size(); }
    virtual void queue(Fault fault) { device.queueFault(fault); }
};

struct SerialRoad : Road {
    std::unique_ptr<legacy_sim::PtyDevice> line;
    SerialRoad() : Road("serial", false) {
        line = std::make_unique<legacy_sim::PtyDevice>(device, 115200);
        port = std::make_unique<TIrPort>(host);
        useSerial(*port, line->slavePath(), "115200");
    }
    ~SerialRoad() override { port.reset(); }
    std::size_t requests() override {
        return line->withDevice([](legacy_sim::LegacyDevice& d) { return d.requests().size(); });
    }
    void queue(Fault fault) override {
        line->withDevice([&](legacy_sim::LegacyDevice& d) {
            d.queueFault(fault);
            return 0;
        });
    }
};

struct FtdiRoad : Road {
    std::shared_ptr<legacy_sim::FakeFtdi> fake =
        std::make_shared<legacy_sim::FakeFtdi>([this] { return host.nowMs(); });
    FtdiRoad() : Road("FTDI", true) {
        fake->add({TIrPort::kUsbConverter, "CV000001", &device});
        port = std::make_unique<TIrPort>(host, fake);
        port->set_Port(TIrPort::kUsbConverter);
        port->set_Baudrate("115200");
    }
};

struct LinkRoad : Road {
    static constexpr std::uint64_t kId = 77;
    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter = bus.add({.proc_id = kId});
    LinkRoad() : Road("link", true) {
        host.extraClock = [this] { return static_cast<std::int64_t>(bus.virtual_ms()); };
        adapter->on_out(linkemu::Ir, [this](const std::vector<std::uint8_t>& bytes) {
            const std::string reply = device.receive(std::string(bytes.begin(), bytes.end()));
            if (!reply.empty())
                adapter->push_in(linkemu::Ir, std::vector<std::uint8_t>(reply.begin(), reply.end()));
        });
        port = std::make_unique<TIrPort>(host);
        port->set_Port("LINK_" + std::to_string(kId));
        port->set_Baudrate("9600");
    }
    ~LinkRoad() override { port.reset(); }
};

TEST(EventsDuringWaits, CloseOrReopenEndsTheExchangeWithTheTransferError) {
    const auto roads = [] {
        std::vector<std::function<std::unique_ptr<Road>()>> makers = {
            [] { return std::make_unique<SerialRoad>(); },
            [] { return std::make_unique<FtdiRoad>(); },
            [] { return std::make_unique<LinkRoad>(); },
        };
        return makers;
    }();
    for (const auto& make : roads) {
        for (const bool reopen : {false, true}) {
            auto road = make();
            SCOPED_TRACE(std::string(road->name) + (reopen ? ", re-opened" : ", closed"));
            TIrPort& port = *road->port;
            useDefaults(port);
            port.set_max_Versuche(3);
            port.set_Initialisieren(true);
            ASSERT_TRUE(port.Initialisieren());
            // The first attempt fails, so every road waits before its next one; the event comes once the
            // device has the request.
            road->queue({Fault::ErrorFrame, 0x08});
            int events = 0;
            road->host.onEvents = [&] {
                if (road->requests() == 0 || events++ > 0)
                    return;
                port.set_Initialisieren(reopen);
            };
            EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }), "Übertragungsfehler");
            EXPECT_TRUE(port.IOFehlerStatus());
            EXPECT_EQ(road->requests(), 1u);
            road->host.onEvents = nullptr;
            EXPECT_EQ(port.Initialisieren(), reopen);
            if (reopen) {
                EXPECT_EQ(port.LeseSoftwareversion(), "SIM 1.00");
            } else {
                EXPECT_THROW(port.LeseSoftwareversion(), EUebertragungsfehler);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// A line whose output is stopped: another program left hardware and software flow control switched on and
// suspended the output, and nobody reads the other end.

TEST(StoppedLine, WriteEndsWithTheTransferErrorWithinItsLimit) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    const int other = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(other, &tio), 0);
    tio.c_cflag |= CRTSCTS;
    tio.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(::tcsetattr(other, TCSANOW, &tio), 0);
    ASSERT_EQ(::tcflow(other, TCOOFF), 0);

    RecordingHost host;
    TIrPort port(host);
    useSerial(port, name, "9600");
    useDefaults(port);
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    ASSERT_EQ(::tcgetattr(other, &tio), 0);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), 0u);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }), "WriteFileError1");
    const auto took = std::chrono::steady_clock::now() - start;
    // No write time-out set: the limit is a second and twice the frame's line time.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));

    // A limit that is set is kept.
    port.set_WriteTotalTimeoutConstant(100);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(transferError([&] { port.LeseSoftwareversion(); }), "WriteFileError1");
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(900));
    port.set_Initialisieren(false);
    ::close(other);
    ::close(master);
}

} // namespace
