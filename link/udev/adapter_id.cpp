/*
 * Checks the interface GUID a device announces and writes the udev property only on a match.
 */
#include "adapter_id.h"

#include "os_descriptors.h"

namespace linklib {

bool identify_adapter(UsbDevice& device, std::ostream& properties) {
    if (!announces_interface_guid(device, AdapterInterfaceGuid))
        return false;
    properties << "MX9_LINK_ADAPTER=1\n";
    return true;
}

} // namespace linklib
