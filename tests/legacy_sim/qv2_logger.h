#pragma once
// A QV2 pressure logger on a pseudo-terminal, speaking its byte-echo protocol: it takes a command frame
// (0xFF, two letters, 0xFF, three count digits, the parameters, 0xFF) whose bytes must come at least about
// 100 ms apart, then sends its answer byte by byte and waits for each echo; data goes out in chunks of 20
// bytes, each answered by the host (three blanks, the chunk's first byte for the last one). A byte not echoed
// in time, a wrong echo or a command byte that came too fast makes the logger drop the command and wait for
// the next one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace legacy_sim {

struct Qv2State {
    std::string identification = "DL2"; // answer of LY
    std::uint8_t serial0 = 12, serial1 = 43;
    std::uint8_t intervalCode = 0;
    std::uint8_t deviceNumber = 7;
    std::uint8_t battery = 80;
    std::uint8_t clock[5] = {24, 6, 12, 9, 5}; // day, month, year, hour, minute (LD)
    std::uint8_t weekday = 2;                  // LT
    // Headers answered by LI (15 bytes each) and samples answered by LK; an index beyond the headers is
    // answered with an erased header (every byte 0xFF).
    std::vector<std::string> headers;
    std::vector<std::string> samples;
};

// What the logger took, one entry per completed command.
struct Qv2Command {
    std::string name;
    std::string parameters;
    double meanGapMs = 0; // mean gap between the bytes of the command frame, as read
};

class Qv2Logger {
public:
    explicit Qv2Logger(Qv2State state = {}, unsigned baud = 9600);
    ~Qv2Logger();
    Qv2Logger(const Qv2Logger&) = delete;
    Qv2Logger& operator=(const Qv2Logger&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    std::vector<Qv2Command> commands() const;
    // Host bytes that arrived while the logger awaited echoes and acknowledgements, in order.
    std::string replies() const;
    // Answers the next command with a head whose count digits are not decimal.
    void breakNextHead() { breakHead_ = true; }
    // Sends the next data answer in chunks of this size (the host must still read 20-byte chunks).
    void setChunkGapMs(int ms) { chunkGapMs_ = ms; }
    // Commands dropped because an echo or acknowledgement was wrong or missing.
    int dropped() const { return dropped_; }

private:
    void run();
    bool readByte(char& c, int timeoutMs);
    bool sendEchoed(const std::string& bytes);
    bool sendChunk(const std::string& chunk, bool last);
    bool answer(const std::string& name, const std::string& parameters);
    std::string data(const std::string& name, const std::string& parameters);

    Qv2State state_;
    unsigned baud_;
    int master_ = -1;
    int slaveKeep_ = -1;
    std::string slavePath_;
    mutable std::mutex mutex_;
    std::vector<Qv2Command> commands_;
    std::string replies_;
    std::atomic<bool> breakHead_{false};
    std::atomic<int> chunkGapMs_{0};
    std::atomic<int> dropped_{0};
    std::atomic<bool> stop_{false};
    // When a poll of this thread last found the line empty: the earliest moment the next byte can have come
    // (only the logger's thread touches it).
    std::chrono::steady_clock::time_point lastEmpty_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

} // namespace legacy_sim
