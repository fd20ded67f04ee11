// The param, config and measuring-description families of the C interface, over the fixture files.
#include "capi/CApi.h"
#include "libDVX.h"
#include "param/LuaSandbox.h"
#include "support/Hex.h"
#include "support/LogCapture.h"
#include "support/ParamFiles.h"
#include "support/ParamFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

using dvxtest::fromHex;
using dvxtest::hex;
using dvxtest::keyOf;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<uint32_t>;

namespace {

// Path of the shared fixture parameter file, computed once at static initialisation and used by
// most tests.
const std::string params = dvxtest::paramFile("params.msgpack");

// A zero length yields an empty vector without reading data->data.
Bytes content(const dvx_data_t* data) {
    return data->length == 0 ? Bytes{} : Bytes(data->data, data->data + data->length);
}

// Owns one dvx_data_t and closes it with dvx_data_close when destroyed; copying is deleted so each
// record is closed once.
struct Data {
    explicit Data(const Bytes& bytes) {
        // For an empty vector, dvx_data_create receives a pointer to this static zero byte with
        // length 0, so the pointer is never null and no byte enters the record.
        static const uint8_t none = 0;
        record = dvx_data_create(bytes.empty() ? &none : bytes.data(), bytes.size());
    }
    // Takes ownership of a record the library returns, such as the result of dvx_param_save.
    explicit Data(dvx_data_t* r) : record(r) {}
    ~Data() { dvx_data_close(record); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    dvx_data_t* record;
};

// Copies the keys and then closes the list, so the list must not be used afterwards; a count of 0
// gives an empty vector without reading keys.
Keys keys(dvx_option_keys_t* list) {
    Keys result = list->count ? Keys(list->keys, list->keys + list->count) : Keys{};
    dvx_param_keys_close(list);
    return result;
}

// Same pattern as keys, for language id lists.
Keys ids(dvx_language_ids_t* list) {
    Keys result = list->count ? Keys(list->ids, list->ids + list->count) : Keys{};
    dvx_param_translations_ids_close(list);
    return result;
}

// The library returns keys in ascending order, so expected key sets are sorted before comparison.
Keys sorted(Keys k) {
    std::sort(k.begin(), k.end());
    return k;
}

// The option file of device 100 version 1 with the pump and the given software options enabled.
Bytes optionFile(const Keys& software) {
    dvx_param_handle_t* param = dvx_param_open(params.c_str(), 100, 1);
    // Pump goes first because Logger can be enabled only while Pump is on.
    EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_HARDWARE, keyOf("Pump"), true));
    for (uint32_t key : software)
        EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_SOFTWARE, key, true));
    // The save record is taken by saved before the param handle is closed.
    Data saved(dvx_param_save(param));
    dvx_param_close(param);
    // The bytes are copied out before saved closes its record on return.
    return content(saved.record);
}

// By default the configuration data is the empty map 0x80, so entries keep their defaults; path
// and version can be overridden to open other parameter files.
dvx_config_handle_t* openConfig(const Keys& software, const Bytes& config = {0x80},
                                const std::string& path = params, uint32_t version = 1) {
    Data option(optionFile(software));
    Data configuration(config);
    // Both records are closed when this returns, while the callers keep using the handle long
    // afterwards.
    return dvx_config_open(path.c_str(), 100, version, option.record, configuration.record);
}

// Keys come in the order of the handle's configs array.
Keys configKeys(const dvx_config_handle_t* handle) {
    Keys result;
    for (size_t i = 0; i < handle->nconfigs; ++i)
        result.push_back(handle->configs[i].key);
    return result;
}

} // namespace

TEST(ParamFamily, OpenListsOptionsAndTranslations) {
    dvx_param_handle_t* param = dvx_param_open(params.c_str(), 100, 1);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->device, 100u);
    EXPECT_EQ(param->version, 1u);
    ASSERT_EQ(param->nHardwareOptions, 2u);
    const Keys hardware = sorted({keyOf("Pump"), keyOf("Radio")});
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(param->hardwareOptions[i].key, hardware[i]);
        // Each option's key equals keyOf of its name.
        EXPECT_EQ(keyOf(param->hardwareOptions[i].name), hardware[i]);
        EXPECT_EQ(param->hardwareOptions[i]._type, DVX_PARAM_OPTION_TYPE_HARDWARE);
    }
    ASSERT_EQ(param->nSoftwareOptions, 2u);
    EXPECT_EQ(param->softwareOptions[0]._type, DVX_PARAM_OPTION_TYPE_SOFTWARE);
    ASSERT_EQ(param->nTranslations, 2u);
    // Index 1 holds id 2 with code "en"; the id list below is 1 and 2.
    EXPECT_EQ(param->translations[1].id, 2u);
    EXPECT_STREQ(param->translations[1].code, "en");
    EXPECT_EQ(keys(dvx_param_keys_all(param, DVX_PARAM_OPTION_TYPE_SOFTWARE)),
              sorted({keyOf("Basic"), keyOf("Logger")}));
    EXPECT_EQ(ids(dvx_param_translations_ids_all(param)), (Keys{1, 2}));
    dvx_param_close(param);

    // Device 110 has no hardware options: the count is 0, the array pointer is null and keys_all
    // returns an empty list.
    param = dvx_param_open(params.c_str(), 110, 1);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->nHardwareOptions, 0u);
    EXPECT_EQ(param->hardwareOptions, nullptr);
    EXPECT_TRUE(keys(dvx_param_keys_all(param, DVX_PARAM_OPTION_TYPE_HARDWARE)).empty());
    dvx_param_close(param);
}

TEST(ParamFamily, OpenFailures) {
    dvxtest::LogCapture log;
    const std::string missing = dvxtest::paramFile("no-such-file.msgpack");
    EXPECT_EQ(dvx_param_open(missing.c_str(), 100, 1), nullptr);
    // A missing file logs a warning, not an error, with the path in the line.
    EXPECT_TRUE(log.contains("[ WARNING ] no such file " + missing + "\n"));
    EXPECT_EQ(dvx_param_open(params.c_str(), 101, 1), nullptr);
    EXPECT_TRUE(log.contains("[ ERROR ] unable to find device '101' in param file\n"));
    // An unknown version of a known device also fails, with no log line checked.
    EXPECT_EQ(dvx_param_open(params.c_str(), 100, 4), nullptr);
    EXPECT_EQ(dvx_measur_des_open(missing.c_str()), nullptr);
    // These are the same bytes a fresh handle saves in OptionFileSaveAndLoad, so the failure comes
    // from the missing parameter file alone.
    Data option(fromHex("92c096909090c06401"));
    Data config(Bytes{0x80});
    EXPECT_EQ(dvx_config_open(missing.c_str(), 100, 1, option.record, config.record), nullptr);
}

TEST(ParamFamily, EnablingFollowsTheRules) {
    dvxtest::LogCapture log;
    dvx_param_handle_t* param = dvx_param_open(params.c_str(), 100, 1);
    ASSERT_NE(param, nullptr);
    const auto SW = DVX_PARAM_OPTION_TYPE_SOFTWARE;
    const auto HW = DVX_PARAM_OPTION_TYPE_HARDWARE;
    // With Pump off, Basic is the only software option allowed.
    EXPECT_EQ(keys(dvx_param_keys_allowed(param, SW)), Keys{keyOf("Basic")});
    // The logger needs the pump.
    EXPECT_FALSE(dvx_param_enabled(param, SW, keyOf("Logger"), true));
    EXPECT_TRUE(dvx_param_enabled(param, HW, keyOf("Pump"), true));
    // Enabling an option that is already on still returns true.
    EXPECT_TRUE(dvx_param_enabled(param, HW, keyOf("Pump"), true)); // already in that state
    EXPECT_EQ(keys(dvx_param_keys_allowed(param, SW)), sorted({keyOf("Basic"), keyOf("Logger")}));
    EXPECT_TRUE(dvx_param_enabled(param, SW, keyOf("Logger"), true));
    EXPECT_EQ(keys(dvx_param_keys_enabled(param, SW)), Keys{keyOf("Logger")});
    // Withdrawing the pump withdraws the logger.
    EXPECT_TRUE(dvx_param_enabled(param, HW, keyOf("Pump"), false));
    EXPECT_TRUE(keys(dvx_param_keys_enabled(param, SW)).empty());

    // The type value 3 and Pump asked for as software both fail with the same warning line, which
    // is counted twice below.
    EXPECT_FALSE(dvx_param_enabled(param, static_cast<dvx_param_option_type_t>(3), keyOf("Pump"), true));
    EXPECT_FALSE(dvx_param_enabled(param, SW, keyOf("Pump"), true));
    EXPECT_EQ(log.count("[ WARNING ] Cannot enable key: '" + std::to_string(keyOf("Pump")) +
                        "', no such option found!\n"),
              2);

    EXPECT_TRUE(dvx_param_translations_enabled(param, 2, true));
    // Translation id 7 does not exist, so only id 2 ends up enabled.
    EXPECT_FALSE(dvx_param_translations_enabled(param, 7, true));
    EXPECT_EQ(ids(dvx_param_translations_ids_enabled(param)), Keys{2});
    dvx_param_close(param);
}

TEST(ParamFamily, OptionFileSaveAndLoad) {
    dvx_param_handle_t* param = dvx_param_open(params.c_str(), 100, 1);
    {
        Data fresh(dvx_param_save(param));
        // The exact bytes of a fresh handle with nothing enabled.
        EXPECT_EQ(hex(content(fresh.record)), "92c096909090c06401");
    }
    ASSERT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_HARDWARE, keyOf("Pump"), true));
    ASSERT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_SOFTWARE, keyOf("Logger"), true));
    ASSERT_TRUE(dvx_param_translations_enabled(param, 1, true));
    Data saved(dvx_param_save(param));
    dvx_param_close(param);

    dvx_param_handle_t* other = dvx_param_open(params.c_str(), 100, 1);
    // Loading into a second handle restores the hardware, software and translation states saved
    // from the first.
    ASSERT_TRUE(dvx_param_load(other, saved.record));
    EXPECT_EQ(keys(dvx_param_keys_enabled(other, DVX_PARAM_OPTION_TYPE_HARDWARE)), Keys{keyOf("Pump")});
    EXPECT_EQ(keys(dvx_param_keys_enabled(other, DVX_PARAM_OPTION_TYPE_SOFTWARE)), Keys{keyOf("Logger")});
    EXPECT_EQ(ids(dvx_param_translations_ids_enabled(other)), Keys{1});

    struct Case {
        const char* bytes;
        bool loaded;
        const char* logLine;
    } cases[] = {
        {"92c096909090c06402", true, "[ WARNING ] optionfile is for an other version!"},
        {"92c096909090c06501", false,
         "[ ERROR ] unable to load optiondata (optionfile is for an other device type!)"},
        {"", false, "[ ERROR ] unable to load optiondata (insufficient bytes)"},
        {"c1", false, "[ ERROR ] unable to load optiondata (parse error)"},
        {"92c090", false, "[ ERROR ] unable to load optiondata (Unable to parse option file)"},
        {"92c096a178909090c06401", false, "[ ERROR ] unable to load optiondata (std::bad_cast)"},
    };
    // The cases load into the same handle in order. The first differs from the fresh file only in
    // its last byte and is accepted with a version warning; every other case is refused, with the
    // reason in parentheses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        dvxtest::LogCapture log;
        // The case with an empty string passes a zero-length record through Data's empty branch.
        Data option(fromHex(c.bytes));
        EXPECT_EQ(dvx_param_load(other, option.record), c.loaded);
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();
    }
    // Refused files changed nothing; the accepted one cleared the enabled options.
    EXPECT_TRUE(keys(dvx_param_keys_enabled(other, DVX_PARAM_OPTION_TYPE_HARDWARE)).empty());
    dvx_param_close(other);
}

TEST(ConfigFamily, OpenListsEntriesOfEnabledOptionsOnly) {
    dvx_config_handle_t* config = openConfig({keyOf("Basic")});
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->device, 100u);
    EXPECT_EQ(config->version, 1u);
    // Basic's seven entries, in key order.
    const Keys basic = sorted({keyOf("alarm"), keyOf("offset"), keyOf("interval"), keyOf("gain"),
                               keyOf("service"), keyOf("mode"), keyOf("label")});
    EXPECT_EQ(configKeys(config), basic);
    for (size_t i = 0; i < config->nconfigs; ++i) {
        if (config->configs[i].key == keyOf("label")) {
            EXPECT_EQ(config->configs[i]._type, DVX_CONFIG_TYPE_STR);
        }
    }
    // The logger is disabled, its entry is still reachable.
    dvx_config_uint32_t rate = dvx_config_get_uint32(config, keyOf("rate"));
    // rate belongs to Logger, which is off, so it is missing from configs, yet the getter still
    // returns its value 60 and its owning option.
    EXPECT_EQ(rate.value, 60u);
    EXPECT_EQ(rate.option, keyOf("Logger"));
    dvx_config_close(config);
    // Closing a null handle is accepted.
    dvx_config_close(nullptr);
}

TEST(ConfigFamily, GettersFillEveryField) {
    dvx_config_handle_t* config = openConfig({keyOf("Basic")});
    ASSERT_NE(config, nullptr);
    const dvx_config_bool_t alarm = dvx_config_get_bool(config, keyOf("alarm"));
    EXPECT_STREQ(alarm.name, "alarm");
    EXPECT_EQ(alarm.key, keyOf("alarm"));
    EXPECT_EQ(alarm.version, 1u);
    EXPECT_EQ(alarm.option, keyOf("Basic"));
    ASSERT_EQ(alarm.ntags, 2u);
    EXPECT_STREQ(alarm.tags[1], "display");
    // The default 0 is false.
    EXPECT_EQ(alarm.defaultValue, 0);

    const dvx_config_int32_t offset = dvx_config_get_int32(config, keyOf("offset"));
    EXPECT_STREQ(offset.unit, "ppm");
    EXPECT_EQ(offset.min, -100);
    EXPECT_EQ(offset.max, 100);

    const dvx_config_float_t gain = dvx_config_get_float(config, keyOf("gain"));
    EXPECT_FLOAT_EQ(gain.defaultValue, 1.0f);
    EXPECT_FLOAT_EQ(gain.max, 2.0f);
    EXPECT_EQ(gain.ntags, 0u);
    // An entry without tags has a count of 0 and a null tags pointer.
    EXPECT_EQ(gain.tags, nullptr);

    EXPECT_EQ(dvx_config_get_timestamp(config, keyOf("service")).value, 1700000000000u);

    const dvx_config_enum_t mode = dvx_config_get_enum(config, keyOf("mode"));
    EXPECT_STREQ(mode.enumName, "modes");
    EXPECT_EQ(mode.enumVersion, 2u);
    EXPECT_EQ(mode.value, 1u);

    const dvx_config_string_t label = dvx_config_get_string(config, keyOf("label"));
    EXPECT_STREQ(label.defaultValue, "MX");
    EXPECT_STREQ(label.value, "MX");
    // For a string, max is the length limit: 16 bytes are accepted below and 17 are refused.
    EXPECT_EQ(label.max, 16u);
    dvx_config_close(config);
}

TEST(ConfigFamily, SettersStoreOrRefuseAndTheFileKeepsTheValues) {
    dvx_config_handle_t* config = openConfig({keyOf("Basic")});
    ASSERT_NE(config, nullptr);

    dvx_config_int32_t offset = dvx_config_get_int32(config, keyOf("offset"));
    // A refused set leaves the passed struct untouched (value stays 0); a successful one writes
    // the new value into it.
    EXPECT_FALSE(dvx_config_set_int32(config, &offset, 101));
    EXPECT_EQ(offset.value, 0);
    EXPECT_TRUE(dvx_config_set_int32(config, &offset, 100));
    EXPECT_EQ(offset.value, 100);
    EXPECT_TRUE(dvx_config_set_int32(config, &offset, -100));

    dvx_config_uint32_t interval = dvx_config_get_uint32(config, keyOf("interval"));
    // 0 and 3601 lie outside the limits while 3600 is accepted, so the maximum is inclusive.
    EXPECT_FALSE(dvx_config_set_uint32(config, &interval, 0));
    EXPECT_FALSE(dvx_config_set_uint32(config, &interval, 3601));
    EXPECT_TRUE(dvx_config_set_uint32(config, &interval, 3600));

    dvx_config_float_t gain = dvx_config_get_float(config, keyOf("gain"));
    // NaN is refused, as is 2.01, which is just above the maximum 2.0.
    EXPECT_FALSE(dvx_config_set_float(config, &gain, NAN));
    EXPECT_FALSE(dvx_config_set_float(config, &gain, 2.01f));
    EXPECT_TRUE(dvx_config_set_float(config, &gain, 0.5f));

    dvx_config_bool_t alarm = dvx_config_get_bool(config, keyOf("alarm"));
    EXPECT_TRUE(dvx_config_set_bool(config, &alarm, true));
    EXPECT_EQ(alarm.value, 1);

    dvx_config_timestamp_t service = dvx_config_get_timestamp(config, keyOf("service"));
    // The largest 64-bit value is accepted.
    EXPECT_TRUE(dvx_config_set_timestamp(config, &service, 0xFFFFFFFFFFFFFFFFu));

    dvx_config_enum_t mode = dvx_config_get_enum(config, keyOf("mode"));
    EXPECT_TRUE(dvx_config_set_enum(config, &mode, 300)); // not compared with the enumeration
    EXPECT_EQ(mode.value, 300u);

    dvx_config_string_t label = dvx_config_get_string(config, keyOf("label"));
    char text[] = "sixteen bytes!!!";
    EXPECT_TRUE(dvx_config_set_string(config, &label, text));
    // The stored text is the handle's own copy, not the caller's buffer.
    EXPECT_NE(label.value, text);
    EXPECT_STREQ(label.value, text);
    const char* stored = label.value;
    EXPECT_FALSE(dvx_config_set_string(config, &label, "seventeen bytes!!"));
    // A refused string leaves label.value pointing at the previous copy.
    EXPECT_EQ(label.value, stored);
    // A fresh getter returns the stored text, so the value lives in the handle, not only in the
    // struct.
    EXPECT_STREQ(dvx_config_get_string(config, keyOf("label")).value, text);

    Data saved(dvx_config_save(config));
    dvx_config_close(config);

    // Reopening with the saved bytes as configuration data must reproduce every value set above.
    dvx_config_handle_t* again = openConfig({keyOf("Basic")}, content(saved.record));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dvx_config_get_int32(again, keyOf("offset")).value, -100);
    EXPECT_EQ(dvx_config_get_uint32(again, keyOf("interval")).value, 3600u);
    EXPECT_FLOAT_EQ(dvx_config_get_float(again, keyOf("gain")).value, 0.5f);
    EXPECT_EQ(dvx_config_get_bool(again, keyOf("alarm")).value, 1);
    EXPECT_EQ(dvx_config_get_timestamp(again, keyOf("service")).value, 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(dvx_config_get_enum(again, keyOf("mode")).value, 300u);
    EXPECT_STREQ(dvx_config_get_string(again, keyOf("label")).value, text);
    Data resaved(dvx_config_save(again));
    // Saving the reopened handle gives byte-identical output, so save and open round-trip.
    EXPECT_EQ(content(resaved.record), content(saved.record));
    dvx_config_close(again);
}

TEST(ConfigFamily, OpenFailures) {
    struct Case {
        const char* name;
        Bytes option;
        Bytes config;
        const char* logLine;
    } cases[] = {
        {"empty configuration",
         fromHex("92c096909090c06401"),
         {},
         "[ ERROR ] unable to unpack file 'insufficient bytes'"},
        {"malformed option file", fromHex("c1"), {0x80}, "[ ERROR ] unable to unpack file 'parse error'"},
        {"option file of another device",
         fromHex("92c096909090c06501"),
         {0x80},
         "[ ERROR ] dvx_config_open: optionfile is for an other device type!"},
        {"option file of another shape",
         fromHex("90"),
         {0x80},
         "[ ERROR ] dvx_config_open: Unable to parse option file"},
    };
    // Each case must fail to open and log its line; the empty configuration is a zero-length
    // record from Data's empty branch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dvxtest::LogCapture log;
        Data option(c.option);
        Data config(c.config);
        EXPECT_EQ(dvx_config_open(params.c_str(), 100, 1, option.record, config.record), nullptr);
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();
    }
}

TEST(ConfigFamily, MigrationThroughTheInterface) {
    // Logger is enabled as well, so its entries also take part in the migration.
    dvx_config_handle_t* source = openConfig({keyOf("Basic"), keyOf("Logger")});
    ASSERT_NE(source, nullptr);
    dvx_config_int32_t offset = dvx_config_get_int32(source, keyOf("offset"));
    ASSERT_TRUE(dvx_config_set_int32(source, &offset, 5));
    dvx_config_string_t label = dvx_config_get_string(source, keyOf("label"));
    ASSERT_TRUE(dvx_config_set_string(source, &label, "abc"));
    dvx_config_uint32_t interval = dvx_config_get_uint32(source, keyOf("interval"));
    ASSERT_TRUE(dvx_config_set_uint32(source, &interval, 100));

    // Migration goes from version 1 to 3 using the fixture's steps; the expectations show offset 5
    // becoming 6 and "-v3" appended to the label.
    dvx_config_handle_t* migrated = dvx_config_migrate(params.c_str(), source, 3);
    ASSERT_NE(migrated, nullptr);
    EXPECT_EQ(migrated->version, 3u);
    EXPECT_EQ(dvx_config_get_int32(migrated, keyOf("offset")).value, 6);
    EXPECT_STREQ(dvx_config_get_string(migrated, keyOf("label")).value, "abc-v3");
    // The type changed from uint32 to int32: the default stays.
    EXPECT_EQ(dvx_config_get_int32(migrated, keyOf("interval")).value, 30);
    // The source keeps its own value, so migration builds a new handle instead of changing the
    // source.
    EXPECT_EQ(dvx_config_get_uint32(source, keyOf("interval")).value, 100u);

    // No step needed: a handle of its own, closable in either order.
    for (uint32_t target : {1u, 3u}) {
        dvx_config_handle_t* base = target == 1 ? source : migrated;
        // Migrating to the handle's current version still returns a separate handle with its own
        // configurationSet and the same keys and saved bytes.
        dvx_config_handle_t* same = dvx_config_migrate(params.c_str(), base, target);
        ASSERT_NE(same, nullptr);
        EXPECT_NE(same->configurationSet, base->configurationSet);
        EXPECT_EQ(configKeys(same), configKeys(base));
        Data a(dvx_config_save(same));
        Data b(dvx_config_save(base));
        EXPECT_EQ(content(a.record), content(b.record));
        dvx_config_close(same);
    }
    // The source closes first, and the migrated handle still answers, so closing one does not
    // release the other.
    dvx_config_close(source);
    EXPECT_EQ(dvx_config_get_int32(migrated, keyOf("offset")).value, 6);
    dvx_config_close(migrated);
}

TEST(ConfigFamily, MigrationFailures) {
    dvx_config_handle_t* source = openConfig({keyOf("Basic")});
    ASSERT_NE(source, nullptr);
    dvxtest::LogCapture log;
    const std::string missing = dvxtest::paramFile("missing.msgpack");
    // A missing file is a warning with this exact text.
    EXPECT_EQ(dvx_config_migrate(missing.c_str(), source, 3), nullptr);
    EXPECT_TRUE(log.contains("[ WARNING ] nu such file " + missing + "\n"));
    const std::string withoutV2 = dvxtest::paramFile("params_without_v2.msgpack");
    // A file without version 2 cannot step from 1 to 3, so the whole migration is refused.
    EXPECT_EQ(dvx_config_migrate(withoutV2.c_str(), source, 3), nullptr);
    EXPECT_TRUE(log.contains("[ ERROR ] dvx_config_migrate: no such version '2' in param file\n"));
    // Offset is still 0: a refused migration leaves the source unchanged.
    EXPECT_EQ(dvx_config_get_int32(source, keyOf("offset")).value, 0);
    dvx_config_close(source);
}

TEST(MalformedFiles, EveryOpenRefusesThemWithoutHarm) {
    const std::filesystem::path folder = dvxtest::paramFile("malformed");
    int openFiles = 0;
    int migrateFiles = 0;
    // Every file in the folder is used. Names starting with "open_" must be refused by every open
    // call; the rest open as version 1 but must fail in their migration script.
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        const std::string path = item.path().string();
        SCOPED_TRACE(name);
        dvxtest::LogCapture log;
        // rfind with position 0 tests only for the prefix.
        if (name.rfind("open_", 0) == 0) {
            ++openFiles;
            EXPECT_EQ(dvx_param_open(path.c_str(), 100, 1), nullptr);
            EXPECT_EQ(dvx_measur_des_open(path.c_str()), nullptr);
            EXPECT_EQ(openConfig({}, {0x80}, path), nullptr);
            // The source comes from the good fixture, so only the malformed file can make the
            // migration fail.
            dvx_config_handle_t* source = openConfig({keyOf("Basic")});
            EXPECT_EQ(dvx_config_migrate(path.c_str(), source, 2), nullptr);
            dvx_config_close(source);
        } else {
            ++migrateFiles;
            // This source opens from the malformed file itself, which must succeed before its
            // migration is tried.
            dvx_config_handle_t* source = openConfig({keyOf("Basic")}, {0x80}, path);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(dvx_config_migrate(path.c_str(), source, 2), nullptr);
            EXPECT_TRUE(log.contains("[ ERROR ] dvx_config_migrate: This luascript '")) << log.text();
            dvx_config_close(source);
        }
        // Every file, of either kind, must log at least one error line.
        EXPECT_TRUE(log.contains("[ ERROR ] ")) << log.text();
    }
    // The minimum counts keep an empty or incomplete folder from passing unnoticed.
    EXPECT_GE(openFiles, 10);
    EXPECT_GE(migrateFiles, 4);
}

// Migration scripts that catch the end of their own run (a message handler that loops, a looping __tostring
// or finalizer, a coroutine) still end within the time limit, with the migration refused.
TEST(MalformedFiles, RunawayMigrationScriptsEndWithinTheTimeLimit) {
    const struct {
        const char* file;
        const char* error; // fragment of the logged Lua error
    } cases[] = {
        {"migrate_runaway_handler", "script exceeded its instruction budget"},
        {"migrate_runaway_handler_after_limit", "script exceeded its instruction budget"},
        {"migrate_runaway_handler_slow_calls", "script exceeded its time limit"},
        {"migrate_runaway_tostring", "script exceeded its instruction budget"},
        {"migrate_runaway_error_object", "is invalid: \n"},
        {"migrate_runaway_gc", "metatables with __gc are not allowed"},
        {"migrate_runaway_coroutine", "attempt to index global 'coroutine'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dvxtest::paramFile(std::string("malformed/") + c.file + ".msgpack");
        // The config is opened before the capture and the clock start, so only the migration is
        // logged and timed.
        dvx_config_handle_t* source = openConfig({keyOf("Basic")}, {0x80}, path);
        ASSERT_NE(source, nullptr);
        dvxtest::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(dvx_config_migrate(path.c_str(), source, 2), nullptr);
        // The migration must end within the sandbox time limit plus three seconds of slack.
        EXPECT_LT(std::chrono::steady_clock::now() - start, LuaSandbox::timeLimit + std::chrono::seconds(3));
        EXPECT_TRUE(log.contains(c.error)) << log.text();
        dvx_config_close(source);
    }
}

TEST(MeasurDesFamily, ChannelsAndTypesInIdOrder) {
    dvx_measur_des_t* description = dvx_measur_des_open(params.c_str());
    ASSERT_NE(description, nullptr);
    ASSERT_EQ(description->nchannels, 3u);
    // Channels are ordered by id: the first has id 2 and the last has id 9.
    EXPECT_EQ(description->channels[0].id, 2u);
    EXPECT_STREQ(description->channels[0].name, "O2");
    EXPECT_EQ(description->channels[0].device, 1u);
    EXPECT_EQ(description->channels[0].type, 1u);
    EXPECT_FLOAT_EQ(description->channels[0].range_min, -20.5f);
    EXPECT_FLOAT_EQ(description->channels[0].range_max, 100.0f);
    EXPECT_EQ(description->channels[2].id, 9u);
    EXPECT_STREQ(description->channels[2].name, "Temp");
    ASSERT_EQ(description->ntypes, 2u);
    EXPECT_STREQ(description->types[1].name, "temperature");
    dvx_measur_des_close(description);
    dvx_measur_des_close(nullptr);

    const auto bytes = dvxtest::packPython("{'measuring': {'channels': {}, 'types': {}}}");
    dvxtest::TempDir dir;
    const std::string path = dir.file("empty.msgpack");
    // A description with empty channel and type maps is written to a temporary file.
    dvxtest::writeBytes(path, bytes);
    description = dvx_measur_des_open(path.c_str());
    ASSERT_NE(description, nullptr);
    // Empty maps give null arrays.
    EXPECT_EQ(description->channels, nullptr);
    EXPECT_EQ(description->types, nullptr);
    dvx_measur_des_close(description);
}

TEST(ParamFamilyDeathTest, CallerErrorsStopTheProcess) {
    // In threadsafe style, each death statement runs in a child that re-executes the test up to
    // that statement, so the handles opened below exist there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dvx_config_handle_t* config = openConfig({keyOf("Basic")});
    dvx_param_handle_t* param = dvx_param_open(params.c_str(), 100, 1);
    // Each caller error must end the process with a message matching the given pattern.
    EXPECT_DEATH(dvx_param_open(nullptr, 100, 1), "dvx_param_open: paramfile is null");
    EXPECT_DEATH(dvx_param_close(nullptr), "dvx_param_close: param handle is null");
    EXPECT_DEATH(dvx_param_load(param, nullptr), "dvx_param_load: optionData is null");
    EXPECT_DEATH(dvx_param_keys_all(param, static_cast<dvx_param_option_type_t>(3)),
                 "unkown dvx_param_option_type_t");
    // Both an unknown key and a known key of another type (label is a string) end the process.
    EXPECT_DEATH(dvx_config_get_int32(config, 12345), "unknown config entry");
    EXPECT_DEATH(dvx_config_get_int32(config, keyOf("label")), "wrong type for config");
    EXPECT_DEATH(dvx_config_set_int32(config, nullptr, 1), "dvx_config_set_int32: config is null");
    EXPECT_DEATH(dvx_config_get_bool(nullptr, 1), "dvx_config_get_bool: handle is null");
    EXPECT_DEATH(dvx_config_migrate(params.c_str(), nullptr, 2), "dvx_config_migrate: handle is null");
    EXPECT_DEATH(dvx_measur_des_open(nullptr), "dvx_measur_des_open: paramfile is null");
    dvx_param_close(param);
    dvx_config_close(config);
}
