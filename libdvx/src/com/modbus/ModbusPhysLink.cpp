/*
 * Runs the RS485 side of a link adapter. physConnect starts a read thread that pulls up to 512
 * bytes at a time from the adapter and hands them to onRead, and write sends a frame through the
 * adapter. A read time-out only restarts the loop. Any other adapter error reports ERROR_RECEIVE
 * and ends the thread, while a failed write reports ERROR_SEND on the writing thread.
 */
#include "ModbusPhysLink.h"

#include "Log.h"
#include "com/link/LinkDevice.h"

namespace dvx::com::modbus {

ModbusPhysLink::~ModbusPhysLink() {
    // A thread cannot join itself, so on the read thread the destructor only detaches.
    if (readThread.joinable() && readThread.get_id() != boost::this_thread::get_id()) {
        readThread.interrupt();
        readThread.join();
    }
    readThread.detach();
}

bool ModbusPhysLink::physConnect() {
    readThread = boost::thread(&ModbusPhysLink::physReceiving, this);
    return true;
}

void ModbusPhysLink::physInterrupt() {
    // The read loop sees the request once the current read returns or times out, so join waits for
    // that read to finish.
    readThread.interrupt();
    if (readThread.joinable()) {
        readThread.join();
    }
}

void ModbusPhysLink::write(std::shared_ptr<PhysFrame> frame) {
    try {
        adapter->writeRS485(frame.get());
        DVX_LOG(logDEBUG3) << "[ modbus ] [ tx ] [ pyhs ] [ " << frame->size() << " ]";
    } catch (const usblink_error& e) {
        DVX_LOG(logERROR) << "usblink_error (" << e.what() << ")";
        if (PhysReceiver* receiver = getReceiver()) {
            receiver->onPhysError(PhysReceiver::ERROR_SEND);
        }
    }
}

void ModbusPhysLink::physReceiving() {
    while (!boost::this_thread::interruption_requested()) {
        try {
            const std::uint32_t count = adapter->readRS485(buffer.data(), readLength, readTimeoutMs);
            // The count is capped at the buffer length, so onRead never reads past buffer.
            onRead(buffer.data(), static_cast<int>(std::min<std::uint32_t>(count, readLength)));
        } catch (const usblink_timeout_error&) {
            continue;
        } catch (const usblink_error& e) {
            // Reading ends for good; the transmitter is told so that exchanges fail at once instead of
            // waiting out their time-out.
            DVX_LOG(logERROR) << "usblink_error (" << e.what() << ")";
            if (PhysReceiver* receiver = getReceiver()) {
                receiver->onPhysError(PhysReceiver::ERROR_RECEIVE);
            }
            return;
        }
    }
}

} // namespace dvx::com::modbus
