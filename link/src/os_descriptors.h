// Recognising adapters by the device-interface GUID they announce in their Microsoft OS descriptors.
#pragma once

#include "usb_backend.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace linklib {

inline constexpr std::string_view AdapterInterfaceGuid = "{F2273C0D-3746-4E64-ADC5-87285C8EDD92}";

// OS string descriptor (string index 0xEE, "MSFT100"): the vendor request code, or -1.
int parse_os_string_descriptor(const uint8_t* data, size_t size);

// Extended properties OS feature descriptor: true when a DeviceInterfaceGUID or DeviceInterfaceGUIDs
// property holds `guid` (compared without regard to letter case).
bool extended_properties_hold_guid(const uint8_t* data, size_t size, std::string_view guid);

// BOS descriptor: the vendor request code of the Microsoft OS 2.0 platform capability (and the length of
// its descriptor set), or -1.
int parse_bos_for_os20(const uint8_t* data, size_t size, uint16_t& set_length);

// Microsoft OS 2.0 descriptor set: true when a DeviceInterfaceGUID(s) registry property holds `guid`.
bool descriptor_set_holds_guid(const uint8_t* data, size_t size, std::string_view guid);

// Reads the device's OS descriptors (version 1.0, then 2.0) through `device` (opened, not necessarily
// claimed).
bool announces_interface_guid(UsbDevice& device, std::string_view guid);

} // namespace linklib
