/*
 * Exposes configuration objects to Lua and runs two kinds of script, each in a LuaSandbox built
 * fresh for the call. Rule scripts see one OptionComparator as the global c, query it with
 * c:sw(name) or c:hw(name), and must leave a boolean in the global result. Migration scripts see a
 * source and a target ConfigurationSet as the globals configFrom and confifTo. They fetch entries
 * by number or by name and read or write their values, defaults and limits. Every value crosses
 * according to the entry's type tag, which the static casts trust to match the entry's concrete
 * class.
 */
#include "param/ScriptBindings.h"

#include "Log.h"
#include "config/ConfigurationEntry.h"
#include "param/ConfigurationSet.h"
#include "param/LuaSandbox.h"
#include "param/LuaWrapper.h"

#include <cmath>

// Gives the wrapper templates the class name they use for each of the three bound C++ types.
template <> struct LuaWrapperClass<OptionComparator> {
    static constexpr const char* name = "OptionComparator";
};
template <> struct LuaWrapperClass<ConfigurationSet> {
    static constexpr const char* name = "ConfigurationSet";
};
template <> struct LuaWrapperClass<ConfigurationEntry> {
    static constexpr const char* name = "ConfigurationEntry";
};

namespace {

// Takes the text with its length, so texts with embedded zero bytes are kept whole; a non-text
// argument raises a Lua argument error.
std::string checkString(lua_State* L, int index) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, index, &size);
    return std::string(text, size);
}

// OptionComparator

int comparatorSw(lua_State* L) {
    // The comparator is argument 1 because scripts call c:sw("name"); the name is argument 2.
    OptionComparator* comparator = luaW_check<OptionComparator>(L, 1);
    const std::string name = checkString(L, 2);
    // A comparator of the other kind is not an error for the script: it logs a warning and the
    // rule sees false.
    auto* software = dynamic_cast<SoftwareOptionComparator*>(comparator);
    if (software == nullptr) {
        DVX_LOG(logWARNING) << "unable to use comparator for software";
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, software->isSoftwareEnabled(name));
    return 1;
}

int comparatorHw(lua_State* L) {
    OptionComparator* comparator = luaW_check<OptionComparator>(L, 1);
    const std::string name = checkString(L, 2);
    auto* hardware = dynamic_cast<HardwareOptionComparator*>(comparator);
    if (hardware == nullptr) {
        DVX_LOG(logWARNING) << "unable to use comparator for hardware";
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, hardware->isHardwareEnabled(name));
    return 1;
}

// ConfigurationSet

// A number, or a text that reads as one, is the key itself; any other text is a name whose key is computed.
unsigned int checkKey(lua_State* L, int index) {
    // lua_isnumber also accepts numeric texts, so "12" selects key 12, while "Volume" goes through
    // calculateKey.
    if (lua_isnumber(L, index))
        return lua_tounsigned(L, index);
    return ConfigurationEntry::calculateKey(checkString(L, index));
}

int setGetEntry(lua_State* L) {
    ConfigurationSet* set = luaW_check<ConfigurationSet>(L, 1);
    // Whatever getConfigurationEntry returns is pushed as is, without a null check here.
    luaW_push<ConfigurationEntry>(L, set->getConfigurationEntry(checkKey(L, 2)));
    return 1;
}

// A missing option and a disabled one both give the script false; only the warning in the log
// tells them apart.
int pushOptionEnabled(lua_State* L, Option* option) {
    if (option == nullptr) {
        DVX_LOG(logWARNING) << "no such option defined";
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, option->isEnabled());
    return 1;
}

int setHasSoftware(lua_State* L) {
    ConfigurationSet* set = luaW_check<ConfigurationSet>(L, 1);
    return pushOptionEnabled(L, set->getSoftwareOption(checkKey(L, 2)));
}

int setHasHardware(lua_State* L) {
    ConfigurationSet* set = luaW_check<ConfigurationSet>(L, 1);
    return pushOptionEnabled(L, set->getHardwareOption(checkKey(L, 2)));
}

// ConfigurationEntry

int entryGetKey(lua_State* L) {
    lua_pushunsigned(L, luaW_check<ConfigurationEntry>(L, 1)->getKey());
    return 1;
}

int entryGetVersion(lua_State* L) {
    lua_pushunsigned(L, luaW_check<ConfigurationEntry>(L, 1)->getVersion());
    return 1;
}

// Timestamps cross as whole numbers of the library's unit, milliseconds: exact up to 2^53, far beyond any
// date.
void pushTimestamp(lua_State* L, uint64_t value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
}

// Returns the count of values pushed: 1 for each known type tag, 0 otherwise, which leaves the Lua
// call without a result.
int pushValue(lua_State* L, const ConfigurationEntry& entry, bool wantDefault) {
    switch (entry.getType()) {
    case DVX_CONFIG_TYPE_BOOL: {
        const auto& e = static_cast<const ConfigurationBool&>(entry);
        lua_pushboolean(L, wantDefault ? e.getDefault() : e.getValue());
        return 1;
    }
    case DVX_CONFIG_TYPE_INT32: {
        const auto& e = static_cast<const ConfigurationInt32&>(entry);
        lua_pushinteger(L, wantDefault ? e.getDefault() : e.getValue());
        return 1;
    }
    case DVX_CONFIG_TYPE_UINT32: {
        const auto& e = static_cast<const ConfigurationUint32&>(entry);
        lua_pushunsigned(L, wantDefault ? e.getDefault() : e.getValue());
        return 1;
    }
    case DVX_CONFIG_TYPE_FLOAT: {
        const auto& e = static_cast<const ConfigurationFloat&>(entry);
        lua_pushnumber(L, wantDefault ? e.getDefault() : e.getValue());
        return 1;
    }
    case DVX_CONFIG_TYPE_TIMESTAMP: {
        const auto& e = static_cast<const ConfigurationTimestamp&>(entry);
        pushTimestamp(L, wantDefault ? e.getDefault() : e.getValue());
        return 1;
    }
    case DVX_CONFIG_TYPE_ENUM: {
        const auto& e = static_cast<const ConfigurationEnum&>(entry);
        lua_pushunsigned(L, wantDefault ? e.getDefault() : e.getValue());
        return 1;
    }
    case DVX_CONFIG_TYPE_STR: {
        const auto& e = static_cast<const ConfigurationString&>(entry);
        const std::string& text = wantDefault ? e.getDefault() : e.getValue();
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    }
    }
    // Reached only for a type tag outside the seven cases.
    return 0;
}

int entryGetValue(lua_State* L) {
    return pushValue(L, *luaW_check<ConfigurationEntry>(L, 1), false);
}

int entryGetDefault(lua_State* L) {
    return pushValue(L, *luaW_check<ConfigurationEntry>(L, 1), true);
}

// A whole number within [low, high]; anything else is an argument error rather than a wrapped or cut value.
lua_Number checkWhole(lua_State* L, int index, lua_Number low, lua_Number high, const char* expected) {
    // luaL_argerror does not return, so a rejected argument never reaches the cast in the caller.
    const lua_Number number = luaL_checknumber(L, index);
    // The negated range test also rejects NaN, since NaN fails both comparisons. For example, 3.5
    // fails because floor gives 3, and -1 passes for INT32.
    if (!(number >= low && number <= high) || std::floor(number) != number)
        luaL_argerror(L, index, expected);
    return number;
}

int entrySetValue(lua_State* L) {
    ConfigurationEntry* entry = luaW_check<ConfigurationEntry>(L, 1);
    switch (entry->getType()) {
    case DVX_CONFIG_TYPE_BOOL:
        // A non-boolean argument leaves a BOOL entry unchanged and raises no error.
        if (lua_isboolean(L, 2))
            static_cast<ConfigurationBool*>(entry)->setValue(lua_toboolean(L, 2));
        break;
    case DVX_CONFIG_TYPE_INT32:
        static_cast<ConfigurationInt32*>(entry)->setValue(static_cast<int32_t>(
            checkWhole(L, 2, INT32_MIN, INT32_MAX, "whole number within 32 bits expected")));
        break;
    case DVX_CONFIG_TYPE_UINT32:
        static_cast<ConfigurationUint32*>(entry)->setValue(luaL_checkunsigned(L, 2));
        break;
    case DVX_CONFIG_TYPE_FLOAT:
        // The double is narrowed to float, so 0.1 is stored as the nearest float, not exactly.
        static_cast<ConfigurationFloat*>(entry)->setValue(static_cast<float>(luaL_checknumber(L, 2)));
        break;
    case DVX_CONFIG_TYPE_TIMESTAMP:
        // Below 2^64, the largest double that still converts to an unsigned 64-bit number.
        static_cast<ConfigurationTimestamp*>(entry)->setValue(static_cast<uint64_t>(
            checkWhole(L, 2, 0, 18446744073709549568.0, "whole number of milliseconds expected")));
        break;
    case DVX_CONFIG_TYPE_ENUM:
        static_cast<ConfigurationEnum*>(entry)->setValue(luaL_checkunsigned(L, 2));
        break;
    case DVX_CONFIG_TYPE_STR:
        static_cast<ConfigurationString*>(entry)->setValue(checkString(L, 2));
        break;
    }
    // setValue returns nothing to the script.
    return 0;
}

// Limits cross as unsigned 32-bit numbers: a negative int32 limit arrives as 2^32 plus the limit, a float
// limit truncated toward zero with its low 32 bits. Migration scripts in the field rely on these forms.
void pushLimit32(lua_State* L, double limit) {
    // Infinities and NaN have no whole value, so they cross as 0.
    if (!std::isfinite(limit)) {
        lua_pushunsigned(L, 0);
        return;
    }
    // Reduces modulo 2^32 the way the int32 cast does. For example, -5.7 truncates to -5, fmod
    // keeps -5, and adding 2^32 gives 4294967291. 5e9 gives 705032704.
    double low = std::fmod(std::trunc(limit), 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    lua_pushunsigned(L, static_cast<lua_Unsigned>(low));
}

int pushLimit(lua_State* L, bool wantMax) {
    const ConfigurationEntry* entry = luaW_check<ConfigurationEntry>(L, 1);
    switch (entry->getType()) {
    case DVX_CONFIG_TYPE_INT32: {
        const auto* e = static_cast<const ConfigurationInt32*>(entry);
        // The cast to uint32_t maps a limit of -5 to 4294967291, matching the float path.
        lua_pushunsigned(L, static_cast<uint32_t>(wantMax ? e->getMax() : e->getMin()));
        return 1;
    }
    case DVX_CONFIG_TYPE_UINT32: {
        const auto* e = static_cast<const ConfigurationUint32*>(entry);
        lua_pushunsigned(L, wantMax ? e->getMax() : e->getMin());
        return 1;
    }
    case DVX_CONFIG_TYPE_FLOAT: {
        const auto* e = static_cast<const ConfigurationFloat*>(entry);
        pushLimit32(L, wantMax ? e->getMax() : e->getMin());
        return 1;
    }
    case DVX_CONFIG_TYPE_STR: {
        const auto* e = static_cast<const ConfigurationString*>(entry);
        lua_pushunsigned(L, wantMax ? e->getMax() : e->getMin());
        return 1;
    }
    // BOOL, TIMESTAMP and ENUM entries have no limits here, so getMin and getMax return nothing.
    default:
        return 0;
    }
}

int entryGetMin(lua_State* L) {
    return pushLimit(L, false);
}

int entryGetMax(lua_State* L) {
    return pushLimit(L, true);
}

// Duplicates the value that luaW_setfuncs left on top and stores the copy as a global. The
// original stays on the stack as the luaopen result.
void setClassGlobal(lua_State* L, const char* name) {
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

} // namespace

int luaopen_OptionComparator(lua_State* L) {
    // The nullptr pair ends the table, as luaL_Reg arrays require.
    static const luaL_Reg methods[] = {{"sw", comparatorSw}, {"hw", comparatorHw}, {nullptr, nullptr}};
    luaW_setfuncs<OptionComparator>(L, methods);
    setClassGlobal(L, "OptionComparator");
    return 1;
}

int luaopen_ConfigurationSet(lua_State* L) {
    static const luaL_Reg methods[] = {{"hasSoftware", setHasSoftware},
                                       {"hasHardware", setHasHardware},
                                       {"getEntry", setGetEntry},
                                       {nullptr, nullptr}};
    luaW_setfuncs<ConfigurationSet>(L, methods);
    setClassGlobal(L, "ConfigurationSet");
    return 1;
}

int luaopen_ConfigurationEntry(lua_State* L) {
    static const luaL_Reg methods[] = {{"getKey", entryGetKey},         {"getVersion", entryGetVersion},
                                       {"getValue", entryGetValue},     {"setValue", entrySetValue},
                                       {"getDefault", entryGetDefault}, {"getMin", entryGetMin},
                                       {"getMax", entryGetMax},         {nullptr, nullptr}};
    luaW_setfuncs<ConfigurationEntry>(L, methods);
    setClassGlobal(L, "ConfigurationEntry");
    return 1;
}

bool evaluateRule(const std::string& script, OptionComparator* comparator) {
    LuaSandbox sandbox(false);
    lua_State* L = sandbox.state();
    luaopen_OptionComparator(L);
    // Drops the class value that luaopen left on the stack; the global it set remains.
    lua_pop(L, 1);
    luaW_push<OptionComparator>(L, comparator);
    lua_setglobal(L, "c");

    std::string error;
    // A load or runtime error makes the rule false; the script text and the error are logged.
    if (!sandbox.run(script, error)) {
        DVX_LOG(logERROR) << "This luascript '" << script << "' is invalid: " << error;
        return false;
    }
    lua_getglobal(L, "result");
    // Only a true boolean counts. A script that sets result = 1 or never sets result evaluates to
    // false.
    if (lua_isboolean(L, -1))
        return lua_toboolean(L, -1);
    // Numbers and texts show their text form, every other value none.
    const int type = lua_type(L, -1);
    // lua_tostring turns a number into text in place on the stack, which is harmless because
    // nothing reads that slot afterwards.
    const char* text = type == LUA_TNUMBER || type == LUA_TSTRING ? lua_tostring(L, -1) : "";
    DVX_LOG(logERROR) << "This luascript '" << script << "' has no boolean result: " << text;
    return false;
}

bool runMigrationEnvironment(const std::string& script, ConfigurationSet* from, ConfigurationSet* to,
                             std::string& error) {
    LuaSandbox sandbox(true);
    lua_State* L = sandbox.state();
    luaopen_ConfigurationSet(L);
    luaopen_ConfigurationEntry(L);
    // Pops both class values that the two luaopen calls left; their globals stay set.
    lua_pop(L, 2);
    // The script gets both sets as wrapped pointers; the caller keeps ownership, and the script's
    // setValue calls change them directly.
    luaW_push<ConfigurationSet>(L, from);
    lua_setglobal(L, "configFrom");
    luaW_push<ConfigurationSet>(L, to);
    lua_setglobal(L, "confifTo");
    // The result is only whether the script ran; on failure, error receives the sandbox's message.
    return sandbox.run(script, error);
}
