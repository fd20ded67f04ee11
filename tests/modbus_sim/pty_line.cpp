#include "pty_line.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace modbus_sim {

namespace {
constexpr int kGarbageGapMs = 30;
constexpr std::size_t kPaceChunk = 8;
} // namespace

PtyLine::PtyLine(Bus& bus, unsigned baud) : bus_(bus), baud_(baud) {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master_, &slaveKeep_, name, &raw, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    path_ = name;
    bus_.setOutput([this](const Bytes& bytes) { send(bytes); });
    thread_ = std::thread([this] { run(); });
}

PtyLine::~PtyLine() {
    stop_ = true;
    thread_.join();
    bus_.setOutput(nullptr);
    ::close(master_);
    ::close(slaveKeep_);
}

bool PtyLine::complete(const Bytes& b) {
    if (b.size() < 4) {
        return false;
    }
    const std::uint16_t wire = static_cast<std::uint16_t>(b[b.size() - 2] << 8 | b.back());
    const std::uint16_t good = Bus::crc(b.data(), b.size() - 2);
    return wire == good || wire == static_cast<std::uint16_t>(~good);
}

void PtyLine::run() {
    Bytes buffer;
    auto last = std::chrono::steady_clock::now();
    while (!stop_) {
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, 5) == 1 && (pfd.revents & POLLIN)) {
            std::uint8_t chunk[512];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) {
                buffer.insert(buffer.end(), chunk, chunk + n);
                last = std::chrono::steady_clock::now();
                if (complete(buffer)) {
                    bus_.receive(buffer);
                    buffer.clear();
                }
                continue;
            }
        }
        if (!buffer.empty() &&
            std::chrono::steady_clock::now() - last > std::chrono::milliseconds(kGarbageGapMs)) {
            bus_.receive(buffer); // recorded, answered by nobody
            buffer.clear();
            ++garbled_;
        }
    }
}

void PtyLine::send(const Bytes& bytes) {
    const auto start = std::chrono::steady_clock::now();
    const double byteNs = baud_ > 0 ? 10.0e9 / baud_ : 0.0;
    for (std::size_t at = 0; at < bytes.size(); at += kPaceChunk) {
        const std::size_t count = std::min(kPaceChunk, bytes.size() - at);
        if (baud_ > 0) {
            // A chunk is on the line once its last bit has been sent.
            std::this_thread::sleep_until(
                start + std::chrono::nanoseconds(static_cast<long long>(byteNs * (at + count))));
        }
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(master_, bytes.data() + at + done, count - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        sent_ += count;
    }
}

} // namespace modbus_sim
