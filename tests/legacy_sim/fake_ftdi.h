#pragma once
// FTDI adapters in-process for tests: each adapter has a description and serial number, optionally an
// infrared encoder (a speed code is written while RTS is low) and an echo of everything sent, and passes
// the rest to a simulated device. Every call is recorded in order with the time of the test's clock.
#include "ftdi_backend.h"
#include "legacy_device.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace legacy_sim {

struct FakeFtdiAdapter {
    std::string description;
    std::string serial;
    LegacyDevice* device = nullptr;   // nullptr: nothing answers
    bool echo = false;                // the infrared head hears its own transmission
    bool present = true;              // false: unplugged, every query fails
    int writeStatus = 0;              // status of frame writes
    std::uint32_t encoderWritten = 1; // bytes reported written for an encoder code
};

class FakeFtdi final : public FtdiBackend {
public:
    // `clock` gives the time recorded with each call (the test host's clock).
    explicit FakeFtdi(std::function<std::int64_t()> clock = {}) : clock_(std::move(clock)) {}

    FakeFtdiAdapter& add(FakeFtdiAdapter adapter);
    FakeFtdiAdapter& adapter(std::size_t index) { return adapters_.at(index); }
    int countStatus = 0; // status of the device count

    struct Call {
        std::int64_t at;
        std::string what;
    };
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<std::string> callNames() const;
    void clearCalls() { calls_.clear(); }
    // Encoder codes written while RTS was low, per adapter index.
    std::vector<std::uint8_t> encoderCodes(std::size_t index) const { return state_.at(index).codes; }
    bool isOpen(std::size_t index) const { return state_.count(index) && state_.at(index).open; }
    std::uint32_t baud(std::size_t index) const { return state_.at(index).baud; }
    int openHandles() const;

    int deviceCount(std::uint32_t& count) override;
    int description(std::uint32_t index, std::string& text) override;
    int serialNumber(std::uint32_t index, std::string& text) override;
    int open(const std::string& name, bool bySerialNumber, FtdiHandle& handle) override;
    int close(FtdiHandle handle) override;
    int setBaudRate(FtdiHandle handle, std::uint32_t baud) override;
    int setDataCharacteristics8N1(FtdiHandle handle) override;
    int setFlowControlNone(FtdiHandle handle) override;
    int setDtr(FtdiHandle handle, bool on) override;
    int setRts(FtdiHandle handle, bool on) override;
    int setTimeouts(FtdiHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    int setLatencyTimer(FtdiHandle handle, std::uint8_t ms) override;
    int purgeTransmit(FtdiHandle handle) override;
    int purgeReceive(FtdiHandle handle) override;
    int write(FtdiHandle handle, const std::string& bytes, std::uint32_t& written) override;
    int queueStatus(FtdiHandle handle, std::uint32_t& queued) override;
    int read(FtdiHandle handle, std::uint32_t count, std::string& bytes) override;

private:
    struct State {
        bool open = false;
        bool rts = true;
        std::uint32_t baud = 0;
        std::string received;
        // Replies of a device that takes its time: they arrive at their due time, in order.
        std::vector<std::pair<std::int64_t, std::string>> inFlight;
        std::int64_t busyUntil = 0;
        std::vector<std::uint8_t> codes;
    };
    // Moves the replies whose time has come into the receive queue.
    void arrive(State& s);
    std::int64_t now() const { return clock_ ? clock_() : 0; }
    void record(const std::string& what);
    // The adapter index behind a handle, or -1.
    int indexOf(FtdiHandle handle) const;
    int simple(FtdiHandle handle, const std::string& what);

    std::function<std::int64_t()> clock_;
    std::vector<FakeFtdiAdapter> adapters_;
    std::map<std::size_t, State> state_;
    std::vector<Call> calls_;
};

} // namespace legacy_sim
