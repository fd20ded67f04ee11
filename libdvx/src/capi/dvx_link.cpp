// Link family of the C interface: the USB link adapters, their name, LEDs and buzzer, and the Bluetooth
// module.
#include "CApi.h"
#include "Log.h"
#include "com/link/LinkBluetooth.h"
#include "com/link/LinkFinderWinusb.h"
#include "com/modbus/ModbusDiscover.h"
#include "com/modbus/ModbusPhysLink.h"
#include "com/modbus/ModbusTransmitter.h"

#include <link.h>

#include <boost/thread/thread.hpp>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace dvx::capi;
using dvx::com::link::DiscoverItem;
using dvx::com::link::LinkBluetooth;
using dvx::com::modbus::ModbusTransmitter;

namespace {

// Compared with what the Link library reports before adapters are listed or opened; any other
// number makes the check fail.
constexpr std::int32_t linkInterfaceVersion = 13;
// Adapters of this hardware type have the RS485 channel; the bus runs at the rate of code 2.
constexpr unsigned modbusHardwareType = 2;
constexpr unsigned modbusRateCode = 2;
// With btPollLimit polls, dropBluetooth waits at most about 100 × 100 ms, that is 10 seconds,
// before it gives up.
constexpr auto btPollStep = boost::chrono::milliseconds(100);
// A module that keeps reporting its connection must not hold the caller for ever.
constexpr int btPollLimit = 100;

void checkLinkVersion() {
    DVX_CHECK(link_get_version() == linkInterfaceVersion, "version for Link.dll doesn't match");
}

// The handle's device field holds the LinkDevice that dvx_link_open stored there.
LinkDevice* device(dvx_link_handle_t* handle) {
    return static_cast<LinkDevice*>(handle->device);
}

// Stops the transmitter's receive thread and deletes it.
void dropTransmitter(dvx_link_handle_t* handle) {
    // The field is cleared before the delete, so the handle never points at a freed transmitter;
    // with no transmitter the function only clears, which lets close and a failed init both use
    // it.
    auto* transmitter = static_cast<ModbusTransmitter*>(handle->modbus);
    handle->modbus = nullptr;
    if (transmitter != nullptr) {
        // interrupt comes before the delete, so the thread is told to stop before the object goes.
        transmitter->interrupt();
        delete transmitter;
    }
}

// The adapters listed now, owned by the caller.
std::vector<std::unique_ptr<LinkDevice>> listAdapters(LinkFinder& finder) {
    std::vector<std::unique_ptr<LinkDevice>> owned;
    // Each raw adapter from getList is owned at once; any adapter not moved out is deleted with
    // the vector.
    for (LinkDevice* adapter : finder.getList()) {
        owned.emplace_back(adapter);
    }
    return owned;
}

// Drops the module's connection and waits (interruptibly) until the adapter no longer reports it; false when
// it still does after the limit.
bool dropBluetooth(LinkDevice& adapter) {
    adapter.disconnectBluetooth();
    // Trace: polls counts 0, 1, … and each check that still sees the connection is followed by a
    // sleep; at polls 100 the function returns false after 100 sleeps. A connection already gone
    // at the first check returns true at once, with no sleep.
    for (int polls = 0; adapter.isBluetoothConnected(); ++polls) {
        if (polls == btPollLimit) {
            return false;
        }
        boost::this_thread::sleep_for(btPollStep);
    }
    return true;
}

// Runs an adapter operation: an adapter (or Bluetooth) error is the ERROR line prefix + text + suffix; any
// other error is stopped at the edge as well.
template <typename Result, typename Body>
Result adapterCall(const char* function, const char* prefix, const char* suffix, Result failure,
                   Body&& body) {
    // Only usblink_error is logged here, framed by prefix and suffix, e.g. "unable to list links
    // (" + text + ")", and the failure value is returned for it.
    return guard(function, failure, [&]() -> Result {
        try {
            return body();
        } catch (const usblink_error& e) {
            DVX_LOG(logERROR) << prefix << e.what() << suffix;
            return failure;
        }
    });
}

uint32_t discover(dvx_link_handle_t* handle, dvx_link_bt_device_t* devices, uint32_t capacity,
                  bool bootloader) {
    DVX_CHECK(handle != nullptr, "dvx_link_bt_discover: handle is null");
    DVX_CHECK(devices != nullptr, "dvx_link_bt_discover: devices is null");
    // The plain and the bootloader discovery share this label in their logs and null checks.
    return adapterCall("dvx_link_bt_discover", "unable to discover bluetooth devices (", ")", 0u, [&] {
        // A LinkBluetooth is built around the adapter for this call only.
        LinkBluetooth bluetooth(device(handle));
        const std::vector<DiscoverItem> items = bluetooth.discover(bootloader);
        uint32_t filled = 0;
        for (const DiscoverItem& item : items) {
            // Capacity 0 writes nothing and gives 0; devices past capacity are dropped without a
            // message.
            if (filled == capacity) {
                break;
            }
            dvx_link_bt_device_t& record = devices[filled];
            // A cut address would be useless for connecting, so a device whose address does not fit is left
            // out.
            if (item.mac.size() >= sizeof record.mac) {
                DVX_LOG(logWARNING) << "bluetooth address too long, device skipped: " << item.mac;
                continue;
            }
            // Zeroed first, so no field of a reused record keeps old content.
            record = dvx_link_bt_device_t{};
            record.device = item.device;
            record.serialnumber = item.serialnumber;
            record.rssi = item.rssi;
            // size + 1 copies the terminating zero as well, which the check above left room for.
            std::memcpy(record.mac, item.mac.c_str(), item.mac.size() + 1);
            ++filled;
        }
        return filled;
    });
}

} // namespace

extern "C" {

uint32_t dvx_link_list(dvx_link_info_t* devices, uint32_t capacity) {
    DVX_CHECK(devices != nullptr, "dvx_link_list: devices is null");
    // The version check runs before the guard, so a mismatch is caught before any adapter is
    // listed.
    checkLinkVersion();
    return adapterCall("dvx_link_list", "unable to list links (", ")", 0u, [&] {
        // A new finder per call; all listed adapters are deleted when adapters goes out of scope.
        LinkFinderWinusb finder;
        const auto adapters = listAdapters(finder);
        uint32_t filled = 0;
        for (const auto& adapter : adapters) {
            if (filled == capacity) {
                break;
            }
            dvx_link_info_t& record = devices[filled++];
            // Zeroed first, so a name shorter than the field is followed by zero bytes; a longer
            // name is cut to the field's size.
            record = dvx_link_info_t{};
            record.cpunumber = adapter->getCpunumber();
            record.hardwareType = adapter->getHardwareType();
            record.firmwareVersion = adapter->getFirmwareVersion();
            const std::string name = adapter->getName();
            std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name));
        }
        return filled;
    });
}

dvx_link_handle_t* dvx_link_open(uint64_t cpunumber) {
    checkLinkVersion();
    return guard("dvx_link_open", static_cast<dvx_link_handle_t*>(nullptr), [&]() -> dvx_link_handle_t* {
        auto finder = std::make_unique<LinkFinderWinusb>();
        std::unique_ptr<LinkDevice> chosen;
        // The first adapter with the given cpunumber is kept; the loop still walks the rest, which
        // are deleted with the temporary list.
        for (auto& adapter : listAdapters(*finder)) {
            if (!chosen && adapter->getCpunumber() == cpunumber) {
                chosen = std::move(adapter);
            }
        }
        if (!chosen) {
            DVX_LOG(logERROR) << "unable to find link: " << cpunumber;
            return nullptr;
        }
        try {
            // A Bluetooth connection found on opening is dropped; if it is still there after the
            // poll limit, the adapter is disconnected and the call gives null.
            chosen->connect();
            if (chosen->isBluetoothConnected()) {
                DVX_LOG(logWARNING) << "bluetooth is connected => disconnect";
                if (!dropBluetooth(*chosen)) {
                    DVX_LOG(logERROR)
                        << "unable to connect with link: " << cpunumber << " (bluetooth stays connected)";
                    chosen->disconnect();
                    return nullptr;
                }
            }
        } catch (const usblink_error& e) {
            // A connection failure is logged at INFO level and the adapter disconnected; the
            // unique_ptrs then free the adapter and the finder.
            DVX_LOG(logINFO) << "unable to connect with link: " << cpunumber << " (" << e.what() << ")";
            chosen->disconnect();
            return nullptr;
        }
        auto* handle = allocRecord<dvx_link_handle_t>("unable to malloc dvx_link_handle_t");
        // The adapter and its finder both pass to the handle, and dvx_link_close deletes them in
        // that order; modbus stays null until dvx_link_modbus_init.
        handle->device = chosen.release();
        handle->finder = finder.release();
        handle->modbus = nullptr;
        return handle;
    });
}

void dvx_link_close(dvx_link_handle_t* handle) {
    // Unlike dvx_config_close, this does not accept null.
    DVX_CHECK(handle != nullptr, "dvx_link_close: handle is null");
    LinkDevice* adapter = device(handle);
    // Each step runs even when the one before failed (an unplugged adapter), so everything is released.
    guardVoid("dvx_link_close", [&] {
        // The Bluetooth module is asked only while the adapter is connected, and no wait follows,
        // unlike dropBluetooth.
        if (adapter->isConnected() && adapter->isBluetoothConnected()) {
            adapter->disconnectBluetooth();
        }
    });
    // The transmitter goes before the adapter is disconnected and deleted, because its physical
    // link was built on that adapter.
    guardVoid("dvx_link_close", [&] { dropTransmitter(handle); });
    guardVoid("dvx_link_close", [&] { adapter->disconnect(); });
    delete adapter;
    // The finder is deleted only after the adapter it listed.
    delete static_cast<LinkFinder*>(handle->finder);
    std::free(handle);
}

bool dvx_link_set_name(dvx_link_handle_t* handle, const char* name) {
    DVX_CHECK(handle != nullptr, "dvx_link_set_name: handle is null");
    return adapterCall("dvx_link_set_name", "unable to set link name (", ")", false, [&] {
        device(handle)->setName(name);
        return true;
    });
}

bool dvx_link_led(dvx_link_handle_t* handle, dvx_link_led_mode_t ir, dvx_link_led_mode_t bt) {
    DVX_CHECK(handle != nullptr, "dvx_link_led: handle is null");
    return adapterCall("dvx_link_led", "unable to set link leds: (", ")", false, [&] {
        // ir is set first; if that throws, bt is not set and the call gives false.
        device(handle)->setLedIr(ir);
        device(handle)->setLedBt(bt);
        return true;
    });
}

bool dvx_link_buzzer(dvx_link_handle_t* handle, dvx_link_buzzer_mode_t mode) {
    DVX_CHECK(handle != nullptr, "dvx_link_buzzer: handle is null");
    return adapterCall("dvx_link_buzzer", "unable to set link buzzer: (", ")", false, [&] {
        device(handle)->setBuzzer(mode);
        return true;
    });
}

bool dvx_link_bt_connect(dvx_link_handle_t* handle, const char* mac) {
    DVX_CHECK(handle != nullptr, "dvx_link_bt_connect: handle is null");
    return adapterCall("dvx_link_bt_connect", "unable to connect with bluetooth device (", ")", false, [&] {
        // The address is passed on as given; nothing here checks it.
        LinkBluetooth bluetooth(device(handle));
        bluetooth.connect(mac);
        return true;
    });
}

bool dvx_link_bt_disconnect(dvx_link_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_link_bt_disconnect: handle is null");
    return adapterCall("dvx_link_bt_disconnect", "unable to disconnect bluetooth device (", ")", false, [&] {
        // A module still connected after the poll limit becomes a usblink_error, so it is logged
        // with the same prefix and the call gives false.
        if (!dropBluetooth(*device(handle))) {
            throw usblink_error("bluetooth stays connected");
        }
        return true;
    });
}

uint32_t dvx_link_bt_discover(dvx_link_handle_t* handle, dvx_link_bt_device_t* devices, uint32_t capacity) {
    // The two discover wrappers differ only in the bootloader flag passed on to
    // LinkBluetooth::discover.
    return discover(handle, devices, capacity, false);
}

uint32_t dvx_link_bt_discover_bootloader(dvx_link_handle_t* handle, dvx_link_bt_device_t* devices,
                                         uint32_t capacity) {
    return discover(handle, devices, capacity, true);
}

uint32_t dvx_link_modbus_init(dvx_link_handle_t* handle, dvx_link_modbus_device_t* devices,
                              uint32_t capacity) {
    DVX_CHECK(handle != nullptr, "dvx_link_modbus_init: handle is null");
    DVX_CHECK(devices != nullptr, "dvx_link_modbus_init: devices is null");
    return guard("dvx_link_modbus_init", 0u, [&]() -> uint32_t {
        // Only adapters of hardware type 2 have the RS485 bus; any other type gives 0 devices
        // without the adapter being touched.
        if (device(handle)->getHardwareType() != modbusHardwareType) {
            DVX_LOG(logERROR) << "this isn't a link with modbus";
            return 0;
        }
        // A second init on the same handle is refused while a transmitter exists; only close or a
        // failed init clears it.
        if (handle->modbus != nullptr) {
            DVX_LOG(logERROR) << "modbus init already done";
            return 0;
        }
        try {
            // The bus rate is set before the transmitter is built on the adapter and the bus is
            // searched.
            device(handle)->setBaudRS485(modbusRateCode);
            handle->modbus =
                new ModbusTransmitter(std::make_shared<dvx::com::modbus::ModbusPhysLink>(device(handle)));
            const auto found =
                dvx::com::modbus::ModbusDiscover(static_cast<ModbusTransmitter*>(handle->modbus))
                    .discover(capacity);
            uint32_t filled = 0;
            for (const dvx_link_modbus_device_t& record : found) {
                if (filled == capacity) {
                    break;
                }
                devices[filled++] = record;
            }
            // After a success the transmitter stays in the handle until dvx_link_close drops it.
            return filled;
        } catch (const std::exception& e) {
            // Adapter and bus errors alike; the transmitter goes, so that the caller can try again.
            DVX_LOG(logERROR) << "unable to discover modbus devices (" << e.what() << ")";
            dropTransmitter(handle);
            return 0;
        }
    });
}

} // extern "C"
