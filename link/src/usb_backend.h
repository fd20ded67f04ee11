// The USB access the library needs, behind a small interface: libusb for real adapters, an emulated
// adapter in tests. One UsbDevice is one opened adapter; it is released (interface and handle) when
// destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace linklib {

enum class ClaimResult { Ok, Busy, Failed };
enum class WaitResult { Completed, TimedOut, Failed };

class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // Claims the adapter's interface for this opener only; Busy when another opener holds it.
    virtual ClaimResult claim() = 0;

    // One synchronous control transfer; `length` is the SETUP length and the data stage size.
    // Returns the number of bytes transferred, or -1.
    virtual int control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length) = 0;

    // One synchronous bulk write; returns the number of bytes written, or -1.
    virtual long bulk_write(uint8_t endpoint, const uint8_t* data, size_t length) = 0;

    // Asynchronous bulk read on an IN endpoint: start it, wait for its completion, abort it.
    virtual bool read_start(uint8_t endpoint, uint8_t* buffer, size_t length) = 0;
    virtual WaitResult read_wait(uint8_t endpoint, uint32_t timeout_ms, size_t& count) = 0;
    virtual void read_abort(uint8_t endpoint) = 0;
    // Clears the endpoint's halt and data toggle so the next transfer starts clean.
    virtual void reset_pipe(uint8_t endpoint) = 0;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;

    // Paths of the attached devices that may be adapters; false when the device list cannot be built.
    virtual bool list(std::vector<std::string>& paths) = 0;
    // Opens a device without claiming it; null on failure.
    virtual std::unique_ptr<UsbDevice> open(const std::string& path) = 0;
};

// The backend in use: the libusb backend unless another was installed.
std::shared_ptr<UsbBackend> current_backend();
// Installs a backend for this process (null restores the libusb backend). Used by the test support.
void install_backend(std::shared_ptr<UsbBackend> backend);
std::shared_ptr<UsbBackend> make_libusb_backend();
// Opens the USB device behind a usbfs device node (/dev/bus/usb/BBB/DDD) through libusb, without claiming
// it and without scanning the bus; null on failure.
std::unique_ptr<UsbDevice> open_usb_device_node(const std::string& node);

} // namespace linklib
