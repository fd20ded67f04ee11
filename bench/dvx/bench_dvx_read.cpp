// Throughput of dvx_com_read: a 64 KiB file from the device simulator, which paces its bytes at 115200 baud
// (10 bit times per byte, so at most 11520 bytes per second on the line).
#include "DvxSimulator.h"

#include <libDVX.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr double LINE_BYTES_PER_SECOND = 115200.0 / 10.0;
constexpr std::size_t FILE_SIZE = 64 * 1024;

struct Connected {
    std::mutex mutex;
    std::condition_variable cv;
    bool up = false;
    static void onConnect(void* context, uint64_t) {
        auto* self = static_cast<Connected*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->up = true;
        self->cv.notify_all();
    }
};

// Opens a connection to the simulator and waits for its connect callback; NULL on failure.
dvx_com_handle_t* openConnected(dvxsim::Simulator& sim, Connected& connected) {
    dvx_com_handle_t* handle = dvx_com_open_serial(
        dvx_com_callback_t{&connected, &Connected::onConnect, nullptr, nullptr}, sim.port.c_str());
    if (handle == nullptr) {
        std::fprintf(stderr, "unable to open the simulator's port\n");
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(connected.mutex);
    if (!connected.cv.wait_for(lock, std::chrono::seconds(10), [&] { return connected.up; })) {
        std::fprintf(stderr, "no connect callback\n");
        lock.unlock();
        dvx_com_close(handle);
        return nullptr;
    }
    return handle;
}

// Bytes per second of one read of the benchmark file; 0 when it failed.
double timedRead(dvx_com_handle_t* handle) {
    const auto start = std::chrono::steady_clock::now();
    dvx_data_t* data = dvx_com_read(handle, "/sdcard/Meas/BENCH.KJW");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool complete = data != nullptr && data->length == FILE_SIZE + 5;
    if (data != nullptr) {
        dvx_data_close(data);
    }
    return complete ? static_cast<double>(FILE_SIZE) / seconds : 0.0;
}

} // namespace

int main() {
    dvxsim::Simulator sim({"--baud", "115200"});
    // The file: one MessagePack bin (header c6 + 4 length bytes) holding 64 KiB.
    std::string hex = "c6" + std::string("00010000");
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < FILE_SIZE; ++i) {
        const unsigned b = (i * 13 + 7) & 0xFF;
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    sim.control("file /sdcard/Meas/BENCH.KJW " + hex);

    dvx_log_level("WARNING");
    Connected connected;
    dvx_com_handle_t* handle = openConnected(sim, connected);
    if (handle == nullptr) {
        return 1;
    }
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run) {
        const double rate = timedRead(handle);
        if (rate == 0) {
            std::fprintf(stderr, "read failed\n");
            return 1;
        }
        rates.push_back(rate);
        std::printf("run %d: %zu payload bytes at %.0f B/s, %.3f of the line rate (%.0f B/s)\n", run,
                    FILE_SIZE, rate, rate / LINE_BYTES_PER_SECOND, LINE_BYTES_PER_SECOND);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("dvx_com_read 64 KiB at 115200 baud: median %.0f B/s, ratio to line rate %.3f\n", median,
                median / LINE_BYTES_PER_SECOND);

    // A second connection, idle, in the same process: its supervision pings share the process-wide 200 ms
    // spacing of link frames with the transfer.
    dvxsim::Simulator idleSim;
    Connected idleConnected;
    dvx_com_handle_t* idle = openConnected(idleSim, idleConnected);
    if (idle == nullptr) {
        return 1;
    }
    const double shared = timedRead(handle);
    if (shared == 0) {
        std::fprintf(stderr, "read failed\n");
        return 1;
    }
    std::printf("with a second, idle connection open: %.0f B/s, ratio to line rate %.3f (the shared frame "
                "spacing costs %.1f %%)\n",
                shared, shared / LINE_BYTES_PER_SECOND, 100.0 * (median - shared) / median);
    dvx_com_close(idle);
    dvx_com_close(handle);
    return 0;
}
