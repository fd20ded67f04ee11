/*
 * Low-level POSIX serial helpers. open() maps a COM-style name to a /dev/ttyS path and opens the
 * device non-blocking, exclusive and in raw 8-bit mode. writeAll() pushes every byte through that
 * non-blocking descriptor, waiting for room when the output buffer is full. Errors come back
 * through the error_code argument as errno values.
 */
#include "SerialPort.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace dvx::com::irbt::serialport {

namespace {
boost::system::error_code lastError() {
    return {errno, boost::system::system_category()};
}
} // namespace

std::string devicePath(const std::string& portName) {
    // "COM1", "com12" ...: the numbered serial ports.
    if (portName.size() >= 4 && portName.size() <= 6 && strncasecmp(portName.c_str(), "COM", 3) == 0 &&
        portName[3] != '0' &&
        std::all_of(portName.begin() + 3, portName.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Example: "COM1" gives /dev/ttyS0 and "com12" gives /dev/ttyS11. "COM0" (leading zero)
        // and "COM1234" (longer than six characters) are not mapped and pass through unchanged,
        // like any other path.
        return "/dev/ttyS" + std::to_string(std::stoi(portName.substr(3)) - 1);
    }
    return portName;
}

int open(const std::string& portName, boost::system::error_code& ec) {
    ec.clear();
    // O_NONBLOCK keeps open from blocking on modem lines, and it is why writeAll must handle
    // EAGAIN. O_NOCTTY keeps the port from becoming the process's controlling terminal.
    const int fd = ::open(devicePath(portName).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ec = lastError();
        return -1;
    }
    termios tio{};
    // TIOCEXCL puts the terminal in exclusive mode, so further opens of the same device fail while
    // this descriptor is open.
    if (::tcgetattr(fd, &tio) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ec = lastError();
        ::close(fd);
        return -1;
    }
    // Clears input translation, break handling and software flow control, so every byte, including
    // 0x00 and 0x11/0x13, arrives as sent.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    // With VMIN 1 and VTIME 0, a blocking read returns as soon as one byte is available.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ec = lastError();
        ::close(fd);
        return -1;
    }
    return fd;
}

void writeAll(int fd, const std::uint8_t* data, std::size_t length, boost::system::error_code& ec) {
    ec.clear();
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        // A partial write advances the offset and retries with the remainder. Example: writing 10
        // bytes with 4 accepted leaves 6 for the next call.
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            ec = lastError();
            return;
        }
        // The port's output buffer is full: wait for room, staying interruptible.
        pollfd pfd{fd, POLLOUT, 0};
        // Waiting at most 100 ms per poll, whether room appeared or not, returns to the write
        // attempt and the interruption point, so an interrupt of the calling boost thread ends the
        // wait within about 100 ms.
        if (::poll(&pfd, 1, 100) < 0 && errno != EINTR) {
            ec = lastError();
            return;
        }
        // Throws boost::thread_interrupted when the calling boost thread has been interrupted,
        // leaving the write incomplete.
        boost::this_thread::interruption_point();
    }
}

} // namespace dvx::com::irbt::serialport
