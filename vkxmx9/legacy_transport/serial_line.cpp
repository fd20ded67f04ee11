/*
 * Wraps one termios serial device held as a file descriptor. open accepts only an existing
 * character device that is a terminal, claims it with TIOCEXCL plus a non-blocking flock, and
 * leaves it non-blocking. configure then makes the line raw with the requested speed, byte size,
 * parity and stop bits. write retries partial writes against a monotonic deadline, while read only
 * takes bytes already queued, so callers pair it with waitReadable or inputQueued. Each failure
 * stores an errno-based message in error_ through setError and returns false; fd_ is -1 while
 * closed.
 */
#include "serial_line.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// Maps a numeric rate to its termios constant, with B0 meaning "not offered here", which
// speedSupported and configure both test; 9600 gives B9600, while 14400 has no case and gives B0.
speed_t speedConstant(std::uint32_t baud) {
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 500000:
        return B500000;
    case 576000:
        return B576000;
    case 921600:
        return B921600;
    case 1000000:
        return B1000000;
    default:
        return B0;
    }
}

// CLOCK_MONOTONIC keeps deadlines unaffected by wall-clock changes; 2 s plus 345678901 ns gives
// 2000 + 345 = 2345 ms.
std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

SerialLine::~SerialLine() {
    close();
}

// Reads errno at the moment of the call, so paths that close a descriptor first must save or set
// errno before calling; the fixed false lets both "return setError(...)" and "ok || setError(...)"
// yield false.
bool SerialLine::setError(const char* what) {
    error_ = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool SerialLine::speedSupported(std::uint32_t baud) {
    return speedConstant(baud) != B0;
}

// Exact, case-sensitive comparison against the five texts; anything else, including an empty
// string, gives nullopt.
std::optional<SerialLine::Parity> SerialLine::parityNamed(const std::string& text) {
    static const std::pair<const char*, Parity> names[] = {{"keine", Parity::None},
                                                           {"ungerade", Parity::Odd},
                                                           {"gerade", Parity::Even},
                                                           {"gesetzt", Parity::Mark},
                                                           {"leer", Parity::Space}};
    for (const auto& [name, parity] : names)
        if (text == name)
            return parity;
    return std::nullopt;
}

// Only the comma form is known, so "1.5" gives nullopt just like any other unknown text.
std::optional<SerialLine::StopBits> SerialLine::stopBitsNamed(const std::string& text) {
    if (text == "1")
        return StopBits::One;
    if (text == "1,5")
        return StopBits::OneAndHalf;
    if (text == "2")
        return StopBits::Two;
    return std::nullopt;
}

bool SerialLine::open(const std::string& path) {
    // Closing first releases the previous device and its exclusive claim; a failed open therefore
    // leaves the object closed rather than on the old line.
    close();
    // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK lets later
    // reads and writes return EAGAIN instead of blocking, and without O_CREAT a missing path fails
    // here.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return setError(path.c_str());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
        ::close(fd);
        // ENOTTY is set by hand because fstat and isatty may have succeeded, leaving errno
        // unrelated to the rejection.
        errno = ENOTTY;
        return setError(path.c_str());
    }
    // Not shared: a second open of the same device fails while we hold it.
    if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may overwrite errno, so it is saved first; an EWOULDBLOCK from flock, meaning
        // another holder, is reported as EBUSY.
        const int saved = errno;
        ::close(fd);
        errno = saved == EWOULDBLOCK ? EBUSY : saved;
        return setError(path.c_str());
    }
    // fd_ is assigned only after every check passed, so isOpen stays false on each failure path.
    fd_ = fd;
    error_.clear();
    return true;
}

void SerialLine::close() {
    // Does nothing when already closed, which makes the destructor harmless after an explicit
    // close; the flock lock ends with the descriptor.
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

bool SerialLine::configure(std::uint32_t baud, int dataBits, Parity parity, StopBits stopBits) {
    // Needs an open line: with fd_ at -1 tcgetattr fails and the message starts with "tcgetattr".
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return setError("tcgetattr");
    const speed_t speed = speedConstant(baud);
    // An unsupported rate is refused before tcsetattr, so the device keeps its previous settings.
    if (speed == B0) {
        errno = EINVAL;
        return setError("speed");
    }
    // Everything is set, nothing left as another program had it: raw bytes, modem lines ignored, and no flow
    // control of either kind, which would stop every write of a line whose peer never raises CTS or sends
    // XON.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // CSIZE is cleared before one size is set; any dataBits other than 5, 6 or 7, for example 9 or
    // 0, gives 8 bits.
    tio.c_cflag &= ~CSIZE;
    switch (dataBits) {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    default:
        tio.c_cflag |= CS8;
        break;
    }
    // All parity bits are cleared first so a change such as Odd to Even cannot keep PARODD; Mark
    // and Space add CMSPAR, with PARODD selecting Mark.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        tio.c_cflag |= PARENB;
        break;
    case Parity::Mark:
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case Parity::Space:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    }
    // With 5 data bits a UART sends 1.5 stop bits when two are asked for.
    if (stopBits == StopBits::One)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;
    // VMIN and VTIME of 0 make a read return at once with whatever is queued, matching read's stop
    // on EAGAIN.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // TCSANOW applies the settings at once, without waiting for queued output to drain.
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return setError("tcsetattr");
    return true;
}

// TCOFLUSH drops bytes written but not yet sent; purgeReceive below drops received bytes not yet
// read.
bool SerialLine::purgeTransmit() {
    return ::tcflush(fd_, TCOFLUSH) == 0 || setError("tcflush");
}
bool SerialLine::purgeReceive() {
    return ::tcflush(fd_, TCIFLUSH) == 0 || setError("tcflush");
}

bool SerialLine::write(const std::string& bytes, int timeoutMs) {
    // The deadline is fixed once, so timeoutMs bounds the whole call; with 0 a full first write
    // still succeeds, but any stall fails with ETIMEDOUT.
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN (kernel buffer full), EINTR and a zero-byte write all fall through to the wait;
        // other errors end the call.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return setError("write");
        const auto left = deadline - monotonicMs();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return setError("write");
        }
        // Waits at most 100 ms or the time left, whichever is less (250 ms left waits 100); the
        // poll result is ignored because the next write attempt decides.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left < 100 ? left : 100));
    }
    return true;
}

// FIONREAD gives the count of received unread bytes; -1 signals a failed ioctl, for example on a
// closed line.
int SerialLine::inputQueued() const {
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

int SerialLine::outputQueued() const {
    int n = 0;
    return ::ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

// True also on timeout (poll returns 0) and on EINTR, so true does not promise data; only other
// poll errors give false.
bool SerialLine::waitReadable(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    return r >= 0 || errno == EINTR;
}

bool SerialLine::read(std::size_t count, std::string& bytes) {
    // The string serves as the read buffer and is shrunk to the bytes actually read, so true with
    // fewer than count bytes, even zero, is the normal result when the queue runs dry.
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes.data() + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno == EAGAIN) {
            break;
        } else if (errno != EINTR) {
            // On a hard error bytes still holds what arrived before it.
            bytes.resize(done);
            return setError("read");
        }
    }
    bytes.resize(done);
    return true;
}

bool SerialLine::setDtr(bool on) {
    // TIOCMBIS raises and TIOCMBIC drops the one modem-control bit passed by address.
    int bit = TIOCM_DTR;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || setError("DTR");
}

bool SerialLine::setRts(bool on) {
    int bit = TIOCM_RTS;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || setError("RTS");
}
