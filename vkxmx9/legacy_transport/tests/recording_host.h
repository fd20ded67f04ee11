#pragma once
// Test host: records message boxes; optionally runs on a virtual clock so waits cost no real time.
#include "transport_host.h"

#include <functional>
#include <string>
#include <vector>

class RecordingHost : public TransportHost {
public:
    explicit RecordingHost(bool virtualClock = false) : virtual_(virtualClock) {}
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showWarning(const std::string& text) override { warnings.push_back(text); }
    std::int64_t nowMs() override {
        return virtual_ ? now_ + (extraClock ? extraClock() : 0) : TransportHost::nowMs();
    }
    void processEvents() override {
        if (onEvents)
            onEvents();
    }
    void sleepMs(int ms) override {
        if (virtual_) {
            now_ += ms;
            processEvents();
        } else {
            TransportHost::sleepMs(ms);
        }
    }
    // A window event that runs whenever the transport lets events run.
    std::function<void()> onEvents;
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    // Time that passes elsewhere (for example inside an emulated adapter), added to the virtual clock.
    std::function<std::int64_t()> extraClock;

private:
    bool virtual_;
    std::int64_t now_ = 1000;
};

#include "uebertragungsfehler.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// The message of the transfer error that f raises, or a note that it raised none.
template <class F> std::string transferError(F&& f) {
    try {
        f();
    } catch (const EUebertragungsfehler& e) {
        return e.what();
    }
    return "(no transfer error)";
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
