// The scrambling of the sensor definition file, checked against an independent reading of the rule.
#include "sensor_file.h"

#include <gtest/gtest.h>

namespace {

const std::string kPlain =
    "[CH4 0-100 % UEG]\r\nZERO=0\r\nGAIN=50\r\nKANAL=9\r\nZEROINFO=Frischluft\\nanlegen\r\n";

TEST(SensorFile, RoundTripAndKeys) {
    const std::string scrambled = sensorfile::scramble(kPlain);
    ASSERT_EQ(scrambled.size(), kPlain.size());
    EXPECT_NE(scrambled, kPlain);
    EXPECT_EQ(sensorfile::descramble(scrambled), kPlain);
    const std::string other = sensorfile::descramble(scrambled, sensorfile::kKey ^ 1u);
    EXPECT_EQ(other.size(), kPlain.size());
    EXPECT_NE(other, kPlain);
    EXPECT_EQ(sensorfile::descramble(""), "");
    EXPECT_EQ(sensorfile::descramble(std::string(1, 'x')).size(), 1u);
    EXPECT_EQ(sensorfile::descramble(sensorfile::scramble(std::string(1, '\0'))), std::string(1, '\0'));
}

TEST(SensorFile, StateAdvancesWithTheScrambledByte) {
    // First byte: XOR with bits 8..15 of the key; second: of the state after the scrambled first byte.
    const std::uint32_t key = 0x12345678u;
    const std::string in = "\xA5\x3C";
    const std::uint32_t next = (0xA5u + key) * sensorfile::kMultiplier + sensorfile::kAddend;
    const std::string expected = {static_cast<char>(0xA5 ^ 0x56),
                                  static_cast<char>(0x3C ^ ((next >> 8) & 0xFF))};
    EXPECT_EQ(sensorfile::descramble(in, key), expected);
}

} // namespace
