/*
 * Default host for ports given none: messages and warnings go to standard error, time comes from
 * the steady clock, and sleepMs waits in slices of at most 10 ms, pumping events before each check
 * of the time left.
 */
#include "transport_host.h"

#include <chrono>
#include <iostream>
#include <thread>

void TransportHost::showMessage(const std::string& text) {
    std::cerr << text << '\n';
}

void TransportHost::showWarning(const std::string& text) {
    std::cerr << text << '\n';
}

std::int64_t TransportHost::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TransportHost::sleepMs(int ms) {
    const auto end = nowMs() + ms;
    for (;;) {
        processEvents();
        const auto left = end - nowMs();
        if (left <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
    }
}

TransportHost& TransportHost::standard() {
    static TransportHost host;
    return host;
}
