// The emulated adapters also serve libraries that the test program loads and that were linked against
// liblink.so (as libDVX is).
#include "emulated_adapter.h"
#include "link.h"

#include <gtest/gtest.h>

extern "C" int32_t caller_count_adapters(void);

TEST(LinkEmulatorForOtherLibraries, LoadedLibrarySeesTheEmulatedBus) {
    linkemu::Bus bus;
    bus.add({.proc_id = 1});
    bus.add({.proc_id = 2});
    EXPECT_EQ(caller_count_adapters(), 2);
    // The program's own calls (as from a static library) reach the same emulated bus.
    link_handle_t* h = link_connect(nullptr, nullptr, 2, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(caller_count_adapters(), 1);
    link_disconnect(h);
}
