/*
 * Reads the whole parametrisation stream as msgpack and walks its maps to build either a
 * ConfigurationSet for one device and version (hardware options, software options with their
 * configuration entries, the script and the translations) or a MeasuringDescription (channels and
 * types). Each public load re-reads the stream from its start and keeps the parsed document in a
 * local handle, because every msgpack pointer used during the build points into it. New objects
 * are collected in Owned maps, so that a msgpack::type_error thrown by a conversion frees
 * everything built so far on its way out. Faulty pairs are logged and skipped, while a missing
 * top-level element makes the load return null.
 */
#include "param/ParametrizationParser.h"

#include "Log.h"
#include "MsgpackHelper.h"
#include "config/ConfigurationEntry.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using msgpack::type::object_type;

// A map of new objects that destroys what it still holds; released when handed on.
template <typename Map> struct MapDeleter {
    // Deletes every value and then the map itself. This runs only for maps still owned when an
    // Owned goes out of scope, for example during an exception.
    void operator()(Map* map) const {
        for (auto& [key, value] : *map)
            delete value;
        delete map;
    }
};
template <typename Map> using Owned = std::unique_ptr<Map, MapDeleter<Map>>;

template <typename Map> Owned<Map> newOwned() {
    return Owned<Map>(new Map);
}

// Inserts under the key unless the key is taken (the first pair with a key is kept).
template <typename Map, typename T>
void insertFirst(Owned<Map>& map, typename Map::key_type key, std::unique_ptr<T> value) {
    // The map stores the raw pointer, and ownership passes to it only when the insertion succeeds.
    // With a duplicate key the unique_ptr still owns the new value and deletes it on return.
    // Example: two pairs keyed 7 keep the first object and destroy the second.
    if (map->emplace(key, value.get()).second)
        value.release();
}

// Only msgpack's positive-integer type counts, which includes 0; a negative number as a key is
// refused.
bool isNumberKey(const msgpack::object& object) {
    return object.type == object_type::POSITIVE_INTEGER;
}

// An exact, case-sensitive byte comparison; a key that is not a string never matches.
bool isName(const msgpack::object& key, std::string_view name) {
    return key.type == object_type::STR && std::string_view(key.via.str.ptr, key.via.str.size) == name;
}

// Names, rules and types are texts: another type is refused as msgpack refuses a value it cannot convert.
std::string textOf(const msgpack::object& object) {
    if (object.type != object_type::STR)
        throw msgpack::type_error();
    return std::string(object.via.str.ptr, object.via.str.size);
}

// A value the entry's type needs; a missing one does not convert.
const msgpack::object& required(const msgpack::object* value) {
    if (value == nullptr)
        throw msgpack::type_error();
    return *value;
}

// Texts are copied, but the msgpack values are pointers into the document and are valid only while
// its handle lives. Each pointer stays null until its key is seen, and a repeated key overwrites
// the earlier value, so the last one wins.
struct EntryFields {
    std::string name;
    uint32_t version = 0;
    std::string unit;
    std::vector<std::string> tags;
    const msgpack::object* type = nullptr;
    const msgpack::object* defaultValue = nullptr;
    const msgpack::object* min = nullptr;
    const msgpack::object* max = nullptr;
    const msgpack::object* enumName = nullptr;
    const msgpack::object* enumVersion = nullptr;
};

// Appends to tags, so a second "tags" key adds to the first. A tag that is not a string is skipped
// on its own, while a value that is not an array adds nothing.
void addTags(const msgpack::object& value, std::vector<std::string>& tags) {
    if (value.type != object_type::ARRAY) {
        DVX_LOG(logWARNING) << "tags for configuration has to be an array";
        return;
    }
    for (uint32_t i = 0; i < value.via.array.size; ++i) {
        const msgpack::object& tag = value.via.array.ptr[i];
        if (tag.type != object_type::STR) {
            DVX_LOG(logWARNING) << "tag has to be a string";
            continue;
        }
        tags.emplace_back(tag.via.str.ptr, tag.via.str.size);
    }
}

// Works in two phases: it collects the known keys in any order, ignoring unknown ones, and then
// builds the entry for its type. A missing type, or a missing value that the type needs, throws
// msgpack::type_error out of the call rather than returning null. Only an unknown type name gives
// the ERROR line and null.
std::unique_ptr<ConfigurationEntry> loadConfigurationEntry(const msgpack::object_map& map,
                                                           unsigned int optionKey) {
    EntryFields fields;
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object& key = map.ptr[i].key;
        const msgpack::object& value = map.ptr[i].val;
        if (isName(key, "name"))
            fields.name = textOf(value);
        else if (isName(key, "version"))
            fields.version = static_cast<uint32_t>(value.as<uint64_t>());
        else if (isName(key, "type"))
            fields.type = &value;
        else if (isName(key, "unit"))
            fields.unit = textOf(value);
        else if (isName(key, "default"))
            fields.defaultValue = &value;
        else if (isName(key, "min"))
            fields.min = &value;
        else if (isName(key, "max"))
            fields.max = &value;
        else if (isName(key, "tags"))
            addTags(value, fields.tags);
        else if (isName(key, "enum_name"))
            fields.enumName = &value;
        else if (isName(key, "enum_version"))
            fields.enumVersion = &value;
    }

    // The type is read only after the whole map has been walked, so it may stand anywhere in the
    // map.
    const std::string type = textOf(required(fields.type));
    std::unique_ptr<ConfigurationEntry> entry;
    if (type == "bool") {
        // A bool has only a default; min and max are ignored even when present.
        entry = std::make_unique<ConfigurationBool>(required(fields.defaultValue).as<bool>());
    } else if (type == "int32") {
        entry = std::make_unique<ConfigurationInt32>(required(fields.defaultValue).as<int32_t>(),
                                                     required(fields.min).as<int32_t>(),
                                                     required(fields.max).as<int32_t>());
    } else if (type == "uint32") {
        entry = std::make_unique<ConfigurationUint32>(required(fields.defaultValue).as<uint32_t>(),
                                                      required(fields.min).as<uint32_t>(),
                                                      required(fields.max).as<uint32_t>());
    } else if (type == "float") {
        entry = std::make_unique<ConfigurationFloat>(required(fields.defaultValue).as<float>(),
                                                     required(fields.min).as<float>(),
                                                     required(fields.max).as<float>());
    } else if (type == "timestamp") {
        // A timestamp has only a default, as a 64-bit number.
        entry = std::make_unique<ConfigurationTimestamp>(required(fields.defaultValue).as<uint64_t>());
    } else if (type == "string") {
        // String or binary: msgpack's text conversion takes the bytes of both.
        entry = std::make_unique<ConfigurationString>(required(fields.defaultValue).as<std::string>(),
                                                      required(fields.min).as<uint32_t>(),
                                                      required(fields.max).as<uint32_t>());
    } else if (type == "enum") {
        // An enum is given by the enum's name and version with its default as a number; min and
        // max are ignored.
        entry = std::make_unique<ConfigurationEnum>(required(fields.enumName).as<std::string>(),
                                                    required(fields.enumVersion).as<uint32_t>(),
                                                    required(fields.defaultValue).as<uint32_t>());
    } else {
        DVX_LOG(logERROR) << "invalid type: " << type;
        return nullptr;
    }
    // The option's key is passed to every entry, tying the entry to the option that owns it.
    entry->populate(fields.name, fields.version, fields.unit, fields.tags, optionKey);
    return entry;
}

// Always returns a new map for the caller to own, which is empty when configs is not a map. A pair
// is skipped, with a WARNING, when its key is not a positive integer, its value is not a map, its
// entry cannot be built, or the number in the file differs from the built entry's own key.
ConfigurationEntryMap* loadConfigurationEntries(const msgpack::object& configs, unsigned int optionKey) {
    auto entries = newOwned<ConfigurationEntryMap>();
    if (configs.type != object_type::MAP) {
        DVX_LOG(logWARNING) << "configs for options has to be a map";
        return entries.release();
    }
    for (uint32_t i = 0; i < configs.via.map.size; ++i) {
        const msgpack::object_kv& pair = configs.via.map.ptr[i];
        if (!isNumberKey(pair.key)) {
            DVX_LOG(logWARNING) << "config key has wrong type!";
            continue;
        }
        if (pair.val.type != object_type::MAP) {
            DVX_LOG(logWARNING) << "config value has wrong type!";
            continue;
        }
        std::unique_ptr<ConfigurationEntry> entry = loadConfigurationEntry(pair.val.via.map, optionKey);
        if (!entry)
            continue;
        const uint32_t key = entry->getKey();
        // The full 64-bit number is compared, so a number of 2^32 or more never matches a 32-bit
        // key. This differs from option keys in loadOptions, which are cut to 32 bits first.
        if (pair.key.via.u64 != key) {
            DVX_LOG(logWARNING) << "config key mis match!";
            continue;
        }
        // When two entries have the same key, the first one is kept.
        insertFirst(entries, key, std::move(entry));
    }
    return entries.release();
}

// The lines about one map of the file keyed by numbers: the element missing, not a map, a key that is no
// positive integer, a value of the wrong type.
struct MapTexts {
    const char* missing;
    const char* notMap;
    const char* keyType;
    const char* valueType;
};

// Walks the map of an element pair by pair and hands item each number key with its value. A faulty pair costs
// only itself (WARNING); a missing element or one that is no map gives the ERROR line and no pair.
template <typename Item>
void walkNumberMap(const msgpack::object_kv* pair, const MapTexts& texts, object_type valueType, Item item) {
    if (pair == nullptr) {
        DVX_LOG(logERROR) << texts.missing;
        return;
    }
    if (pair->val.type != object_type::MAP) {
        DVX_LOG(logERROR) << texts.notMap;
        return;
    }
    const msgpack::object_map& map = pair->val.via.map;
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object_kv& element = map.ptr[i];
        if (!isNumberKey(element.key)) {
            DVX_LOG(logWARNING) << texts.keyType;
            continue;
        }
        if (element.val.type != valueType) {
            DVX_LOG(logWARNING) << texts.valueType;
            continue;
        }
        // The number goes out as the full 64-bit value; each caller decides how to narrow it.
        item(element.key.via.u64, element.val);
    }
}

// The texts that differ between hardware and software options.
struct OptionTexts {
    MapTexts map;
    // The WARNING logged when an option's number key differs from the key of its name; the option
    // is then dropped.
    const char* notImported;
    // The WARNING logged for a key in an option's map that is not a string.
    const char* keyInOption;
};

const OptionTexts hardwareTexts = {{"unable to find hardwareOptions in param file",
                                    "hardwareOptions element of param file has to be a map!",
                                    "hardware key has wrong type!", "hardware value has wrong type!"},
                                   "unable to import hardware!",
                                   "key in hardware has to be a string!"};
const OptionTexts softwareTexts = {{"unable to find options in param file",
                                    "options element of param file has to be a map!",
                                    "option key has wrong type!", "option value has wrong type!"},
                                   "unable to import option!",
                                   "key in option has to be a string!"};

// A hardware option, or with configs a software option. The entries get the key of the option's name wherever
// "name" stands in the map (its last value, as for the option itself), so that they never claim another
// owner.
template <typename T>
std::unique_ptr<T> loadOption(const msgpack::object_map& map, const OptionTexts& texts) {
    auto option = std::make_unique<T>();
    std::string name;
    // A name that is not a string throws msgpack::type_error here, before any field has been set.
    for (uint32_t i = 0; i < map.size; ++i) {
        if (isName(map.ptr[i].key, "name"))
            name = textOf(map.ptr[i].val);
    }
    // Fields are applied in map order. If "configs" appears more than once, each
    // setConfigurationEntries frees the map from before, so the last configs wins.
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object& key = map.ptr[i].key;
        const msgpack::object& value = map.ptr[i].val;
        if (key.type != object_type::STR) {
            DVX_LOG(logWARNING) << texts.keyInOption;
            continue;
        }
        if (isName(key, "name")) {
            option->setName(textOf(value));
        } else if (isName(key, "allowed")) {
            option->setAllowed(textOf(value));
        } else if constexpr (std::is_same_v<T, SoftwareOption>) {
            if (isName(key, "configs"))
                option->setConfigurationEntries(loadConfigurationEntries(value, Option::calculateKey(name)));
        }
    }
    // A software option read without configs still gets an empty map, so its
    // getConfigurationEntries is never null after loading.
    if constexpr (std::is_same_v<T, SoftwareOption>) {
        if (option->getConfigurationEntries() == nullptr)
            option->setConfigurationEntries(new ConfigurationEntryMap);
    }
    return option;
}

// The option map of "hardwareOptions" or "softwareOptions"; an empty map after the ERROR line when the
// element is missing or no map, so that the set always has both kinds.
template <typename T> Owned<OptionMap> loadOptions(const msgpack::object_kv* pair, const OptionTexts& texts) {
    auto options = newOwned<OptionMap>();
    // Each value must be a map, and the option it describes must have a key, the key of its name,
    // equal to the number in the file. A mismatch logs notImported and the unique_ptr destroys the
    // option.
    walkNumberMap(pair, texts.map, object_type::MAP, [&](uint64_t number, const msgpack::object& value) {
        std::unique_ptr<T> option = loadOption<T>(value.via.map, texts);
        // The number is cut to 32 bits before the comparison, so 2^32 + k is accepted for an
        // option whose key is k.
        const auto key = static_cast<uint32_t>(number);
        if (key != option->getKey()) {
            DVX_LOG(logWARNING) << texts.notImported;
            return;
        }
        insertFirst(options, key, std::move(option));
    });
    return options;
}

// Each value must be a string and becomes a Language with the number as its id. When two
// translations have the same id, the first one is kept.
Owned<LanguageMap> loadTranslations(const msgpack::object_kv* pair) {
    static const MapTexts texts = {"unable to find translationMap in param file",
                                   "translation element of param file has to be a map!",
                                   "translation key has wrong type! ", "translation value has wrong type!"};
    auto languages = newOwned<LanguageMap>();
    walkNumberMap(pair, texts, object_type::STR, [&](uint64_t number, const msgpack::object& value) {
        const auto id = static_cast<uint32_t>(number);
        insertFirst(languages, id, std::make_unique<Language>(id, textOf(value)));
    });
    return languages;
}

// Looks up a map element by name or number: null after the ERROR line when it is missing or not a map.
template <typename Key>
const msgpack::object_map* element(const msgpack::object_map& map, Key key, const std::string& missing,
                                   const char* notMap) {
    // Key may be a string or a number, so one helper serves both named elements and elements keyed
    // by device or version. The returned map points into the document.
    const msgpack::object_kv* pair = MsgpackHelper::findKey(map, key);
    if (pair == nullptr) {
        DVX_LOG(logERROR) << missing;
        return nullptr;
    }
    if (pair->val.type != object_type::MAP) {
        DVX_LOG(logERROR) << notMap;
        return nullptr;
    }
    return &pair->val.via.map;
}

// A channel or type field of another type than the file format gives is skipped rather than misread.
void wrongField(const char* field, const char* kind) {
    DVX_LOG(logWARNING) << "value of '" << field << "' in " << kind << " has wrong type!";
}

// Accepts floats and integers of both signs and converts each to float. Large integers lose
// precision: 16777217 becomes 16777216.0f. Any other type returns false and leaves number
// unchanged.
bool readNumber(const msgpack::object& value, float& number) {
    switch (value.type) {
    case object_type::FLOAT32:
    case object_type::FLOAT64:
        number = static_cast<float>(value.via.f64);
        return true;
    case object_type::POSITIVE_INTEGER:
        number = static_cast<float>(value.via.u64);
        return true;
    case object_type::NEGATIVE_INTEGER:
        number = static_cast<float>(value.via.i64);
        return true;
    default:
        return false;
    }
}

// Unknown keys are ignored without a log line. A known key with a value of the wrong type logs a
// WARNING and leaves that field at its default, zero or empty.
std::unique_ptr<MeasuringChannel> loadMeasuringChannel(uint32_t id, const msgpack::object_map& map) {
    auto channel = std::make_unique<MeasuringChannel>(id);
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object& key = map.ptr[i].key;
        const msgpack::object& value = map.ptr[i].val;
        float number = 0;
        if (key.type != object_type::STR) {
            DVX_LOG(logWARNING) << "key in channel has to be a string!";
        } else if (isName(key, "name")) {
            if (value.type == object_type::STR)
                channel->setName(textOf(value));
            else
                wrongField("name", "channel");
        } else if (isName(key, "device") || isName(key, "type")) {
            // device and type share one type check. The key is tested again only to pick the log
            // text and the setter.
            if (value.type != object_type::POSITIVE_INTEGER)
                wrongField(isName(key, "device") ? "device" : "type", "channel");
            else if (isName(key, "device"))
                channel->setDevice(static_cast<uint32_t>(value.via.u64));
            else
                channel->setType(static_cast<uint32_t>(value.via.u64));
        } else if (isName(key, "range_min") || isName(key, "range_max")) {
            // range_min and range_max share one path through readNumber; isMin picks the setter.
            const bool isMin = isName(key, "range_min");
            if (!readNumber(value, number))
                wrongField(isMin ? "range_min" : "range_max", "channel");
            else if (isMin)
                channel->setRangeMin(number);
            else
                channel->setRangeMax(number);
        }
    }
    return channel;
}

// Of a type's keys only "name" is read; other string keys are ignored without a log line.
std::unique_ptr<MeasuringType> loadMeasuringType(uint32_t id, const msgpack::object_map& map) {
    auto type = std::make_unique<MeasuringType>(id);
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object& key = map.ptr[i].key;
        const msgpack::object& value = map.ptr[i].val;
        if (key.type != object_type::STR) {
            DVX_LOG(logWARNING) << "key in type has to be a string!";
        } else if (isName(key, "name")) {
            if (value.type == object_type::STR)
                type->setName(textOf(value));
            else
                wrongField("name", "type");
        }
    }
    return type;
}

// The channels or types of "measuring"; empty after the ERROR line when the element is missing or no map.
template <typename Map, typename Load>
Owned<Map> loadMeasuringMap(const msgpack::object_map& measuring, const char* name, const MapTexts& texts,
                            Load load) {
    // Looks up name inside "measuring" and builds one object per valid pair with load. When two
    // objects have the same id, the first one is kept.
    auto items = newOwned<Map>();
    walkNumberMap(MsgpackHelper::findKey(measuring, std::string(name)), texts, object_type::MAP,
                  [&](uint64_t number, const msgpack::object& value) {
                      const auto id = static_cast<uint32_t>(number);
                      insertFirst(items, id, load(id, value.via.map));
                  });
    return items;
}

} // namespace

// clear resets the eof and fail flags left by an earlier read, so that seekg can rewind. Without
// it every load after the first would fail. A null stream, or one that cannot seek, throws.
msgpack::object_handle ParametrizationParser::parseParam() {
    if (stream_ == nullptr)
        throw std::runtime_error("unable to load param file");
    stream_->clear();
    stream_->seekg(0);
    if (stream_->fail() || stream_->eof())
        throw std::runtime_error("unable to load param file");
    // The whole file, however the stream hands it out.
    std::vector<uint8_t> bytes;
    std::vector<char> chunk(65536);
    // Reads in 64 KiB chunks until one comes back short. A stream of exactly 65536 bytes takes a
    // second read that returns 0 bytes.
    for (;;) {
        stream_->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto n = static_cast<std::size_t>(stream_->gcount());
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < chunk.size())
            break;
    }
    // Only a stream with no bytes at all throws here.
    if (bytes.empty())
        throw std::runtime_error("unable to unpack param file");
    // Only truncated data (insufficient_bytes) is turned into runtime_error; other msgpack errors
    // leave the call unchanged.
    try {
        return MsgpackHelper::open(&bytes);
    } catch (const msgpack::insufficient_bytes&) {
        throw std::runtime_error("unable to unpack param file");
    }
}

// Catches only runtime_error, logs it and returns null. The document is an out parameter because
// the returned map points into it, so the caller must keep it alive.
const msgpack::object_map* ParametrizationParser::loadRoot(msgpack::object_handle& document) {
    try {
        document = parseParam();
    } catch (const std::runtime_error& e) {
        DVX_LOG(logERROR) << e.what();
        return nullptr;
    }
    const msgpack::object& root = document.get();
    if (root.type != object_type::MAP) {
        DVX_LOG(logERROR) << "root element of param file has to be a map!";
        return nullptr;
    }
    return &root.via.map;
}

// Descends root, then "devices", then the device number, then "versions", then the version number.
// Each missing or non-map step logs and returns null. Beyond that, missing options or translations
// give empty maps, and a script that is missing or not a string gives an empty script. A
// type_error from the option parsing still leaves this call.
ConfigurationSet* ParametrizationParser::loadConfiguration(unsigned int device, unsigned int version) {
    msgpack::object_handle document;
    const msgpack::object_map* root = loadRoot(document);
    if (root == nullptr)
        return nullptr;
    const msgpack::object_map* devices =
        element(*root, std::string("devices"), "unable to find devices in param file",
                "devices element of param file has to be a map!");
    if (devices == nullptr)
        return nullptr;
    const std::string deviceText = std::to_string(device);
    // The device number is looked up as an integer, so it matches the positive-integer keys of the
    // file and not a text such as "3".
    const msgpack::object_map* deviceMap = element(*devices, static_cast<unsigned long long>(device),
                                                   "unable to find device '" + deviceText + "' in param file",
                                                   "device element of param file has to be a map!");
    if (deviceMap == nullptr)
        return nullptr;
    const msgpack::object_map* versions =
        element(*deviceMap, std::string("versions"),
                "unable to find versions for device '" + deviceText + "' in param file",
                "versions element of param file has to be a map!");
    if (versions == nullptr)
        return nullptr;
    const msgpack::object_map* versionMap = element(*versions, static_cast<unsigned long long>(version),
                                                    "unable to find version '" + std::to_string(version) +
                                                        "' for device '" + deviceText + "' in param file",
                                                    "version element of param file has to be a map!");
    if (versionMap == nullptr)
        return nullptr;

    Owned<OptionMap> hardware(loadOptions<HardwareOption>(
        MsgpackHelper::findKey(*versionMap, std::string("hardwareOptions")), hardwareTexts));
    Owned<OptionMap> software(loadOptions<SoftwareOption>(
        MsgpackHelper::findKey(*versionMap, std::string("softwareOptions")), softwareTexts));
    std::string script;
    const msgpack::object_kv* scriptPair = MsgpackHelper::findKey(*versionMap, std::string("script"));
    if (scriptPair != nullptr && scriptPair->val.type == object_type::STR)
        script = textOf(scriptPair->val);
    Owned<LanguageMap> translations(
        loadTranslations(MsgpackHelper::findKey(*versionMap, std::string("translations"))));

    // The maps are released only after the set exists, so if building it throws, the Owned maps
    // still free their contents.
    auto set = std::make_unique<ConfigurationSet>(device, version);
    set->setScript(script);
    set->setSoftwareOptions(software.release());
    set->setHardwareOptions(hardware.release());
    set->setTranslations(translations.release());
    return set.release();
}

// Needs only the "measuring" element of the root. Missing channels or types give empty maps, not
// null.
MeasuringDescription* ParametrizationParser::loadMeasuringDescription() {
    msgpack::object_handle document;
    const msgpack::object_map* root = loadRoot(document);
    if (root == nullptr)
        return nullptr;
    const msgpack::object_map* measuring =
        element(*root, std::string("measuring"), "unable to find measuringMap in param file",
                "measuringMap element of param file has to be a map!");
    if (measuring == nullptr)
        return nullptr;
    Owned<MeasuringChannelMap> channels(loadMeasuringMap<MeasuringChannelMap>(
        *measuring, "channels",
        {"unable to find channelsMap in param file", "channelsMap element of param file has to be a map!",
         "channel key has wrong type!", "channel value has wrong type!"},
        loadMeasuringChannel));
    Owned<MeasuringTypeMap> types(loadMeasuringMap<MeasuringTypeMap>(
        *measuring, "types",
        {"unable to find typesMap in param file", "typesMap element of param file has to be a map!",
         "type key has wrong type!", "type value has wrong type!"},
        loadMeasuringType));
    // The description copies the pointer maps and then owns the objects. The local maps are
    // cleared so that their deleters free only the empty maps; otherwise every channel and type
    // would be deleted twice.
    auto description = std::make_unique<MeasuringDescription>(*channels, *types);
    channels->clear();
    types->clear();
    return description.release();
}
