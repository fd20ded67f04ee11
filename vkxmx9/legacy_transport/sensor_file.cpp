/*
 * Two mirror loops over one running state. Both advance the state with the scrambled byte:
 * descramble reads it from its input, scramble from its own output. The states therefore stay in
 * step, and descramble returns what scramble took for the same key.
 */
#include "sensor_file.h"

namespace sensorfile {

namespace {

std::uint32_t advance(std::uint32_t state, unsigned char scrambledByte) {
    return (scrambledByte + state) * kMultiplier + kAddend;
}

unsigned char stateByte(std::uint32_t state) {
    return static_cast<unsigned char>((state >> 8) & 0xFF);
}

} // namespace

std::string descramble(const std::string& scrambled, std::uint32_t key) {
    std::string out(scrambled.size(), '\0');
    std::uint32_t state = key;
    for (std::size_t i = 0; i < scrambled.size(); ++i) {
        const auto b = static_cast<unsigned char>(scrambled[i]);
        out[i] = static_cast<char>(b ^ stateByte(state));
        // Advancing with the scrambled byte ties each later output byte to every earlier scrambled
        // byte.
        state = advance(state, b);
    }
    return out;
}

std::string scramble(const std::string& plain, std::uint32_t key) {
    std::string out(plain.size(), '\0');
    std::uint32_t state = key;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto b = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ stateByte(state));
        out[i] = static_cast<char>(b);
        state = advance(state, b);
    }
    return out;
}

} // namespace sensorfile
