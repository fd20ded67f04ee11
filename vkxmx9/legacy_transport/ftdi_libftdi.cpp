// FTDI adapters through libftdi1. libftdi1 has no receive-queue query, so bytes are fetched into our own
// buffer whenever the queue is asked for, and reads are served from that buffer.
#include "ftdi_backend.h"

#include <ftdi.h>

#include <map>
#include <vector>

namespace ftdi_status {
// Status 1..17 maps to names[status - 1]; 0 and any other value give an empty string.
std::string name(int status) {
    static const char* const names[] = {"FT_INVALID_HANDLE",
                                        "FT_DEVICE_NOT_FOUND",
                                        "FT_DEVICE_NOT_OPENED",
                                        "FT_IO_ERROR",
                                        "FT_INSUFFICIENT_RESOURCES",
                                        "FT_INVALID_PARAMETER",
                                        "FT_INVALID_BAUD_RATE",
                                        "FT_DEVICE_NOT_OPENED_FOR_ERASE",
                                        "FT_DEVICE_NOT_OPENED_FOR_WRITE",
                                        "FT_FAILED_TO_WRITE_DEVICE",
                                        "FT_EEPROM_READ_FAILED",
                                        "FT_EEPROM_WRITE_FAILED",
                                        "FT_EEPROM_ERASE_FAILED",
                                        "FT_EEPROM_NOT_PRESENT",
                                        "FT_EEPROM_NOT_PROGRAMMED",
                                        "FT_INVALID_ARGS",
                                        "FT_OTHER_ERROR"};
    return status >= 1 && status <= 17 ? names[status - 1] : std::string();
}
} // namespace ftdi_status

namespace {

// Description and serial number of one device as read during a scan.
struct DeviceStrings {
    std::string description;
    std::string serial;
};

// Each open handle maps to its libftdi context and a receive buffer in ports_. devices_ caches the
// last scan for the index-based queries, and lastId_ numbers the handles.
class LibFtdiBackend final : public FtdiBackend {
public:
    // Closes and frees every port still open, so a handle its user never closed is released here.
    ~LibFtdiBackend() override {
        for (auto& [id, port] : ports_) {
            ftdi_usb_close(port.ctx);
            ftdi_free(port.ctx);
        }
    }

    // Rescans the bus on every call, so later indices refer to this scan; the count is set even
    // when the scan fails.
    int deviceCount(std::uint32_t& count) override {
        const int status = scan();
        count = static_cast<std::uint32_t>(devices_.size());
        return status;
    }
    int description(std::uint32_t index, std::string& text) override { return listed(index, text, false); }
    int serialNumber(std::uint32_t index, std::string& text) override { return listed(index, text, true); }

    // Uses a fresh context and opens the first listed device whose description or serial, as
    // chosen, equals name exactly. A match that fails to open gives kDeviceNotOpened and no match
    // gives kDeviceNotFound; in both cases the context is freed and handle stays 0.
    int open(const std::string& name, bool bySerialNumber, FtdiHandle& handle) override {
        handle = 0;
        ftdi_context* ctx = ftdi_new();
        if (!ctx)
            return ftdi_status::kOtherError;
        ftdi_device_list* list = nullptr;
        if (ftdi_usb_find_all(ctx, &list, 0, 0) < 0) {
            ftdi_free(ctx);
            return ftdi_status::kDeviceNotFound;
        }
        int status = ftdi_status::kDeviceNotFound;
        for (auto* item = list; item; item = item->next) {
            const DeviceStrings strings = readStrings(ctx, item->dev);
            if ((bySerialNumber ? strings.serial : strings.description) != name)
                continue;
            status =
                ftdi_usb_open_dev(ctx, item->dev) == 0 ? ftdi_status::kOk : ftdi_status::kDeviceNotOpened;
            break;
        }
        ftdi_list_free(&list);
        if (status != ftdi_status::kOk) {
            ftdi_free(ctx);
            return status;
        }
        // A 1 ms USB read time-out lets the read in queueStatus return almost at once when nothing
        // has arrived.
        ctx->usb_read_timeout = 1;
        // Handles start at 1 and only grow, so 0 never names a port and a closed handle is never
        // handed out again.
        handle = ++lastId_;
        ports_[handle] = Port{ctx, {}};
        return ftdi_status::kOk;
    }

    // An unknown handle, including one already closed, gives kInvalidHandle.
    int close(FtdiHandle handle) override {
        auto it = ports_.find(handle);
        if (it == ports_.end())
            return ftdi_status::kInvalidHandle;
        ftdi_usb_close(it->second.ctx);
        ftdi_free(it->second.ctx);
        ports_.erase(it);
        return ftdi_status::kOk;
    }

    int setBaudRate(FtdiHandle h, std::uint32_t baud) override {
        return call(h, [&](ftdi_context* c) { return ftdi_set_baudrate(c, static_cast<int>(baud)); });
    }
    int setDataCharacteristics8N1(FtdiHandle h) override {
        return call(h, [](ftdi_context* c) { return ftdi_set_line_property(c, BITS_8, STOP_BIT_1, NONE); });
    }
    int setFlowControlNone(FtdiHandle h) override {
        return call(h, [](ftdi_context* c) { return ftdi_setflowctrl(c, SIO_DISABLE_FLOW_CTRL); });
    }
    int setDtr(FtdiHandle h, bool on) override {
        return call(h, [&](ftdi_context* c) { return ftdi_setdtr(c, on ? 1 : 0); });
    }
    int setRts(FtdiHandle h, bool on) override {
        return call(h, [&](ftdi_context* c) { return ftdi_setrts(c, on ? 1 : 0); });
    }
    // The time-out values are ignored; an unknown handle still gives kInvalidHandle.
    int setTimeouts(FtdiHandle h, std::uint32_t, std::uint32_t) override {
        // Reads only fetch what is already there; writes keep libftdi's own time-out.
        return call(h, [](ftdi_context*) { return 0; });
    }
    int setLatencyTimer(FtdiHandle h, std::uint8_t ms) override {
        return call(h, [&](ftdi_context* c) { return ftdi_set_latency_timer(c, ms); });
    }
    int purgeTransmit(FtdiHandle h) override {
        return call(h, [](ftdi_context* c) { return ftdi_tcoflush(c); });
    }
    int purgeReceive(FtdiHandle h) override {
        // The local buffer is cleared as well, because bytes fetched by an earlier queueStatus are
        // no longer in the adapter and ftdi_tciflush cannot reach them.
        auto it = ports_.find(h);
        if (it != ports_.end())
            it->second.received.clear();
        return call(h, [](ftdi_context* c) { return ftdi_tciflush(c); });
    }
    int write(FtdiHandle h, const std::string& bytes, std::uint32_t& written) override {
        written = 0;
        auto it = ports_.find(h);
        if (it == ports_.end())
            return ftdi_status::kInvalidHandle;
        // A short write is reported through `written` with kOk; only a negative libftdi result is
        // kIoError.
        const int n = ftdi_write_data(it->second.ctx, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
        if (n < 0)
            return ftdi_status::kIoError;
        written = static_cast<std::uint32_t>(n);
        return ftdi_status::kOk;
    }
    int queueStatus(FtdiHandle h, std::uint32_t& queued) override {
        queued = 0;
        auto it = ports_.find(h);
        if (it == ports_.end())
            return ftdi_status::kInvalidHandle;
        // Each call pulls up to 4096 waiting bytes into the buffer and reports the buffer's total,
        // so repeated calls keep accumulating until read drains it.
        unsigned char buffer[4096];
        const int n = ftdi_read_data(it->second.ctx, buffer, sizeof buffer);
        if (n < 0)
            return ftdi_status::kIoError;
        it->second.received.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        queued = static_cast<std::uint32_t>(it->second.received.size());
        return ftdi_status::kOk;
    }
    int read(FtdiHandle h, std::uint32_t count, std::string& bytes) override {
        bytes.clear();
        auto it = ports_.find(h);
        if (it == ports_.end())
            return ftdi_status::kInvalidHandle;
        auto& received = it->second.received;
        // Serves only what queueStatus has fetched and never touches the device; with an empty
        // buffer it returns no bytes and kOk.
        const std::size_t n = std::min<std::size_t>(count, received.size());
        bytes = received.substr(0, n);
        received.erase(0, n);
        return ftdi_status::kOk;
    }

private:
    struct Port {
        ftdi_context* ctx;
        std::string received;
    };

    // The buffer sizes give the 63- and 15-character limits plus the terminating zero.
    static DeviceStrings readStrings(ftdi_context* ctx, libusb_device* dev) {
        char description[64] = {};
        char serial[16] = {};
        ftdi_usb_get_strings(ctx, dev, nullptr, 0, description, sizeof description, serial, sizeof serial);
        return {description, serial};
    }

    // Uses a throwaway context. A failed device listing leaves devices_ empty and still returns
    // kOk; only a failed ftdi_new gives kOtherError.
    int scan() {
        devices_.clear();
        ftdi_context* ctx = ftdi_new();
        if (!ctx)
            return ftdi_status::kOtherError;
        ftdi_device_list* list = nullptr;
        const int found = ftdi_usb_find_all(ctx, &list, 0, 0);
        if (found >= 0) {
            for (auto* item = list; item; item = item->next)
                devices_.push_back(readStrings(ctx, item->dev));
            ftdi_list_free(&list);
        }
        ftdi_free(ctx);
        // Without a USB bus there are simply no devices.
        return ftdi_status::kOk;
    }

    int listed(std::uint32_t index, std::string& text, bool serial) {
        text.clear();
        // Rescans only when index is past the cached list. With 2 cached devices, index 1 uses the
        // cache, while index 2 triggers a scan and fails with kDeviceNotFound if the new list is
        // still too short.
        if (index >= devices_.size() && (scan() != ftdi_status::kOk || index >= devices_.size()))
            return ftdi_status::kDeviceNotFound;
        text = serial ? devices_[index].serial : devices_[index].description;
        return ftdi_status::kOk;
    }

    // An unknown handle gives kInvalidHandle without calling f. Otherwise a negative libftdi
    // result becomes kIoError, and zero or positive becomes kOk.
    template <class F> int call(FtdiHandle h, F f) {
        auto it = ports_.find(h);
        if (it == ports_.end())
            return ftdi_status::kInvalidHandle;
        return f(it->second.ctx) < 0 ? ftdi_status::kIoError : ftdi_status::kOk;
    }

    // Owns each context from open until close or destruction.
    std::map<FtdiHandle, Port> ports_;
    std::vector<DeviceStrings> devices_;
    FtdiHandle lastId_ = 0;
};

} // namespace

// Each backend keeps its own ports and its own handle numbering.
std::unique_ptr<FtdiBackend> makeLibFtdiBackend() {
    return std::make_unique<LibFtdiBackend>();
}
