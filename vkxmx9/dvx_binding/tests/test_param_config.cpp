// The parametrisation and configuration wrappers over the real device library, on the parametrisation files
// of tests/param_files: device 100 version 1 has the software options "Basic" (entries alarm bool, offset
// int32, interval uint32, gain float, service timestamp, mode enum, label string) and "Logger" (rate, allowed
// only with the hardware option "Pump"); version 2 adds "threshold" and its migration adds 1 to offset.
#include "TVKX_DVX_Config_Wrapper.h"
#include "TVKX_DVX_Param_Wrapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <algorithm>

namespace {

// Adjacent string literals concatenate, so the macro must expand to a string literal.
const QByteArray params = MX9_PARAM_FILES "/params.msgpack";

QByteArray bytesOf(const msgpack::sbuffer& buffer) {
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Copies the result's bytes and then closes it, so each call consumes the handle it is given.
QByteArray bytesOf(dvx_data_t* data) {
    QByteArray bytes(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
    dvx_data_close(data);
    return bytes;
}

// Keeps list order, so equal vectors show that reopening yields the same options in the same
// order.
std::vector<std::uint32_t> keysOf(const TVKX_DVX_Param_Wrapper::OptionList& list) {
    std::vector<std::uint32_t> keys;
    for (const auto& option : list) {
        keys.push_back(option->Key);
    }
    return keys;
}

std::vector<QString> namesOf(const TVKX_DVX_Param_Wrapper::OptionList& list) {
    std::vector<QString> names;
    for (const auto& option : list) {
        names.push_back(option->Name);
    }
    return names;
}

// The option file of device 100 version 1 with the pump and the named software options enabled.
QByteArray optionFile(const std::vector<QString>& software, const QByteArray& path = params) {
    // The wrapper only maps option names to keys. The states are set on a separate raw library
    // handle, which is saved and closed below.
    TVKX_DVX_Param_Wrapper names;
    EXPECT_TRUE(names.Open(path, 100, 1));
    dvx_param_handle_t* param = dvx_param_open(path.constData(), 100, 1);
    // Pump is enabled before any software option, since "Logger" is allowed only with it.
    for (const auto& option : names.HardOptionList()) {
        if (option->Name == QLatin1String("Pump")) {
            EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_HARDWARE, option->Key, true));
        }
    }
    for (const auto& option : names.SoftOptionList()) {
        if (std::find(software.begin(), software.end(), option->Name) != software.end()) {
            EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_SOFTWARE, option->Key, true));
        }
    }
    // Saving yields the option state that config.open takes as its first argument.
    const QByteArray file = bytesOf(dvx_param_save(param));
    dvx_param_close(param);
    return file;
}

// A configuration file: entry key -> value.
template <typename T> QByteArray configFile(std::uint32_t key, const T& value) {
    // The value's C++ type picks its encoding: std::uint64_t milliseconds for timestamps,
    // std::string for text.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_map(1);
    packer.pack(key);
    packer.pack(value);
    return bytesOf(buffer);
}

// The values of a configuration file by key.
std::map<std::uint32_t, msgpack::object> entriesOf(const QByteArray& file, msgpack::object_handle& keep) {
    // The returned objects point into memory owned by keep, so the caller's handle must outlive
    // the map. A non-map root adds a failure and yields an empty map. A later duplicate key
    // overwrites an earlier one.
    keep = msgpack::unpack(file.constData(), std::size_t(file.size()));
    std::map<std::uint32_t, msgpack::object> values;
    const msgpack::object& map = keep.get();
    EXPECT_EQ(map.type, msgpack::type::MAP);
    for (std::uint32_t i = 0; map.type == msgpack::type::MAP && i < map.via.map.size; ++i) {
        values[map.via.map.ptr[i].key.as<std::uint32_t>()] = map.via.map.ptr[i].val;
    }
    return values;
}

struct Config : ::testing::Test {
    // Opens device 100 version 1 with "Basic" and "Logger" enabled and the given configuration file.
    void open(QByteArray deviceFile = {}, const QByteArray& path = params) {
        config.ParamFilePath = path;
        config.DeviceType = 100;
        config.VersionNo = 1;
        ASSERT_TRUE(config.open(optionFile({"Basic", "Logger"}, path), deviceFile));
    }
    // Falls back to scanning all entries, so it also finds "mode". An unknown name records a
    // failure and yields 0.
    std::uint32_t key(const char* name) {
        // The enumeration entry is not found by name; every other one is.
        if (auto entry = config.GetConfigByName(QString::fromLatin1(name))) {
            return entry->Key;
        }
        for (const auto& [k, entry] : config.GetConfigKeys()) {
            if (entry->Name == QLatin1String(name)) {
                return k;
            }
        }
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }

    TVKX_DVX_Config_Wrapper config;
};

} // namespace

TEST(ParamWrapper, OptionsTranslationsAndReopening) {
    TVKX_DVX_Param_Wrapper param;
    ASSERT_TRUE(param.Open(params, 100, 1));
    EXPECT_EQ(param.softVersion(), 1u);
    EXPECT_EQ(param.ParamFilePath(), params);
    const std::vector<QString> hardware{"Pump", "Radio"};
    const std::vector<QString> software{"Basic", "Logger"};
    auto sortedNames = [](std::vector<QString> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sortedNames(namesOf(param.HardOptionList())), hardware);
    EXPECT_EQ(sortedNames(namesOf(param.SoftOptionList())), software);
    for (const auto& option : param.SoftOptionList()) {
        SCOPED_TRACE(option->Name.toStdString());
        // Software options carry type 2, hardware options type 1.
        EXPECT_EQ(option->OptionType, 2);
        // The logger's rule asks for the pump, which no option state enables yet.
        EXPECT_EQ(option->Selectable, option->Name == QLatin1String("Basic"));
        EXPECT_EQ(param.GetSoftOptionName(option->Key), option->Name);
    }
    EXPECT_EQ(param.HardOptionList().front()->OptionType, 1);
    // An unknown key's name is its decimal number.
    EXPECT_EQ(param.GetSoftOptionName(4242), "4242");
    ASSERT_EQ(param.TranslationsList().size(), 2u);
    EXPECT_EQ(param.TranslationsList()[0]->Code, "de");
    EXPECT_EQ(param.TranslationsList()[1]->Code, "en");

    // Opening again (without closing, and after closing) lists each option once.
    const auto keys = keysOf(param.SoftOptionList());
    // Version 3 lists other options and three translations. The lists are replaced, not appended
    // to.
    ASSERT_TRUE(param.Open(params, 100, 3));
    EXPECT_EQ(sortedNames(namesOf(param.SoftOptionList())), (std::vector<QString>{"Basic", "Extended"}));
    EXPECT_EQ(param.TranslationsList().size(), 3u);
    ASSERT_TRUE(param.Open(params, 100, 1));
    EXPECT_EQ(keysOf(param.SoftOptionList()), keys);
    EXPECT_TRUE(param.Close());
    EXPECT_TRUE(param.SoftOptionList().empty());
    EXPECT_EQ(param.TranslationsList().size(), 2u); // kept until the next open
    // A second Close has nothing open and reports false.
    EXPECT_FALSE(param.Close());
    ASSERT_TRUE(param.Open(params, 100, 1));
    EXPECT_EQ(keysOf(param.SoftOptionList()), keys);

    // A version or a file the library cannot use.
    EXPECT_FALSE(param.Open(params, 100, 9));
    // A failed open clears the translations that a Close keeps.
    EXPECT_TRUE(param.TranslationsList().empty());
    EXPECT_FALSE(param.Open(MX9_PARAM_FILES "/malformed/open_truncated.msgpack", 100, 1));
    EXPECT_FALSE(param.Open(MX9_PARAM_FILES "/none.msgpack", 100, 1));
    // SaveParamConfig fails after the failed opens above.
    EXPECT_FALSE(param.SaveParamConfig());
}

TEST(ParamWrapper, SelectionCountsAndLanguages) {
    struct Step {
        bool select;
        int count;
        bool selected;
    };
    TVKX_DVX_Option option;
    EXPECT_FALSE(option.Selected());
    // The steps trace a counter: two selects raise it to 2, each deselect lowers it, and a
    // deselect at 0 leaves it at 0. Selected() stays true while the count is above zero: 0, 1, 2,
    // 1, 0, 0.
    for (const Step& step : {Step{false, 0, false}, Step{true, 1, true}, Step{true, 2, true},
                             Step{false, 1, true}, Step{false, 0, false}, Step{false, 0, false}}) {
        option.SetSelected(step.select);
        EXPECT_EQ(option.SelectedCount, step.count);
        EXPECT_EQ(option.Selected(), step.selected);
    }

    TVKX_DVX_Param_Wrapper param;
    ASSERT_TRUE(param.Open(params, 100, 1));
    TVKX_DVX_Translation& german = *param.TranslationsList()[0];
    ASSERT_TRUE(param.SetKeyForLanguage(german, true));
    // The option state names the enabled language: [.., [hardware, software, languages, cpu, type, version]].
    msgpack::object_handle state =
        msgpack::unpack(param.SaveState().constData(), std::size_t(param.SaveState().size()));
    // The root is an array, and element 1 holds the option fields.
    const msgpack::object& fields = state.get().via.array.ptr[1];
    EXPECT_EQ(fields.via.array.ptr[2].as<std::vector<std::uint32_t>>(),
              std::vector<std::uint32_t>{german.ID});
    // Index 4 carries the device type, 100.
    EXPECT_EQ(fields.via.array.ptr[4].as<std::uint32_t>(), 100u);
    TVKX_DVX_Translation unknown;
    unknown.ID = 99;
    // A translation whose ID the file does not know is refused.
    EXPECT_FALSE(param.SetKeyForLanguage(unknown, true));
}

TEST(ParamWrapper, MeasuringDescriptionSplitByChannelType) {
    // Two AD channels (type 9) and three others.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_map(1);
    packer.pack(std::string("measuring"));
    packer.pack_map(2);
    packer.pack(std::string("channels"));
    packer.pack_map(5);
    const struct {
        std::uint32_t id, type;
        const char* name;
    } channels[] = {{1, 9, "AD1"}, {2, 9, "AD2"}, {10, 1, "CO"}, {11, 1, "O2"}, {12, 1, "CH4"}};
    for (const auto& c : channels) {
        packer.pack(c.id);
        packer.pack_map(5);
        packer.pack(std::string("name"));
        packer.pack(std::string(c.name));
        packer.pack(std::string("device"));
        packer.pack(1);
        packer.pack(std::string("type"));
        packer.pack(c.type);
        packer.pack(std::string("range_min"));
        packer.pack(-1.5);
        packer.pack(std::string("range_max"));
        packer.pack(100.0);
    }
    packer.pack(std::string("types"));
    packer.pack_map(1);
    packer.pack(7);
    packer.pack_map(1);
    packer.pack(std::string("name"));
    packer.pack(std::string("gas"));
    QTemporaryDir dir;
    const QString path = dir.filePath("measuring.msgpack");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytesOf(buffer));
    file.close();

    TVKX_DVX_Param_Wrapper param;
    // encodeName converts the path into the local 8-bit file-name encoding.
    param.SetParamAdMeasurDes(QFile::encodeName(path));
    // Channels of type 9 go to ParamAdDes, all others to ParamMeasDes. Both are keyed by channel
    // id as a double, hence at(2.0).
    ASSERT_EQ(param.ParamAdDes().size(), 2u);
    ASSERT_EQ(param.ParamMeasDes().size(), 3u);
    EXPECT_EQ(param.ParamAdDes().at(2.0).Name, "AD2");
    const TVKX_DVX_Channel& co = param.ParamMeasDes().at(10.0);
    EXPECT_EQ(co.Name, "CO");
    EXPECT_EQ(co.Channel_Type, 1);
    // The ranges are packed as doubles and compared as floats.
    EXPECT_FLOAT_EQ(co.Range_Min, -1.5f);
    EXPECT_FLOAT_EQ(co.Range_Max, 100.0f);
    EXPECT_EQ(param.ParamMeasTypes().at(7), "gas");

    // A file without a description empties the tables.
    param.SetParamAdMeasurDes(MX9_PARAM_FILES "/malformed/open_root_array.msgpack");
    EXPECT_TRUE(param.ParamAdDes().empty());
    EXPECT_TRUE(param.ParamMeasDes().empty());
    EXPECT_TRUE(param.ParamMeasTypes().empty());
}

TEST_F(Config, EntriesOfEveryTypeFromAnEmptyConfiguration) {
    QByteArray deviceFile;
    config.ParamFilePath = params;
    config.DeviceType = 100;
    config.VersionNo = 1;
    ASSERT_TRUE(config.open(optionFile({"Basic", "Logger"}), deviceFile));
    // The single byte 0x90 is an empty MessagePack array.
    EXPECT_EQ(deviceFile, QByteArray(1, char(0x90))); // the empty configuration handed to the library

    const auto entries = config.GetConfigKeys();
    // The eight entries are the seven of "Basic" (alarm, offset, interval, gain, service, mode,
    // label) plus "rate" from "Logger".
    ASSERT_EQ(entries.size(), 8u);
    std::map<QString, const TVKX_DVX_ConfigEntry*> byName;
    for (const auto& [k, entry] : entries) {
        EXPECT_EQ(k, entry->Key);
        byName[entry->Name] = entry.get();
    }
    EXPECT_EQ(byName.at("rate")->OptionName, "Logger");
    EXPECT_EQ(byName.at("alarm")->OptionName, "Basic");
    EXPECT_EQ(byName.at("alarm")->Tags, (QStringList{"alarm", "display"}));
    const auto* offset = dynamic_cast<const TVKX_DVX_ConfigEntry_Int*>(byName.at("offset"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->Min, -100);
    EXPECT_EQ(offset->Max, 100);
    EXPECT_EQ(offset->Value, 0);
    EXPECT_EQ(offset->UnitName, "ppm");
    EXPECT_NE(dynamic_cast<const TVKX_DVX_ConfigEntry_Bool*>(byName.at("alarm")), nullptr);
    EXPECT_NE(dynamic_cast<const TVKX_DVX_ConfigEntry_Cardinal*>(byName.at("interval")), nullptr);
    EXPECT_NE(dynamic_cast<const TVKX_DVX_ConfigEntry_Single*>(byName.at("gain")), nullptr);
    const auto* mode = dynamic_cast<const TVKX_DVX_ConfigEntry_Enum*>(byName.at("mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->EnumName, "modes");
    EXPECT_EQ(mode->EnumVersion, 2u);
    EXPECT_EQ(mode->Value, 1u);
    const auto* label = dynamic_cast<const TVKX_DVX_ConfigEntry_String*>(byName.at("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Value, "MX");
    EXPECT_EQ(label->Max, 16);
    const auto* service = dynamic_cast<const TVKX_DVX_ConfigEntry_Timestamp*>(byName.at("service"));
    ASSERT_NE(service, nullptr);
    // The default is held in milliseconds and the value in seconds: 1700000000000 / 1000 =
    // 1700000000.
    EXPECT_EQ(service->DefaultValue, 1700000000000u);
    EXPECT_EQ(service->Value, 1700000000u);

    // Typed getters without a parametrisation wrapper name no option; a key of another type gives nothing.
    const std::uint32_t offsetKey = offset->Key;
    // The typed getter returns an entry with the same option id but an empty option name.
    auto single = config.GetConfigKeyInt(offsetKey);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->OptionName.isEmpty());
    EXPECT_EQ(single->OptionId, offset->OptionId);
    // Asking for the wrong type gives nullptr, not a conversion.
    EXPECT_EQ(config.GetConfigKeyBool(offsetKey), nullptr);
    EXPECT_EQ(config.GetConfigKeyInt(12345), nullptr);
}

TEST_F(Config, TimestampsRoundToEvenSeconds) {
    struct Case {
        std::uint64_t ms, seconds;
    };
    for (const Case& c :
         {Case{1500, 2}, Case{2500, 2}, Case{3500, 4}, Case{2499, 2}, Case{2501, 3}, Case{0, 0}}) {
        SCOPED_TRACE(c.ms);
        TVKX_DVX_Config_Wrapper probe;
        probe.ParamFilePath = params;
        probe.DeviceType = 100;
        probe.VersionNo = 1;
        QByteArray empty;
        // A first open with an empty configuration learns the entry's key. The reopen then loads
        // the raw milliseconds under that key.
        ASSERT_TRUE(probe.open(optionFile({"Basic"}), empty));
        const std::uint32_t key = probe.GetConfigByName("service")->Key;
        QByteArray device = configFile(key, c.ms);
        ASSERT_TRUE(probe.open(optionFile({"Basic"}), device));
        auto entry = probe.GetConfigKeyTimeStamp(key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Value, c.seconds);
        EXPECT_EQ(entry->DefaultValue, 1700000000000u);
    }
    open();
    const std::uint32_t service = key("service");
    // Saving turns the 2 seconds back into 2 × 1000 = 2000 milliseconds.
    ASSERT_TRUE(config.SetConfigKeyTimeStamp(service, 2));
    QByteArray saved;
    ASSERT_TRUE(config.SaveConfigToStream(saved));
    msgpack::object_handle keep;
    EXPECT_EQ(entriesOf(saved, keep).at(service).as<std::uint64_t>(), 2000u);
}

TEST_F(Config, LinesTravelWithLineFeedsOnly) {
    open();
    const std::uint32_t label = key("label");
    open(configFile(label, std::string("a\nb")));
    // A stored LF is presented as CRLF.
    EXPECT_EQ(config.GetConfigKeyString(label)->Value, "a\r\nb");
    ASSERT_TRUE(config.SetConfigKeyString(label, "x\r\nyz\r\n"));
    EXPECT_EQ(config.GetConfigKeyString(label)->Value, "x\r\nyz\r\n");
    QByteArray saved;
    ASSERT_TRUE(config.SaveConfigToStream(saved));
    msgpack::object_handle keep;
    // Saving converts each CRLF back to LF: "x\r\nyz\r\n" becomes "x\nyz\n".
    EXPECT_EQ(entriesOf(saved, keep).at(label).as<std::string>(), "x\nyz\n");
    // Non-ASCII text passes as UTF-8.
    ASSERT_TRUE(config.SetConfigKeyString(label, QString::fromUtf8("Größe")));
    ASSERT_TRUE(config.SaveConfigToStream(saved));
    // The literal is split after \x9f so that the "e" is not read as part of the hex escape.
    EXPECT_EQ(entriesOf(saved, keep).at(label).as<std::string>(), "Gr\xc3\xb6\xc3\x9f"
                                                                  "e");
}

TEST_F(Config, AllowedUserTagAndLookups) {
    open();
    struct Case {
        const char* user;
        std::vector<QString> names;
    };
    // Only entries carrying the given tag are listed: "display" matches alarm (tags alarm and
    // display), and an unknown tag lists nothing.
    for (const Case& c : {Case{"CALIBRATION", {"offset"}}, Case{"display", {"alarm"}}, Case{"nobody", {}}}) {
        SCOPED_TRACE(c.user);
        config.AllowedUser = QString::fromLatin1(c.user);
        std::vector<QString> names;
        for (const auto& [k, entry] : config.GetConfigKeys()) {
            names.push_back(entry->Name);
        }
        EXPECT_EQ(names, c.names);
    }
    config.AllowedUser.clear();
    // An empty AllowedUser lists all eight entries again.
    EXPECT_EQ(config.GetConfigKeys().size(), 8u);

    // Name lookups are case-sensitive and never return an enumeration entry.
    EXPECT_EQ(config.GetConfigByName("mode"), nullptr);
    EXPECT_EQ(config.GetConfigByName("Offset"), nullptr);
    auto offset = config.GetConfigByName("offset");
    ASSERT_NE(offset, nullptr);
    auto byKey = config.GetConfigByKey(offset->Key);
    ASSERT_NE(byKey, nullptr);
    EXPECT_EQ(byKey->Name, "offset");
    // A lookup by key also returns nullptr for the enumeration entry.
    EXPECT_EQ(config.GetConfigByKey(key("mode")), nullptr);
}

TEST_F(Config, SettersAndRefusedValues) {
    open();
    const std::uint32_t offset = key("offset");
    // offset allows -100 to 100, so 1000 is refused and the value stays 0.
    EXPECT_FALSE(config.SetConfigKeyInt(offset, 1000));
    EXPECT_EQ(config.GetConfigKeyInt(offset)->Value, 0);
    EXPECT_TRUE(config.SetConfigKeyInt(offset, -50));
    EXPECT_TRUE(config.SetConfigKeyBool(key("alarm"), true));
    EXPECT_TRUE(config.SetConfigKeyCardinal(key("interval"), 3600));
    EXPECT_FALSE(config.SetConfigKeyCardinal(key("interval"), 0));
    EXPECT_TRUE(config.SetConfigKeySingle(key("gain"), 1.5f));
    EXPECT_FALSE(config.SetConfigKeySingle(key("gain"), 3.0f));
    EXPECT_TRUE(config.SetConfigKeyEnum(key("mode"), 2));
    // 17 characters exceed label's maximum of 16.
    EXPECT_FALSE(config.SetConfigKeyString(key("label"), QString(17, QLatin1Char('x'))));
    // A key the configuration does not hold, or holds with another type.
    EXPECT_FALSE(config.SetConfigKeyBool(12345, true));
    EXPECT_FALSE(config.SetConfigKeyBool(offset, true));

    QByteArray saved;
    ASSERT_TRUE(config.SaveConfigToStream(saved));
    msgpack::object_handle keep;
    const auto values = entriesOf(saved, keep);
    // Five values, one per accepted setter. The entries left untouched here (service, label, rate)
    // are not written.
    EXPECT_EQ(values.size(), 5u);
    EXPECT_EQ(values.at(offset).as<int>(), -50);
    EXPECT_EQ(values.at(key("interval")).as<unsigned>(), 3600u);
    EXPECT_EQ(values.at(key("mode")).as<unsigned>(), 2u);

    // The saved file builds the same values again.
    open(saved);
    EXPECT_EQ(config.GetConfigKeyInt(offset)->Value, -50);
    EXPECT_FLOAT_EQ(config.GetConfigKeySingle(key("gain"))->Value, 1.5f);
}

TEST_F(Config, ClosedEmptyAndRefusedConfigurations) {
    QByteArray saved;
    QByteArray device;
    // Closed: nothing is built, nothing is stored, nothing reaches the library.
    EXPECT_EQ(config.GetConfigKeyBool(1), nullptr);
    EXPECT_FALSE(config.SetConfigKeyBool(1, true));
    EXPECT_TRUE(config.GetConfigKeys().empty());
    EXPECT_EQ(config.GetConfigByName("offset"), nullptr);
    EXPECT_FALSE(config.SaveConfigToStream(saved));
    config.ConfigFilePath = "/nonexistent/DEVICE.CFG";
    EXPECT_FALSE(config.SaveConfig());
    EXPECT_FALSE(config.MigrateConfig(2, "/nonexistent/DEVICE.CFG"));

    config.ParamFilePath = params;
    config.DeviceType = 100;
    config.VersionNo = 1;
    EXPECT_FALSE(config.open(QByteArray(), device)); // no option file
    // 0xC1 is the one byte MessagePack never uses, so the option file cannot be parsed.
    EXPECT_FALSE(config.open(QByteArray(1, char(0xC1)), device));
    config.DeviceType = 110; // the option file is for device 100
    EXPECT_FALSE(config.open(optionFile({"Basic"}), device));
    // After the three failed opens the wrapper reports itself as not open.
    EXPECT_FALSE(config.IsOpen());

    // No software option enabled: an empty configuration.
    config.DeviceType = 100;
    ASSERT_TRUE(config.open(optionFile({}), device));
    EXPECT_TRUE(config.GetConfigKeys().empty());
    EXPECT_EQ(config.GetConfigByName("offset"), nullptr);
    // Key 0 also finds nothing in the empty configuration.
    EXPECT_EQ(config.GetConfigByKey(0), nullptr);
}

TEST_F(Config, SavingAndMigration) {
    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.filePath("DEVICE.CFG"));
    open();
    const std::uint32_t offset = key("offset");
    ASSERT_TRUE(config.SetConfigKeyInt(offset, 7));
    // With no ConfigFilePath, SaveConfig throws. With an unusable path (see the end of this test)
    // it returns false.
    EXPECT_THROW(config.SaveConfig(), std::runtime_error); // no file named

    // Migration into version 2 adds 1 to offset and brings the new entry; the result is saved.
    ASSERT_TRUE(config.MigrateConfig(2, target));
    EXPECT_EQ(config.ConfigFilePath, target);
    EXPECT_EQ(config.GetConfigKeyInt(offset)->Value, 8);
    EXPECT_NE(config.GetConfigByName("threshold"), nullptr);
    QFile file(QString::fromUtf8(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    msgpack::object_handle keep;
    EXPECT_EQ(entriesOf(file.readAll(), keep).at(offset).as<int>(), 8);
    file.close();

    // A failing migration script keeps the configuration as it was and saves nothing.
    const QByteArray broken = MX9_PARAM_FILES "/malformed/migrate_script_error.msgpack";
    // The broken parameter file serves both as the option source and as ParamFilePath.
    open({}, broken);
    ASSERT_TRUE(config.SetConfigKeyInt(offset, 3));
    const QByteArray other = QFile::encodeName(dir.filePath("OTHER.CFG"));
    // The failed migration leaves the configuration open and unchanged, and writes no file.
    EXPECT_FALSE(config.MigrateConfig(2, other));
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(other)));
    ASSERT_TRUE(config.IsOpen());
    EXPECT_EQ(config.GetConfigKeyInt(offset)->Value, 3);
    EXPECT_EQ(config.GetConfigByName("threshold"), nullptr);
    // A file that cannot be written.
    config.ConfigFilePath = "/nonexistent/folder/DEVICE.CFG";
    // An unwritable path gives false here rather than an exception.
    EXPECT_FALSE(config.SaveConfig());
}
