#include "param/LuaSandbox.h"

#include "param/BoundedStrings.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <cstdlib>
#include <new>

namespace {

// Instructions between two calls of the count hook. Small enough that the time spent between two readings of
// the clock stays short even when each instruction copies a large text.
constexpr int hookInterval = 100;

// load with the mode forced to text, so that no precompiled chunk reaches the virtual machine.
int textOnlyLoad(lua_State* state) {
    if (lua_gettop(state) < 3)
        lua_settop(state, 3);
    lua_pushliteral(state, "t");
    lua_replace(state, 3);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// setmetatable refusing finalizers: a __gc function would run while the instruction budget is not watched.
int noFinalizerSetmetatable(lua_State* state) {
    if (lua_istable(state, 2)) {
        lua_pushliteral(state, "__gc");
        lua_rawget(state, 2);
        if (!lua_isnil(state, -1))
            return luaL_error(state, "metatables with __gc are not allowed");
        lua_pop(state, 1);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

void wrapGlobal(lua_State* state, const char* name, lua_CFunction wrapper) {
    lua_getglobal(state, name);
    lua_pushcclosure(state, wrapper, 1);
    lua_setglobal(state, name);
}

// os.date with its time checked first: a number that does not fit the system's time type would be converted
// with undefined behaviour. Times beyond about 285 million years either way are refused.
int checkedDate(lua_State* state) {
    if (!lua_isnoneornil(state, 2)) {
        const lua_Number when = luaL_checknumber(state, 2);
        constexpr lua_Number limit = 9.0e15;
        if (!(when >= -limit && when <= limit))
            return luaL_argerror(state, 2, "time out of range");
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

} // namespace

LuaSandbox::LuaSandbox(bool withLibraries) {
    state_ = lua_newstate(&LuaSandbox::allocate, &limits_);
    if (state_ == nullptr)
        throw std::bad_alloc();
    lua_sethook(state_, &LuaSandbox::countInstructions, LUA_MASKCOUNT, hookInterval);
    if (withLibraries)
        openLibraries();
}

LuaSandbox::~LuaSandbox() {
    lua_close(state_);
}

void* LuaSandbox::allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) {
    Limits* memory = static_cast<Limits*>(ud);
    if (ptr == nullptr)
        oldSize = 0; // then it names the kind of object, not a size
    if (newSize == 0) {
        std::free(ptr);
        memory->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && newSize - oldSize > memory->limit - memory->used)
        return nullptr;
    void* block = std::realloc(ptr, newSize);
    if (block == nullptr)
        return nullptr;
    memory->used = memory->used - oldSize + newSize;
    return block;
}

LuaSandbox::Limits& LuaSandbox::limitsOf(lua_State* state) {
    void* ud = nullptr;
    lua_getallocf(state, &ud);
    return *static_cast<Limits*>(ud);
}

void LuaSandbox::countInstructions(lua_State* state, lua_Debug*) {
    Limits& limits = limitsOf(state);
    const bool late = std::chrono::steady_clock::now() > limits.deadline;
    if (!late && !limits.exceeded) {
        limits.budget -= hookInterval;
        if (limits.budget > 0)
            return;
    }
    // A hook runs inside the function being executed: its line is where the script ran out.
    raiseExceeded(state, late, 0);
}

int LuaSandbox::checkTime(lua_State* state) {
    if (std::chrono::steady_clock::now() <= limitsOf(state).deadline)
        return 0;
    // Named at the line where the script called the library function.
    raiseExceeded(state, true, 1);
}

void LuaSandbox::raiseExceeded(lua_State* state, bool late, int level) {
    limitsOf(state).exceeded = true;
    // From now on every instruction of this thread fails, so a script cannot catch the error with pcall and go
    // on. Other threads (coroutines) got the hook when they were made and fail at their next count.
    lua_sethook(state, &LuaSandbox::countInstructions, LUA_MASKCOUNT, 1);
    luaL_where(state, level);
    if (late)
        lua_pushfstring(state, "script exceeded its time limit of %d ms",
                        static_cast<int>(timeLimit.count()));
    else
        lua_pushliteral(state, "script exceeded its instruction budget");
    lua_concat(state, 2);
    lua_error(state);
    std::abort(); // lua_error does not return
}

// The interpreter calls a message handler before it unwinds, and after an error raised by the count hook it
// does so with hooks still off: a handler that loops would never be stopped. Once the run is spent the
// handler is skipped and the error goes on unchanged.
int LuaSandbox::guardedHandler(lua_State* state) {
    lua_settop(state, 1);
    if (limitsOf(state).exceeded)
        return 1;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 1, 1);
    return 1;
}

namespace {

// As the base library's protected calls end: the status first, then the results or the error.
int finishProtectedCall(lua_State* state, bool succeeded) {
    if (!lua_checkstack(state, 1)) {
        lua_settop(state, 0);
        lua_pushboolean(state, 0);
        lua_pushliteral(state, "stack overflow");
        return 2;
    }
    lua_pushboolean(state, succeeded);
    lua_replace(state, 1);
    return lua_gettop(state);
}

int continueProtectedCall(lua_State* state) {
    const int status = lua_getctx(state, nullptr);
    return finishProtectedCall(state, status == LUA_YIELD);
}

} // namespace

// The base library's xpcall (yielding inside it included) with the message handler behind guardedHandler.
int LuaSandbox::guardedXpcall(lua_State* state) {
    const int count = lua_gettop(state);
    luaL_argcheck(state, count >= 2, 2, "value expected");
    if (lua_isfunction(state, 2)) {
        lua_pushvalue(state, 2);
        lua_pushcclosure(state, &LuaSandbox::guardedHandler, 1);
        lua_replace(state, 2);
    }
    // The handler below the function, as lua_pcallk wants them.
    lua_pushvalue(state, 1);
    lua_copy(state, 2, 1);
    lua_replace(state, 2);
    const int status = lua_pcallk(state, count - 2, LUA_MULTRET, 1, 0, &continueProtectedCall);
    return finishProtectedCall(state, status == LUA_OK);
}

void LuaSandbox::openLibraries() {
    static const luaL_Reg libraries[] = {
        {"_G", luaopen_base},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_BITLIBNAME, luaopen_bit32},
    };
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(state_, library.name, library.func, 1);
        if (library.func == luaopen_string)
            bounded_strings::install(state_, &LuaSandbox::checkTime);
        lua_pop(state_, 1);
    }
    // Of the operating-system library only the time functions: no files, programs, environment or exit.
    luaL_requiref(state_, LUA_OSLIBNAME, luaopen_os, 0);
    lua_createtable(state_, 0, 4);
    for (const char* name : {"time", "clock", "difftime"}) {
        lua_getfield(state_, -2, name);
        lua_setfield(state_, -2, name);
    }
    lua_getfield(state_, -2, "date");
    lua_pushcclosure(state_, checkedDate, 1);
    lua_setfield(state_, -2, "date");
    lua_setglobal(state_, LUA_OSLIBNAME);
    lua_pop(state_, 1);
    for (const char* name : {"dofile", "loadfile", "loadstring"}) {
        lua_pushnil(state_);
        lua_setglobal(state_, name);
    }
    wrapGlobal(state_, "load", textOnlyLoad);
    wrapGlobal(state_, "setmetatable", noFinalizerSetmetatable);
    lua_pushcfunction(state_, &LuaSandbox::guardedXpcall);
    lua_setglobal(state_, "xpcall");
}

bool LuaSandbox::run(const std::string& script, std::string& error) {
    limits_.deadline = std::chrono::steady_clock::now() + timeLimit;
    int status = luaL_loadbufferx(state_, script.data(), script.size(), script.c_str(), "t");
    if (status == LUA_OK)
        status = lua_pcall(state_, 0, 0, 0);
    if (status == LUA_OK)
        return true;
    const char* text = lua_tostring(state_, -1);
    error = text != nullptr ? text : "";
    lua_pop(state_, 1);
    return false;
}
