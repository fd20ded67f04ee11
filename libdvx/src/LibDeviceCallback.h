// Fan-out of one connection's reports to the caller's registered callback records.
#pragma once

#include "com/DeviceComInterface.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

bool operator==(const dvx_com_callback_t& a, const dvx_com_callback_t& b);

// The caller's functions run without any lock of the library held, so they may add or remove records, issue
// commands and close the connection. Adding, removing and closing wait until calls under way on other threads
// have returned, so a removed record is never called after its removal has returned.
class LibDeviceCallback : public DeviceComCallback {
public:
    void addCallback(const dvx_com_callback_t& record);
    void removeCallback(const dvx_com_callback_t& record);

    void onDeviceConnect(uint64_t cpunumber) override;
    void onDeviceDisconnect() override;
    void onDeviceError(unsigned code) override;

    // No caller function starts any more after this; calls under way may still end.
    void shutOff();
    // Waits until no caller function runs on another thread; returns at once when called from inside one.
    void waitForCalls();
    // True when the calling thread is inside one of the caller's functions of this connection.
    bool insideCall();

private:
    template <typename Call>
    void fanOut(Call call);
    void waitForOtherThreads(std::unique_lock<std::mutex>& lock);

    std::mutex mutex;
    std::condition_variable callsEnded;
    std::vector<dvx_com_callback_t> records;
    std::vector<std::thread::id> calling; // one entry per fan-out under way (nested calls included)
    bool shut = false;
};
