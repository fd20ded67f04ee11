// Commands whose answers equal the previous answer, in a row, against the device simulator (through the C
// interface): each one must succeed with its own answer, however promptly the device answers.
#pragma once

#include "ComEvents.h"

#include <libDVX.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace dvxtest::com {

// `control` sends one control line to the simulator and returns its reply. The simulator is set to answer
// 50 ms after its acknowledge of each request.
inline void equalAnswersInARow(dvx_com_handle_t* com, Events& events,
                               const std::function<std::string(const std::string&)>& control,
                               uint64_t cpu) {
    using namespace std::chrono_literals;
    control("set answer_delay 0.05");
    for (int i = 0; i < 20; ++i) {
        dvx_com_id_t id{};
        ASSERT_TRUE(dvx_com_id(com, &id)) << "identity " << i;
        EXPECT_EQ(id.cpunumber, cpu);
    }
    const Bytes content = packBin(pattern(300, 5));
    control("file /sdcard/SAME.BIN " + hex(content));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(takeData(dvx_com_read(com, "/sdcard/SAME.BIN")), content) << "read " << i;
    }
    for (int i = 0; i < 20; ++i) {
        const Bytes upload = packBin(pattern(40, static_cast<unsigned>(i)));
        dvx_data_t* data = makeData(upload);
        EXPECT_TRUE(dvx_com_write(com, "/sdcard/W.BIN", data)) << "write " << i;
        dvx_data_close(data);
        EXPECT_EQ(control("get /sdcard/W.BIN"), "ok " + hex(upload)) << "write " << i;
    }
    // The supervisor's ping after an identity: its answer equals the one before.
    auto messages = [&] {
        const std::string stats = control("stats");
        return std::stoi(stats.substr(stats.find("messages=") + 9));
    };
    dvx_com_id_t id{};
    ASSERT_TRUE(dvx_com_id(com, &id));
    const int before = messages();
    for (int i = 0; i < 400 && messages() == before; ++i) {
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_GT(messages(), before) << "the supervisor pinged";
    ASSERT_TRUE(dvx_com_id(com, &id));
    EXPECT_EQ(takeData(dvx_com_read(com, "/sdcard/SAME.BIN")), content);
    EXPECT_EQ(events.count("disconnect"), 0u);
    EXPECT_EQ(events.count("error 2") + events.count("error 3"), 0u);
}

} // namespace dvxtest::com
