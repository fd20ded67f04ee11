#pragma once

#include "LinkDeviceInterface.h"

#include <memory>

// The adapter object the library holds: wraps any adapter implementation and caches its identity,
// firmware version, hardware type and name. A finished LinkDevice is disconnected.
class LinkDevice : public LinkDeviceInterface {
public:
    explicit LinkDevice(std::shared_ptr<LinkDeviceInterface> device);
    ~LinkDevice() override = default;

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
    // Resets the module and then waits 3 s (interruptible) for it to come up again.
    void resetBluetooth() override;
    void disconnectBluetooth() override;

private:
    std::shared_ptr<LinkDeviceInterface> device;
    std::uint32_t firmwareVersion = 0;
    std::uint32_t hardwareType = 0;
    std::uint64_t cpunumber = 0;
    std::string name;
};
