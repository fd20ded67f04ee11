// Builds small configuration sets for the tests of options, rules, script bindings and the device files.
#pragma once

#include "config/ConfigurationEntry.h"
#include "param/ConfigurationSet.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dvxtest {

// One option to build: its name, its rule text (by default "result = true", passed unchanged to
// the option's constructor), and named entries, which makeSet attaches only to software options.
struct OptionSpec {
    std::string name;
    std::string rule = "result = true";
    // Owned by the option once the set is built.
    std::vector<std::pair<std::string, ConfigurationEntry*>> entries = {};
};

inline uint32_t keyOf(const std::string& name) {
    return Option::calculateKey(name);
}

// Software options are built first. Each one gets a fresh entry map, and each of its entries is
// populated with its name, version 1, no unit, no tags and the owning option's key before it is
// added. Hardware options get only a name and a rule. Maps are keyed by keyOf(name), so a later
// spec with the same name takes the earlier one's slot. Empty lists give empty maps, which are
// still handed to the set.
inline std::unique_ptr<ConfigurationSet>
makeSet(uint32_t device, uint32_t version, const std::vector<OptionSpec>& hardware,
        const std::vector<OptionSpec>& software,
        const std::vector<std::pair<uint32_t, std::string>>& languages = {}) {
    auto set = std::make_unique<ConfigurationSet>(device, version);
    auto* softwareMap = new OptionMap;
    for (const OptionSpec& spec : software) {
        auto* option = new SoftwareOption(spec.name, spec.rule);
        option->setConfigurationEntries(new ConfigurationEntryMap);
        for (const auto& [name, entry] : spec.entries) {
            entry->populate(name, 1, "", {}, keyOf(spec.name));
            option->addConfigurationEntry(entry);
        }
        (*softwareMap)[keyOf(spec.name)] = option;
    }
    set->setSoftwareOptions(softwareMap);
    auto* hardwareMap = new OptionMap;
    for (const OptionSpec& spec : hardware)
        (*hardwareMap)[keyOf(spec.name)] = new HardwareOption(spec.name, spec.rule);
    set->setHardwareOptions(hardwareMap);
    auto* languageMap = new LanguageMap;
    for (const auto& [id, code] : languages)
        (*languageMap)[id] = new Language(id, code);
    set->setTranslations(languageMap);
    return set;
}

// Both helpers let the set write into a fresh vector and return it, so tests compare whole byte
// forms.
inline std::vector<uint8_t> saveOption(const ConfigurationSet& set) {
    std::vector<uint8_t> bytes;
    set.saveOption(bytes);
    return bytes;
}

inline std::vector<uint8_t> saveConfig(const ConfigurationSet& set) {
    std::vector<uint8_t> bytes;
    set.saveConfig(bytes);
    return bytes;
}

} // namespace dvxtest
