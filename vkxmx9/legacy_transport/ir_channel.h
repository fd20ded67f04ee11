#pragma once
// The media a TIrPort can run its exchanges over: one channel class per kind of port (serial port, FTDI
// infrared adapter or USB converter, infrared channel of a link adapter) behind one interface. A channel
// opens and closes its medium and moves the bytes of an attempt; the request/reply exchange itself (framing,
// attempts, reply checks, frame log) is the port's and is the same over every channel.
#include "transport_host.h"
#include "uebertragungsfehler.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

// The port's settings as a channel opens its medium with them.
struct IrPortSettings {
    const std::string& port;
    const std::string& baud;
    const std::string& dataBits;
    const std::string& parity;
    const std::string& stopBits;
    bool bySerialNumber;
    bool stopOnError;
    // Serial writes may take this long per byte plus the constant (both 0: a limit from the line speed).
    std::uint32_t writeTimeoutPerByte;
    std::uint32_t writeTimeoutConstant;
};

// What a channel may do within one running exchange.
class IrExchange {
public:
    virtual ~IrExchange() = default;
    // Lets window events run; raises the transfer error when such an event closed or re-opened the port.
    virtual void pump() = 0;
    // Waits, with the same check as pump().
    virtual void pause(int ms) = 0;
    // Ends the exchange with this transfer error.
    [[noreturn]] virtual void fail(const std::string& message) = 0;
    // True when the port was opened or closed since the exchange began.
    virtual bool portChanged() const = 0;
    virtual int attempts() const = 0;
    // The wait for the first bytes of a reply, in ms.
    virtual int replyWaitMs() const = 0;
    // The port's settings as they stand now, and its open state.
    virtual IrPortSettings settings() const = 0;
    virtual bool& portOpen() = 0;
};

// Where the reply bytes of one attempt come from: waits for a count of bytes and hands them over.
class IrReader {
public:
    virtual ~IrReader() = default;
    enum Stage { Head = 6, Body = 7, ErrorBytes = 8 };
    // True when `count` bytes are there before the deadline.
    virtual bool waitFor(std::size_t count, std::int64_t deadline, Stage stage) = 0;
    virtual std::string take(std::size_t count, Stage stage) = 0;
};

class IrChannel {
public:
    virtual ~IrChannel() = default;

    // Opens (true) or closes (false) the medium. `opened` is the port's open state: the channel sets it
    // where its own state decides it, and leaves it alone otherwise.
    virtual void initialise(bool open, const IrPortSettings& settings, bool& opened) = 0;

    // The steps of one exchange, in the order the port calls them.
    // The name of the exchange in the diagnostic log; empty for a channel that writes none.
    virtual std::string diagnosticName() const { return {}; }
    // Raises when there is nothing to send through.
    virtual void checkReady(IrExchange& ex) = 0;
    // Before the first attempt and before each attempt (before a late reply is waited out).
    virtual void beforeExchange(IrExchange&) {}
    virtual void beforeAttempt(IrExchange&) {}
    // Sends a frame; raises when it could not go out.
    virtual void send(IrExchange& ex, const std::string& frame) = 0;
    // After the frame went out and into the frame log, before the reply is read.
    virtual void afterSend(IrExchange&, std::uint8_t /*command*/) {}
    virtual std::unique_ptr<IrReader> reader(IrExchange& ex) = 0;
    // How long the error bytes of a device's error reply may take, in ms.
    virtual int errorBytesWaitMs() const = 0;
    // After a reply was read (accepted or not); `deviceError` when the device answered with an error.
    virtual void afterAttempt(IrExchange& ex, bool accepted, bool deviceError) = 0;
    // After the last attempt failed, before the failure is reported.
    virtual void afterFailure() {}
    // Takes away what waits on the receive side, or waits a moment for something to arrive: true when
    // bytes were taken. `leftMs` is how long the line must still stay quiet.
    virtual bool drainStale(IrExchange& ex, std::int64_t leftMs) = 0;
};

namespace irchannel {

inline bool startsWithUpper(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

// A setting text as a whole number; anything else raises EConvertError.
template <class T> T parseNumber(const std::string& text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw EConvertError("'" + text + "' ist kein gültiger ganzzahliger Wert");
    return value;
}

// Entry and exit lines of an operation in the diagnostic log.
class DiagScope {
public:
    DiagScope(TransportHost& host, std::string line) : host_(host), line_(std::move(line)) { write(); }
    ~DiagScope() { write(); }
    DiagScope(const DiagScope&) = delete;
    DiagScope& operator=(const DiagScope&) = delete;

private:
    void write() {
        if (host_.diagnosticsOn())
            host_.diagnostic(line_);
    }
    TransportHost& host_;
    std::string line_;
};

inline void diag(TransportHost& host, const std::string& line) {
    if (host.diagnosticsOn())
        host.diagnostic(line);
}

} // namespace irchannel
