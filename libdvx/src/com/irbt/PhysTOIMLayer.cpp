/*
 * Drives a serial infrared adapter. connect() opens the port at 9600 bit/s and programs the
 * adapter by toggling RTS and DTR and writing a control byte, with 200 ms pauses between the
 * steps. It then switches to 115200 bit/s and starts receiving. The adapter echoes what is sent,
 * so physSend counts the bytes written and received() drops that many incoming bytes before the
 * rest reaches the FrameAssembler. sendMutex ties the count to the write.
 */
#include "PhysTOIMLayer.h"

#include <boost/system/system_error.hpp>

#include <sys/ioctl.h>

namespace dvx::com::irbt {

namespace {
// Five of these pauses make up the roughly one second that connect() takes.
void pause() {
    boost::this_thread::sleep_for(boost::chrono::milliseconds(200));
}
} // namespace

PhysTOIMLayer::PhysTOIMLayer(const std::string& portName) : SerialChannel(portName) {}

void PhysTOIMLayer::setLine(int line, bool on) {
    // Results are not checked: not every port has modem lines (pseudo-terminals have none).
    (void)::ioctl(port().native_handle(), on ? TIOCMBIS : TIOCMBIC, &line);
}

void PhysTOIMLayer::setRts(bool on) {
    setLine(TIOCM_RTS, on);
}
void PhysTOIMLayer::setDtr(bool on) {
    setLine(TIOCM_DTR, on);
}

bool PhysTOIMLayer::connect() {
    if (isOpen()) {
        return true; // already connected
    }
    using boost::asio::serial_port_base;
    try {
        openPort();
        port().set_option(serial_port_base::baud_rate(9600));
        port().set_option(serial_port_base::parity(serial_port_base::parity::none));
        port().set_option(serial_port_base::character_size(8));
        port().set_option(serial_port_base::stop_bits(serial_port_base::stop_bits::one));
        port().set_option(serial_port_base::flow_control(serial_port_base::flow_control::none));
        setRts(true);
        pause();
        setDtr(false);
        pause();
        setDtr(true);
        pause();
        setRts(false);
        pause();
        const std::uint8_t control = 0x10;
        boost::system::error_code ec;
        if (!write(&control, 1, ec)) {
            // Turning a failed write into an exception sends it down the same catch path as an
            // open or option failure, which logs and closes the port.
            throw boost::system::system_error(ec);
        }
        pause();
        setRts(true);
        port().set_option(serial_port_base::baud_rate(115200));
        startReceiving();
        return true;
    } catch (const boost::system::system_error& e) {
        openFailed(e.code().message());
        return false;
    }
}

void PhysTOIMLayer::physSend(std::vector<std::uint8_t>* data) {
    data->push_back(0);
    boost::system::error_code ec;
    {
        // Writing and raising the count under one lock means that an echo arriving during the
        // write waits in received() until the count covers it. Example: a 5-byte frame plus its
        // delimiter adds 6, and the next 6 incoming bytes are dropped.
        boost::lock_guard<boost::mutex> lock(sendMutex);
        if (write(data->data(), data->size(), ec)) {
            // The count rises only after a successful write, so bytes from a failed write are not
            // expected back.
            echoCount += static_cast<std::uint32_t>(data->size());
            return;
        }
    }
    reportChannelError();
}

void PhysTOIMLayer::received(const std::uint8_t* data, std::size_t length,
                             FrameAssembler::Clock::time_point now) {
    assembler.arrival(now);
    for (std::size_t i = 0; i < length; ++i) {
        {
            // The lock is taken for each byte, so a send on another thread can raise the count in
            // the middle of a chunk.
            boost::lock_guard<boost::mutex> lock(sendMutex);
            if (echoCount > 0) {
                --echoCount; // the echo of a byte we sent
                continue;
            }
        }
        assembler.push(data[i], receiver.load());
    }
}

void PhysTOIMLayer::beforeClose() {
    const std::uint8_t wake[2] = {0x21, 0x00};
    boost::system::error_code ec;
    if (!write(wake, sizeof wake, ec)) {
        // The exception leaves interrupt() before the port is cancelled and closed.
        throw boost::system::system_error(ec);
    }
}

} // namespace dvx::com::irbt
