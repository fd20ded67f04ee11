// A small binding that makes objects of the library visible in a Lua interpreter: a class metatable with the
// class's methods, one userdata per object (cached while a script holds it), and per-object fields that
// scripts store on an object. Scripts cannot create objects; the library keeps owning what it pushes.
#pragma once

#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

template <typename T> struct LuaWrapperClass {
    // Specialised per bound class: static const char* const name.
};

namespace luaw_detail {

// What a userdata holds: the object and the cast that turns the stored pointer into the class's own.
struct Box {
    void* object;
    void* (*cast)(void*);
};

inline void* identityCast(void* object) {
    return object;
}

// Pushes registry.LuaWrapper, creating the layout on first use.
inline void pushWrapperTable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "LuaWrapper");
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    for (const char* field : {"storage", "holds", "cache"}) {
        lua_newtable(L);
        lua_setfield(L, -2, field);
    }
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setfield(L, -2, "cachemetatable");
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "LuaWrapper");
}

} // namespace luaw_detail

// Pushes the class's table from one of the fields "storage", "holds" and "cache".
template <typename T> void luaW_wrapperfield(lua_State* L, const char* field) {
    luaw_detail::pushWrapperTable(L);
    lua_getfield(L, -1, field);
    lua_getfield(L, -1, LuaWrapperClass<T>::name);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

template <typename T> void luaW_defaultidentifier(lua_State* L, T* object) {
    lua_pushlightuserdata(L, object);
}

template <typename T> bool luaW_is(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    luaL_getmetatable(L, LuaWrapperClass<T>::name);
    bool is = lua_rawequal(L, -1, -2);
    if (!is) {
        lua_getfield(L, -2, "__extends");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, LuaWrapperClass<T>::name);
            is = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return is;
}

template <typename T> T* luaW_check(lua_State* L, int index) {
    if (!luaW_is<T>(L, index)) {
        const char* message =
            lua_pushfstring(L, "%s expected, got %s", LuaWrapperClass<T>::name, luaL_typename(L, index));
        luaL_argerror(L, index, message);
    }
    auto* box = static_cast<luaw_detail::Box*>(lua_touserdata(L, index));
    return static_cast<T*>(box->cast(box->object));
}

// Pushes nil for a null pointer, else the object's userdata: the cached one while a script still holds it.
template <typename T> void luaW_push(lua_State* L, T* object) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    luaW_wrapperfield<T>(L, "cache");
    luaW_defaultidentifier(L, object);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        auto* box = static_cast<luaw_detail::Box*>(lua_newuserdata(L, sizeof(luaw_detail::Box)));
        box->object = object;
        box->cast = &luaw_detail::identityCast;
        // A userdata is marked for finalization when its metatable has "__gc" at this moment; a "__gc" that a
        // script put there is dropped first (see luaW_setfuncs).
        luaL_getmetatable(L, LuaWrapperClass<T>::name);
        lua_pushliteral(L, "__gc");
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        luaW_defaultidentifier(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_replace(L, -2);
}

// "__index": the object's own fields first, then the class's methods.
template <typename T> int luaW_index(lua_State* L) {
    T* object = luaW_check<T>(L, 1);
    luaW_wrapperfield<T>(L, "storage");
    luaW_defaultidentifier(L, object);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    luaL_getmetatable(L, LuaWrapperClass<T>::name);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

// "__newindex": stores the field in the object's own table, made on the first store.
template <typename T> int luaW_newindex(lua_State* L) {
    T* object = luaW_check<T>(L, 1);
    luaW_wrapperfield<T>(L, "storage");
    luaW_defaultidentifier(L, object);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        luaW_defaultidentifier(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

// Registers the class and leaves its class table (holding "metatable") on the stack. The userdata get no
// finalizer: the interpreter never owns a library object, and a finalizer that a script replaced would run
// outside the instruction budget. Fields stored on an object therefore live until the interpreter closes.
template <typename T> void luaW_setfuncs(lua_State* L, const luaL_Reg* methods) {
    const char* name = LuaWrapperClass<T>::name;
    luaw_detail::pushWrapperTable(L);
    for (const char* field : {"storage", "holds", "cache"}) {
        lua_getfield(L, -1, field);
        lua_newtable(L);
        if (std::string_view(field) == "cache") {
            lua_getfield(L, -3, "cachemetatable");
            lua_setmetatable(L, -2);
        }
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    lua_newtable(L); // class table
    luaL_newmetatable(L, name);
    lua_newtable(L);
    lua_setfield(L, -2, "__extends");
    lua_pushcfunction(L, &luaW_index<T>);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &luaW_newindex<T>);
    lua_setfield(L, -2, "__newindex");
    luaL_setfuncs(L, methods, 0);
    lua_setfield(L, -2, "metatable");
}
