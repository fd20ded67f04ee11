// Hardware and software options of a device version, their rule scripts, and the solver that enables a
// requested set of options and withdraws options whose rule no longer holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ConfigurationEntry;

// What a rule script may ask about other options.
class OptionComparator {
public:
    virtual ~OptionComparator() = default;
};

class HardwareOptionComparator : public OptionComparator {
public:
    virtual bool isHardwareEnabled(const std::string& name) = 0;
};

class SoftwareOptionComparator : public HardwareOptionComparator {
public:
    virtual bool isSoftwareEnabled(const std::string& name) = 0;
};

class Option;

// Told when an option's enabled flag changes.
class OptionEnabler {
public:
    virtual void onOptionEnabledChanged(Option* option) = 0;
    virtual ~OptionEnabler() = default;
};

class Option {
public:
    Option() = default;
    virtual ~Option() = default;
    Option(const Option&) = delete;
    Option& operator=(const Option&) = delete;

    virtual std::string& getName() = 0;
    virtual bool isAllowed() = 0;

    // CRC-32 of the text's bytes, as zlib computes it (the same keys as configuration entries).
    static uint32_t calculateKey(const std::string& text);
    uint32_t getKey() { return calculateKey(getName()); }

    bool isEnabled() const { return enabled_; }
    // Enabling asks the rule first and may be refused (false); disabling is never refused. A change is
    // reported to the enabler. Throws std::runtime_error without an enabler.
    bool setEnabled(bool value);

    void setComparator(OptionComparator* comparator) { comparator_ = comparator; }
    OptionComparator* getComparator() const { return comparator_; }
    void setEnabler(OptionEnabler* enabler) { enabler_ = enabler; }

private:
    bool enabled_ = false;
    OptionComparator* comparator_ = nullptr;
    OptionEnabler* enabler_ = nullptr;
};

// An option whose rule is a Lua script that sets the global "result" to a boolean.
class ScriptOption : public Option {
public:
    ScriptOption() = default;
    ScriptOption(const std::string& name, const std::string& allowed) : name_(name), allowed_(allowed) {}

    std::string& getName() override { return name_; }
    bool isAllowed() override { return readResult(allowed_); }

    const std::string& getAllowed() const { return allowed_; }
    void setName(const std::string& name) { name_ = name; }
    void setAllowed(const std::string& allowed) { allowed_ = allowed; }

    // Runs the script in a fresh sandboxed interpreter with the option's comparator as "c"; a script that
    // fails, or leaves no boolean "result", counts as not allowed. Throws std::runtime_error without a
    // comparator.
    bool readResult(const std::string& script);

private:
    std::string name_;
    std::string allowed_;
};

class HardwareOption : public ScriptOption {
public:
    using ScriptOption::ScriptOption;
};

using ConfigurationEntryMap = std::map<unsigned int, ConfigurationEntry*>;

// A software option owns its configuration entries.
class SoftwareOption : public ScriptOption {
public:
    using ScriptOption::ScriptOption;
    ~SoftwareOption() override;

    ConfigurationEntryMap* getConfigurationEntries() const { return entries_; }
    ConfigurationEntry* getConfigurationEntry(unsigned int key) const;
    // Destroys the present entries and map, then owns the new map.
    void setConfigurationEntries(ConfigurationEntryMap* entries);
    // Inserts the entry under its key unless the key is taken; the option then owns it. A refused entry stays
    // the caller's (false).
    bool addConfigurationEntry(ConfigurationEntry* entry);

private:
    void destroyEntries();

    ConfigurationEntryMap* entries_ = nullptr;
};

using OptionMap = std::map<unsigned int, Option*>;

// Enables requested options as far as their rules allow, and withdraws enabled options whose rule stops
// holding when another option is disabled. A parent solver is asked to re-check its options after this
// solver's.
class OptionSolver : public OptionEnabler {
public:
    OptionSolver(OptionMap* options, OptionComparator* comparator, OptionSolver* parent);

    std::vector<unsigned int> getKeysAll() const;
    std::vector<unsigned int> getKeysEnabled() const;
    // Evaluates every rule once.
    std::vector<unsigned int> getKeysAllowed() const;
    // Disables every option, then enables the requested keys; returns the requested keys that stay disabled,
    // in their requested order.
    std::vector<unsigned int> setEnabled(std::vector<unsigned int> keys);

    void onOptionEnabledChanged(Option* option) override;

private:
    OptionMap* options_;
    OptionSolver* parent_;
};
