/*
 * Checks the link codec on its own. It computes a CRC-16 over the payload, puts the CRC in front
 * of it low byte first, and COBS-encodes the result. decodeFrame reverses this in place and
 * reports Ok, CobsError or CrcError. The tests cover fixed vectors, the 254-byte COBS run
 * boundary, broken frames, and several hundred encode and decode cases produced by an external
 * Python script, compared line by line.
 */
#include "com/irbt/LinkCodec.h"
#include "support/SourcePath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

using namespace dvx::com::irbt::linkcodec;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Turns pairs of hex digits into bytes. A lone "-" stands for an empty byte string so that every
// line of the script keeps three whitespace-separated fields. A trailing odd digit is ignored, and
// std::stoul throws on a non-hex pair.
Bytes fromHex(const std::string& text) {
    Bytes out;
    if (text == "-") {
        return out;
    }
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// encodeFrame works in place; taking the payload by value leaves the caller's vector unchanged.
Bytes encoded(Bytes payload) {
    encodeFrame(payload);
    return payload;
}

// Renders a decode result in the form of the script's third column: "OK:" followed by the
// lowercase hex of the decoded payload, or "COBS" or "CRC". "?" covers values outside the enum.
std::string decodeText(Bytes frame) {
    switch (decodeFrame(frame)) {
    case DecodeResult::Ok: {
        std::string text = "OK:";
        char buf[3];
        for (auto b : frame) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            text += buf;
        }
        return text;
    }
    case DecodeResult::CobsError:
        return "COBS";
    case DecodeResult::CrcError:
        return "CRC";
    }
    return "?";
}

} // namespace

TEST(LinkCodec, CrcCheckValue) {
    const std::string text = "123456789";
    // 0x29B1 is the CRC-16/CCITT-FALSE check value (polynomial 0x1021, initial value 0xFFFF). It
    // fits the empty payload encoding to 0xFF 0xFF.
    EXPECT_EQ(crc16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0x29B1);
}

// For payload 11 00 22, the CRC bytes EF BC and the payload give EF BC 11 00 22. Code 04 covers EF
// BC 11 and stands for the zero after them, then code 02 covers 22 up to the end.
TEST(LinkCodec, GivenFramesEncodeAndDecodeBack) {
    const struct {
        Bytes payload;
        Bytes block; // on the wire before the delimiter
    } cases[] = {
        {{}, {0x03, 0xFF, 0xFF}},
        {{0x01}, {0x04, 0xD1, 0xF1, 0x01}},
        {{0x41, 0x42, 0x43}, {0x06, 0x08, 0xF5, 0x41, 0x42, 0x43}},
        {{0x11, 0x00, 0x22}, {0x04, 0xEF, 0xBC, 0x11, 0x02, 0x22}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.payload), c.block);
        Bytes frame = c.block;
        ASSERT_EQ(decodeFrame(frame), DecodeResult::Ok);
        EXPECT_EQ(frame, c.payload);
    }
}

// The two CRC bytes and the 252 payload bytes form 254 non-zero bytes. Code 0xFF covers exactly
// 254 bytes without an implied zero, and a final code 0x01 closes the empty last group: 1 + 254 +
// 1 = 256 bytes.
TEST(LinkCodec, FullRunOf254BytesEndsWithCodeOne) {
    // 252 bytes of 0x01 have the CRC 0x9110: CRC and payload form one run of 254 non-zero bytes.
    const Bytes payload(252, 0x01);
    const Bytes block = encoded(payload);
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block.front(), 0xFF);
    EXPECT_EQ(block[1], 0x10);
    EXPECT_EQ(block[2], 0x91);
    EXPECT_EQ(block.back(), 0x01);
    Bytes frame = block;
    ASSERT_EQ(decodeFrame(frame), DecodeResult::Ok);
    EXPECT_EQ(frame, payload);
}

TEST(LinkCodec, FrameEndingOnAFullRunKeepsItsLastByte) {
    // Encoders that end on a full 254-byte block without a final code byte are understood too.
    Bytes block = encoded(Bytes(252, 0x01));
    // Dropping the final 0x01 leaves a block that ends right after a full 0xFF run.
    block.pop_back();
    ASSERT_EQ(decodeFrame(block), DecodeResult::Ok);
    EXPECT_EQ(block, Bytes(252, 0x01));
}

// Cases that COBS-decode cleanly but leave fewer than two bytes fail the CRC check rather than the
// COBS check: {0x02, 0x11} leaves one byte and {0x01} leaves none. An empty frame is a COBS error.
TEST(LinkCodec, BrokenFramesAreRejected) {
    const struct {
        Bytes frame;
        DecodeResult result;
    } cases[] = {
        {{0x02, 0x11}, DecodeResult::CrcError},        // decodes to one byte: shorter than a CRC
        {{0x05, 0x11, 0x22}, DecodeResult::CobsError}, // code reaches past the end
        {{}, DecodeResult::CobsError},
        {{0x03, 0x00, 0xFF}, DecodeResult::CobsError}, // contains the delimiter
        {{0x01}, DecodeResult::CrcError},
        {{0x06, 0x08, 0xF5, 0x41, 0x42, 0x44}, DecodeResult::CrcError},
    };
    for (const auto& c : cases) {
        Bytes frame = c.frame;
        EXPECT_EQ(decodeFrame(frame), c.result) << ::testing::PrintToString(c.frame);
    }
}

TEST(LinkCodec, AgreesWithIndependentPythonReference) {
    // The script must sit beside this source file, and /usr/bin/python3 must exist.
    const auto script = dvxtest::besideSource(__FILE__, "linkcodec_reference.py");
    const std::string command = "/usr/bin/python3 '" + script.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, n);
    }
    // A non-zero exit status of the script fails the test, even if it printed some lines.
    ASSERT_EQ(::pclose(pipe), 0) << "reference script failed: " << script;

    std::istringstream lines(output);
    std::string kind, input, expected;
    int encodes = 0, decodes = 0;
    // Each line reads "kind input expected". Any kind other than "E" is treated as a decode case.
    while (lines >> kind >> input >> expected) {
        if (kind == "E") {
            const Bytes block = encoded(fromHex(input));
            EXPECT_EQ(block, fromHex(expected)) << "payload " << input;
            ++encodes;
        } else {
            EXPECT_EQ(decodeText(fromHex(input)), expected) << "frame " << input;
            ++decodes;
        }
    }
    // The minimum counts catch a script that stops early yet exits with status 0.
    EXPECT_GT(encodes, 400);
    EXPECT_GT(decodes, 300);
}
