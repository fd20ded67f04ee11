// Device-supplied OS descriptors go through the parsers whatever their lengths claim.
#include "os_descriptors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    linklib::parse_os_string_descriptor(data, size);
    linklib::extended_properties_hold_guid(data, size, linklib::AdapterInterfaceGuid);
    return 0;
}
