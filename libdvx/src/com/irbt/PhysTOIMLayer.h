#pragma once

#include "SerialChannel.h"

#include <boost/thread/mutex.hpp>

namespace dvx::com::irbt {

// A serial infrared adapter: its encoder is programmed through RTS, DTR and a control byte on
// connect, and it echoes every byte sent through it; those echoes are dropped.
class PhysTOIMLayer : public SerialChannel {
public:
    explicit PhysTOIMLayer(const std::string& portName);

    void setRts(bool on);
    void setDtr(bool on);

    void physSend(std::vector<std::uint8_t>* data) override;
    // Programs the adapter (about 1 s) and starts receiving; false (with an "ERROR" line) on failure.
    bool connect() override;

protected:
    void received(const std::uint8_t* data, std::size_t length,
                  FrameAssembler::Clock::time_point now) override;
    // Sends "!" and a zero byte to the adapter before the port closes.
    void beforeClose() override;

private:
    void setLine(int line, bool on);

    std::uint32_t echoCount = 0;
    boost::mutex sendMutex;
};

} // namespace dvx::com::irbt
