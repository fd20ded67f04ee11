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

// Value and default of one entry type; reset and the default test are the same for every type.
template <typename T, dvx_config_type_t Type>
class ConfigurationValue : public ConfigurationEntry {
public:
    explicit ConfigurationValue(const T& defaultValue) : value_(defaultValue), default_(defaultValue) {}

    dvx_config_type_t getType() const override { return Type; }
    void reset() override { value_ = default_; }
    // Exact equality; for floats IEEE equality, so 0.0 equals -0.0 and a NaN is never the default.
    bool isDefault() const override { return value_ == default_; }

    const T& getValue() const { return value_; }
    const T& getDefault() const { return default_; }

protected:
    void store(const T& value) { value_ = value; }

private:
    T value_;
    T default_;
};

// Number entries: setValue stores a value within min and max (comparisons of the entry's own type; a
// comparison with NaN fails) and refuses every other value. The default is not compared with the limits.
template <typename T, dvx_config_type_t Type>
class ConfigurationRanged : public ConfigurationValue<T, Type> {
public:
    ConfigurationRanged(T defaultValue, T min, T max)
        : ConfigurationValue<T, Type>(defaultValue), min_(min), max_(max) {}

    bool setValue(T value) {
        if (!(min_ <= value && value <= max_))
            return false;
        this->store(value);
        return true;
    }
    T getMin() const { return min_; }
    T getMax() const { return max_; }

private:
    T min_;
    T max_;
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

class ConfigurationBool : public ConfigurationValue<bool, DVX_CONFIG_TYPE_BOOL> {
public:
    using ConfigurationValue::ConfigurationValue;
    void setValue(bool value) { store(value); }
};

class ConfigurationTimestamp : public ConfigurationValue<uint64_t, DVX_CONFIG_TYPE_TIMESTAMP> {
public:
    using ConfigurationValue::ConfigurationValue;
    void setValue(uint64_t value) { store(value); }
};

// An enumeration value of the device firmware; the value is not compared with the enumeration's members.
class ConfigurationEnum : public ConfigurationValue<uint32_t, DVX_CONFIG_TYPE_ENUM> {
public:
    ConfigurationEnum(const std::string& enumName, uint32_t enumVersion, uint32_t defaultValue)
        : ConfigurationValue(defaultValue), enumName_(enumName), enumVersion_(enumVersion) {}

    bool setValue(uint32_t value) {
        store(value);
        return true;
    }
    const std::string& getEnumName() const { return enumName_; }
    uint32_t getEnumVersion() const { return enumVersion_; }

private:
    std::string enumName_;
    uint32_t enumVersion_;
};

// A text whose length in bytes must lie within the length limits.
class ConfigurationString : public ConfigurationValue<std::string, DVX_CONFIG_TYPE_STR> {
public:
    ConfigurationString(const std::string& defaultValue, uint32_t minLength, uint32_t maxLength)
        : ConfigurationValue(defaultValue), min_(minLength), max_(maxLength) {}

    bool setValue(const std::string& value) {
        if (value.size() < min_ || value.size() > max_)
            return false;
        store(value);
        return true;
    }
    uint32_t getMin() const { return min_; }
    uint32_t getMax() const { return max_; }

private:
    uint32_t min_;
    uint32_t max_;
};

// Calls f with a null pointer of the class of this entry type, for code that works alike on every type.
template <typename F> decltype(auto) visitEntryType(dvx_config_type_t type, F&& f) {
    switch (type) {
    case DVX_CONFIG_TYPE_BOOL:
        return f(static_cast<ConfigurationBool*>(nullptr));
    case DVX_CONFIG_TYPE_INT32:
        return f(static_cast<ConfigurationInt32*>(nullptr));
    case DVX_CONFIG_TYPE_UINT32:
        return f(static_cast<ConfigurationUint32*>(nullptr));
    case DVX_CONFIG_TYPE_FLOAT:
        return f(static_cast<ConfigurationFloat*>(nullptr));
    case DVX_CONFIG_TYPE_TIMESTAMP:
        return f(static_cast<ConfigurationTimestamp*>(nullptr));
    case DVX_CONFIG_TYPE_ENUM:
        return f(static_cast<ConfigurationEnum*>(nullptr));
    case DVX_CONFIG_TYPE_STR:
        break;
    }
    return f(static_cast<ConfigurationString*>(nullptr));
}
