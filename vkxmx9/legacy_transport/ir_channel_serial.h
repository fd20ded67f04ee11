#pragma once
// A serial port as the medium of a TIrPort: a COM port with an infrared head, a USB-serial adapter or a
// pseudo-terminal, named "COMn" or by its device path.
#include "ir_channel.h"
#include "serial_line.h"

class SerialIrChannel final : public IrChannel {
public:
    explicit SerialIrChannel(TransportHost& host) : host_(host) {}

    // Device path of a serial port name: "COMn" is /dev/ttyS(n-1), a name beginning with "/" is itself;
    // empty when the name names no terminal device.
    static std::string devicePath(const std::string& port);

    SerialLine& line() { return line_; }

    void initialise(bool open, const IrPortSettings& settings, bool& opened) override;
    void checkReady(IrExchange& ex) override;
    void beforeExchange(IrExchange& ex) override;
    void beforeAttempt(IrExchange& ex) override;
    void send(IrExchange& ex, const std::string& frame) override;
    void afterSend(IrExchange& ex, std::uint8_t command) override;
    std::unique_ptr<IrReader> reader(IrExchange& ex) override;
    int errorBytesWaitMs() const override { return 500; }
    void afterAttempt(IrExchange& ex, bool accepted, bool deviceError) override;
    bool drainStale(IrExchange& ex, std::int64_t leftMs) override;

private:
    class Reader;
    std::uint32_t writeTimeout(const IrPortSettings& settings, std::size_t bytes) const;

    TransportHost& host_;
    SerialLine line_;
    std::uint32_t baud_ = 0; // line speed of the open port
};
