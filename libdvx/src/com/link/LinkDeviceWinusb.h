#pragma once

#include "LinkDeviceInterface.h"

#include <link.h>

// Adapter access over the link library's C functions, one call per operation; failures become
// usblink_error exceptions. The destructor releases nothing: the owner disconnects first.
class LinkDeviceWinusb : public LinkDeviceInterface {
public:
    explicit LinkDeviceWinusb(std::uint64_t cpunumber);

    void connect() override;
    void disconnect() override;
    bool isConnected() override;
    std::uint64_t getCpunumber() override;
    std::uint32_t getFirmwareVersion() override;
    std::uint32_t getHardwareType() override;
    std::string getName() override;
    void setName(const std::string& name) override;
    std::uint32_t writeIr(const std::vector<std::uint8_t>* data) override;
    std::uint32_t readIr(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) override;
    std::uint32_t writeBt(const std::vector<std::uint8_t>* data) override;
    std::uint32_t readBt(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) override;
    std::uint32_t writeRS485(const std::vector<std::uint8_t>* data) override;
    std::uint32_t readRS485(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) override;
    void setLedIr(unsigned mode) override;
    void setLedBt(unsigned mode) override;
    void setBuzzer(unsigned mode) override;
    void setBaudIr(unsigned rateCode) override;
    void setBaudRS485(unsigned rateCode) override;
    bool isBluetoothConnected() override;
    void resetBluetooth() override;
    void disconnectBluetooth() override;

    // Given to the link library with a LinkDeviceWinusb or LinkFinderWinusb as context. Failures are
    // taken from the results, so it only insists on a context.
    static void error_callback(void* ctx, std::int32_t code);

private:
    using WriteFn = std::int32_t (*)(link_handle_t*, const void*, std::int32_t);
    using ReadFn = std::int32_t (*)(link_handle_t*, void*, std::int32_t, std::int32_t);

    void checkConnected() const;
    std::uint32_t writeChannel(WriteFn fn, const std::vector<std::uint8_t>* data, const char* channel);
    std::uint32_t readChannel(ReadFn fn, std::uint8_t* buffer, unsigned length, unsigned timeoutMs,
                              const char* channel);

    link_handle_t* handle = nullptr;
    std::uint64_t cpunumber;
};
