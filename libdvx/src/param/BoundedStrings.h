// Bounds for the string functions a script can call: the interpreter's count hook only runs between virtual-
// machine instructions, so a single call into the string library (a repetition, a search with heavy
// backtracking) must not be able to run long by itself.
#pragma once

#include <string_view>

extern "C" {
#include <lua.h>
}

namespace bounded_strings {

// Upper bound of the work Lua's pattern matcher may do when matching pattern against subject from every
// start position (only the first when anchored is allowed and the pattern begins with "^"): the number of
// ways its quantified items can expand, each limited by the longest run of subject characters it accepts.
// Saturates at a large value; the estimate is cut short once it passes limit.
double matchWork(std::string_view subject, std::string_view pattern, bool anchorAllowed, double limit);

// Replaces the functions of the string table on the stack top by bounded ones. check is called before every
// call with the state and returns only when the script may still run (it raises the script's error
// otherwise).
void install(lua_State* state, lua_CFunction check);

} // namespace bounded_strings
