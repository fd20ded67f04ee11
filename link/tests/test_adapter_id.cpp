// The udev helper's decision on the descriptors of emulated devices: only a device that announces the
// adapter's interface GUID (in version 1.0 or 2.0 OS descriptors) is an adapter.
#include "adapter_id.h"
#include "emulated_adapter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each case builds a fresh bus holding one device, so the backend's list must give exactly one
// path; the device is opened through the backend the emulated bus put in place, and
// identify_adapter both returns the decision and writes the udev properties to the stream.
TEST(AdapterId, OnlyDevicesAnnouncingTheAdapterGuid) {
    struct Case {
        const char* name;
        linkemu::AdapterConfig config;
        bool adapter;
    };
    // The cases cover both descriptor versions, GUID matching regardless of letter case, GUIDs
    // differing only in the first group or in the last digit, and an empty interface_guid, which
    // leaves the device with no OS descriptors.
    const Case cases[] = {
        {"adapter, OS descriptors 1.0", {.proc_id = 1}, true},
        {"adapter, OS descriptors 2.0", {.proc_id = 2, .os20_descriptors = true}, true},
        {"GUID in lower case",
         {.proc_id = 3, .interface_guid = "{f2273c0d-3746-4e64-adc5-87285c8edd92}"},
         true},
        {"another maker's GUID",
         {.proc_id = 4, .interface_guid = "{00000000-3746-4E64-ADC5-87285C8EDD92}"},
         false},
        {"another GUID, 2.0",
         {.proc_id = 5, .interface_guid = "{F2273C0D-3746-4E64-ADC5-87285C8EDD93}", .os20_descriptors = true},
         false},
        {"no OS descriptors", {.proc_id = 6, .interface_guid = ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        linkemu::Bus bus;
        bus.add(c.config);
        std::vector<std::string> paths;
        ASSERT_TRUE(linklib::current_backend()->list(paths));
        ASSERT_EQ(paths.size(), 1u);
        auto device = linklib::current_backend()->open(paths[0]);
        ASSERT_NE(device, nullptr);
        std::ostringstream properties;
        EXPECT_EQ(linklib::identify_adapter(*device, properties), c.adapter);
        // Only a recognised adapter gets the single property line; a rejected device must leave
        // the stream empty.
        EXPECT_EQ(properties.str(), c.adapter ? "MX9_LINK_ADAPTER=1\n" : "");
    }
}

} // namespace
