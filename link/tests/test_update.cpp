// Firmware update: announcement, image transfer, status, and the image checksum.
#include "link_test_support.h"

#include <cstring>

namespace {

using LinkUpdate = ConnectedAdapter;
using linkemu::Event;

// A repeatable image pattern in which each byte is i * 7 + 3 truncated to 8 bits. For example,
// byte 40 is 283 - 256 = 27.
std::vector<uint8_t> image_of(size_t n) {
    std::vector<uint8_t> image(n);
    for (size_t i = 0; i < n; ++i)
        image[i] = uint8_t(i * 7 + 3);
    return image;
}

TEST(LinkFirmwareCrc, CheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(linkemu::firmware_crc(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), 0x29B1);
    // An empty input gives 0xFFFF, the checksum the empty-image test announces.
    EXPECT_EQ(linkemu::firmware_crc(nullptr, 0), 0xFFFF);
}

// The whole sequence, with the adapter taking at most 100 bytes a write so the image goes out in several writes.
TEST_F(LinkUpdate, UpdateSequenceDeliversTheImage) {
    const std::vector<uint8_t> image = image_of(1000);
    const uint16_t crc = linkemu::firmware_crc(image.data(), image.size());
    // Capping each write at 100 bytes splits the 1000-byte image into 10 bulk writes. With the
    // announcement, that makes the 11 events checked below.
    adapter->set_write_limit(100);
    ASSERT_EQ(link_update(handle, uint32_t(image.size()), crc, image.data()), 1);

    std::vector<Event> events = adapter->events();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[0].setup, (SetupBytes{0x40, 8, 0, 0, 0, 0, 8, 0}));
    // 1000 is 0x3E8, sent little-endian as E8 03 00 00, followed by the checksum's low byte, its
    // high byte and two zero bytes.
    EXPECT_EQ(events[0].data,
              (std::vector<uint8_t>{0xE8, 0x03, 0, 0, uint8_t(crc), uint8_t(crc >> 8), 0, 0}));
    // Every transfer after the announcement is a bulk write to endpoint 0x03. The adapter must
    // store these as the firmware image, not as RS485 output.
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, Event::BulkOut);
        EXPECT_EQ(events[i].endpoint, 0x03);
    }
    EXPECT_EQ(adapter->firmware_image(), image);
    EXPECT_TRUE(adapter->take_out(linkemu::Rs485).empty()) << "image bytes went out as RS485 data";

    // Prefilled with 99, so the 0 read back proves the call wrote the status.
    uint32_t status = 99;
    ASSERT_EQ(link_update_exec(handle, &status), 1);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(callbacks.codes.empty());
}

// The image goes out as given, whatever its checksum; judging it is the adapter's business.
TEST_F(LinkUpdate, WrongChecksumIsSentAndRefusedByTheAdapter) {
    const std::vector<uint8_t> image = image_of(64);
    // A checksum of 0 does not match the image, yet link_update still returns 1. Only the
    // adapter's status reports the mismatch.
    ASSERT_EQ(link_update(handle, 64, 0x0000, image.data()), 1);
    uint32_t status = 0;
    ASSERT_EQ(link_update_exec(handle, &status), 1);
    EXPECT_NE(status, 0u);
    // Overrides the status the emulated adapter reports, showing the call passes the adapter's
    // word through unchanged.
    adapter->set_update_status(5);
    ASSERT_EQ(link_update_exec(handle, &status), 1);
    EXPECT_EQ(status, 5u);
}

TEST_F(LinkUpdate, EmptyImageSendsOnlyTheAnnouncement) {
    // A null image is accepted when the size is 0. Only the announcement transfer goes out.
    EXPECT_EQ(link_update(handle, 0, 0xFFFF, nullptr), 1);
    ASSERT_EQ(adapter->events().size(), 1u);
    uint32_t status = 99;
    ASSERT_EQ(link_update_exec(handle, &status), 1);
    EXPECT_EQ(status, 0u);
}

// The update is not gated: an adapter without RS485 and with old firmware still takes an image.
TEST(LinkUpdateGating, OldAdapterTakesAnImage) {
    linkemu::Bus bus;
    // This configuration is refused for the gated requests in LinkGating, but the update still
    // goes through.
    auto adapter = bus.add({.proc_id = 5, .hw_type = 1, .fw_version = 9});
    link_handle_t* h = link_connect(nullptr, nullptr, 5, 0);
    ASSERT_NE(h, nullptr);
    const std::vector<uint8_t> image = image_of(70);
    EXPECT_EQ(link_update(h, 70, linkemu::firmware_crc(image.data(), 70), image.data()), 1);
    EXPECT_EQ(adapter->update_status(), 0u);
    link_disconnect(h);
}

// arrange injects the fault before the update, callbacks lists the codes expected in order, and
// bulk_writes is the expected count of bulk transfers.
struct FailureCase {
    const char* name;
    std::function<void(linkemu::Adapter&)> arrange;
    bool null_image;
    std::vector<int32_t> callbacks;
    size_t bulk_writes;
};

TEST_F(LinkUpdate, FailedUpdatesEndWithZero) {
    // Zero progress on a write ends the update after one bulk write instead of retrying. A refused
    // announcement sends no image. A null image with size 200 returns 0 with no callback and no
    // traffic.
    const FailureCase cases[] = {
        {"write makes no progress", [](auto& a) { a.set_write_limit(0); }, false, {LINK_ERROR_USB_WRITE}, 1},
        {"write fails", [](auto& a) { a.set_writes_fail(true); }, false, {LINK_ERROR_USB_WRITE}, 1},
        {"announcement refused",
         [](auto& a) { a.set_request_fails(8, true); },
         false,
         {LINK_ERROR_USB_CONTROL_COMMUNICATION},
         0},
        {"no image", [](auto&) {}, true, {}, 0},
    };
    const std::vector<uint8_t> image = image_of(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        linkemu::Bus bus;
        auto adapter = bus.add({.proc_id = 6});
        Callbacks cb;
        link_handle_t* h = link_connect(&cb, &Callbacks::record, 6, 0);
        ASSERT_NE(h, nullptr);
        // Clearing the events drops the traffic of link_connect, so only the update's transfers
        // are counted.
        adapter->clear_events();
        c.arrange(*adapter);
        EXPECT_EQ(link_update(h, 200, 0, c.null_image ? nullptr : image.data()), 0);
        EXPECT_EQ(cb.codes, c.callbacks);
        EXPECT_EQ(count_events(adapter->events(), Event::BulkOut), c.bulk_writes);
        if (c.null_image) {
            EXPECT_TRUE(adapter->events().empty());
        }
        link_disconnect(h);
    }
}

} // namespace
