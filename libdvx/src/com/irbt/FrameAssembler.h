#pragma once

#include "PhysLayer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dvx::com::irbt {

// Cuts the bytes a channel receives into frames at every 0x00. A partial frame is dropped when more
// than 1 s passes between two arrivals. A frame longer than maxFrameLength is dropped with an error
// line and the bytes up to its delimiter are skipped, so a babbling peer cannot grow memory.
class FrameAssembler {
public:
    using Clock = std::chrono::steady_clock;

    // Well above the largest legal frame (4096 payload bytes plus headers, CRC and COBS overhead).
    static constexpr std::size_t maxFrameLength = 8192;

    // One received chunk, in arrival order; complete frames go to the receiver (dropped when null).
    void receive(const std::uint8_t* data, std::size_t length, Clock::time_point now, PhysReceiver* receiver);

    // The two halves of receive() for channels that must look at each byte first: the gap test with
    // the arrival time, and the splitting of one byte.
    void arrival(Clock::time_point now);
    void push(std::uint8_t byte, PhysReceiver* receiver);

private:
    std::vector<std::uint8_t> frame;
    Clock::time_point lastArrival{};
    bool skipping = false;
};

} // namespace dvx::com::irbt
