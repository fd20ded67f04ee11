#pragma once

// The device simulator as the peer of one channel of an emulated link adapter, over its pseudo-terminal.

#include "DvxSimulator.h"
#include "emulated_adapter.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace dvxcomtest {

struct LinkDevicePeer {
    LinkDevicePeer(const std::shared_ptr<linkemu::Adapter>& adapter, quint64 cpu,
                   linkemu::Channel channel = linkemu::Ir)
        : sim({"--cpu", std::to_string(cpu)}), adapter(adapter), channel(channel) {
        fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        // As the adapter's serial bridge does, what it received goes to the host once the line is idle.
        adapter->set_flush_ms(8);
        adapter->carry(channel, fd);
    }
    ~LinkDevicePeer() {
        adapter->carry(channel, -1);
        ::close(fd);
    }
    LinkDevicePeer(const LinkDevicePeer&) = delete;
    LinkDevicePeer& operator=(const LinkDevicePeer&) = delete;

    dvxsim::Simulator sim;
    std::shared_ptr<linkemu::Adapter> adapter;
    linkemu::Channel channel;
    int fd = -1;
};

} // namespace dvxcomtest
