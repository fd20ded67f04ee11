// Master of one RS485 bus: one request at a time, the one answer checked for its address and function.
#pragma once

#include "ModbusFrame.h"
#include "ModbusPhys.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <memory>

namespace dvx::com::modbus {

class ModbusTransmitter : public PhysReceiver {
public:
    static constexpr unsigned answerTimeoutMs = 3000;

    // Connects the physical layer; throws modbus_error "unable to connect physlayer" when it cannot.
    explicit ModbusTransmitter(std::shared_ptr<ModbusPhys> phys);
    ~ModbusTransmitter() override = default;
    ModbusTransmitter(const ModbusTransmitter&) = delete;
    ModbusTransmitter& operator=(const ModbusTransmitter&) = delete;

    // Sends the request and returns its answer. Throws the modbus_error kinds: time-out, frame (length,
    // address, function), CRC, error answer; a failed channel ends the exchange at once with a plain
    // modbus_error.
    std::shared_ptr<ModbusFrame> transceive(const std::shared_ptr<ModbusFrame>& request);
    // Sends a request to address 0 and returns without waiting.
    void broadcast(const std::shared_ptr<ModbusFrame>& request);
    // Stops the physical layer's threads; called once before destruction.
    void interrupt();

    void onPhysReceived(std::shared_ptr<PhysFrame> frame) override;
    void onPhysError(ErrorType kind) override;

private:
    void send(const std::shared_ptr<ModbusFrame>& request);

    std::shared_ptr<ModbusPhys> phys;
    std::shared_ptr<PhysFrame> answer;
    boost::mutex stateMutex;
    boost::condition_variable answerCond;
    boost::mutex exchangeMutex;
    // Set by onPhysError, which runs inside write() with the state mutex held, so they are atomics.
    std::atomic<bool> sendFailed{false};
    std::atomic<bool> receiveFailed{false};
};

} // namespace dvx::com::modbus
