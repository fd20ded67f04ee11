// Finding adapters, listing their identities, connecting and disconnecting.
#include "guard.h"
#include "handle.h"
#include "os_descriptors.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace linklib {
namespace {

// Guards every read and write of installed_backend().
std::mutex backend_mutex;

// The backend in use. Made on first use, so that it outlives every static object whose construction installed a
// backend (an emulated bus made while a library loads gives the previous backend back when it ends, at exit).
std::shared_ptr<UsbBackend>& installed_backend() {
    // Constructed on the first call, not when the library loads.
    static std::shared_ptr<UsbBackend> backend;
    return backend;
}

// Serialises listing and connecting within the process: a listing holds adapters open for a moment,
// which would otherwise make a concurrent connect miss its adapter.
std::mutex scan_mutex;

// Callbacks raised while scan_mutex is held are delivered after it is released, so a callback may call
// into the library again.
class DeferredReports {
public:
    // Keeps the caller's context and callback and queues codes until deliver.
    DeferredReports(void* context, link_error_callback_t callback) : context_(context), callback_(callback) {}
    void add(int32_t code) { codes_.push_back(code); }
    // Reports the queued codes in the order they were added, then clears them so a second deliver
    // reports nothing.
    void deliver() {
        for (int32_t code : codes_)
            report(context_, callback_, code);
        codes_.clear();
    }
    // Has the shape of link_error_callback_t, so a DeferredReports can stand in as a handle's
    // context and callback and queue the codes of calls made with that handle.
    static void collect(void* self, int32_t code) { static_cast<DeferredReports*>(self)->add(code); }

private:
    void* context_;
    link_error_callback_t callback_;
    std::vector<int32_t> codes_;
};

// Returns false only when the backend cannot list. A candidate is kept when it opens and announces
// the adapter interface GUID; one that fails to open is skipped without a report. Each opened
// device closes at the end of its iteration.
bool enumerate_paths(UsbBackend& backend, std::vector<std::string>& paths) {
    paths.clear();
    std::vector<std::string> candidates;
    if (!backend.list(candidates))
        return false;
    for (const std::string& path : candidates) {
        std::unique_ptr<UsbDevice> device = backend.open(path);
        if (device && announces_interface_guid(*device, AdapterInterfaceGuid))
            paths.push_back(path);
    }
    return true;
}

// Null unless the device both opens and is claimed.
std::unique_ptr<UsbDevice> open_device(UsbBackend& backend, const std::string& path) {
    std::unique_ptr<UsbDevice> device = backend.open(path);
    if (!device || device->claim() != ClaimResult::Ok)
        return nullptr;
    return device;
}

// An adapter in use by another handle or process cannot be claimed and is skipped silently.
bool probe(UsbBackend& backend, const std::string& path) {
    return open_device(backend, path) != nullptr;
}

// Opens the adapter again under a temporary handle whose callback queues codes into reports. The
// identity is the 8-byte info reply, with bytes 0–3 as the low word and 4–7 as the high, both
// little-endian. A reply of, say, 6 bytes adds code 3; a negative result returns without adding a
// code here.
bool read_proc_id(UsbBackend& backend, const std::string& path, DeferredReports& reports,
                  link_proc_id_t& id) {
    link_handle probe_handle;
    probe_handle.device = open_device(backend, path);
    if (!probe_handle.device) {
        reports.add(LINK_ERROR_OPEN_DEVICE_FAILED);
        return false;
    }
    probe_handle.context = &reports;
    probe_handle.callback = &DeferredReports::collect;
    uint8_t reply[8] = {};
    int got = control_transfer(&probe_handle, In, RequestInfo, InfoProcId, 0, sizeof reply, reply);
    if (got < 0)
        return false;
    if (got < int(sizeof reply)) {
        reports.add(LINK_ERROR_USB_CONTROL_COMMUNICATION);
        return false;
    }
    id.low = get_le32(reply);
    id.high = get_le32(reply + 4);
    return true;
}

// Only a full 4-byte reply changes field. A short non-negative reply reports code 3 straight
// through the handle's callback, and a negative result leaves field as it was.
void read_info_word(link_handle* h, uint16_t selector, uint32_t& field) {
    uint8_t reply[4] = {};
    int got = control_transfer(h, In, RequestInfo, selector, 0, sizeof reply, reply);
    if (got >= int(sizeof reply))
        field = get_le32(reply);
    else if (got >= 0)
        report(h, LINK_ERROR_USB_CONTROL_COMMUNICATION);
}

} // namespace

// The first call with no backend installed creates the libusb one. The shared_ptr copy keeps the
// backend alive for the caller even if install_backend replaces it meanwhile.
std::shared_ptr<UsbBackend> current_backend() {
    std::lock_guard lock(backend_mutex);
    std::shared_ptr<UsbBackend>& backend = installed_backend();
    if (!backend)
        backend = make_libusb_backend();
    return backend;
}

// Installing null makes the next current_backend create a libusb backend again.
void install_backend(std::shared_ptr<UsbBackend> backend) {
    std::lock_guard lock(backend_mutex);
    installed_backend() = std::move(backend);
}

} // namespace linklib

using namespace linklib;

extern "C" LINK_API int32_t link_get_version(void) {
    return LINK_INTERFACE_VERSION;
}

extern "C" LINK_API int32_t link_get_available_devices(void* context, link_error_callback_t callback,
                                                       link_proc_id_t* ids, int32_t capacity,
                                                       int32_t* count) {
    // A null count, a negative capacity, or null ids with a positive capacity gives 0 without a
    // callback. Capacity 0 with null ids passes and returns 1 with a count of 0.
    if (!count || capacity < 0 || (!ids && capacity > 0))
        return 0;
    *count = 0;
    return guard<int32_t>(0, [&] {
        std::shared_ptr<UsbBackend> backend = current_backend();
        DeferredReports reports(context, callback);
        bool listed = false;
        std::vector<link_proc_id_t> found;
        {
            // The scan runs under scan_mutex, and its queued codes are delivered only after the
            // lock is released.
            std::lock_guard lock(scan_mutex);
            std::vector<std::string> paths;
            listed = enumerate_paths(*backend, paths);
            if (!listed)
                reports.add(LINK_ERROR_CREATE_LIST);
            for (const std::string& path : paths) {
                link_proc_id_t id{};
                // probe runs first, so an adapter in use fails quietly instead of making
                // read_proc_id add code 2.
                if (probe(*backend, path) && read_proc_id(*backend, path, reports, id))
                    found.push_back(id);
            }
        }
        reports.deliver();
        if (!listed)
            return 0;
        // Found identities beyond capacity are dropped without an error: 3 found with capacity 2
        // copies 2 and sets *count to 2.
        size_t copied = std::min(found.size(), size_t(capacity));
        std::copy_n(found.begin(), copied, ids);
        *count = int32_t(copied);
        return 1;
    });
}

// Lists the adapters under scan_mutex, takes the first one whose identity matches, then opens that
// path again for the handle. When the listing itself fails, the result is null without any
// callback.
extern "C" LINK_API link_handle_t* link_connect(void* context, link_error_callback_t callback,
                                                uint32_t id_low, uint32_t id_high) {
    return guard<link_handle_t*>(nullptr, [&]() -> link_handle_t* {
        std::shared_ptr<UsbBackend> backend = current_backend();
        DeferredReports reports(context, callback);
        auto handle = std::make_unique<link_handle>();
        {
            std::lock_guard lock(scan_mutex);
            std::vector<std::string> paths;
            if (!enumerate_paths(*backend, paths))
                return nullptr;
            const std::string* match = nullptr;
            for (const std::string& path : paths) {
                link_proc_id_t id{};
                if (probe(*backend, path) && read_proc_id(*backend, path, reports, id) && id.low == id_low &&
                    id.high == id_high) {
                    match = &path;
                    break;
                }
            }
            // No matching identity queues code 1, and a matching adapter that then fails to open
            // queues code 2.
            if (!match)
                reports.add(LINK_ERROR_PROC_ID_UNKNOWN);
            else if (!(handle->device = open_device(*backend, *match)))
                reports.add(LINK_ERROR_OPEN_DEVICE_FAILED);
        }
        reports.deliver();
        if (!handle->device)
            return nullptr;
        // context and callback are set only after the queue is delivered, so later reports go
        // straight to the caller. A failed info read does not fail the connect; the field keeps
        // its default value.
        handle->context = context;
        handle->callback = callback;
        read_info_word(handle.get(), LINK_INFO_HW_TYPE, handle->hw_type);
        read_info_word(handle.get(), LINK_INFO_FW_VERSION, handle->fw_version);
        // The caller owns the handle from here until link_disconnect deletes it.
        return handle.release();
    });
}

extern "C" LINK_API int32_t link_disconnect(link_handle_t* handle) {
    // Deleting null does nothing, so a null handle also gives 1.
    delete handle;
    return 1;
}
