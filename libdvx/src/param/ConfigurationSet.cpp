/*
 * Holds one device version's parametrisation: the software and hardware option maps it owns, an
 * option solver over each that decides which keys end up enabled, and the translation languages.
 * Entries are reached through software options, with enabled ones first, both for lookups and for
 * the configuration file. Both device files are MessagePack: the small encoders here write them,
 * and they are read back through MsgpackHelper objects, each checked for type and range before a
 * setter sees it. clone rebuilds every owned object, then replays the enabled state through the
 * new solvers.
 */
#include "param/ConfigurationSet.h"

#include "Log.h"
#include "MsgpackHelper.h"
#include "config/ConfigurationEntry.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace {

// Appends the low size bytes of value, most significant first; value 0x1234 with size 2 gives
// 0x12, 0x34.
void putBigEndian(std::vector<uint8_t>& bytes, uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// MessagePack's shortest unsigned form.
void putUnsigned(std::vector<uint8_t>& bytes, uint32_t value) {
    // Example: 300 is at least 0x100 and below 0x10000, so it becomes 0xCD, 0x01, 0x2C; values
    // below 0x80 are a single byte.
    if (value < 0x80) {
        bytes.push_back(static_cast<uint8_t>(value));
    } else if (value < 0x100) {
        bytes.push_back(0xCC);
        putBigEndian(bytes, value, 1);
    } else if (value < 0x10000) {
        bytes.push_back(0xCD);
        putBigEndian(bytes, value, 2);
    } else {
        bytes.push_back(0xCE);
        putBigEndian(bytes, value, 4);
    }
}

// A count below 16 fits in the marker byte itself, so three elements give 0x93; larger counts take
// a 2- or 4-byte length.
void putArrayHeader(std::vector<uint8_t>& bytes, std::size_t size) {
    if (size < 16) {
        bytes.push_back(static_cast<uint8_t>(0x90 + size));
    } else if (size < 0x10000) {
        bytes.push_back(0xDC);
        putBigEndian(bytes, size, 2);
    } else {
        bytes.push_back(0xDD);
        putBigEndian(bytes, size, 4);
    }
}

// Maps use the same size steps as arrays, with 0x80 as the base of the one-byte form.
void putMapHeader(std::vector<uint8_t>& bytes, std::size_t size) {
    if (size < 16) {
        bytes.push_back(static_cast<uint8_t>(0x80 + size));
    } else if (size < 0x10000) {
        bytes.push_back(0xDE);
        putBigEndian(bytes, size, 2);
    } else {
        bytes.push_back(0xDF);
        putBigEndian(bytes, size, 4);
    }
}

// Keys {5, 200} give 0x92, 0x05, 0xCC, 0xC8, because each key takes its shortest form.
void putKeys(std::vector<uint8_t>& bytes, const std::vector<unsigned int>& keys) {
    putArrayHeader(bytes, keys.size());
    for (unsigned int key : keys)
        putUnsigned(bytes, key);
}

void putString(std::vector<uint8_t>& bytes, const std::string& text) {
    const std::size_t n = text.size();
    // The length goes into the header and the raw bytes follow unchanged; a 40-character string
    // starts with 0xD9, 0x28.
    if (n < 32) {
        bytes.push_back(static_cast<uint8_t>(0xA0 + n));
    } else if (n < 0x100) {
        bytes.push_back(0xD9);
        putBigEndian(bytes, n, 1);
    } else if (n < 0x10000) {
        bytes.push_back(0xDA);
        putBigEndian(bytes, n, 2);
    } else {
        bytes.push_back(0xDB);
        putBigEndian(bytes, n, 4);
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Each type has one fixed form, and loadValue reads that form back.
void putValue(std::vector<uint8_t>& bytes, const ConfigurationEntry& entry) {
    switch (entry.getType()) {
    case DVX_CONFIG_TYPE_BOOL:
        bytes.push_back(static_cast<const ConfigurationBool&>(entry).getValue() ? 0xC3 : 0xC2);
        break;
    case DVX_CONFIG_TYPE_INT32:
        bytes.push_back(0xD2);
        // The int32 is written as its two's-complement bit pattern; msgpack-c reads a non-negative
        // one back as a positive integer, so loadValue accepts both integer kinds for it.
        putBigEndian(bytes, static_cast<uint32_t>(static_cast<const ConfigurationInt32&>(entry).getValue()),
                     4);
        break;
    case DVX_CONFIG_TYPE_UINT32:
        bytes.push_back(0xCE);
        putBigEndian(bytes, static_cast<const ConfigurationUint32&>(entry).getValue(), 4);
        break;
    case DVX_CONFIG_TYPE_FLOAT: {
        const float value = static_cast<const ConfigurationFloat&>(entry).getValue();
        uint32_t bits = 0;
        // memcpy takes the float's bits without reinterpreting through a pointer cast, and the
        // four bytes follow the float32 marker.
        std::memcpy(&bits, &value, sizeof bits);
        bytes.push_back(0xCA);
        putBigEndian(bytes, bits, 4);
        break;
    }
    case DVX_CONFIG_TYPE_TIMESTAMP:
        bytes.push_back(0xCF);
        putBigEndian(bytes, static_cast<const ConfigurationTimestamp&>(entry).getValue(), 8);
        break;
    // Enum values take the shortest unsigned form, unlike UINT32, which always takes five bytes.
    case DVX_CONFIG_TYPE_ENUM:
        putUnsigned(bytes, static_cast<const ConfigurationEnum&>(entry).getValue());
        break;
    case DVX_CONFIG_TYPE_STR:
        putString(bytes, static_cast<const ConfigurationString&>(entry).getValue());
        break;
    }
}

// Also used for enums, which are stored as unsigned numbers.
bool isUnsigned32(const msgpack::object& value) {
    return value.type == msgpack::type::POSITIVE_INTEGER && value.via.u64 <= 0xFFFFFFFFu;
}

// Converts a file value to the entry's type and hands it to the entry's setter, which may refuse it silently.
// False when the value has another type or lies outside the type's range.
bool loadValue(ConfigurationEntry& entry, const msgpack::object& value) {
    using msgpack::type::object_type;
    switch (entry.getType()) {
    case DVX_CONFIG_TYPE_BOOL:
        if (value.type != object_type::BOOLEAN)
            return false;
        static_cast<ConfigurationBool&>(entry).setValue(value.via.boolean);
        return true;
    case DVX_CONFIG_TYPE_INT32: {
        int64_t number = 0;
        // Non-negative numbers arrive as positive integers, so both kinds are checked against the
        // int32 range: 0x80000000 is refused and -5 is taken.
        if (value.type == object_type::POSITIVE_INTEGER && value.via.u64 <= 0x7FFFFFFFu)
            number = static_cast<int64_t>(value.via.u64);
        else if (value.type == object_type::NEGATIVE_INTEGER && value.via.i64 >= INT32_MIN)
            number = value.via.i64;
        else
            return false;
        static_cast<ConfigurationInt32&>(entry).setValue(static_cast<int32_t>(number));
        return true;
    }
    case DVX_CONFIG_TYPE_UINT32:
        if (!isUnsigned32(value))
            return false;
        static_cast<ConfigurationUint32&>(entry).setValue(static_cast<uint32_t>(value.via.u64));
        return true;
    case DVX_CONFIG_TYPE_ENUM:
        if (!isUnsigned32(value))
            return false;
        static_cast<ConfigurationEnum&>(entry).setValue(static_cast<uint32_t>(value.via.u64));
        return true;
    case DVX_CONFIG_TYPE_FLOAT: {
        float number = 0;
        // A whole number in the file is accepted for a float entry and converted, which can lose
        // precision above 2^24.
        if (value.type == object_type::FLOAT32 || value.type == object_type::FLOAT64)
            number = static_cast<float>(value.via.f64);
        else if (value.type == object_type::POSITIVE_INTEGER)
            number = static_cast<float>(value.via.u64);
        else if (value.type == object_type::NEGATIVE_INTEGER)
            number = static_cast<float>(value.via.i64);
        else
            return false;
        static_cast<ConfigurationFloat&>(entry).setValue(number);
        return true;
    }
    case DVX_CONFIG_TYPE_TIMESTAMP:
        // A negative value keeps its two's-complement pattern. Values from 2^63 up are taken too: they are
        // what such a pattern is written as, so the file reads back what it was written from.
        if (value.type == object_type::POSITIVE_INTEGER)
            static_cast<ConfigurationTimestamp&>(entry).setValue(value.via.u64);
        else if (value.type == object_type::NEGATIVE_INTEGER)
            static_cast<ConfigurationTimestamp&>(entry).setValue(static_cast<uint64_t>(value.via.i64));
        else
            return false;
        return true;
    case DVX_CONFIG_TYPE_STR:
        // BIN is taken as well as STR; either way the bytes are copied into a std::string, so the
        // entry does not point into the unpacked document, which is freed when loading returns.
        if (value.type == object_type::STR)
            static_cast<ConfigurationString&>(entry).setValue(
                std::string(value.via.str.ptr, value.via.str.size));
        else if (value.type == object_type::BIN)
            static_cast<ConfigurationString&>(entry).setValue(
                std::string(value.via.bin.ptr, value.via.bin.size));
        else
            return false;
        return true;
    }
    // Reached only for a type value not listed above.
    return false;
}

// The CPU number of the option file: 1 to 16 hexadecimal digits of either case; anything else would be stored
// and written back to the device as a wrong number.
uint64_t parseCpuNumber(const char* text, std::size_t size) {
    // The length check comes first, so more than 16 digits, which would not fit in 64 bits, never
    // reach the loop.
    if (size == 0 || size > 16) {
        DVX_LOG(logERROR) << "cpu number in option file has to be 1 to 16 hexadecimal digits!";
        throw std::runtime_error("Unable to parse option file");
    }
    uint64_t number = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else {
            DVX_LOG(logERROR) << "cpu number in option file has to be 1 to 16 hexadecimal digits!";
            throw std::runtime_error("Unable to parse option file");
        }
        // Each digit shifts the number by four bits: "1aF" gives 0x1, then 0x1A, then 0x1AF, which
        // is 431.
        number = number << 4 | static_cast<uint64_t>(digit);
    }
    return number;
}

// A null map or a missing key gives null; the found option is cast to T without a check, so
// callers pick the T that matches the map.
template <typename T> T* findIn(OptionMap* options, unsigned int key) {
    if (options == nullptr)
        return nullptr;
    auto found = options->find(key);
    return found == options->end() ? nullptr : static_cast<T*>(found->second);
}

// Takes the pointer by reference and nulls it, so a later call on the same field, for example from
// the destructor, does nothing.
void deleteOptions(OptionMap*& options) {
    if (options == nullptr)
        return;
    for (auto& [key, option] : *options)
        delete option;
    delete options;
    options = nullptr;
}

// A new entry of the same class with the same limits and value.
template <typename T> std::unique_ptr<T> copyOf(const T& entry) {
    std::unique_ptr<T> copy;
    // The constructor is chosen at compile time: enums take name, version and default; types with
    // getMin take default and limits; all others take the default only.
    if constexpr (std::is_same_v<T, ConfigurationEnum>)
        copy = std::make_unique<T>(entry.getEnumName(), entry.getEnumVersion(), entry.getDefault());
    else if constexpr (requires { entry.getMin(); })
        copy = std::make_unique<T>(entry.getDefault(), entry.getMin(), entry.getMax());
    else
        copy = std::make_unique<T>(entry.getDefault());
    // A default outside the limits is refused here, but then it is the value already.
    copy->setValue(entry.getValue());
    return copy;
}

// A new entry of the same type with the same limits, value and common fields.
ConfigurationEntry* cloneEntry(const ConfigurationEntry& entry) {
    // visitEntryType passes a pointer whose pointee type is the class for the entry's type; only
    // that type is used, to pick the copyOf instance.
    std::unique_ptr<ConfigurationEntry> copy =
        visitEntryType(entry.getType(), [&](auto* type) -> std::unique_ptr<ConfigurationEntry> {
            return copyOf(static_cast<const std::remove_pointer_t<decltype(type)>&>(entry));
        });
    // populate carries the name, version, unit, tags and owning option, none of which copyOf sets.
    copy->populate(entry.getName(), entry.getVersion(), entry.getUnit(), entry.getTags(), entry.getOption());
    return copy.release();
}

// Rebuilds each option from its name and allowed flag only. Enabled flags are not copied here;
// clone sets them through the solvers afterwards.
template <typename T> OptionMap* cloneOptions(const OptionMap* options) {
    if (options == nullptr)
        return nullptr;
    OptionMap* copy = new OptionMap;
    try {
        for (const auto& [key, option] : *options) {
            auto* source = static_cast<T*>(option);
            auto target = std::make_unique<T>(source->getName(), source->getAllowed());
            if constexpr (std::is_same_v<T, SoftwareOption>) {
                // Every copied software option gets its own entry map, even when the source has
                // none.
                target->setConfigurationEntries(new ConfigurationEntryMap);
                if (const ConfigurationEntryMap* own = source->getConfigurationEntries()) {
                    for (const auto& [entryKey, entry] : *own) {
                        std::unique_ptr<ConfigurationEntry> entryCopy(cloneEntry(*entry));
                        // The unique_ptr is released only after emplace succeeded, so a throwing
                        // emplace still frees the copy; the option below follows the same pattern.
                        target->getConfigurationEntries()->emplace(entryKey, entryCopy.get());
                        entryCopy.release();
                    }
                }
            }
            copy->emplace(key, target.get());
            target.release();
        }
    } catch (...) {
        // Deletes the options copied so far and their map before rethrowing.
        deleteOptions(copy);
        throw;
    }
    return copy;
}

} // namespace

ConfigurationSet::ConfigurationSet(uint32_t device, uint32_t version) : device_(device), version_(version) {}

ConfigurationSet::~ConfigurationSet() {
    deleteOptions(softwareOptions_);
    deleteOptions(hardwareOptions_);
    softwareSolver_.reset();
    hardwareSolver_.reset();
    // setTranslations(nullptr) deletes every language and the map.
    setTranslations(nullptr);
}

// The map is searched by the key Option::calculateKey gives for the name, not by comparing names.
bool ConfigurationSet::isEnabledByName(OptionMap* options, const std::string& name, const char* kind) {
    Option* option = findIn<Option>(options, Option::calculateKey(name));
    if (option == nullptr) {
        DVX_LOG(logWARNING) << "no " << kind << " option with name '" << name << "'";
        return false;
    }
    return option->isEnabled();
}

bool ConfigurationSet::isHardwareEnabled(const std::string& name) {
    return isEnabledByName(hardwareOptions_, name, "hardware");
}

bool ConfigurationSet::isSoftwareEnabled(const std::string& name) {
    return isEnabledByName(softwareOptions_, name, "software");
}

void ConfigurationSet::setSoftwareOptions(OptionMap* options) {
    // The old solver is dropped before the map it was built on is deleted. A null map leaves the
    // set without a software solver, so the software key getters return empty lists.
    softwareSolver_.reset();
    deleteOptions(softwareOptions_);
    softwareOptions_ = options;
    if (softwareOptions_ != nullptr)
        softwareSolver_ = std::make_unique<OptionSolver>(softwareOptions_, this, nullptr);
    // A hardware solver made earlier must not keep the old software solver as its parent.
    if (hardwareOptions_ != nullptr)
        hardwareSolver_ = std::make_unique<OptionSolver>(hardwareOptions_, this, softwareSolver_.get());
}

void ConfigurationSet::setHardwareOptions(OptionMap* options) {
    hardwareSolver_.reset();
    deleteOptions(hardwareOptions_);
    hardwareOptions_ = options;
    if (hardwareOptions_ != nullptr)
        hardwareSolver_ = std::make_unique<OptionSolver>(hardwareOptions_, this, softwareSolver_.get());
}

// Deletes the old map's languages and the map itself, then takes the new one; null leaves the set
// without languages.
void ConfigurationSet::setTranslations(LanguageMap* languages) {
    if (translations_ != nullptr) {
        for (auto& [id, language] : *translations_)
            delete language;
        delete translations_;
    }
    translations_ = languages;
}

SoftwareOption* ConfigurationSet::getSoftwareOption(unsigned int key) const {
    return findIn<SoftwareOption>(softwareOptions_, key);
}

HardwareOption* ConfigurationSet::getHardwareOption(unsigned int key) const {
    return findIn<HardwareOption>(hardwareOptions_, key);
}

Language* ConfigurationSet::getTranslation(uint32_t id) const {
    if (translations_ == nullptr)
        return nullptr;
    auto found = translations_->find(id);
    return found == translations_->end() ? nullptr : found->second;
}

std::vector<unsigned int> ConfigurationSet::getSoftwareOptionKeysAll() const {
    // Without a solver, that is before options have been set with a non-null map, every key list
    // is empty.
    return softwareSolver_ ? softwareSolver_->getKeysAll() : std::vector<unsigned int>{};
}

std::vector<unsigned int> ConfigurationSet::getSoftwareOptionKeysAllowed() const {
    return softwareSolver_ ? softwareSolver_->getKeysAllowed() : std::vector<unsigned int>{};
}

std::vector<unsigned int> ConfigurationSet::getSoftwareOptionKeysEnabled() const {
    return softwareSolver_ ? softwareSolver_->getKeysEnabled() : std::vector<unsigned int>{};
}

std::vector<unsigned int> ConfigurationSet::getHardwareOptionKeysAll() const {
    return hardwareSolver_ ? hardwareSolver_->getKeysAll() : std::vector<unsigned int>{};
}

std::vector<unsigned int> ConfigurationSet::getHardwareOptionKeysAllowed() const {
    return hardwareSolver_ ? hardwareSolver_->getKeysAllowed() : std::vector<unsigned int>{};
}

std::vector<unsigned int> ConfigurationSet::getHardwareOptionKeysEnabled() const {
    return hardwareSolver_ ? hardwareSolver_->getKeysEnabled() : std::vector<unsigned int>{};
}

std::vector<unsigned int> ConfigurationSet::setSoftwareOptionsEnabled(const std::vector<unsigned int>& keys) {
    // Without a solver every given key is returned, meaning none could be enabled.
    return softwareSolver_ ? softwareSolver_->setEnabled(keys) : keys;
}

std::vector<unsigned int> ConfigurationSet::setHardwareOptionsEnabled(const std::vector<unsigned int>& keys) {
    return hardwareSolver_ ? hardwareSolver_->setEnabled(keys) : keys;
}

std::vector<uint32_t> ConfigurationSet::getTranslationIdsAll() const {
    std::vector<uint32_t> ids;
    if (translations_ != nullptr) {
        for (const auto& [id, language] : *translations_)
            ids.push_back(id);
    }
    return ids;
}

std::vector<uint32_t> ConfigurationSet::getTranslationIdsEnabled() const {
    std::vector<uint32_t> ids;
    if (translations_ != nullptr) {
        for (const auto& [id, language] : *translations_) {
            if (language->isEnabled())
                ids.push_back(id);
        }
    }
    return ids;
}

ConfigurationEntry* ConfigurationSet::getConfigurationEntry(unsigned int key) const {
    if (softwareOptions_ == nullptr)
        return nullptr;
    // Remembers the first entry found in a disabled option while the loop keeps looking for one in
    // an enabled option.
    ConfigurationEntry* ofDisabled = nullptr;
    for (const auto& [optionKey, option] : *softwareOptions_) {
        ConfigurationEntry* entry = static_cast<SoftwareOption*>(option)->getConfigurationEntry(key);
        if (entry == nullptr)
            continue;
        if (option->isEnabled())
            return entry;
        if (ofDisabled == nullptr)
            ofDisabled = entry;
    }
    return ofDisabled;
}

std::unique_ptr<ConfigurationEntryMap> ConfigurationSet::getConfigurationEntries() const {
    auto entries = std::make_unique<ConfigurationEntryMap>();
    if (softwareOptions_ == nullptr)
        return entries;
    for (const auto& [optionKey, option] : *softwareOptions_) {
        const ConfigurationEntryMap* own = static_cast<SoftwareOption*>(option)->getConfigurationEntries();
        if (!option->isEnabled() || own == nullptr)
            continue;
        entries->insert(own->begin(), own->end());
    }
    return entries;
}

void ConfigurationSet::saveOption(std::vector<uint8_t>& bytes) const {
    // The root is an array of two elements: nil, then the six-element array that loadOption reads
    // as fields 0 to 5.
    bytes.insert(bytes.end(), {0x92, 0xC0, 0x96});
    putKeys(bytes, getHardwareOptionKeysEnabled());
    putKeys(bytes, getSoftwareOptionKeysEnabled());
    putKeys(bytes, getTranslationIdsEnabled());
    // A CPU number of 0 is written as nil, which loadOption reads back as 0.
    if (cpuNumber_ == 0) {
        bytes.push_back(0xC0);
    } else {
        static const char digits[] = "0123456789ABCDEF";
        // Any other number is written as 16 upper-case digits with leading zeros in a 16-byte
        // string: 0x1AF becomes "00000000000001AF", which parseCpuNumber accepts.
        bytes.push_back(0xB0);
        for (int shift = 60; shift >= 0; shift -= 4)
            bytes.push_back(static_cast<uint8_t>(digits[(cpuNumber_ >> shift) & 0xF]));
    }
    // Device and version are written in their shortest forms; loadOption reads them with
    // as<uint32_t>.
    putUnsigned(bytes, device_);
    putUnsigned(bytes, version_);
}

void ConfigurationSet::loadOption(const std::vector<uint8_t>& bytes) {
    msgpack::object_handle document = MsgpackHelper::open(&bytes);
    const msgpack::object& root = document.get();
    // The first element is not examined; only the second must be the six-field array.
    if (root.type != msgpack::type::ARRAY || root.via.array.size != 2) {
        DVX_LOG(logDEBUG) << (root.type != msgpack::type::ARRAY ? "array" : "size");
        DVX_LOG(logERROR) << "root element of option file has to be an array with 2 elements!";
        throw std::runtime_error("Unable to parse option file");
    }
    const msgpack::object& content = root.via.array.ptr[1];
    if (content.type != msgpack::type::ARRAY || content.via.array.size != 6) {
        DVX_LOG(logERROR) << "second element in array of option file has to be an array with 6 elements!";
        throw std::runtime_error("Unable to parse option file");
    }
    const msgpack::object* field = content.via.array.ptr;
    // as<> throws msgpack::type_error when a field is not an array of numbers that fit the target
    // type.
    const auto hardware = field[0].as<std::vector<unsigned int>>();
    const auto software = field[1].as<std::vector<unsigned int>>();
    const auto languages = field[2].as<std::vector<uint32_t>>();
    uint64_t cpuNumber = 0;
    // The CPU number may come as STR, BIN or nil; any other type is a type error, like a bad key
    // list.
    if (field[3].type == msgpack::type::STR)
        cpuNumber = parseCpuNumber(field[3].via.str.ptr, field[3].via.str.size);
    else if (field[3].type == msgpack::type::BIN)
        cpuNumber = parseCpuNumber(field[3].via.bin.ptr, field[3].via.bin.size);
    else if (field[3].type != msgpack::type::NIL)
        throw msgpack::type_error();
    const uint32_t device = field[4].as<uint32_t>();
    const uint32_t version = field[5].as<uint32_t>();
    // A device mismatch is fatal but a version mismatch only warns, so an option file from another
    // version of the same device still loads.
    if (device != device_)
        throw std::runtime_error("optionfile is for an other device type!");
    if (version != version_) {
        DVX_LOG(logWARNING) << "optionfile is for an other version!";
    }

    // State changes start only here, after every field has been read and checked.
    cpuNumber_ = cpuNumber;
    // Keys the solvers refuse stay disabled; the returned lists are not used.
    setHardwareOptionsEnabled(hardware);
    setSoftwareOptionsEnabled(software);
    // Ids without a language in this set are skipped, and languages not listed keep their flag.
    for (uint32_t id : languages) {
        if (Language* language = getTranslation(id))
            language->setEnabled(true);
    }
}

void ConfigurationSet::saveConfig(std::vector<uint8_t>& bytes) const {
    // Only entries of enabled options whose value is not the default are collected, so an entry at
    // its default is absent from the file.
    std::vector<const ConfigurationEntry*> changed;
    if (softwareOptions_ != nullptr) {
        for (const auto& [optionKey, option] : *softwareOptions_) {
            const ConfigurationEntryMap* entries =
                static_cast<SoftwareOption*>(option)->getConfigurationEntries();
            if (!option->isEnabled() || entries == nullptr)
                continue;
            for (const auto& [key, entry] : *entries) {
                if (!entry->isDefault())
                    changed.push_back(entry);
            }
        }
    }
    putMapHeader(bytes, changed.size());
    for (const ConfigurationEntry* entry : changed) {
        // Keys always take the five-byte uint32 form, whatever their size; loadConfig accepts any
        // positive-integer key.
        bytes.push_back(0xCE);
        putBigEndian(bytes, entry->getKey(), 4);
        putValue(bytes, *entry);
    }
}

void ConfigurationSet::loadConfig(const std::vector<uint8_t>& bytes) {
    msgpack::object_handle document = MsgpackHelper::open(&bytes);
    const msgpack::object& root = document.get();
    // A root that is not a map is logged and ignored without throwing, and every value stays as it
    // was.
    if (root.type != msgpack::type::MAP) {
        DVX_LOG(logERROR) << "root element of configuration file has to be a map!";
        return;
    }
    for (uint32_t i = 0; i < root.via.map.size; ++i) {
        const msgpack::object_kv& pair = root.via.map.ptr[i];
        // A pair with a bad key, an unknown key or an unloadable value is skipped, and the other
        // pairs still load.
        if (pair.key.type != msgpack::type::POSITIVE_INTEGER) {
            DVX_LOG(logWARNING) << "key in configuration file has to be a positive integer!";
            continue;
        }
        // The key is looked up through getConfigurationEntry, so an entry of an enabled option is
        // chosen over one of a disabled option.
        const auto key = static_cast<uint32_t>(pair.key.via.u64);
        ConfigurationEntry* entry = getConfigurationEntry(key);
        if (entry == nullptr) {
            DVX_LOG(logWARNING) << "unable to find key '" << key << "' in parametrization!";
            continue;
        }
        // False means a wrong type or range; a value the setter refuses silently is not logged.
        if (!loadValue(*entry, pair.val)) {
            DVX_LOG(logWARNING) << "unable to load config entry for '" << entry->getName() << "'";
        }
    }
}

std::unique_ptr<ConfigurationSet> ConfigurationSet::clone() const {
    // Device and version come from this set, so the copy accepts this set's option files.
    auto copy = std::make_unique<ConfigurationSet>(device_, version_);
    copy->script_ = script_;
    copy->cpuNumber_ = cpuNumber_;
    // Software comes before hardware, so the copy's hardware solver gets the copy's own software
    // solver as its parent.
    copy->setSoftwareOptions(cloneOptions<SoftwareOption>(softwareOptions_));
    copy->setHardwareOptions(cloneOptions<HardwareOption>(hardwareOptions_));
    if (translations_ != nullptr) {
        auto* languages = new LanguageMap;
        // The map is handed to the copy before it is filled, so if a Language allocation throws,
        // the copy's destructor frees the languages already added.
        copy->setTranslations(languages);
        for (const auto& [id, language] : *translations_) {
            auto copied = std::make_unique<Language>(id, language->getCode());
            copied->setEnabled(language->isEnabled());
            // Released only after emplace succeeded, so a throwing emplace still frees the
            // language.
            languages->emplace(id, copied.get());
            copied.release();
        }
    }
    // Enabled flags are replayed once all options exist, hardware first and then software, the
    // same order migrate uses.
    copy->setHardwareOptionsEnabled(getHardwareOptionKeysEnabled());
    copy->setSoftwareOptionsEnabled(getSoftwareOptionKeysEnabled());
    return copy;
}
