// Request frames, checksums and error texts, checked against literal bytes and against the simulator's own
// frame builder.
#include "irframe.h"
#include "legacy_device.h"

#include <gtest/gtest.h>

namespace {

// Builds a byte string from ints, narrowing each to char so values such as 0xFF fit.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

TEST(IrFrame, KnownFrames) {
    struct Case {
        std::string payload;
        std::uint16_t address;
        std::uint8_t command;
        std::string frame;
    };
    // The frame is 0x21, a length byte equal to the frame size minus one, the address low and high
    // bytes, the command, the payload and a checksum. The checksum is the sum of all bytes after
    // 0x21, modulo 256: 05+00+00+1C = 0x21 in the first case.
    const Case cases[] = {
        {"", 0, 28, bytes({0x21, 0x05, 0x00, 0x00, 0x1C, 0x21})},
        {bytes({0xFF, 0xEE, 0x0F}), 0, 2, bytes({0x21, 0x08, 0x00, 0x00, 0x02, 0xFF, 0xEE, 0x0F, 0x06})},
        {bytes({0x00, 0x20, 0x00, 0xF0}), 0, 20,
         bytes({0x21, 0x09, 0x00, 0x00, 0x14, 0x00, 0x20, 0x00, 0xF0, 0x2D})},
        {bytes({0xFE}), 0, 27, bytes({0x21, 0x06, 0x00, 0x00, 0x1B, 0xFE, 0x1F})},
        {bytes({0x01}), 0, 0xDE, bytes({0x21, 0x06, 0x00, 0x00, 0xDE, 0x01, 0xE5})},
        // Address bytes are summed, low byte first; the sum wraps at 256.
        {"", 0x1234, 28, bytes({0x21, 0x05, 0x34, 0x12, 0x1C, 0x67})},
        {bytes({0xFF, 0xFF}), 0xFFFF, 0xFF, bytes({0x21, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02})},
    };
    for (const auto& c : cases) {
        // Comparing hex dumps makes a failing byte readable in the test output.
        EXPECT_EQ(irframe::hexDump(irframe::buildFrame(c.payload, c.address, c.command)),
                  irframe::hexDump(c.frame));
        // The simulated device builds the same layout on its own.
        EXPECT_EQ(legacy_sim::LegacyDevice::replyFrame(c.address, c.command, c.payload), c.frame);
    }
}

TEST(IrFrame, LargestPayloadKeepsLengthInOneByte) {
    const std::string frame = irframe::buildFrame(std::string(irframe::kMaxPayload, '\x01'), 0, 21);
    ASSERT_EQ(frame.size(), irframe::kMaxPayload + 6);
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), 255);
    // With kMaxPayload + 6 bytes and a length byte of 255, the payload is 250 bytes of 0x01. The
    // checksum is 255 + 21 + 250 = 526, and 526 mod 256 = 14.
    EXPECT_EQ(static_cast<unsigned char>(frame.back()), (255 + 21 + 250) % 256);
}

TEST(IrFrame, ErrorBitTexts) {
    EXPECT_EQ(irframe::errorFrameText(0, 0), "");
    EXPECT_EQ(irframe::errorFrameText(0x08, 0), "µC Fehler in Checksumme\r\n");
    // The first byte's bits 0x0F give four texts in a fixed order, and bit 0x02 of the second byte
    // adds the unknown-command text. Each text ends in CRLF.
    EXPECT_EQ(
        irframe::errorFrameText(0x0F, 0x02),
        "µC Fehler in Blocklänge\r\nµC Time out\r\nµC Framelänge stimmt nicht mit Blocklänge überein\r\n"
        "µC Fehler in Checksumme\r\nµC unbekanntes Kommando\r\n");
    // Bits without a text add nothing.
    EXPECT_EQ(irframe::errorFrameText(0xF0, 0xFD), "");
}

TEST(IrFrame, HexDump) {
    // Each byte becomes a space followed by two uppercase hex digits.
    EXPECT_EQ(irframe::hexDump(bytes({0x21, 0x0a, 0xff})), " 21 0A FF");
}

} // namespace
