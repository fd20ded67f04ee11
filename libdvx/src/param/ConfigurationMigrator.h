// Carries a configuration from its parametrisation version to a newer one, one version at a time: the enabled
// options and the entry values go over, then the newer version's migration script runs.
#pragma once

#include "param/ParametrizationParser.h"

#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

class ConfigurationSet;

// A version between the configuration's and the target is missing in the file.
class migration_noversion_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MigrationScript {
public:
    virtual ~MigrationScript() = default;
    // Runs the newer set's script with "configFrom" (older) and "confifTo" (newer); nothing when it is empty.
    // Throws std::runtime_error "This luascript '<script>' is invalid: <message>".
    void run(ConfigurationSet* older, ConfigurationSet* newer);
};

class ConfigurationMigrator {
public:
    // The stream (the opened parametrisation file) stays the caller's.
    explicit ConfigurationMigrator(std::istream* stream);
    virtual ~ConfigurationMigrator() = default;

    // The set of the target version, new and owned by the caller; the given set itself when its version is
    // the target or later. The given set is never changed: the first step works on a copy of it, so a failing
    // step (migration_noversion_error, a script error) leaves it as it was and nothing built for the
    // migration stays.
    ConfigurationSet* migrate(ConfigurationSet* set, unsigned int version);

    // Carries the enabled software options' entry values from older to newer, then runs newer's script.
    void migrateStep(ConfigurationSet* older, ConfigurationSet* newer);

private:
    std::unique_ptr<ParametrizationParser> parser_;
};
