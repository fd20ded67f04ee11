#pragma once
// Puts a simulated bus behind a pseudo-terminal: the master opens path() like the port of an RS485 interface.
// A request ends as soon as its bytes carry a valid CRC (when paced, once they would have taken their time on
// the line; requests read together are parted at their CRCs); bytes followed by silence without one are
// dropped as garbled. Paced at a line rate (8N1: 10 bits a byte), an answer arrives when its last byte would
// have; with baud 0, at once.
#include "modbus_bus.h"

#include <atomic>
#include <string>
#include <thread>

namespace modbus_sim {

class PtyLine {
public:
    explicit PtyLine(Bus& bus, unsigned baud = 0);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& path() const { return path_; }
    std::size_t garbledRequests() const { return garbled_; }
    std::size_t bytesSent() const { return sent_; }

private:
    void run();
    void send(const Bytes& bytes);
    static bool complete(const Bytes& bytes);
    // The requests that `bytes` consist of, each ending with its CRC; false when they are not (yet) whole.
    static bool split(const Bytes& bytes, std::vector<Bytes>& requests);

    Bus& bus_;
    unsigned baud_;
    int master_ = -1;
    int slaveKeep_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> garbled_{0};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

} // namespace modbus_sim
