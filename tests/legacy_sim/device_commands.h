#pragma once
// The command set of the simulated older devices beyond memory access: line speed, data mode, clock,
// passwords, memory clear, restart and the Sorik converter, adjustment and settings commands. What the
// commands set is kept in a state object the test can inspect and preset.
#include "legacy_device.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace legacy_sim {

struct CommandState {
    std::uint8_t speedCode = 0x00; // last code of the speed command
    int speedChanges = 0;
    bool dataMode = false;
    std::uint8_t fastestCode = 0xFF; // answer to the data-mode command
    std::string clock;               // "hh:mm:ss" 0x08 "dd.mm.yy" as last set, without the first 0x08
    std::string password = "0000";
    int memoryClears = 0;
    int softResets = 0;
    std::array<std::uint16_t, 16> adValues{};
    // A scripted sensor response: each AD read of a channel first takes the next scripted value (the value
    // then stays until the script goes on).
    std::array<std::deque<std::uint16_t>, 16> adScript{};
    std::array<float, 16> measuredValues{};
    // A sensor's answer to test gas: in fresh air a channel reads `air`; once the technician releases the gas
    // (`testGas`) each read moves it a step further towards `gas`, reaching it after `rampReads` reads, and
    // back to fresh air at once when the gas is shut. A channel without a response reads measuredValues.
    struct GasResponse {
        float air = 0;
        float gas = 0;
        int rampReads = 1;
    };
    std::array<std::optional<GasResponse>, 16> gasResponse{};
    bool testGas = false;
    std::array<int, 16> gasReads{};
    std::string sorikSettings; // the ten bytes of the last settings command
    std::array<float, 16> zeroPoints{};
    std::array<float, 16> gains{};
    std::array<int, 16> adjustmentsStored{};
};

// Adds the commands to the device; the state lives as long as the device's handlers.
std::shared_ptr<CommandState> installCommands(LegacyDevice& device);

} // namespace legacy_sim
