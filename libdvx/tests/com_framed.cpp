// The com family through the C interface only, against the python3 device simulator on pseudo-terminals.
#include "DvxSimulator.h"
#include "support/ComEvents.h"
#include "support/EqualAnswers.h"

#include <libDVX.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace dvxtest::com;

namespace {

constexpr uint64_t SIM_CPU = 0x0102030405060708ULL;

const std::string CONNECTED = "connect " + std::to_string(SIM_CPU);

// A connection over the simulator's pseudo-terminal, opened with dvx_com_open_serial.
struct SerialFixture {
    explicit SerialFixture(const std::vector<std::string>& simArguments = {}) : sim(simArguments) {
        handle = dvx_com_open_serial(events.record(), sim.port.c_str());
    }
    ~SerialFixture() {
        if (handle != nullptr) {
            dvx_com_close(handle);
        }
    }
    bool connected() { return events.waitFor(CONNECTED, 5s); }

    dvxsim::Simulator sim;
    Events events;
    dvx_com_handle_t* handle = nullptr;
};

} // namespace

TEST(ComSerial, CommandsAgainstTheDeviceTree) {
    SerialFixture f;
    ASSERT_NE(f.handle, nullptr);
    ASSERT_TRUE(f.connected());
    EXPECT_EQ(f.sim.control("stats").substr(f.sim.control("stats").find("buffer=")), "buffer=5");

    dvx_com_id_t id{};
    ASSERT_TRUE(dvx_com_id(f.handle, &id));
    EXPECT_EQ(id.device, 100u);
    EXPECT_EQ(id.version, 3u);
    EXPECT_EQ(id.serialnumber, 77u);
    EXPECT_EQ(id.cpunumber, SIM_CPU);

    dvx_com_fs_t fs{};
    ASSERT_TRUE(dvx_com_fs(f.handle, &fs, "/sdcard"));
    EXPECT_EQ(fs.isFolder, 1);
    EXPECT_EQ(fs.isFile, 0);
    EXPECT_GT(fs.folderItems, 0u);
    EXPECT_FALSE(dvx_com_fs(f.handle, &fs, "/sdcard/NOTHERE"));

    // The listing comes back exactly as the device sent it: a MessagePack array of names.
    const Bytes listing = takeData(dvx_com_ls(f.handle, "/sdcard/EXT/SINFO"));
    EXPECT_EQ(hex(listing), "92ab414444494e464f2e544d50aa5345494e464f2e544d50");

    const Bytes content = packBin(pattern(3000));
    dvx_data_t* data = makeData(content);
    EXPECT_TRUE(dvx_com_write(f.handle, "/sdcard/EXT/NEW.BIN", data));
    dvx_data_close(data);
    EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/EXT/NEW.BIN")), content);
    EXPECT_EQ(f.sim.control("get /sdcard/EXT/NEW.BIN"), "ok " + hex(content));
    ASSERT_TRUE(dvx_com_fs(f.handle, &fs, "/sdcard/EXT/NEW.BIN"));
    EXPECT_EQ(fs.isFile, 1);
    EXPECT_EQ(fs.fileSize, content.size());

    // The device's refusals are plain false results, without a callback.
    EXPECT_TRUE(dvx_com_remove(f.handle, "/sdcard/EXT/NEW.BIN"));
    EXPECT_FALSE(dvx_com_remove(f.handle, "/sdcard/EXT/NEW.BIN"));
    EXPECT_FALSE(dvx_com_remove(f.handle, "/time"));
    dvx_data_t* bad = makeData({0xC1});
    EXPECT_FALSE(dvx_com_write(f.handle, "/sdcard/BAD", bad));
    dvx_data_close(bad);
    // A missing file reads as the device's nil.
    EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/NOTHERE")), Bytes{0xC0});

    uint32_t sent = 0;
    uint32_t received = 0;
    ASSERT_TRUE(dvx_com_bytecount(f.handle, &sent, &received));
    EXPECT_GT(sent, 0u);
    EXPECT_EQ(f.events.count("error 2") + f.events.count("error 3"), 0u);
    EXPECT_FALSE(dvx_com_modbus_reinit(f.handle)); // not a Modbus connection
}

// A device answering 50 ms after its acknowledge, commands in a row whose answers equal the previous one.
TEST(ComSerial, EqualAnswersInARowAreEachTaken) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    equalAnswersInARow(f.handle, f.events, [&](const std::string& line) { return f.sim.control(line); }, SIM_CPU);
}

// The device's acknowledge of a one-frame request is lost, every time it sends one: its answer proves that it
// has the request, which it answers once. Reads of a small file (one frame each way), alternating with the
// identity so that no answer has the bytes of the one before.
TEST(ComSerial, AnswerStandsForTheLostAcknowledgeOfAOneFrameRequest) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    const Bytes content = packBin(pattern(40, 3));
    f.sim.control("file /sdcard/ONE.BIN " + hex(content));
    ASSERT_EQ(f.sim.control("lose_ack r"), "ok");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/ONE.BIN")), content) << "read " << i;
        dvx_com_id_t id{};
        EXPECT_TRUE(dvx_com_id(f.handle, &id));
    }
    EXPECT_EQ(f.sim.control("count r /sdcard/ONE.BIN"), "ok 3");
    EXPECT_EQ(f.events.count("error 2") + f.events.count("error 3"), 0u);
}

// Answers the device may give that the library must survive: the result, and whether error callback 2 fires.
TEST(ComSerial, UnusualAnswersGiveTheirResultsAndDataErrors) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    struct Case {
        const char* command;
        const char* answer; // hex
        bool result;
        std::size_t dataErrors;
    };
    const Case cases[] = {
        {"fs", "82a669735f646972c3a7645f6974656d7304", true, 0}, // {"is_dir": true, "d_items": 4}
        {"fs", "c0", false, 0},                                  // nil: no such entry
        {"fs", "93010203", false, 1},                            // an array: wrong type
        {"w", "c3", true, 0},
        {"w", "c2", false, 0},
        {"w", "01", false, 1}, // the integer 1 is no boolean
        {"rm", "cd", false, 1}, // truncated
        {"rm", "c1", false, 1}, // never used
        {"id", "93010203", false, 1},   // three elements
        {"id", "9464fd4d01", false, 1}, // negative version
    };
    std::size_t dataErrors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " answered with " + c.answer);
        ASSERT_EQ(f.sim.control(std::string("raw ") + c.command + " " + c.answer), "ok");
        bool result = false;
        dvx_com_fs_t fs{};
        fs.mtime = 99;
        if (std::strcmp(c.command, "fs") == 0) {
            result = dvx_com_fs(f.handle, &fs, "/x");
            if (result) {
                EXPECT_EQ(fs.isFolder, 1);
                EXPECT_EQ(fs.isFile, 0);
                EXPECT_EQ(fs.folderItems, 4u);
            }
            EXPECT_EQ(fs.mtime, 99u); // absent keys and failures leave the caller's values
        } else if (std::strcmp(c.command, "w") == 0) {
            dvx_data_t* data = makeData({0xC3});
            result = dvx_com_write(f.handle, "/sdcard/X", data);
            dvx_data_close(data);
        } else if (std::strcmp(c.command, "rm") == 0) {
            result = dvx_com_remove(f.handle, "/sdcard/X");
        } else {
            dvx_com_id_t id{};
            result = dvx_com_id(f.handle, &id);
            EXPECT_EQ(id.device, 0u);
        }
        EXPECT_EQ(result, c.result);
        dataErrors += c.dataErrors;
        EXPECT_EQ(f.events.count("error 2"), dataErrors);
        f.sim.control(std::string("clear ") + c.command);
    }
    // The identity with a 40-bit CPU number.
    f.sim.control("raw id 9464034dcf0000010000000000");
    dvx_com_id_t id{};
    ASSERT_TRUE(dvx_com_id(f.handle, &id));
    EXPECT_EQ(id.cpunumber, uint64_t{1} << 40);
    f.sim.control("clear id");
}

TEST(ComSerial, NoDeviceMeansNoConnectAndCommandsFailWithErrorThree) {
    dvxsim::Simulator sim;
    sim.control("vanish");
    Events events;
    dvx_com_handle_t* handle = dvx_com_open_serial(events.record(), sim.port.c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dvx_com_read(handle, "/time"), nullptr);
    dvx_com_id_t id{};
    EXPECT_FALSE(dvx_com_id(handle, &id));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"error 3", "error 3"}));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(events.count(CONNECTED), 0u);
    EXPECT_EQ(sim.control("stats").find("messages=0") != std::string::npos, true);
    dvx_com_close(handle);
}

TEST(ComSerial, OpenFailuresGiveNoHandle) {
    char logPath[] = "/tmp/com_open_XXXXXX";
    const int fd = ::mkstemp(logPath);
    ASSERT_GE(fd, 0);
    ::close(fd);
    dvx_log_file(logPath);
    Events events;
    EXPECT_EQ(dvx_com_open_serial(events.record(), "/nonexistent/port"), nullptr);
    EXPECT_EQ(dvx_com_open_serial(events.record(), nullptr), nullptr);
    EXPECT_EQ(dvx_com_open_rawphys(events.record(), dvx_com_rawphys_t{nullptr, nullptr, nullptr}), nullptr);
    EXPECT_TRUE(events.all().empty());
    dvx_log_file("");
    std::ifstream in(logPath);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(logPath);
    std::size_t opens = 0;
    for (auto pos = log.find("unable to open com (unable to connect physlayer)"); pos != std::string::npos;
         pos = log.find("unable to open com (unable to connect physlayer)", pos + 1)) {
        ++opens;
    }
    EXPECT_EQ(opens, 2u);
    EXPECT_NE(log.find("unable to open com (no port name)"), std::string::npos);
}

TEST(ComSerial, VanishingDeviceAndDeviceSwap) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    // Vanishing: the supervisor notices within its idle interval plus three failed pings.
    const auto gone = Clock::now();
    f.sim.control("vanish");
    ASSERT_TRUE(f.events.waitFor("disconnect", 12s));
    EXPECT_LT(Clock::now() - gone, 11s);
    f.sim.control("appear");
    ASSERT_TRUE(f.events.waitFor(CONNECTED, 5s, 2));

    // Another device in its place: disconnect, then connect with the new CPU number.
    f.sim.control("set cpu 4242");
    ASSERT_TRUE(f.events.waitFor("connect 4242", 8s));
    const std::vector<std::string> expected{CONNECTED, "disconnect", CONNECTED, "disconnect", "connect 4242"};
    EXPECT_EQ(f.events.all(), expected);
}

TEST(ComSerial, CommandFromInsideTheConnectCallback) {
    dvxsim::Simulator sim;
    Events events;
    Events extra;
    std::atomic<dvx_com_handle_t*> handle{nullptr};
    std::atomic<bool> done{false};
    dvx_com_id_t id{};
    std::atomic<bool> idResult{false};
    events.onConnectHook = [&](uint64_t) {
        while (handle.load() == nullptr) {
            std::this_thread::yield(); // the callback can come before the open function has returned
        }
        idResult = dvx_com_id(handle.load(), &id);
        // Records may be changed from inside a callback as well.
        dvx_com_callback_add(handle.load(), extra.record());
        dvx_com_callback_remove(handle.load(), extra.record());
        done = true;
    };
    handle = dvx_com_open_serial(events.record(), sim.port.c_str());
    ASSERT_NE(handle.load(), nullptr);
    ASSERT_TRUE(events.waitFor(CONNECTED, 5s));
    EXPECT_TRUE(done);
    EXPECT_TRUE(idResult);
    EXPECT_EQ(id.cpunumber, SIM_CPU);
    dvx_com_close(handle);
}

TEST(ComSerial, CloseWhileACommandWaitsReturnsPromptly) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    f.sim.control("mute r");
    std::atomic<bool> returned{false};
    std::thread reader([&] {
        EXPECT_EQ(dvx_com_read(f.handle, "/time"), nullptr);
        returned = true;
    });
    std::this_thread::sleep_for(300ms); // the request is out and the answer is awaited
    const auto start = Clock::now();
    dvx_com_close(f.handle);
    f.handle = nullptr;
    EXPECT_LT(Clock::now() - start, 1500ms);
    reader.join();
    EXPECT_TRUE(returned);
}

// A command from inside a callback waits on the library's own thread; closing meanwhile must stop that thread at
// once rather than leave it running until its next idle wait ends.
TEST(ComSerial, CloseWhileACallbackWaitsForACommandReturnsPromptly) {
    dvxsim::Simulator sim;
    sim.control("mute r");
    Events events;
    std::atomic<dvx_com_handle_t*> handle{nullptr};
    std::atomic<bool> waiting{false};
    events.onConnectHook = [&](uint64_t) {
        while (handle.load() == nullptr) {
            std::this_thread::yield();
        }
        waiting = true;
        EXPECT_EQ(dvx_com_read(handle.load(), "/time"), nullptr);
    };
    handle = dvx_com_open_serial(events.record(), sim.port.c_str());
    ASSERT_NE(handle.load(), nullptr);
    const auto limit = Clock::now() + 5s;
    while (!waiting && Clock::now() < limit) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(waiting);
    std::this_thread::sleep_for(300ms); // the request is out and the answer is awaited
    const auto start = Clock::now();
    dvx_com_close(handle);
    EXPECT_LT(Clock::now() - start, 1500ms);
}

TEST(ComSerial, CloseFromInsideACallbackAndNoCallbackAfterClose) {
    dvxsim::Simulator sim;
    Events events;
    std::atomic<dvx_com_handle_t*> handle{nullptr};
    events.onConnectHook = [&](uint64_t) {
        while (handle.load() == nullptr) {
            std::this_thread::yield();
        }
        dvx_com_close(handle.load());
    };
    handle = dvx_com_open_serial(events.record(), sim.port.c_str());
    ASSERT_NE(handle.load(), nullptr);
    ASSERT_TRUE(events.waitFor(CONNECTED, 5s));
    // The device goes away: a connection still running would report the disconnect.
    sim.control("vanish");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(events.all(), std::vector<std::string>{CONNECTED});
}

TEST(ComCallbacks, RecordsAddRemoveAndOrder) {
    SerialFixture f;
    ASSERT_NE(f.handle, nullptr);
    Events second;
    Events third;
    dvx_com_callback_add(f.handle, second.record());
    dvx_com_callback_add(f.handle, second.record()); // registered once
    dvx_com_callback_t noConnect = third.record();
    noConnect.connect = nullptr;
    dvx_com_callback_add(f.handle, noConnect);
    ASSERT_TRUE(f.connected());
    ASSERT_TRUE(second.waitFor(CONNECTED, 1s));
    EXPECT_EQ(second.count(CONNECTED), 1u);
    EXPECT_EQ(third.count(CONNECTED), 0u);

    f.sim.control("vanish");
    ASSERT_TRUE(third.waitFor("disconnect", 12s)); // the last record: the fan-out is through
    dvx_com_id_t id{};
    EXPECT_FALSE(dvx_com_id(f.handle, &id));
    EXPECT_EQ(third.all(), (std::vector<std::string>{"disconnect", "error 3"}));
    dvx_com_callback_remove(f.handle, second.record());
    EXPECT_FALSE(dvx_com_id(f.handle, &id));
    EXPECT_EQ(second.count("error 3"), 1u);
    EXPECT_EQ(f.events.count("error 3"), 2u);
}

// Alternating reads of two files and 64 KiB writes over a link on which the device drops or damages a share
// of the frames in both directions, without repeats by the caller: every command either gives the right
// result or fails, never another file's bytes or a write reported that did not happen. Returns the share that
// succeeded.
double runOverLossyLink(const std::string& lossEach, const std::string& seed) {
    SerialFixture f({"--drop", lossEach, "--corrupt", lossEach, "--seed", seed});
    EXPECT_TRUE(f.events.waitFor(CONNECTED, 15s));
    const Bytes files[2] = {packBin(pattern(900)), packBin(Bytes(700, 0x5A))};
    f.sim.control("file /sdcard/A.BIN " + hex(files[0]));
    f.sim.control("file /sdcard/B.BIN " + hex(files[1]));
    int done = 0;
    int succeeded = 0;
    for (int i = 0; i < 200; ++i) {
        dvx_data_t* read = dvx_com_read(f.handle, i % 2 == 0 ? "/sdcard/A.BIN" : "/sdcard/B.BIN");
        ++done;
        if (read != nullptr) {
            ++succeeded;
            EXPECT_EQ(takeData(read), files[i % 2]) << "read " << i;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const Bytes upload = packBin(pattern(64 * 1024 - 5, static_cast<unsigned>(i)));
        dvx_data_t* data = makeData(upload);
        const bool written = dvx_com_write(f.handle, "/sdcard/UP.BIN", data);
        dvx_data_close(data);
        ++done;
        if (written) {
            ++succeeded;
            EXPECT_EQ(fromHex(f.sim.control("get /sdcard/UP.BIN").substr(3)), upload) << "write " << i;
        }
    }
    EXPECT_EQ(f.events.count("error 2"), 0u);
    return static_cast<double>(succeeded) / done;
}

TEST(ComSerial, FivePercentLossGivesRightResultsAndFewFailures) {
    EXPECT_GE(runOverLossyLink("0.025", "7"), 0.99);
}

TEST(ComSerial, TenPercentLossNeverGivesWrongResults) {
    EXPECT_GT(runOverLossyLink("0.05", "11"), 0.5);
}

// The caller's own channel: the test carries the bytes between the library and the simulator's terminal.
TEST(ComRawPhys, CallerChannelCarriesTheProtocol) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    dvxsim::Simulator sim({"--tty", name});

    struct Channel {
        int fd;
        std::atomic<int> interrupts{0};
    } channel{master};
    auto send = [](void* context, const uint8_t* data, uint32_t length) {
        return ::write(static_cast<Channel*>(context)->fd, data, length) == static_cast<ssize_t>(length);
    };
    auto interrupt = [](void* context) { ++static_cast<Channel*>(context)->interrupts; };
    Events events;
    dvx_com_handle_t* handle = dvx_com_open_rawphys(events.record(), dvx_com_rawphys_t{&channel, send, interrupt});
    ASSERT_NE(handle, nullptr);

    std::atomic<bool> stop{false};
    std::thread pump([&] {
        uint8_t buffer[512];
        while (!stop) {
            pollfd pfd{master, POLLIN, 0};
            if (::poll(&pfd, 1, 20) == 1) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    dvx_com_rawphys_receive(handle, buffer, static_cast<uint32_t>(n));
                }
            }
        }
    });
    ASSERT_TRUE(events.waitFor(CONNECTED, 5s));
    const Bytes content = packBin(pattern(20000));
    sim.control("file /sdcard/R.BIN " + hex(content));
    EXPECT_EQ(takeData(dvx_com_read(handle, "/sdcard/R.BIN")), content);

    // A failing channel is reported once as error 1, then as the disconnect; later commands fail at once as
    // commands on a connection without device.
    dvx_com_rawphys_error(handle);
    EXPECT_EQ(events.count("error 1"), 1u);
    ASSERT_TRUE(events.waitFor("disconnect", 1s));
    EXPECT_EQ(events.all().back(), "disconnect");
    const auto start = Clock::now();
    EXPECT_EQ(dvx_com_read(handle, "/sdcard/R.BIN"), nullptr);
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_EQ(events.all().back(), "error 3");

    stop = true;
    pump.join();
    dvx_com_close(handle);
    EXPECT_EQ(channel.interrupts, 1);
    ::close(master);
    ::close(slave);
}

// Closing from inside the error callback of a caller's channel stops it before dvx_com_close returns: the
// channel's interrupt function has run, and neither it nor the send function is called afterwards.
TEST(ComRawPhys, CloseFromTheErrorCallbackStopsTheChannelAtOnce) {
    struct Channel { // carries nothing back: no device answers
        std::atomic<int> sends{0};
        std::atomic<int> interrupts{0};
        std::atomic<dvx_com_handle_t*> handle{nullptr};
        std::atomic<int> sendsAtClose{-1};
        std::atomic<int> interruptsAtClose{-1};
    } channel;
    auto send = [](void* context, const uint8_t*, uint32_t) {
        ++static_cast<Channel*>(context)->sends;
        return true;
    };
    auto interrupt = [](void* context) { ++static_cast<Channel*>(context)->interrupts; };
    auto onError = [](void* context, dvx_com_error_type_t code) {
        auto* c = static_cast<Channel*>(context);
        if (code == DVX_COM_ERROR_CONNECTION) {
            dvx_com_close(c->handle.load());
            c->sendsAtClose = c->sends.load();
            c->interruptsAtClose = c->interrupts.load();
        }
    };
    channel.handle = dvx_com_open_rawphys(dvx_com_callback_t{&channel, nullptr, nullptr, onError},
                                          dvx_com_rawphys_t{&channel, send, interrupt});
    ASSERT_NE(channel.handle.load(), nullptr);
    std::this_thread::sleep_for(700ms); // pings go out meanwhile
    dvx_com_rawphys_error(channel.handle.load());
    EXPECT_EQ(channel.interruptsAtClose, 1);
    EXPECT_GT(channel.sendsAtClose, 0);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(channel.sends, channel.sendsAtClose);
    EXPECT_EQ(channel.interrupts, 1);
}

// The data-frame size follows what the device accepts; a device refusing every size still connects.
TEST(ComSerial, BufferSizeNegotiation) {
    for (const char* maxBuffer : {"-1", "2"}) {
        SCOPED_TRACE(std::string("device accepts buffer codes up to ") + maxBuffer);
        SerialFixture f({"--max-buffer", maxBuffer});
        ASSERT_TRUE(f.connected());
        const std::string stats = f.sim.control("stats");
        EXPECT_EQ(stats.substr(stats.find("buffer=")), std::string("buffer=") + (maxBuffer[0] == '-' ? "0" : "2"));
        const Bytes content = packBin(pattern(1500));
        f.sim.control("file /sdcard/B.BIN " + hex(content));
        EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/B.BIN")), content);
    }
}

// A device that lost the negotiated frame size (back with its default after a restart) answers in the
// smallest frames; the size is negotiated again before the next command.
TEST(ComSerial, LostFrameSizeIsNegotiatedAgain) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    const Bytes content = packBin(pattern(1000));
    f.sim.control("file /sdcard/S.BIN " + hex(content));
    f.sim.control("set buffer_code 0");
    EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/S.BIN")), content);
    std::string stats = f.sim.control("stats");
    EXPECT_EQ(stats.substr(stats.find("buffer=")), "buffer=0");
    EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/S.BIN")), content);
    stats = f.sim.control("stats");
    EXPECT_EQ(stats.substr(stats.find("buffer=")), "buffer=5");
}

// Data frames moving in a transfer longer than the supervisor's idle interval show that the device is alive:
// no identity ping waits behind the transfer to go out right after it.
TEST(ComSerial, NoPingQueuesBehindALongTransfer) {
    SerialFixture f({"--baud", "115200"});
    ASSERT_TRUE(f.connected());
    const Bytes content = packBin(pattern(48 * 1024));
    f.sim.control("file /sdcard/L.BIN " + hex(content));
    auto messages = [&] {
        const std::string stats = f.sim.control("stats");
        return std::stoi(stats.substr(stats.find("messages=") + 9));
    };
    const int before = messages();
    const auto start = Clock::now();
    EXPECT_EQ(takeData(dvx_com_read(f.handle, "/sdcard/L.BIN")), content);
    ASSERT_GT(Clock::now() - start, 3s) << "the transfer outlasts the idle interval";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(messages(), before + 1) << "only the read reached the device";
}

// Records the caller builds itself and missing outputs are caller errors, stopped with the check message.
TEST(ComCallerErrorsDeathTest, WriteRecordAndByteCountOutputs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto send = [](void*, const uint8_t*, uint32_t) { return true; };
    auto interrupt = [](void*) {};
    Events events;
    dvx_com_handle_t* handle =
        dvx_com_open_rawphys(events.record(), dvx_com_rawphys_t{nullptr, send, interrupt});
    ASSERT_NE(handle, nullptr);
    uint8_t bytes[] = {0xC3};
    dvx_data_t callerBuilt{bytes, sizeof bytes, nullptr};
    uint32_t count = 0;
    EXPECT_DEATH(dvx_com_write(handle, "/sdcard/X", &callerBuilt), "dvx_com_write: data handle is null");
    EXPECT_DEATH(dvx_com_write(handle, "/sdcard/X", nullptr), "dvx_com_write: data is null");
    EXPECT_DEATH(dvx_com_bytecount(handle, nullptr, &count), "dvx_com_bytecount: sent is null");
    EXPECT_DEATH(dvx_com_bytecount(handle, &count, nullptr), "dvx_com_bytecount: received is null");
    dvx_com_close(handle);
}

// Commands from two threads at once are carried one after the other, each with its own answer.
TEST(ComSerial, ConcurrentCommandsAreSerialised) {
    SerialFixture f;
    ASSERT_TRUE(f.connected());
    const Bytes first = packBin(pattern(9000));
    const Bytes second = packBin(Bytes(5000, 0x5A));
    f.sim.control("file /sdcard/ONE " + hex(first));
    f.sim.control("file /sdcard/TWO " + hex(second));
    Bytes gotFirst;
    Bytes gotSecond;
    std::thread a([&] { gotFirst = takeData(dvx_com_read(f.handle, "/sdcard/ONE")); });
    std::thread b([&] { gotSecond = takeData(dvx_com_read(f.handle, "/sdcard/TWO")); });
    a.join();
    b.join();
    EXPECT_EQ(gotFirst, first);
    EXPECT_EQ(gotSecond, second);
}
