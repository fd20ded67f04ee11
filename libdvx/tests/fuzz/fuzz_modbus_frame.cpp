// Decoding of frames received on the RS485 bus: the frame checks, the text form of the log lines, and the
// wire form of a frame that was accepted.
#include "com/modbus/ModbusFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

using namespace dvx::com::modbus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<PhysFrame>(data, data + size);
    std::shared_ptr<ModbusFrame> frame;
    try {
        frame = ModbusFrame::load(bytes);
    } catch (const modbus_error&) {
        return 0;
    }
    std::ostringstream text;
    text << frame;
    if (frame->getPayload()->size() > ModbusFrame::maxPayload) {
        return 0;
    }
    auto wire = frame->unload();
    // An accepted frame goes back out unchanged, except the scan query, whose CRC is complemented on sending.
    const bool scanQuery = size == 5 && data[0] == ModbusFrame::scanAddress && data[1] == ModbusFrame::functionDvx &&
                           data[2] == 9;
    if (!scanQuery && *wire != *bytes) {
        std::abort();
    }
    return 0;
}
