#pragma once

#include "FrameAssembler.h"
#include "PhysLayer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/thread/thread.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace dvx::com::irbt {

// What both serial-port channels share: the port, asynchronous reads completed on a receive thread
// that runs the event loop, and an interrupt() that ends that thread at once, also with a silent
// peer, before it closes the port.
class SerialChannel : public PhysLayer {
public:
    ~SerialChannel() override;
    // A failing cancel, close or closing write raises boost::system::system_error.
    void interrupt() override;

protected:
    explicit SerialChannel(const std::string& portName);

    bool isOpen() const { return serialPort->is_open(); }
    // Opens the port; throws boost::system::system_error.
    void openPort();
    // Starts the receive thread and the first read.
    void startReceiving();
    // Logs "unable to open <name> (<error>)" and closes the port again.
    void openFailed(const std::string& errorText);
    // Writes every byte; false (with the error) when the port failed.
    bool write(const std::uint8_t* data, std::size_t length, boost::system::error_code& ec);

    // Bytes that arrived, on the receive thread. The default runs the frame-splitting rule.
    virtual void received(const std::uint8_t* data, std::size_t length,
                          FrameAssembler::Clock::time_point now);
    // Called by interrupt() while the port is still open, after the receive thread has ended.
    virtual void beforeClose() {}

    boost::asio::serial_port& port() { return *serialPort; }

    FrameAssembler assembler;
    std::string portName;

private:
    void receiveThread();
    void startRead();
    void readComplete(const boost::system::error_code& ec, std::size_t count);

    std::array<std::uint8_t, 256> readBuffer{};
    boost::thread thread;
    boost::asio::io_context io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::unique_ptr<boost::asio::serial_port> serialPort;
    std::atomic<int> fd{-1};
    std::atomic<bool> stopping{false};
};

} // namespace dvx::com::irbt
