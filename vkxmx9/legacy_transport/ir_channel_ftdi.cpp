/*
 * Drives an FTDI adapter through an FtdiBackend as the medium of an IrPort exchange. initialise
 * finds the device by serial number or description, opens it by the port name and, for infrared
 * adapters with an encoder, first sends a speed code at 9600 baud before setting the real line
 * speed. handle_ is the state the methods share: zero means there is nothing to send through, and
 * close() resets it. During an exchange, send may reopen a vanished device, afterSend reads back
 * the echo of self-hearing adapters using written_, and the Reader polls the driver's receive
 * queue until a byte count or deadline is reached.
 */
#include "ir_channel_ftdi.h"

#include "irframe.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Each character of the description is upper-cased before it is compared, so the match ignores the
// description's case but not the prefix's.
bool isAbgleich(const std::string& description) {
    return irchannel::startsWithUpper(description, ftdi_adapter::kAbgleichPrefix);
}

// Infrared adapters whose encoder must be told the line speed.
bool needsEncoder(const std::string& description) {
    return description == ftdi_adapter::kIrAdapter10 || description == ftdi_adapter::kIrAdapter11 ||
           isAbgleich(description) || description == ftdi_adapter::kTolbekAdapter11;
}

// Adapters that hear their own transmission; decided by the port name.
bool removesEcho(const std::string& port) {
    return port == ftdi_adapter::kIrAdapter11 || port == ftdi_adapter::kTolbekAdapter11 || isAbgleich(port);
}

// Speed code of the infrared encoder per line speed.
std::optional<std::uint8_t> encoderCode(const std::string& baud) {
    // The lookup is by exact text: "09600" or "9600 " finds no entry. 115200 and 230400 share one
    // code.
    static const std::pair<const char*, std::uint8_t> table[] = {
        {"1200", 0x1C},  {"2400", 0x1A},  {"4800", 0x18},   {"9600", 0x16},   {"19200", 0x13},
        {"38400", 0x12}, {"57600", 0x11}, {"115200", 0x10}, {"230400", 0x10},
    };
    for (const auto& [text, code] : table)
        if (baud == text)
            return code;
    return std::nullopt;
}

} // namespace

bool FtdiIrChannel::listedDescription(const std::string& description) {
    return needsEncoder(description) || description == ftdi_adapter::kUsbConverter;
}

bool FtdiIrChannel::automaticDescription(const std::string& description) {
    return description == ftdi_adapter::kIrAdapter10 || description == ftdi_adapter::kIrAdapter11 ||
           description == ftdi_adapter::kTolbekAdapter11;
}

// Without a backend of its own, the channel takes one function-local static backend, created on
// the first call and shared by every such channel.
FtdiBackend& FtdiIrChannel::backend() {
    if (!backend_) {
        static std::shared_ptr<FtdiBackend> shared = makeLibFtdiBackend();
        backend_ = shared;
    }
    return *backend_;
}

void FtdiIrChannel::close() {
    // Resetting to zero makes a second close, for example the destructor's after
    // initialise(false), a no-op.
    if (handle_ != 0) {
        backend().close(handle_);
        handle_ = 0;
    }
}

void FtdiIrChannel::initialise(bool open, const IrPortSettings& settings, bool& opened) {
    // The scope writes the same line on entry and again on leaving, also when an exception leaves.
    const irchannel::DiagScope scope(host_, "TIRPort/" + settings.port + ": InitialUSB");
    try {
        diag("/InitialUSB: Status: Start");
        if (!open) {
            diag("/InitialUSB: Status Begin Close");
            // The handle is released even when the device is gone, so a new open can take it again.
            close();
            opened = false;
            diag("/InitialUSB: Status End Close");
            return;
        }
        diag("/InitialUSB: Status InitialisierenOn");
        // An earlier handle is released and opened cleared first, so every return below that does
        // not reach opened = true leaves the port closed.
        close();
        opened = false;
        auto& d = backend();
        std::uint32_t count = 0;
        int status = d.deviceCount(count);
        // A successful count of zero means no device is attached. The message wording follows how
        // the port is named.
        if (status == ftdi_status::kOk && count == 0) {
            throw EUebertragungsfehler(settings.bySerialNumber
                                           ? "Device mit der SerienNr: \"" + settings.port + "\" not found"
                                           : "9Device: \"" + settings.port + "\" not found");
        }
        if (status >= 1 && status <= 17)
            throw EUebertragungsfehler(ftdi_status::name(status));
        std::string description;
        // With a serial number, the description is fetched by the matching index. Otherwise the
        // matching description is kept. When nothing matches, description stays empty.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string text;
            if (settings.bySerialNumber) {
                if (d.serialNumber(i, text) == ftdi_status::kOk && text == settings.port) {
                    d.description(i, description);
                    break;
                }
            } else if (d.description(i, text) == ftdi_status::kOk && text == settings.port) {
                description = text;
                break;
            }
        }
        diag("/InitialUSB: Status Begin FT_OpenEx");
        diag(settings.bySerialNumber ? "/InitialUSB: Status FPort_by_SerialNr"
                                     : "/InitialUSB: Status not FPort_by_SerialNr");
        FtdiHandle handle = 0;
        status = d.open(settings.port, settings.bySerialNumber, handle);
        diag("/InitialUSB: Status End FT_OpenEx");
        if (status >= 1 && status <= 17)
            throw EUebertragungsfehler(ftdi_status::name(status));
        // A status that is neither OK nor 1 to 17 returns with handle_ still 0, so checkReady
        // fails the next exchange.
        if (status != ftdi_status::kOk) {
            diag("/InitialUSB: Status FT_OpenEx NOT OK");
            return;
        }
        handle_ = handle;
        diag("/InitialUSB: Status FT_OpenEx OK");
        // The encoder setup runs at a fixed 9600 8N1 without flow control. It toggles DTR, drops
        // RTS, writes the one speed-code byte, then raises RTS, with 100 ms between steps.
        if (needsEncoder(description)) {
            diag("/InitialUSB: Status Begin Init TOIM");
            d.setBaudRate(handle, 9600);
            d.setDataCharacteristics8N1(handle);
            d.setFlowControlNone(handle);
            host_.sleepMs(100);
            d.setDtr(handle, false);
            host_.sleepMs(100);
            d.setDtr(handle, true);
            host_.sleepMs(100);
            d.setRts(handle, false);
            host_.sleepMs(100);
            const auto code = encoderCode(settings.baud);
            // For an unlisted speed such as "300", a message is shown and the device is closed.
            // opened stays false and nothing is raised.
            if (!code) {
                host_.showMessage("Baudrate für IR-Adapter nicht erlaubt");
                close(); // the device is not left held by a port that is not open
                return;
            }
            std::uint32_t written = 0;
            if (d.write(handle, std::string(1, static_cast<char>(*code)), written) != ftdi_status::kOk ||
                written != 1) {
                host_.showMessage("Fehler");
                close();
                return;
            }
            host_.sleepMs(100);
            d.setRts(handle, true);
            host_.sleepMs(100);
            diag("/InitialUSB: Status End Init TOIM");
        }
        diag("/InitialUSB: Status Begin Init FTDI");
        std::uint32_t baud = 0;
        // A speed text such as "9600 " raises EConvertError. The device is closed first so it is
        // not left held.
        try {
            baud = irchannel::parseNumber<std::uint32_t>(settings.baud);
        } catch (...) {
            close();
            throw;
        }
        d.setBaudRate(handle, baud);
        d.setDataCharacteristics8N1(handle);
        d.setFlowControlNone(handle);
        d.setRts(handle, true);
        d.setTimeouts(handle, 0, 0);
        // opened is set before the latency timer and purges, whose results are not checked.
        opened = true;
        d.setLatencyTimer(handle, 2);
        d.purgeTransmit(handle);
        d.purgeReceive(handle);
        diag("/InitialUSB: Status End Init FTDI");
        diag("/InitialUSB: Status End without exception");
    } catch (...) {
        diag("Exception in InitialUSB");
        throw;
    }
}

// handle_ is 0 when the port was never opened, was closed, or the open did not complete.
void FtdiIrChannel::checkReady(IrExchange& ex) {
    // Never opened, closed, or the open did not complete: nothing to send through.
    if (handle_ == 0)
        ex.fail(irframe::kUebertragungsfehler);
}

// Reads exactly the queued count and drops it. Returns false when the queue query fails or the
// queue is empty.
bool FtdiIrChannel::discardQueued() {
    std::uint32_t queued = 0;
    if (backend().queueStatus(handle_, queued) != ftdi_status::kOk || queued == 0)
        return false;
    std::string stale;
    backend().read(handle_, queued, stale);
    return true;
}

void FtdiIrChannel::purge() {
    backend().purgeTransmit(handle_);
    backend().purgeReceive(handle_);
}

void FtdiIrChannel::beforeAttempt(IrExchange&) {
    discardQueued();
}

void FtdiIrChannel::send(IrExchange& ex, const std::string& frame) {
    const IrPortSettings settings = ex.settings();
    std::uint32_t queued = 0;
    // A failed queue query is taken as the device being gone. The reopen passes the exchange's
    // open state so initialise updates it.
    if (backend().queueStatus(handle_, queued) != ftdi_status::kOk) {
        // The device went away: open it again by its name.
        diag("ReInitialUSB");
        close();
        initialise(true, settings, ex.portOpen());
        if (handle_ == 0 || ex.portChanged())
            ex.fail("9Device: \"" + settings.port + "\" not found");
    }
    // written_ is reset before the write so afterSend waits for exactly as many echo bytes as the
    // driver reports written, for example 12 for a fully written 12-byte frame.
    written_ = 0;
    const int status = backend().write(handle_, frame, written_);
    diag("FT_Write: " + std::to_string(status));
    if (status != ftdi_status::kOk)
        ex.fail("Fehler beim senden über \"" + settings.port + "\"! Fehlercode: " + std::to_string(status));
}

void FtdiIrChannel::afterSend(IrExchange& ex, std::uint8_t command) {
    diag(" SEND-> Kommando=" + std::to_string(command));
    // For self-hearing adapters the echoed frame is awaited within replyWaitMs and read away, so
    // the reply reader starts at the device's answer.
    if (removesEcho(ex.settings().port)) {
        if (!reader(ex)->waitFor(written_, host_.nowMs() + ex.replyWaitMs(), IrReader::Head))
            ex.fail(irframe::kUebertragungsfehler);
        std::string echo;
        backend().read(handle_, written_, echo);
        diag("Status End Delete Echo");
    }
}

class FtdiIrChannel::Reader final : public IrReader {
public:
    Reader(FtdiIrChannel& channel, IrExchange& ex) : channel_(channel), ex_(ex) {}
    // A failed queue query counts as nothing queued, so a vanished device waits out the deadline
    // and returns false. pause(1) lets events run and raises if the port changed.
    bool waitFor(std::size_t count, std::int64_t deadline, Stage) override {
        for (;;) {
            std::uint32_t queued = 0;
            if (channel_.backend().queueStatus(channel_.handle_, queued) != ftdi_status::kOk)
                queued = 0;
            if (queued >= count)
                return true;
            if (channel_.host_.nowMs() >= deadline)
                return false;
            ex_.pause(1);
        }
    }
    // Reads at most what is queued, so fewer than count bytes can come back. The stage number
    // leads the message: Body gives "7Device: ...".
    std::string take(std::size_t count, Stage stage) override {
        std::uint32_t queued = 0;
        if (channel_.backend().queueStatus(channel_.handle_, queued) != ftdi_status::kOk)
            ex_.fail(std::to_string(static_cast<int>(stage)) + "Device: \"" + ex_.settings().port +
                     "\" not found");
        std::string bytes;
        channel_.backend().read(channel_.handle_,
                                static_cast<std::uint32_t>(std::min<std::size_t>(count, queued)), bytes);
        return bytes;
    }

private:
    FtdiIrChannel& channel_;
    IrExchange& ex_;
};

std::unique_ptr<IrReader> FtdiIrChannel::reader(IrExchange& ex) {
    return std::make_unique<Reader>(*this, ex);
}

// A rejected device-error reply waits 100 plus 200 ms in total, then both driver buffers are
// purged.
void FtdiIrChannel::afterAttempt(IrExchange& ex, bool accepted, bool deviceError) {
    if (deviceError)
        ex.pause(100);
    if (!accepted) {
        ex.pause(200);
        purge();
    }
}

void FtdiIrChannel::afterFailure() {
    purge();
}

// leftMs is not used. Each call either drops what is queued or pauses 1 ms.
bool FtdiIrChannel::drainStale(IrExchange& ex, std::int64_t) {
    if (discardQueued())
        return true;
    ex.pause(1);
    return false;
}
