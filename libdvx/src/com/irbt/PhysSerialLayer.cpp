/*
 * A serial port used with the settings from serialport::open. connect() opens it and starts the
 * shared receive thread, and does nothing more while the port is already open. physSend writes the
 * frame with its delimiter and reports a failed write as a channel error.
 */
#include "PhysSerialLayer.h"

#include <boost/system/system_error.hpp>

namespace dvx::com::irbt {

PhysSerialLayer::PhysSerialLayer(const std::string& portName) : SerialChannel(portName) {}

bool PhysSerialLayer::connect() {
    if (isOpen()) {
        return true; // already connected
    }
    try {
        openPort();
        startReceiving();
        return true;
    } catch (const boost::system::system_error& e) {
        openFailed(e.code().message());
        return false;
    }
}

void PhysSerialLayer::physSend(std::vector<std::uint8_t>* data) {
    data->push_back(0);
    boost::system::error_code ec;
    if (!write(data->data(), data->size(), ec)) {
        reportChannelError();
    }
}

} // namespace dvx::com::irbt
