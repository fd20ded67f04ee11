/*
 * Runs Modbus exchanges over one physical layer. exchangeMutex lets only one transceive or
 * broadcast run at a time, and stateMutex guards the single answer slot that the receive thread
 * fills through onPhysReceived. transceive sends the request, then waits on answerCond until a
 * frame arrives, the channel fails or the time-out passes. Send failures arrive inside write(),
 * and read failures set receiveFailed for good.
 */
#include "ModbusTransmitter.h"

#include "Log.h"

namespace dvx::com::modbus {

namespace {
const char* const channelFailed = "modbus channel failed";
const char* const sendFailedText = "unable to send modbus frame";
} // namespace

ModbusTransmitter::ModbusTransmitter(std::shared_ptr<ModbusPhys> physLayer) : phys(std::move(physLayer)) {
    // The receiver is set before connect(), so frames and errors from the receive thread always
    // find it.
    phys->setReceiver(this);
    if (!phys->connect()) {
        throw modbus_error("unable to connect physlayer");
    }
}

void ModbusTransmitter::interrupt() {
    phys->interrupt();
}

// With the state mutex held by the caller.
void ModbusTransmitter::send(const std::shared_ptr<ModbusFrame>& request) {
    if (receiveFailed.load()) {
        throw modbus_error(channelFailed);
    }
    auto bytes = request->unload();
    // Cleared before each write, so a set flag afterwards speaks only of this frame.
    sendFailed.store(false);
    phys->write(bytes);
    if (sendFailed.load()) {
        throw modbus_error(sendFailedText);
    }
}

std::shared_ptr<ModbusFrame> ModbusTransmitter::transceive(const std::shared_ptr<ModbusFrame>& request) {
    boost::lock_guard<boost::mutex> exchange(exchangeMutex);
    boost::unique_lock<boost::mutex> state(stateMutex);
    DVX_LOG(logDEBUG2) << "[ modbus ] [ tx ] " << request;
    if (request->getAddress() == 0) {
        throw modbus_error("unable to transeive frame to address equal zero");
    }
    // Otherwise a frame left from an earlier exchange or broadcast would be taken as this
    // request's answer.
    answer.reset();
    send(request);
    for (;;) {
        if (answer) {
            auto bytes = std::move(answer);
            answer.reset();
            auto frame = ModbusFrame::load(bytes);
            DVX_LOG(logDEBUG2) << "[ modbus ] [ rx ] " << frame;
            if (frame->getAddress() != request->getAddress()) {
                throw modbus_frame_error("addresses dosn't match");
            }
            if (frame->getCommand() != request->getCommand()) {
                throw modbus_frame_error("commands dosn't match");
            }
            return frame;
        }
        if (receiveFailed.load()) {
            throw modbus_error(channelFailed);
        }
        // A time-out throws only if no answer and no channel failure came in meanwhile; otherwise
        // the loop handles those. A spurious wake-up starts another full 3000 ms wait.
        if (answerCond.wait_for(state, boost::chrono::milliseconds(answerTimeoutMs)) ==
                boost::cv_status::timeout &&
            !answer && !receiveFailed.load()) {
            throw modbus_timeout_error("timeout while receiving modbus frame");
        }
    }
}

void ModbusTransmitter::broadcast(const std::shared_ptr<ModbusFrame>& request) {
    boost::lock_guard<boost::mutex> exchange(exchangeMutex);
    DVX_LOG(logDEBUG2) << "[ modbus ] [ tx ] " << request;
    if (request->getAddress() != 0) {
        throw modbus_error("unable to send broadcast to address unequal zero");
    }
    boost::lock_guard<boost::mutex> state(stateMutex);
    answer.reset();
    send(request);
}

void ModbusTransmitter::onPhysReceived(std::shared_ptr<PhysFrame> frame) {
    boost::lock_guard<boost::mutex> state(stateMutex);
    // Only the first frame is kept until transceive takes it; later frames are dropped.
    if (!answer) {
        answer = std::move(frame);
        answerCond.notify_one();
    } else {
        DVX_LOG(logWARNING) << "discard received modbus data";
    }
}

void ModbusTransmitter::onPhysError(ErrorType kind) {
    if (kind == ERROR_SEND) {
        // Raised inside write(), on the sending thread, which holds the state mutex.
        sendFailed.store(true);
        return;
    }
    // transceive checks the flag under stateMutex before each wait, so setting it first and
    // notifying under the lock cannot be missed.
    receiveFailed.store(true);
    boost::lock_guard<boost::mutex> state(stateMutex);
    answerCond.notify_all();
}

} // namespace dvx::com::modbus
