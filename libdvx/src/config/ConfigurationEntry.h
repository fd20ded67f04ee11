// Typed configuration entries: one device setting with its name, key, version, unit, tags, owning option,
// value, default and, for numbers and texts, the limits a new value must respect.
#pragma once

#include "libDVX.h"

#include <cstdint>
#include <string>
#include <vector>

class ConfigurationEntry {
public:
    ConfigurationEntry() = default;
    virtual ~ConfigurationEntry();
    // The tag pointer array points into this object: entries are never copied.
    ConfigurationEntry(const ConfigurationEntry&) = delete;
    ConfigurationEntry& operator=(const ConfigurationEntry&) = delete;

    virtual dvx_config_type_t getType() const = 0;
    virtual void reset() = 0;
    virtual bool isDefault() const = 0;

    // Sets the base fields from the parametrisation file and builds the tag pointer array.
    void populate(const std::string& name, uint32_t version, const std::string& unit,
                  const std::vector<std::string>& tags, uint32_t option);

    // CRC-32 of the text's bytes, as zlib computes it.
    static uint32_t calculateKey(const std::string& text);
    uint32_t getKey() const { return calculateKey(name_); }

    const std::string& getName() const { return name_; }
    const std::string& getUnit() const { return unit_; }
    uint32_t getVersion() const { return version_; }
    uint32_t getOption() const { return option_; }
    std::vector<std::string> getTags() const { return tags_; }
    // One pointer per tag, in file order, from the C allocator; NULL without tags.
    char** getTagsPointer() const { return tagPointers_; }
    bool hasTag(const std::string& tag) const;

private:
    void freeTagPointers();

    std::string name_;
    uint32_t version_ = 0;
    uint32_t option_ = 0;
    std::string unit_;
    std::vector<std::string> tags_;
    char** tagPointers_ = nullptr;
};

// Number entries: setValue stores a value within min and max (comparisons of the entry's own type; a
// comparison with NaN fails) and refuses every other value. The default is not compared with the limits.
template <typename T, dvx_config_type_t Type>
class ConfigurationRanged : public ConfigurationEntry {
public:
    ConfigurationRanged(T defaultValue, T min, T max)
        : value_(defaultValue), min_(min), max_(max), default_(defaultValue) {}

    dvx_config_type_t getType() const override { return Type; }
    void reset() override { value_ = default_; }
    bool isDefault() const override { return value_ == default_; }

    bool setValue(T value) {
        if (!(min_ <= value && value <= max_))
            return false;
        value_ = value;
        return true;
    }
    T getValue() const { return value_; }
    T getDefault() const { return default_; }
    T getMin() const { return min_; }
    T getMax() const { return max_; }

private:
    T value_;
    T min_;
    T max_;
    T default_;
};

class ConfigurationInt32 : public ConfigurationRanged<int32_t, DVX_CONFIG_TYPE_INT32> {
public:
    using ConfigurationRanged::ConfigurationRanged;
};

class ConfigurationUint32 : public ConfigurationRanged<uint32_t, DVX_CONFIG_TYPE_UINT32> {
public:
    using ConfigurationRanged::ConfigurationRanged;
};

class ConfigurationFloat : public ConfigurationRanged<float, DVX_CONFIG_TYPE_FLOAT> {
public:
    using ConfigurationRanged::ConfigurationRanged;
};

class ConfigurationBool : public ConfigurationEntry {
public:
    explicit ConfigurationBool(bool defaultValue) : value_(defaultValue), default_(defaultValue) {}

    dvx_config_type_t getType() const override { return DVX_CONFIG_TYPE_BOOL; }
    void reset() override { value_ = default_; }
    bool isDefault() const override { return value_ == default_; }

    void setValue(bool value) { value_ = value; }
    bool getValue() const { return value_; }
    bool getDefault() const { return default_; }

private:
    bool value_;
    bool default_;
};

class ConfigurationTimestamp : public ConfigurationEntry {
public:
    explicit ConfigurationTimestamp(uint64_t defaultValue) : value_(defaultValue), default_(defaultValue) {}

    dvx_config_type_t getType() const override { return DVX_CONFIG_TYPE_TIMESTAMP; }
    void reset() override { value_ = default_; }
    bool isDefault() const override { return value_ == default_; }

    void setValue(uint64_t value) { value_ = value; }
    uint64_t getValue() const { return value_; }
    uint64_t getDefault() const { return default_; }

private:
    uint64_t value_;
    uint64_t default_;
};

// An enumeration value of the device firmware; the value is not compared with the enumeration's members.
class ConfigurationEnum : public ConfigurationEntry {
public:
    ConfigurationEnum(const std::string& enumName, uint32_t enumVersion, uint32_t defaultValue)
        : value_(defaultValue), default_(defaultValue), enumName_(enumName), enumVersion_(enumVersion) {}

    dvx_config_type_t getType() const override { return DVX_CONFIG_TYPE_ENUM; }
    void reset() override { value_ = default_; }
    bool isDefault() const override { return value_ == default_; }

    bool setValue(uint32_t value) {
        value_ = value;
        return true;
    }
    uint32_t getValue() const { return value_; }
    uint32_t getDefault() const { return default_; }
    const std::string& getEnumName() const { return enumName_; }
    uint32_t getEnumVersion() const { return enumVersion_; }

private:
    uint32_t value_;
    uint32_t default_;
    std::string enumName_;
    uint32_t enumVersion_;
};

// A text whose length in bytes must lie within the length limits.
class ConfigurationString : public ConfigurationEntry {
public:
    ConfigurationString(const std::string& defaultValue, uint32_t minLength, uint32_t maxLength)
        : value_(defaultValue), min_(minLength), max_(maxLength), default_(defaultValue) {}

    dvx_config_type_t getType() const override { return DVX_CONFIG_TYPE_STR; }
    void reset() override { value_ = default_; }
    bool isDefault() const override { return value_ == default_; }

    bool setValue(const std::string& value) {
        if (value.size() < min_ || value.size() > max_)
            return false;
        value_ = value;
        return true;
    }
    const std::string& getValue() const { return value_; }
    const std::string& getDefault() const { return default_; }
    uint32_t getMin() const { return min_; }
    uint32_t getMax() const { return max_; }

private:
    std::string value_;
    uint32_t min_;
    uint32_t max_;
    std::string default_;
};
