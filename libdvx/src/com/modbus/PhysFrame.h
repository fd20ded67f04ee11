// Raw bytes of one RS485 frame between the physical layer and the transmitter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace dvx::com::modbus {

class PhysFrame : public std::vector<std::uint8_t> {
public:
    using std::vector<std::uint8_t>::vector;
    virtual ~PhysFrame() = default;
};

class PhysReceiver {
public:
    enum ErrorType {
        ERROR_SEND = 1,    // a frame could not be sent
        ERROR_RECEIVE = 2, // the channel stopped delivering bytes for good
    };

    // One complete received frame, on the physical layer's receive thread.
    virtual void onPhysReceived(std::shared_ptr<PhysFrame> frame) = 0;
    // ERROR_SEND is raised on the thread that writes, ERROR_RECEIVE on the channel's read thread.
    virtual void onPhysError(ErrorType kind) = 0;
    virtual ~PhysReceiver() = default;
};

} // namespace dvx::com::modbus
