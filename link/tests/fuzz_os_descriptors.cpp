// Device-supplied OS descriptors go through the parsers whatever their lengths claim.
#include "os_descriptors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    linklib::parse_os_string_descriptor(data, size);
    linklib::extended_properties_hold_guid(data, size, linklib::AdapterInterfaceGuid);
    uint16_t set_length = 0;
    linklib::parse_bos_for_os20(data, size, set_length);
    linklib::descriptor_set_holds_guid(data, size, linklib::AdapterInterfaceGuid);
    return 0;
}
