/*
 * Migrates a configuration set forward one parametrisation version at a time, loading each
 * intermediate version from the parametrisation stream. Each step hands the older set's enabled
 * option keys to the newer set, copies matching entry values of enabled software options, then
 * runs the newer version's migration script, which therefore sees the carried values. The given
 * set is cloned first, and each step's result becomes the source of the next.
 */
#include "param/ConfigurationMigrator.h"

#include "Log.h"
#include "config/ConfigurationEntry.h"
#include "param/ConfigurationSet.h"
#include "param/ScriptBindings.h"

#include <type_traits>

namespace {

// Copies only between entries of the same type; the pointer given to the lambda is used only for
// its pointee type, which picks the casts.
void carryValue(ConfigurationEntry* from, ConfigurationEntry* to) {
    if (from->getType() != to->getType())
        return;
    visitEntryType(to->getType(), [&](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        // The setter refuses a value outside the newer limits; the newer entry then keeps its default.
        static_cast<T*>(to)->setValue(static_cast<const T*>(from)->getValue());
    });
}

} // namespace

void MigrationScript::run(ConfigurationSet* older, ConfigurationSet* newer) {
    const std::string& script = newer->getScript();
    if (script.empty())
        return;
    std::string error;
    if (!runMigrationEnvironment(script, older, newer, error))
        throw std::runtime_error("This luascript '" + script + "' is invalid: " + error);
}

ConfigurationMigrator::ConfigurationMigrator(std::istream* stream)
    : parser_(std::make_unique<ParametrizationParser>(stream)) {}

ConfigurationSet* ConfigurationMigrator::migrate(ConfigurationSet* set, unsigned int version) {
    if (set->getVersion() >= version) {
        DVX_LOG(logINFO) << "no update necessary";
        return set;
    }
    std::unique_ptr<ConfigurationSet> older = set->clone();
    // v != 0 ends the loop when version is the largest unsigned value and ++v wraps; from version
    // 3 to 5 the loop loads 4, then 5.
    for (unsigned int v = set->getVersion() + 1; v <= version && v != 0; ++v) {
        std::unique_ptr<ConfigurationSet> newer(parser_->loadConfiguration(set->getDevice(), v));
        if (!newer)
            throw migration_noversion_error("no such version '" + std::to_string(v) + "' in param file");
        // The newer solvers decide which of the older enabled keys they accept; refused keys stay
        // disabled without an error.
        newer->setHardwareOptionsEnabled(older->getHardwareOptionKeysEnabled());
        newer->setSoftwareOptionsEnabled(older->getSoftwareOptionKeysEnabled());
        migrateStep(older.get(), newer.get());
        older = std::move(newer);
    }
    return older.release();
}

void ConfigurationMigrator::migrateStep(ConfigurationSet* older, ConfigurationSet* newer) {
    for (unsigned int key : older->getSoftwareOptionKeysEnabled()) {
        SoftwareOption* from = older->getSoftwareOption(key);
        SoftwareOption* to = newer->getSoftwareOption(key);
        if (to == nullptr) {
            DVX_LOG(logWARNING) << "Option '" << from->getName() << "' isn't included for Version "
                                << newer->getVersion();
            continue;
        }
        const ConfigurationEntryMap* entries = to->getConfigurationEntries();
        if (entries == nullptr)
            continue;
        for (const auto& [entryKey, entry] : *entries) {
            if (ConfigurationEntry* previous = from->getConfigurationEntry(entryKey))
                carryValue(previous, entry);
        }
    }
    MigrationScript().run(older, newer);
}
