/*
 * Declares the adapter exception hierarchy and the abstract adapter that LinkDevice wraps and
 * LinkDeviceWinusb implements. Callers can catch usblink_error to handle every adapter failure.
 * The interface covers the connection, identity queries, three byte channels (infrared, Bluetooth,
 * RS485), LEDs, buzzer, baud settings and Bluetooth link control.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Failures of a link adapter; every adapter and Bluetooth failure derives from usblink_error.
class usblink_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by LinkDeviceWinusb when the link library returns no handle.
class usblink_connect_error : public usblink_error {
public:
    using usblink_error::usblink_error;
};

// Thrown by LinkDeviceWinusb when a read of nonzero length gets no bytes before its timeout;
// LinkBluetooth turns it into bluetooth_timeout_error.
class usblink_timeout_error : public usblink_error {
public:
    using usblink_error::usblink_error;
};

// Thrown by LinkDeviceWinusb when a channel write or read returns a negative result.
class usblink_transmit_error : public usblink_error {
public:
    using usblink_error::usblink_error;
};

// One link adapter with its infrared, Bluetooth and RS485 channels.
class LinkDeviceInterface {
public:
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() = 0;
    virtual std::uint64_t getCpunumber() = 0;
    virtual std::uint32_t getFirmwareVersion() = 0;
    virtual std::uint32_t getHardwareType() = 0; // 2 = adapter with an RS485 channel
    virtual std::string getName() = 0;
    virtual void setName(const std::string& name) = 0;
    // The write calls return the count their implementation reports. The read calls fill at most
    // length bytes of buffer and wait at most timeoutMs.
    virtual std::uint32_t writeIr(const std::vector<std::uint8_t>* data) = 0;
    virtual std::uint32_t readIr(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) = 0;
    virtual std::uint32_t writeBt(const std::vector<std::uint8_t>* data) = 0;
    virtual std::uint32_t readBt(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) = 0;
    virtual std::uint32_t writeRS485(const std::vector<std::uint8_t>* data) = 0;
    virtual std::uint32_t readRS485(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) = 0;
    virtual void setLedIr(unsigned mode) = 0;
    virtual void setLedBt(unsigned mode) = 0;
    virtual void setBuzzer(unsigned mode) = 0;
    virtual void setBaudIr(unsigned rateCode) = 0;
    virtual void setBaudRS485(unsigned rateCode) = 0;
    virtual bool isBluetoothConnected() = 0;
    virtual void resetBluetooth() = 0;
    virtual void disconnectBluetooth() = 0;
    virtual ~LinkDeviceInterface() = default;
};
