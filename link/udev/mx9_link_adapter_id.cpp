// Run by udev for USB devices with a vendor-specific interface:
//   mx9-link-adapter-id /dev/bus/usb/BBB/DDD
// prints MX9_LINK_ADAPTER=1 and ends with 0 when the device announces the link adapter's interface GUID;
// ends with 1 otherwise, so that udev gives the seated user access to adapters only.
#include "adapter_id.h"
#include "usb_backend.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const char* node = argc > 1 ? argv[1] : std::getenv("DEVNAME");
    if (!node || std::string(node).rfind("/dev/bus/usb/", 0) != 0)
        return 1;
    auto device = linklib::open_usb_device_node(node);
    return device && linklib::identify_adapter(*device, std::cout) ? 0 : 1;
}
