#include "ir_channel_serial.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace {

// Serial writes: the limit when none is set, and the largest limit a setting can give.
constexpr std::uint32_t kDefaultWriteLimitMs = 1000;
constexpr std::uint64_t kMaxWriteLimitMs = 0x7FFFFFFF;

// A device path that names a terminal device: a serial port or USB-serial adapter (/dev/tty*), a
// pseudo-terminal (/dev/pts/*) or udev's stable name of one (/dev/serial/*), without "." or ".." steps that
// could lead out of those places. Nothing else is ever opened as a port.
bool terminalDevicePath(const std::string& path) {
    bool placed = false;
    for (const std::string prefix : {"/dev/tty", "/dev/pts/", "/dev/serial/"})
        placed = placed || (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0);
    if (!placed || path.back() == '/')
        return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string SerialIrChannel::devicePath(const std::string& port) {
    if (!port.empty() && port[0] == '/')
        return terminalDevicePath(port) ? port : std::string();
    if (!irchannel::startsWithUpper(port, "COM"))
        return {};
    const std::string digits = port.substr(3);
    unsigned number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || number == 0 ||
        number > 256)
        return {};
    return "/dev/ttyS" + std::to_string(number - 1);
}

void SerialIrChannel::initialise(bool open, const IrPortSettings& settings, bool& opened) {
    if (!open) {
        if (line_.isOpen()) {
            line_.close();
            opened = false;
        }
        return;
    }
    line_.close();
    opened = false;
    std::string path = devicePath(settings.port);
    if (!path.empty()) {
        // A stable name is a link: where it leads must be a terminal device as well.
        char resolved[PATH_MAX];
        path = ::realpath(path.c_str(), resolved) && terminalDevicePath(resolved) ? std::string(resolved)
                                                                                  : std::string();
    }
    if (path.empty() || !line_.open(path)) {
        if (settings.stopOnError) {
            host_.showMessage("PORT ERROR :" + (path.empty() ? settings.port : line_.errorText()));
            host_.showMessage("Ungültiger oder nicht unterstützter ID !! ");
            host_.showWarning("Port konnte nicht korrekt initialisiert werden !!");
        }
        return;
    }
    bool failed = false;
    std::uint32_t baud = 0;
    int dataBits = 0;
    try {
        baud = irchannel::parseNumber<std::uint32_t>(settings.baud);
        dataBits = irchannel::parseNumber<int>(settings.dataBits);
        baud_ = baud;
    } catch (...) {
        line_.close(); // never leave the device held after a failed open
        throw;
    }
    // Serial lines here carry 5 to 8 data bits.
    if (dataBits < 5 || dataBits > 8) {
        host_.showMessage("Anzahl der Datenbits nicht möglich");
        failed = true;
    }
    const auto namedParity = SerialLine::parityNamed(settings.parity);
    if (!namedParity) {
        host_.showMessage("Parität nicht möglich");
        failed = true;
    }
    const SerialLine::Parity parity = namedParity.value_or(SerialLine::Parity::None);
    // One and a half stop bits exist only with 5 data bits, two only with more.
    const auto namedStopBits = SerialLine::stopBitsNamed(settings.stopBits);
    const SerialLine::StopBits stopBits = namedStopBits.value_or(SerialLine::StopBits::One);
    if (!namedStopBits || (stopBits == SerialLine::StopBits::OneAndHalf && dataBits != 5) ||
        (stopBits == SerialLine::StopBits::Two && dataBits == 5)) {
        host_.showMessage("Anzahl der Stopbits nicht möglich");
        failed = true;
    }
    if (!failed)
        failed = !line_.configure(baud, dataBits, parity, stopBits) || !line_.purgeTransmit() ||
                 !line_.purgeReceive();
    if (failed) {
        if (settings.stopOnError)
            host_.showWarning("Port konnte nicht korrekt initialisiert werden !!");
        line_.close();
        opened = false;
        return;
    }
    opened = true;
}

std::uint32_t SerialIrChannel::writeTimeout(const IrPortSettings& settings, std::size_t bytes) const {
    const std::uint64_t configured =
        std::uint64_t(settings.writeTimeoutPerByte) * bytes + std::uint64_t(settings.writeTimeoutConstant);
    if (configured > 0)
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(configured, kMaxWriteLimitMs));
    // No time-out set: a write still ends, after twice the frame's time on the line and a second more, so
    // that a line that takes nothing (stopped output, flow control held) cannot hang the program.
    const std::uint64_t lineMs = baud_ ? bytes * 10 * 1000 / baud_ + 1 : 0;
    return static_cast<std::uint32_t>(2 * lineMs + kDefaultWriteLimitMs);
}

void SerialIrChannel::checkReady(IrExchange& ex) {
    if (!ex.portOpen() || !line_.isOpen()) {
        // Returning quietly would leave the previous reply looking like this one's.
        if (ex.settings().stopOnError)
            host_.showWarning("Portübergabe nicht in Ordnung\n\rkonnte Zeichenkette nicht senden!!");
        ex.fail("Handle ungültig");
    }
}

void SerialIrChannel::beforeExchange(IrExchange& ex) {
    ex.pump();
}

void SerialIrChannel::beforeAttempt(IrExchange& ex) {
    ex.pump();
    line_.purgeTransmit();
    line_.purgeReceive();
}

void SerialIrChannel::send(IrExchange& ex, const std::string& frame) {
    if (!line_.write(frame, static_cast<int>(writeTimeout(ex.settings(), frame.size()))))
        ex.fail("WriteFileError1");
}

void SerialIrChannel::afterSend(IrExchange& ex, std::uint8_t) {
    // The reply cannot start before the request has left the line.
    const auto sent = host_.nowMs() + ex.replyWaitMs();
    for (;;) {
        const int pending = line_.outputQueued();
        if (pending < 0)
            ex.fail("ClearCommError");
        if (pending == 0 || host_.nowMs() >= sent)
            break;
        ex.pause(1);
    }
}

class SerialIrChannel::Reader final : public IrReader {
public:
    Reader(SerialIrChannel& channel, IrExchange& ex) : channel_(channel), ex_(ex) {}
    bool waitFor(std::size_t count, std::int64_t deadline, Stage stage) override {
        for (;;) {
            const int queued = channel_.line_.inputQueued();
            if (queued < 0)
                ex_.fail(stage == Head ? "WriteFileError2" : "ClearCommError");
            if (static_cast<std::size_t>(queued) >= count)
                return true;
            const auto left = deadline - channel_.host_.nowMs();
            if (left <= 0)
                return false;
            ex_.pump();
            // Sleep until input arrives, then give the rest of a partial reply a moment to come in.
            if (queued == 0)
                channel_.line_.waitReadable(static_cast<int>(std::min<std::int64_t>(left, 10)));
            else
                ex_.pause(1);
        }
    }
    std::string take(std::size_t count, Stage) override {
        std::string bytes;
        if (!channel_.line_.read(count, bytes))
            ex_.fail("ReadFileError");
        return bytes;
    }

private:
    SerialIrChannel& channel_;
    IrExchange& ex_;
};

std::unique_ptr<IrReader> SerialIrChannel::reader(IrExchange& ex) {
    return std::make_unique<Reader>(*this, ex);
}

void SerialIrChannel::afterAttempt(IrExchange& ex, bool accepted, bool deviceError) {
    if (deviceError)
        ex.pause(500);
    if (!accepted)
        ex.pause(200);
}

bool SerialIrChannel::drainStale(IrExchange& ex, std::int64_t leftMs) {
    if (line_.inputQueued() > 0) {
        line_.purgeReceive();
        return true;
    }
    ex.pump();
    line_.waitReadable(static_cast<int>(std::min<std::int64_t>(leftMs, 10)));
    return false;
}
