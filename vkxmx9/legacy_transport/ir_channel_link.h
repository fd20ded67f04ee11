#pragma once
// The infrared channel of a link adapter as the medium of a TIrPort, named "LINK_" and the adapter's
// identity.
#include "ir_channel.h"
#include "vkx_link.h"

class LinkIrChannel final : public IrChannel {
public:
    explicit LinkIrChannel(TransportHost& host) : host_(host) {}
    ~LinkIrChannel() override;

    // The connected adapter; null while closed.
    TVKX_LINK* link() const { return link_.get(); }

    void initialise(bool open, const IrPortSettings& settings, bool& opened) override;
    std::string diagnosticName() const override { return "SendeStringLINK"; }
    void checkReady(IrExchange& ex) override;
    void send(IrExchange& ex, const std::string& frame) override;
    void afterSend(IrExchange& ex, std::uint8_t command) override;
    std::unique_ptr<IrReader> reader(IrExchange& ex) override;
    int errorBytesWaitMs() const override { return 0; }
    void afterAttempt(IrExchange& ex, bool accepted, bool deviceError) override;
    // The adapter's reads block without letting events run, so the adapter stays as it is here.
    bool drainStale(IrExchange&, std::int64_t) override { return link_->Clear_BufferIR() > 0; }

private:
    class Reader;
    TransportHost& host_;
    std::unique_ptr<TVKX_LINK> link_;
};
