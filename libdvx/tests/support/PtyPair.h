#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace dvxtest {

// A pseudo-terminal: the channel under test opens the port path, the test plays the peer on the
// master side. The test keeps a descriptor of the port open so its settings can be read back.
class PtyPair {
public:
    PtyPair() {
        char name[256] = {};
        if (::openpty(&masterFd, &portFd, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        path = name;
    }
    ~PtyPair() {
        closeMaster();
        ::close(portFd);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    void closeMaster() {
        if (masterFd >= 0) {
            ::close(masterFd);
            masterFd = -1;
        }
    }

    void write(const std::vector<std::uint8_t>& bytes) const {
        ASSERT_EQ(::write(masterFd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `count` bytes have come or the time is up.
    std::vector<std::uint8_t> read(std::size_t count,
                                   std::chrono::milliseconds limit = std::chrono::seconds(3)) const {
        std::vector<std::uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd pfd{masterFd, POLLIN, 0};
            if (::poll(&pfd, 1, 20) == 1 && (pfd.revents & POLLIN)) {
                std::uint8_t buf[256];
                const ssize_t n = ::read(masterFd, buf, std::min(sizeof buf, count - out.size()));
                if (n > 0) {
                    out.insert(out.end(), buf, buf + n);
                }
            }
        }
        return out;
    }

    termios portSettings() const {
        termios tio{};
        ::tcgetattr(portFd, &tio);
        return tio;
    }

    std::string path;
    int masterFd = -1;
    int portFd = -1;
};

} // namespace dvxtest
