/*
 * Wraps one adapter implementation and reads its identity once, when built. The constructor
 * connects, caches CPU number, firmware version, hardware type and name, then disconnects, also
 * when a read throws. The identity getters return the cached values without touching the adapter.
 * The I/O, LED, baud and Bluetooth calls forward unchanged to the wrapped object. setName checks
 * firmware and length first and updates the cache only after the adapter accepted the new name.
 */
#include "LinkDevice.h"

#include <boost/thread/thread.hpp>

namespace {
// Firmware 10 and older keep the default name "Link", and setName on them throws.
constexpr std::uint32_t lastFirmwareWithoutName = 10;
// A name must be shorter than this, so at most 63 characters.
constexpr std::size_t nameBufferSize = 64;
} // namespace

LinkDevice::LinkDevice(std::shared_ptr<LinkDeviceInterface> wrapped) : device(std::move(wrapped)) {
    // If connect itself throws, it does so before the try, so no disconnect is attempted.
    device->connect();
    try {
        cpunumber = device->getCpunumber();
        firmwareVersion = device->getFirmwareVersion();
        hardwareType = device->getHardwareType();
        name = "Link";
        if (firmwareVersion > lastFirmwareWithoutName) {
            std::string stored = device->getName();
            // An empty stored name also keeps "Link".
            if (!stored.empty()) {
                name = std::move(stored);
            }
        }
    } catch (...) {
        // The adapter is closed before the same exception propagates, so a failed construction
        // leaves it disconnected.
        device->disconnect();
        throw;
    }
    device->disconnect();
}

void LinkDevice::connect() {
    device->connect();
}
void LinkDevice::disconnect() {
    device->disconnect();
}
bool LinkDevice::isConnected() {
    return device->isConnected();
}
std::uint64_t LinkDevice::getCpunumber() {
    return cpunumber;
}
std::uint32_t LinkDevice::getFirmwareVersion() {
    return firmwareVersion;
}
std::uint32_t LinkDevice::getHardwareType() {
    return hardwareType;
}
std::string LinkDevice::getName() {
    return name;
}

void LinkDevice::setName(const std::string& newName) {
    if (firmwareVersion <= lastFirmwareWithoutName) {
        throw usblink_error("set name not supported");
    }
    // Example: a 64-character name is rejected and a 63-character one is accepted.
    if (newName.size() >= nameBufferSize) {
        throw usblink_error("name to long");
    }
    device->setName(newName);
    // Cached only after the adapter call returned, so a throwing setName keeps the old name.
    name = newName;
}

std::uint32_t LinkDevice::writeIr(const std::vector<std::uint8_t>* data) {
    return device->writeIr(data);
}
std::uint32_t LinkDevice::readIr(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
    return device->readIr(buffer, length, timeoutMs);
}
std::uint32_t LinkDevice::writeBt(const std::vector<std::uint8_t>* data) {
    return device->writeBt(data);
}
std::uint32_t LinkDevice::readBt(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
    return device->readBt(buffer, length, timeoutMs);
}
std::uint32_t LinkDevice::writeRS485(const std::vector<std::uint8_t>* data) {
    return device->writeRS485(data);
}
std::uint32_t LinkDevice::readRS485(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
    return device->readRS485(buffer, length, timeoutMs);
}
void LinkDevice::setLedIr(unsigned mode) {
    device->setLedIr(mode);
}
void LinkDevice::setLedBt(unsigned mode) {
    device->setLedBt(mode);
}
void LinkDevice::setBuzzer(unsigned mode) {
    device->setBuzzer(mode);
}
void LinkDevice::setBaudIr(unsigned rateCode) {
    device->setBaudIr(rateCode);
}
void LinkDevice::setBaudRS485(unsigned rateCode) {
    device->setBaudRS485(rateCode);
}
bool LinkDevice::isBluetoothConnected() {
    return device->isBluetoothConnected();
}

void LinkDevice::resetBluetooth() {
    device->resetBluetooth();
    boost::this_thread::sleep_for(boost::chrono::milliseconds(3000));
}

void LinkDevice::disconnectBluetooth() {
    device->disconnectBluetooth();
}
