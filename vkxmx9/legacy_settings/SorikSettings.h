#pragma once
// Settings of a Sorik gas detector in EEPROM bank 0: the alarm thresholds of the fitted sensors (signed
// 16-bit values, each gated by a bit of the sensor information byte), the threshold files ("001" followed by
// the five values, 13 bytes), and the two head lines of the protocol print.
#include "SettingsWrite.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TIrPort;

namespace soriksettings {

// Whether the device on the port is a Sorik (see isSorikDevice). Transfer errors raise.
bool isSorik(TIrPort& port);

// The thresholds in record order.
enum Threshold { O2Lower, O2Upper, Combustible, Toxic, Semiconductor, kThresholds };
struct ThresholdInfo {
    std::uint16_t address;
    std::uint8_t sensorBit; // bit of the sensor information byte
    int minimum, maximum;   // the edit's limits (the toxic maximum depends on the sensor kind)
};
const ThresholdInfo& thresholdInfo(int threshold);
// Which thresholds a device with this sensor information byte carries.
bool carries(std::uint8_t sensorInfo, int threshold);

// The toxic sensor's kind: EEPROM bank 170, address 137; "p" is CO (up to 250 ppm), anything else H2S (50).
inline constexpr std::uint8_t kKindBank = 170;
inline constexpr std::uint16_t kKindAddress = 137;
inline int toxicMaximum(bool co) {
    return co ? 250 : 50;
}

using Thresholds = std::array<std::int16_t, kThresholds>;
struct DeviceThresholds {
    std::uint8_t sensorInfo = 0;
    bool co = false;     // toxic sensor kind, read when the device carries it
    Thresholds values{}; // thresholds the device does not carry stay 0
};
// Reads the sensor information byte, the carried thresholds and the toxic kind; raises on a failed exchange.
DeviceThresholds readThresholds(TIrPort& port);
// Writes the given thresholds (each with its own value) in the order O2 upper, O2 lower, combustible,
// toxic, semiconductor; each write checked.
void writeThresholds(TIrPort& port, const std::array<std::optional<std::int16_t>, kThresholds>& values);

// The threshold file: "001" and the five values little-endian. Exactly this size, which tells it apart from
// the larger menu files that share its extension and version tag.
inline constexpr std::size_t kThresholdFileSize = 13;
std::string thresholdFile(const Thresholds& values);
// The values of a threshold file; nothing for any other content.
std::optional<Thresholds> parseThresholdFile(const std::string& bytes);

// Head lines: line 1 at 700, line 2 at 722, each a length byte and up to 20 characters.
inline constexpr int kHeadLines = 2;
inline constexpr int kHeadLineLength = 20;
constexpr std::uint16_t headLineAddress(int i) { // i = 1, 2
    return static_cast<std::uint16_t>(678 + 22 * i);
}
// Device codes of a text (at most 20 characters used); nothing when a character is outside the set, with
// `refused` the first such character.
std::optional<std::string> textToDeviceLine(const QString& text, QChar* refused = nullptr);
// The text of device codes; nothing when a byte is outside the set.
std::optional<QString> deviceLineToText(const std::string& bytes);

} // namespace soriksettings
