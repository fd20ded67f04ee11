// What a device family measures: its measuring channels and measuring types, from the parametrisation file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// A measuring channel identified by the id it is built with. Every other field stays zero or empty
// until the parser sets it from the file. The string getters return copies.
class MeasuringChannel {
public:
    MeasuringChannel(uint32_t id) : id_(id) {}
    virtual ~MeasuringChannel() = default;

    uint32_t getId() const { return id_; }
    uint32_t getDevice() const { return device_; }
    std::string getName() const { return name_; }
    std::string getDescription() const { return description_; }
    uint32_t getType() const { return type_; }
    // The range bounds are stored as the file gives them; the class does not check their order.
    float getRangeMin() const { return rangeMin_; }
    float getRangeMax() const { return rangeMax_; }

    void setDevice(uint32_t device) { device_ = device; }
    void setName(const std::string& name) { name_ = name; }
    void setType(uint32_t type) { type_ = type; }
    void setRangeMin(float value) { rangeMin_ = value; }
    void setRangeMax(float value) { rangeMax_ = value; }

private:
    uint32_t id_ = 0;
    uint32_t device_ = 0;
    std::string name_;
    std::string description_; // the file has no key for it
    uint32_t type_ = 0;
    float rangeMin_ = 0;
    float rangeMax_ = 0;
};

// Only the id and the name are filled in from the file; the description stays empty.
class MeasuringType {
public:
    MeasuringType(uint32_t id) : id_(id) {}
    virtual ~MeasuringType() = default;

    uint32_t getId() const { return id_; }
    std::string getName() const { return name_; }
    std::string getDescription() const { return description_; }

    void setName(const std::string& name) { name_ = name; }

private:
    uint32_t id_ = 0;
    std::string name_;
    std::string description_;
};

using MeasuringChannelMap = std::map<uint32_t, MeasuringChannel*>;
using MeasuringTypeMap = std::map<uint32_t, MeasuringType*>;

// Owns its channels and types.
class MeasuringDescription {
public:
    // The maps are copied, but the channels and types they point to become this object's: the
    // destructor deletes every one. The caller must therefore not delete them afterwards; the
    // parser clears its own maps for this reason.
    MeasuringDescription(const MeasuringChannelMap& channels, const MeasuringTypeMap& types)
        : channels_(channels), types_(types) {}
    virtual ~MeasuringDescription() {
        for (auto& [id, channel] : channels_)
            delete channel;
        for (auto& [id, type] : types_)
            delete type;
    }
    // Copying is removed so that two descriptions never delete the same pointers.
    MeasuringDescription(const MeasuringDescription&) = delete;
    MeasuringDescription& operator=(const MeasuringDescription&) = delete;

    // The pointers in the returned maps stay owned by the description and are valid only while it
    // lives.
    const MeasuringChannelMap& getChannels() const { return channels_; }
    const MeasuringTypeMap& getTypes() const { return types_; }

private:
    MeasuringChannelMap channels_;
    MeasuringTypeMap types_;
};
