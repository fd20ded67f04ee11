/*
 * Gives the Modbus transmitter an RS485 channel over a pseudo-terminal. The constructor opens the
 * port in raw mode. write pushes a whole frame, looping over partial writes. physConnect starts a
 * reader thread that polls the port and hands each batch of bytes to onRead. physInterrupt and the
 * destructor stop and join that thread before the port is closed.
 */
#pragma once

#include "com/modbus/ModbusPhys.h"

#include <boost/thread/thread.hpp>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace dvxtest {

// An RS485 interface on a serial port for the Modbus tests: the bus simulator sits behind a pseudo-terminal,
// and this channel reads and writes the port in raw mode. Frame assembly is the library's own.
class ModbusPtyPhys : public dvx::com::modbus::ModbusPhys {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal. cfmakeraw turns
    // off echo and byte translation, so frames pass through unchanged.
    explicit ModbusPtyPhys(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            throw std::runtime_error("cannot open " + path);
        }
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    // The reader is joined before close so that it never polls a closed descriptor.
    ~ModbusPtyPhys() override {
        if (reader.joinable()) {
            reader.interrupt();
            reader.join();
        }
        ::close(fd);
    }

    // A write that returns 0 or an error reports ERROR_SEND and drops the rest of the frame.
    void write(std::shared_ptr<dvx::com::modbus::PhysFrame> frame) override {
        std::size_t done = 0;
        while (done < frame->size()) {
            const ssize_t n = ::write(fd, frame->data() + done, frame->size() - done);
            if (n <= 0) {
                getReceiver()->onPhysError(dvx::com::modbus::PhysReceiver::ERROR_SEND);
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

protected:
    // Polls with a 10 ms time-out, so an interrupt request is seen within about 10 ms. Each read
    // of up to 512 bytes goes to onRead as it is, whatever the frame boundaries.
    bool physConnect() override {
        reader = boost::thread([this] {
            unsigned char buffer[512];
            while (!boost::this_thread::interruption_requested()) {
                pollfd pfd{fd, POLLIN, 0};
                if (::poll(&pfd, 1, 10) == 1 && (pfd.revents & POLLIN)) {
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n > 0) {
                        onRead(buffer, static_cast<int>(n));
                    }
                }
            }
        });
        return true;
    }
    // After this join the thread is no longer joinable, so the destructor skips it.
    void physInterrupt() override {
        reader.interrupt();
        if (reader.joinable()) {
            reader.join();
        }
    }

private:
    int fd = -1;
    boost::thread reader;
};

} // namespace dvxtest
