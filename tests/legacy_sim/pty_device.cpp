/*
 * Serves a LegacyDevice on the master side of a raw pseudo-terminal from a background thread that
 * the constructor starts and the destructor stops and joins. The thread polls for host bytes and
 * hands each read to receiveTimed under the same mutex that withDevice takes. It then sends every
 * returned reply at 10 bits a byte. lineFreeNs records when the request bytes would have finished
 * arriving on a real line, so a reply never starts before that moment plus its delay, and no
 * further request is read while a reply waits or goes out.
 */
#include "pty_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace legacy_sim {

namespace {

double nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void sleepUntilNs(double t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / 1e9);
    ts.tv_nsec = static_cast<long>(t - static_cast<double>(ts.tv_sec) * 1e9);
    // clock_nanosleep returns the error number instead of setting errno, and with an absolute
    // deadline a sleep broken by a signal can simply be restarted for the same moment.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace

std::string openRawPty(int& master, int& slaveKeep) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slaveKeep < 0 || ::tcgetattr(slaveKeep, &tio) != 0)
        throw std::runtime_error("pseudo-terminal not usable");
    // Raw mode on the slave keeps the line discipline from echoing or translating any byte of the
    // binary frames.
    cfmakeraw(&tio);
    ::tcsetattr(slaveKeep, TCSANOW, &tio);
    return name;
}

PtyDevice::PtyDevice(LegacyDevice& device, unsigned baud) : device_(device), baud_(baud) {
    slavePath_ = openRawPty(master_, slaveKeep_);
    thread_ = std::thread([this] { run(); });
}

PtyDevice::~PtyDevice() {
    stop_ = true;
    thread_.join();
    ::close(slaveKeep_);
    ::close(master_);
}

void PtyDevice::sendPaced(const std::string& bytes, double startNs) {
    const double byteNs = 10.0 * 1e9 / baud_;
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
        // Everything whose time has come goes out in one write.
        const double now = nowNs();
        // Byte k of the reply is due at startNs + k * byteNs, so floor(elapsed / byteNs) + 1 bytes
        // are due; at 9600 baud a byte takes about 1.04 ms, and 2.5 ms after the start three bytes
        // are due.
        std::size_t due = now < startNs ? 0 : static_cast<std::size_t>((now - startNs) / byteNs) + 1;
        due = std::min(due, bytes.size());
        if (due > done) {
            const ssize_t n = ::write(master_, bytes.data() + done, due - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                sent_ += static_cast<std::size_t>(n);
                continue;
            }
            // Any other write error gives up the rest of this reply. After a partial or refused
            // write the sleep below targets a moment that has already passed, so the loop retries
            // at once.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
        sleepUntilNs(startNs + static_cast<double>(done) * byteNs);
    }
}

void PtyDevice::run() {
    double lineFreeNs = 0; // when the request bytes received so far have fully arrived on a real line
    char buffer[512];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms poll timeout lets the loop see stop_, so the destructor's join does not hang
        // on a silent line.
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const double byteNs = 10.0 * 1e9 / baud_;
        // For example, 10 bytes read at 9600 baud move lineFreeNs about 10.4 ms past now, or past
        // its earlier value if that is later.
        lineFreeNs = std::max(lineFreeNs, nowNs()) + static_cast<double>(n) * byteNs;
        std::vector<Outgoing> replies;
        {
            std::lock_guard lock(mutex_);
            replies = device_.receiveTimed(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        for (const auto& reply : replies) {
            // A late device is busy: it reads nothing more until its answer is out.
            const double start = std::max(lineFreeNs, nowNs()) + reply.delayMs * 1e6;
            while (!stop_ && nowNs() < start)
                sleepUntilNs(std::min(start, nowNs() + 20e6));
            sendPaced(reply.bytes, start);
            // The next reply from the same read starts no earlier than the end of this one.
            lineFreeNs = nowNs();
        }
    }
}

} // namespace legacy_sim
