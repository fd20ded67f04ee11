// Channel reads and writes: completion, the poll schedule of a silent adapter, clean restarts.
#include "link_test_support.h"

#include <thread>

namespace {

using LinkChannels = ConnectedAdapter;
using linkemu::Event;

std::vector<uint8_t> bytes(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

TEST_F(LinkChannels, BadReadArgumentsMakeNoTraffic) {
    uint8_t buffer[512];
    for (int32_t length : {0, 1, 63, 100, -64}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(link_read_ir(handle, buffer, length, 200), LINK_RESULT_INVALID_ARGUMENT);
    }
    EXPECT_EQ(link_read_bt(handle, nullptr, 64, 200), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(link_read_rs485(nullptr, buffer, 64, 200), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(link_read_ir(handle, buffer, 64, -1), LINK_RESULT_INVALID_ARGUMENT);
    EXPECT_TRUE(no_traffic());
    EXPECT_TRUE(callbacks.codes.empty());
}

// An adapter that never completes the transfer: the first wait lasts the time-out, then length / 64 + 1
// waits of 64 ms, each expired wait followed by a poll; then abort, reset, callback 8, -3.
TEST_F(LinkChannels, SilentAdapterReadScheduleThenCleanRestart) {
    adapter->set_answer_polls(false);
    uint8_t buffer[256];
    EXPECT_EQ(link_read_ir(handle, buffer, 256, 200), LINK_RESULT_USB_FAILURE);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_USB_READ});
    EXPECT_EQ(bus.virtual_ms(), 200u + 5 * 64);

    std::vector<Event> events = adapter->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, Event::ReadStart);
    EXPECT_EQ(events.front().endpoint, 0x81);
    std::vector<uint32_t> waits;
    for (size_t i = 1; i + 2 < events.size(); i += 2) {
        ASSERT_EQ(events[i].kind, Event::Wait);
        waits.push_back(events[i].wait_ms);
        ASSERT_EQ(events[i + 1].kind, Event::Control);
        EXPECT_EQ(events[i + 1].setup, (SetupBytes{0x40, 10, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(waits, (std::vector<uint32_t>{200, 64, 64, 64, 64, 64}));
    ASSERT_EQ(events.size(), 1 + 2 * waits.size() + 2);
    EXPECT_EQ(events[events.size() - 2].kind, Event::Abort);
    EXPECT_EQ(events.back().kind, Event::Reset);
    EXPECT_EQ(events.back().endpoint, 0x81);

    // The next read starts clean and gets what the adapter holds now.
    adapter->set_answer_polls(true);
    adapter->push_in(linkemu::Ir, bytes(3));
    EXPECT_EQ(link_read_ir(handle, buffer, 256, 200), 3);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), bytes(3));
}

// A real adapter completes a poll only when it holds data: a silent read runs its whole schedule, while
// a short reply still comes back after the first poll.
TEST_F(LinkChannels, PollsCompleteOnlyWithDataOnARealAdapter) {
    adapter->set_polls_need_data(true);
    uint8_t buffer[256];
    EXPECT_EQ(link_read_ir(handle, buffer, 256, 200), LINK_RESULT_USB_FAILURE);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_USB_READ});
    EXPECT_EQ(bus.virtual_ms(), 200u + 5 * 64);
    EXPECT_EQ(count_events(adapter->events(), Event::Control), 6u);

    adapter->clear_events();
    adapter->push_in(linkemu::Ir, bytes(5));
    EXPECT_EQ(link_read_ir(handle, buffer, 256, 200), 5);
    EXPECT_EQ(count_events(adapter->events(), Event::Control), 1u);
}

// A poll request the adapter refuses ends the read: the failed request and the failed read are both
// reported, in that order.
TEST_F(LinkChannels, FailedPollReportsTheRequestThenTheRead) {
    adapter->set_request_fails(10, true);
    uint8_t buffer[64];
    EXPECT_EQ(link_read_ir(handle, buffer, 64, 100), LINK_RESULT_USB_FAILURE);
    EXPECT_EQ(callbacks.codes,
              (std::vector<int32_t>{LINK_ERROR_USB_CONTROL_COMMUNICATION, LINK_ERROR_USB_READ}));
    EXPECT_EQ(count_events(adapter->events(), Event::Control), 1u);
    EXPECT_EQ(adapter->events().back().kind, Event::Reset);
}

struct CompletionCase {
    const char* name;
    size_t held;    // bytes the adapter holds before the read
    int32_t length; // read length
    int32_t result;
    size_t polls;
};

TEST_F(LinkChannels, ReadReturnsWhatTheAdapterCompletedWith) {
    const CompletionCase cases[] = {
        {"full buffer at once", 128, 128, 128, 0},
        {"more than the buffer", 200, 64, 64, 0},
        {"short reply after a poll", 5, 64, 5, 1},
        {"nothing after a poll", 0, 64, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        adapter->take_out(linkemu::Bt);
        adapter->clear_events();
        adapter->push_in(linkemu::Bt, bytes(c.held, 9));
        std::vector<uint8_t> buffer(size_t(c.length));
        EXPECT_EQ(link_read_bt(handle, buffer.data(), c.length, 100), c.result);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.result),
                  bytes(size_t(c.result), 9));
        EXPECT_EQ(count_events(adapter->events(), Event::Control), c.polls);
        if (c.polls) {
            EXPECT_EQ(adapter->vendor_setups().back(), (SetupBytes{0x40, 10, 1, 0, 0, 0, 0, 0}));
        }
        // Drain what is left for the next case.
        uint8_t rest[256];
        while (link_read_bt(handle, rest, 256, 0) > 0) {
        }
    }
    EXPECT_TRUE(callbacks.codes.empty());
}

TEST_F(LinkChannels, ChannelsUseTheirOwnPipes) {
    const std::vector<uint8_t> frame = bytes(10);
    EXPECT_EQ(link_write_ir(handle, frame.data(), 10), 10);
    EXPECT_EQ(link_write_bt(handle, frame.data(), 4), 4);
    EXPECT_EQ(link_write_rs485(handle, frame.data(), 2), 2);
    EXPECT_EQ(adapter->take_out(linkemu::Ir), frame);
    EXPECT_EQ(adapter->take_out(linkemu::Bt), bytes(4));
    EXPECT_EQ(adapter->take_out(linkemu::Rs485), bytes(2));

    adapter->push_in(linkemu::Rs485, bytes(2, 50));
    uint8_t buffer[64];
    EXPECT_EQ(link_read_ir(handle, buffer, 64, 10), 0);
    EXPECT_EQ(link_read_rs485(handle, buffer, 64, 10), 2);
    EXPECT_EQ(adapter->vendor_setups(),
              (std::vector<SetupBytes>{{0x40, 10, 0, 0, 0, 0, 0, 0}, {0x40, 10, 2, 0, 0, 0, 0, 0}}));
}

TEST_F(LinkChannels, FailedWriteReportsCallback7) {
    adapter->set_writes_fail(true);
    uint8_t byte = 1;
    EXPECT_EQ(link_write_bt(handle, &byte, 1), LINK_RESULT_USB_FAILURE);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_USB_WRITE});
}

// A simulated device answering every request frame, as other deliverables' tests use the adapter.
TEST_F(LinkChannels, DeviceBehindTheChannelAnswersWrites) {
    adapter->on_out(linkemu::Ir, [this](const std::vector<uint8_t>& frame) {
        std::vector<uint8_t> reply(frame.rbegin(), frame.rend());
        adapter->push_in(linkemu::Ir, reply);
    });
    const uint8_t request[] = {1, 2, 3};
    ASSERT_EQ(link_write_ir(handle, request, 3), 3);
    uint8_t buffer[64];
    ASSERT_EQ(link_read_ir(handle, buffer, 64, 200), 3);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{3, 2, 1}));
}

// Real waits: reads on two channels block on two threads until a peer thread delivers their data.
TEST_F(LinkChannels, ConcurrentReadsOnTwoChannelsInRealTime) {
    bus.use_real_time(true);
    int32_t ir = -9, bt = -9;
    uint8_t ir_buffer[64], bt_buffer[64];
    std::thread ir_reader([&] { ir = link_read_ir(handle, ir_buffer, 64, 5000); });
    std::thread bt_reader([&] { bt = link_read_bt(handle, bt_buffer, 64, 5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    adapter->push_in(linkemu::Bt, bytes(64, 7));
    adapter->push_in(linkemu::Ir, bytes(64, 3));
    ir_reader.join();
    bt_reader.join();
    EXPECT_EQ(ir, 64);
    EXPECT_EQ(bt, 64);
    EXPECT_EQ(ir_buffer[0], 3);
    EXPECT_EQ(bt_buffer[0], 7);
    EXPECT_EQ(bus.virtual_ms(), 0u);
}

} // namespace
