/*
 * Splits the incoming byte stream at zero bytes into frames for the receiver, applying the gap
 * reset and the length cap. arrival() must run before the bytes of a chunk are pushed, as
 * receive() does.
 */
#include "FrameAssembler.h"

#include "Log.h"

namespace dvx::com::irbt {

void FrameAssembler::receive(const std::uint8_t* data, std::size_t length, Clock::time_point now,
                             PhysReceiver* receiver) {
    arrival(now);
    for (std::size_t i = 0; i < length; ++i) {
        push(data[i], receiver);
    }
}

void FrameAssembler::arrival(Clock::time_point now) {
    // Example: bytes at 0 s and then at 1.5 s; the partial frame from 0 s is cleared before the
    // new bytes are pushed.
    if ((!frame.empty() || skipping) && now - lastArrival > std::chrono::seconds(1)) {
        frame.clear();
        skipping = false;
        DVX_LOG(logDEBUG) << "[ pys rx ] [ data reset ]";
    }
    lastArrival = now;
}

void FrameAssembler::push(std::uint8_t byte, PhysReceiver* receiver) {
    if (byte != 0) {
        if (skipping) {
            return;
        }
        if (frame.size() >= maxFrameLength) {
            DVX_LOG(logERROR) << "[ pys rx ] [ frame longer than " << maxFrameLength << " bytes dropped ]";
            frame.clear();
            skipping = true;
            return;
        }
        frame.push_back(byte);
        return;
    }
    // The zero that ends an oversized frame only ends the skipping; it delivers nothing.
    if (skipping) {
        skipping = false;
        return;
    }
    if (frame.empty()) {
        DVX_LOG(logDEBUG4) << "[ pys rx ] [ data empty ]";
        return;
    }
    if (receiver != nullptr) {
        receiver->onPhysReceived(&frame);
    }
    // Cleared after the receiver returns, so the receiver may change the vector (LinkLayer decodes
    // it in place) but must not keep it.
    frame.clear();
}

} // namespace dvx::com::irbt
