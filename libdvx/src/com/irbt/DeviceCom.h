#pragma once

#include "AppLayer.h"
#include "LinkLayer.h"
#include "NetLayer.h"
#include "PhysLayer.h"
#include "com/DeviceComInterface.h"

#include <memory>
#include <msgpack.hpp>

namespace dvx::com::irbt {

// Device connection of the framed protocol over any byte channel: link, net and application layer stacked on the
// channel, the six device commands turned into application frames and their answers into results.
class DeviceCom : public DeviceComInterface {
public:
    // Throws devicecom_error "unable to connect physlayer" when the channel cannot be opened.
    DeviceCom(boost::shared_ptr<DeviceComCallback> callback, std::shared_ptr<PhysLayer> physLayer);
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

    // The answer of "fs": false for nil; a map fills the record's fields of the keys it has. A value of the
    // wrong type throws msgpack::type_error and leaves the record as it was.
    static bool readFileStatus(const msgpack::object& root, dvx_com_fs_t* fs);

    std::shared_ptr<PhysLayer> getPhysLayer() const { return physLayer; }

private:
    // False (with the not-connected report) when no device answers.
    bool ready();
    // Sends the frame and unpacks the device's answer. False when none came, or (with an ERROR line and error
    // callback 2) when it is no MessagePack value.
    bool request(const AppFrame& frame, msgpack::object_handle& document, bool withText = true);
    // The boolean answer of "w" and "rm".
    bool booleanRequest(const AppFrame& frame);

    std::unique_ptr<AppLayer> appLayer;
    std::unique_ptr<NetLayer> netLayer;
    std::unique_ptr<LinkLayer> linkLayer;
    std::shared_ptr<PhysLayer> physLayer;
};

} // namespace dvx::com::irbt
