/*
 * Reads and writes the gas alarm thresholds of a Sorik device through its EEPROM, with kInfo
 * giving each threshold's address and the sensor bit that shows it is fitted. Only fitted
 * thresholds are read; writes are checked through DeviceWrites. Thresholds are also stored as a
 * small file: "001" followed by each value as two bytes, low byte first. Head lines convert
 * between text and device bytes through the headline table.
 */
#include "SorikSettings.h"

#include "HeadLineCharset.h"
#include "SorikReadout.h"
#include "irport.h"

namespace soriksettings {

namespace {

// Indexed by threshold number: EEPROM address in bank 0, then the sensor bit of the information
// byte.
constexpr ThresholdInfo kInfo[kThresholds] = {
    {5390, 0x10, 17, 24}, // O2 lower
    {5406, 0x10, 17, 24}, // O2 upper
    {5400, 0x02, 1, 50},  // combustible gas, catalytic
    {5410, 0x20, 1, 250}, // CO or H2S
    {5702, 0x04, 1, 20},  // semiconductor gas detection
};

} // namespace

const ThresholdInfo& thresholdInfo(int threshold) {
    return kInfo[threshold];
}

bool carries(std::uint8_t sensorInfo, int threshold) {
    return (sensorInfo & kInfo[threshold].sensorBit) != 0;
}

bool isSorik(TIrPort& port) {
    return isSorikDevice(port);
}

DeviceThresholds readThresholds(TIrPort& port) {
    DeviceThresholds t;
    t.sensorInfo = port.Sorik_leseSensorInfoByte();
    for (int k = 0; k < kThresholds; ++k)
        if (carries(t.sensorInfo, k))
            t.values[k] = static_cast<std::int16_t>(port.LeseIntegerAusEPROM(0, kInfo[k].address));
    if (carries(t.sensorInfo, Toxic))
        t.co = port.LeseByteAusEPROM(kKindBank, kKindAddress) == 'p';
    return t;
}

void writeThresholds(TIrPort& port, const std::array<std::optional<std::int16_t>, kThresholds>& values) {
    DeviceWrites writes;
    static constexpr const char* kNames[kThresholds] = {"O2 unterer Wert", "O2 oberer Wert", "WT", "CO/H2S",
                                                        "HL"};
    // Written in this order, skipping unset values; the first failed write throws
    // DeviceWriteFailed, partial when an earlier one went through.
    for (int k : {O2Upper, O2Lower, Combustible, Toxic, Semiconductor})
        if (values[k])
            writes.run(kNames[k],
                       [&] { return port.SchreibeIntegerInEPROM(0, kInfo[k].address, *values[k]); });
}

std::string thresholdFile(const Thresholds& values) {
    std::string out = "001";
    for (std::int16_t v : values) {
        const auto u = static_cast<std::uint16_t>(v);
        // Little-endian: -2 is 0xFFFE, written as 0xFE then 0xFF.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

std::optional<Thresholds> parseThresholdFile(const std::string& bytes) {
    if (bytes.size() != kThresholdFileSize || bytes.compare(0, 3, "001") != 0)
        return std::nullopt;
    Thresholds t{};
    for (int k = 0; k < kThresholds; ++k)
        t[k] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[3 + 2 * k]) |
                                         static_cast<unsigned char>(bytes[4 + 2 * k]) << 8);
    return t;
}

std::optional<std::string> textToDeviceLine(const QString& text, QChar* refused) {
    return headline::toDevice(text, kHeadLineLength, refused);
}

std::optional<QString> deviceLineToText(const std::string& bytes) {
    QString text;
    for (char b : bytes) {
        const QChar letter = headline::letterOf(static_cast<std::uint8_t>(b));
        // A single byte without a letter rejects the whole line.
        if (letter.isNull())
            return std::nullopt;
        text.append(letter);
    }
    return text;
}

} // namespace soriksettings
