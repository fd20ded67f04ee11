// Channel transfers, adapter requests and the firmware update on an open handle.
#include "guard.h"
#include "handle.h"

#include <algorithm>
#include <cstring>

namespace linklib {

// Requests 11 to 14 need firmware 11 or later, and RS485 init also needs RS485 hardware. Both are
// refused with a callback before anything reaches the bus, so firmware 10 asking for the name gets
// NOT_SUPPORTED.
int control_transfer(link_handle* h, Direction direction, uint8_t request, uint16_t value, uint16_t index,
                     uint16_t length, uint8_t* buffer) {
    // A null buffer is allowed only for zero-length requests.
    if (!h || !h->device || (!buffer && length > 0))
        return LINK_RESULT_INVALID_ARGUMENT;
    bool name_or_rs485 = request >= RequestRs485Init && request <= RequestGetName;
    if ((h->fw_version < 11 && name_or_rs485) ||
        (h->hw_type != LINK_HW_TYPE_RS485 && request == RequestRs485Init)) {
        report(h, LINK_ERROR_NOT_SUPPORTED);
        return LINK_RESULT_NOT_SUPPORTED;
    }
    int got = h->device->control(direction, request, value, index, buffer, length);
    if (got < 0) {
        report(h, LINK_ERROR_USB_CONTROL_COMMUNICATION);
        return LINK_RESULT_USB_FAILURE;
    }
    // This may be fewer bytes than length; callers that need a minimum check it themselves.
    return got;
}

namespace {

// Reads must be a positive multiple of this size.
constexpr int PacketSize = 64;
constexpr uint32_t PollWaitMs = 64;

enum Channel : uint8_t { ChannelIr = 0, ChannelBt = 1, ChannelRs485 = 2 };
// IR, BT and RS485 use OUT pipes 0x01 to 0x03 and IN pipes 0x81 to 0x83, the six endpoints that
// looks_like_adapter requires.
constexpr uint8_t out_pipe(Channel c) {
    return uint8_t(0x01 + c);
}
constexpr uint8_t in_pipe(Channel c) {
    return uint8_t(0x81 + c);
}

// Reads a reply that carries a 32-bit word first; a reply too short to carry it is a failed transfer.
int read_word(link_handle* h, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
              uint32_t& word) {
    // Replies are at most 8 bytes, so length must not exceed that.
    uint8_t reply[8] = {};
    int got = control_transfer(h, In, request, value, index, length, reply);
    if (got < 0)
        return got;
    if (got < 4) {
        report(h, LINK_ERROR_USB_CONTROL_COMMUNICATION);
        return LINK_RESULT_USB_FAILURE;
    }
    // The word is only written on success, so a failure leaves the caller's value untouched.
    word = get_le32(reply);
    return got;
}

// Returns 1 or 0, not a byte count. Only the low byte of argument is sent, so 0x1FF goes out as
// 0xFF.
int32_t send_byte(link_handle* h, uint8_t request, uint16_t index, int32_t argument) {
    uint8_t data = uint8_t(argument);
    return control_transfer(h, Out, request, 0, index, 1, &data) >= 0;
}

int32_t bulk_read(link_handle* h, Channel channel, void* buffer, int32_t length, int32_t timeout_ms) {
    if (!h || !h->device || !buffer || length <= 0 || length % PacketSize != 0 || timeout_ms < 0)
        return LINK_RESULT_INVALID_ARGUMENT;
    const uint8_t pipe = in_pipe(channel);
    UsbDevice& device = *h->device;
    if (!device.read_start(pipe, static_cast<uint8_t*>(buffer), size_t(length))) {
        report(h, LINK_ERROR_USB_READ);
        return LINK_RESULT_USB_FAILURE;
    }
    // The adapter completes a pending read when its buffer is full or, after a poll request, with whatever
    // it holds; each expired wait is therefore followed by a poll.
    const int waits = length / PacketSize + 2;
    for (int i = 0; i < waits; ++i) {
        size_t count = 0;
        WaitResult waited = device.read_wait(pipe, i == 0 ? uint32_t(timeout_ms) : PollWaitMs, count);
        if (waited == WaitResult::Completed)
            return int32_t(count);
        if (waited == WaitResult::Failed)
            break;
        // A failed poll ends the read: reported as the failed request (callback 3), then as the failed read.
        if (control_transfer(h, Out, RequestReadPoll, channel, 0, 0, nullptr) < 0)
            break;
    }
    // Aborting first makes sure that no transfer writes into the caller's buffer after return; the
    // reset then clears any halt on the pipe.
    device.read_abort(pipe);
    device.reset_pipe(pipe);
    report(h, LINK_ERROR_USB_READ);
    return LINK_RESULT_USB_FAILURE;
}

int32_t bulk_write(link_handle* h, Channel channel, const void* data, int32_t length) {
    if (!h || !h->device || !data || length <= 0)
        return LINK_RESULT_INVALID_ARGUMENT;
    // RS485 writes need RS485 hardware and firmware 11 or later, the same rule as the RS485
    // control requests.
    if (channel == ChannelRs485 && (h->hw_type != LINK_HW_TYPE_RS485 || h->fw_version <= 10)) {
        report(h, LINK_ERROR_NOT_SUPPORTED);
        return LINK_RESULT_NOT_SUPPORTED;
    }
    long written =
        h->device->bulk_write(out_pipe(channel), static_cast<const uint8_t*>(data), size_t(length));
    if (written < 0) {
        report(h, LINK_ERROR_USB_WRITE);
        return LINK_RESULT_USB_FAILURE;
    }
    // This can be less than length after a time-out or the INT_MAX clamp, so the caller resends
    // the rest.
    return int32_t(written);
}

} // namespace
} // namespace linklib

using namespace linklib;

#define LINK_EXPORT extern "C" LINK_API

// Byte-count functions turn an exception into USB_FAILURE.
LINK_EXPORT int32_t link_write_ir(link_handle_t* h, const void* data, int32_t length) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE, [&] { return bulk_write(h, ChannelIr, data, length); });
}
LINK_EXPORT int32_t link_write_bt(link_handle_t* h, const void* data, int32_t length) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE, [&] { return bulk_write(h, ChannelBt, data, length); });
}
LINK_EXPORT int32_t link_write_rs485(link_handle_t* h, const void* data, int32_t length) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE, [&] { return bulk_write(h, ChannelRs485, data, length); });
}

LINK_EXPORT int32_t link_read_ir(link_handle_t* h, void* buffer, int32_t length, int32_t timeout_ms) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE,
                          [&] { return bulk_read(h, ChannelIr, buffer, length, timeout_ms); });
}
LINK_EXPORT int32_t link_read_bt(link_handle_t* h, void* buffer, int32_t length, int32_t timeout_ms) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE,
                          [&] { return bulk_read(h, ChannelBt, buffer, length, timeout_ms); });
}
LINK_EXPORT int32_t link_read_rs485(link_handle_t* h, void* buffer, int32_t length, int32_t timeout_ms) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE,
                          [&] { return bulk_read(h, ChannelRs485, buffer, length, timeout_ms); });
}

// These report success as 1 and failure, including any exception, as 0.
LINK_EXPORT int32_t link_set_led(link_handle_t* h, int32_t led, int32_t mode) {
    return guard<int32_t>(0, [&] { return send_byte(h, RequestLed, uint16_t(led), mode); });
}
LINK_EXPORT int32_t link_set_buzzer(link_handle_t* h, int32_t mode) {
    return guard<int32_t>(0, [&] { return send_byte(h, RequestBuzzer, 0, mode); });
}
LINK_EXPORT int32_t link_init_ir(link_handle_t* h, int32_t code) {
    return guard<int32_t>(0, [&] { return send_byte(h, RequestIrInit, 0, code); });
}
LINK_EXPORT int32_t link_init_rs485(link_handle_t* h, int32_t code) {
    // Refused unless the hardware is RS485 and the firmware is 11 or later.
    return guard<int32_t>(0, [&] { return send_byte(h, RequestRs485Init, 0, code); });
}

LINK_EXPORT int32_t link_get_info(link_handle_t* h, int32_t selector) {
    return guard<int32_t>(LINK_RESULT_USB_FAILURE, [&]() -> int32_t {
        // Only the two selectors are accepted, and the selector is sent as the request value.
        if (!h || (selector != LINK_INFO_FW_VERSION && selector != LINK_INFO_HW_TYPE))
            return LINK_RESULT_INVALID_ARGUMENT;
        uint32_t value = 0;
        int got = read_word(h, RequestInfo, uint16_t(selector), 0, 4, value);
        return got < 0 ? got : int32_t(value);
    });
}

LINK_EXPORT int32_t link_get_bt_status(link_handle_t* h, uint32_t* status) {
    // Both status calls use one request: value 1 reads the BT status, value 0 the firmware error.
    return guard<int32_t>(0, [&] { return status && read_word(h, RequestStatus, 1, 0, 8, *status) >= 0; });
}
LINK_EXPORT int32_t link_get_fw_error(link_handle_t* h, uint32_t* code) {
    return guard<int32_t>(0, [&] { return code && read_word(h, RequestStatus, 0, 0, 8, *code) >= 0; });
}

LINK_EXPORT int32_t link_reset_bt(link_handle_t* h) {
    return guard<int32_t>(0, [&] { return control_transfer(h, Out, RequestBtReset, 1, 0, 0, nullptr) >= 0; });
}
LINK_EXPORT int32_t link_bt_disconnect(link_handle_t* h) {
    return guard<int32_t>(
        0, [&] { return control_transfer(h, Out, RequestBtDisconnect, 0, 0, 0, nullptr) >= 0; });
}

// The type is sent as a little-endian word; the handle's own hw_type field is not changed here.
LINK_EXPORT int32_t link_set_hw_type(link_handle_t* h, uint32_t type) {
    return guard<int32_t>(0, [&] {
        uint8_t data[4];
        put_le32(data, type);
        return control_transfer(h, Out, RequestSetHwType, 0, 0, sizeof data, data) >= 0;
    });
}

LINK_EXPORT int32_t link_set_name(link_handle_t* h, const char* name) {
    return guard<int32_t>(0, [&] {
        uint8_t data[LINK_NAME_SIZE];
        if (name)
            std::memcpy(data, name, sizeof data);
        // With a null name, a null buffer of non-zero length is rejected as an invalid argument,
        // so the call returns 0.
        return control_transfer(h, Out, RequestSetName, 0, 0, sizeof data, name ? data : nullptr) >= 0;
    });
}
LINK_EXPORT int32_t link_get_name(link_handle_t* h, char* name) {
    return guard<int32_t>(0, [&] {
        // A shorter reply leaves zeros behind the name rather than stale bytes.
        if (name)
            std::memset(name, 0, LINK_NAME_SIZE);
        // A null name is likewise rejected before any transfer.
        return control_transfer(h, In, RequestGetName, 0, 0, LINK_NAME_SIZE,
                                reinterpret_cast<uint8_t*>(name)) >= 0;
    });
}

// Announces the size and CRC as two little-endian words, then streams the image on the firmware
// pipe. A size of 0 sends only the announcement and returns 1.
LINK_EXPORT int32_t link_update(link_handle_t* h, uint32_t size, uint32_t crc, const void* image) {
    return guard<int32_t>(0, [&]() -> int32_t {
        if (!h || (size > 0 && !image))
            return 0;
        uint8_t announcement[8];
        put_le32(announcement, size);
        put_le32(announcement + 4, crc);
        if (control_transfer(h, Out, RequestUpdate, 0, 0, sizeof announcement, announcement) < 0)
            return 0;
        // The image goes out unchecked and unsplit; a write that moves nothing ends the update.
        const uint8_t* next = static_cast<const uint8_t*>(image);
        size_t remaining = size;
        // Partial writes are resumed. If 100 000 bytes are asked and the first write returns 65
        // 536, the next write sends 34 464.
        while (remaining > 0) {
            long written = h->device->bulk_write(PipeFirmware, next, remaining);
            if (written <= 0) {
                report(h, LINK_ERROR_USB_WRITE);
                return 0;
            }
            // The min keeps a count larger than requested from moving past the image.
            size_t step = std::min(size_t(written), remaining);
            next += step;
            remaining -= step;
        }
        return 1;
    });
}

LINK_EXPORT int32_t link_update_exec(link_handle_t* h, uint32_t* status) {
    // Reads the update status with the same request, using index 1.
    return guard<int32_t>(0, [&] { return status && read_word(h, RequestUpdate, 0, 1, 8, *status) >= 0; });
}
