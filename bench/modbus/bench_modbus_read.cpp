// Throughput of ModbusAppLayer::readFile: a 64 KiB flash file from the simulated bus, whose devices put their
// answers on the line at 38400 baud (the RS485 rate code 2; 10 bit times per byte, 3840 bytes per second).
//
// What bounds it: each chunk of 244 data bytes costs a 7-byte request and a 252-byte answer on the line
// (259 bytes, 67.4 ms) plus the 20 ms of silence after which the receiver closes the answer frame, so at most
// 244 bytes per 87.4 ms = 0.727 of the line rate.
#include "com/modbus/ModbusAppLayer.h"
#include "support/ModbusBusFixture.h"

#include "Log.h"

#include <cstdio>
#include <random>

namespace {

constexpr unsigned BAUD = 38400;
constexpr double LINE_BYTES_PER_SECOND = BAUD / 10.0;
constexpr std::size_t FILE_SIZE = 64 * 1024;
constexpr double CHUNK = 244, REQUEST = 7, ANSWER = 252, GAP_S = 0.020;

class Quiet : public DeviceComCallback {
    void onDeviceConnect(uint64_t) override {}
    void onDeviceDisconnect() override {}
    void onDeviceError(unsigned) override {}
};

} // namespace

int main() {
    Log::reportingLevel() = logWARNING;
    auto device = dvxtest::modbusDevice(12, 0x42);
    std::mt19937 random(1);
    device.files[7].resize(FILE_SIZE);
    for (auto& b : device.files[7]) {
        b = static_cast<std::uint8_t>(random());
    }
    dvxtest::ModbusBusFixture bus({device}, BAUD);
    dvx::com::modbus::ModbusAppLayer app(boost::shared_ptr<DeviceComCallback>(new Quiet),
                                         bus.transmitter.get(), 12);

    double best = 0;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::uint8_t> content;
        const auto start = std::chrono::steady_clock::now();
        try {
            app.readFile(dvx::com::modbus::ModbusAppLayer::FILE_UPDATE_BIN, &content);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "read failed: %s\n", e.what());
            app.interrupt();
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (content != bus.bus.device(0).files.at(7)) {
            std::fprintf(stderr, "read returned other bytes\n");
            app.interrupt();
            return 1;
        }
        const double rate = FILE_SIZE / seconds;
        best = std::max(best, rate);
        std::printf("run %d: %zu bytes in %.3f s = %.0f B/s, %.3f of the line rate (%.0f B/s)\n", run,
                    FILE_SIZE, seconds, rate, rate / LINE_BYTES_PER_SECOND, LINE_BYTES_PER_SECOND);
    }
    app.interrupt();
    const double bound = CHUNK / ((REQUEST + ANSWER) / LINE_BYTES_PER_SECOND + GAP_S) / LINE_BYTES_PER_SECOND;
    std::printf(
        "Modbus readFile 64 KiB at %u baud: best %.0f B/s, ratio to line rate %.3f (bound by 244-byte chunks "
        "and the 20 ms frame gap: %.3f)\n",
        BAUD, best, best / LINE_BYTES_PER_SECOND, bound);
    return 0;
}
