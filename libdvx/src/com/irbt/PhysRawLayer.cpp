/*
 * Adapts a byte channel supplied by the library's caller as a context pointer with send and
 * interrupt functions. Sending goes straight to the caller's send function. Received bytes and
 * failures come in through receiving() and error() on the caller's threads and reach the receiver
 * through the FrameAssembler or reportChannelError.
 */
#include "PhysRawLayer.h"

#include "Log.h"

namespace dvx::com::irbt {

PhysRawLayer::PhysRawLayer(dvx_com_rawphys_t rawphys)
    : context(rawphys.context), sendFunction(rawphys.send), interruptFunction(rawphys.interrupt) {}

bool PhysRawLayer::connect() {
    // Without both functions the channel cannot be used; connect only checks them and opens
    // nothing.
    if (sendFunction == nullptr || interruptFunction == nullptr) {
        DVX_LOG(logERROR) << "unable to open rawpyhs, callbacks not set";
        return false;
    }
    return true;
}

void PhysRawLayer::physSend(std::vector<std::uint8_t>* data) {
    data->push_back(0);
    // A send function that returns false counts as a channel failure, just like a missing one.
    if (sendFunction == nullptr ||
        !sendFunction(context, data->data(), static_cast<std::uint32_t>(data->size()))) {
        DVX_LOG(logERROR) << "unable to send data";
        reportChannelError();
    }
}

void PhysRawLayer::interrupt() {
    if (interruptFunction != nullptr) {
        interruptFunction(context);
    }
}

void PhysRawLayer::receiving(const std::uint8_t* data, std::size_t length) {
    assembler.receive(data, length, FrameAssembler::Clock::now(), receiver.load());
}

void PhysRawLayer::error() {
    reportChannelError();
}

} // namespace dvx::com::irbt
