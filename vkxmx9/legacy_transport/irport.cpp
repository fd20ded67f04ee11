/*
 * Drives framed request/reply exchanges over one of three owned channels (link, serial, FTDI),
 * picked by the port name on each call. exchange checks busy state and payload size, builds the
 * frame and hands it to exchangeOver. exchangeOver calls the channel hooks in a fixed order per
 * attempt and lets attemptReply read and check each reply. portGeneration_, bumped by every open
 * or close, lets waits that run window events notice a port that changed under them. lineStale_
 * makes the next attempt quiet the line first, so that a late reply cannot be mistaken for a fresh
 * one.
 */
#include "irport.h"

#include "frame_log.h"
#include "ir_channel_ftdi.h"
#include "ir_channel_link.h"
#include "ir_channel_serial.h"
#include "irframe.h"

#include <AppFolders.h>

#include <algorithm>
#include <cstdio>
#include <optional>

TIrPort::TIrPort(TransportHost& host, std::shared_ptr<FtdiBackend> ftdi)
    : host_(host), serial_(std::make_unique<SerialIrChannel>(host)),
      ftdiChannel_(std::make_unique<FtdiIrChannel>(host, std::move(ftdi))),
      link_(std::make_unique<LinkIrChannel>(host)) {}

TIrPort::~TIrPort() {
    serial_->line().close();
    ftdiChannel_->close();
    link_.reset();
}

void TIrPort::setFtdiBackend(std::shared_ptr<FtdiBackend> ftdi) {
    ftdiChannel_->setBackend(std::move(ftdi));
}

FtdiBackend& TIrPort::ftdi() {
    return ftdiChannel_->backend();
}

TVKX_LINK* TIrPort::FLINK() const {
    return link_->link();
}

void TIrPort::diag(const std::string& line) {
    irchannel::diag(host_, line);
}

std::string TIrPort::ZeitText(const std::tm& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string TIrPort::DatumText(const std::tm& t) {
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900, so one is added to the month and the year is cut
    // to its last two digits.
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, (t.tm_year + 1900) % 100);
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Open and close

IrChannel& TIrPort::channel() {
    // Any value that is neither Link nor Serial falls through to the FTDI channel.
    switch (roadOf(MyPort)) {
    case Road::Link:
        return *link_;
    case Road::Serial:
        return *serial_;
    case Road::Ftdi:
        break;
    }
    return *ftdiChannel_;
}

IrPortSettings TIrPort::settings() const {
    return {MyPort,       MyBaudrate,         MyDatenbits,
            MyParity,     MyStopbits,         FPort_by_SerialNr,
            StoppOnError, FTotalWriteTimeout, FWriteTotalTimeoutConstant};
}

void TIrPort::set_Initialisieren(bool value) {
    // An exchange waiting under this open or close must not go on with the port it started with.
    ++portGeneration_;
    // A port name shorter than four characters, an empty one included, is first passed to
    // automaticChoice. initialise then records through FInitialStatus whether the port is open.
    if (MyPort.size() < 4)
        automaticChoice();
    channel().initialise(value, settings(), FInitialStatus);
}

void TIrPort::ToggleDTR(bool onOff) {
    // DTR and RTS act only on the serial line, and only while the port is open; otherwise the call
    // does nothing.
    if (FInitialStatus && serial_->line().isOpen())
        serial_->line().setDtr(onOff);
}

void TIrPort::ToggleRTS(bool onOff) {
    if (FInitialStatus && serial_->line().isOpen())
        serial_->line().setRts(onOff);
}

void TIrPort::LINKCONNECT(bool status) {
    // The same letter-case rule as the port name's: "link_…" is a link port as much as "LINK_…".
    if (irchannel::startsWithUpper(MyPort, "LINK") && link_->link())
        link_->link()->SetBuzzer(status ? LINK_BUZZER_CONNECT : LINK_BUZZER_FINISH);
}

std::string TIrPort::LeseSoftwareversion() {
    // FKommando stays 28 after this call, so a later set_IOString without a new command sends 28
    // again.
    FKommando = 28;
    set_IOString({});
    return EmpfString;
}

// ---------------------------------------------------------------------------------------------------------
// Exchange

struct TIrPort::Exchange final : IrExchange {
    // Carries the state of one exchange and routes the channel's IrExchange callbacks back to the
    // port. This lets channels wait, fail and mark the port closed (through the portOpen
    // reference) without knowing TIrPort.
    explicit Exchange(TIrPort& p) : port(p) {}
    TIrPort& port;
    std::uint8_t command = 0;
    std::optional<std::size_t> replyLength; // payload length the request asks for, when it fixes one
    std::uint64_t generation = 0;           // the port's open or close the exchange started under
    std::string frame;
    std::string errorText;
    std::optional<FrameLog> log;
    int attemptCount = 0;
    void logLine(const std::string& text) {
        if (log)
            log->line(text);
    }

    void pump() override { port.pump(*this); }
    void pause(int ms) override { port.pause(*this, ms); }
    void fail(const std::string& message) override { port.raise(*this, message); }
    bool portChanged() const override { return port.portGeneration_ != generation; }
    int attempts() const override { return attemptCount; }
    int replyWaitMs() const override { return port.WaitTime; }
    IrPortSettings settings() const override { return port.settings(); }
    bool& portOpen() override { return port.FInitialStatus; }
};

void TIrPort::raise(Exchange& ex, const std::string& message) {
    // lineStale_ is set so that the next attempt or exchange quiets the line first. Only the first
    // message is kept in errorText.
    IOFehler = true;
    lineStale_ = true;
    if (ex.errorText.empty())
        ex.errorText = message;
    throw EUebertragungsfehler(message);
}

std::string TIrPort::frameLogPath() const {
    // Without ProtokollOrdner the log goes into the settings folder, which is created first when
    // needed.
    if (!ProtokollOrdner.empty())
        return ProtokollOrdner + "/" + FrameLog::kFileName;
    AppFolders::ensureSettingsFolder();
    const std::string folder = AppFolders::settingsFolder().toStdString();
    return folder + "/" + FrameLog::kFileName;
}

// Steps R1 to R4; on failure ex.errorText holds the attempt's failure.
TIrPort::Outcome TIrPort::attemptReply(IrReader& reader, Exchange& ex, int errorWaitMs) {
    // The head is the first five reply bytes: start byte, L, address low, address high and
    // command. The deadline is WaitTime from now.
    if (!reader.waitFor(5, host_.nowMs() + WaitTime, IrReader::Head)) {
        ex.errorText = irframe::textPcTimeout();
        ex.logLine("PC Time out");
        return Outcome::HostFailure;
    }
    const std::string head = reader.take(5, IrReader::Head);
    const auto byteAt = [](const std::string& s, std::size_t i) -> std::uint8_t {
        return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
    };
    // take may return fewer bytes than waitFor reported, which counts as a timeout as well.
    if (head.size() < 5) {
        ex.errorText = irframe::textPcTimeout();
        ex.logLine("PC Time out");
        return Outcome::HostFailure;
    }
    // A command byte other than the request's marks a device error frame. The wait result is
    // ignored, missing error bytes read as 0, and an empty text is later replaced by textUnknown
    // in finalFailure.
    if (byteAt(head, 4) != ex.command) {
        reader.waitFor(4, host_.nowMs() + errorWaitMs, IrReader::ErrorBytes);
        const std::string bits = reader.take(4, IrReader::ErrorBytes);
        ex.errorText = irframe::errorFrameText(byteAt(bits, 0), byteAt(bits, 1));
        ex.logLine("ERR:" + ex.errorText);
        return Outcome::DeviceError;
    }
    const std::uint8_t length = byteAt(head, 1);
    EmpfKommando = byteAt(head, 4);
    // Little-endian: bytes 02 01 give address 0x0102 (258). Both fields are set even if the
    // checksum check below fails.
    EmpfAdresse = static_cast<std::uint16_t>(byteAt(head, 2) + 256 * byteAt(head, 3));
    // A length that cannot even cover the head is a corrupted reply; one that differs from what the request
    // asks for answers another request (a late reply to an earlier one), however valid it is otherwise.
    if (length < 5 || (ex.replyLength && length != *ex.replyLength + 5)) {
        ex.errorText = irframe::textChecksum();
        ex.logLine("ERR:PC Fehler in Checksumme");
        return Outcome::HostFailure;
    }
    // The head already held L, the address and the command, so L - 4 bytes remain: the payload
    // plus the checksum. With L = 7 and TimePerChar = 10, that is 3 bytes within 70 ms.
    if (!reader.waitFor(length - 4u, host_.nowMs() + static_cast<std::int64_t>(TimePerChar) * length,
                        IrReader::Body)) {
        ex.errorText = irframe::textBodyTimeout();
        ex.logLine("ERR:Pc Time out. Nicht alle Zeichen angekommen");
        return Outcome::HostFailure;
    }
    const std::string body = reader.take(length - 4u, IrReader::Body);
    if (body.size() < length - 4u) {
        ex.errorText = irframe::textBodyTimeout();
        ex.logLine("ERR:Pc Time out. Nicht alle Zeichen angekommen");
        return Outcome::HostFailure;
    }
    // The last body byte is the checksum. It is recomputed with buildFrame's rule: L plus address
    // bytes plus command plus payload, modulo 256.
    const std::string payload = body.substr(0, length - 5u);
    const std::uint8_t received = byteAt(body, length - 5u);
    const auto computed = static_cast<std::uint8_t>(length + byteAt(head, 2) + byteAt(head, 3) +
                                                    byteAt(head, 4) + irframe::sum8(payload));
    if (computed != received) {
        ex.errorText = irframe::textChecksum();
        ex.logLine("ERR:PC Fehler in Checksumme");
        return Outcome::HostFailure;
    }
    // EmpfString changes only for an accepted reply, so IOString keeps the last good payload after
    // a failure.
    EmpfString = payload;
    if (ex.log)
        ex.log->reply(payload, computed, received);
    return Outcome::Accepted;
}

void TIrPort::finalFailure(Exchange& ex) {
    if (ex.errorText.empty())
        ex.errorText = irframe::textUnknown();
    ex.logLine("ERR:" + ex.errorText);
    IOFehler = true;
    // The message box shows the detailed text only with StoppOnError, but the thrown exception
    // always carries the generic text.
    if (StoppOnError)
        host_.showMessage(ex.errorText);
    throw EUebertragungsfehler(irframe::kUebertragungsfehler);
}

void TIrPort::set_IOString(const std::string& payload) {
    exchange(payload, std::nullopt);
}

void TIrPort::pump(Exchange& ex) {
    host_.processEvents();
    // raise throws out of the channel's wait when a window event opened or closed the port
    // meanwhile.
    if (portGeneration_ != ex.generation)
        raise(ex, irframe::kUebertragungsfehler);
}

void TIrPort::pause(Exchange& ex, int ms) {
    host_.sleepMs(ms);
    if (portGeneration_ != ex.generation)
        raise(ex, irframe::kUebertragungsfehler);
}

namespace {
// A reply starts within the attempt's wait; one that has not come by then may still come this much later.
// The line counts as quiet after this long without a byte; a line that never falls quiet is given up on.
constexpr std::int64_t kQuietLineMs = 500;
constexpr std::int64_t kQuietLineLimitMs = 10 * kQuietLineMs;
} // namespace

void TIrPort::quietLine(Exchange& ex, IrChannel& channel) {
    lineStale_ = false;
    const std::int64_t start = host_.nowMs();
    std::int64_t quietUntil = start + kQuietLineMs;
    for (;;) {
        const std::int64_t now = host_.nowMs();
        if (now >= quietUntil || now - start >= kQuietLineLimitMs)
            return;
        // Each true result from drainStale moves the quiet end 500 ms past now. Bytes trickling in
        // every 300 ms keep extending it until the 5000 ms limit ends the loop.
        if (channel.drainStale(ex, quietUntil - now))
            quietUntil = host_.nowMs() + kQuietLineMs;
    }
}

void TIrPort::exchange(const std::string& payload, std::optional<std::size_t> replyLength) {
    Exchange ex(*this);
    ex.command = FKommando;
    ex.replyLength = replyLength;
    // The generation is taken before any wait, so an open or close during this exchange is seen as
    // a change.
    ex.generation = portGeneration_;
    IOFehler = false;
    // This check comes before Release exists, so rejecting a nested exchange leaves the outer
    // exchange's busy_ set.
    if (busy_) {
        // An exchange started from a window event while another one waits would mix their replies.
        IOFehler = true;
        throw EUebertragungsfehler(irframe::kUebertragungsfehler);
    }
    busy_ = true;
    // Release clears busy_ on every way out of exchange, the throws included.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};

    if (payload.size() > irframe::kMaxPayload) {
        IOFehler = true;
        throw EUebertragungsfehler("Fehler in Länge");
    }
    // Payloads of 228 to 250 bytes only raise a notice and are still sent; above 250 the exchange
    // is refused.
    if (payload.size() > irframe::kNoticePayload)
        host_.showMessage("Fehler in Länge");
    if (ProtokollOn) {
        ex.log.emplace(frameLogPath());
        ex.log->setRequest(ex.command, payload);
    }
    ex.frame = irframe::buildFrame(payload, FGeraeteadresse, ex.command);
    exchangeOver(channel(), ex);
}

void TIrPort::exchangeOver(IrChannel& channel, Exchange& ex) {
    const std::string name = channel.diagnosticName();
    std::optional<irchannel::DiagScope> scope;
    // The diagnostic scope and the attempt lines are written only for channels that give a
    // diagnostic name.
    if (!name.empty())
        scope.emplace(host_, "TIRPort/" + MyPort + ": " + name);
    try {
        channel.checkReady(ex);
        channel.beforeExchange(ex);
        bool ok = false;
        do {
            // Clearing errorText per attempt makes finalFailure report the last attempt's failure.
            ex.errorText.clear();
            channel.beforeAttempt(ex);
            if (lineStale_)
                quietLine(ex, channel);
            ++ex.attemptCount;
            if (!name.empty())
                diag("Status VersuchsCounter: " + std::to_string(ex.attemptCount));
            channel.send(ex, ex.frame);
            if (ex.log)
                ex.log->request(ex.command, ex.frame);
            channel.afterSend(ex, ex.command);
            // The reader is created anew for each attempt and destroyed when the statement ends.
            const Outcome outcome = attemptReply(*channel.reader(ex), ex, channel.errorBytesWaitMs());
            ok = outcome == Outcome::Accepted;
            lineStale_ = !ok;
            channel.afterAttempt(ex, ok, outcome == Outcome::DeviceError);
        } while (!ok && ex.attemptCount < FMaxVersuche);
        if (!ok) {
            channel.afterFailure();
            finalFailure(ex);
        }
    } catch (...) {
        if (!name.empty())
            diag("Exception in " + name);
        throw;
    }
}
