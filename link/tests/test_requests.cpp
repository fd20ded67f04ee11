// Adapter requests on a connected handle: SETUP bytes, results, gating, failures.
#include "link_test_support.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using LinkRequests = ConnectedAdapter;

// One table row: call runs a single request on the handle and yields its result, setup holds the
// eight SETUP bytes the adapter must receive, and out_data is the data stage expected, compared
// only for host-to-device requests.
struct RequestCase {
    const char* name;
    std::function<int32_t(link_handle_t*)> call;
    int32_t result;
    SetupBytes setup;
    std::vector<uint8_t> out_data;
};

// Each case clears the event log first, so exactly one control transfer must follow each call. The
// BT status and firmware error are set beforehand so the word-returning cases can fold "call
// succeeded and the word matches" into the result 1 with &&.
TEST_F(LinkRequests, EveryRequestSendsItsSetupAndData) {
    adapter->set_bt_status(BT_STATUS_CONNECTED);
    adapter->set_fw_error(0x0BADC0DE);
    char name[LINK_NAME_SIZE];
    // Fills every byte of the name buffer with letters cycling from A to Z, with no terminating
    // zero, so a truncated or shortened transfer would show in the comparison.
    for (int i = 0; i < LINK_NAME_SIZE; ++i)
        name[i] = char('A' + i % 26);
    std::vector<uint8_t> name_bytes(name, name + LINK_NAME_SIZE);
    // Shared output word for the BT status, firmware error and update exec cases; each case
    // overwrites it.
    uint32_t word = 0;
    // Byte 0 is 0xC0 for device-to-host and 0x40 for host-to-device vendor requests, byte 1 the
    // request number and bytes 6 and 7 the little-endian length. Words go out little-endian, so
    // hardware type 0x01020304 becomes 4, 3, 2, 1. The LED value 0x1FF sends only its low byte,
    // 0xFF.
    const RequestCase cases[] = {
        {"firmware version",
         [](auto h) { return link_get_info(h, LINK_INFO_FW_VERSION); },
         12,
         {0xC0, 0, 0, 0, 0, 0, 4, 0},
         {}},
        {"hardware type",
         [](auto h) { return link_get_info(h, LINK_INFO_HW_TYPE); },
         LINK_HW_TYPE_RS485,
         {0xC0, 0, 2, 0, 0, 0, 4, 0},
         {}},
        {"bt status",
         [&](auto h) { return link_get_bt_status(h, &word) && word == BT_STATUS_CONNECTED; },
         1,
         {0xC0, 1, 1, 0, 0, 0, 8, 0},
         {}},
        {"fw error",
         [&](auto h) { return link_get_fw_error(h, &word) && word == 0x0BADC0DE; },
         1,
         {0xC0, 1, 0, 0, 0, 0, 8, 0},
         {}},
        {"led bt",
         [](auto h) { return link_set_led(h, LINK_LED_BT, LINK_LED_FLASH2); },
         1,
         {0x40, 2, 0, 0, 1, 0, 1, 0},
         {4}},
        {"led low byte",
         [](auto h) { return link_set_led(h, LINK_LED_IR, 0x1FF); },
         1,
         {0x40, 2, 0, 0, 0, 0, 1, 0},
         {0xFF}},
        {"buzzer",
         [](auto h) { return link_set_buzzer(h, LINK_BUZZER_FINISH); },
         1,
         {0x40, 3, 0, 0, 0, 0, 1, 0},
         {5}},
        {"ir speed",
         [](auto h) { return link_init_ir(h, IR_BAUD_R593_230K4); },
         1,
         {0x40, 4, 0, 0, 0, 0, 1, 0},
         {11}},
        {"bt reset", [](auto h) { return link_reset_bt(h); }, 1, {0x40, 5, 1, 0, 0, 0, 0, 0}, {}},
        {"bt disconnect", [](auto h) { return link_bt_disconnect(h); }, 1, {0x40, 9, 0, 0, 0, 0, 0, 0}, {}},
        {"rs485 speed", [](auto h) { return link_init_rs485(h, 3); }, 1, {0x40, 11, 0, 0, 0, 0, 1, 0}, {3}},
        {"hw type",
         [](auto h) { return link_set_hw_type(h, 0x01020304); },
         1,
         {0x40, 12, 0, 0, 0, 0, 4, 0},
         {4, 3, 2, 1}},
        {"set name",
         [&](auto h) { return link_set_name(h, name); },
         1,
         {0x40, 13, 0, 0, 0, 0, 64, 0},
         name_bytes},
        {"get name", [&](auto h) { return link_get_name(h, name); }, 1, {0xC0, 14, 0, 0, 0, 0, 64, 0}, {}},
        {"update exec",
         [&](auto h) { return link_update_exec(h, &word); },
         1,
         {0xC0, 8, 0, 0, 1, 0, 8, 0},
         {}},
        {"update announcement",
         [](auto h) { return link_update(h, 0, 0x1234, nullptr); },
         1,
         {0x40, 8, 0, 0, 0, 0, 8, 0},
         {0, 0, 0, 0, 0x34, 0x12, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        adapter->clear_events();
        EXPECT_EQ(c.call(handle), c.result);
        auto events = adapter->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].setup, c.setup);
        // Bit 0x80 of the first SETUP byte is the direction bit. Only host-to-device requests
        // carry data the test can compare, so device-to-host rows leave out_data empty.
        if (!(c.setup[0] & 0x80)) {
            EXPECT_EQ(events[0].data, c.out_data);
        }
    }
    EXPECT_TRUE(callbacks.codes.empty());
    // The name read back is the one stored, byte for byte.
    char read_back[LINK_NAME_SIZE];
    // The emulated adapter keeps what set name stored, so this reads back the letter pattern even
    // though the earlier get name case wrote into name itself.
    ASSERT_EQ(link_get_name(handle, read_back), 1);
    EXPECT_EQ(std::vector<uint8_t>(read_back, read_back + LINK_NAME_SIZE), name_bytes);
}

// Two result styles: get_info and the write calls return LINK_RESULT_INVALID_ARGUMENT, while the
// calls that report success as 1 return 0. Info selectors 1 and 3 are rejected like a null handle.
TEST_F(LinkRequests, ArgumentErrorsMakeNoTraffic) {
    uint32_t word = 0;
    char name[LINK_NAME_SIZE] = {};
    EXPECT_EQ(link_get_info(handle, 1), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(link_get_info(handle, 3), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(link_get_info(nullptr, 0), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(link_set_led(nullptr, 0, 0), 0);
    EXPECT_EQ(link_get_bt_status(nullptr, &word), 0);
    EXPECT_EQ(link_get_bt_status(handle, nullptr), 0);
    EXPECT_EQ(link_get_fw_error(handle, nullptr), 0);
    EXPECT_EQ(link_update_exec(handle, nullptr), 0);
    EXPECT_EQ(link_set_name(handle, nullptr), 0);
    EXPECT_EQ(link_get_name(handle, nullptr), 0);
    EXPECT_EQ(link_set_name(nullptr, name), 0);
    EXPECT_EQ(link_write_ir(handle, nullptr, 4), LINK_RESULT_INVALID_ARGUMENT);
    // A zero-length write counts as an invalid argument, just like null data.
    EXPECT_EQ(link_write_bt(handle, name, 0), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(link_write_rs485(nullptr, name, 4), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_TRUE(no_traffic());
    EXPECT_TRUE(callbacks.codes.empty());
}

// One adapter configuration and whether the name requests, the RS485 speed and RS485 writes are
// expected to go through on it.
struct GatingCase {
    uint32_t hw_type, fw_version;
    bool name, rs485_speed, rs485_write;
};

// Requests 11 to 14 need firmware 11; the RS485 speed needs hardware type 2 as well, and RS485 writes
// need hardware type 2 and firmware above 10. Refused calls make no traffic and report callback 9.
TEST(LinkGating, RefusedRequestsMakeNoTraffic) {
    // Firmware 11 is the boundary: 11 and 12 pass the name requests and 10 is refused. Hardware
    // type 1 refuses both RS485 calls even at firmware 12.
    const GatingCase cases[] = {
        {2, 12, true, true, true},   {2, 11, true, true, true},    {2, 10, false, false, false},
        {1, 12, true, false, false}, {1, 10, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hw " << c.hw_type << " fw " << c.fw_version);
        // A fresh bus, adapter and callback record for each case, so one configuration cannot
        // affect the next.
        linkemu::Bus bus;
        auto adapter = bus.add({.proc_id = 7, .hw_type = c.hw_type, .fw_version = c.fw_version});
        Callbacks callbacks;
        link_handle_t* h = link_connect(&callbacks, &Callbacks::record, 7, 0);
        ASSERT_NE(h, nullptr);
        char name[LINK_NAME_SIZE] = "adapter";
        const uint8_t byte = 0x55;
        // allowed selects the expectation. refused is the result of a gated call: 0 for the
        // requests that report success as 1, and LINK_RESULT_NOT_SUPPORTED for the RS485 write.
        struct Call {
            std::function<int32_t()> call;
            bool allowed;
            int32_t refused;
        } calls[] = {
            {[&] { return link_set_name(h, name); }, c.name, 0},
            {[&] { return link_get_name(h, name); }, c.name, 0},
            {[&] { return link_set_hw_type(h, c.hw_type); }, c.name, 0},
            {[&] { return link_init_rs485(h, 1); }, c.rs485_speed, 0},
            {[&] { return link_write_rs485(h, &byte, 1); }, c.rs485_write, LINK_RESULT_NOT_SUPPORTED},
        };
        for (auto& call : calls) {
            adapter->clear_events();
            // Clearing the codes for each call makes every refusal prove it reported exactly one
            // code of its own.
            callbacks.codes.clear();
            int32_t result = call.call();
            if (call.allowed) {
                EXPECT_GT(result, 0);
                EXPECT_EQ(adapter->events().size(), 1u);
                EXPECT_TRUE(callbacks.codes.empty());
            } else {
                EXPECT_EQ(result, call.refused);
                EXPECT_TRUE(adapter->events().empty());
                EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_NOT_SUPPORTED});
            }
        }
        link_disconnect(h);
    }
}

// Each of the three failures adds one control-communication callback; the three are checked
// together at the end.
TEST_F(LinkRequests, FailedAndShortRepliesAreControlFailures) {
    uint32_t word = 77;
    // Request 2 (the LED) is made to fail, so set_led returns 0. Then request 0 fails, so get_info
    // returns LINK_RESULT_USB_FAILURE instead of a value.
    adapter->set_request_fails(2, true);
    EXPECT_EQ(link_set_led(handle, 0, 0), 0);
    adapter->set_request_fails(0, true);
    EXPECT_EQ(link_get_info(handle, LINK_INFO_FW_VERSION), LINK_RESULT_USB_FAILURE);
    // A reply too short to carry its status word must not pass for status 0.
    adapter->set_reply_limit(1, 2);
    // The fw error reply is capped at 2 of its 8 bytes. The call returns 0 and leaves the caller's
    // word at 77, unwritten.
    EXPECT_EQ(link_get_fw_error(handle, &word), 0);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>(3, LINK_ERROR_USB_CONTROL_COMMUNICATION));
}

// Request 14 replies are capped at 6 bytes, just "short" and its terminator. The rest of the
// caller's buffer, prefilled with 'x', must come back as zeros.
TEST_F(LinkRequests, ShortNameReplyIsZeroFilled) {
    char name[LINK_NAME_SIZE];
    std::memset(name, 'x', sizeof name);
    char stored[LINK_NAME_SIZE] = "short";
    ASSERT_EQ(link_set_name(handle, stored), 1);
    adapter->set_reply_limit(14, 6);
    ASSERT_EQ(link_get_name(handle, name), 1);
    EXPECT_STREQ(name, "short");
    // Every byte from offset 6 to the end of the buffer must be zero, that is LINK_NAME_SIZE - 6
    // bytes.
    EXPECT_EQ(std::count(name + 6, name + LINK_NAME_SIZE, 0), LINK_NAME_SIZE - 6);
}

// Once the adapter is gone, each path reports its own error code, in call order: control, write,
// read.
TEST_F(LinkRequests, UnpluggedAdapterFailsEveryCall) {
    bus.remove(adapter);
    uint32_t status = 0;
    uint8_t buffer[64];
    EXPECT_EQ(link_update_exec(handle, &status), 0);
    EXPECT_EQ(link_write_ir(handle, buffer, 1), LINK_RESULT_USB_FAILURE);
    EXPECT_EQ(link_read_bt(handle, buffer, 64, 10), LINK_RESULT_USB_FAILURE);
    EXPECT_EQ(callbacks.codes, (std::vector<int32_t>{LINK_ERROR_USB_CONTROL_COMMUNICATION,
                                                     LINK_ERROR_USB_WRITE, LINK_ERROR_USB_READ}));
}

} // namespace
