// C functions over the emulated adapters, for callers that cannot use the C++ interface (a python3 script
// through ctypes). Built into a shared library together with the link library's code: loaded with global
// symbol scope before libDVX, its link_* functions serve libDVX in place of liblink.so's.
#include "emulated_adapter.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Emulation {
    std::mutex mutex;
    std::unique_ptr<linkemu::Bus> bus;
    std::vector<std::shared_ptr<linkemu::Adapter>> adapters;
};

Emulation& emulation() {
    static Emulation instance;
    return instance;
}

std::shared_ptr<linkemu::Adapter> adapter(int index) {
    Emulation& e = emulation();
    std::lock_guard lock(e.mutex);
    if (index < 0 || size_t(index) >= e.adapters.size())
        return nullptr;
    return e.adapters[size_t(index)];
}

} // namespace

extern "C" {

// Puts an emulated bus with real-time reads in place of the USB bus (again: a new, empty one).
__attribute__((visibility("default"))) void linkemu_start(void) {
    Emulation& e = emulation();
    std::lock_guard lock(e.mutex);
    e.adapters.clear();
    e.bus.reset();
    e.bus = std::make_unique<linkemu::Bus>();
    e.bus->use_real_time(true);
}

// Gives the real bus back; the adapters go with it.
__attribute__((visibility("default"))) void linkemu_stop(void) {
    Emulation& e = emulation();
    std::lock_guard lock(e.mutex);
    e.adapters.clear();
    e.bus.reset();
}

// Plugs in an adapter; its index, or -1 without a bus.
__attribute__((visibility("default"))) int linkemu_add(uint64_t proc_id, uint32_t hw_type,
                                                       uint32_t fw_version) {
    Emulation& e = emulation();
    std::lock_guard lock(e.mutex);
    if (!e.bus)
        return -1;
    linkemu::AdapterConfig config;
    config.proc_id = proc_id;
    config.hw_type = hw_type;
    config.fw_version = fw_version;
    e.adapters.push_back(e.bus->add(config));
    return int(e.adapters.size() - 1);
}

// Carries a channel (0 infrared, 1 Bluetooth, 2 RS485) to a peer on fd, with the idle flush in milliseconds;
// fd -1 ends it. 0 for an unknown adapter or channel.
__attribute__((visibility("default"))) int linkemu_carry(int index, int channel, int fd, uint32_t flush_ms) {
    auto a = adapter(index);
    if (!a || channel < 0 || channel > 2)
        return 0;
    a->set_flush_ms(flush_ms);
    a->carry(linkemu::Channel(channel), fd);
    return 1;
}

} // extern "C"
