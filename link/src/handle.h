// The adapter handle behind link_handle_t and the internal routines shared by the C functions.
#pragma once

#include "link.h"
#include "usb_backend.h"

#include <memory>

struct link_handle {
    std::unique_ptr<linklib::UsbDevice> device;
    void* context = nullptr;
    link_error_callback_t callback = nullptr;
    uint32_t hw_type = 0;
    uint32_t fw_version = 0;
};

namespace linklib {

enum Direction : uint8_t { In = 0xC0, Out = 0x40 };

enum Request : uint8_t {
    RequestInfo = 0,
    RequestStatus = 1,
    RequestLed = 2,
    RequestBuzzer = 3,
    RequestIrInit = 4,
    RequestBtReset = 5,
    RequestUpdate = 8,
    RequestBtDisconnect = 9,
    RequestReadPoll = 10,
    RequestRs485Init = 11,
    RequestSetHwType = 12,
    RequestSetName = 13,
    RequestGetName = 14,
};

constexpr uint16_t InfoProcId = 3;
constexpr uint8_t PipeFirmware = 0x03;

inline void report(void* context, link_error_callback_t callback, int32_t code) {
    if (callback)
        callback(context, code);
}
inline void report(const link_handle* h, int32_t code) {
    report(h->context, h->callback, code);
}

// The one control-transfer routine every request goes through: argument checks, firmware and hardware
// gating, then the transfer. Returns the byte count, -1, -3 (callback 3) or -5 (callback 9).
int control_transfer(link_handle* h, Direction direction, uint8_t request, uint16_t value, uint16_t index,
                     uint16_t length, uint8_t* buffer);

// Little-endian words.
inline uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace linklib
