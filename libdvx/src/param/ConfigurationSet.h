// The parametrisation of one device type in one version: hardware and software options with their rules and
// configuration entries, translation languages, and the two device files built on it: the option file (what
// is enabled on a device) and the configuration file (the entry values that differ from their defaults).
#pragma once

#include "param/Language.h"
#include "param/Option.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using LanguageMap = std::map<uint32_t, Language*>;

class ConfigurationSet : public SoftwareOptionComparator {
public:
    ConfigurationSet(uint32_t device, uint32_t version);
    ~ConfigurationSet() override;
    ConfigurationSet(const ConfigurationSet&) = delete;
    ConfigurationSet& operator=(const ConfigurationSet&) = delete;

    // Whether the option with the key of this name is enabled; false with a WARNING when there is none.
    bool isHardwareEnabled(const std::string& name) override;
    bool isSoftwareEnabled(const std::string& name) override;

    uint32_t getDevice() const { return device_; }
    uint32_t getVersion() const { return version_; }
    uint64_t getCpuNumber() const { return cpuNumber_; }

    // The migration script into this version; empty when there is none.
    const std::string& getScript() const { return script_; }
    void setScript(const std::string& script) { script_ = script; }

    // An independent set in the same state: options with their rules and enabled flags, entries with their
    // values, languages with their flags, CPU number and script. Enabled flags are set through the solvers,
    // as an option file would set them.
    std::unique_ptr<ConfigurationSet> clone() const;

    // The set takes the maps and everything in them. Software options come first: the hardware solver gets
    // the software solver as its parent, so withdrawing hardware re-checks software too.
    void setSoftwareOptions(OptionMap* options);
    void setHardwareOptions(OptionMap* options);
    void setTranslations(LanguageMap* languages);

    OptionMap* getSoftwareOptions() const { return softwareOptions_; }
    OptionMap* getHardwareOptions() const { return hardwareOptions_; }
    LanguageMap* getTranslations() const { return translations_; }
    SoftwareOption* getSoftwareOption(unsigned int key) const;
    HardwareOption* getHardwareOption(unsigned int key) const;
    Language* getTranslation(uint32_t id) const;

    std::vector<unsigned int> getSoftwareOptionKeysAll() const;
    std::vector<unsigned int> getSoftwareOptionKeysAllowed() const;
    std::vector<unsigned int> getSoftwareOptionKeysEnabled() const;
    std::vector<unsigned int> getHardwareOptionKeysAll() const;
    std::vector<unsigned int> getHardwareOptionKeysAllowed() const;
    std::vector<unsigned int> getHardwareOptionKeysEnabled() const;
    // The keys that stayed disabled.
    std::vector<unsigned int> setSoftwareOptionsEnabled(const std::vector<unsigned int>& keys);
    std::vector<unsigned int> setHardwareOptionsEnabled(const std::vector<unsigned int>& keys);

    std::vector<uint32_t> getTranslationIdsAll() const;
    std::vector<uint32_t> getTranslationIdsEnabled() const;

    // The entry with this key: that of the first enabled software option holding it (ascending option key),
    // else that of the first disabled one; null when no option has it. Enabled options come first because
    // only their entries are written to the configuration file.
    ConfigurationEntry* getConfigurationEntry(unsigned int key) const;
    // The entries of the enabled software options; for a key held twice, the one of the lower option key.
    std::unique_ptr<ConfigurationEntryMap> getConfigurationEntries() const;

    // Appends the option file of the current state.
    void saveOption(std::vector<uint8_t>& bytes) const;
    // Reads an option file. Throws std::runtime_error ("Unable to parse option file", "optionfile is for an
    // other device type!"), msgpack::unpack_error and msgpack::type_error; nothing changes before the file
    // has been read whole.
    void loadOption(const std::vector<uint8_t>& bytes);
    // Appends the configuration file of the current values.
    void saveConfig(std::vector<uint8_t>& bytes) const;
    // Reads a configuration file; a faulty pair is logged and skipped. Throws msgpack::unpack_error only.
    void loadConfig(const std::vector<uint8_t>& bytes);

private:
    static bool isEnabledByName(OptionMap* options, const std::string& name, const char* kind);

    uint64_t cpuNumber_ = 0;
    std::string script_;
    uint32_t device_;
    uint32_t version_;
    OptionMap* softwareOptions_ = nullptr;
    OptionMap* hardwareOptions_ = nullptr;
    std::unique_ptr<OptionSolver> softwareSolver_;
    std::unique_ptr<OptionSolver> hardwareSolver_;
    LanguageMap* translations_ = nullptr;
};
