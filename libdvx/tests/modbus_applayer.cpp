// The vendor function 101 against the simulated bus: request layouts, answer evaluation, file transfers and
// the connection thread.
#include "com/modbus/ModbusAppLayer.h"
#include "support/ErrorText.h"
#include "support/ModbusBusFixture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

using namespace dvx::com::modbus;
using dvxtest::errorText;
using dvxtest::ModbusBusFixture;
using dvxtest::modbusDevice;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// Bus address of the single simulated device; every addressed request in these tests goes to it.
constexpr std::uint8_t kAddress = 12;
// The distinct bytes 01 to 08 make byte order visible: writeInit(kCpu) sends 11 followed by 1, 2,
// ..., 8, most significant byte first.
constexpr std::uint64_t kCpu = 0x0102030405060708ULL;

// Connect and disconnect reports with their times.
class Events : public DeviceComCallback {
public:
    // One recorded callback; besides 'c' and 'd', onDeviceError records kind 'e'.
    struct Event {
        char kind; // 'c' connect, 'd' disconnect
        std::uint64_t cpu;
        Clock::time_point at;
    };
    // Optional hook, run after the connect has been recorded, on whatever thread calls
    // onDeviceConnect.
    std::function<void()> onConnect;

    void onDeviceConnect(uint64_t cpunumber) override {
        add({'c', cpunumber, Clock::now()});
        if (onConnect) {
            onConnect();
        }
    }
    void onDeviceDisconnect() override { add({'d', 0, Clock::now()}); }
    void onDeviceError(unsigned) override { add({'e', 0, Clock::now()}); }

    // Returns a copy of everything recorded, either once count events are in or when limit runs
    // out; callers check the size because a time-out returns fewer.
    std::vector<Event> waitFor(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        cond.wait_for(lock, limit, [&] { return events.size() >= count; });
        return events;
    }

private:
    // Appends and wakes waiters under the lock, since callbacks arrive from the layer's thread
    // while the test thread waits.
    void add(Event e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
        cond.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<Event> events;
};

// A bus with one device at address 12 and an application layer for it.
struct AppFixture : ModbusBusFixture {
    // events is declared before app, so it already exists when app is built with it; the
    // transmitter comes from the base fixture.
    explicit AppFixture(modbus_sim::Device device = modbusDevice(kAddress, kCpu))
        : ModbusBusFixture({device}), events(boost::make_shared<Events>()),
          app(std::make_unique<ModbusAppLayer>(events, transmitter.get(), kAddress)) {}
    // Interrupts the layer's thread before destroying the layer; both happen before the base
    // fixture and its bus are destroyed.
    ~AppFixture() {
        app->interrupt();
        app.reset();
    }
    boost::shared_ptr<Events> events;
    std::unique_ptr<ModbusAppLayer> app;
};

// The same seed gives the same bytes, so a failing case repeats; each byte is the low eight bits
// of one generator draw.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

} // namespace

TEST(ModbusAppLayer, RequestLayouts) {
    AppFixture f;
    struct Case {
        std::function<void(ModbusAppLayer&)> call;
        Bytes payload;
    };
    // Each case pairs a call with the full payload it must send, the first byte being the function
    // code used to find the request; for example writeSerialnumber(258) sends 7 and then 258 as
    // the four bytes 0, 0, 1, 2.
    const Case cases[] = {
        {[](auto& a) { a.writeSerialnumber(258); }, {7, 0, 0, 1, 2}},
        {[](auto& a) { a.writeInit(); }, {10}},
        {[](auto& a) { a.writeInit(kCpu); }, {11, 1, 2, 3, 4, 5, 6, 7, 8}},
        {[](auto& a) { a.removeFile(ModbusAppLayer::FILE_DEVICE_CFG); }, {19, 3}},
        {[](auto& a) { a.writeOffsetGain(1, 2.0f, 0.5f); }, {13, 0, 0, 0, 1, 0x40, 0, 0, 0, 0x3F, 0, 0, 0}},
        {[](auto& a) { a.writeMkfs(); }, {5, 0, 0, 0, 2, 1, 1}},
        {[](auto& a) {
             // Shares function code 5 with writeMkfs; the bytes after it differ, 6, the length 3
             // and the state, against 2, 1, 1.
             const Bytes state{1, 2, 3};
             a.writeSenseState(&state);
         },
         {5, 0, 0, 0, 6, 3, 1, 2, 3}},
        {[](auto& a) { a.startMeas(0x01020304); }, {21, 1, 2, 3, 4}},
        {[](auto& a) {
             const Bytes phase{9, 8};
             a.startMeasPhase(&phase);
         },
         {22, 2, 9, 8}},
        {[](auto& a) { a.stopMeas(); }, {23}},
        {[](auto& a) {
             Bytes out;
             a.readChannelInfo(0x0102, &out);
         },
         {20, 0, 0, 1, 2}},
        {[](auto& a) { a.reset(); }, {15}},
    };
    // Each request is checked right after its call, because lookups go by address and function
    // code and two cases share code 5. Floats go out as big-endian IEEE 754: 2.0f as 40 00 00 00,
    // 0.5f as 3F 00 00 00.
    for (const auto& c : cases) {
        // ASSERT stops at the first call that throws, and the streamed function code labels the
        // failure.
        ASSERT_NO_THROW(c.call(*f.app)) << int(c.payload[0]);
        EXPECT_EQ(f.lastRequest(kAddress, c.payload[0]), c.payload);
    }
    // ADDRESS WRITE names the device by CPU number; it moves the device.
    ModbusAppLayer::writeAddress(f.transmitter.get(), kAddress, kCpu, 20);
    // The static call takes the old address 12, the CPU number and the new address 20; the payload
    // is 8, the eight CPU bytes and then 20.
    EXPECT_EQ(f.lastRequest(kAddress, 8), (Bytes{8, 1, 2, 3, 4, 5, 6, 7, 8, 20}));
    EXPECT_EQ(f.bus.device(0).address, 20);
    // BAUD goes to everyone without an answer.
    ModbusAppLayer::writeBaudBroadcast(f.transmitter.get(), 0x102);
    // A broadcast gets no answer, so the test polls the bus's baud code every 10 ms for up to 10 s
    // instead of waiting for a reply.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (f.bus.baudCode() != 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The broadcast is recorded under address 0.
    EXPECT_EQ(f.lastRequest(0, 12), (Bytes{12, 0, 0, 0, 2}));
    EXPECT_EQ(f.bus.baudCode(), 2);
}

TEST(ModbusAppLayer, AnswersAreDecoded) {
    auto device = modbusDevice(kAddress, kCpu);
    // 300 bytes, so the reads by position below need more than one chunk.
    device.measData = randomBytes(300, 4);
    AppFixture f(device);

    const auto info = f.app->readInfo();
    EXPECT_EQ(info.address, kAddress);
    EXPECT_EQ(info.cpunumber, kCpu);
    EXPECT_EQ(info.device, 100u);
    EXPECT_EQ(info.serialnumber, kCpu & 0xFFFF);
    EXPECT_EQ(info.version, 3u);
    EXPECT_EQ(info.extra, 0xBEEF);

    // Starting with 0xEE shows that each read appends to out instead of replacing it.
    Bytes out{0xEE}; // outputs are appended to
    f.app->readAdc(&out, 1);
    f.app->readMeas(&out, 1);
    f.app->readSenseState(&out);
    f.app->readPowerInfo(&out);
    f.app->readChannelInfo(0x0102, &out);
    // The bytes come in call order: two from readAdc, three from readMeas, two of sense state,
    // three of power information, then 'C' and 'O' from the channel information.
    EXPECT_EQ(out, (Bytes{0xEE, 0x01, 0x02, 0x11, 0x12, 0x13, 0xA1, 0xA2, 0x50, 0x51, 0x52, 'C', 'O'}));

    float offset = 0, gain = 0;
    f.app->readOffsetGain(1, offset, gain);
    EXPECT_EQ(offset, 2.0f);
    EXPECT_EQ(gain, 0.5f);
    // Writing and reading back shows that the device stored the new pair rather than keeping the
    // default 2.0 and 0.5.
    f.app->writeOffsetGain(1, -1.25f, 4.0f);
    f.app->readOffsetGain(1, offset, gain);
    EXPECT_EQ(offset, -1.25f);
    EXPECT_EQ(gain, 4.0f);

    EXPECT_TRUE(f.app->readMkfs());
    // Clearing the device's formatted flag turns the answer false.
    f.bus.edit(0, [](auto& d) { d.formatted = false; });
    EXPECT_FALSE(f.app->readMkfs());

    // Measurement data by position: bin chunks move the position on, the number marks the end.
    Bytes data;
    // The first chunk ends at position 200 and the second at 300 with the rest; a read at 300
    // returns 300 again and appends nothing.
    unsigned position = f.app->readMeas(0u, &data);
    EXPECT_EQ(position, 200u);
    position = f.app->readMeas(position, &data);
    EXPECT_EQ(position, 300u);
    EXPECT_EQ(data, f.bus.device(0).measData);
    EXPECT_EQ(f.app->readMeas(position, &data), 300u);
    EXPECT_EQ(data.size(), 300u);
}

TEST(ModbusAppLayer, WriteFileCutsChunksWithTheirFlags) {
    AppFixture f;
    struct Case {
        std::size_t size;
        std::vector<std::pair<int, int>> chunks; // flags, length
    };
    // Files go out in chunks of at most 244 bytes; flag bit 1 marks the first chunk and bit 2 the
    // last. For example 489 = 244 + 244 + 1 gives flags 1, 0, 2, and an empty file still sends one
    // chunk with flags 3 and length 0.
    const Case cases[] = {
        {0, {{3, 0}}},
        {244, {{3, 244}}},
        {245, {{1, 244}, {2, 1}}},
        {489, {{1, 244}, {0, 244}, {2, 1}}},
    };
    for (const auto& c : cases) {
        // Clears the record, so only this case's chunks are counted.
        f.bus.clearRequests();
        const Bytes data = randomBytes(c.size, static_cast<unsigned>(c.size));
        f.app->writeFile(ModbusAppLayer::FILE_OPTIONS_CFG, &data);
        std::vector<std::pair<int, int>> sent;
        // Write chunks carry function 1, then the flags, the file number (5 for FILE_OPTIONS_CFG)
        // and the length.
        for (const auto& p : f.payloadsTo(kAddress)) {
            if (p[0] == 1) {
                ASSERT_EQ(p[2], 5);
                sent.emplace_back(p[1], p[3]);
            }
        }
        EXPECT_EQ(sent, c.chunks) << c.size;
        // files.at throws if file 5 was never created on the device.
        EXPECT_EQ(f.bus.device(0).files.at(5), data) << c.size;
    }
}

TEST(ModbusAppLayer, ReadFileIsByteExact) {
    auto device = modbusDevice(kAddress, kCpu);
    // 64 KiB needs 269 read chunks of at most 244 bytes: 268 full ones hold 65392 bytes, and the
    // last holds 144.
    device.files[7] = randomBytes(64 * 1024, 7);
    AppFixture f(device);
    Bytes content;
    f.app->readFile(ModbusAppLayer::FILE_UPDATE_BIN, &content);
    EXPECT_EQ(content, f.bus.device(0).files.at(7));
    // Only the first request starts at the beginning of the file.
    int fromStart = 0, next = 0;
    for (const auto& p : f.payloadsTo(kAddress)) {
        // Read requests carry function 2; a second byte of 1 asks for the start of the file, any
        // other value for the next chunk.
        if (p[0] == 2) {
            (p[1] == 1 ? fromStart : next)++;
        }
    }
    EXPECT_EQ(fromStart, 1);
    EXPECT_EQ(next, 268); // 269 chunks of at most 244 bytes

    // An output that already holds bytes goes on with the read under way: here the device is past the end.
    Bytes more{1};
    f.app->readFile(ModbusAppLayer::FILE_UPDATE_BIN, &more);
    EXPECT_EQ(more, Bytes{1});
    // The request is 2, 0, 7: no start flag, file 7.
    EXPECT_EQ(f.lastRequest(kAddress, 2), (Bytes{2, 0, 7}));
}

TEST(ModbusAppLayer, FaultyAnswersEndOperations) {
    struct Case {
        const char* what;
        std::function<void(modbus_sim::Device&)> behaviour;
        std::function<void(ModbusAppLayer&)> call;
        std::string expected;
    };
    // Shared call for the file cases; the content read is dropped.
    auto readConfig = [](ModbusAppLayer& a) {
        Bytes out;
        a.readFile(ModbusAppLayer::FILE_DEVICE_CFG, &out);
    };
    // Each case changes the simulated device, makes one call and expects this text from the thrown
    // modbus_error.
    const Case cases[] = {
        {"file read cut behind its length byte", [](auto& d) { d.truncateAnswers = 5; }, readConfig,
         "invalid data size"},
        {"file read cut before its file number", [](auto& d) { d.truncateAnswers = 2; }, readConfig,
         "answer too short"},
        {"file read never ends", [](auto& d) { d.neverLastChunk = true; }, readConfig,
         "file read makes no progress"},
        {"missing file", [](auto& d) { d.files.clear(); }, readConfig, "modbus error code"},
        {"short identity", [](auto& d) { d.truncateAnswers = 23; }, [](auto& a) { a.readInfo(); },
         "answer too short"},
        {"short calibration", [](auto& d) { d.truncateAnswers = 12; },
         [](auto& a) {
             float o, g;
             a.readOffsetGain(1, o, g);
         },
         "answer too short"},
        {"short sensor value", [](auto& d) { d.truncateAnswers = 1; },
         [](auto& a) {
             Bytes out;
             a.readAdc(&out, 1);
         },
         "answer too short"},
        {"power information with a wrong length byte", [](auto& d) { d.truncateAnswers = 4; },
         [](auto& a) {
             Bytes out;
             a.readPowerInfo(&out);
         },
         "invalid data size"},
        {"format state without data", [](auto& d) { d.truncateAnswers = 2; }, [](auto& a) { a.readMkfs(); },
         "answer too short"},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case keeps one fault from carrying over into the next case.
        AppFixture f;
        f.bus.edit(0, c.behaviour);
        EXPECT_EQ(errorText<modbus_error>([&] { c.call(*f.app); }), c.expected) << c.what;
        // The layer stays usable.
        f.bus.edit(0, [](auto& d) { d = modbusDevice(kAddress, kCpu); });
        EXPECT_EQ(f.app->readInfo().cpunumber, kCpu) << c.what;
    }
}

TEST(ModbusAppLayer, OversizedRequestIsRefusedBeforeSending) {
    AppFixture f;
    // 300 bytes are more than one request may carry, so the layer refuses the call.
    const Bytes state(300, 0x55);
    f.bus.clearRequests();
    EXPECT_EQ(errorText<modbus_frame_error>([&] { f.app->writeSenseState(&state); }), "payload is to large");
    // No function-5 request reached the bus.
    EXPECT_FALSE(f.lastRequest(kAddress, 5).has_value());
}

TEST(ModbusAppLayer, ConnectionThreadReportsEachTransitionOnce) {
    AppFixture f;
    // The connection thread must report the device within 2 s of construction.
    auto events = f.events->waitFor(1, std::chrono::seconds(2));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 'c');
    EXPECT_EQ(events[0].cpu, kCpu);
    EXPECT_TRUE(f.app->isConnected());

    // Connected: polls 2 s apart, nothing more reported.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // The 2.5 s sleep before this lets at least one connected poll pass with nothing new reported;
    // 7 s below covers a poll up to 2 s away plus its 3 s time-out.
    f.bus.edit(0, [](auto& d) { d.silent = true; });
    events = f.events->waitFor(2, std::chrono::seconds(7));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, 'd');
    EXPECT_FALSE(f.app->isConnected());

    // Disconnected: polls 1 s (plus the 3 s time-out) apart; the device comes back.
    f.bus.edit(0, [](auto& d) { d.silent = false; });
    events = f.events->waitFor(3, std::chrono::seconds(6));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].kind, 'c');

    std::vector<Clock::time_point> polls;
    for (const auto& seen : f.bus.requests()) {
        // In a raw frame byte 0 is the address and byte 2 the first payload byte, which is 9 for
        // the poll.
        if (seen.bytes[0] == kAddress && seen.bytes[2] == 9) {
            polls.push_back(seen.at);
        }
    }
    ASSERT_GE(polls.size(), 3u);
    // The first two polls both fall in the connected stretch, so they should be about 2 s apart.
    const auto gap = polls[1] - polls[0];
    EXPECT_GE(gap, std::chrono::milliseconds(1950));
    EXPECT_LT(gap, std::chrono::milliseconds(2600));
    // The poll after the one that failed follows 1 s after the disconnect.
    const auto after = std::find_if(polls.begin(), polls.end(), [&](auto at) { return at > events[1].at; });
    ASSERT_NE(after, polls.end());
    // Measured from the recorded disconnect, with 50 ms of slack below 1 s and 600 ms above.
    EXPECT_GE(*after - events[1].at, std::chrono::milliseconds(950));
    EXPECT_LT(*after - events[1].at, std::chrono::milliseconds(1600));
}

TEST(ModbusAppLayer, InterruptFromItsOwnCallbackFails) {
    auto events = boost::make_shared<Events>();
    ModbusBusFixture bus({modbusDevice(kAddress, kCpu)});
    // The callback reads layer on the layer's thread; the mutex held across construction makes it
    // wait until the pointer is set.
    ModbusAppLayer* layer = nullptr;
    std::string error;
    std::mutex mutex;
    // The hook runs on the layer's own thread, so interrupt there tries to join that thread from
    // itself; the exception text is kept for the check.
    events->onConnect = [&] {
        std::lock_guard lock(mutex);
        try {
            layer->interrupt();
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    {
        std::lock_guard lock(mutex);
        layer = new ModbusAppLayer(events, bus.transmitter.get(), kAddress);
    }
    events->waitFor(1, std::chrono::seconds(2));
    layer->interrupt(); // ends the thread, which has been asked to stop already
    // A second interrupt must return normally; an exception here fails the test.
    layer->interrupt();
    delete layer;
    // rfind from position 0 returns 0 only when error starts with the text.
    EXPECT_EQ(error.rfind("boost thread: trying joining itself", 0), 0u) << error;
}
