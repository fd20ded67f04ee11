/*
 * Implements the adapter through the link library's C functions on a handle that connect opens. A
 * null handle means disconnected. The channel, LED, buzzer, baud and Bluetooth calls check the
 * handle first and throw "not connected" when it is null. Channel traffic goes through
 * writeChannel and readChannel: a negative result becomes usblink_transmit_error, and an empty
 * read becomes usblink_timeout_error. The other calls pass their zero-on-failure results through
 * require, which turns them into usblink_error.
 */
#include "LinkDeviceWinusb.h"

#include <cassert>
#include <cstring>

namespace {

// Turns a false result, such as a zero returned by a link call, into usblink_error with this
// message.
void require(bool ok, const char* message) {
    if (!ok) {
        throw usblink_error(message);
    }
}

} // namespace

std::uint32_t LinkDeviceWinusb::writeChannel(WriteFn fn, const std::vector<std::uint8_t>* data,
                                             const char* channel) {
    checkConnected();
    const std::int32_t result =
        fn(handle, data ? data->data() : nullptr, data ? static_cast<std::int32_t>(data->size()) : 0);
    if (result < 0) {
        throw usblink_transmit_error("unable to send data over " + std::string(channel) + " (" +
                                     std::to_string(result) + ")");
    }
    return static_cast<std::uint32_t>(result);
}

std::uint32_t LinkDeviceWinusb::readChannel(ReadFn fn, std::uint8_t* buffer, unsigned length,
                                            unsigned timeoutMs, const char* channel) {
    checkConnected();
    const std::int32_t result =
        fn(handle, buffer, static_cast<std::int32_t>(length), static_cast<std::int32_t>(timeoutMs));
    // Zero bytes means a timeout only when bytes were asked for; a zero-length read returns 0.
    if (result == 0 && length != 0) {
        throw usblink_timeout_error("timeout while reading");
    }
    if (result < 0) {
        throw usblink_transmit_error("unable to receive data over " + std::string(channel) + " (" +
                                     std::to_string(result) + ")");
    }
    return static_cast<std::uint32_t>(result);
}

LinkDeviceWinusb::LinkDeviceWinusb(std::uint64_t cpunumber) : cpunumber(cpunumber) {}

void LinkDeviceWinusb::error_callback(void* ctx, std::int32_t /*code*/) {
    assert((ctx) && ("Link error callback without object used"));
}

void LinkDeviceWinusb::checkConnected() const {
    if (handle == nullptr) {
        throw usblink_error("not connected");
    }
}

void LinkDeviceWinusb::connect() {
    // Connecting twice reuses the open handle.
    if (handle != nullptr) {
        return;
    }
    // This object is the callback context. The 64-bit number goes in as low half, then high half.
    // Example: 0x0000000100000002 passes 2 and 1.
    handle = link_connect(this, &LinkDeviceWinusb::error_callback, static_cast<std::uint32_t>(cpunumber),
                          static_cast<std::uint32_t>(cpunumber >> 32));
    if (handle == nullptr) {
        throw usblink_connect_error("unable to connect to device");
    }
}

void LinkDeviceWinusb::disconnect() {
    if (handle == nullptr) {
        return;
    }
    // The handle is cleared after closing, so later channel calls throw "not connected" and
    // connect opens a new one.
    link_disconnect(handle);
    handle = nullptr;
}

bool LinkDeviceWinusb::isConnected() {
    return handle != nullptr;
}

std::uint64_t LinkDeviceWinusb::getCpunumber() {
    return cpunumber;
}

std::uint32_t LinkDeviceWinusb::getFirmwareVersion() {
    // A negative value is the library's error code and is put into the message.
    const std::int32_t value = link_get_info(handle, LINK_INFO_FW_VERSION);
    if (value < 0) {
        throw usblink_error("unable to read firmwareVersion (" + std::to_string(value) + ")");
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t LinkDeviceWinusb::getHardwareType() {
    const std::int32_t value = link_get_info(handle, LINK_INFO_HW_TYPE);
    if (value < 0) {
        throw usblink_error("unable to read hardwareType (" + std::to_string(value) + ")");
    }
    return static_cast<std::uint32_t>(value);
}

std::string LinkDeviceWinusb::getName() {
    // The buffer starts zeroed, and strnlen stops at its end even if the library fills every byte.
    char buffer[LINK_NAME_SIZE] = {};
    require(link_get_name(handle, buffer) != 0, "unable to read name (0)");
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void LinkDeviceWinusb::setName(const std::string& name) {
    char buffer[LINK_NAME_SIZE] = {};
    // Copies at most the buffer size. The rest stays zero, so a shorter name ends with a
    // terminator.
    std::memcpy(buffer, name.data(), std::min(name.size(), sizeof buffer));
    require(link_set_name(handle, buffer) != 0, "unable to set name");
}

std::uint32_t LinkDeviceWinusb::writeIr(const std::vector<std::uint8_t>* data) {
    return writeChannel(link_write_ir, data, "ir");
}

std::uint32_t LinkDeviceWinusb::readIr(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
    return readChannel(link_read_ir, buffer, length, timeoutMs, "ir");
}

std::uint32_t LinkDeviceWinusb::writeBt(const std::vector<std::uint8_t>* data) {
    return writeChannel(link_write_bt, data, "bt");
}

std::uint32_t LinkDeviceWinusb::readBt(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
    return readChannel(link_read_bt, buffer, length, timeoutMs, "bt");
}

std::uint32_t LinkDeviceWinusb::writeRS485(const std::vector<std::uint8_t>* data) {
    return writeChannel(link_write_rs485, data, "modbus");
}

std::uint32_t LinkDeviceWinusb::readRS485(std::uint8_t* buffer, unsigned length, unsigned timeoutMs) {
    return readChannel(link_read_rs485, buffer, length, timeoutMs, "modbus");
}

void LinkDeviceWinusb::setLedIr(unsigned mode) {
    checkConnected();
    require(link_set_led(handle, LINK_LED_IR, static_cast<std::int32_t>(mode)) != 0,
            "unable to set led ir mode");
}

void LinkDeviceWinusb::setLedBt(unsigned mode) {
    checkConnected();
    require(link_set_led(handle, LINK_LED_BT, static_cast<std::int32_t>(mode)) != 0,
            "unable to set led bt mode");
}

void LinkDeviceWinusb::setBuzzer(unsigned mode) {
    checkConnected();
    require(link_set_buzzer(handle, static_cast<std::int32_t>(mode)) != 0, "unable to set buzzer mode");
}

void LinkDeviceWinusb::setBaudIr(unsigned rateCode) {
    checkConnected();
    require(link_init_ir(handle, static_cast<std::int32_t>(rateCode)) != 0, "unable to set baud rate");
}

void LinkDeviceWinusb::setBaudRS485(unsigned rateCode) {
    checkConnected();
    require(link_init_rs485(handle, static_cast<std::int32_t>(rateCode)) != 0, "unable to set baud rate");
}

bool LinkDeviceWinusb::isBluetoothConnected() {
    checkConnected();
    // Starts as not connected; only BT_STATUS_CONNECTED yields true, and every other status yields
    // false.
    std::uint32_t status = BT_STATUS_NOTCONNECTED;
    require(link_get_bt_status(handle, &status) != 0, "unable to read bluetooth connected");
    return status == BT_STATUS_CONNECTED;
}

void LinkDeviceWinusb::resetBluetooth() {
    checkConnected();
    require(link_reset_bt(handle) != 0, "unable to reset bluetooth");
}

void LinkDeviceWinusb::disconnectBluetooth() {
    checkConnected();
    require(link_bt_disconnect(handle) != 0, "unable to reset bluetooth");
}
