/*
 * Drives the link adapter's infrared or Bluetooth channel through LinkDevice. connect() starts a
 * receive thread running receiveLoop, which reads the adapter in chunks of up to 4480 bytes with a
 * 500 ms timeout and feeds them into the FrameAssembler with the current receiver. physSend writes
 * on the caller's thread. Adapter failures in either direction reach the receiver as
 * ERROR_CHANNEL. interrupt() must end the thread before the object is destroyed.
 */
#include "PhysLinkLayer.h"

#include "Log.h"
#include "com/link/LinkDevice.h"

#include <link.h>

#include <algorithm>
#include <stdexcept>

namespace dvx::com::irbt {

namespace {
constexpr std::uint32_t typeIr = 0;
constexpr std::uint32_t typeBt = 1;
} // namespace

PhysLinkLayer::PhysLinkLayer(LinkDevice* device, unsigned type) : type(type), device(device) {
    if (type != typeIr && type != typeBt) {
        DVX_LOG(logERROR) << "unknown dvx link type";
        throw std::runtime_error("unkown dvx link type");
    }
}

// Run on the receive thread itself (a receiver callback dropping the last owner), interrupt() is
// skipped because a thread cannot join itself; detach then lets that thread finish on its own.
PhysLinkLayer::~PhysLinkLayer() {
    // The owner interrupts first; a thread still running here would read through a freed object.
    if (thread.joinable() && thread.get_id() != boost::this_thread::get_id()) {
        interrupt();
    }
    thread.detach();
}

bool PhysLinkLayer::connect() {
    // A second connect leaves the running thread alone, so at most one receive thread exists per
    // object.
    if (running.load()) {
        return true;
    }
    if (type == typeIr) {
        device->setBaudIr(IR_BAUD_115K);
    }
    running.store(true);
    thread = boost::thread(&PhysLinkLayer::receiveLoop, this);
    return true;
}

void PhysLinkLayer::interrupt() {
    // Clearing running stops the loop at its next check, which comes at the latest after one read
    // timeout, so join waits up to about 500 ms.
    running.store(false);
    thread.interrupt();
    if (thread.joinable()) {
        thread.join();
    }
}

void PhysLinkLayer::physSend(std::vector<std::uint8_t>* data) {
    // The delimiter is appended to the caller's vector itself, so the caller sees it grow by one
    // byte.
    data->push_back(0);
    try {
        if (type == typeIr) {
            device->writeIr(data);
        } else {
            device->writeBt(data);
        }
    } catch (const usblink_error& e) {
        DVX_LOG(logERROR) << "usblink_error (" << e.what() << ")";
        reportChannelError();
    }
}

void PhysLinkLayer::receiveLoop() {
    // Sets the assembler's reference time before the first read.
    assembler.arrival(FrameAssembler::Clock::now());
    try {
        while (running.load() && !boost::this_thread::interruption_requested()) {
            if (type == typeBt && !device->isBluetoothConnected()) {
                // Leaves the loop through the outer catch, so a lost Bluetooth connection is
                // reported once, like any other failure.
                throw usblink_error("bluetooth not connected");
            }
            std::uint32_t count = 0;
            try {
                count = type == typeIr ? device->readIr(buffer.data(), readLength, readTimeoutMs)
                                       : device->readBt(buffer.data(), readLength, readTimeoutMs);
            } catch (const usblink_timeout_error&) {
                // A read timeout only loops back to check running and the interruption flag again.
                continue;
            }
            // The count is clamped to the buffer size so that the assembler never reads past the
            // buffer.
            assembler.receive(buffer.data(), std::min<std::size_t>(count, readLength),
                              FrameAssembler::Clock::now(), receiver.load());
        }
    } catch (const std::exception& e) {
        // An adapter failure ends receiving for good; the layer above is told once.
        DVX_LOG(logERROR) << "[ pys rx ] [ " << e.what() << " ]";
        reportChannelError();
    }
}

} // namespace dvx::com::irbt
