#include "ModbusDiscover.h"

#include "Log.h"
#include "ModbusAppLayer.h"

#include <boost/thread/thread.hpp>

namespace dvx::com::modbus {

std::vector<dvx_link_modbus_device_t> ModbusDiscover::discover(unsigned int maximum) {
    std::vector<dvx_link_modbus_device_t> found;
    ModbusAppLayer::resetBroadcast(transmitter);
    boost::this_thread::sleep_for(boost::chrono::milliseconds(resetSettleMs));
    unsigned failedCycles = 0;
    while (found.size() < maximum) {
        const auto next = static_cast<std::uint8_t>(firstAddress + found.size());
        if (next > lastAddress) {
            DVX_LOG(logWARNING) << "[ modbus ] [ maximum device count reached ]";
            break;
        }
        try {
            const auto info = ModbusAppLayer::readInfo(transmitter, ModbusFrame::scanAddress);
            // INIT ALT and ADDRESS WRITE name the device's CPU, so only that device reacts on whatever
            // address it reports (a device fresh from the factory may report 247 or the scan address).
            // Only the broadcast address cannot carry them: that answer is treated like a garbled one.
            if (info.address == 0) {
                throw modbus_frame_error("reported address out of range");
            }
            ModbusAppLayer::writeInit(transmitter, info.address, info.cpunumber);
            if (info.address != next) {
                ModbusAppLayer::writeAddress(transmitter, info.address, info.cpunumber, next);
            }
            found.push_back({info.device, info.serialnumber, next, info.cpunumber});
            failedCycles = 0;
        } catch (const modbus_timeout_error&) {
            break;
        } catch (const modbus_frame_error& e) {
            if (++failedCycles >= maxFailedCycles) {
                DVX_LOG(logWARNING) << "[ modbus ] [ scan ended after " << failedCycles
                                    << " failed cycles ] (" << e.what() << ")";
                break;
            }
            DVX_LOG(logDEBUG1) << "[ modbus ] [ scan cycle repeated ] (" << e.what() << ")";
        }
    }
    return found;
}

} // namespace dvx::com::modbus
