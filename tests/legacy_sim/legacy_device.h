#pragma once
// A simulated older device: the device side of the framed request/reply protocol (start byte 0x21, length,
// address, command, payload, additive checksum), with memory banks, a table of command handlers that later
// work can extend, device personalities, and faults that can be queued for the next replies.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace legacy_sim {

struct Personality {
    std::string name = "generic";
    std::string softwareVersion = "SIM 1.00";
    std::uint16_t address = 0; // the device answers requests to this address and to address 0
};

// What the next reply does instead of (or on top of) the normal answer.
struct Fault {
    enum Kind {
        BadChecksum,  // normal reply with a wrong checksum byte
        ErrorFrame,   // error frame with the two error bytes below
        ShortHead,    // only the first 3 bytes of the reply
        ShortBody,    // the head and part of the body, then nothing
        Silence,      // no reply at all
        BadLength,    // a head whose length byte is below 5
        TrailingJunk, // a normal reply followed by stray bytes
    };
    Kind kind;
    std::uint8_t error1 = 0;
    std::uint8_t error2 = 0;
};

// Bytes the device puts on the line after taking delayMs to answer; while it takes its time it reads no
// further request.
struct Outgoing {
    std::string bytes;
    int delayMs = 0;
};

struct Request {
    std::uint16_t address = 0;
    std::uint8_t command = 0;
    std::string payload;
};

class LegacyDevice {
public:
    // A handler returns the reply payload, or nothing for an error frame "unknown command".
    using Handler = std::function<std::optional<std::string>(LegacyDevice&, const Request&)>;
    static constexpr std::uint8_t kErrorMarker = 0xFF;

    explicit LegacyDevice(Personality personality = {});

    // Bytes from the host in, the device's answer out (empty while a frame is incomplete or on silence).
    // Delays of late replies are left out: media that model time use receiveTimed.
    std::string receive(std::string_view bytes);
    // The answers one by one, each with the time the device takes before it sends it.
    std::vector<Outgoing> receiveTimed(std::string_view bytes);

    void setHandler(std::uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }
    // The command's handler (empty when it has none), so that a test can wrap it.
    Handler handler(std::uint8_t command) const {
        const auto it = handlers_.find(command);
        return it == handlers_.end() ? Handler() : it->second;
    }
    // What the memory clear (command 9) empties: set by the loader of the family's measurement memory, so the
    // device is left as a new one with no measurements. Without one the clear leaves the memory as it is.
    void setMemoryClear(std::function<void(LegacyDevice&)> clear) { memoryClear_ = std::move(clear); }
    void clearMeasurementMemory() {
        if (memoryClear_)
            memoryClear_(*this);
    }
    void queueFault(Fault fault) { faults_.push_back(fault); }
    // From now on each reply is late with the given probability, by minMs to maxMs (seeded, repeatable).
    void setLateReplies(double probability, int minMs, int maxMs, std::uint32_t seed);
    // Requests answered or refused so far (a frame with a wrong checksum counts too).
    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    Personality& personality() { return personality_; }

    // Memories: 256 banks of 64 KiB each, created on first use and zero-filled.
    std::uint8_t& ram(std::uint8_t bank, std::uint16_t address);
    std::uint8_t& eeprom(std::uint8_t bank, std::uint16_t address);
    // Devices that reach a RAM bank also as an EEPROM bank (the same bytes under both names).
    void aliasEepromBank(std::uint8_t eepromBank, std::uint8_t ramBank) {
        eepromAliases_[eepromBank] = ramBank;
    }
    void fillRam(std::uint8_t bank, std::uint16_t address, std::string_view bytes);

    // Frames as the device builds them (its own encoder, independent of the host's).
    static std::string replyFrame(std::uint16_t address, std::uint8_t command, std::string_view payload);
    static std::string errorFrame(std::uint16_t address, std::uint8_t error1, std::uint8_t error2);

private:
    using Bank = std::vector<std::uint8_t>;
    Outgoing answer(const Request& request, bool checksumOk);
    Outgoing applyFault(std::string reply, std::uint16_t address, std::uint8_t command);
    int randomDelay();

    Personality personality_;
    std::map<std::uint8_t, Handler> handlers_;
    std::function<void(LegacyDevice&)> memoryClear_;
    std::deque<Fault> faults_;
    double lateProbability_ = 0;
    int lateMinMs_ = 0;
    int lateMaxMs_ = 0;
    std::mt19937 random_;
    std::vector<Request> requests_;
    std::string pending_;
    std::map<std::uint8_t, Bank> ram_;
    std::map<std::uint8_t, Bank> eeprom_;
    std::map<std::uint8_t, std::uint8_t> eepromAliases_;
};

} // namespace legacy_sim
