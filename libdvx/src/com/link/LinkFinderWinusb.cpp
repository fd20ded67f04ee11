/*
 * Asks the link library for up to 20 adapter ids and builds a LinkDevice for each; building one
 * opens and closes that adapter to read its identity. Adapters whose setup throws usblink_error
 * are skipped. The rest go to the caller as raw pointers.
 */
#include "LinkFinderWinusb.h"

#include "LinkDeviceWinusb.h"

#include <memory>

std::vector<LinkDevice*> LinkFinderWinusb::getList() {
    constexpr std::int32_t capacity = 20;
    link_proc_id_t ids[capacity] = {};
    std::int32_t count = 0;
    if (!link_get_available_devices(this, &LinkDeviceWinusb::error_callback, ids, capacity, &count)) {
        throw usblink_error("Unable to get device list");
    }
    // The unique_ptrs free the devices already built if another kind of exception leaves the loop.
    std::vector<std::unique_ptr<LinkDevice>> made;
    for (std::int32_t i = 0; i < count && i < capacity; ++i) {
        const std::uint64_t cpunumber = (static_cast<std::uint64_t>(ids[i].high) << 32) | ids[i].low;
        try {
            made.push_back(std::make_unique<LinkDevice>(std::make_shared<LinkDeviceWinusb>(cpunumber)));
        } catch (const usblink_error&) {
            // An adapter that fails while being listed is left out; it stays closed.
        }
    }
    std::vector<LinkDevice*> list;
    for (auto& device : made) {
        list.push_back(device.release());
    }
    return list;
}
