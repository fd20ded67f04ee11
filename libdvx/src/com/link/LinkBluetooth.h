#pragma once

#include "LinkDevice.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dvx::com::link {

// Failures of the Bluetooth module dialogue; every one is also an adapter failure.
class bluetooth_error : public usblink_error {
public:
    using usblink_error::usblink_error;
};

class bluetooth_connect_error : public bluetooth_error {
public:
    using bluetooth_error::bluetooth_error;
};

class bluetooth_timeout_error : public bluetooth_error {
public:
    using bluetooth_error::bluetooth_error;
};

class bluetooth_discover_error : public bluetooth_error {
public:
    using bluetooth_error::bluetooth_error;
};

// One device found by an inquiry.
struct DiscoverItem {
    std::string mac; // the module's address text, unchanged
    std::int32_t rssi = 0;
    std::uint32_t device = 0;
    std::uint32_t serialnumber = 0;
};

// The text dialogue with the adapter's Bluetooth module: inquiry and connect. Holds no state between calls
// and does not own the adapter.
class LinkBluetooth {
public:
    explicit LinkBluetooth(LinkDevice* device);
    virtual ~LinkBluetooth() = default;

    // Collects what the module sends until it contains `expected`; returns everything collected.
    std::string waitUntil(const std::string& expected, unsigned timeoutMs);
    // Collects until one of the texts came: true for trueText, false for falseText.
    bool waitUntil(const std::string& trueText, const std::string& falseText, unsigned timeoutMs);

    // Connects the module to the device with this address text (as an inquiry reports it).
    void connect(const std::string& address);
    // Inquiry: devices in normal operation, or with the flag only those in their boot loader.
    std::vector<DiscoverItem> discover(bool bootloader);

    // The form of an address the module reports: twelve hexadecimal digits. Nothing else reaches its command
    // line.
    static bool isAddress(const std::string& address);
    // One inquiry answer line as an item; false for a line that is not a wanted device.
    static bool parseLine(const std::string& line, bool bootloader, DiscoverItem& item);

private:
    std::string collect(const std::function<bool(const std::string&)>& done, const std::string& waitedFor,
                        unsigned timeoutMs);
    void drain();
    void send(const std::string& command);

    LinkDevice* device;
};

} // namespace dvx::com::link
