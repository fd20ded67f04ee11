#pragma once
// An RS485 bus with simulated DVX devices speaking Modbus-RTU with the vendor function 101. Written from the
// protocol description alone: CRC-16/MODBUS sent high byte first, the scan query on address 251 with its CRC
// complemented, big-endian numbers. The bus takes whole request frames from a line (PtyLine, or a test's
// adapter glue) and puts the devices' answers back on it after each device's delay; answers that start
// together collide into garbage. README.md lists the device behaviour this simulator chooses.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace modbus_sim {

using Bytes = std::vector<std::uint8_t>;

struct Device {
    // Identity reported by INFO.
    std::uint64_t cpu = 0;
    std::uint32_t type = 0;
    std::uint32_t serial = 0;
    std::uint32_t version = 0;
    std::uint16_t extra = 0;
    // Stored bus address. After a reset the device is pooled: it answers only the scan query on 251, and on
    // its stored address INIT and INIT ALT / ADDRESS WRITE naming its CPU, until INIT or INIT ALT takes it
    // out of the pool.
    std::uint8_t address = 1;
    bool pooled = false;

    std::map<std::uint8_t, Bytes> files;                         // flash files by number
    std::map<std::uint8_t, Bytes> adc, meas;                     // sensor values by channel
    Bytes senseState, powerInfo;                                 // CMP items 6 and 8
    std::map<std::uint32_t, Bytes> channelInfo;                  // by channel
    std::map<std::uint32_t, std::pair<float, float>> offsetGain; // channel -> offset, gain
    bool formatted = true;                                       // CMP item 2
    Bytes measData;                                              // read by position (sub-command 24)
    bool measuring = false;
    std::uint32_t measArgument = 0;
    Bytes measPhase;
    std::size_t fileChunk = 244; // data bytes per FILE READ answer

    // Behaviour.
    bool silent = false;             // never answers
    unsigned answerDelayMs = 0;      // turnaround before every answer
    int scanSlot = -1;               // answer slot for the scan query; -1: a random one each time
    unsigned garbleAnswers = 0;      // the next this many answers go out with a broken CRC
    std::set<std::uint8_t> refuse;   // sub-commands answered with the error function
    int answerAddress = -1;          // answers from this address instead of its own
    int answerFunction = -1;         // answers with this function instead of 101
    bool neverLastChunk = false;     // FILE READ never sets the last flag (empty chunks after the end)
    std::size_t truncateAnswers = 0; // answers cut to at most this many payload bytes (0: whole)

    // Device-side state of file transfers.
    std::map<std::uint8_t, std::size_t> readPos;
    std::map<std::uint8_t, Bytes> writing;
};

// One frame the bus saw, as it came.
struct Seen {
    Bytes bytes;
    std::chrono::steady_clock::time_point at;
};

class Bus {
public:
    explicit Bus(std::uint32_t seed = 1);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    std::size_t add(Device device);
    template <class F> auto edit(std::size_t index, F f) {
        std::lock_guard lock(mutex_);
        return f(devices_.at(index));
    }
    Device device(std::size_t index) {
        std::lock_guard lock(mutex_);
        return devices_.at(index);
    }
    // Where the answers go; called on the bus's own thread.
    void setOutput(std::function<void(const Bytes&)> output);
    // One request frame from the master.
    void receive(const Bytes& frame);
    std::vector<Seen> requests();
    void clearRequests();
    int baudCode() {
        std::lock_guard lock(mutex_);
        return baudCode_;
    }
    // Scan answers: slot k starts k * slotMs after the query; the devices of the earliest slot answer, later
    // ones hear the bus busy and keep quiet.
    void setScanSlots(unsigned slots, unsigned slotMs);

    static std::uint16_t crc(const std::uint8_t* data, std::size_t length);
    // Address, function, payload, CRC high byte, CRC low byte.
    static Bytes frame(std::uint8_t address, std::uint8_t function, const Bytes& payload);

private:
    struct Answer {
        unsigned delayMs;
        Bytes bytes;
    };
    void handle(const Bytes& request, std::vector<Answer>& answers);
    bool answerFor(Device& d, std::uint8_t from, const Bytes& p, Bytes& payload, bool& afterwardsReset,
                   int& newAddress);
    void schedule(std::vector<Answer> answers);
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Device> devices_;
    std::vector<Seen> seen_;
    std::multimap<std::chrono::steady_clock::time_point, Bytes> pending_;
    std::function<void(const Bytes&)> output_;
    std::mt19937 random_;
    unsigned slots_ = 4;
    unsigned slotMs_ = 15;
    int baudCode_ = -1;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace modbus_sim
