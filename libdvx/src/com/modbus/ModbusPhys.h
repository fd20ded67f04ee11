// Byte channel of an RS485 bus: received bytes are cut into frames at every silence of 20 ms on a receive
// thread and handed to the receiver one at a time; implementations supply writing and reading.
#pragma once

#include "PhysFrame.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace dvx::com::modbus {

class ModbusPhys {
public:
    // Largest RTU frame; a longer burst cannot be an answer and is dropped whole.
    static constexpr std::size_t maxFrameSize = 256;

    ModbusPhys() = default;
    virtual ~ModbusPhys();
    ModbusPhys(const ModbusPhys&) = delete;
    ModbusPhys& operator=(const ModbusPhys&) = delete;

    // Before connect().
    void setReceiver(PhysReceiver* receiver) { this->receiver = receiver; }
    // Starts the channel and then the receive thread; false when the channel cannot start.
    bool connect();
    // Stops and joins both threads; a second call does nothing. Fails with the thread library's resource
    // error when called on the receive thread.
    void interrupt();
    // Bytes read from the channel, from the implementation's read side.
    void onRead(const unsigned char* data, int count);

    virtual void write(std::shared_ptr<PhysFrame> frame) = 0;

protected:
    virtual bool physConnect() = 0;
    virtual void physInterrupt() = 0;
    PhysReceiver* getReceiver() const { return receiver; }

private:
    void receiving();

    boost::thread receiveThread;
    std::deque<std::uint8_t> queue;
    boost::mutex queueMutex;
    boost::condition_variable queueCond;
    const std::uint8_t frameGapMs = 20;
    PhysReceiver* receiver = nullptr;
};

} // namespace dvx::com::modbus
