// Param family of the C interface: the options and translation languages of one device type and version, and
// the device's option file.
#include "CApi.h"
#include "Log.h"
#include "param/ConfigurationSet.h"
#include "param/ParametrizationParser.h"

#include <memory>
#include <stdexcept>
#include <string>

using namespace dvx::capi;

namespace {

// The handle keeps the set as an untyped pointer, set in dvx_param_open. This casts it back, and
// it assumes a handle that dvx_param_open returned.
ConfigurationSet* setOf(dvx_param_handle_t* handle) {
    return static_cast<ConfigurationSet*>(handle->configurationSet);
}

// One option array from an option map: no array for an empty map. The names point into the options.
void _dvx_option_fill(OptionMap* options, size_t& count, dvx_option_t*& array, dvx_param_option_type_t type) {
    // The outputs are reset first, so an absent or empty map yields a count of 0 and a null array.
    count = 0;
    array = nullptr;
    if (options == nullptr || options->empty())
        return;
    array = static_cast<dvx_option_t*>(std::calloc(options->size(), sizeof(dvx_option_t)));
    DVX_CHECK(array != nullptr, "unable to malloc dvx_param_option_t");
    // Each name comes from c_str() of the option that the set owns, so it stays valid only while
    // the handle's set lives. freeParamHandle frees the arrays but never these strings.
    for (auto& [key, option] : *options) {
        array[count].key = key;
        array[count].name = option->getName().c_str();
        array[count]._type = type;
        ++count;
    }
}

// The set is deleted first, which also ends the option names and translation codes that the arrays
// point to. The handle itself is freed last, because its fields are read up to that point.
void freeParamHandle(dvx_param_handle_t* handle) {
    delete setOf(handle);
    std::free(handle->hardwareOptions);
    std::free(handle->softwareOptions);
    std::free(handle->translations);
    std::free(handle);
}

// The keys are copied into a heap vector of uint32_t, and list->keys points into its data.
// list->handle keeps the vector so that dvx_param_keys_close can delete it. The unique_ptr gives
// up ownership only after the record exists.
dvx_option_keys_t* _dvx_param_keys_open(const std::vector<unsigned int>& keys) {
    auto store = std::make_unique<std::vector<uint32_t>>(keys.begin(), keys.end());
    auto* list = allocRecord<dvx_option_keys_t>("unable to malloc dvx_option_keys_t");
    list->keys = store->empty() ? nullptr : store->data();
    list->count = store->size();
    list->handle = store.release();
    return list;
}

// This works the same way as the key list but for language ids. A copy of an empty list gives a
// null ids pointer and a count of 0.
dvx_language_ids_t* _dvx_param_languages_open(const std::vector<uint32_t>& ids) {
    auto store = std::make_unique<std::vector<uint32_t>>(ids);
    auto* list = allocRecord<dvx_language_ids_t>("unable to malloc dvx_language_ids_t");
    list->ids = store->empty() ? nullptr : store->data();
    list->count = store->size();
    list->handle = store.release();
    return list;
}

using KeysOf = std::vector<unsigned int> (ConfigurationSet::*)() const;

// A new list of the hardware or software option keys that the given query of the set returns.
dvx_option_keys_t* keyList(const char* function, dvx_param_handle_t* handle, dvx_param_option_type_t type,
                           KeysOf hardware, KeysOf software) {
    // checkFailed is used here, not DVX_CHECK, so that the message can name the calling function.
    if (handle == nullptr)
        checkFailed((std::string(function) + ": param handle is null").c_str());
    DVX_CHECK(type == DVX_PARAM_OPTION_TYPE_HARDWARE || type == DVX_PARAM_OPTION_TYPE_SOFTWARE,
              "unkown dvx_param_option_type_t");
    return guard(function, static_cast<dvx_option_keys_t*>(nullptr), [&] {
        ConfigurationSet* set = setOf(handle);
        // The member-function pointer picks the hardware or software query. The type check above
        // leaves exactly these two cases.
        return _dvx_param_keys_open((set->*(type == DVX_PARAM_OPTION_TYPE_HARDWARE ? hardware : software))());
    });
}

} // namespace

// Parses the configuration of one device type and version from the file. It builds a handle that
// caches C arrays of hardware options, software options and translations, and the handle owns the
// set.
extern "C" dvx_param_handle_t* dvx_param_open(const char* paramfile, uint32_t device, uint32_t version) {
    DVX_CHECK(paramfile != nullptr, "dvx_param_open: paramfile is null");
    return guard("dvx_param_open", static_cast<dvx_param_handle_t*>(nullptr), [&]() -> dvx_param_handle_t* {
        std::ifstream file;
        if (!openInput(file, paramfile, "no such file "))
            return nullptr;
        std::unique_ptr<ConfigurationSet> set(
            ParametrizationParser(&file).loadConfiguration(device, version));
        if (!set)
            return nullptr;
        // calloc zeroes every count and pointer, so the code below only fills what exists. A
        // failed allocation logs and returns null rather than going through DVX_CHECK.
        auto* handle = static_cast<dvx_param_handle_t*>(std::calloc(1, sizeof(dvx_param_handle_t)));
        if (handle == nullptr) {
            DVX_LOG(logERROR) << "unable to malloc dvx_param_handle_t";
            return nullptr;
        }
        handle->device = device;
        handle->version = version;
        _dvx_option_fill(set->getHardwareOptions(), handle->nHardwareOptions, handle->hardwareOptions,
                         DVX_PARAM_OPTION_TYPE_HARDWARE);
        _dvx_option_fill(set->getSoftwareOptions(), handle->nSoftwareOptions, handle->softwareOptions,
                         DVX_PARAM_OPTION_TYPE_SOFTWARE);
        if (LanguageMap* languages = set->getTranslations(); languages != nullptr && !languages->empty()) {
            handle->translations =
                static_cast<dvx_translation_t*>(std::calloc(languages->size(), sizeof(dvx_translation_t)));
            DVX_CHECK(handle->translations != nullptr, "unable to malloc dvx_param_option_t");
            for (auto& [id, language] : *languages) {
                handle->translations[handle->nTranslations].id = id;
                // The code points into the set's language object, so it lives only as long as the
                // handle.
                handle->translations[handle->nTranslations].code = language->getCode().c_str();
                ++handle->nTranslations;
            }
        }
        // Until this point the unique_ptr deletes the set on every early return. After it,
        // freeParamHandle is responsible for the set.
        handle->configurationSet = set.release();
        return handle;
    });
}

extern "C" void dvx_param_close(dvx_param_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_param_close: param handle is null");
    freeParamHandle(handle);
}

// optionData->handle is read as a byte vector, the form that dvx_param_save stores. It returns
// false when loadOption throws and true otherwise.
extern "C" bool dvx_param_load(dvx_param_handle_t* handle, dvx_data_t* optionData) {
    DVX_CHECK(handle != nullptr, "dvx_param_load: param handle is null");
    DVX_CHECK(optionData != nullptr, "dvx_param_load: optionData is null");
    DVX_CHECK(optionData->handle != nullptr, "dvx_param_load: optionData handle is null");
    return guard("dvx_param_load", false, [&] {
        try {
            setOf(handle)->loadOption(*static_cast<std::vector<uint8_t>*>(optionData->handle));
        } catch (const std::exception& e) {
            // Undecodable bytes, a wrong shape or element type, another device type: the set is unchanged.
            DVX_LOG(logERROR) << "unable to load optiondata (" << e.what() << ")";
            return false;
        }
        return true;
    });
}

// Serialises the set's options into a new byte vector. The vector leaves the unique_ptr only after
// _dvx_data_open returned, so it is freed if that call throws.
extern "C" dvx_data_t* dvx_param_save(dvx_param_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_param_save: param handle is null");
    return guard("dvx_param_save", static_cast<dvx_data_t*>(nullptr), [&] {
        auto store = std::make_unique<std::vector<uint8_t>>();
        setOf(handle)->saveOption(*store);
        dvx_data_t* record = _dvx_data_open(store.get());
        store.release();
        return record;
    });
}

// Returns whether the option ends in the requested state. A type other than hardware or software
// leaves option null and is reported like a missing key, returning false with a warning.
extern "C" bool dvx_param_enabled(dvx_param_handle_t* handle, dvx_param_option_type_t type, uint32_t key,
                                  bool flag) {
    DVX_CHECK(handle != nullptr, "dvx_param_enabled: param handle is null");
    return guard("dvx_param_enabled", false, [&] {
        ConfigurationSet* set = setOf(handle);
        Option* option = nullptr;
        if (type == DVX_PARAM_OPTION_TYPE_HARDWARE)
            option = set->getHardwareOption(key);
        else if (type == DVX_PARAM_OPTION_TYPE_SOFTWARE)
            option = set->getSoftwareOption(key);
        if (option == nullptr) {
            DVX_LOG(logWARNING) << "Cannot enable key: '" << key << "', no such option found!";
            return false;
        }
        option->setEnabled(flag);
        // Reading the state back tells the caller whether setEnabled took the flag.
        return option->isEnabled() == flag;
    });
}

// The three key queries differ only in the pair of getters that they pass to keyList.
extern "C" dvx_option_keys_t* dvx_param_keys_all(dvx_param_handle_t* handle, dvx_param_option_type_t type) {
    return keyList("dvx_param_keys_all", handle, type, &ConfigurationSet::getHardwareOptionKeysAll,
                   &ConfigurationSet::getSoftwareOptionKeysAll);
}

extern "C" dvx_option_keys_t* dvx_param_keys_allowed(dvx_param_handle_t* handle,
                                                     dvx_param_option_type_t type) {
    return keyList("dvx_param_keys_allowed", handle, type, &ConfigurationSet::getHardwareOptionKeysAllowed,
                   &ConfigurationSet::getSoftwareOptionKeysAllowed);
}

extern "C" dvx_option_keys_t* dvx_param_keys_enabled(dvx_param_handle_t* handle,
                                                     dvx_param_option_type_t type) {
    return keyList("dvx_param_keys_enabled", handle, type, &ConfigurationSet::getHardwareOptionKeysEnabled,
                   &ConfigurationSet::getSoftwareOptionKeysEnabled);
}

// Null is accepted. The vector behind the keys pointer is deleted before the record that refers to
// it.
extern "C" void dvx_param_keys_close(dvx_option_keys_t* keys) {
    if (keys == nullptr)
        return;
    delete static_cast<std::vector<uint32_t>*>(keys->handle);
    std::free(keys);
}

// Unlike the other functions this one is not wrapped in guard. It returns true whenever the
// language exists, without reading the state back as dvx_param_enabled does.
extern "C" bool dvx_param_translations_enabled(dvx_param_handle_t* handle, uint32_t id, bool flag) {
    DVX_CHECK(handle != nullptr, "dvx_param_translations_enabled: param handle is null");
    Language* language = setOf(handle)->getTranslation(id);
    if (language == nullptr)
        return false;
    language->setEnabled(flag);
    return true;
}

// The list is a copy taken at call time, so later dvx_param_translations_enabled calls do not
// change it.
extern "C" dvx_language_ids_t* dvx_param_translations_ids_all(dvx_param_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_param_translations_ids_all: param handle is null");
    return guard("dvx_param_translations_ids_all", static_cast<dvx_language_ids_t*>(nullptr),
                 [&] { return _dvx_param_languages_open(setOf(handle)->getTranslationIdsAll()); });
}

extern "C" dvx_language_ids_t* dvx_param_translations_ids_enabled(dvx_param_handle_t* handle) {
    DVX_CHECK(handle != nullptr, "dvx_param_translations_ids_enabled: param handle is null");
    return guard("dvx_param_translations_ids_enabled", static_cast<dvx_language_ids_t*>(nullptr),
                 [&] { return _dvx_param_languages_open(setOf(handle)->getTranslationIdsEnabled()); });
}

// Null is accepted. The vector behind the ids pointer is deleted before the record itself.
extern "C" void dvx_param_translations_ids_close(dvx_language_ids_t* ids) {
    if (ids == nullptr)
        return;
    delete static_cast<std::vector<uint32_t>*>(ids->handle);
    std::free(ids);
}
