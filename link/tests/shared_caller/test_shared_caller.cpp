// The emulated adapters also serve libraries that the test program loads and that were linked against
// liblink.so (as libDVX is).
#include "emulated_adapter.h"

#include <gtest/gtest.h>

extern "C" int32_t caller_count_adapters(void);

TEST(LinkEmulatorForOtherLibraries, LoadedLibrarySeesTheEmulatedBus) {
    linkemu::Bus bus;
    bus.add({.proc_id = 1});
    bus.add({.proc_id = 2});
    EXPECT_EQ(caller_count_adapters(), 2);
}
