#pragma once

#include "FrameAssembler.h"
#include "PhysLayer.h"

#include <libDVX.h>

namespace dvx::com::irbt {

// A byte channel of the library's caller: it sends through the caller's function and gets the
// caller's received bytes and failures pushed in on the caller's threads.
class PhysRawLayer : public PhysLayer {
public:
    explicit PhysRawLayer(dvx_com_rawphys_t rawphys);

    // Hands the whole frame with its delimiter to the caller's send function in one call.
    void physSend(std::vector<std::uint8_t>* data) override;
    // True when both caller functions are set.
    bool connect() override;
    void interrupt() override;

    // The caller's received bytes, any chunk size (also 0).
    void receiving(const std::uint8_t* data, std::size_t length);
    // The caller's channel has failed.
    void error();

private:
    void* context;
    dvx_com_rawphys_send_t sendFunction;
    dvx_com_rawphys_interrupt_t interruptFunction;
    FrameAssembler assembler;
};

} // namespace dvx::com::irbt
