/*
 * Presents one Modbus device's vendor requests as a fixed virtual file tree behind the generic
 * device commands. The constructor builds the tree and then creates the application layer, whose
 * thread starts polling the device at once. Every command first checks `ready()` and then resolves
 * its path with `findEntry`. File commands also check the needed right through `fileWith` and call
 * the node's read, write or remove with the shared application layer. Bus errors and MessagePack
 * errors are caught here, logged as ERROR and turned into false or null. Listings are packed as a
 * MessagePack array of names, with a slash after each folder name.
 */
#include "DeviceCom.h"

#include "Log.h"
#include "ModbusError.h"

#include <boost/make_shared.hpp>
#include <boost/thread/exceptions.hpp>
#include <msgpack.hpp>

#include <cassert>
#include <cctype>
#include <locale>
#include <stdexcept>

namespace dvx::com::modbus {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lower-cases each character with a default-constructed (global) locale. Both path parts and child
// names pass through it, so "SDCard" and "sdcard" match the same folder.
std::string lowered(const std::string& text) {
    std::string out = text;
    const std::locale locale;
    for (char& c : out) {
        c = std::tolower(c, locale);
    }
    return out;
}

// MessagePack array of strings in the smallest standard forms.
Bytes packNames(const std::vector<std::string>& names) {
    Bytes out;
    const auto count = static_cast<std::uint32_t>(names.size());
    // Fixarray for up to 15 names, where 8 names give 0x98. Otherwise array16 (0xDC) takes a
    // 2-byte count and array32 (0xDD) takes a 4-byte count.
    if (count < 16) {
        out.push_back(static_cast<std::uint8_t>(0x90 + count));
    } else if (count < 0x10000) {
        out.push_back(0xDC);
        putBigEndian(out, count, 2);
    } else {
        out.push_back(0xDD);
        putBigEndian(out, count, 4);
    }
    for (const std::string& name : names) {
        const auto length = static_cast<std::uint32_t>(name.size());
        // Fixstr up to 31 bytes, so "power" gives 0xA5 followed by its 5 bytes. Longer names use
        // str8 (0xD9), str16 (0xDA) or str32 (0xDB), each followed by its big-endian length.
        if (length < 32) {
            out.push_back(static_cast<std::uint8_t>(0xA0 + length));
        } else if (length < 0x100) {
            out.push_back(0xD9);
            putBigEndian(out, length, 1);
        } else if (length < 0x10000) {
            out.push_back(0xDA);
            putBigEndian(out, length, 2);
        } else {
            out.push_back(0xDB);
            putBigEndian(out, length, 4);
        }
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

// Makes a node of the given kind and returns it as the base pointer, so that `addEntry` takes
// every kind alike.
template <typename Node, typename... Args> boost::shared_ptr<FsEntry> node(Args&&... args) {
    return boost::make_shared<Node>(std::forward<Args>(args)...);
}

} // namespace

DeviceCom::DeviceCom(boost::shared_ptr<DeviceComCallback> callback, ModbusTransmitter* transmitter,
                     unsigned char address)
    : DeviceComInterface(std::move(callback)), transmitter(transmitter), address(address) {
    // Checked only in builds without NDEBUG; every command and the application layer use the
    // callback without a further null check.
    assert(this->callback && "DeviceComCallback is null");
    // The tree first: should building it fail, no supervision thread has been started yet.
    buildTree();
    // From here on the application layer's thread may call the callback at any time, even before
    // the constructor returns.
    appLayer = boost::make_shared<ModbusAppLayer>(this->callback, transmitter, address);
}

DeviceCom::~DeviceCom() {
    root.reset();
    // The application layer's destructor interrupts and joins its thread if the owner did not.
    appLayer.reset();
}

// The layout is fixed for the connection's lifetime. The order of `addEntry` calls is the order
// `commandLs` lists. Because lookup ignores case, "/SDCARD/ext/token.jwt" finds TOKEN.JWT inside
// the nested EXT folder.
void DeviceCom::buildTree() {
    using F = ModbusAppLayer;
    root = boost::make_shared<FsFolder>("");
    auto sdcard = boost::make_shared<FsFolder>("sdcard");
    sdcard->addEntry(node<FsFlashFile>("USER.CAL", F::FILE_USER_CAL));
    sdcard->addEntry(node<FsFlashFile>("FACTORY.CAL", F::FILE_FACTORY_CAL));
    sdcard->addEntry(node<FsFlashFile>("DEVICE.CFG", F::FILE_DEVICE_CFG));
    sdcard->addEntry(node<FsFlashFile>("STATE.CFG", F::FILE_STATE_CFG));
    sdcard->addEntry(node<FsFlashFile>("OPTIONS.CFG", F::FILE_OPTIONS_CFG));
    sdcard->addEntry(node<FsFlashFile>("UPDATE.IDX", F::FILE_UPDATE_IDX));
    sdcard->addEntry(node<FsFlashFile>("UPDATE.BIN", F::FILE_UPDATE_BIN));
    auto ext = boost::make_shared<FsFolder>("EXT");
    ext->addEntry(node<FsFlashFile>("TOKEN.JWT", F::FILE_TOKEN_JWT));
    sdcard->addEntry(ext);

    auto sense = boost::make_shared<FsFolder>("sense");
    sense->addEntry(node<FsSenseValueFile>("meas", FsSenseValueFile::SENSE_MEAS));
    sense->addEntry(node<FsSenseValueFile>("ad", FsSenseValueFile::SENSE_ADC));
    sense->addEntry(node<FsSenseStateFile>("state"));
    sense->addEntry(node<FsSenseZeroFile>("zero"));

    auto modbus = boost::make_shared<FsFolder>("modbus");
    modbus->addEntry(node<FsPowerInfoFile>("power"));
    modbus->addEntry(node<FsChannelInfoFile>("channel"));

    auto meas = boost::make_shared<FsFolder>("meas");
    meas->addEntry(node<FsMeasCtrlFile>("ctrl"));

    root->addEntry(sdcard);
    root->addEntry(sense);
    root->addEntry(modbus);
    root->addEntry(meas);
    root->addEntry(node<FsSerialnumberFile>("serial"));
    root->addEntry(node<FsDevmodeFile>("dev_mode"));
    root->addEntry(node<FsActuatorFile>("actuator"));
    root->addEntry(node<FsMkfsFile>("mkfs"));
}

boost::shared_ptr<FsEntry> DeviceCom::findEntry(const std::string& path) const {
    // Handled before splitting, because "/" yields no parts and would otherwise come back empty.
    // "//" and "" yield no parts too, so they name nothing.
    if (path == "/") {
        return root;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits on every slash. When no slash is left, `find` gives npos, which `min` turns into the
    // string's end, so the last part is taken too. Then start becomes size + 1 and the loop ends.
    // For example "/sense//Zero/" gives the parts "sense" and "zero".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            parts.push_back(lowered(path.substr(start, end - start)));
        }
        start = end + 1;
    }
    if (parts.empty()) {
        return {};
    }
    boost::shared_ptr<FsEntry> current = root;
    for (const std::string& part : parts) {
        // Each step requires the current node to be a folder, so "/serial/x" fails at "x".
        auto* folder = dynamic_cast<FsFolder*>(current.get());
        if (folder == nullptr) {
            return {}; // a file with parts left
        }
        boost::shared_ptr<FsEntry> match;
        for (const auto& child : folder->getEntries()) {
            // The first child whose lowered name matches wins, so with duplicate names only the
            // earlier one is reachable.
            if (lowered(child->getName()) == part) {
                match = child;
                break;
            }
        }
        // A part that names no child names nothing: a mistyped path must never reach another file.
        if (!match) {
            return {};
        }
        current = match;
    }
    return current;
}

bool DeviceCom::ready() {
    if (!isConnected()) {
        // Reported on every failed call, once per command, before any path is looked at.
        callback->onDeviceError(DVX_COM_ERROR_NOT_CONNECTED);
        return false;
    }
    return true;
}

// `right` is one of the member predicates, for example `&FsEntry::canRead`. Folders fail the
// `isFile` check, so no command ever treats a folder as a file.
FsFile* DeviceCom::fileWith(const std::string& path, bool (FsEntry::*right)() const) const {
    const auto entry = findEntry(path);
    if (!entry || !entry->isFile() || !(entry.get()->*right)()) {
        return nullptr;
    }
    // Nodes live as long as the tree, that is as long as the connection.
    return static_cast<FsFile*>(entry.get());
}

bool DeviceCom::commandId(dvx_com_id_t* id) {
    if (!ready()) {
        return false;
    }
    try {
        // This member `readInfo` also signals success to waiters on the application layer. Only
        // `modbus_error` is caught here; anything else leaves the command.
        const auto info = appLayer->readInfo();
        id->cpunumber = info.cpunumber;
        id->device = info.device;
        id->serialnumber = info.serialnumber;
        id->version = info.version;
        return true;
    } catch (const modbus_error& e) {
        DVX_LOG(logERROR) << "modbus error (" << e.what() << ")";
    }
    return false;
}

// A path that names nothing returns false with no callback. Sizes and times are always reported as
// 0, and `isVirtual` as 1, since nodes hold no data.
bool DeviceCom::commandFs(dvx_com_fs_t* fs, const std::string& path) {
    if (!ready()) {
        return false;
    }
    const auto entry = findEntry(path);
    if (!entry) {
        return false;
    }
    const auto* folder = dynamic_cast<const FsFolder*>(entry.get());
    fs->isFile = entry->isFile();
    fs->isFolder = entry->isFolder();
    fs->canRead = entry->canRead();
    fs->canWrite = entry->canWrite();
    fs->isVirtual = 1;
    fs->fileSize = 0;
    fs->mtime = 0;
    // Counts only direct children, so the root reports 8 entries and "/sdcard" reports 8 entries
    // including EXT.
    fs->folderItems = folder != nullptr ? folder->getEntries().size() : 0;
    return true;
}

// Only folders can be listed. The caller owns the returned vector. For example "/sense" gives
// ["meas", "ad", "state", "zero"], and "/" begins with "sdcard/", "sense/", "modbus/".
std::vector<uint8_t>* DeviceCom::commandLs(const std::string& path) {
    if (!ready()) {
        return nullptr;
    }
    const auto* folder = dynamic_cast<const FsFolder*>(findEntry(path).get());
    if (folder == nullptr) {
        return nullptr;
    }
    std::vector<std::string> names;
    for (const auto& child : folder->getEntries()) {
        names.push_back(child->isFolder() ? child->getName() + "/" : child->getName());
    }
    return new Bytes(packNames(names));
}

// Runs a file operation: bus errors and undecodable data give an ERROR line and the failure result
// (undecodable data also error callback 2); so do values of a type the file does not take, and a zero
// adjustment that cannot be done, so that none of them leaves the command.
template <typename Result, typename Body> Result DeviceCom::fileOperation(Result failure, Body&& body) {
    // The body's result is returned unchanged. The failure value comes back only after one of the
    // caught exceptions; any other exception leaves the command.
    try {
        return body();
    } catch (const modbus_error& e) {
        DVX_LOG(logERROR) << "modbus error (" << e.what() << ")";
    } catch (const msgpack::unpack_error& e) {
        DVX_LOG(logERROR) << "unable to unpack msgpack (" << e.what() << ")";
        callback->onDeviceError(DVX_COM_ERROR_DATA);
    } catch (const msgpack::type_error&) {
        DVX_LOG(logERROR) << "msgpack type error";
        callback->onDeviceError(DVX_COM_ERROR_DATA);
    } catch (const std::out_of_range& e) {
        DVX_LOG(logERROR) << "channel not measured (" << e.what() << ")";
    } catch (const zero_adjust_error& e) {
        DVX_LOG(logERROR) << "zero adjustment refused (" << e.what() << ")";
    }
    return failure;
}

std::vector<uint8_t>* DeviceCom::commandRead(const std::string& path) {
    DVX_LOG(logDEBUG) << "commandRead [ addr " << static_cast<unsigned>(address) << "] " << path;
    if (!ready()) {
        return nullptr;
    }
    // A null from the file itself (for example actuator, zero or meas/ctrl) also comes back as
    // null, the same as a failure.
    FsFile* file = fileWith(path, &FsEntry::canRead);
    if (file == nullptr) {
        return nullptr;
    }
    return fileOperation(static_cast<Bytes*>(nullptr), [&] { return file->read(appLayer); });
}

bool DeviceCom::commandWrite(const std::string& path, std::vector<uint8_t>* data) {
    DVX_LOG(logDEBUG) << "commandWrite [ addr " << static_cast<unsigned>(address) << "] " << path;
    if (!ready()) {
        return false;
    }
    // The data pointer is passed on as given, possibly null. Each kind decides what null means:
    // for example the sense state writes nothing, and MessagePack kinds raise
    // `insufficient_bytes`.
    FsFile* file = fileWith(path, &FsEntry::canWrite);
    if (file == nullptr) {
        return false;
    }
    return fileOperation(false, [&] {
        file->write(appLayer, data);
        return true;
    });
}

bool DeviceCom::commandRemove(const std::string& path) {
    if (!ready()) {
        return false;
    }
    // Only flash files grant removal. Unlike read and write, only bus errors are caught here.
    FsFile* file = fileWith(path, &FsEntry::canRemove);
    if (file == nullptr) {
        return false;
    }
    try {
        file->remove(appLayer);
        return true;
    } catch (const modbus_error& e) {
        DVX_LOG(logERROR) << "modbus error (" << e.what() << ")";
    }
    return false;
}

// No byte counts are kept on this bus, so the call always fails and leaves both outputs untouched.
bool DeviceCom::getByteCount(uint32_t*, uint32_t*) {
    return false;
}

bool DeviceCom::isConnected() {
    return appLayer->isConnected();
}

void DeviceCom::interrupt() {
    try {
        // Interrupts and joins the supervision thread. Afterwards the device is no longer polled.
        appLayer->interrupt();
    } catch (const boost::thread_resource_error&) {
        // Closed from a connect or disconnect callback: the supervision thread cannot join itself. It has
        // been asked to end and does so when the callback returns; the destructor, run on another thread,
        // joins it.
    }
}

bool DeviceCom::reinit() {
    try {
        // Sends the plain init sub-command without a `ready()` check, so it can be tried while the
        // device is not answering.
        appLayer->writeInit();
        return true;
    } catch (const modbus_error& e) {
        DVX_LOG(logERROR) << "modbus error (" << e.what() << ")";
    }
    return false;
}

} // namespace dvx::com::modbus
