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

bool PtyLine::split(const Bytes& bytes, std::vector<Bytes>& requests) {
    if (complete(bytes)) {
        requests.push_back(bytes);
        return true;
    }
    // Requests written one right after the other (a broadcast, then the next request) reach this side of the
    // pseudo-terminal in one read, without the silence that parts them on a line: each must carry its CRC.
    for (std::size_t end = 4; end + 4 <= bytes.size(); ++end) {
        const Bytes head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        if (!complete(head)) {
            continue;
        }
        std::vector<Bytes> rest;
        if (split(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end()), rest)) {
            requests.push_back(head);
            requests.insert(requests.end(), rest.begin(), rest.end());
            return true;
        }
    }
    return false;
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
                std::vector<Bytes> requests;
                if (split(buffer, requests)) {
                    for (const Bytes& request : requests) {
                        if (baud_ > 0) {
                            // The pseudo-terminal delivers at once; on the line the request ends only after its
                            // last bit, and no device can answer before.
                            std::this_thread::sleep_for(std::chrono::nanoseconds(
                                10'000'000'000LL * static_cast<long long>(request.size()) / baud_));
                        }
                        bus_.receive(request);
                    }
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
    // The answer is handed over whole once its last byte would have left the line: the receiver's frame gap
    // starts when it would on a real line, and a pause of this thread cannot cut the frame in two.
    if (baud_ > 0) {
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(10'000'000'000LL * static_cast<long long>(bytes.size()) / baud_));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    sent_ += bytes.size();
}

} // namespace modbus_sim
