/*
 * Runs exchanges over the infrared channel of a TVKX_LINK adapter. initialise connects a fresh
 * adapter object by the number after the port's first five characters and sets the speed when it
 * is known. Only then does it move the object into link_, which is null while closed. The Reader
 * gathers everything Read_IR returns and hands it out from a moving offset, so bytes beyond one
 * take stay for the next take of the same attempt.
 */
#include "ir_channel_link.h"

#include "irframe.h"

#include <algorithm>
#include <optional>

namespace {

// Speeds other than these five make initialise skip SetBaudrate.
std::optional<link_ir_baudrate_t> linkSpeed(const std::string& baud) {
    if (baud == "9600")
        return IR_BAUD_R593_9K6;
    if (baud == "19200")
        return IR_BAUD_19K2;
    if (baud == "38400")
        return IR_BAUD_R593_38K4;
    if (baud == "57600")
        return IR_BAUD_R593_57K6;
    if (baud == "115200")
        return IR_BAUD_R593_115K2;
    return std::nullopt;
}

} // namespace

LinkIrChannel::~LinkIrChannel() {
    if (link_)
        link_->Disconnect();
}

void LinkIrChannel::initialise(bool open, const IrPortSettings& settings, bool& opened) {
    if (!open) {
        if (link_) {
            opened = false;
            link_->Disconnect();
            link_.reset();
        }
        return;
    }
    // An open while already connected keeps the existing connection untouched.
    if (opened && link_ && link_->connected())
        return;
    // For "LINK_42" the digits are "42". A port of exactly "LINK_" gives empty digits, and
    // parseNumber raises EConvertError.
    const std::string digits = settings.port.substr(5);
    const auto id = irchannel::parseNumber<std::uint64_t>(digits);
    auto link = std::make_unique<TVKX_LINK>(host_);
    link->GetAvailableDevices();
    if (!link->Connect(id)) {
        // The unconnected object is released: a later exchange then fails cleanly instead of using it.
        host_.showMessage("ERROR LINK Connect " + digits);
        opened = false;
        return;
    }
    if (const auto speed = linkSpeed(settings.baud))
        link->SetBaudrate(*speed); // a failure raises and releases the connection with `link`
    int bytesRead = 0;
    // This first read's bytes are discarded before the link becomes the channel's.
    link->Read_IR(bytesRead);
    link_ = std::move(link);
    opened = true;
}

void LinkIrChannel::checkReady(IrExchange& ex) {
    if (!link_ || !link_->connected())
        ex.fail(irframe::kUebertragungsfehler);
}

void LinkIrChannel::send(IrExchange& ex, const std::string& frame) {
    const int written = link_->Write_IR(frame);
    if (written != static_cast<int>(frame.size()))
        ex.fail("Fehler beim senden über \"" + ex.settings().port +
                "\"! Fehlercode: " + std::to_string(written));
}

void LinkIrChannel::afterSend(IrExchange&, std::uint8_t command) {
    irchannel::diag(host_, " SEND-> Kommando=" + std::to_string(command));
}

// Collects what the adapter's reads deliver; one per attempt.
class LinkIrChannel::Reader final : public IrReader {
public:
    Reader(LinkIrChannel& channel) : channel_(channel) {}
    // Reads repeat until enough unused bytes are collected. The deadline is checked only between
    // reads, so a blocking Read_IR can overrun it.
    bool waitFor(std::size_t count, std::int64_t deadline, Stage) override {
        while (collected_.size() - used_ < count) {
            if (channel_.host_.nowMs() >= deadline || !channel_.link_)
                return false;
            int bytesRead = 0;
            collected_ += channel_.link_->Read_IR(bytesRead);
        }
        return true;
    }
    std::string take(std::size_t count, Stage) override {
        // used_ only grows, so bytes already taken are never handed out again by this reader.
        const std::size_t n = std::min(count, collected_.size() - used_);
        std::string bytes = collected_.substr(used_, n);
        used_ += n;
        return bytes;
    }

private:
    LinkIrChannel& channel_;
    std::string collected_;
    std::size_t used_ = 0;
};

std::unique_ptr<IrReader> LinkIrChannel::reader(IrExchange&) {
    return std::make_unique<Reader>(*this);
}

// Both conditions can hold at once, giving 400 ms of pauses and two buffer clears.
void LinkIrChannel::afterAttempt(IrExchange& ex, bool, bool deviceError) {
    if (deviceError) {
        ex.pause(200);
        link_->Clear_BufferIR();
    }
    if (ex.attempts() >= 2) {
        ex.pause(200);
        link_->Clear_BufferIR();
    }
}
