/*
 * Builds the protocol stack on a byte channel and turns device commands into application frames.
 * The constructor chains channel, link, net and application layer from the bottom up, starts their
 * threads and connects the channel; if any step fails it stops them again and rethrows. Each
 * command first checks the connection with ready(), then sends through the application layer.
 * "id", "fs", "w" and "rm" unpack the answer as MessagePack through request(), while "ls" and "r"
 * hand the raw answer bytes to the caller.
 */
#include "DeviceCom.h"

#include "Log.h"
#include "MsgpackHelper.h"

#include <cassert>
#include <cstring>

namespace dvx::com::irbt {

namespace {

// Strict: an integer 0 or 1 is not taken for a boolean. Anything but BOOLEAN throws, and the
// exception leaves the command that asked, since neither booleanRequest nor readFileStatus catches
// it.
bool boolValue(const msgpack::object& value) {
    if (value.type != msgpack::type::BOOLEAN) {
        throw msgpack::type_error();
    }
    return value.via.boolean;
}

// Accepts only non-negative integers up to max; a negative integer or a value above max throws.
// With max UINT32_MAX, 4294967296 is refused, so the later cast to size_t never truncates on a
// 32-bit build.
uint64_t unsignedValue(const msgpack::object& value, uint64_t max) {
    if (value.type != msgpack::type::POSITIVE_INTEGER || value.via.u64 > max) {
        throw msgpack::type_error();
    }
    return value.via.u64;
}

} // namespace

bool DeviceCom::readFileStatus(const msgpack::object& root, dvx_com_fs_t* fs) {
    if (root.type == msgpack::type::NIL) {
        return false;
    }
    if (root.type != msgpack::type::MAP) {
        throw msgpack::type_error();
    }
    // Filled on a copy, so that a value of the wrong type leaves the caller's record as it was. Absent keys keep
    // the caller's values.
    dvx_com_fs_t result = *fs;
    for (uint32_t i = 0; i < root.via.map.size; ++i) {
        const msgpack::object_kv& entry = root.via.map.ptr[i];
        std::string key;
        // String and binary keys compare by their bytes alike, so a BIN "is_dir" counts like the
        // STR one.
        if (entry.key.type == msgpack::type::STR) {
            key.assign(entry.key.via.str.ptr, entry.key.via.str.size);
        } else if (entry.key.type == msgpack::type::BIN) {
            key.assign(entry.key.via.bin.ptr, entry.key.via.bin.size);
        } else {
            throw msgpack::type_error();
        }
        const msgpack::object& value = entry.val;
        if (key == "is_dir") {
            const bool folder = boolValue(value);
            // One key sets both flags, so isFolder and isFile never disagree after it.
            result.isFolder = folder;
            result.isFile = !folder;
        } else if (key == "is_virt") {
            result.isVirtual = boolValue(value);
        } else if (key == "can_r") {
            result.canRead = boolValue(value);
        } else if (key == "can_w") {
            result.canWrite = boolValue(value);
        } else if (key == "f_size") {
            result.fileSize = static_cast<size_t>(unsignedValue(value, UINT32_MAX));
        } else if (key == "d_items") {
            result.folderItems = static_cast<size_t>(unsignedValue(value, UINT32_MAX));
        } else if (key == "m_time") {
            result.mtime = unsignedValue(value, UINT64_MAX);
        } else {
            // An unknown key is only logged; it does not fail the answer.
            DVX_LOG(logDEBUG2) << "[ com ] [ unhandled fs entry: '" << key << "' ]";
        }
    }
    *fs = result;
    return true;
}

DeviceCom::DeviceCom(boost::shared_ptr<DeviceComCallback> callback_, std::shared_ptr<PhysLayer> physLayer_)
    : DeviceComInterface(std::move(callback_)) {
    assert(callback && "DeviceComCallback is null");
    if (!physLayer_) {
        throw devicecom_error("unable to connect physlayer");
    }
    physLayer = std::move(physLayer_);
    try {
        // Each layer keeps a raw pointer to the one below; these members own them and keep them
        // alive until the destructor.
        linkLayer = std::make_unique<LinkLayer>(physLayer.get());
        netLayer = std::make_unique<NetLayer>(linkLayer.get());
        appLayer = std::make_unique<AppLayer>(callback.get(), netLayer.get());
        // The net layer's threads run from here on, before the channel is connected, so every
        // later failure must reach the catch below to stop them.
        netLayer->start(appLayer.get(), appLayer.get());
        linkLayer->start(netLayer.get());
        // Wired before the channel starts receiving: an error it reports at once reaches the caller.
        physLayer->setReceiver(linkLayer.get());
        if (!physLayer->connect()) {
            throw devicecom_error("unable to connect physlayer");
        }
        // The application layer starts only once the channel is connected.
        appLayer->start();
    } catch (...) {
        // No thread may outlive a connection that was never handed out.
        interrupt();
        // Unhooked after the threads stop, so the channel no longer calls into the link layer that
        // is destroyed with this half-built object.
        physLayer->setReceiver(nullptr);
        throw;
    }
}

DeviceCom::~DeviceCom() {
    // The owner interrupts first; doing it again is harmless and covers an owner that did not.
    if (physLayer) {
        // Unhooking the receiver first keeps the channel from delivering into layers that are
        // about to be freed.
        physLayer->setReceiver(nullptr);
    }
    if (netLayer) {
        netLayer->interrupt();
    }
    if (appLayer) {
        appLayer->interrupt();
    }
    // The layers are freed only after their threads were interrupted; NetLayer's destructor also
    // joins any thread still running.
    linkLayer.reset();
    netLayer.reset();
    appLayer.reset();
}

bool DeviceCom::isConnected() { return appLayer && appLayer->isConnected(); }

bool DeviceCom::getByteCount(uint32_t* sent, uint32_t* received) {
    if (!netLayer) {
        return false;
    }
    // The net layer counts in unsigned and resets both counts at the start of each message it
    // sends, so they cover the latest exchange.
    unsigned s = 0;
    unsigned r = 0;
    netLayer->getByteCount(&s, &r);
    *sent = s;
    *received = r;
    return true;
}

void DeviceCom::interrupt() {
    if (netLayer) {
        netLayer->interrupt();
    }
    if (appLayer) {
        appLayer->interrupt();
    }
    // Not checked for null: the constructor throws before this is ever reached with an empty
    // channel pointer.
    physLayer->interrupt();
}

bool DeviceCom::ready() {
    if (isConnected()) {
        return true;
    }
    callback->onDeviceError(DVX_COM_ERROR_NOT_CONNECTED);
    return false;
}

bool DeviceCom::commandId(dvx_com_id_t* id) {
    msgpack::object_handle document;
    // With no connection, ready() reports the error and no frame is sent.
    if (!ready() || !request(AppFrame("id"), document)) {
        return false;
    }
    *id = AppLayer::readIdentity(document.get());
    return true;
}

bool DeviceCom::commandFs(dvx_com_fs_t* fs, const std::string& path) {
    msgpack::object_handle document;
    if (!ready() || !request(AppFrame("fs", path), document)) {
        return false;
    }
    // A nil answer gives false and leaves *fs as it was; a value of the wrong type throws out of
    // this command.
    return readFileStatus(document.get(), fs);
}

std::vector<uint8_t>* DeviceCom::commandLs(const std::string& path) {
    if (!ready()) {
        return nullptr;
    }
    // release() hands the answer to the caller, who then owns it; null means no answer came.
    return appLayer->send(AppFrame("ls", path)).release();
}

std::vector<uint8_t>* DeviceCom::commandRead(const std::string& path) {
    if (!ready()) {
        return nullptr;
    }
    return appLayer->send(AppFrame("r", path)).release();
}

bool DeviceCom::request(const AppFrame& frame, msgpack::object_handle& document, bool withText) {
    std::unique_ptr<std::vector<uint8_t>> answer = appLayer->send(frame);
    if (!answer) {
        return false;
    }
    try {
        document = MsgpackHelper::open(answer.get());
        return true;
    } catch (const msgpack::unpack_error& e) {
        // booleanRequest passes false, so errors in the "w" and "rm" answers are logged without
        // their text.
        if (withText) {
            DVX_LOG(logERROR) << "[ com ] [ msgpack error '" << e.what() << "' ]";
        } else {
            DVX_LOG(logERROR) << "[ com ] [ msgpack error ]";
        }
        callback->onDeviceError(DVX_COM_ERROR_DATA);
        return false;
    }
}

bool DeviceCom::booleanRequest(const AppFrame& frame) {
    msgpack::object_handle document;
    // Only a MessagePack false gives a plain false; any answer that is not a boolean throws
    // msgpack::type_error out of the command.
    return request(frame, document, false) && boolValue(document.get());
}

bool DeviceCom::commandWrite(const std::string& path, std::vector<uint8_t>* data) {
    if (!ready()) {
        return false;
    }
    if (data->empty()) {
        // No bytes would leave a frame that announces three elements but carries two.
        DVX_LOG(logWARNING) << "[ com ] [ nothing to write to '" << path << "' ]";
        return false;
    }
    return booleanRequest(AppFrame("w", path, data));
}

bool DeviceCom::commandRemove(const std::string& path) {
    if (!ready()) {
        return false;
    }
    return booleanRequest(AppFrame("rm", path));
}

} // namespace dvx::com::irbt
