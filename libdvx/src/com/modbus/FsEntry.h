// The virtual file tree of a Modbus device: folders and the file kinds that turn reads and writes into the
// device's vendor requests. Files hold no data of their own; every read and write goes to the device.
#pragma once

#include "ModbusAppLayer.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dvx::com::modbus {

// The zero adjustment refused a channel (gain 0, or an offset that would not be a finite number); nothing was
// written for it.
class zero_adjust_error : public std::runtime_error {
public:
    explicit zero_adjust_error(const std::string& message) : std::runtime_error(message) {}
};

class FsEntry {
public:
    explicit FsEntry(std::string name) : name(std::move(name)) {}
    virtual ~FsEntry() = default;
    FsEntry(const FsEntry&) = delete;
    FsEntry& operator=(const FsEntry&) = delete;

    virtual bool isFile() const = 0;
    virtual bool isFolder() const = 0;
    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    virtual bool canRemove() const = 0;
    std::string getName() const { return name; }

private:
    const std::string name;
};

using AppLayerRef = boost::shared_ptr<ModbusAppLayer>;

// Appends the low bytes of the value, most significant first (the MessagePack header forms).
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes);

// A file node. Written bytes that must be MessagePack raise msgpack::insufficient_bytes or
// msgpack::parse_error when they are none, and msgpack::type_error for a value of a type the kind does not
// take. The modbus_error kinds of the application layer pass out unchanged.
class FsFile : public FsEntry {
public:
    using FsEntry::FsEntry;
    bool isFile() const override { return true; }
    bool isFolder() const override { return false; }
    bool canRemove() const override { return false; }

    virtual void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) = 0;
    // A new vector owned by the caller, or null.
    virtual std::vector<std::uint8_t>* read(const AppLayerRef& app) = 0;
    virtual void remove(const AppLayerRef&) {}
};

class FsFolder : public FsEntry {
public:
    using FsEntry::FsEntry;
    bool isFile() const override { return false; }
    bool isFolder() const override { return true; }
    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    bool canRemove() const override { return false; }

    // Appended in order; names are not checked for duplicates.
    void addEntry(boost::shared_ptr<FsEntry> entry) { entries.push_back(std::move(entry)); }
    std::vector<boost::shared_ptr<FsEntry>> getEntries() const { return entries; }

private:
    std::vector<boost::shared_ptr<FsEntry>> entries;
};

// A flash file: read as one MessagePack bin (nil when the device refuses it), written from a str or bin
// value.
class FsFlashFile : public FsFile {
public:
    FsFlashFile(std::string name, ModbusAppLayer::modbus_dvx_file_t number)
        : FsFile(std::move(name)), number(number) {}
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool canRemove() const override { return true; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;
    void remove(const AppLayerRef& app) override;

private:
    const ModbusAppLayer::modbus_dvx_file_t number;
};

// Converter values or measured values as the device packs them.
class FsSenseValueFile : public FsFile {
public:
    enum sense_value_type_t { SENSE_ADC = 0, SENSE_MEAS = 1 };
    FsSenseValueFile(std::string name, sense_value_type_t type) : FsFile(std::move(name)), type(type) {}
    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    void write(const AppLayerRef&, const std::vector<std::uint8_t>*) override {}
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;

private:
    const sense_value_type_t type;
};

// The sensor state, read and written as the device's bytes.
class FsSenseStateFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;
};

// The zero adjustment: a map of channel number to target value moves each channel's offset so that the
// current measured value reads as the target.
class FsSenseZeroFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return false; }
    bool canWrite() const override { return true; }
    std::vector<std::uint8_t>* read(const AppLayerRef&) override { return nullptr; }
    // Also raises std::out_of_range when the device's measured values lack a channel, and zero_adjust_error
    // when a channel is refused; channels adjusted before stay adjusted.
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;

    // The channel's current measured value.
    static float readMeasValue(const AppLayerRef& app, unsigned int channel);
    // Adjusts one channel to the target; writes nothing when the gain is 0 or the new offset is not finite.
    static void writeOffset(const AppLayerRef& app, unsigned int channel, float target);
};

class FsPowerInfoFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    void write(const AppLayerRef&, const std::vector<std::uint8_t>*) override {}
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;
};

// Information on one channel: writing a channel number selects it (nothing is sent), reading asks the device
// about the selected one. The selection is shared by every caller of the connection.
class FsChannelInfoFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;

private:
    std::atomic<std::uint32_t> channel{0};
};

// Measurement control: nil stops, a non-negative integer starts with that argument, anything else does
// nothing.
class FsMeasCtrlFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return false; }
    bool canWrite() const override { return true; }
    std::vector<std::uint8_t>* read(const AppLayerRef&) override { return nullptr; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
};

class FsSerialnumberFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;
};

// Device modes: reset, halt and service reset restart the device; other modes do nothing on this bus.
class FsDevmodeFile : public FsFile {
public:
    enum dev_mode_t : std::uint32_t { DEV_MODE_RESET = 2, DEV_MODE_HALT = 3, DEV_MODE_SERVICE_RESET = 8 };
    using FsFile::FsFile;
    bool canRead() const override { return false; }
    bool canWrite() const override { return true; }
    std::vector<std::uint8_t>* read(const AppLayerRef&) override { return nullptr; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
};

// Present for callers that drive actuators; devices on this bus have none, so it reads nothing and takes
// anything.
class FsActuatorFile : public FsFile {
public:
    using FsFile::FsFile;
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    void write(const AppLayerRef&, const std::vector<std::uint8_t>*) override {}
    std::vector<std::uint8_t>* read(const AppLayerRef&) override { return nullptr; }
};

// Formatting of the device's flash: reads whether it is formatted; writing the guard value formats it.
class FsMkfsFile : public FsFile {
public:
    // The value a caller writes to start formatting; any other number is ignored.
    static constexpr std::uint32_t formatGuard = 0x4D4B4653;
    using FsFile::FsFile;
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    void write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) override;
    std::vector<std::uint8_t>* read(const AppLayerRef& app) override;
};

} // namespace dvx::com::modbus
