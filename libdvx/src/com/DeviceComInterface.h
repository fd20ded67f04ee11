// The one interface through which the C functions talk to a device, whatever carries the bytes, and the
// callback interface through which the protocol layers report back.
#pragma once

#include <libDVX.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Connect, disconnect and error reports of one device connection. Error codes are those of dvx_com_error_type_t.
class DeviceComCallback {
public:
    virtual void onDeviceConnect(uint64_t cpunumber) = 0;
    virtual void onDeviceDisconnect() = 0;
    virtual void onDeviceError(unsigned code) = 0;
    virtual ~DeviceComCallback() = default;
};

namespace dvx::com {

// A device connection could not be built.
class devicecom_error : public std::runtime_error {
public:
    explicit devicecom_error(const std::string& message) : std::runtime_error(message) {}
};

// The six device commands as typed operations. Every command first checks isConnected(): while not connected it
// reports DVX_COM_ERROR_NOT_CONNECTED and fails without sending anything.
class DeviceComInterface {
public:
    explicit DeviceComInterface(boost::shared_ptr<DeviceComCallback> callback) : callback(std::move(callback)) {}
    virtual ~DeviceComInterface() = default;
    DeviceComInterface(const DeviceComInterface&) = delete;
    DeviceComInterface& operator=(const DeviceComInterface&) = delete;

    virtual bool commandId(dvx_com_id_t* id) = 0;
    virtual bool commandFs(dvx_com_fs_t* fs, const std::string& path) = 0;
    // New vectors owned by the caller, null on failure.
    virtual std::vector<uint8_t>* commandLs(const std::string& path) = 0;
    virtual std::vector<uint8_t>* commandRead(const std::string& path) = 0;
    virtual bool commandWrite(const std::string& path, std::vector<uint8_t>* data) = 0;
    virtual bool commandRemove(const std::string& path) = 0;
    // Payload bytes of the exchange under way; false (outputs untouched) without a byte counter.
    virtual bool getByteCount(uint32_t* sent, uint32_t* received) = 0;
    virtual bool isConnected() = 0;
    // Stops every thread and blocking wait of the connection so that it can be destroyed.
    virtual void interrupt() = 0;

    boost::shared_ptr<DeviceComCallback> getCallback() const { return callback; }

protected:
    boost::shared_ptr<DeviceComCallback> callback;
};

} // namespace dvx::com
