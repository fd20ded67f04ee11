/*
 * Implements option enabling and the solver that keeps the set of enabled options consistent.
 * Option::setEnabled asks the option's rule before enabling and reports every actual change to its
 * enabler. OptionSolver makes itself that enabler for every option it is given: it enables
 * requested options in an order their rules accept, and reacts to a disable by withdrawing enabled
 * options whose rule no longer holds, then passing the change to its parent. ScriptOption
 * evaluates its rule through evaluateRule with the comparator the solver handed it, and
 * SoftwareOption owns a map of configuration entries that is created on first use.
 */
#include "param/Option.h"

#include "Log.h"
#include "config/ConfigurationEntry.h"
#include "param/ScriptBindings.h"

#include <algorithm>
#include <stdexcept>

// Delegates to ConfigurationEntry, so option keys and configuration entry keys come from one
// function and the parser can compare a file's number keys against either.
uint32_t Option::calculateKey(const std::string& text) {
    return ConfigurationEntry::calculateKey(text);
}

// The enabler is checked before anything else, so even a call that changes nothing throws without
// one. Setting the value the option already has returns true without asking the rule or notifying
// anyone. On a real change the flag is updated before onOptionEnabledChanged runs, so the enabler
// already sees the new state.
bool Option::setEnabled(bool value) {
    if (enabler_ == nullptr)
        throw std::runtime_error("Option: The enabler connot be NULL");
    if (enabled_ == value)
        return true;
    if (value && !isAllowed())
        return false;
    enabled_ = value;
    enabler_->onOptionEnabledChanged(this);
    return true;
}

bool ScriptOption::readResult(const std::string& script) {
    // An empty rule is never evaluated, and the comparator is not checked in that case: the option
    // simply counts as not allowed.
    if (script.empty()) {
        DVX_LOG(logWARNING) << "no allowed script for " << name_ << " so it's not allowed!";
        return false;
    }
    if (getComparator() == nullptr)
        throw std::runtime_error("ScriptOption: The comparator connot be NULL");
    return evaluateRule(script, getComparator());
}

SoftwareOption::~SoftwareOption() {
    destroyEntries();
}

// Deletes every entry and then the map, and nulls the pointer, so that the destructor or a second
// call does nothing.
void SoftwareOption::destroyEntries() {
    if (entries_ == nullptr)
        return;
    for (auto& [key, entry] : *entries_)
        delete entry;
    delete entries_;
    entries_ = nullptr;
}

ConfigurationEntry* SoftwareOption::getConfigurationEntry(unsigned int key) const {
    if (entries_ == nullptr)
        return nullptr;
    auto found = entries_->find(key);
    return found == entries_->end() ? nullptr : found->second;
}

// Passing the map already held returns early; otherwise destroyEntries would delete the very map
// that is about to be kept. Passing nullptr frees the present entries and leaves the option
// without a map.
void SoftwareOption::setConfigurationEntries(ConfigurationEntryMap* entries) {
    if (entries == entries_)
        return;
    destroyEntries();
    entries_ = entries;
}

// emplace refuses a key that is already present and leaves the map unchanged.
bool SoftwareOption::addConfigurationEntry(ConfigurationEntry* entry) {
    if (entries_ == nullptr)
        entries_ = new ConfigurationEntryMap;
    return entries_->emplace(entry->getKey(), entry).second;
}

// Gives every option in the map the comparator and makes this solver its enabler. The map is kept
// only by pointer, so it must outlive the solver.
OptionSolver::OptionSolver(OptionMap* options, OptionComparator* comparator, OptionSolver* parent)
    : options_(options), parent_(parent) {
    for (auto& [key, option] : *options_) {
        option->setComparator(comparator);
        option->setEnabler(this);
    }
}

std::vector<unsigned int> OptionSolver::getKeysAll() const {
    std::vector<unsigned int> keys;
    for (const auto& [key, option] : *options_)
        keys.push_back(key);
    return keys;
}

std::vector<unsigned int> OptionSolver::getKeysEnabled() const {
    std::vector<unsigned int> keys;
    for (const auto& [key, option] : *options_) {
        if (option->isEnabled())
            keys.push_back(key);
    }
    return keys;
}

std::vector<unsigned int> OptionSolver::getKeysAllowed() const {
    std::vector<unsigned int> keys;
    for (const auto& [key, option] : *options_) {
        if (option->isAllowed())
            keys.push_back(key);
    }
    return keys;
}

std::vector<unsigned int> OptionSolver::setEnabled(std::vector<unsigned int> keys) {
    for (unsigned int key : getKeysEnabled()) {
        // An earlier withdrawal in this loop may already have disabled it.
        options_->at(key)->setEnabled(false);
    }
    // Disabling is never refused, so normally nothing is left enabled here. If any option still
    // is, the requested keys are returned unchanged and none of them is enabled.
    if (!getKeysEnabled().empty()) {
        DVX_LOG(logWARNING) << "enabled key array isn't empty!";
        return keys;
    }
    // An option enabled now may allow one that was refused earlier in the list, so the walk starts again.
    for (std::size_t i = 0; i < keys.size();) {
        auto found = options_->find(keys[i]);
        if (found != options_->end() && found->second->setEnabled(true)) {
            const unsigned int key = keys[i];
            // Every copy of the key is erased, so a key requested twice is reported only if it
            // could not be enabled at all.
            keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
            i = 0;
        } else {
            ++i;
        }
    }
    if (!keys.empty()) {
        DVX_LOG(logDEBUG1) << "unable to activate all Options";
    }
    return keys;
}

// Only a disable can break another option's rule, so enables return at once. Each withdrawal calls
// back into this method, so the chain settles depth first. Example: C needs B and B needs A.
// Disabling A withdraws B, and the nested call withdraws C. Passes repeat until one withdraws
// nothing, which ends because every withdrawal lowers the number of enabled options.
void OptionSolver::onOptionEnabledChanged(Option* option) {
    if (option->isEnabled())
        return;
    bool withdrew = true;
    while (withdrew) {
        withdrew = false;
        for (unsigned int key : getKeysEnabled()) {
            Option* enabled = options_->at(key);
            // A withdrawal inside this pass may already have disabled it.
            if (enabled->isEnabled() && !enabled->isAllowed()) {
                enabled->setEnabled(false);
                withdrew = true;
            }
        }
    }
    // The parent hears about the same option only after this solver's options have settled, and
    // re-checks its own options.
    if (parent_ != nullptr)
        parent_->onOptionEnabledChanged(option);
}
