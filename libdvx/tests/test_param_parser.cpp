// The parametrisation-file parser and the measuring description, over files written by python3-msgpack.
#include "support/LogCapture.h"
#include "support/ParamFiles.h"
#include "support/ParamFixture.h"

#include "param/ParametrizationParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using dvxtest::keyOf;
using dvxtest::packPython;
using Keys = std::vector<unsigned int>;

namespace {

// Opens the file in binary mode and lets a temporary parser read it. The parser is destroyed at
// the end of the statement, before the stream, and a null result means the load failed.
std::unique_ptr<ConfigurationSet> load(const std::string& path, unsigned device, unsigned version) {
    std::ifstream file(path, std::ios::binary);
    return std::unique_ptr<ConfigurationSet>(ParametrizationParser(&file).loadConfiguration(device, version));
}

// The defaults match the device 100 and version 1 that withSoftware writes, so most cases pass
// only the bytes.
std::unique_ptr<ConfigurationSet> loadBytes(const std::vector<uint8_t>& bytes, unsigned device = 100,
                                            unsigned version = 1) {
    // The bytes are copied into a string stream, which holds them for the whole load.
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    return std::unique_ptr<ConfigurationSet>(
        ParametrizationParser(&stream).loadConfiguration(device, version));
}

// A file with device 100, version 1 holding the given software options (a Python expression).
std::vector<uint8_t> withSoftware(const std::string& options) {
    // Hardware options and translations are left as empty maps, so only the software options vary
    // from case to case.
    return packPython("{'devices': {100: {'versions': {1: {'hardwareOptions': {}, 'softwareOptions': " +
                      options + ", 'translations': {}}}}}}");
}

// Takes the keys by value and returns them ascending, the order the set's key getters are compared
// against.
Keys sorted(Keys keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

template <typename T> const T* entry(const ConfigurationSet& set, const char* name) {
    // dynamic_cast gives null both when no entry has this name and when the entry is of another
    // type, so one ASSERT_TRUE checks both.
    return dynamic_cast<const T*>(set.getConfigurationEntry(keyOf(name)));
}

// Hands out at most a few bytes per read and never reports bytes as ready, as pipes and slow devices do.
class TrickleBuffer : public std::streambuf {
public:
    // The buffer owns the data and the get area points straight into it, so data_ must not change
    // while reads go on.
    explicit TrickleBuffer(std::string data) : data_(std::move(data)) {}

protected:
    // Hands out the next 7 bytes at most, with pos_ marking the end of what was already handed
    // out. With 20 bytes, for example, the calls give bytes 0-6, 7-13 and 14-19, then eof.
    int_type underflow() override {
        if (pos_ >= data_.size())
            return traits_type::eof();
        const std::size_t n = std::min<std::size_t>(7, data_.size() - pos_);
        setg(&data_[pos_], &data_[pos_], &data_[pos_] + n);
        pos_ += n;
        // Returns the first byte of the new area without consuming it, as underflow must; gptr
        // stays on it.
        return traits_type::to_int_type(*gptr());
    }
    // With 0 here and an empty get area, in_avail reports no ready bytes, so a reader that takes
    // only ready bytes gets none.
    std::streamsize showmanyc() override { return 0; }
    // Only a rewind to the start succeeds. Any other offset or direction returns -1, the stream's
    // failure value.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (off != 0 || dir != std::ios_base::beg)
            return pos_type(off_type(-1));
        pos_ = 0;
        // Clearing the get area sends the next read through underflow, which then starts again at
        // byte 0.
        setg(nullptr, nullptr, nullptr);
        return 0;
    }
    // Forwards to seekoff, so only position 0 is accepted.
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

} // namespace

// Reads version 1 of device 100 from the fixture file and checks at least one entry of each
// configuration type, including its type-specific fields.
TEST(ParametrizationParser, FixtureVersionOneWithEveryEntryType) {
    auto set = load(dvxtest::paramFile("params.msgpack"), 100, 1);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->getDevice(), 100u);
    EXPECT_EQ(set->getVersion(), 1u);
    EXPECT_EQ(set->getHardwareOptionKeysAll(), sorted({keyOf("Pump"), keyOf("Radio")}));
    EXPECT_EQ(set->getSoftwareOptionKeysAll(), sorted({keyOf("Basic"), keyOf("Logger")}));
    EXPECT_EQ(set->getHardwareOption(keyOf("Pump"))->getAllowed(), "result = true");
    EXPECT_EQ(set->getSoftwareOption(keyOf("Logger"))->getAllowed(), "result = c:hw('Pump')");
    EXPECT_EQ(set->getTranslationIdsAll(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(set->getTranslation(2)->getCode(), "en");
    // Translation 2 is present but starts disabled.
    EXPECT_FALSE(set->getTranslation(2)->isEnabled());
    // Version 1 carries no script here, so the getter returns an empty string.
    EXPECT_EQ(set->getScript(), "");

    const auto* alarm = entry<ConfigurationBool>(*set, "alarm");
    ASSERT_TRUE(alarm);
    EXPECT_FALSE(alarm->getDefault());
    EXPECT_EQ(alarm->getTags(), (std::vector<std::string>{"alarm", "display"}));
    // The entry records the key of the option it came from and the version of the set.
    EXPECT_EQ(alarm->getOption(), keyOf("Basic"));
    EXPECT_EQ(alarm->getVersion(), 1u);

    const auto* offset = entry<ConfigurationInt32>(*set, "offset");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->getMin(), -100);
    EXPECT_EQ(offset->getMax(), 100);
    EXPECT_EQ(offset->getUnit(), "ppm");

    const auto* interval = entry<ConfigurationUint32>(*set, "interval");
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->getDefault(), 10u);
    EXPECT_EQ(interval->getMax(), 3600u);

    const auto* gain = entry<ConfigurationFloat>(*set, "gain");
    ASSERT_TRUE(gain);
    EXPECT_FLOAT_EQ(gain->getMin(), 0.5f);

    const auto* service = entry<ConfigurationTimestamp>(*set, "service");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getDefault(), 1700000000000u);

    const auto* mode = entry<ConfigurationEnum>(*set, "mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->getEnumName(), "modes");
    EXPECT_EQ(mode->getEnumVersion(), 2u);
    EXPECT_EQ(mode->getDefault(), 1u);

    const auto* label = entry<ConfigurationString>(*set, "label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getDefault(), "MX");
    EXPECT_EQ(label->getMax(), 16u);

    // The logger's "configs" stands before its "name": its entry still belongs to it.
    const auto* rate = entry<ConfigurationUint32>(*set, "rate");
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->getOption(), keyOf("Logger"));
}

// One parser loads the same version twice and then another device. Each load builds a new set with
// its own entries, as the two pointer comparisons show.
TEST(ParametrizationParser, ScriptsVersionsWithoutHardwareAndRepeatedLoads) {
    const std::string path = dvxtest::paramFile("params.msgpack");
    std::ifstream file(path, std::ios::binary);
    ParametrizationParser parser(&file);
    std::unique_ptr<ConfigurationSet> v2(parser.loadConfiguration(100, 2));
    std::unique_ptr<ConfigurationSet> again(parser.loadConfiguration(100, 2));
    ASSERT_TRUE(v2 && again);
    EXPECT_NE(v2.get(), again.get());
    EXPECT_NE(v2->getConfigurationEntry(keyOf("offset")), again->getConfigurationEntry(keyOf("offset")));
    // The version 2 script is read as text and contains a call on confifTo.
    EXPECT_NE(v2->getScript().find("confifTo:getEntry('offset')"), std::string::npos);

    dvxtest::LogCapture log;
    // Device 110 has no hardwareOptions. The load logs an error but still returns a set, with no
    // hardware keys and with its software options.
    std::unique_ptr<ConfigurationSet> other(parser.loadConfiguration(110, 1));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->getHardwareOptionKeysAll().empty());
    EXPECT_TRUE(log.contains("[ ERROR ] unable to find hardwareOptions in param file"));
    EXPECT_EQ(other->getScript(), ""); // stored as binary
    EXPECT_EQ(other->getSoftwareOptionKeysAll(), Keys{keyOf("Simple")});
}

// Each structural fault ends the load with a null set and with one of these error lines, ended by
// a newline.
TEST(ParametrizationParser, StructuralFaultsGiveNoSet) {
    struct Case {
        std::string python; // empty: an empty file
        unsigned device;
        unsigned version;
        const char* error;
    } cases[] = {
        {"", 100, 1, "unable to unpack param file"},
        {"[1, 2]", 100, 1, "root element of param file has to be a map!"},
        {"{'measuring': {}}", 100, 1, "unable to find devices in param file"},
        {"{'devices': [100]}", 100, 1, "devices element of param file has to be a map!"},
        {"{'devices': {'100': {'versions': {1: {}}}}}", 100, 1, "unable to find device '100' in param file"},
        {"{'devices': {100: 'x'}}", 100, 1, "device element of param file has to be a map!"},
        {"{'devices': {100: {}}}", 100, 1, "unable to find versions for device '100' in param file"},
        {"{'devices': {100: {'versions': 3}}}", 100, 1, "versions element of param file has to be a map!"},
        {"{'devices': {100: {'versions': {1: {}, 2: {}}}}}", 100, 3,
         "unable to find version '3' for device '100' in param file"},
        {"{'devices': {100: {'versions': {1: None}}}}", 100, 1,
         "version element of param file has to be a map!"},
        {"{'devices': {4000000000: {'versions': {4000000001: 7}}}}", 4000000000u, 4000000001u,
         "version element of param file has to be a map!"},
    };
    // The key '100' is text and does not match device 100. The last case uses device and version
    // numbers above 2^31 and still reaches the version element, so both were found as unsigned
    // keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.python);
        dvxtest::LogCapture log;
        EXPECT_FALSE(
            loadBytes(c.python.empty() ? std::vector<uint8_t>{} : packPython(c.python), c.device, c.version));
        EXPECT_TRUE(log.contains(std::string("[ ERROR ] ") + c.error + "\n")) << log.text();
    }
    // A file that ends inside its root map.
    std::vector<uint8_t> bytes = dvxtest::readBytes(dvxtest::paramFile("params.msgpack"));
    // Dropping the last byte leaves the root map unfinished, and the whole file is then rejected
    // as not unpackable.
    bytes.resize(bytes.size() - 1);
    dvxtest::LogCapture log;
    EXPECT_FALSE(loadBytes(bytes));
    EXPECT_TRUE(log.contains("[ ERROR ] unable to unpack param file"));
}

// Each faulty key or value in an option, or in an option's configs, is skipped with a warning
// while the rest of the file still loads. The expected keys assume that k in the Python text and
// keyOf give the same key. For example, the option stored under 5 names itself B, key and name
// disagree, and only A is kept.
TEST(ParametrizationParser, FaultyPairsCostOnlyThemselves) {
    struct Case {
        const char* name;
        std::string software; // the software options as a Python expression
        const char* logLine;  // expected log text with its level
        Keys options;         // software option keys of the set
    } cases[] = {
        {"option under another key",
         "{k('A'): {'name': 'A', 'allowed': 'result = true'}, 5: {'name': 'B'}}",
         "[ WARNING ] unable to import option!",
         {keyOf("A")}},
        {"option key of wrong type",
         "{'A': {'name': 'A'}, k('B'): {'name': 'B'}}",
         "[ WARNING ] option key has wrong type!",
         {keyOf("B")}},
        {"option value of wrong type",
         "{k('A'): ['A'], k('B'): {'name': 'B'}}",
         "[ WARNING ] option value has wrong type!",
         {keyOf("B")}},
        {"integer key first in an option",
         "{k('A'): {1: 2, 'name': 'A', 'allowed': 'result = true'}}",
         "[ WARNING ] key in option has to be a string!",
         {keyOf("A")}},
        {"configs not a map",
         "{k('A'): {'name': 'A', 'configs': [1]}}",
         "[ WARNING ] configs for options has to be a map",
         {keyOf("A")}},
        {"entry of an unknown type",
         "{k('A'): {'name': 'A', 'configs': {k('x'): {'name': 'x', 'type': 'double', 'default': 1.0}, "
         "k('y'): {'name': 'y', 'type': 'bool', 'default': True}}}}",
         "[ ERROR ] invalid type: double",
         {keyOf("A")}},
        {"entry under another key",
         "{k('A'): {'name': 'A', 'configs': {7: {'name': 'x', 'type': 'bool', 'default': True}, "
         "k('y'): {'name': 'y', 'type': 'bool', 'default': True}}}}",
         "[ WARNING ] config key mis match!",
         {keyOf("A")}},
        {"entry key of wrong type",
         "{k('A'): {'name': 'A', 'configs': {'x': {}, k('y'): {'name': 'y', 'type': 'bool', 'default': "
         "True}}}}",
         "[ WARNING ] config key has wrong type!",
         {keyOf("A")}},
        {"entry value of wrong type",
         "{k('A'): {'name': 'A', 'configs': {k('x'): 1, k('y'): {'name': 'y', 'type': 'bool', 'default': "
         "True}}}}",
         "[ WARNING ] config value has wrong type!",
         {keyOf("A")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dvxtest::LogCapture log;
        // Every case here still gives a set; only the faulty pair is missing from it.
        auto set = loadBytes(withSoftware(c.software));
        ASSERT_TRUE(set);
        EXPECT_TRUE(log.contains(std::string(c.logLine) + "\n")) << log.text();
        EXPECT_EQ(set->getSoftwareOptionKeysAll(), sorted(c.options));
        // Option A is absent in the cases that drop it. Where it is present, its name survived the
        // faulty pair.
        if (SoftwareOption* a = set->getSoftwareOption(keyOf("A"))) {
            EXPECT_EQ(a->getName(), "A");
            // Where the file has the entry y, the faulty neighbour did not cost it.
            if (c.software.find("k('y')") != std::string::npos) {
                EXPECT_TRUE(a->getConfigurationEntry(keyOf("y")));
            }
        }
    }
}

// One file with faults in hardware options, tags and translations. P keeps its rule despite an
// integer key inside it, and Q under key 9 is dropped. The tag 2 is dropped from t. Of the
// translations only 1 and 5 remain, since 'x' is a wrong key and 4 a wrong value.
TEST(ParametrizationParser, HardwareOptionsTagsAndTranslations) {
    dvxtest::LogCapture log;
    auto set = loadBytes(packPython(
        "{'devices': {100: {'versions': {1: {"
        "'hardwareOptions': {k('P'): {'name': 'P', 5: 1, 'allowed': 'result = true'}, 9: {'name': 'Q'}}, "
        "'softwareOptions': {k('A'): {'name': 'A', 'configs': {k('t'): {'name': 't', 'type': 'bool', "
        "'default': True, 'tags': ['one', 2, 'three']}}}}, "
        "'script': 'x = 1', 'translations': {1: 'de', 'x': 'en', 3: 4, 5: 'fr'}}}}}}"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->getHardwareOptionKeysAll(), Keys{keyOf("P")});
    EXPECT_EQ(set->getHardwareOption(keyOf("P"))->getAllowed(), "result = true");
    // count, rather than contains, shows that each fault is logged exactly once.
    EXPECT_EQ(log.count("[ WARNING ] key in hardware has to be a string!\n"), 1);
    EXPECT_EQ(log.count("[ WARNING ] unable to import hardware!\n"), 1);
    EXPECT_EQ(set->getConfigurationEntry(keyOf("t"))->getTags(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(log.count("[ WARNING ] tag has to be a string\n"), 1);
    EXPECT_EQ(set->getTranslationIdsAll(), (std::vector<uint32_t>{1, 5}));
    // The expected text has a space before the newline, and the match is exact.
    EXPECT_TRUE(log.contains("[ WARNING ] translation key has wrong type! \n"));
    EXPECT_TRUE(log.contains("[ WARNING ] translation value has wrong type!\n"));
    // A script given as text is taken as it stands.
    EXPECT_EQ(set->getScript(), "x = 1");
}

// Unlike a faulty key, a field value that does not convert to what the entry needs throws
// msgpack::type_error out of loadConfiguration instead of being skipped. For example, 2**31 is one
// past the int32 maximum of 2147483647.
TEST(ParametrizationParser, ValuesThatDoNotConvertEndTheLoad) {
    const char* entries[] = {
        "{'name': 'x', 'type': 'int32', 'default': 0, 'max': 5}",                         // no min
        "{'name': 'x', 'type': 'uint32', 'default': -1, 'min': 0, 'max': 5}",             // negative
        "{'name': 'x', 'type': 'int32', 'default': 2**31, 'min': 0, 'max': 5}",           // out of range
        "{'name': 'x', 'type': 'bool', 'default': 1}",                                    // not a boolean
        "{'name': 'x', 'type': 'string', 'default': 5, 'min': 0, 'max': 5}",              // not a text
        "{'name': 'x', 'type': 'enum', 'default': 1, 'enum_name': 3, 'enum_version': 1}", // name not a text
        "{'name': 'x', 'type': 7, 'default': 1}",                                         // type not a text
        "{'name': 1, 'type': 'bool', 'default': True}",                                   // name not a text
    };
    for (const char* e : entries) {
        SCOPED_TRACE(e);
        const auto bytes =
            withSoftware(std::string("{k('A'): {'name': 'A', 'configs': {k('x'): ") + e + "}}}");
        // EXPECT_THROW shows that the exception leaves the load, rather than the load returning a
        // null set.
        EXPECT_THROW(loadBytes(bytes), msgpack::type_error);
    }
}

// Two full loads from one parser over a TrickleBuffer. The second round passes only if the parser
// rewinds to the start, the one seek the buffer allows, or keeps what it read the first time.
TEST(ParametrizationParser, ReadsTheWholeStreamHoweverItArrives) {
    // Larger than one 64 KiB read, from a stream that never reports bytes as ready.
    const auto bytes = packPython("{'devices': {100: {'versions': {1: {'script': '--' + 'x' * 70000, "
                                  "'softwareOptions': {k('A'): {'name': 'A'}}}}}}}");
    // Guards that the packed file really is larger than the size named above.
    ASSERT_GT(bytes.size(), 70000u);
    TrickleBuffer buffer(std::string(bytes.begin(), bytes.end()));
    std::istream stream(&buffer);
    ParametrizationParser parser(&stream);
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<ConfigurationSet> set(parser.loadConfiguration(100, 1));
        ASSERT_TRUE(set);
        // '--' plus 70000 'x' gives 2 + 70000 = 70002 characters, so the whole script arrived.
        EXPECT_EQ(set->getScript().size(), 70002u);
        EXPECT_EQ(set->getSoftwareOptionKeysAll(), Keys{keyOf("A")});
    }
}

// The measuring description comes from the same fixture file. Channels iterate with ascending ids,
// and a channel without a description reads as empty text.
TEST(MeasuringDescription, FixtureChannelsAndTypes) {
    std::ifstream file(dvxtest::paramFile("params.msgpack"), std::ios::binary);
    std::unique_ptr<MeasuringDescription> description(
        ParametrizationParser(&file).loadMeasuringDescription());
    ASSERT_TRUE(description);
    std::vector<uint32_t> ids;
    for (const auto& [id, channel] : description->getChannels())
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 5, 9}));
    // at() throws if id 2 is absent, which ends the test with an error.
    const MeasuringChannel* o2 = description->getChannels().at(2);
    EXPECT_EQ(o2->getName(), "O2");
    EXPECT_EQ(o2->getDevice(), 1u);
    EXPECT_EQ(o2->getType(), 1u);
    EXPECT_FLOAT_EQ(o2->getRangeMin(), -20.5f);
    EXPECT_FLOAT_EQ(o2->getRangeMax(), 100.0f);
    EXPECT_EQ(o2->getDescription(), "");
    // ASSERT guards the at(2) below.
    ASSERT_EQ(description->getTypes().size(), 2u);
    EXPECT_EQ(description->getTypes().at(2)->getName(), "temperature");
}

// Each fault drops only what it concerns. Without a measuring map, or with one of the wrong type,
// there is no description. A missing or wrong channels or types map leaves that part empty. A bad
// channel key or type value drops that one item, and a bad field inside a channel keeps the
// channel.
TEST(MeasuringDescription, FaultsCostWhatTheyConcern) {
    struct Case {
        std::string python;
        const char* logLine;
        bool described;
        std::size_t channels;
        std::size_t types;
    } cases[] = {
        {"{'devices': {}}", "[ ERROR ] unable to find measuringMap in param file", false, 0, 0},
        {"{'measuring': []}", "[ ERROR ] measuringMap element of param file has to be a map!", false, 0, 0},
        {"{'measuring': {'channels': {1: {'name': 'a'}}}}", "[ ERROR ] unable to find typesMap in param file",
         true, 1, 0},
        {"{'measuring': {'channels': 5, 'types': {}}}",
         "[ ERROR ] channelsMap element of param file has to be a map!", true, 0, 0},
        {"{'measuring': {'channels': {'a': {}, 2: {}}, 'types': {}}}",
         "[ WARNING ] channel key has wrong type!", true, 1, 0},
        {"{'measuring': {'channels': {}, 'types': {1: 'gas', 2: {'name': 'x'}}}}",
         "[ WARNING ] type value has wrong type!", true, 0, 1},
        {"{'measuring': {'channels': {1: {1: 2, 'name': 'a'}}, 'types': {}}}",
         "[ WARNING ] key in channel has to be a string!", true, 1, 0},
        {"{'measuring': {'channels': {1: {'range_min': 'low'}}, 'types': {}}}",
         "[ WARNING ] value of 'range_min' in channel has wrong type!", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.python);
        dvxtest::LogCapture log;
        const auto bytes = packPython(c.python);
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        std::unique_ptr<MeasuringDescription> description(
            ParametrizationParser(&stream).loadMeasuringDescription());
        EXPECT_TRUE(log.contains(std::string(c.logLine) + "\n")) << log.text();
        // ASSERT here means the size checks run only when the presence of a description matched.
        ASSERT_EQ(bool(description), c.described);
        if (description) {
            EXPECT_EQ(description->getChannels().size(), c.channels);
            EXPECT_EQ(description->getTypes().size(), c.types);
        }
    }
}

// Integer range values are accepted and read as floats, and a channel without a name has an empty
// name.
TEST(MeasuringDescription, IntegerRangesAndMissingNames) {
    const auto bytes =
        packPython("{'measuring': {'channels': {4: {'range_min': -5, 'range_max': 7, 'device': 3}}, "
                   "'types': {}}}");
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<MeasuringDescription> description(
        ParametrizationParser(&stream).loadMeasuringDescription());
    ASSERT_TRUE(description);
    const MeasuringChannel* channel = description->getChannels().at(4);
    EXPECT_EQ(channel->getName(), "");
    EXPECT_EQ(channel->getDevice(), 3u);
    EXPECT_FLOAT_EQ(channel->getRangeMin(), -5.0f);
    EXPECT_FLOAT_EQ(channel->getRangeMax(), 7.0f);
}
