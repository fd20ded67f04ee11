#pragma once
// A port whose converter answers every request with the same bytes, for the fuzz targets of device replies.
#include "irport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace fuzzport {

class VirtualHost final : public TransportHost {
public:
    void showMessage(const std::string&) override {}
    void showWarning(const std::string&) override {}
    std::int64_t nowMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }

private:
    std::int64_t now_ = 0;
};

// One converter whose receive queue is the fuzz input, delivered after the request goes out.
class ScriptedConverter final : public FtdiBackend {
public:
    explicit ScriptedConverter(std::string reply) : reply_(std::move(reply)) {}
    int deviceCount(std::uint32_t& count) override { return count = 1, 0; }
    int description(std::uint32_t, std::string& text) override { return text = TIrPort::kUsbConverter, 0; }
    int serialNumber(std::uint32_t, std::string& text) override { return text = "F1", 0; }
    int open(const std::string&, bool, FtdiHandle& handle) override { return handle = 1, 0; }
    int close(FtdiHandle) override { return 0; }
    int setBaudRate(FtdiHandle, std::uint32_t) override { return 0; }
    int setDataCharacteristics8N1(FtdiHandle) override { return 0; }
    int setFlowControlNone(FtdiHandle) override { return 0; }
    int setDtr(FtdiHandle, bool) override { return 0; }
    int setRts(FtdiHandle, bool) override { return 0; }
    int setTimeouts(FtdiHandle, std::uint32_t, std::uint32_t) override { return 0; }
    int setLatencyTimer(FtdiHandle, std::uint8_t) override { return 0; }
    int purgeTransmit(FtdiHandle) override { return 0; }
    int purgeReceive(FtdiHandle) override { return queue_.clear(), 0; }
    int write(FtdiHandle, const std::string& bytes, std::uint32_t& written) override {
        written = static_cast<std::uint32_t>(bytes.size());
        queue_ += reply_;
        return 0;
    }
    int queueStatus(FtdiHandle, std::uint32_t& queued) override {
        return queued = static_cast<std::uint32_t>(queue_.size()), 0;
    }
    int read(FtdiHandle, std::uint32_t count, std::string& bytes) override {
        bytes = queue_.substr(0, count);
        queue_.erase(0, bytes.size());
        return 0;
    }

private:
    std::string reply_;
    std::string queue_;
};

// A port on the scripted converter, set up for quick exchanges with at most two attempts.
inline void setUp(TIrPort& port, std::uint8_t command) {
    port.set_Port(TIrPort::kUsbConverter);
    port.set_Baudrate("9600");
    port.set_max_Zeit_Pro_Versuch(200);
    port.set_Zeit_pro_Zeichen(20);
    port.set_max_Versuche(2);
    port.set_Initialisieren(true);
    port.set_Kommando(command);
}

} // namespace fuzzport
