#pragma once
// Runs a simulated older device on a pseudo-terminal: the program under test opens slavePath() like any
// serial port. Requests are taken as arriving at the line rate and replies leave byte by byte at the line
// rate (8N1: 10 bits a byte), so timings are those of a real line.
#include "legacy_device.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace legacy_sim {

// Opens a raw pseudo-terminal pair: the master for the simulated device, and the slave kept open so the
// line stays up while the program has the port closed. Returns the slave's path; throws when there is none.
std::string openRawPty(int& master, int& slaveKeep);

class PtyDevice {
public:
    explicit PtyDevice(LegacyDevice& device, unsigned baud = 9600);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    void setBaud(unsigned baud) { baud_ = baud; }
    unsigned baud() const { return baud_; }
    // Runs f on the device while the line thread keeps off it.
    template <class F> auto withDevice(F f) {
        std::lock_guard lock(mutex_);
        return f(device_);
    }
    // Bytes the device has put on the line so far.
    std::size_t bytesSent() const { return sent_; }

private:
    void run();
    void sendPaced(const std::string& bytes, double startNs);

    LegacyDevice& device_;
    std::atomic<unsigned> baud_;
    int master_ = -1;
    int slaveKeep_ = -1; // keeps the line up while the program has the port closed
    std::string slavePath_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

} // namespace legacy_sim
