// Listing adapters, connecting and disconnecting.
#include "link_test_support.h"

namespace {

// The low and high words of each identity differ, so mixing up the two halves gives a different
// id.
constexpr uint64_t IdA = 0x1111111122222222ull, IdB = 0x3333333344444444ull, IdC = 0x5555555566666666ull;

// Lists through the C interface into a buffer one entry longer than capacity, filled with a
// sentinel; that extra entry must keep its sentinel. Each listed entry is joined back into a
// 64-bit id with the high word shifted up by 32, so {low 0x22222222, high 0x11111111} gives IdA.
// count starts at -1, so a call that never sets it yields an empty vector.
std::vector<uint64_t> list_ids(Callbacks* callbacks = nullptr, int32_t capacity = 101,
                               int32_t* result = nullptr) {
    std::vector<link_proc_id_t> ids(size_t(capacity) + 1, link_proc_id_t{0xEEEEEEEE, 0xEEEEEEEE});
    int32_t count = -1;
    int32_t r = link_get_available_devices(callbacks, callbacks ? &Callbacks::record : nullptr, ids.data(),
                                           capacity, &count);
    if (result)
        *result = r;
    EXPECT_EQ(ids[size_t(capacity)].low, 0xEEEEEEEEu) << "written beyond the capacity";
    std::vector<uint64_t> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(uint64_t(ids[size_t(i)].high) << 32 | ids[size_t(i)].low);
    return out;
}

// With no devices the listing succeeds (result 1) and is empty. With three devices it returns them
// in the order they were added, stops at capacity 2, and still reports success for capacity 0.
TEST(LinkDiscovery, ListsAdaptersUpToCapacityInBusOrder) {
    linkemu::Bus bus;
    int32_t result = -1;
    EXPECT_TRUE(list_ids(nullptr, 101, &result).empty());
    EXPECT_EQ(result, 1);

    bus.add({.proc_id = IdA});
    bus.add({.proc_id = IdB});
    bus.add({.proc_id = IdC});
    EXPECT_EQ(list_ids(), (std::vector<uint64_t>{IdA, IdB, IdC}));
    EXPECT_EQ(list_ids(nullptr, 2, &result), (std::vector<uint64_t>{IdA, IdB}));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(list_ids(nullptr, 0, &result).empty());
    EXPECT_EQ(result, 1);
}

// Of the five devices only IdC (lower-case GUID, version 1.0) and IdA + 1 (default GUID, version
// 2.0) announce the adapter GUID. The last check shows that a device without OS descriptors is
// dropped before any vendor request reaches it.
TEST(LinkDiscovery, OnlyDevicesAnnouncingTheAdapterGuidAreAdapters) {
    linkemu::Bus bus;
    auto plain = bus.add({.proc_id = IdA, .interface_guid = ""});
    bus.add({.proc_id = IdB, .interface_guid = "{00000000-3746-4E64-ADC5-87285C8EDD92}"});
    bus.add({.proc_id = IdC, .interface_guid = "{f2273c0d-3746-4e64-adc5-87285c8edd92}"});
    bus.add({.proc_id = IdA + 1, .os20_descriptors = true});
    bus.add({.proc_id = IdB + 1,
             .interface_guid = "{00000000-3746-4E64-ADC5-87285C8EDD92}",
             .os20_descriptors = true});
    EXPECT_EQ(list_ids(), (std::vector<uint64_t>{IdC, IdA + 1}));
    EXPECT_TRUE(plain->vendor_setups().empty()) << "a foreign device got vendor requests";
}

// The identity is read with vendor request 0, wValue 3 and wLength 8 (the last two SETUP bytes).
// Listing leaves the adapter unclaimed.
TEST(LinkDiscovery, ReadsTheIdentityWithAnEightByteRequest) {
    linkemu::Bus bus;
    auto adapter = bus.add({.proc_id = IdA});
    list_ids();
    EXPECT_EQ(adapter->vendor_setups(), std::vector<SetupBytes>{(SetupBytes{0xC0, 0, 3, 0, 0, 0, 8, 0})});
    EXPECT_FALSE(adapter->claimed());
}

// A busy adapter is left out of the list without any callback, yet connecting to it reports
// LINK_ERROR_PROC_ID_UNKNOWN, as for an id that is not on the bus.
TEST(LinkDiscovery, BusyAdaptersAreSkippedWithoutCallback) {
    linkemu::Bus bus;
    bus.add({.proc_id = IdA});
    auto busy = bus.add({.proc_id = IdB});
    busy->set_busy(true);
    Callbacks callbacks;
    EXPECT_EQ(list_ids(&callbacks), std::vector<uint64_t>{IdA});
    EXPECT_TRUE(callbacks.codes.empty());

    EXPECT_EQ(link_connect(&callbacks, &Callbacks::record, low_word(IdB), high_word(IdB)), nullptr);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_PROC_ID_UNKNOWN});
}

// While a handle holds the adapter, it is claimed, missing from the list, and refused on a second
// connect. Disconnecting releases it, and disconnecting a null handle also returns 1.
TEST(LinkDiscovery, ConnectedAdapterIsExclusiveUntilDisconnected) {
    linkemu::Bus bus;
    auto a = bus.add({.proc_id = IdA});
    bus.add({.proc_id = IdB});
    Callbacks callbacks;
    link_handle_t* h = link_connect(&callbacks, &Callbacks::record, low_word(IdA), high_word(IdA));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(a->claimed());
    EXPECT_EQ(list_ids(), std::vector<uint64_t>{IdB});
    EXPECT_EQ(link_connect(&callbacks, &Callbacks::record, low_word(IdA), high_word(IdA)), nullptr);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_PROC_ID_UNKNOWN});

    EXPECT_EQ(link_disconnect(h), 1);
    EXPECT_FALSE(a->claimed());
    EXPECT_EQ(list_ids(), (std::vector<uint64_t>{IdA, IdB}));
    EXPECT_EQ(link_disconnect(nullptr), 1);
}

// wrong_high shares IdA's low word and comes first on the bus, so a connect that compared only the
// low word would claim it. After the identity request come four-byte reads with wValue 2 and then
// 0, and link_get_info reports the configured hw_type 1 and fw_version 10.
TEST(LinkDiscovery, ConnectMatchesBothWordsAndReadsHardwareThenFirmware) {
    linkemu::Bus bus;
    auto wrong_high = bus.add({.proc_id = (IdA & 0xFFFFFFFFull) | 0x9999999900000000ull});
    auto a = bus.add({.proc_id = IdA, .hw_type = 1, .fw_version = 10});
    Callbacks callbacks;
    link_handle_t* h = link_connect(&callbacks, &Callbacks::record, low_word(IdA), high_word(IdA));
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(wrong_high->claimed());
    EXPECT_EQ(a->vendor_setups(),
              (std::vector<SetupBytes>{
                  {0xC0, 0, 3, 0, 0, 0, 8, 0}, {0xC0, 0, 2, 0, 0, 0, 4, 0}, {0xC0, 0, 0, 0, 0, 0, 4, 0}}));
    EXPECT_EQ(link_get_info(h, LINK_INFO_HW_TYPE), 1);
    EXPECT_EQ(link_get_info(h, LINK_INFO_FW_VERSION), 10);
    EXPECT_TRUE(callbacks.codes.empty());
    link_disconnect(h);
}

// When the device list cannot be built, connect fails without a callback, while listing returns 0
// and reports LINK_ERROR_CREATE_LIST once.
TEST(LinkDiscovery, DeviceListFailure) {
    linkemu::Bus bus;
    bus.add({.proc_id = IdA});
    bus.set_list_fails(true);
    Callbacks callbacks;
    EXPECT_EQ(link_connect(&callbacks, &Callbacks::record, low_word(IdA), high_word(IdA)), nullptr);
    EXPECT_TRUE(callbacks.codes.empty());
    int32_t result = -1;
    EXPECT_TRUE(list_ids(&callbacks, 4, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(callbacks.codes, std::vector<int32_t>{LINK_ERROR_CREATE_LIST});
}

// Adapters whose identity cannot be read are reported and skipped; the others are still listed.
TEST(LinkDiscovery, UnreadableAdaptersAreReportedAndSkipped) {
    // One adapter stalls request 0 and another cuts its reply to four of the eight bytes. Both
    // count as control failures, so two LINK_ERROR_USB_CONTROL_COMMUNICATION codes arrive and only
    // IdC is listed.
    linkemu::Bus bus;
    bus.add({.proc_id = IdA})->set_request_fails(0, true);
    bus.add({.proc_id = IdB})->set_reply_limit(0, 4);
    bus.add({.proc_id = IdC});
    Callbacks callbacks;
    EXPECT_EQ(list_ids(&callbacks), std::vector<uint64_t>{IdC});
    EXPECT_EQ(callbacks.codes, (std::vector<int32_t>{LINK_ERROR_USB_CONTROL_COMMUNICATION,
                                                     LINK_ERROR_USB_CONTROL_COMMUNICATION}));
}

// A null count, a null buffer and a negative capacity each return 0 with no callback and no USB
// traffic, as the empty event log shows.
TEST(LinkDiscovery, ArgumentErrorsFailSilently) {
    linkemu::Bus bus;
    auto a = bus.add({.proc_id = IdA});
    Callbacks callbacks;
    link_proc_id_t ids[2];
    int32_t count = 7;
    EXPECT_EQ(link_get_available_devices(&callbacks, &Callbacks::record, ids, 2, nullptr), 0);
    EXPECT_EQ(link_get_available_devices(&callbacks, &Callbacks::record, nullptr, 2, &count), 0);
    EXPECT_EQ(link_get_available_devices(&callbacks, &Callbacks::record, ids, -1, &count), 0);
    EXPECT_TRUE(callbacks.codes.empty());
    EXPECT_TRUE(a->events().empty());
}

// A callback may call into the library again: it is not made while the listing lock is held.
TEST(LinkDiscovery, CallbackMayListAgain) {
    // The nested listing runs inside the outer call's callback. calls stays at 1 because only the
    // first callback lists again, and the outer call still returns 1 although its only adapter
    // failed.
    linkemu::Bus bus;
    bus.add({.proc_id = IdA})->set_request_fails(0, true);
    struct Reentrant {
        int calls = 0;
        static void on_error(void* self, int32_t) {
            auto* r = static_cast<Reentrant*>(self);
            if (r->calls++ == 0) {
                link_proc_id_t ids[1];
                int32_t count = 0;
                link_get_available_devices(nullptr, nullptr, ids, 1, &count);
            }
        }
    } reentrant;
    link_proc_id_t ids[1];
    int32_t count = 0;
    EXPECT_EQ(link_get_available_devices(&reentrant, &Reentrant::on_error, ids, 1, &count), 1);
    EXPECT_EQ(reentrant.calls, 1);
}

} // namespace
