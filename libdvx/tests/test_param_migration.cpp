// Configuration migration over the versions of a parametrisation file, with the migration scripts it carries.
#include "support/LogCapture.h"
#include "support/ParamFiles.h"
#include "support/ParamFixture.h"

#include "config/ConfigurationEntry.h"
#include "param/ConfigurationMigrator.h"
#include "param/ParametrizationParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using dvxtest::keyOf;
using Keys = std::vector<unsigned int>;

namespace {

// Unlike the helper in the option-file tests, a missing entry or one of another type throws
// instead of being dereferenced.
template <typename T> T& entry(ConfigurationSet& set, const char* name) {
    auto* e = dynamic_cast<T*>(set.getConfigurationEntry(keyOf(name)));
    if (e == nullptr)
        throw std::runtime_error(std::string("no entry ") + name);
    return *e;
}

// Version 1 of device 100 with the pump, both software options and changed values.
std::unique_ptr<ConfigurationSet> changedVersionOne(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Version 1 of device 100 read from the parametrisation file; the caller owns the returned
    // set.
    std::unique_ptr<ConfigurationSet> set(ParametrizationParser(&file).loadConfiguration(100, 1));
    // Return values are not checked here; the tests that use this set check the outcome through
    // the migration results.
    set->setHardwareOptionsEnabled({keyOf("Pump")});
    set->setSoftwareOptionsEnabled({keyOf("Basic"), keyOf("Logger")});
    entry<ConfigurationInt32>(*set, "offset").setValue(5);
    entry<ConfigurationUint32>(*set, "interval").setValue(100);
    entry<ConfigurationString>(*set, "label").setValue("abc");
    entry<ConfigurationUint32>(*set, "rate").setValue(120);
    entry<ConfigurationBool>(*set, "alarm").setValue(true);
    return set;
}

std::vector<uint8_t> configBytes(const ConfigurationSet& set) {
    return dvxtest::saveConfig(set);
}

} // namespace

TEST(ConfigurationMigration, OneToThreeRunsBothScripts) {
    // The fixture has versions 1 to 3 of device 100, each step carrying its own migration script.
    const std::string path = dvxtest::paramFile("params.msgpack");
    auto source = changedVersionOne(path);
    const auto sourceBytes = configBytes(*source);
    std::ifstream file(path, std::ios::binary);
    dvxtest::LogCapture log;
    // The migrator reads its own stream of the same file; the result is a new set that the caller
    // owns.
    std::unique_ptr<ConfigurationSet> result(ConfigurationMigrator(&file).migrate(source.get(), 3));
    ASSERT_TRUE(result);
    ASSERT_NE(result.get(), source.get());
    EXPECT_EQ(result->getVersion(), 3u);
    EXPECT_EQ(result->getDevice(), 100u);
    EXPECT_EQ(result->getHardwareOptionKeysEnabled(), Keys{keyOf("Pump")});
    // Logger is dropped because version 3 does not define it, and only a warning is logged.
    EXPECT_EQ(result->getSoftwareOptionKeysEnabled(), Keys{keyOf("Basic")});
    EXPECT_TRUE(log.contains("[ WARNING ] Option 'Logger' isn't included for Version 3\n"));
    // The result carries the script of the target version, as stored in the file.
    EXPECT_EQ(result->getScript(),
              "confifTo:getEntry('label'):setValue(configFrom:getEntry('label'):getValue() .. '-v3')");

    // Carried 5, plus one by the script into version 2, carried again into version 3.
    EXPECT_EQ(entry<ConfigurationInt32>(*result, "offset").getValue(), 6);
    EXPECT_EQ(entry<ConfigurationString>(*result, "label").getValue(), "abc-v3");
    EXPECT_TRUE(entry<ConfigurationBool>(*result, "alarm").getValue());
    // uint32 in version 2, int32 in version 3: the default stays.
    EXPECT_EQ(entry<ConfigurationInt32>(*result, "interval").getValue(), 30);
    // Languages are not carried.
    EXPECT_TRUE(result->getTranslationIdsEnabled().empty());

    // The given set is still the caller's, unchanged.
    EXPECT_EQ(source->getVersion(), 1u);
    // Migration must work on its own copy: the source keeps version 1 and its config bytes.
    EXPECT_EQ(configBytes(*source), sourceBytes);
}

TEST(ConfigurationMigration, StepValuesBeforeTheScriptRuns) {
    // Version 1 to 2 of the fixture: "rate" (uint32 in both) is carried; the script adds one to offset.
    const std::string path = dvxtest::paramFile("params.msgpack");
    auto source = changedVersionOne(path);
    std::ifstream file(path, std::ios::binary);
    // A single step, 1 to 2; the script sees the carried values, so offset 5 becomes 6.
    std::unique_ptr<ConfigurationSet> result(ConfigurationMigrator(&file).migrate(source.get(), 2));
    ASSERT_TRUE(result);
    EXPECT_EQ(entry<ConfigurationUint32>(*result, "rate").getValue(), 120u);
    EXPECT_EQ(entry<ConfigurationUint32>(*result, "interval").getValue(), 100u);
    EXPECT_EQ(entry<ConfigurationInt32>(*result, "offset").getValue(), 6);
    EXPECT_EQ(entry<ConfigurationString>(*result, "label").getValue(), "abc");
    EXPECT_FLOAT_EQ(entry<ConfigurationFloat>(*result, "threshold").getValue(), 5.0f);
}

TEST(ConfigurationMigration, NoStepNeededGivesTheSameSet) {
    const std::string path = dvxtest::paramFile("params.msgpack");
    // A target equal to or below the source version needs no step.
    for (unsigned target : {1u, 0u}) {
        auto source = changedVersionOne(path);
        std::ifstream file(path, std::ios::binary);
        dvxtest::LogCapture log;
        // The given pointer itself is returned, so wrapping it in a second unique_ptr would free
        // the set twice.
        EXPECT_EQ(ConfigurationMigrator(&file).migrate(source.get(), target), source.get());
        EXPECT_TRUE(log.contains("[ INFO ] no update necessary\n"));
    }
}

TEST(ConfigurationMigration, CloneIsIndependentAndInTheSameState) {
    auto source = changedVersionOne(dvxtest::paramFile("params.msgpack"));
    // Translation state and the script are set so that clone is checked on them too.
    source->getTranslation(2)->setEnabled(true);
    source->setScript("x = 1");
    auto copy = source->clone();
    EXPECT_EQ(dvxtest::saveOption(*copy), dvxtest::saveOption(*source));
    EXPECT_EQ(configBytes(*copy), configBytes(*source));
    EXPECT_EQ(copy->getScript(), "x = 1");
    // Limits and tags are copied along with values.
    EXPECT_EQ(entry<ConfigurationString>(*copy, "label").getMax(), 16u);
    EXPECT_EQ(entry<ConfigurationInt32>(*copy, "offset").getTags(), std::vector<std::string>{"calibration"});
    entry<ConfigurationInt32>(*copy, "offset").setValue(-7);
    EXPECT_EQ(entry<ConfigurationInt32>(*source, "offset").getValue(), 5);
    // Destroying the source must leave the copy usable, so the clone shares no entries with it.
    source.reset();
    EXPECT_EQ(entry<ConfigurationUint32>(*copy, "rate").getValue(), 120u);
}

TEST(ConfigurationMigration, FailingStepsLeaveTheGivenSetAsItWas) {
    struct Case {
        std::string file;
        const char* error; // fragment of the error text
    } cases[] = {
        {"params_without_v2.msgpack", "no such version '2' in param file"},
        {"malformed/migrate_script_error.msgpack", "is invalid: "},
        {"malformed/migrate_script_syntax.msgpack", "This luascript 'this is not lua' is invalid: "},
        {"malformed/migrate_script_loop.msgpack", "instruction budget"},
        {"malformed/migrate_script_memory.msgpack", "is invalid: "},
        {"malformed/migrate_script_os.msgpack", "is invalid: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dvxtest::paramFile(c.file);
        auto source = changedVersionOne(path);
        const auto option = dvxtest::saveOption(*source);
        const auto config = configBytes(*source);
        std::ifstream file(path, std::ios::binary);
        try {
            // The unique_ptr frees the result if migration unexpectedly succeeds.
            std::unique_ptr<ConfigurationSet> result(ConfigurationMigrator(&file).migrate(source.get(), 3));
            ADD_FAILURE() << "migration succeeded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // Even after a failure in a later step, the given set's options and values are unchanged.
        EXPECT_EQ(dvxtest::saveOption(*source), option);
        EXPECT_EQ(configBytes(*source), config);
    }
}

TEST(ConfigurationMigration, ScriptsCannotChangeTheGivenSet) {
    // A script writing to configFrom writes to the migration's own copy of the given set.
    const auto bytes = dvxtest::packPython(
        "{'devices': {1: {'versions': {1: {'softwareOptions': {k('A'): {'name': 'A', 'allowed': 'result = "
        "true', "
        "'configs': {k('n'): {'name': 'n', 'type': 'uint32', 'default': 1, 'min': 0, 'max': 9}}}}}, "
        "2: {'softwareOptions': {}, 'script': \"configFrom:getEntry('n'):setValue(9)\"}}}}}");
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    // The parser and the migrator read the same stream.
    std::unique_ptr<ConfigurationSet> source(ParametrizationParser(&stream).loadConfiguration(1, 1));
    ASSERT_TRUE(source);
    source->setSoftwareOptionsEnabled({keyOf("A")});
    std::unique_ptr<ConfigurationSet> result(ConfigurationMigrator(&stream).migrate(source.get(), 2));
    ASSERT_TRUE(result);
    // n is still the default 1 in the caller's set, so the write went to the migration's copy.
    EXPECT_EQ(entry<ConfigurationUint32>(*source, "n").getValue(), 1u);
}
