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

using namespace dvx::capi;

namespace {

ConfigurationSet* setOf(dvx_config_handle_t* handle) {
    return static_cast<ConfigurationSet*>(handle->configurationSet);
}

const std::vector<uint8_t>& bytesOf(const dvx_data_t* data) {
    return *static_cast<const std::vector<uint8_t>*>(data->handle);
}

// A new handle owning the set; configs lists the entries of its enabled software options.
dvx_config_handle_t* makeHandle(std::unique_ptr<ConfigurationSet> set) {
    std::unique_ptr<ConfigurationEntryMap> entries = set->getConfigurationEntries();
    auto* handle = allocRecord<dvx_config_handle_t>("unable to malloc dvx_config_handle_t");
    handle->device = set->getDevice();
    handle->version = set->getVersion();
    if (!entries->empty()) {
        handle->configs = static_cast<dvx_config_t*>(std::calloc(entries->size(), sizeof(dvx_config_t)));
        DVX_CHECK(handle->configs != nullptr, "unable to malloc dvx_config_t");
        for (const auto& [key, entry] : *entries) {
            handle->configs[handle->nconfigs].key = key;
            handle->configs[handle->nconfigs]._type = entry->getType();
            ++handle->nconfigs;
        }
    }
    handle->configurationSet = set.release();
    return handle;
}

// The entry of the key, of the requested type; anything else is a caller error.
template <typename T> T* entryOf(dvx_config_handle_t* handle, uint32_t key, dvx_config_type_t type) {
    ConfigurationEntry* entry = setOf(handle)->getConfigurationEntry(key);
    DVX_CHECK(entry != nullptr, "unknown config entry");
    DVX_CHECK(entry->getType() == type, "wrong type for config");
    return static_cast<T*>(entry);
}

// The four leading fields and the tags that every value record has.
template <typename Record> void fillCommon(Record& record, const ConfigurationEntry& entry, uint32_t key) {
    record.name = entry.getName().c_str();
    record.key = key;
    record.version = entry.getVersion();
    record.option = entry.getOption();
    record.ntags = entry.getTags().size();
    record.tags = entry.getTagsPointer();
}

template <typename Record, typename Entry> Record rangedRecord(const Entry& entry, uint32_t key) {
    Record record{};
    fillCommon(record, entry, key);
    record.unit = entry.getUnit().c_str();
    record.defaultValue = entry.getDefault();
    record.min = entry.getMin();
    record.max = entry.getMax();
    record.value = entry.getValue();
    return record;
}

// Stores the value through the entry's setter; the record takes the stored value, or stays as it was.
template <typename Entry, typename Record, typename Value>
bool setRanged(dvx_config_handle_t* handle, Record* config, Value value, dvx_config_type_t type) {
    auto* entry = entryOf<Entry>(handle, config->key, type);
    if (!entry->setValue(value))
        return false;
    config->value = entry->getValue();
    return true;
}

} // namespace

extern "C" dvx_config_handle_t* dvx_config_open(const char* paramfile, uint32_t device, uint32_t version,
                                                dvx_data_t* optionData, dvx_data_t* configData) {
    DVX_CHECK(paramfile != nullptr, "dvx_config_open: paramfile is null");
    DVX_CHECK(optionData != nullptr, "dvx_config_open: optionData is null");
    DVX_CHECK(configData != nullptr, "dvx_config_open: configFileName is null");
    DVX_CHECK(optionData->handle != nullptr && configData->handle != nullptr,
              "dvx_config_open: data handle is null");
    return guard("dvx_config_open", static_cast<dvx_config_handle_t*>(nullptr),
                 [&]() -> dvx_config_handle_t* {
                     std::unique_ptr<ConfigurationSet> set;
                     {
                         std::ifstream file;
                         if (!openInput(file, paramfile, "no such file "))
                             return nullptr;
                         set.reset(ParametrizationParser(&file).loadConfiguration(device, version));
                     }
                     if (!set)
                         return nullptr;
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

extern "C" void dvx_config_close(dvx_config_handle_t* handle) {
    if (handle == nullptr)
        return;
    delete setOf(handle);
    std::free(handle->configs);
    std::free(handle);
}

extern "C" dvx_data_t* dvx_config_save(dvx_config_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_config_save: handle is null");
    return guard("dvx_config_save", static_cast<dvx_data_t*>(nullptr), [&] {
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
            ConfigurationSet* result = ConfigurationMigrator(&file).migrate(source, version);
            // With no step to take the result is the source set itself: the new handle gets its own copy, so
            // that both handles can be closed.
            std::unique_ptr<ConfigurationSet> owned(result == source ? source->clone().release() : result);
            return makeHandle(std::move(owned));
        });
}

extern "C" dvx_config_bool_t dvx_config_get_bool(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_bool: handle is null");
    const auto* entry = entryOf<ConfigurationBool>(handle, key, DVX_CONFIG_TYPE_BOOL);
    dvx_config_bool_t record{};
    fillCommon(record, *entry, key);
    record.defaultValue = entry->getDefault();
    record.value = entry->getValue();
    return record;
}

extern "C" dvx_config_int32_t dvx_config_get_int32(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_int32: handle is null");
    return rangedRecord<dvx_config_int32_t>(*entryOf<ConfigurationInt32>(handle, key, DVX_CONFIG_TYPE_INT32),
                                            key);
}

extern "C" dvx_config_uint32_t dvx_config_get_uint32(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_uint32: handle is null");
    return rangedRecord<dvx_config_uint32_t>(
        *entryOf<ConfigurationUint32>(handle, key, DVX_CONFIG_TYPE_UINT32), key);
}

extern "C" dvx_config_float_t dvx_config_get_float(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_float: handle is null");
    return rangedRecord<dvx_config_float_t>(*entryOf<ConfigurationFloat>(handle, key, DVX_CONFIG_TYPE_FLOAT),
                                            key);
}

extern "C" dvx_config_timestamp_t dvx_config_get_timestamp(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_timestamp: handle is null");
    const auto* entry = entryOf<ConfigurationTimestamp>(handle, key, DVX_CONFIG_TYPE_TIMESTAMP);
    dvx_config_timestamp_t record{};
    fillCommon(record, *entry, key);
    record.defaultValue = entry->getDefault();
    record.value = entry->getValue();
    return record;
}

extern "C" dvx_config_string_t dvx_config_get_string(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_string: handle is null");
    const auto* entry = entryOf<ConfigurationString>(handle, key, DVX_CONFIG_TYPE_STR);
    dvx_config_string_t record{};
    fillCommon(record, *entry, key);
    record.defaultValue = entry->getDefault().c_str();
    record.min = entry->getMin();
    record.max = entry->getMax();
    record.value = entry->getValue().c_str();
    return record;
}

extern "C" dvx_config_enum_t dvx_config_get_enum(dvx_config_handle_t* handle, uint32_t key) {
    DVX_CHECK(handle != nullptr, "dvx_config_get_enum: handle is null");
    const auto* entry = entryOf<ConfigurationEnum>(handle, key, DVX_CONFIG_TYPE_ENUM);
    dvx_config_enum_t record{};
    fillCommon(record, *entry, key);
    record.defaultValue = entry->getDefault();
    record.value = entry->getValue();
    record.enumName = entry->getEnumName().c_str();
    record.enumVersion = entry->getEnumVersion();
    return record;
}

extern "C" bool dvx_config_set_bool(dvx_config_handle_t* handle, dvx_config_bool_t* config, bool value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_bool: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_bool: config is null");
    auto* entry = entryOf<ConfigurationBool>(handle, config->key, DVX_CONFIG_TYPE_BOOL);
    entry->setValue(value);
    config->value = entry->getValue();
    return true;
}

extern "C" bool dvx_config_set_int32(dvx_config_handle_t* handle, dvx_config_int32_t* config, int32_t value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_int32: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_int32: config is null");
    return setRanged<ConfigurationInt32>(handle, config, value, DVX_CONFIG_TYPE_INT32);
}

extern "C" bool dvx_config_set_uint32(dvx_config_handle_t* handle, dvx_config_uint32_t* config,
                                      uint32_t value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_uint32: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_uint32: config is null");
    return setRanged<ConfigurationUint32>(handle, config, value, DVX_CONFIG_TYPE_UINT32);
}

extern "C" bool dvx_config_set_float(dvx_config_handle_t* handle, dvx_config_float_t* config, float value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_float: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_float: config is null");
    return setRanged<ConfigurationFloat>(handle, config, value, DVX_CONFIG_TYPE_FLOAT);
}

extern "C" bool dvx_config_set_timestamp(dvx_config_handle_t* handle, dvx_config_timestamp_t* config,
                                         uint64_t value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_timestamp: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_timestamp: config is null");
    auto* entry = entryOf<ConfigurationTimestamp>(handle, config->key, DVX_CONFIG_TYPE_TIMESTAMP);
    entry->setValue(value);
    config->value = entry->getValue();
    return true;
}

extern "C" bool dvx_config_set_string(dvx_config_handle_t* handle, dvx_config_string_t* config,
                                      const char* value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_string: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_string: config is null");
    DVX_CHECK(value != nullptr, "dvx_config_set_string: value is null");
    auto* entry = entryOf<ConfigurationString>(handle, config->key, DVX_CONFIG_TYPE_STR);
    if (!guard("dvx_config_set_string", false, [&] { return entry->setValue(value); }))
        return false;
    config->value = entry->getValue().c_str();
    return true;
}

extern "C" bool dvx_config_set_enum(dvx_config_handle_t* handle, dvx_config_enum_t* config, uint32_t value) {
    DVX_CHECK(handle != nullptr, "dvx_config_set_enum: handle is null");
    DVX_CHECK(config != nullptr, "dvx_config_set_enum: config is null");
    auto* entry = entryOf<ConfigurationEnum>(handle, config->key, DVX_CONFIG_TYPE_ENUM);
    entry->setValue(value);
    config->value = entry->getValue();
    return true;
}
