/*
 * Stands in for a link adapter, with its identity given by public fields the test sets. The test
 * side queues incoming chunks, arms a one-shot read failure, switches the Bluetooth state, and
 * inspects the recorded writes, infrared baud codes and connect count. On the adapter side, all
 * three read methods and all three write methods go through one private read and one private
 * write. The infrared, Bluetooth and RS485 channels therefore share one incoming queue and one
 * write log. A single mutex guards that state, and its condition variable lets feed or
 * failNextRead wake a read that is waiting.
 */
#pragma once

#include "com/link/LinkDeviceInterface.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dvxtest {

// An adapter in memory. Reads on the infrared and Bluetooth channels wait up to their time-out for
// bytes the test feeds (like the adapter, they cannot be cut short); writes are recorded.
class FakeLinkDevice : public LinkDeviceInterface {
public:
    using Bytes = std::vector<std::uint8_t>;

    // These fields are read by the getters without taking the mutex, unlike the state kept below.
    std::uint64_t cpunumber = 0x1122334455667788ULL;
    std::uint32_t firmware = 12;
    std::uint32_t hardware = 2;
    std::string storedName;
    // When set, getName throws usblink_error. failWrite makes a write on any channel throw
    // usblink_transmit_error before anything is recorded.
    bool failGetName = false;
    bool failWrite = false;

    // Test side.
    void feed(const Bytes& bytes) {
        // Each fed vector stays a separate chunk: one read returns at most one chunk, cut to the
        // reader's length.
        std::lock_guard lock(mutex);
        incoming.push_back(bytes);
        cond.notify_all();
    }
    // The next read throws even if chunks are queued, because the flag is checked before the
    // queue. The flag is then cleared, and the queued chunks stay for later reads.
    void failNextRead() {
        std::lock_guard lock(mutex);
        readFailure = true;
        cond.notify_all();
    }
    void setBluetoothConnected(bool on) {
        std::lock_guard lock(mutex);
        btConnected = on;
    }
    std::vector<Bytes> written() {
        std::lock_guard lock(mutex);
        return writes;
    }
    std::vector<unsigned> irRates() {
        std::lock_guard lock(mutex);
        return baudIr;
    }
    // Counts calls to connect; disconnect does not lower it.
    int connects() {
        std::lock_guard lock(mutex);
        return connectCount;
    }

    // Adapter side.
    void connect() override {
        std::lock_guard lock(mutex);
        connected = true;
        ++connectCount;
    }
    void disconnect() override {
        std::lock_guard lock(mutex);
        connected = false;
    }
    bool isConnected() override {
        std::lock_guard lock(mutex);
        return connected;
    }
    std::uint64_t getCpunumber() override { return cpunumber; }
    std::uint32_t getFirmwareVersion() override { return firmware; }
    std::uint32_t getHardwareType() override { return hardware; }
    std::string getName() override {
        if (failGetName) {
            throw usblink_error("unable to read name (0)");
        }
        return storedName;
    }
    // Unlike the other adapter state, the name is stored without the mutex.
    void setName(const std::string& name) override { storedName = name; }
    std::uint32_t writeIr(const Bytes* data) override { return write(data); }
    std::uint32_t writeBt(const Bytes* data) override { return write(data); }
    std::uint32_t writeRS485(const Bytes* data) override { return write(data); }
    std::uint32_t readIr(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) override {
        return read(buffer, length, timeoutMs);
    }
    std::uint32_t readBt(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) override {
        return read(buffer, length, timeoutMs);
    }
    std::uint32_t readRS485(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) override {
        return read(buffer, length, timeoutMs);
    }
    // These settings are accepted and ignored; only infrared baud codes are recorded, through
    // setBaudIr.
    void setLedIr(unsigned) override {}
    void setLedBt(unsigned) override {}
    void setBuzzer(unsigned) override {}
    void setBaudIr(unsigned code) override {
        std::lock_guard lock(mutex);
        baudIr.push_back(code);
    }
    void setBaudRS485(unsigned) override {}
    bool isBluetoothConnected() override {
        std::lock_guard lock(mutex);
        return btConnected;
    }
    void resetBluetooth() override {}
    void disconnectBluetooth() override {}

private:
    // Copies the whole buffer into the log and reports its full size as sent.
    std::uint32_t write(const Bytes* data) {
        std::lock_guard lock(mutex);
        if (failWrite) {
            throw usblink_transmit_error("unable to send data over ir (-3)");
        }
        writes.push_back(*data);
        return static_cast<std::uint32_t>(data->size());
    }

    // Waits up to timeoutMs for a chunk or a pending failure. The predicate guards against
    // spurious wake-ups, and a time-out of 0 checks only once. With a 10-byte chunk and a length
    // of 4, the read returns 4 bytes and the other 6 are lost.
    std::uint32_t read(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
        std::unique_lock lock(mutex);
        cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return !incoming.empty() || readFailure; });
        if (readFailure) {
            readFailure = false;
            throw usblink_transmit_error("unable to receive data over ir (-3)");
        }
        if (incoming.empty()) {
            throw usblink_timeout_error("timeout while reading");
        }
        Bytes chunk = std::move(incoming.front());
        incoming.pop_front();
        const std::size_t n = std::min<std::size_t>(chunk.size(), length);
        std::memcpy(buffer, chunk.data(), n);
        return static_cast<std::uint32_t>(n);
    }

    std::mutex mutex;
    std::condition_variable cond;
    std::deque<Bytes> incoming;
    std::vector<Bytes> writes;
    std::vector<unsigned> baudIr;
    bool readFailure = false;
    bool connected = false;
    // Bluetooth reports connected until setBluetoothConnected(false).
    bool btConnected = true;
    int connectCount = 0;
};

} // namespace dvxtest
