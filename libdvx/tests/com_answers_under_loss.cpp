// Mixed commands over a link that loses and damages frames in both directions, through the C interface
// against the python3 device simulator on a pseudo-terminal: a command may fail, but it never returns the
// answer of another command (an earlier one given up, the rest of a broken answer, a copy of the previous
// one).
#include "DvxSimulator.h"
#include "support/ComEvents.h"

#include <libDVX.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace dvxtest::com;

namespace {

constexpr uint64_t SIM_CPU = 0x0102030405060708ULL;

struct Loss {
    const char* name;
    const char* each;    // share of frames dropped, and the same share damaged, in each direction
    const char* late;    // share of answers the device sends very late
    const char* lateMax; // seconds
    unsigned seed;
    int commands;
    double
        leastSucceeded; // the share of commands that must still succeed (a floor well below what runs reach)
};

class AnswersUnderLoss : public ::testing::TestWithParam<Loss> {};

std::string lossName(const ::testing::TestParamInfo<Loss>& info) {
    return info.param.name;
}

} // namespace

// Identities, reads of files with different contents (one of 64 KiB, whose answer's 17th frame has the
// sequence number 0 again, and one that the writes change) and writes of different sizes (the first of 64 KiB),
// in a seeded random order. Each result is checked against what that command must return: the identity's fields, the file's
// bytes as the device holds them, a write reported only when the device has its bytes.
TEST_P(AnswersUnderLoss, EachAnswerIsTheCommandsOwn) {
    const Loss& loss = GetParam();
    const std::string seed = std::to_string(loss.seed);
    dvxsim::Simulator sim({"--drop", loss.each, "--corrupt", loss.each, "--seed", seed, "--late", loss.late,
                           "--late-max", loss.lateMax});
    Events events;
    dvx_com_handle_t* handle = dvx_com_open_serial(events.record(), sim.port.c_str());
    ASSERT_NE(handle, nullptr);
    struct Close {
        dvx_com_handle_t* handle;
        ~Close() { dvx_com_close(handle); }
    } close{handle};
    const std::string connected = "connect " + std::to_string(SIM_CPU);
    ASSERT_TRUE(events.waitFor(connected, 60s));

    const std::vector<std::pair<std::string, Bytes>> fixed = {
        {"/sdcard/A.BIN", packBin(pattern(900, 1))},
        {"/sdcard/B.BIN", packBin(Bytes(700, 0x5A))},
        {"/sdcard/BIG.BIN", packBin(pattern(64 * 1024 - 5, 2))},
    };
    for (const auto& [path, content] : fixed) {
        ASSERT_EQ(sim.control("file " + path + " " + hex(content)), "ok");
    }
    const std::string written = "/sdcard/W.BIN";
    ASSERT_EQ(sim.control("file " + written + " " + hex(packBin(pattern(10, 3)))), "ok");
    auto deviceHolds = [&](const std::string& path) { return fromHex(sim.control("get " + path).substr(3)); };

    std::mt19937 random(loss.seed);
    int succeeded = 0;
    int writes = 0;
    for (int i = 0; i < loss.commands; ++i) {
        const unsigned kind = random() % 10;
        // When the supervisor lost the device under the loss, commands fail until it is back.
        events.waitFor(connected, 30s, events.count("disconnect") + 1);
        if (kind < 2) {
            dvx_com_id_t id{};
            if (dvx_com_id(handle, &id)) {
                ++succeeded;
                EXPECT_EQ(id.device, 100u) << "identity, command " << i;
                EXPECT_EQ(id.version, 3u) << "identity, command " << i;
                EXPECT_EQ(id.serialnumber, 77u) << "identity, command " << i;
                EXPECT_EQ(id.cpunumber, SIM_CPU) << "identity, command " << i;
            }
        } else if (kind < 6) {
            const auto& [path, content] = fixed[kind < 4 ? kind - 2 : (kind == 4 ? 0 : 2)];
            dvx_data_t* read = dvx_com_read(handle, path.c_str());
            if (read != nullptr) {
                ++succeeded;
                EXPECT_EQ(takeData(read), content) << "read of " << path << ", command " << i;
            }
        } else if (kind < 8) {
            dvx_data_t* read = dvx_com_read(handle, written.c_str());
            if (read != nullptr) {
                ++succeeded;
                // Every request before the read has been answered or dropped by the device by now.
                EXPECT_EQ(takeData(read), deviceHolds(written)) << "read of " << written << ", command " << i;
            }
        } else {
            // The first write is as long as the file whose answer wraps the sequence number, so that its
            // request wraps it too; the others are of the sizes that take one, two and several frames.
            const std::size_t sizes[] = {40, 600, 5000};
            const std::size_t size = writes == 0 ? 64 * 1024 - 5 : sizes[random() % 3];
            const Bytes upload = packBin(pattern(size, static_cast<unsigned>(100 + writes++)));
            dvx_data_t* data = makeData(upload);
            const bool ok = dvx_com_write(handle, written.c_str(), data);
            dvx_data_close(data);
            if (ok) {
                ++succeeded;
                EXPECT_EQ(deviceHolds(written), upload) << "write, command " << i;
            }
        }
        if (HasFailure()) {
            break;
        }
    }
    std::printf("%s: %d of %d commands succeeded\n", loss.name, succeeded, loss.commands);
    // An answer of the wrong kind taken for a command shows as a data error.
    EXPECT_EQ(events.count("error 2"), 0u);
    EXPECT_GE(static_cast<double>(succeeded) / loss.commands, loss.leastSucceeded)
        << succeeded << " of " << loss.commands << " succeeded";
}

INSTANTIATE_TEST_SUITE_P(Link, AnswersUnderLoss,
                         ::testing::Values(Loss{"TenPercentEachWay", "0.05", "0", "0", 15, 60, 0.5},
                                           Loss{"TwentyPercentEachWay", "0.1", "0", "0", 16, 60, 0.1},
                                           Loss{"TenPercentAndLateAnswers", "0.05", "0.05", "9", 17, 50,
                                                0.35}),
                         lossName);
