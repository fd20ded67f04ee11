/*
 * Checks the library's interface version and that an empty emulated bus reports zero devices.
 */
#include "emulated_adapter.h"
#include "link.h"

#include <gtest/gtest.h>

TEST(LinkSmoke, VersionAndEmptyBus) {
    linkemu::Bus bus;
    EXPECT_EQ(link_get_version(), 13);
    link_proc_id_t ids[2];
    int32_t count = -1;
    EXPECT_EQ(link_get_available_devices(nullptr, nullptr, ids, 2, &count), 1);
    EXPECT_EQ(count, 0);
}
