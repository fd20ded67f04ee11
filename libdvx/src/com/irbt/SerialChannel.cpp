/*
 * Shared base of the serial channels. It owns the port, an io_context run by one receive thread,
 * and the descriptor kept in fd for synchronous writes. A subclass's connect() calls openPort,
 * optionally sets options, then calls startReceiving; on failure it calls openFailed. Reads chain
 * through startRead and readComplete until an error or interrupt(). interrupt() ends the thread
 * first and only then closes the port, giving beforeClose a still-open port.
 */
#include "SerialChannel.h"

#include "Log.h"
#include "SerialPort.h"

#include <boost/system/system_error.hpp>

namespace dvx::com::irbt {

SerialChannel::SerialChannel(const std::string& portName)
    : portName(portName), serialPort(std::make_unique<boost::asio::serial_port>(io)) {}

SerialChannel::~SerialChannel() {
    // The owner interrupts first; a receive thread still running here would use a freed object.
    stopping.store(true);
    // Stopping io makes run() return even while a read is pending, so the join cannot hang on a
    // silent port.
    io.stop();
    if (thread.joinable() && thread.get_id() != boost::this_thread::get_id()) {
        thread.join();
    }
    thread.detach();
    boost::system::error_code ignored;
    serialPort->close(ignored);
}

void SerialChannel::openPort() {
    boost::system::error_code ec;
    const int handle = serialport::open(portName, ec);
    if (handle < 0) {
        throw boost::system::system_error(ec);
    }
    serialPort->assign(handle);
    // write() uses this copy of the descriptor directly, without going through the asio port
    // object.
    fd.store(handle);
}

void SerialChannel::openFailed(const std::string& errorText) {
    DVX_LOG(logERROR) << "unable to open " << portName << " (" << errorText << ")";
    // Marking the descriptor invalid makes later writes fail with bad_descriptor instead of using
    // a handle that is about to be closed.
    fd.store(-1);
    boost::system::error_code ignored;
    serialPort->close(ignored);
}

void SerialChannel::startReceiving() {
    stopping.store(false);
    // After an earlier interrupt() the io_context is stopped; without restart, run() would return
    // at once on reconnect.
    io.restart();
    // The work guard keeps run() going when no read is pending, for example after an error ended
    // the read chain, so the thread lives until interrupt().
    work.emplace(io.get_executor());
    // The first read is queued before the thread starts, so run() finds work immediately.
    startRead();
    thread = boost::thread(&SerialChannel::receiveThread, this);
}

void SerialChannel::receiveThread() {
    try {
        io.run();
    } catch (const std::exception& e) {
        DVX_LOG(logERROR) << "[ pys rx ] [ " << e.what() << " ]";
        reportChannelError();
    }
}

void SerialChannel::startRead() {
    serialPort->async_read_some(
        boost::asio::buffer(readBuffer),
        [this](const boost::system::error_code& ec, std::size_t count) { readComplete(ec, count); });
}

void SerialChannel::readComplete(const boost::system::error_code& ec, std::size_t count) {
    // Once stopping is set, completions such as a cancelled read are ignored rather than reported
    // as channel errors.
    if (stopping.load()) {
        return;
    }
    if (ec) {
        // Receiving ends for good; the layer above is told once.
        DVX_LOG(logERROR) << "[ pys rx ] [ " << portName << ": " << ec.message() << " ]";
        // No new read is queued, so the read chain ends here while the thread idles on the work
        // guard.
        reportChannelError();
        return;
    }
    received(readBuffer.data(), count, FrameAssembler::Clock::now());
    // Each completed read queues the next, so at most one read is pending at a time.
    startRead();
}

void SerialChannel::received(const std::uint8_t* data, std::size_t length,
                             FrameAssembler::Clock::time_point now) {
    assembler.receive(data, length, now, receiver.load());
}

bool SerialChannel::write(const std::uint8_t* data, std::size_t length, boost::system::error_code& ec) {
    const int handle = fd.load();
    if (handle < 0) {
        // After openFailed or interrupt() the descriptor is -1, and writes fail without touching
        // the port.
        ec = boost::asio::error::bad_descriptor;
        return false;
    }
    serialport::writeAll(handle, data, length, ec);
    return !ec;
}

void SerialChannel::interrupt() {
    stopping.store(true);
    thread.interrupt();
    io.stop();
    // Called on the receive thread itself (a callback closing the connection), it ends after returning.
    if (thread.joinable() && thread.get_id() != boost::this_thread::get_id()) {
        thread.join();
    }
    work.reset();
    if (serialPort->is_open()) {
        beforeClose();
        serialPort->cancel();
        // The descriptor is invalidated before close, so a concurrent write() gets bad_descriptor
        // instead of a closed handle.
        fd.store(-1);
        // The throwing overloads of cancel and close raise boost::system::system_error on failure.
        serialPort->close();
    }
}

} // namespace dvx::com::irbt
