// Scripts from parametrisation files cannot loop or allocate without end, reach files or processes, or load
// precompiled chunks; each such script fails like any failing script and the next one runs normally.
#include "support/LogCapture.h"
#include "support/ParamFixture.h"

#include "param/ConfigurationMigrator.h"
#include "param/LuaSandbox.h"
#include "param/ScriptBindings.h"

#include <gtest/gtest.h>

#include <chrono>

using dvxtest::keyOf;

namespace {

// A fixed 12-byte script. The explicit length keeps the embedded zero bytes, which the const char*
// constructor alone would stop at.
const std::string bytecode("\x1bLuaR\x00\x01\x04\x08\x04\x08\x00", 12);

// A Case pairs a script with a fragment expected in its error. find of an empty fragment returns
// 0, so an empty fragment accepts any error.
struct Case {
    const char* name;
    std::string script;
    const char* error; // fragment of the Lua error
};

// Scripts that must fail in migrations. Loops, even inside pcall, end on the instruction budget,
// and growing data ends on memory. os is a table but lacks its process, file and environment
// functions. io, debug, require and dofile are absent, and binary chunks are refused both by load
// and as the script itself. For "growing table" only the failure is checked.
const Case hostile[] = {
    {"endless loop", "while true do end", "instruction budget"},
    {"endless loop catching its error", "while true do pcall(function() while true do end end) end",
     "instruction budget"},
    {"growing table", "local t = {} for i = 1, 1e12 do t[i] = i end", ""},
    {"growing text", "local s = 'x' while true do s = s .. s end", "not enough memory"},
    {"huge repetition", "local s = string.rep('x', 2^30)", "not enough memory"},
    {"process", "os.execute('touch /tmp/mx9-sandbox')", "attempt to call field 'execute'"},
    {"removing a file", "os.remove('/tmp/mx9-sandbox')", "attempt to call field 'remove'"},
    {"environment", "os.getenv('HOME')", "attempt to call field 'getenv'"},
    {"exit", "os.exit(1)", "attempt to call field 'exit'"},
    {"date of a time out of range", "os.date('%Y', 2^63)", "time out of range"},
    {"file", "io.open('/etc/passwd')", "attempt to index global 'io'"},
    {"module", "require('os')", "attempt to call global 'require'"},
    {"file chunk", "dofile('/etc/passwd')", "attempt to call global 'dofile'"},
    {"bytecode through load",
     "local f, message = load(string.dump(function() return 1 end)) assert(f == nil) error(message)",
     "attempt to load a binary chunk"},
    {"bytecode as the script", bytecode, "attempt to load a binary chunk"},
    {"finalizer", "setmetatable({}, {__gc = function() while true do end end})", "__gc are not allowed"},
    {"debug library", "debug.sethook()", "attempt to index global 'debug'"},
};

} // namespace

TEST(ScriptSandbox, MigrationScriptsFailCleanlyAndTheNextRuns) {
    // Both sets have option A with an entry n; from is version 1 and to is version 2.
    auto from =
        dvxtest::makeSet(1, 1, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 9)}}}});
    auto to = dvxtest::makeSet(1, 2, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 9)}}}});
    for (const Case& c : hostile) {
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        // A failed script reports through a false return, with the error text filled in.
        EXPECT_FALSE(runMigrationEnvironment(c.script, from.get(), to.get(), error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // Prints each case's run time to standard output; nothing is asserted on it.
        std::cout << c.name << ": "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           start)
                         .count()
                  << " ms\n";
        // Runs right after each hostile case on the same sets, so any state a failed script left
        // behind would show here.
        EXPECT_TRUE(
            runMigrationEnvironment("confifTo:getEntry('n'):setValue(3)", from.get(), to.get(), error))
            << c.name << ": " << error;
    }
    // The 3 comes from the normal script, so its last run wrote into to.
    EXPECT_EQ(static_cast<ConfigurationUint32*>(to->getConfigurationEntry(keyOf("n")))->getValue(), 3u);
}

// For option rules, a failing script reads as not allowed and logs "is invalid" with the script
// text and the Lua error. The next rule still runs.
TEST(ScriptSandbox, RulesFailCleanlyAsNotAllowed) {
    auto set = dvxtest::makeSet(1, 1, {}, {{"A"}});
    auto* a = static_cast<ScriptOption*>(set->getSoftwareOption(keyOf("A")));
    // In rules os is no table at all, so the error names the global. Migration scripts above can
    // index os and fail only on its fields.
    const Case rules[] = {
        {"endless loop", "while true do end", "instruction budget"},
        {"growing text", "local s = 'x' while true do s = s .. s end", "not enough memory"},
        {"bytecode", bytecode, "attempt to load a binary chunk"},
        {"no libraries", "result = os.execute('true') == 0", "attempt to index global 'os'"},
    };
    for (const Case& c : rules) {
        dvxtest::LogCapture log;
        EXPECT_FALSE(a->readResult(c.script)) << c.name;
        EXPECT_TRUE(log.contains("[ ERROR ] This luascript '" + c.script + "' is invalid: ")) << c.name;
        EXPECT_TRUE(log.contains(c.error)) << c.name << "\n" << log.text();
        // A plain rule right after shows that the failure left the rule environment usable.
        EXPECT_TRUE(a->readResult("result = true")) << c.name;
    }
}

// A class metatable's finalizer replaced by a script never runs: no object is marked for finalization.
TEST(ScriptSandbox, ReplacedClassFinalizerDoesNotRunAtClose) {
    auto from =
        dvxtest::makeSet(1, 1, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 9)}}}});
    std::string error;
    // The script replaces the __gc of two class metatables with endless loops, drops its
    // references and collects. The true return means neither the collection inside the script nor
    // the closing of the environment got stuck in them.
    EXPECT_TRUE(
        runMigrationEnvironment("ConfigurationEntry.metatable.__gc = function() while true do end end\n"
                                "ConfigurationSet.metatable.__gc = function() while true do end end\n"
                                "local e = configFrom:getEntry('n')\n"
                                "configFrom = nil confifTo = nil e = nil collectgarbage()",
                                from.get(), from.get(), error))
        << error;

    // The same check for a rule: 100000 new tables give the collector work while
    // OptionComparator's replaced __gc is in place, and the rule must still answer true.
    auto set = dvxtest::makeSet(1, 1, {}, {{"A"}});
    auto* a = static_cast<ScriptOption*>(set->getSoftwareOption(keyOf("A")));
    EXPECT_TRUE(
        a->readResult("OptionComparator.metatable.__gc = function() while true do end end\n"
                      "c = nil local t = {} for i = 1, 100000 do t[i] = {} end t = nil result = true"));
}

// The base library still loads text chunks, and math, table and setmetatable without __gc are
// available.
TEST(ScriptSandbox, BaseLibraryKeepsTextLoading) {
    auto set =
        dvxtest::makeSet(1, 1, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 9)}}}});
    std::string error;
    EXPECT_TRUE(runMigrationEnvironment(
        "local f = assert(load('return 4'))\n"
        "confifTo:getEntry('n'):setValue(f() + math.floor(1.5) + #table.concat({'a'}))\n"
        "setmetatable({}, {__index = {}})",
        set.get(), set.get(), error))
        << error;
    // f() gives 4, math.floor(1.5) gives 1 and #table.concat({'a'}) gives 1, so n = 4 + 1 + 1 = 6.
    EXPECT_EQ(static_cast<ConfigurationUint32*>(set->getConfigurationEntry(keyOf("n")))->getValue(), 6u);
}

// Migration scripts written for devices in the field use bit32 and the time functions of os.
TEST(ScriptSandbox, MigrationScriptsHaveBit32AndTheTimeFunctions) {
    auto set =
        dvxtest::makeSet(1, 1, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 1000)}}}});
    std::string error;
    // bit32 works on 32 bits, as bnot(0) == 0xFFFFFFFF shows. os keeps time, date, difftime and
    // clock.
    EXPECT_TRUE(runMigrationEnvironment(
        "local flags = bit32.bor(bit32.lshift(1, 4), bit32.band(0xFF, 0x0F))\n" // 31
        "assert(bit32.extract(flags, 4) == 1 and bit32.bxor(flags, 31) == 0 and bit32.bnot(0) == 0xFFFFFFFF)\n"
        "local t = os.time({year = 2020, month = 1, day = 2, hour = 12})\n"
        "assert(os.date('!%Y-%m-%d', 0) == '1970-01-01')\n"
        "assert(os.date('*t', t).day == 2)\n"
        "assert(os.difftime(t + 60, t) == 60)\n"
        "assert(type(os.clock()) == 'number' and type(os.time()) == 'number')\n"
        "confifTo:getEntry('n'):setValue(flags + os.date('*t', t).month)",
        set.get(), set.get(), error))
        << error;
    // flags is 16 | 15 = 31 and the month of t is 1, so n = 31 + 1 = 32.
    EXPECT_EQ(static_cast<ConfigurationUint32*>(set->getConfigurationEntry(keyOf("n")))->getValue(), 32u);
}

// Work done inside library functions is not seen by the instruction budget: each of these scripts spends its
// time in string functions. Every one ends with its error well before the test's own timeout.
TEST(ScriptSandbox, RunawayLibraryCallsEndWithinTheTimeLimit) {
    auto set =
        dvxtest::makeSet(1, 1, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 9)}}}});
    // These cases end in three ways. string.rep of an empty text returns at once, so the Lua loop
    // around it hits the instruction budget. Patterns that would backtrack without end are refused
    // as too complex, with their line number. Loops of allowed but heavy string calls hit the time
    // limit, even when pcall wraps them.
    const Case runaways[] = {
        {"empty text repeated without end", "for i = 1, 1e9 do string.rep('', 2^31 - 1) end",
         "instruction budget"},
        {"empty separator and text repeated", "for i = 1, 1e9 do string.rep('', 2^31 - 1, '') end",
         "instruction budget"},
        {"backtracking search", "local s = string.rep('a', 5000)\nreturn string.find(s, '.-.-.-.-b')",
         ":2: string.find: pattern too complex"},
        {"backtracking match", "local s = string.rep('a', 100000)\nreturn s:match('(a*)(a*)b')",
         ":2: string.match: pattern too complex"},
        {"backtracking substitution", "local s = string.rep(' ', 100000)\nreturn s:gsub('%s*%s*x', '')",
         ":2: string.gsub: pattern too complex"},
        {"backtracking iteration", "for w in string.rep('a', 100000):gmatch('a-a-b') do end",
         ":1: string.gmatch: pattern too complex"},
        {"allowed searches in a loop", "local s = string.rep('a', 2000)\nwhile true do s:find('a-b') end",
         ":2: script exceeded its time limit"},
        {"large upper-casing in a loop",
         "local s = string.rep('x', 2^20)\nwhile true do local u = s:upper() end",
         ":2: script exceeded its time limit"},
        {"large copies in a loop", "local s = string.rep('x', 2^22)\nwhile true do local t = s .. 'y' end",
         ":2: script exceeded its time limit"},
        {"time limit caught by pcall",
         "local s = string.rep('x', 2^20)\nwhile true do pcall(function() while true do s:lower() end end) "
         "end",
         "script exceeded its time limit"},
    };
    for (const Case& c : runaways) {
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        EXPECT_FALSE(runMigrationEnvironment(c.script, set.get(), set.get(), error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // Each case must end within four times LuaSandbox::timeLimit, measured on the steady
        // clock.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4 * LuaSandbox::timeLimit) << c.name;
    }
    // Through the migration: the error names the script and the line that ran out.
    const std::string script = "local s = string.rep('x', 2^20)\nwhile true do s:upper() end";
    auto older = dvxtest::makeSet(1, 1, {}, {{"A"}});
    auto newer = dvxtest::makeSet(1, 2, {}, {{"A"}});
    // The script is set on the newer set, which run takes as its second argument.
    newer->setScript(script);
    try {
        // run reports a failing script by throwing runtime_error. If it returns instead,
        // ADD_FAILURE marks the test failed.
        MigrationScript().run(older.get(), newer.get());
        ADD_FAILURE() << "the script ran to its end";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("This luascript '" + script + "' is invalid: "),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(":2: script exceeded its time limit"), std::string::npos)
            << e.what();
    }
}

// The bounded string functions give the library's own results, plain searches in linear time included.
TEST(ScriptSandbox, BoundedStringFunctionsKeepTheirResults) {
    auto set =
        dvxtest::makeSet(1, 1, {}, {{"A", "result = true", {{"n", new ConfigurationUint32(0, 0, 9)}}}});
    std::string error;
    // Each assert compares with the standard string library's answer. rep('', 5, '-') puts 4
    // separators between 5 empty copies, giving '----'. find('', 4) on 'abc' matches the empty
    // text after the last character, giving 4, 3.
    EXPECT_TRUE(runMigrationEnvironment(
        "assert(string.rep('ab', 3, ',') == 'ab,ab,ab' and ('x'):rep(0) == '' and ('x'):rep(-1) == '')\n"
        "assert(string.rep('', 5, '-') == '----' and string.rep('', 5) == '')\n"
        "local a, b = ('hello world'):find('o w') assert(a == 5 and b == 7)\n"
        "a, b = ('a.b.c'):find('.', 3, true) assert(a == 4 and b == 4)\n"
        "a, b = ('abcabc'):find('bc', -3) assert(a == 5 and b == 6)\n"
        "a, b = ('abc'):find('', 10) assert(a == nil)\n"
        "a, b = ('abc'):find('', 4) assert(a == 4 and b == 3)\n"
        "a, b = ('abc'):find('', -100) assert(a == 1 and b == 0)\n"
        "assert(('abc'):find('x', 1, true) == nil)\n"
        "local big = string.rep('a', 2^21)\n"
        "assert(big:find(string.rep('a', 2^20) .. 'b', 1, true) == nil)\n"
        "assert(big:find(string.rep('a', 2^20) .. 'b') == nil)\n"
        "local k, v = ('key = value'):match('^(%w+)%s*=%s*(%w+)$') assert(k == 'key' and v == 'value')\n"
        "local text, n = ('a  b   c'):gsub('%s+', ' ') assert(text == 'a b c' and n == 2)\n"
        "assert(('[1.2.3]'):match('%[([%d%.]+)%]') == '1.2.3' and ('THE (quick) fox'):find('%f[%a]%a+', 5) "
        "== 6)\n"
        "local t = {} for w in ('one two three'):gmatch('%a+') do t[#t + 1] = w end assert(#t == 3 and t[3] "
        "== 'three')\n"
        "assert(('x(a(b)c)y'):match('%b()') == '(a(b)c)' and ('abab'):match('(ab)%1') == 'ab')\n"
        "assert(string.rep(' ', 100000):gsub('%s+', '') == '')\n"
        "assert(('AbC'):upper() == 'ABC' and ('AbC'):lower() == 'abc' and ('abc'):reverse() == 'cba')\n"
        "assert(string.format('%5.1f|%s', 1.25, 'x') == '  1.2|x' and ('abc'):sub(2) == 'bc' and "
        "('abc'):byte(3) == 99)\n"
        "assert(pcall(string.find, nil, 'x') == false and pcall(string.rep) == false)\n"
        "confifTo:getEntry('n'):setValue(5)",
        set.get(), set.get(), error))
        << error;
    // setValue(5) is the script's last line, so the 5 shows that every assert before it held.
    EXPECT_EQ(static_cast<ConfigurationUint32*>(set->getConfigurationEntry(keyOf("n")))->getValue(), 5u);
}
