// Shared helpers of the link tests: a recording error callback and a fixture with one connected adapter.
#pragma once

#include "emulated_adapter.h"
#include "link.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

struct Callbacks {
    std::vector<int32_t> codes;
    static void record(void* self, int32_t code) { static_cast<Callbacks*>(self)->codes.push_back(code); }
};

using SetupBytes = std::array<uint8_t, 8>;

inline uint32_t low_word(uint64_t id) {
    return uint32_t(id);
}
inline uint32_t high_word(uint64_t id) {
    return uint32_t(id >> 32);
}

inline size_t count_events(const std::vector<linkemu::Event>& events, linkemu::Event::Kind kind) {
    size_t n = 0;
    for (const auto& e : events)
        n += e.kind == kind;
    return n;
}

class ConnectedAdapter : public ::testing::Test {
protected:
    static constexpr uint64_t Id = 0x0123456789ABCDEFull;

    void connect(uint32_t hw_type = 2, uint32_t fw_version = 12) {
        adapter = bus.add({.proc_id = Id, .hw_type = hw_type, .fw_version = fw_version});
        handle = link_connect(&callbacks, &Callbacks::record, low_word(Id), high_word(Id));
        ASSERT_NE(handle, nullptr);
        adapter->clear_events();
        callbacks.codes.clear();
    }
    void SetUp() override { connect(); }
    void TearDown() override { link_disconnect(handle); }

    // True when the library sent nothing to the adapter since the last clear_events().
    bool no_traffic() const { return adapter->events().empty(); }

    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    Callbacks callbacks;
    link_handle_t* handle = nullptr;
};
