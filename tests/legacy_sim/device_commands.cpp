/*
 * Registers a handler for each numbered command on a LegacyDevice, and every handler shares the
 * one CommandState that installCommands creates and returns to the test. Most handlers check the
 * size and the leading bytes of the request payload. They return std::nullopt when the payload
 * doesn't fit, an empty string when the command only changes state, and otherwise the reply bytes.
 * Multi-byte values are little-endian: channel masks and AD values are 16-bit words, and floats
 * are their four bit-pattern bytes, packed and unpacked by the helpers below.
 */
#include "device_commands.h"

#include <algorithm>
#include <cstring>

namespace legacy_sim {

namespace {

// The channel selected by a two-byte channel mask (one bit set); -1 otherwise.
int maskChannel(const std::string& p) {
    if (p.size() != 2)
        return -1;
    // The payload is read as a little-endian 16-bit mask. For example, bytes 0x00 0x02 give 0x0200
    // and so channel 9. A zero mask, or one with two bits set, matches no k and gives -1.
    const unsigned mask = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8;
    for (int k = 0; k < 16; ++k)
        if (mask == (1u << k))
            return k;
    return -1;
}

// Rebuilds the four bytes starting at `at` as a little-endian 32-bit word, reading the highest
// byte first, and reinterprets its bits as a float; the caller must supply at least at + 4 bytes.
float floatAt(const std::string& p, std::size_t at) {
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 8 | static_cast<unsigned char>(p[at + static_cast<std::size_t>(k)]);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string floatBytes(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += static_cast<char>(bits >> (8 * k));
    return s;
}

} // namespace

std::shared_ptr<CommandState> installCommands(LegacyDevice& device) {
    auto state = std::make_shared<CommandState>();
    using R = std::optional<std::string>;
    device.setHandler(27, [state](LegacyDevice&, const Request& r) -> R {
        if (r.payload.size() != 1)
            return std::nullopt;
        state->speedCode = static_cast<std::uint8_t>(r.payload[0]);
        ++state->speedChanges;
        return std::string();
    });
    device.setHandler(222, [state](LegacyDevice&, const Request& r) -> R {
        if (r.payload.size() != 1)
            return std::nullopt;
        state->dataMode = r.payload[0] != 0;
        return std::string(1, static_cast<char>(state->fastestCode));
    });
    // The payload is 0x08, eight clock bytes, 0x08 and eight date bytes (1 + 8 + 1 + 8 = 18);
    // everything after the first 0x08 is stored, including the inner one.
    device.setHandler(10, [state](LegacyDevice&, const Request& r) -> R {
        if (r.payload.size() != 18 || r.payload[0] != 8 || r.payload[9] != 8)
            return std::nullopt;
        state->clock = r.payload.substr(1);
        return std::string();
    });
    device.setHandler(211, [state](LegacyDevice&, const Request&) -> R { return state->password; });
    device.setHandler(210, [state](LegacyDevice&, const Request& r) -> R {
        if (r.payload.empty() || r.payload[0] != 4)
            return std::nullopt;
        state->password = r.payload.substr(1);
        return std::string();
    });
    device.setHandler(9, [state](LegacyDevice& d, const Request& r) -> R {
        if (!r.payload.empty())
            return std::nullopt;
        d.clearMeasurementMemory();
        ++state->memoryClears;
        return std::string();
    });
    device.setHandler(201, [state](LegacyDevice&, const Request&) -> R {
        ++state->softResets;
        return std::string();
    });
    // If a scripted value exists, it replaces the channel's stored value before the reply, so the
    // last scripted value keeps answering once the script is empty. The reply is low byte first:
    // 0x1234 goes out as 0x34 0x12.
    device.setHandler(4, [state](LegacyDevice&, const Request& r) -> R {
        const int k = maskChannel(r.payload);
        if (k < 0)
            return std::nullopt;
        auto& script = state->adScript[static_cast<std::size_t>(k)];
        if (!script.empty()) {
            state->adValues[static_cast<std::size_t>(k)] = script.front();
            script.pop_front();
        }
        const std::uint16_t v = state->adValues[static_cast<std::size_t>(k)];
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    });
    device.setHandler(5, [state](LegacyDevice&, const Request& r) -> R {
        const int k = maskChannel(r.payload);
        if (k < 0)
            return std::nullopt;
        const auto i = static_cast<std::size_t>(k);
        if (const auto& response = state->gasResponse[i]) {
            if (!state->testGas) {
                state->gasReads[i] = 0;
                return floatBytes(response->air);
            }
            // With air 0, gas 10 and rampReads 4, successive reads under testGas answer 2.5, 5,
            // 7.5, then 10 on every further read. A rampReads of 0 or less counts as 1, so the
            // first read already gives gas.
            const int ramp = std::max(1, response->rampReads);
            state->gasReads[i] = std::min(state->gasReads[i] + 1, ramp);
            return floatBytes(response->air +
                              (response->gas - response->air) * float(state->gasReads[i]) / float(ramp));
        }
        return floatBytes(state->measuredValues[i]);
    });
    device.setHandler(3, [state](LegacyDevice&, const Request& r) -> R {
        if (r.payload.size() != 10)
            return std::nullopt;
        state->sorikSettings = r.payload;
        return std::string();
    });
    device.setHandler(8, [state](LegacyDevice&, const Request& r) -> R {
        if (r.payload.size() != 1 || static_cast<unsigned char>(r.payload[0]) >= 16)
            return std::nullopt;
        ++state->adjustmentsStored[static_cast<unsigned char>(r.payload[0])];
        return std::string();
    });
    // Commands 11 and 12 share one body. The command is captured by value so each handler knows
    // whether to store a zero point or a gain, taking the channel from byte 0 and the float from
    // bytes 1 to 4.
    for (std::uint8_t command : {std::uint8_t(11), std::uint8_t(12)}) {
        device.setHandler(command, [state, command](LegacyDevice&, const Request& r) -> R {
            if (r.payload.size() != 5 || static_cast<unsigned char>(r.payload[0]) >= 16)
                return std::nullopt;
            auto& target = command == 11 ? state->zeroPoints : state->gains;
            target[static_cast<unsigned char>(r.payload[0])] = floatAt(r.payload, 1);
            return std::string();
        });
    }
    return state;
}

} // namespace legacy_sim
