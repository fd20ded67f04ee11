// Config family of the C interface: the device configuration built from the parametrisation file, the option
// file and the configuration file; typed values, writing back, and migration to a newer version.
#include "CApi.h"
#include "Log.h"
#include "config/ConfigurationEntry.h"
#include "param/ConfigurationMigrator.h"
#include "param/ConfigurationSet.h"
#include "param/ParametrizationParser.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

using namespace dvx::capi;

namespace {

// Every handle made by makeHandle stores its set here as an untyped pointer, so the cast is right
// only for such handles.
ConfigurationSet* setOf(dvx_config_handle_t* handle) {
    return static_cast<ConfigurationSet*>(handle->configurationSet);
}

// The record's handle is taken to be the byte vector that _dvx_data_open stored there, as with
// records from dvx_data_create, dvx_data_open or dvx_config_save.
const std::vector<uint8_t>& bytesOf(const dvx_data_t* data) {
    return *static_cast<const std::vector<uint8_t>*>(data->handle);
}

// A new handle owning the set; configs lists the entries of its enabled software options.
dvx_config_handle_t* makeHandle(std::unique_ptr<ConfigurationSet> set) {
    // Taken once, before the handle is allocated; a set with no entries skips both the allocation
    // and the loop below.
    std::unique_ptr<ConfigurationEntryMap> entries = set->getConfigurationEntries();
    auto* handle = allocRecord<dvx_config_handle_t>("unable to malloc dvx_config_handle_t");
    handle->device = set->getDevice();
    handle->version = set->getVersion();
    if (!entries->empty()) {
        // calloc zeroes every record, so any field the loop does not set (anything but key and
        // _type) starts at zero.
        handle->configs = static_cast<dvx_config_t*>(std::calloc(entries->size(), sizeof(dvx_config_t)));
        DVX_CHECK(handle->configs != nullptr, "unable to malloc dvx_config_t");
        for (const auto& [key, entry] : *entries) {
            // nconfigs is both the write index and the final count, so it must be zero when the
            // loop starts; with three entries it writes configs[0] to configs[2] and ends at 3.
            handle->configs[handle->nconfigs].key = key;
            handle->configs[handle->nconfigs]._type = entry->getType();
            ++handle->nconfigs;
        }
    }
    // Ownership passes to the handle only once the handle is complete; until then the unique_ptr
    // still frees the set if a step above leaves by exception.
    handle->configurationSet = set.release();
    return handle;
}

// The entry of the key, of the requested type; anything else is a caller error.
template <typename T> T* entryOf(dvx_config_handle_t* handle, uint32_t key, dvx_config_type_t type) {
    // A null result means the key is not in the set; both checks run before the cast, which is
    // correct only when the type tag matches T.
    ConfigurationEntry* entry = setOf(handle)->getConfigurationEntry(key);
    DVX_CHECK(entry != nullptr, "unknown config entry");
    DVX_CHECK(entry->getType() == type, "wrong type for config");
    return static_cast<T*>(entry);
}

// Texts of the record point into the entry.
template <typename T> auto recordValue(const T& value) {
    // For a string entry the record gets a pointer into the entry's own text, so it stays valid
    // only while the handle lives and that value is not set again; numbers are copied.
    if constexpr (std::is_same_v<T, std::string>)
        return value.c_str();
    else
        return value;
}

// The value record of an entry: the fields every record has, then those of its type.
template <typename Record, typename Entry> Record valueRecord(const Entry& entry, uint32_t key) {
    // Value-initialised, so any field of Record not set below is zero.
    Record record{};
    record.name = entry.getName().c_str();
    record.key = key;
    record.version = entry.getVersion();
    record.option = entry.getOption();
    record.ntags = entry.getTags().size();
    record.tags = entry.getTagsPointer();
    record.defaultValue = recordValue(entry.getDefault());
    record.value = recordValue(entry.getValue());
    // Each requires-expression is checked at compile time against Record, so a record type without
    // unit, min or enumName never calls the matching entry getter, and the entry type need not
    // have it.
    if constexpr (requires { record.unit; })
        record.unit = entry.getUnit().c_str();
    if constexpr (requires { record.min; }) {
        record.min = entry.getMin();
        record.max = entry.getMax();
    }
    if constexpr (requires { record.enumName; }) {
        record.enumName = entry.getEnumName().c_str();
        record.enumVersion = entry.getEnumVersion();
    }
    return record;
}

// The function name only labels the failure text, for example "dvx_config_get_bool: handle is
// null"; the handle is checked here because entryOf dereferences it.
template <typename Entry, typename Record>
Record getValue(const char* function, dvx_config_handle_t* handle, uint32_t key, dvx_config_type_t type) {
    if (handle == nullptr)
        dvx::capi::checkFailed((std::string(function) + ": handle is null").c_str());
    // A key missing from the set, or one of another type, fails inside entryOf before any record
    // is built.
    return valueRecord<Record>(*entryOf<Entry>(handle, key, type), key);
}

// Stores the value through the entry's setter (bool, timestamp and enum values are always stored); the record
// then takes the stored value, or stays as it was when the setter refused it.
template <typename Entry, typename Record, typename Value>
bool setValue(const char* function, dvx_config_handle_t* handle, Record* config, Value value,
              dvx_config_type_t type) {
    if (handle == nullptr)
        dvx::capi::checkFailed((std::string(function) + ": handle is null").c_str());
    if (config == nullptr)
        dvx::capi::checkFailed((std::string(function) + ": config is null").c_str());
    // Only dvx_config_set_string passes a pointer, so only it gets the null value check; the other
    // setters take numbers and bools by value.
    if constexpr (std::is_pointer_v<Value>) {
        if (value == nullptr)
            dvx::capi::checkFailed((std::string(function) + ": value is null").c_str());
    }
    // The record supplies just its key; the type checked is the one the setter names, so a record
    // of one type cannot be used to set a value of another.
    auto* entry = entryOf<Entry>(handle, config->key, type);
    // false is handed to guard as the failure result, so a setter that throws counts as not stored
    // and leaves the record unchanged.
    const bool stored = guard(function, false, [&] {
        // Chosen at compile time from the entry's setter: a void setter counts as stored whenever
        // it returns, and a bool setter's answer is passed on.
        if constexpr (std::is_void_v<decltype(entry->setValue(value))>) {
            entry->setValue(value);
            return true;
        } else {
            return entry->setValue(value);
        }
    });
    // The record is refreshed from the entry, not from the argument, so it shows what the entry
    // kept; for a string it again points into the entry.
    if (stored)
        config->value = recordValue(entry->getValue());
    return stored;
}

} // namespace

extern "C" dvx_config_handle_t* dvx_config_open(const char* paramfile, uint32_t device, uint32_t version,
                                                dvx_data_t* optionData, dvx_data_t* configData) {
    DVX_CHECK(paramfile != nullptr, "dvx_config_open: paramfile is null");
    DVX_CHECK(optionData != nullptr, "dvx_config_open: optionData is null");
    DVX_CHECK(configData != nullptr, "dvx_config_open: configFileName is null");
    // The byte vectors inside the records are read, so their handles must be set, not just the
    // records.
    DVX_CHECK(optionData->handle != nullptr && configData->handle != nullptr,
              "dvx_config_open: data handle is null");
    return guard("dvx_config_open", static_cast<dvx_config_handle_t*>(nullptr),
                 [&]() -> dvx_config_handle_t* {
                     // The parametrisation file is parsed first: it alone yields the set for the
                     // device and version, into which the option and configuration bytes are then
                     // loaded.
                     std::unique_ptr<ConfigurationSet> set;
                     {
                         // Scoped so that the parametrisation file is closed once parsing is done,
                         // before the byte data is loaded.
                         std::ifstream file;
                         // openInput is given the text to use when the file is missing; if it
                         // fails, the call ends with null.
                         if (!openInput(file, paramfile, "no such file "))
                             return nullptr;
                         set.reset(ParametrizationParser(&file).loadConfiguration(device, version));
                     }
                     // loadConfiguration may give null, which ends the call with null and leaves
                     // nothing to free.
                     if (!set)
                         return nullptr;
                     // Options are loaded before the configuration, and both before makeHandle, so
                     // the handle's configs list reflects the options just loaded.
                     try {
                         set->loadOption(bytesOf(optionData));
                         set->loadConfig(bytesOf(configData));
                     } catch (const msgpack::unpack_error& e) {
                         DVX_LOG(logERROR) << "unable to unpack file '" << e.what() << "'";
                         return nullptr;
                     }
                     return makeHandle(std::move(set));
                 });
}

// Null is accepted and ignored. Text pointers in records from the get functions point into the
// set, so they must not be used after this call.
extern "C" void dvx_config_close(dvx_config_handle_t* handle) {
    if (handle == nullptr)
        return;
    // The set, the configs array and the handle are freed in turn; configs came from calloc and
    // the handle record is freed with free as well.
    delete setOf(handle);
    std::free(handle->configs);
    std::free(handle);
}

extern "C" dvx_data_t* dvx_config_save(dvx_config_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_config_save: handle is null");
    return guard("dvx_config_save", static_cast<dvx_data_t*>(nullptr), [&] {
        // The store passes to the returned record only after _dvx_data_open succeeds; if that
        // throws, the unique_ptr frees the bytes. The caller frees the result with dvx_data_close.
        auto store = std::make_unique<std::vector<uint8_t>>();
        setOf(handle)->saveConfig(*store);
        dvx_data_t* record = _dvx_data_open(store.get());
        store.release();
        return record;
    });
}

extern "C" dvx_config_handle_t* dvx_config_migrate(const char* paramfile, dvx_config_handle_t* handle,
                                                   uint32_t version) {
    DVX_CHECK(handle != nullptr, "dvx_config_migrate: handle is null");
    DVX_CHECK(paramfile != nullptr, "dvx_config_migrate: paramfile is null");
    return guard(
        "dvx_config_migrate", static_cast<dvx_config_handle_t*>(nullptr), [&]() -> dvx_config_handle_t* {
            std::ifstream file;
            if (!openInput(file, paramfile, "nu such file "))
                return nullptr;
            ConfigurationSet* source = setOf(handle);
            // The migrator may return the source itself; the source handle stays open and is still
            // owned by the caller.
            ConfigurationSet* result = ConfigurationMigrator(&file).migrate(source, version);
            // With no step to take the result is the source set itself: the new handle gets its own copy, so
            // that both handles can be closed.
            std::unique_ptr<ConfigurationSet> owned(result == source ? source->clone().release() : result);
            // The new handle lists its own configs, drawn from the migrated set, so it does not
            // share the source handle's array.
            return makeHandle(std::move(owned));
        });
}

// Each getter returns its record by value; any text in it points into the handle's set.
extern "C" dvx_config_bool_t dvx_config_get_bool(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationBool, dvx_config_bool_t>("dvx_config_get_bool", handle, key,
                                                          DVX_CONFIG_TYPE_BOOL);
}

extern "C" dvx_config_int32_t dvx_config_get_int32(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationInt32, dvx_config_int32_t>("dvx_config_get_int32", handle, key,
                                                            DVX_CONFIG_TYPE_INT32);
}

extern "C" dvx_config_uint32_t dvx_config_get_uint32(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationUint32, dvx_config_uint32_t>("dvx_config_get_uint32", handle, key,
                                                              DVX_CONFIG_TYPE_UINT32);
}

extern "C" dvx_config_float_t dvx_config_get_float(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationFloat, dvx_config_float_t>("dvx_config_get_float", handle, key,
                                                            DVX_CONFIG_TYPE_FLOAT);
}

extern "C" dvx_config_timestamp_t dvx_config_get_timestamp(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationTimestamp, dvx_config_timestamp_t>("dvx_config_get_timestamp", handle, key,
                                                                    DVX_CONFIG_TYPE_TIMESTAMP);
}

extern "C" dvx_config_string_t dvx_config_get_string(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationString, dvx_config_string_t>("dvx_config_get_string", handle, key,
                                                              DVX_CONFIG_TYPE_STR);
}

extern "C" dvx_config_enum_t dvx_config_get_enum(dvx_config_handle_t* handle, uint32_t key) {
    return getValue<ConfigurationEnum, dvx_config_enum_t>("dvx_config_get_enum", handle, key,
                                                          DVX_CONFIG_TYPE_ENUM);
}

// Each setter passes its own type tag; the config record must come from the getter of the same
// type on this handle, because its key is looked up again.
extern "C" bool dvx_config_set_bool(dvx_config_handle_t* handle, dvx_config_bool_t* config, bool value) {
    return setValue<ConfigurationBool>("dvx_config_set_bool", handle, config, value, DVX_CONFIG_TYPE_BOOL);
}

extern "C" bool dvx_config_set_int32(dvx_config_handle_t* handle, dvx_config_int32_t* config, int32_t value) {
    return setValue<ConfigurationInt32>("dvx_config_set_int32", handle, config, value, DVX_CONFIG_TYPE_INT32);
}

extern "C" bool dvx_config_set_uint32(dvx_config_handle_t* handle, dvx_config_uint32_t* config,
                                      uint32_t value) {
    return setValue<ConfigurationUint32>("dvx_config_set_uint32", handle, config, value,
                                         DVX_CONFIG_TYPE_UINT32);
}

extern "C" bool dvx_config_set_float(dvx_config_handle_t* handle, dvx_config_float_t* config, float value) {
    return setValue<ConfigurationFloat>("dvx_config_set_float", handle, config, value, DVX_CONFIG_TYPE_FLOAT);
}

extern "C" bool dvx_config_set_timestamp(dvx_config_handle_t* handle, dvx_config_timestamp_t* config,
                                         uint64_t value) {
    return setValue<ConfigurationTimestamp>("dvx_config_set_timestamp", handle, config, value,
                                            DVX_CONFIG_TYPE_TIMESTAMP);
}

extern "C" bool dvx_config_set_string(dvx_config_handle_t* handle, dvx_config_string_t* config,
                                      const char* value) {
    return setValue<ConfigurationString>("dvx_config_set_string", handle, config, value, DVX_CONFIG_TYPE_STR);
}

extern "C" bool dvx_config_set_enum(dvx_config_handle_t* handle, dvx_config_enum_t* config, uint32_t value) {
    return setValue<ConfigurationEnum>("dvx_config_set_enum", handle, config, value, DVX_CONFIG_TYPE_ENUM);
}
