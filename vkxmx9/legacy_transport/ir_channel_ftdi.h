#pragma once
// An FTDI adapter as the medium of a TIrPort, named by its description or serial number: an infrared adapter,
// whose encoder is told the line speed when it opens and some of which hear their own transmission, or a USB
// converter, which carries the bytes as they are.
#include "ftdi_backend.h"
#include "ir_channel.h"

class FtdiIrChannel final : public IrChannel {
public:
    FtdiIrChannel(TransportHost& host, std::shared_ptr<FtdiBackend> backend)
        : host_(host), backend_(std::move(backend)) {}
    ~FtdiIrChannel() override { close(); }

    // The driver (the system's when never set); set while closed.
    FtdiBackend& backend();
    void setBackend(std::shared_ptr<FtdiBackend> backend) { backend_ = std::move(backend); }
    // Releases the device, also when it is gone, so a new open can take it again.
    void close();

    // Adapter descriptions the port lists offer, and those an automatic choice takes.
    static bool listedDescription(const std::string& description);
    static bool automaticDescription(const std::string& description);

    void initialise(bool open, const IrPortSettings& settings, bool& opened) override;
    std::string diagnosticName() const override { return "SendeStringUSB"; }
    void checkReady(IrExchange& ex) override;
    void beforeAttempt(IrExchange& ex) override;
    void send(IrExchange& ex, const std::string& frame) override;
    void afterSend(IrExchange& ex, std::uint8_t command) override;
    std::unique_ptr<IrReader> reader(IrExchange& ex) override;
    int errorBytesWaitMs() const override { return 500; }
    void afterAttempt(IrExchange& ex, bool accepted, bool deviceError) override;
    void afterFailure() override;
    bool drainStale(IrExchange& ex, std::int64_t leftMs) override;

private:
    class Reader;
    void diag(const std::string& line) { irchannel::diag(host_, line); }
    // Takes what waits on the receive side; true when there was something.
    bool discardQueued();
    void purge();

    TransportHost& host_;
    std::shared_ptr<FtdiBackend> backend_;
    FtdiHandle handle_ = 0;
    std::uint32_t written_ = 0; // bytes of the last frame sent
};
