#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace dvx::com::irbt {

// Sends one encoded link frame; the channel appends the 0x00 delimiter to the caller's vector.
class PhysSender {
public:
    virtual void physSend(std::vector<std::uint8_t>* data) = 0;
    virtual ~PhysSender() = default;
};

// The layer above a channel: complete frames (without their delimiter) and channel failures.
class PhysReceiver {
public:
    enum ErrorType { ERROR_NONE = 0, ERROR_CHANNEL = 1 };

    virtual void onPhysReceived(std::vector<std::uint8_t>* data) = 0;
    virtual void onPhysError(ErrorType type) = 0;
    virtual ~PhysReceiver() = default;
};

// Common base of the byte channels that carry link frames. Channels never throw from sending or
// receiving: failures reach the receiver as ERROR_CHANNEL.
class PhysLayer : public PhysSender {
public:
    void physSend(std::vector<std::uint8_t>* data) override = 0;
    ~PhysLayer() override = default;
    // Opens the channel and starts receiving; true when the channel is ready.
    virtual bool connect() = 0;
    // Stops receiving and returns when the channel's receive activity has ended.
    virtual void interrupt() {}

    // Frames and errors before a receiver is set are dropped.
    void setReceiver(PhysReceiver* newReceiver) { receiver.store(newReceiver); }

protected:
    void reportChannelError() {
        if (PhysReceiver* r = receiver.load()) {
            r->onPhysError(PhysReceiver::ERROR_CHANNEL);
        }
    }

    std::atomic<PhysReceiver*> receiver{nullptr};
};

} // namespace dvx::com::irbt
