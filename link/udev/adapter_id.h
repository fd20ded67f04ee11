// The decision of the udev helper: whether an opened USB device is a link adapter, told by the
// device-interface GUID it announces in its Microsoft OS descriptors, read with the library's own code.
#pragma once

#include "usb_backend.h"

#include <ostream>

namespace linklib {

// Writes the udev property "MX9_LINK_ADAPTER=1" for an adapter and returns true; writes nothing and returns
// false for any other device.
bool identify_adapter(UsbDevice& device, std::ostream& properties);

} // namespace linklib
