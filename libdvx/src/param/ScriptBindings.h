// The library's objects as Lua scripts see them, and the two script environments: option rules and
// migrations.
#pragma once

#include <string>

struct lua_State;
class ConfigurationSet;
class OptionComparator;

// Register the class, set the global of its name to the class table and leave that table on the stack.
int luaopen_OptionComparator(lua_State* L);
int luaopen_ConfigurationSet(lua_State* L);
int luaopen_ConfigurationEntry(lua_State* L);

// Runs a rule script in a fresh interpreter without libraries, with the global "c" holding the comparator,
// and returns its boolean "result". A script that fails or leaves no boolean counts as false, with an ERROR
// line.
bool evaluateRule(const std::string& script, OptionComparator* comparator);

// Runs a migration script in a fresh sandboxed interpreter with the globals "configFrom" (the older set) and
// "confifTo" (the newer set). False with the Lua error as text when it does not load or fails.
bool runMigrationEnvironment(const std::string& script, ConfigurationSet* from, ConfigurationSet* to,
                             std::string& error);
