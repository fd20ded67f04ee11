// The Modbus master against the simulated bus on a pseudo-terminal: answer time-out, answer checks,
// serialised callers.
#include "com/modbus/ModbusAppLayer.h"
#include "support/ErrorText.h"
#include "support/ModbusBusFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace dvx::com::modbus;
using dvxtest::errorText;
using dvxtest::ModbusBusFixture;
using dvxtest::modbusDevice;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint8_t kAddress = 12;

// Builds a frame for the address with the DVX function code and overwrites its payload with the
// given bytes.
std::shared_ptr<ModbusFrame> request(std::uint8_t address, const std::vector<std::uint8_t>& payload) {
    auto frame = std::make_shared<ModbusFrame>(address, ModbusFrame::functionDvx);
    *frame->getPayload() = payload;
    return frame;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST(ModbusTransmitter, RefusesBroadcastExchangesAndAddressedBroadcasts) {
    ModbusBusFixture f({modbusDevice(kAddress, 1)});
    EXPECT_EQ(errorText<modbus_error>([&] { f.transmitter->transceive(request(0, {9})); }),
              "unable to transeive frame to address equal zero");
    EXPECT_EQ(errorText<modbus_error>([&] { f.transmitter->broadcast(request(5, {15})); }),
              "unable to send broadcast to address unequal zero");
    // The pause gives any frame that did leave time to reach the bus; an empty record then shows
    // that neither call sent anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(f.bus.requests().empty());
}

// The answer limit is 3 s from the request; the device's turnaround is set well to either side of it.
TEST(ModbusTransmitter, LateAnswerTimesOutAndIsDroppedByTheNextExchange) {
    ModbusBusFixture f({modbusDevice(kAddress, 0x77)});
    // 2750 ms stays under the 3 s limit, so the answer still counts.
    f.bus.edit(0, [](auto& d) { d.answerDelayMs = 2750; });
    auto start = Clock::now();
    EXPECT_EQ(ModbusAppLayer::readInfo(f.transmitter.get(), kAddress).cpunumber, 0x77u);
    EXPECT_GE(secondsSince(start), 2.7);

    // 3300 ms is past the limit: the call must give up at about 3 s and before the late answer,
    // hence the window from 2.95 to 3.3 s.
    f.bus.edit(0, [](auto& d) { d.answerDelayMs = 3300; });
    start = Clock::now();
    EXPECT_EQ(
        errorText<modbus_timeout_error>([&] { ModbusAppLayer::readInfo(f.transmitter.get(), kAddress); }),
        "timeout while receiving modbus frame");
    const double waited = secondsSince(start);
    EXPECT_GE(waited, 2.95);
    EXPECT_LT(waited, 3.3);

    // The late INFO answer arrives while nobody waits; the next exchange must not take it for its own.
    f.bus.edit(0, [](auto& d) { d.answerDelayMs = 0; });
    // The late answer lands about 0.3 s after the time-out, so waiting 600 ms puts it on the line
    // before the next request goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    auto answer = f.transmitter->transceive(request(kAddress, {3, 1}));
    // The expected answer belongs to the request 3, 1, not to the INFO answer left on the line.
    EXPECT_EQ(*answer->getPayload(), (std::vector<std::uint8_t>{3, 1, 0x01, 0x02}));
}

TEST(ModbusTransmitter, FirstFrameDecidesTheExchange) {
    struct Case {
        const char* what;
        std::function<void(modbus_sim::Device&)> behaviour;
        std::string expected;
    };
    const Case cases[] = {
        {"another address", [](auto& d) { d.answerAddress = 13; }, "frame: addresses dosn't match"},
        {"another function", [](auto& d) { d.answerFunction = 102; }, "frame: commands dosn't match"},
        {"broken CRC", [](auto& d) { d.garbleAnswers = 1; }, "crc: invalid crc"},
        // An error answer is reported as such whatever address it carries.
        {"error answer",
         [](auto& d) {
             d.refuse = {9};
             d.answerAddress = 13;
         },
         "code: modbus error code"},
    };
    for (const auto& c : cases) {
        // A fresh bus per case keeps a changed behaviour from reaching the next case.
        ModbusBusFixture f({modbusDevice(kAddress, 1)});
        f.bus.edit(0, c.behaviour);
        std::string got = "ok";
        const auto start = Clock::now();
        // std::exception comes last, so anything outside the three Modbus error types shows up as
        // "other".
        try {
            f.transmitter->transceive(request(kAddress, {9}));
        } catch (const modbus_crc_error& e) {
            got = std::string("crc: ") + e.what();
        } catch (const modbus_frame_error& e) {
            got = std::string("frame: ") + e.what();
        } catch (const modbus_code_error& e) {
            got = std::string("code: ") + e.what();
        } catch (const std::exception& e) {
            got = std::string("other: ") + e.what();
        }
        EXPECT_EQ(got, c.expected) << c.what;
        // Under 2 s shows that the first bad frame ends the exchange instead of the caller waiting
        // out the 3 s limit.
        EXPECT_LT(secondsSince(start), 2.0) << c.what; // no waiting for the rest of the time-out
    }
}

TEST(ModbusTransmitter, ConcurrentCallersGoOutOneAfterTheOther) {
    // Two devices, each taking 400 ms to answer.
    ModbusBusFixture f({modbusDevice(kAddress, 1), modbusDevice(13, 2)});
    f.bus.edit(0, [](auto& d) { d.answerDelayMs = 400; });
    f.bus.edit(1, [](auto& d) { d.answerDelayMs = 400; });
    std::uint64_t a = 0, b = 0;
    // Both threads go through one transmitter at the same time.
    std::thread first([&] { a = ModbusAppLayer::readInfo(f.transmitter.get(), kAddress).cpunumber; });
    std::thread second([&] { b = ModbusAppLayer::readInfo(f.transmitter.get(), 13).cpunumber; });
    first.join();
    second.join();
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    const auto seen = f.bus.requests();
    // Only the two INFO requests appear, since no application layer and so no connection thread
    // runs here; the 390 ms bound below leaves 10 ms of slack under the turnaround.
    ASSERT_EQ(seen.size(), 2u);
    // The second request left only after the first answer (400 ms turnaround) had come.
    EXPECT_GE(seen[1].at - seen[0].at, std::chrono::milliseconds(390));
}
