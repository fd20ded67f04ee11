// Fuzzes the readers of the option file and the configuration file over one small parametrisation, and checks
// that whatever a configuration file set is written and read back unchanged.
#include "config/ConfigurationEntry.h"
#include "libDVX.h"
#include "param/ConfigurationSet.h"

#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

// Builds a fresh set on every call, so each input and the copy used for the round trip start from
// the same options, entries and languages.
std::unique_ptr<ConfigurationSet> makeSet() {
    auto set = std::make_unique<ConfigurationSet>(100, 3);
    auto* software = new OptionMap;
    auto* values = new SoftwareOption("Values", "result = true");
    // Seven entries of different kinds, each with its own limits (for example i32 from -100 to
    // 100, text of at most 40 characters), so a loaded configuration can set every value type.
    const std::pair<const char*, ConfigurationEntry*> entries[] = {
        {"flag", new ConfigurationBool(false)},       {"i32", new ConfigurationInt32(0, -100, 100)},
        {"u32", new ConfigurationUint32(0, 0, 255)},  {"f32", new ConfigurationFloat(0.0f, -10.0f, 10.0f)},
        {"stamp", new ConfigurationTimestamp(0)},     {"choice", new ConfigurationEnum("menu", 1, 0)},
        {"text", new ConfigurationString("", 0, 40)},
    };
    for (const auto& [name, entry] : entries) {
        // Each entry is populated with the key of "Values", the option it is then added to.
        entry->populate(name, 1, "", {}, Option::calculateKey("Values"));
        values->addConfigurationEntry(entry);
    }
    (*software)[Option::calculateKey("Values")] = values;
    (*software)[Option::calculateKey("Extra")] = new SoftwareOption("Extra", "result = c:hw('Base')");
    set->setSoftwareOptions(software);
    // The hardware option "Base" is the option that the script of "Extra" names in its c:hw call.
    auto* hardware = new OptionMap;
    (*hardware)[Option::calculateKey("Base")] = new HardwareOption("Base", "result = true");
    set->setHardwareOptions(hardware);
    auto* languages = new LanguageMap;
    (*languages)[1] = new Language(1, "de");
    (*languages)[5] = new Language(5, "en");
    set->setTranslations(languages);
    return set;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dvx_log_level("ERROR");
    dvx_log_file("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both loaders take a vector, so the input is copied once and fed to each of them.
    const std::vector<uint8_t> bytes(data, data + size);
    auto set = makeSet();
    try {
        // Expected rejections are swallowed; any other exception leaves the function uncaught and
        // ends the run as a finding.
        set->loadOption(bytes);
    } catch (const msgpack::type_error&) {
    } catch (const std::runtime_error&) { // also the unpack errors
    }
    std::vector<uint8_t> option;
    set->saveOption(option);

    // "Values" is enabled on this set and on the copy alike, so both read and write the
    // configuration under the same enabled options.
    set->setSoftwareOptionsEnabled({Option::calculateKey("Values")});
    try {
        set->loadConfig(bytes);
    } catch (const msgpack::unpack_error&) {
    }
    std::vector<uint8_t> config;
    set->saveConfig(config);

    auto copy = makeSet();
    copy->setSoftwareOptionsEnabled({Option::calculateKey("Values")});
    // Not guarded: bytes that the set wrote itself must load without any exception.
    copy->loadConfig(config);
    std::vector<uint8_t> again;
    copy->saveConfig(again);
    // A difference between the second write and the first means some value did not survive writing
    // and reading, and the trap stops the fuzzer there.
    if (again != config)
        __builtin_trap();
    return 0;
}
