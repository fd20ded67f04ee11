/*
 * Implements the FtdiBackend calls against a list of in-memory adapters, appending a Call stamped
 * with the clock's time for every call except queueStatus and read. A handle is the adapter's
 * index plus one. A successful open creates or resets that adapter's State, and later per-handle
 * calls go through indexOf, which accepts only handles of open adapters. With RTS low, write sends
 * bytes to the encoder code list. With RTS high, it sends them to the optional echo and to the
 * attached LegacyDevice. The device's timed replies wait in inFlight until arrive moves them into
 * the receive buffer that queueStatus and read drain.
 */
#include "fake_ftdi.h"

#include <algorithm>
#include <cstdio>

namespace legacy_sim {

FakeFtdiAdapter& FakeFtdi::add(FakeFtdiAdapter adapter) {
    adapters_.push_back(std::move(adapter));
    return adapters_.back();
}

void FakeFtdi::record(const std::string& what) {
    calls_.push_back({clock_ ? clock_() : 0, what});
}

std::vector<std::string> FakeFtdi::callNames() const {
    std::vector<std::string> names;
    for (const auto& c : calls_)
        names.push_back(c.what);
    return names;
}

int FakeFtdi::openHandles() const {
    int n = 0;
    for (const auto& [i, s] : state_)
        n += s.open ? 1 : 0;
    return n;
}

int FakeFtdi::indexOf(FtdiHandle handle) const {
    // Handle 0 never names an adapter; handle h maps to index h - 1, and a closed or never-opened
    // adapter also yields -1.
    if (handle == 0 || handle > adapters_.size())
        return -1;
    const auto index = handle - 1;
    auto it = state_.find(index);
    return it != state_.end() && it->second.open ? static_cast<int>(index) : -1;
}

// Shared body of the setter calls. The call is recorded before the check, so rejected handles
// still appear in calls_. The result is kInvalidHandle, kIoError for an unplugged adapter, or kOk.
int FakeFtdi::simple(FtdiHandle handle, const std::string& what) {
    record(what);
    const int i = indexOf(handle);
    if (i < 0)
        return ftdi_status::kInvalidHandle;
    return adapters_[i].present ? ftdi_status::kOk : ftdi_status::kIoError;
}

int FakeFtdi::deviceCount(std::uint32_t& count) {
    record("ListDevices count");
    count = 0;
    for (const auto& a : adapters_)
        count += a.present ? 1 : 0;
    // The count is filled in even when a test sets countStatus to a failure.
    return countStatus;
}

int FakeFtdi::description(std::uint32_t index, std::string& text) {
    record("ListDevices description " + std::to_string(index));
    text.clear();
    if (index >= adapters_.size() || !adapters_[index].present)
        return ftdi_status::kDeviceNotFound;
    text = adapters_[index].description;
    return ftdi_status::kOk;
}

int FakeFtdi::serialNumber(std::uint32_t index, std::string& text) {
    record("ListDevices serial " + std::to_string(index));
    text.clear();
    if (index >= adapters_.size() || !adapters_[index].present)
        return ftdi_status::kDeviceNotFound;
    text = adapters_[index].serial;
    return ftdi_status::kOk;
}

int FakeFtdi::open(const std::string& name, bool bySerialNumber, FtdiHandle& handle) {
    record(std::string("OpenEx ") + (bySerialNumber ? "serial " : "description ") + name);
    handle = 0;
    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        const auto& a = adapters_[i];
        if (!a.present || (bySerialNumber ? a.serial : a.description) != name)
            continue;
        auto& s = state_[i];
        // An adapter is held by one handle at a time; a second open of it fails until close.
        if (s.open)
            return ftdi_status::kDeviceNotOpened; // held by another handle
        // Reopening starts from a fresh State, dropping buffered replies, encoder codes and baud,
        // and setting RTS back to high.
        s = State{};
        s.open = true;
        // Closing and reopening an adapter hands out the same handle number again.
        handle = i + 1;
        return ftdi_status::kOk;
    }
    return ftdi_status::kDeviceNotFound;
}

int FakeFtdi::close(FtdiHandle handle) {
    record("Close");
    const int i = indexOf(handle);
    if (i < 0)
        return ftdi_status::kInvalidHandle;
    state_[static_cast<std::size_t>(i)].open = false;
    return ftdi_status::kOk;
}

int FakeFtdi::setBaudRate(FtdiHandle handle, std::uint32_t baud) {
    const int status = simple(handle, "SetBaudRate " + std::to_string(baud));
    if (status == ftdi_status::kOk)
        state_[handle - 1].baud = baud;
    return status;
}

int FakeFtdi::setDataCharacteristics8N1(FtdiHandle handle) {
    return simple(handle, "SetDataCharacteristics 8N1");
}
int FakeFtdi::setFlowControlNone(FtdiHandle handle) {
    return simple(handle, "SetFlowControl none");
}
int FakeFtdi::setDtr(FtdiHandle handle, bool on) {
    return simple(handle, on ? "SetDtr" : "ClrDtr");
}

int FakeFtdi::setRts(FtdiHandle handle, bool on) {
    const int status = simple(handle, on ? "SetRts" : "ClrRts");
    if (status == ftdi_status::kOk)
        state_[handle - 1].rts = on;
    return status;
}

int FakeFtdi::setTimeouts(FtdiHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    return simple(handle, "SetTimeouts " + std::to_string(readMs) + " " + std::to_string(writeMs));
}

int FakeFtdi::setLatencyTimer(FtdiHandle handle, std::uint8_t ms) {
    return simple(handle, "SetLatencyTimer " + std::to_string(ms));
}

int FakeFtdi::purgeTransmit(FtdiHandle handle) {
    return simple(handle, "Purge TX");
}

int FakeFtdi::purgeReceive(FtdiHandle handle) {
    const int status = simple(handle, "Purge RX");
    if (status == ftdi_status::kOk)
        state_[handle - 1].received.clear();
    return status;
}

int FakeFtdi::write(FtdiHandle handle, const std::string& bytes, std::uint32_t& written) {
    std::string hex;
    for (unsigned char c : bytes) {
        char b[4];
        // Each byte becomes a space and two hex digits, so writing 0x1B 0x02 records "Write 1B
        // 02"; the buffer holds those three characters plus the terminator.
        std::snprintf(b, sizeof b, " %02X", c);
        hex += b;
    }
    record("Write" + hex);
    written = 0;
    const int i = indexOf(handle);
    if (i < 0)
        return ftdi_status::kInvalidHandle;
    auto& a = adapters_[static_cast<std::size_t>(i)];
    auto& s = state_[static_cast<std::size_t>(i)];
    if (!a.present)
        return ftdi_status::kIoError;
    if (!s.rts) {
        // The infrared encoder takes a speed code while RTS is low.
        for (unsigned char c : bytes)
            s.codes.push_back(c);
        // The encoder path ignores writeStatus and answers kOk, reporting at most encoderWritten
        // bytes (1 by default).
        written = std::min<std::uint32_t>(a.encoderWritten, static_cast<std::uint32_t>(bytes.size()));
        return ftdi_status::kOk;
    }
    if (a.writeStatus != ftdi_status::kOk)
        return a.writeStatus;
    written = static_cast<std::uint32_t>(bytes.size());
    if (a.echo)
        s.received += bytes;
    if (a.device) {
        for (auto& reply : a.device->receiveTimed(bytes)) {
            // Replies are serialized: each is due its delay after the later of now and the
            // previous reply's due time. With now at 100 and delays 5 and 3, they arrive at 105
            // and 108.
            s.busyUntil = std::max(s.busyUntil, now()) + reply.delayMs;
            s.inFlight.emplace_back(s.busyUntil, std::move(reply.bytes));
        }
        arrive(s);
    }
    return ftdi_status::kOk;
}

void FakeFtdi::arrive(State& s) {
    const std::int64_t t = now();
    // inFlight is in due-time order, so stopping at the first future entry leaves every later one
    // waiting.
    while (!s.inFlight.empty() && s.inFlight.front().first <= t) {
        s.received += s.inFlight.front().second;
        s.inFlight.erase(s.inFlight.begin());
    }
}

int FakeFtdi::queueStatus(FtdiHandle handle, std::uint32_t& queued) {
    queued = 0;
    const int i = indexOf(handle);
    if (i < 0)
        return ftdi_status::kInvalidHandle;
    if (!adapters_[static_cast<std::size_t>(i)].present)
        return ftdi_status::kIoError;
    auto& s = state_[static_cast<std::size_t>(i)];
    arrive(s);
    queued = static_cast<std::uint32_t>(s.received.size());
    return ftdi_status::kOk;
}

int FakeFtdi::read(FtdiHandle handle, std::uint32_t count, std::string& bytes) {
    bytes.clear();
    const int i = indexOf(handle);
    if (i < 0)
        return ftdi_status::kInvalidHandle;
    auto& s = state_[static_cast<std::size_t>(i)];
    arrive(s);
    auto& received = s.received;
    // Hands out at most count bytes and leaves the rest queued; an empty result is still kOk.
    const std::size_t n = std::min<std::size_t>(count, received.size());
    bytes = received.substr(0, n);
    received.erase(0, n);
    return ftdi_status::kOk;
}

} // namespace legacy_sim
