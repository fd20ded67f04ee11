// Device connection to one DVX device at one address on a link adapter's RS485 bus: the device's vendor
// requests presented as a fixed virtual file tree, so that the six device commands work as on the framed
// protocol.
#pragma once

#include "FsEntry.h"
#include "ModbusAppLayer.h"
#include "com/DeviceComInterface.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace dvx::com::modbus {

class DeviceCom : public DeviceComInterface {
public:
    // Starts the device supervision at once; the transmitter belongs to the link and outlives the connection.
    DeviceCom(boost::shared_ptr<DeviceComCallback> callback, ModbusTransmitter* transmitter,
              unsigned char address);
    ~DeviceCom() override;

    bool commandId(dvx_com_id_t* id) override;
    bool commandFs(dvx_com_fs_t* fs, const std::string& path) override;
    std::vector<uint8_t>* commandLs(const std::string& path) override;
    std::vector<uint8_t>* commandRead(const std::string& path) override;
    bool commandWrite(const std::string& path, std::vector<uint8_t>* data) override;
    bool commandRemove(const std::string& path) override;
    bool getByteCount(uint32_t* sent, uint32_t* received) override;
    bool isConnected() override;
    void interrupt() override;

    // The node the path names, or empty. Names match without regard to letter case; empty parts (leading,
    // trailing, doubled slashes) are dropped; a part that names no child of its folder names nothing.
    boost::shared_ptr<FsEntry> findEntry(const std::string& path) const;
    // Re-initialises the device behind the address; false on a bus error.
    bool reinit();
    unsigned char getAddress() const { return address; }

private:
    // False (with the not-connected report) while the device does not answer.
    bool ready();
    // The file the path names when it has the right, else null.
    FsFile* fileWith(const std::string& path, bool (FsEntry::*right)() const) const;
    void buildTree();
    template <typename Result, typename Body> Result fileOperation(Result failure, Body&& body);

    ModbusTransmitter* transmitter;
    unsigned char address;
    boost::shared_ptr<ModbusAppLayer> appLayer;
    boost::shared_ptr<FsFolder> root;
};

} // namespace dvx::com::modbus
