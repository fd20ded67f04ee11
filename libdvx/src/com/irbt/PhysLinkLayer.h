#pragma once

#include "FrameAssembler.h"
#include "PhysLayer.h"

#include <boost/thread/thread.hpp>

#include <array>
#include <atomic>
#include <cstdint>

class LinkDevice;

namespace dvx::com::irbt {

// The link adapter's infrared (type 0) or Bluetooth (type 1) channel, read by a receive thread.
class PhysLinkLayer : public PhysLayer {
public:
    // Throws std::runtime_error for a type other than 0 or 1.
    PhysLinkLayer(LinkDevice* device, unsigned type);
    ~PhysLinkLayer() override;

    void physSend(std::vector<std::uint8_t>* data) override;
    // Infrared: sets the adapter's rate to 115200 bit/s first (adapter errors propagate).
    bool connect() override;
    void interrupt() override;

private:
    static constexpr unsigned readLength = 4480;
    static constexpr unsigned readTimeoutMs = 500;

    void receiveLoop();

    std::atomic<bool> running{false};
    std::uint32_t type;
    boost::thread thread;
    LinkDevice* device;
    std::array<std::uint8_t, readLength> buffer{};
    FrameAssembler assembler;
};

} // namespace dvx::com::irbt
