// Com family of the C interface: opening and closing device connections, the six device commands, callback
// records and the caller's own byte channel.
#include "CApi.h"
#include "LibDeviceCallback.h"
#include "Log.h"
#include "com/irbt/DeviceCom.h"
#include "com/irbt/PhysLinkLayer.h"
#include "com/irbt/PhysRawLayer.h"
#include "com/irbt/PhysSerialLayer.h"
#include "com/link/LinkDevice.h"
#include "com/modbus/DeviceCom.h"

#include <boost/make_shared.hpp>
#include <msgpack.hpp>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

using namespace dvx::capi;
using dvx::com::DeviceComInterface;
using dvx::com::irbt::PhysLayer;
using dvx::com::irbt::PhysRawLayer;
using dvx::com::modbus::ModbusTransmitter;
using ModbusDeviceCom = dvx::com::modbus::DeviceCom;

namespace {

// Adapters of this hardware type have the RS485 channel.
constexpr unsigned modbusHardwareType = 2;

// What a handle holds: the connection, its callback fan-out and the count of exported calls under way on it, so
// that closing deletes the connection only when no call uses it any more.
struct ComSession {
    std::unique_ptr<DeviceComInterface> com;
    boost::shared_ptr<LibDeviceCallback> callback;
    std::shared_ptr<PhysRawLayer> rawPhys; // set for connections over the caller's channel
    std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
};

ComSession* session(dvx_com_handle_t* handle) { return static_cast<ComSession*>(handle->deviceCom); }

// Marks one exported call on a session for its whole duration.
class InFlight {
public:
    explicit InFlight(ComSession* s) : s(s) {
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->inFlight;
    }
    ~InFlight() {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (--s->inFlight == 0) {
            s->idle.notify_all();
        }
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    ComSession* s;
};

// Builds a connection with a new callback fan-out holding the caller's record. makeCom gets the fan-out and,
// for a connection over the caller's channel, where to keep that channel.
using MakeCom = std::function<std::unique_ptr<DeviceComInterface>(boost::shared_ptr<LibDeviceCallback>,
                                                                  std::shared_ptr<PhysRawLayer>&)>;
dvx_com_handle_t* openCom(dvx_com_callback_t record, const MakeCom& makeCom) {
    auto callback = boost::make_shared<LibDeviceCallback>();
    callback->addCallback(record);
    auto* handle = static_cast<dvx_com_handle_t*>(std::malloc(sizeof(dvx_com_handle_t)));
    DVX_CHECK(handle != nullptr, "unable to malloc dvx_com_handle_t");
    try {
        auto s = std::make_unique<ComSession>();
        s->callback = callback;
        s->com = makeCom(callback, s->rawPhys);
        handle->deviceCom = s.release();
        return handle;
    } catch (const std::exception& e) {
        DVX_LOG(logERROR) << "unable to open com (" << e.what() << ")";
    }
    std::free(handle);
    return nullptr;
}

// A framed-protocol connection over the channel that makePhys builds.
dvx_com_handle_t* openFramed(dvx_com_callback_t record,
                             const std::function<std::shared_ptr<PhysLayer>()>& makePhys, bool rawChannel) {
    return openCom(record,
                   [&](boost::shared_ptr<LibDeviceCallback> callback,
                       std::shared_ptr<PhysRawLayer>& raw) -> std::unique_ptr<DeviceComInterface> {
                       std::shared_ptr<PhysLayer> phys = makePhys();
                       if (rawChannel) {
                           raw = std::static_pointer_cast<PhysRawLayer>(phys);
                       }
                       return std::make_unique<dvx::com::irbt::DeviceCom>(callback, phys);
                   });
}

// Stops the connection: its threads end and the channel is closed (the caller's interrupt function runs now);
// false when interrupting failed.
bool stop(ComSession* s) {
    try {
        s->com->interrupt();
        return true;
    } catch (...) {
        DVX_LOG(logERROR) << "---- dvx_com_close unknown error ---";
        return false;
    }
}

// Deletes a stopped connection once no caller function and no exported call uses it any more.
void release(dvx_com_handle_t* handle) {
    ComSession* s = session(handle);
    s->callback->waitForCalls();
    {
        std::unique_lock<std::mutex> lock(s->mutex);
        s->idle.wait(lock, [&] { return s->inFlight == 0; });
    }
    delete s;
    std::free(handle);
}

// A device command: answers of an unexpected type are reported like undecodable ones (error callback 2) and no
// exception leaves the exported function.
template <typename Result, typename Body>
Result command(const char* function, dvx_com_handle_t* handle, Result failure, Body&& body) {
    ComSession* s = session(handle);
    InFlight use(s);
    return guard(function, failure, [&]() -> Result {
        try {
            return body(*s->com);
        } catch (const msgpack::type_error&) {
            DVX_LOG(logERROR) << function << ": [ com ] [ msgpack type error ]";
            s->callback->onDeviceError(DVX_COM_ERROR_DATA);
            return failure;
        }
    });
}

dvx_data_t* toData(std::vector<uint8_t>* bytes) {
    if (bytes == nullptr) {
        return nullptr;
    }
    return _dvx_data_open(bytes);
}

// Hands the call to the caller's channel of the connection; a handle of another kind is refused with an ERROR line.
template <typename Body>
void withRawPhys(const char* function, dvx_com_handle_t* handle, Body&& body) {
    guardVoid(function, [&] {
        ComSession* s = session(handle);
        if (!s->rawPhys) {
            DVX_LOG(logERROR) << function << ": not a connection over the caller's channel";
            return;
        }
        InFlight use(s);
        body(*s->rawPhys);
    });
}

} // namespace

extern "C" {

dvx_com_handle_t* dvx_com_open_link(dvx_com_callback_t callback, dvx_link_handle_t* link, dvx_link_type_t type) {
    DVX_CHECK(link != nullptr, "dvx_com_open_link: link is null");
    // A C caller may pass any integer here. It is copied out as an integer and checked by the channel, never
    // read as the enumeration (a value outside it would be undefined behaviour).
    std::underlying_type_t<dvx_link_type_t> rawType = 0;
    static_assert(sizeof rawType == sizeof type);
    std::memcpy(&rawType, &type, sizeof rawType);
    return guard("dvx_com_open_link", static_cast<dvx_com_handle_t*>(nullptr), [&] {
        return openFramed(
            callback,
            [&]() -> std::shared_ptr<PhysLayer> {
                return std::make_shared<dvx::com::irbt::PhysLinkLayer>(static_cast<LinkDevice*>(link->device),
                                                                       static_cast<unsigned>(rawType));
            },
            false);
    });
}

dvx_com_handle_t* dvx_com_open_link_modbus(dvx_com_callback_t callback, dvx_link_handle_t* link,
                                           uint8_t address) {
    DVX_CHECK(link != nullptr, "dvx_com_open_link_modbus: link is null");
    return guard(
        "dvx_com_open_link_modbus", static_cast<dvx_com_handle_t*>(nullptr), [&]() -> dvx_com_handle_t* {
            auto* transmitter = static_cast<ModbusTransmitter*>(link->modbus);
            if (static_cast<LinkDevice*>(link->device)->getHardwareType() != modbusHardwareType ||
                transmitter == nullptr) {
                DVX_LOG(logERROR) << "this isn't a link with modbus, or not init yet";
                return nullptr;
            }
            return openCom(callback,
                           [&](boost::shared_ptr<LibDeviceCallback> fanOut,
                               std::shared_ptr<PhysRawLayer>&) -> std::unique_ptr<DeviceComInterface> {
                               return std::make_unique<ModbusDeviceCom>(fanOut, transmitter, address);
                           });
        });
}

dvx_com_handle_t* dvx_com_open_serial(dvx_com_callback_t callback, const char* port) {
    return guard("dvx_com_open_serial", static_cast<dvx_com_handle_t*>(nullptr), [&] {
        return openFramed(
            callback,
            [&]() -> std::shared_ptr<PhysLayer> {
                if (port == nullptr) {
                    throw std::invalid_argument("no port name");
                }
                return std::make_shared<dvx::com::irbt::PhysSerialLayer>(port);
            },
            false);
    });
}

dvx_com_handle_t* dvx_com_open_rawphys(dvx_com_callback_t callback, dvx_com_rawphys_t rawphys) {
    return guard("dvx_com_open_rawphys", static_cast<dvx_com_handle_t*>(nullptr), [&] {
        return openFramed(
            callback, [&]() -> std::shared_ptr<PhysLayer> { return std::make_shared<PhysRawLayer>(rawphys); },
            true);
    });
}

void dvx_com_close(dvx_com_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_com_close: handle is null");
    guardVoid("dvx_com_close", [&] {
        ComSession* s = session(handle);
        // From here on no caller function of this connection starts again.
        s->callback->shutOff();
        // Stopped before returning, also from inside a callback: nothing is sent and the caller's interrupt
        // function is not called afterwards.
        if (!stop(s)) {
            return;
        }
        if (s->callback->insideCall()) {
            // The thread of this callback cannot wait for itself: the connection is deleted on a thread of
            // its own once the callback has returned.
            std::thread([handle] { release(handle); }).detach();
            return;
        }
        release(handle);
    });
}

bool dvx_com_modbus_reinit(dvx_com_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_com_modbus_reinit: handle is null");
    return guard("dvx_com_modbus_reinit", false, [&] {
        ComSession* s = session(handle);
        InFlight use(s);
        auto* modbus = dynamic_cast<ModbusDeviceCom*>(s->com.get());
        if (modbus == nullptr) {
            DVX_LOG(logERROR) << "this isn't a modbus connection";
            return false;
        }
        return modbus->reinit();
    });
}

void dvx_com_callback_add(dvx_com_handle_t* handle, dvx_com_callback_t callback) {
    DVX_CHECK(handle != nullptr, "dvx_com_callback_add: handle is null");
    guardVoid("dvx_com_callback_add", [&] { session(handle)->callback->addCallback(callback); });
}

void dvx_com_callback_remove(dvx_com_handle_t* handle, dvx_com_callback_t callback) {
    DVX_CHECK(handle != nullptr, "dvx_com_callback_remove: handle is null");
    guardVoid("dvx_com_callback_remove", [&] { session(handle)->callback->removeCallback(callback); });
}

bool dvx_com_id(dvx_com_handle_t* handle, dvx_com_id_t* id) {
    DVX_CHECK(handle != nullptr, "dvx_com_id: handle is null");
    DVX_CHECK(id != nullptr, "dvx_com_id: id is null");
    return command("dvx_com_id", handle, false, [&](DeviceComInterface& com) { return com.commandId(id); });
}

bool dvx_com_fs(dvx_com_handle_t* handle, dvx_com_fs_t* fs, const char* path) {
    DVX_CHECK(handle != nullptr, "dvx_com_fs: handle is null");
    DVX_CHECK(fs != nullptr, "dvx_com_fs: fs is null");
    return command("dvx_com_fs", handle, false, [&](DeviceComInterface& com) { return com.commandFs(fs, path); });
}

dvx_data_t* dvx_com_ls(dvx_com_handle_t* handle, const char* path) {
    DVX_CHECK(handle != nullptr, "dvx_com_ls: handle is null");
    DVX_CHECK(path != nullptr, "dvx_com_ls: path is null");
    return command("dvx_com_ls", handle, static_cast<dvx_data_t*>(nullptr),
                   [&](DeviceComInterface& com) { return toData(com.commandLs(path)); });
}

dvx_data_t* dvx_com_read(dvx_com_handle_t* handle, const char* path) {
    DVX_CHECK(handle != nullptr, "dvx_com_read: handle is null");
    return command("dvx_com_read", handle, static_cast<dvx_data_t*>(nullptr),
                   [&](DeviceComInterface& com) { return toData(com.commandRead(path)); });
}

bool dvx_com_write(dvx_com_handle_t* handle, const char* path, dvx_data_t* data) {
    DVX_CHECK(handle != nullptr, "dvx_com_write: handle is null");
    DVX_CHECK(data != nullptr, "dvx_com_write: data is null");
    DVX_CHECK(data->handle != nullptr, "dvx_com_write: data handle is null");
    return command("dvx_com_write", handle, false, [&](DeviceComInterface& com) {
        return com.commandWrite(path, static_cast<std::vector<uint8_t>*>(data->handle));
    });
}

bool dvx_com_remove(dvx_com_handle_t* handle, const char* path) {
    DVX_CHECK(handle != nullptr, "dvx_com_remove: handle is null");
    return command("dvx_com_remove", handle, false,
                   [&](DeviceComInterface& com) { return com.commandRemove(path); });
}

bool dvx_com_bytecount(dvx_com_handle_t* handle, uint32_t* sent, uint32_t* received) {
    DVX_CHECK(handle != nullptr, "dvx_com_bytecount: handle is null");
    DVX_CHECK(sent != nullptr, "dvx_com_bytecount: sent is null");
    DVX_CHECK(received != nullptr, "dvx_com_bytecount: received is null");
    return command("dvx_com_bytecount", handle, false,
                   [&](DeviceComInterface& com) { return com.getByteCount(sent, received); });
}

void dvx_com_rawphys_receive(dvx_com_handle_t* handle, const uint8_t* data, uint32_t length) {
    withRawPhys("dvx_com_rawphys_receive", handle, [&](PhysRawLayer& phys) { phys.receiving(data, length); });
}

void dvx_com_rawphys_error(dvx_com_handle_t* handle) {
    withRawPhys("dvx_com_rawphys_error", handle, [](PhysRawLayer& phys) { phys.error(); });
}

} // extern "C"
