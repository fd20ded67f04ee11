/*
 * Checks how AppFrame turns a command, an optional argument and optional raw data into a msgpack
 * array. It compares fixed byte examples, checks agreement with python3-msgpack across the string
 * length thresholds and when data is appended, and covers the defaults and printed form. For each
 * threshold case the python comparison starts a python3 process through popen and compares hex
 * text.
 */
#include "com/irbt/AppFrame.h"
#include "support/Hex.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using dvx::com::irbt::AppFrame;
using dvxtest::hex;
using Bytes = std::vector<uint8_t>;

namespace {

// The three filler bytes would stay in front if unload appended, so the expected arrays, which
// lack them, show that unload replaces the vector's content.
Bytes unloaded(const AppFrame& frame) {
    Bytes out{0xEE, 0xEE, 0xEE};
    frame.unload(out);
    return out;
}

// python3-msgpack's encoding of ['c' * commandLength] or ['c' * commandLength, 'a' * argumentLength], in hex.
std::string pythonPack(std::size_t commandLength, std::size_t argumentLength) {
    // The lengths go in as program arguments, and the hex output has its trailing newline
    // stripped. If popen fails, the returned text can match no hex string, so the case fails
    // instead of passing.
    const std::string command =
        "/usr/bin/python3 -c \"import msgpack,sys; c,a=int(sys.argv[1]),int(sys.argv[2]); "
        "print(msgpack.packb(['c'*c]+(['a'*a] if a else [])).hex())\" " +
        std::to_string(commandLength) + " " + std::to_string(argumentLength);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "popen failed";
    }
    std::string out;
    char buf[65536];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) {
        out.append(buf, n);
    }
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

std::string printed(const AppFrame& frame) {
    std::ostringstream out;
    out << frame;
    return out.str();
}

} // namespace

TEST(AppFrame, GivenCommandsUnloadToTheirBytes) {
    EXPECT_EQ(unloaded(AppFrame("ls", "/")), (Bytes{0x92, 0xA2, 0x6C, 0x73, 0xA1, 0x2F}));
    EXPECT_EQ(unloaded(AppFrame("id")), (Bytes{0x91, 0xA2, 0x69, 0x64}));
}

TEST(AppFrame, StringHeadersMatchPythonMsgpackAtEveryLengthThreshold) {
    const std::pair<std::size_t, std::size_t> cases[] = {
        {2, 0},  {31, 0},  {32, 0},  {255, 0},   {256, 0},   {65535, 0}, {65536, 0}, {2, 31},
        {2, 32}, {2, 255}, {2, 256}, {2, 65535}, {2, 65536}, {2, 70000}, {0, 1},     {0, 0},
    };
    for (const auto& [commandLength, argumentLength] : cases) {
        const AppFrame frame(std::string(commandLength, 'c'), std::string(argumentLength, 'a'));
        EXPECT_EQ(hex(unloaded(frame)), pythonPack(commandLength, argumentLength))
            << "command " << commandLength << ", argument " << argumentLength;
    }
    // Spot checks of the headers themselves.
    EXPECT_EQ(unloaded(AppFrame(std::string(31, 'c')))[1], 0xBF);
    EXPECT_EQ(unloaded(AppFrame(std::string(32, 'c')))[1], 0xD9);
    // Index 3 starts the argument after 92, A1 and 'w'. It is str 32 (DB) with 70000 as four
    // big-endian bytes, 0x00011170.
    const Bytes big = unloaded(AppFrame("w", std::string(70000, 'a')));
    EXPECT_EQ(Bytes(big.begin() + 3, big.begin() + 8), (Bytes{0xDB, 0x00, 0x01, 0x11, 0x70}));
}

TEST(AppFrame, DataIsAppendedRawOnlyWithAnArgument) {
    Bytes data{0xC4, 0x02, 0x01, 0x02}; // bin8 of two bytes
    // The data is appended as it stands, not wrapped again, and becomes the third array element,
    // so the header is 93.
    EXPECT_EQ(unloaded(AppFrame("w", "/f", &data)),
              (Bytes{0x93, 0xA1, 'w', 0xA2, '/', 'f', 0xC4, 0x02, 0x01, 0x02}));

    AppFrame noArgument("w");
    noArgument.setData(&data);
    EXPECT_EQ(unloaded(noArgument), (Bytes{0x91, 0xA1, 'w'})) << "data without argument is not sent";

    // Empty data adds no element, so the array stays at two, the same as with null data below.
    Bytes empty;
    EXPECT_EQ(unloaded(AppFrame("w", "/f", &empty)), (Bytes{0x93, 0xA1, 'w', 0xA2, '/', 'f'}));

    AppFrame nullData("w", "/f");
    nullData.setData(nullptr);
    EXPECT_EQ(unloaded(nullData), (Bytes{0x92, 0xA1, 'w', 0xA2, '/', 'f'}))
        << "no third element without data";
}

TEST(AppFrame, FieldsDefaultsAndPrintout) {
    AppFrame frame;
    // A new frame has a retry count of 2 and no data.
    EXPECT_EQ(frame.getRetry(), 2);
    EXPECT_EQ(frame.getData(), nullptr);
    frame.setCommand("r");
    // Without an argument the printout has one bracket group; setting an argument adds a second.
    EXPECT_EQ(printed(frame), "[ r ]");
    frame.setArgument("/sdcard/DEVICE.CFG");
    frame.setRetry(0);
    EXPECT_EQ(frame.getRetry(), 0);
    EXPECT_EQ(printed(frame), "[ r ] [ /sdcard/DEVICE.CFG ]");
}
