#include "param/BoundedStrings.h"

extern "C" {
#include <lauxlib.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace bounded_strings {

namespace {

// Matcher steps one call may take: well under a second.
constexpr double maxMatchWork = 5.0e7;

constexpr char escape = '%';
constexpr const char* specials = "^$*+?.([%-";

// The character classes of Lua patterns ("%a", "%d", ... and their upper-case complements).
bool inClass(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
    case 'a':
        res = std::isalpha(c);
        break;
    case 'c':
        res = std::iscntrl(c);
        break;
    case 'd':
        res = std::isdigit(c);
        break;
    case 'g':
        res = std::isgraph(c);
        break;
    case 'l':
        res = std::islower(c);
        break;
    case 'p':
        res = std::ispunct(c);
        break;
    case 's':
        res = std::isspace(c);
        break;
    case 'u':
        res = std::isupper(c);
        break;
    case 'w':
        res = std::isalnum(c);
        break;
    case 'x':
        res = std::isxdigit(c);
        break;
    case 'z':
        res = c == 0;
        break;
    default:
        return cl == c;
    }
    return std::islower(cl) ? res : !res;
}

// A set "[...]" from its "[" up to its closing "]" (both within the pattern).
bool inSet(int c, std::string_view set) {
    bool sig = true;
    std::size_t i = 1;
    const std::size_t close = set.size() - 1;
    if (set[i] == '^') {
        sig = false;
        ++i;
    }
    for (; i < close; ++i) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(set[k]); };
        if (set[i] == escape) {
            ++i;
            if (inClass(c, at(i)))
                return sig;
        } else if (set[i + 1] == '-' && i + 2 < close) {
            i += 2;
            if (at(i - 2) <= c && c <= at(i))
                return sig;
        } else if (at(i) == c) {
            return sig;
        }
    }
    return !sig;
}

// End of the single-character class that begins at i, or npos for a malformed one.
std::size_t classEnd(std::string_view p, std::size_t i) {
    const char c = p[i++];
    if (c == escape)
        return i < p.size() ? i + 1 : std::string_view::npos;
    if (c != '[')
        return i;
    if (i < p.size() && p[i] == '^')
        ++i;
    do {
        if (i >= p.size())
            return std::string_view::npos;
        if (p[i++] == escape && i < p.size())
            ++i;
    } while (i < p.size() && p[i] != ']');
    return i < p.size() ? i + 1 : std::string_view::npos;
}

class Estimate {
public:
    Estimate(std::string_view subject, double limit) : subject_(subject), limit_(limit) {}

    // Longest run of subject characters that the class accepts.
    double longestRun(std::string_view cls) {
        std::string accepted(256, '\0');
        for (int c = 0; c < 256; ++c) {
            bool in;
            if (cls[0] == '.')
                in = true;
            else if (cls[0] == escape)
                in = inClass(c, static_cast<unsigned char>(cls[1]));
            else if (cls[0] == '[')
                in = inSet(c, cls);
            else
                in = static_cast<unsigned char>(cls[0]) == c;
            accepted[c] = in ? '\1' : '\0';
        }
        const auto known = runs_.find(accepted);
        if (known != runs_.end())
            return known->second;
        // Scanning is work too: beyond the limit, take the whole subject as the run.
        double run = static_cast<double>(subject_.size());
        if (scanned_ + subject_.size() <= limit_) {
            scanned_ += subject_.size();
            std::size_t longest = 0, current = 0;
            for (const char ch : subject_) {
                current = accepted[static_cast<unsigned char>(ch)] ? current + 1 : 0;
                longest = std::max(longest, current);
            }
            run = static_cast<double>(longest);
        }
        runs_.emplace(std::move(accepted), run);
        return run;
    }

private:
    std::string_view subject_;
    double limit_;
    double scanned_ = 0;
    std::unordered_map<std::string, double> runs_;
};

} // namespace

double matchWork(std::string_view subject, std::string_view p, bool anchorAllowed, double limit) {
    const double n = static_cast<double>(subject.size());
    double starts = n + 1;
    std::size_t i = 0;
    if (anchorAllowed && !p.empty() && p[0] == '^') {
        starts = 1;
        i = 1;
    }
    // The items of the pattern, as the matcher steps through them.
    enum class Kind { capture, single, optional, repeated, lazy, scan, end };
    struct Item {
        Kind kind;
        double run = 0; // longest run a repeated item can take
    };
    std::vector<Item> items;
    Estimate estimate(subject, limit);
    bool malformed = false;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '(' || c == ')') {
            i += (c == '(' && i + 1 < p.size() && p[i + 1] == ')') ? 2 : 1;
            items.push_back({Kind::capture});
            continue;
        }
        if (c == '$' && i + 1 == p.size()) {
            items.push_back({Kind::end});
            break;
        }
        if (c == escape && i + 1 < p.size()) {
            const char next = p[i + 1];
            if (next == 'b' || std::isdigit(static_cast<unsigned char>(next))) {
                // A balanced pair or a back-reference scans up to the rest of the subject.
                i += next == 'b' ? 4 : 2;
                items.push_back({Kind::scan});
                continue;
            }
            if (next == 'f') {
                i += 2;
                if (i >= p.size() || p[i] != '[' || (i = classEnd(p, i)) == std::string_view::npos) {
                    malformed = true;
                    break;
                }
                items.push_back({Kind::single});
                continue;
            }
        }
        const std::size_t end = classEnd(p, i);
        if (end == std::string_view::npos) {
            malformed = true; // the matcher refuses the pattern when it gets there
            break;
        }
        const char quantifier = end < p.size() ? p[end] : '\0';
        if (quantifier == '*' || quantifier == '+' || quantifier == '-') {
            // "x+" is one "x" and then "x*".
            if (quantifier == '+')
                items.push_back({Kind::single});
            items.push_back(
                {quantifier == '-' ? Kind::lazy : Kind::repeated, estimate.longestRun(p.substr(i, end - i))});
            i = end + 1;
        } else if (quantifier == '?') {
            items.push_back({Kind::optional});
            i = end + 1;
        } else {
            items.push_back({Kind::single});
            i = end;
        }
    }
    // From the end of the pattern back: the work of matching the rest from one position, and whether the rest
    // always matches at its first try (then nothing before it backtracks into it).
    double work = 1;
    bool alwaysMatches = !malformed;
    bool scansOnce = false;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        switch (item->kind) {
        case Kind::capture:
            work += 1;
            break;
        case Kind::end:
            work = 1;
            alwaysMatches = false;
            break;
        case Kind::single:
            work += 1;
            alwaysMatches = false;
            break;
        case Kind::scan:
            work += n;
            alwaysMatches = false;
            break;
        case Kind::optional:
            work = alwaysMatches ? work + 1 : 2 * work + 1;
            break;
        case Kind::repeated:
        case Kind::lazy:
            if (alwaysMatches) {
                // The longest expansion matches at once: its scan is part of a match, and the scans of all
                // matches together cover the subject at most once.
                work += 1;
                scansOnce = true;
            } else {
                work = item->run + (item->run + 1) * work;
            }
            break;
        }
        if (starts * work > limit)
            return starts * work;
    }
    return starts * work + (scansOnce ? n : 0);
}

namespace {

void callCheck(lua_State* L) {
    lua_tocfunction(L, lua_upvalueindex(2))(L);
}

// Raises an error that names the script line of the call.
int refuse(lua_State* L, const char* function, const char* what) {
    return luaL_error(L, "string.%s: %s", function, what);
}

int callOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int checked(lua_State* L) {
    callCheck(L);
    return callOriginal(L);
}

// An empty text repeated any number of times is empty; Lua would still loop over every repetition. A
// non-empty result is allocated whole before the loop, so the memory limit bounds it.
int rep(lua_State* L) {
    callCheck(L);
    std::size_t length = 0, separator = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separator);
    if (count <= 0 || length + separator == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    return callOriginal(L);
}

bool patternAllowed(lua_State* L, bool anchorAllowed) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
        return true; // the library function names the wrong argument
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
        return true;
    std::size_t ls = 0, lp = 0;
    const char* s = lua_tolstring(L, 1, &ls);
    const char* p = lua_tolstring(L, 2, &lp);
    return matchWork({s, ls}, {p, lp}, anchorAllowed, maxMatchWork) <= maxMatchWork;
}

template <bool anchorAllowed> int matching(lua_State* L) {
    callCheck(L);
    if (!patternAllowed(L, anchorAllowed))
        return refuse(L, lua_tostring(L, lua_upvalueindex(3)),
                      "pattern too complex for the length of the text");
    return callOriginal(L);
}

// A plain search (or a pattern without special characters) in linear time; the library's own search compares
// the whole pattern again at every position where its first character occurs.
int find(lua_State* L) {
    callCheck(L);
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const bool plain = lua_toboolean(L, 4) ||
                       std::find_first_of(p, p + lp, specials, specials + std::strlen(specials)) == p + lp;
    if (!plain) {
        if (!patternAllowed(L, true))
            return refuse(L, "find", "pattern too complex for the length of the text");
        return callOriginal(L);
    }
    const lua_Integer given = luaL_optinteger(L, 3, 1);
    std::size_t init;
    if (given >= 0)
        init = static_cast<std::size_t>(given);
    else if (static_cast<std::size_t>(-given) > ls)
        init = 0;
    else
        init = ls - static_cast<std::size_t>(-given) + 1;
    if (init < 1)
        init = 1;
    if (init > ls + 1) {
        lua_pushnil(L);
        return 1;
    }
    const void* at = memmem(s + init - 1, ls - (init - 1), p, lp);
    if (at == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(at) - s);
    lua_pushinteger(L, static_cast<lua_Integer>(start + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(start + lp));
    return 2;
}

void wrap(lua_State* L, const char* name, lua_CFunction wrapper, lua_CFunction check) {
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, check);
    lua_pushstring(L, name);
    lua_pushcclosure(L, wrapper, 3);
    lua_setfield(L, -2, name);
}

} // namespace

void install(lua_State* L, lua_CFunction check) {
    // Linear in their inputs, whose sizes the memory limit bounds: only the clock is checked.
    for (const char* name : {"byte", "char", "dump", "format", "len", "lower", "reverse", "sub", "upper"})
        wrap(L, name, checked, check);
    wrap(L, "rep", rep, check);
    wrap(L, "find", find, check);
    wrap(L, "match", matching<true>, check);
    wrap(L, "gsub", matching<true>, check);
    wrap(L, "gmatch", matching<false>, check);
}

} // namespace bounded_strings
