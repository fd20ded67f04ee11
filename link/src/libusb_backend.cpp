// The libusb backend: real adapters on the USB bus.
#include "usb_backend.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace linklib {
namespace {

// Waits in milliseconds. Control transfers wait up to 5 s, and read_abort waits for a cancelled
// read in rounds of this same length.
constexpr unsigned ControlTimeoutMs = 5000;
// A bulk write waits this base plus one millisecond per 64 bytes. A 64 000-byte write therefore
// waits up to 6000 ms.
constexpr unsigned WriteTimeoutMs = 5000;
constexpr int AdapterInterface = 0;

using Context = std::shared_ptr<libusb_context>;

// "bus-port.port..." as in the kernel's device names; stable while the device stays plugged in.
std::string path_of(libusb_device* device) {
    // The port chain runs from the root hub down. libusb returns the depth, or a negative error
    // when eight entries are too few.
    uint8_t ports[8];
    int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    // Bus 1 with ports 2 then 4 gives "1-2.4".
    std::string path = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i)
        path += (i ? "." : "") + std::to_string(ports[i]);
    // Without a port chain, the device address is appended instead. Bus 3, address 7 gives "3-a7".
    if (depth <= 0)
        path += "a" + std::to_string(libusb_get_device_address(device));
    return path;
}

// Only devices whose first interface is vendor-specific with the adapter's six bulk endpoints are asked
// for their OS descriptors.
bool looks_like_adapter(libusb_device* device) {
    // Falls back to configuration 0 when the active configuration cannot be read.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 &&
        libusb_get_config_descriptor(device, 0, &config) != 0)
        return false;
    bool match = false;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        if (alt.bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC) {
            // Each bit marks one bulk endpoint. OUT endpoints 1 to 3 set bits 0 to 2, and IN
            // endpoints 0x81 to 0x83 set bits 3 to 5. For example, 0x82 is number 2 with the IN
            // bit, so it sets bit 4.
            unsigned seen = 0;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                unsigned number = ep.bEndpointAddress & 0x0F;
                if (number >= 1 && number <= 3)
                    seen |= 1u << (number - 1 + ((ep.bEndpointAddress & 0x80) ? 3 : 0));
            }
            // 0x3F means all six bulk endpoints were seen; extra or other endpoints do not spoil
            // the match.
            match = seen == 0x3F;
        }
    }
    // Reached on both outcomes once a descriptor was obtained, so it is freed either way.
    libusb_free_config_descriptor(config);
    return match;
}

// Holds one endpoint's reusable transfer. completed starts at 1 so that an idle slot reads as
// finished; read_start clears it just before submitting.
struct PendingRead {
    libusb_transfer* transfer = nullptr;
    int completed = 1; // set by the transfer callback during event handling
    bool submitted = false;
};

// Shares the libusb context through a shared_ptr, so the context outlives every handle opened on
// it.
class LibusbDevice final : public UsbDevice {
public:
    LibusbDevice(Context context, libusb_device_handle* handle, int owned_fd = -1)
        : context_(std::move(context)), handle_(handle), owned_fd_(owned_fd) {}

    // Transfers refer to the handle, so each read is aborted and freed before the interface is
    // released and the handle closed. The owned descriptor closes last because the handle wraps
    // it.
    ~LibusbDevice() override {
        for (auto& [endpoint, read] : reads_) {
            read_abort(endpoint);
            libusb_free_transfer(read.transfer);
        }
        if (claimed_)
            libusb_release_interface(handle_, AdapterInterface);
        libusb_close(handle_);
        if (owned_fd_ >= 0)
            ::close(owned_fd_);
    }

    // Busy is kept apart from other errors so that callers can tell an interface held elsewhere
    // from a general failure.
    ClaimResult claim() override {
        int rc = libusb_claim_interface(handle_, AdapterInterface);
        if (rc == 0) {
            claimed_ = true;
            return ClaimResult::Ok;
        }
        return rc == LIBUSB_ERROR_BUSY ? ClaimResult::Busy : ClaimResult::Failed;
    }

    int control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length) override {
        int rc = libusb_control_transfer(handle_, request_type, request, value, index, data, length,
                                         ControlTimeoutMs);
        // Every libusb error collapses to -1; otherwise the result is the byte count actually
        // moved.
        return rc < 0 ? -1 : rc;
    }

    long bulk_write(uint8_t endpoint, const uint8_t* data, size_t length) override {
        // libusb takes an int length, so the request is clamped to INT_MAX. The caller gets a
        // shorter count and must send the rest itself.
        int chunk = int(std::min<size_t>(length, INT_MAX));
        int written = 0;
        int rc = libusb_bulk_transfer(handle_, endpoint, const_cast<uint8_t*>(data), chunk, &written,
                                      WriteTimeoutMs + unsigned(chunk / 64));
        if (rc == LIBUSB_ERROR_PIPE)
            libusb_clear_halt(handle_, endpoint); // stalls are cleared at once, as the adapter expects
        // A time-out that still moved bytes counts as a partial write and returns the count.
        if (rc != 0 && !(rc == LIBUSB_ERROR_TIMEOUT && written > 0))
            return -1;
        return written;
    }

    // Allows one read per endpoint at a time; a second start while one is submitted fails. The
    // buffer must stay valid until read_wait completes it or read_abort returns. The transfer has
    // no libusb time-out of its own, so only read_wait bounds the wait.
    bool read_start(uint8_t endpoint, uint8_t* buffer, size_t length) override {
        PendingRead* read = slot(endpoint);
        if (!read || read->submitted || length > INT_MAX)
            return false;
        libusb_fill_bulk_transfer(read->transfer, handle_, endpoint, buffer, int(length), &LibusbDevice::done,
                                  read, 0);
        // Cleared before submitting, since another thread's event handling may run the callback as
        // soon as the submission is made.
        read->completed = 0;
        if (libusb_submit_transfer(read->transfer) != 0) {
            // A failed submission leaves nothing in flight, so the slot goes back to reading as
            // finished.
            read->completed = 1;
            return false;
        }
        read->submitted = true;
        return true;
    }

    // TimedOut leaves the transfer submitted, so the caller may wait again or abort. Only a
    // finished transfer, whatever its status, clears submitted.
    WaitResult read_wait(uint8_t endpoint, uint32_t timeout_ms, size_t& count) override {
        PendingRead* read = slot(endpoint);
        if (!read || !read->submitted)
            return WaitResult::Failed;
        if (!run_events_until(read, timeout_ms))
            return WaitResult::TimedOut;
        read->submitted = false;
        // A stalled endpoint is cleared here so that the next read on the pipe can go ahead.
        if (read->transfer->status == LIBUSB_TRANSFER_STALL)
            libusb_clear_halt(handle_, endpoint);
        if (read->transfer->status != LIBUSB_TRANSFER_COMPLETED)
            return WaitResult::Failed;
        count = size_t(read->transfer->actual_length);
        return WaitResult::Completed;
    }

    void read_abort(uint8_t endpoint) override {
        PendingRead* read = slot(endpoint);
        if (!read || !read->submitted)
            return;
        // The transfer writes into the caller's buffer until libusb reports it finished, so wait for that.
        libusb_cancel_transfer(read->transfer);
        while (!run_events_until(read, ControlTimeoutMs)) {
        }
        read->submitted = false;
    }

    void reset_pipe(uint8_t endpoint) override { libusb_clear_halt(handle_, endpoint); }

private:
    // Runs on whichever thread is handling events. The release store pairs with the acquire loads
    // in run_events_until.
    static void LIBUSB_CALL done(libusb_transfer* transfer) {
        __atomic_store_n(&static_cast<PendingRead*>(transfer->user_data)->completed, 1, __ATOMIC_RELEASE);
    }

    // Lookups lock the map because several threads may use one device. std::map nodes never move,
    // so the returned pointer stays valid after the lock is released. If allocation fails, the
    // empty entry stays and allocation is tried again on the next call.
    PendingRead* slot(uint8_t endpoint) {
        std::lock_guard lock(slots_mutex_);
        PendingRead& read = reads_[endpoint];
        if (!read.transfer)
            read.transfer = libusb_alloc_transfer(0);
        return read.transfer ? &read : nullptr;
    }

    // Handles libusb events (several threads may do so at once) until the read completes or the time is up.
    bool run_events_until(PendingRead* read, uint32_t timeout_ms) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        // Another thread's event handling may complete the transfer; the flag is read atomically. Events
        // are handled at least once, so a zero time-out still reaps a transfer that has finished.
        for (;;) {
            if (__atomic_load_n(&read->completed, __ATOMIC_ACQUIRE))
                return true;
            auto left =
                std::max(std::chrono::microseconds(0),
                         std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
            // Splits the remaining microseconds, e.g. 1 500 000 µs becomes {1, 500000}.
            timeval tv{long(left.count() / 1000000), long(left.count() % 1000000)};
            // Passing the flag lets libusb return as soon as this transfer's callback has set it.
            int rc = libusb_handle_events_timeout_completed(context_.get(), &tv, &read->completed);
            // Interruption and time-out are not failures; they only send the loop round again
            // until the deadline.
            bool failed = rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED && rc != LIBUSB_ERROR_TIMEOUT;
            // Once a round has run with no time left, or libusb has truly failed, the flag alone
            // decides.
            if (failed || left.count() == 0)
                return __atomic_load_n(&read->completed, __ATOMIC_ACQUIRE) != 0;
        }
    }

    Context context_;
    libusb_device_handle* handle_;
    int owned_fd_;
    bool claimed_ = false;
    // Guards reads_ only; the PendingRead entries themselves are synchronised through their atomic
    // flag.
    std::mutex slots_mutex_;
    std::map<uint8_t, PendingRead> reads_;
};

class LibusbBackend final : public UsbBackend {
public:
    // If libusb_init fails, context_ stays empty. list then returns false and open returns
    // nullptr.
    LibusbBackend() {
        libusb_context* context = nullptr;
        if (libusb_init(&context) == 0)
            context_ = Context(context, libusb_exit);
    }

    // Clears paths first; the visitor returns false so that every device is examined.
    bool list(std::vector<std::string>& paths) override {
        paths.clear();
        return for_each_device([&](libusb_device* device) {
            if (looks_like_adapter(device))
                paths.push_back(path_of(device));
            return false;
        });
    }

    // Matches by the path list produced. The first device with that path ends the scan whether or
    // not it opens, so the result is nullptr when nothing matches or opening fails. The interface
    // is not claimed here.
    std::unique_ptr<UsbDevice> open(const std::string& path) override {
        std::unique_ptr<UsbDevice> opened;
        for_each_device([&](libusb_device* device) {
            if (path_of(device) != path)
                return false;
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) == 0)
                opened = std::make_unique<LibusbDevice>(context_, handle);
            return true;
        });
        return opened;
    }

private:
    // Calls `visit` for each attached device until it returns true; false when the list cannot be built.
    template <typename Visit> bool for_each_device(Visit&& visit) {
        if (!context_)
            return false;
        libusb_device** devices = nullptr;
        // A negative count is a libusb error; nothing was allocated then, so there is nothing to
        // free.
        ssize_t n = libusb_get_device_list(context_.get(), &devices);
        if (n < 0)
            return false;
        for (ssize_t i = 0; i < n; ++i)
            if (visit(devices[i]))
                break;
        // The 1 drops the list's references to the devices; handles already opened keep their own.
        libusb_free_device_list(devices, 1);
        return true;
    }

    Context context_;
};

} // namespace

std::shared_ptr<UsbBackend> make_libusb_backend() {
    return std::make_shared<LibusbBackend>();
}

// Wraps an already open device node in a fresh context of its own. The returned device takes over
// the descriptor and closes it in its destructor.
std::unique_ptr<UsbDevice> open_usb_device_node(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The device is known: no bus scan, which would also touch every other device.
    libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
    libusb_context* raw = nullptr;
    if (libusb_init(&raw) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Owned from here, so a failed wrap releases the context on return.
    Context context(raw, libusb_exit);
    libusb_device_handle* handle = nullptr;
    if (libusb_wrap_sys_device(raw, intptr_t(fd), &handle) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LibusbDevice>(context, handle, fd);
}

} // namespace linklib
