#pragma once

#include "PhysLayer.h"
#include "TransmitSlot.h"

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <vector>

namespace dvx::com::irbt {

// Sends one payload of the net layer as a link frame.
class LinkSender {
public:
    virtual void linkSend(std::vector<std::uint8_t>* data) = 0;
    virtual ~LinkSender() = default;
};

// The layer above the link layer: checked payloads and frame or channel failures.
class LinkReceiver {
public:
    enum ErrorType { ERROR_NONE = 0, ERROR_CRC = 1, ERROR_COBS = 2, ERROR_PHYS = 3 };

    virtual void onLinkReceived(std::vector<std::uint8_t>* data) = 0;
    virtual void onLinkError(ErrorType type) = 0;
    virtual ~LinkReceiver() = default;
};

// Frames payloads with a CRC-16 and COBS, keeps every two frames sent by the process at least 200 ms
// apart, and drops frames that arrive while it sends (the link is half-duplex at this level).
class LinkLayer : public LinkSender, public PhysReceiver {
public:
    explicit LinkLayer(PhysSender* phys);

    void start(LinkReceiver* receiver);

    // Changes the vector in place: it ends up holding the encoded frame and its delimiter.
    void linkSend(std::vector<std::uint8_t>* data) override;
    ~LinkLayer() override = default;
    void onPhysReceived(std::vector<std::uint8_t>* data) override;
    void onPhysError(PhysReceiver::ErrorType type) override;

private:
    PhysSender* phys;
    std::atomic<LinkReceiver*> receiver{nullptr};
    // Taken by a send (with its spacing) and by the handling of a received frame; no mutex is held meanwhile.
    TransmitSlot slot;
};

} // namespace dvx::com::irbt
