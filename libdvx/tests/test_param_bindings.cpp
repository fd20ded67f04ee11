// The library's objects as migration and rule scripts see them, run by the Lua interpreter inside the
// library.
#include "support/LogCapture.h"
#include "support/ParamFixture.h"

#include "param/ScriptBindings.h"

#include <gtest/gtest.h>

using dvxtest::keyOf;

namespace {

// Two sets of one device: "from" with an enabled software option A, "to" with one entry of every type.
struct Sets {
    // Of the two software options "A" and "Off", only "A" is enabled in the constructor, so
    // scripts can tell an enabled option from one that is merely defined.
    std::unique_ptr<ConfigurationSet> from = dvxtest::makeSet(7, 1, {{"HW"}}, {{"A"}, {"Off"}});
    // The expectations below show the constructor values: int32 -3 in [-5, 100], uint32 12 in [10,
    // 20], float 0.5 in [-1.5, 2.9], timestamp 2^32 + 5, enum value 7 and string "%s" with limits
    // 0 and 8.
    std::unique_ptr<ConfigurationSet> to =
        dvxtest::makeSet(7, 2, {{"HW"}},
                         {{"A",
                           "result = true",
                           {{"flag", new ConfigurationBool(true)},
                            {"i32", new ConfigurationInt32(-3, -5, 100)},
                            {"u32", new ConfigurationUint32(12, 10, 20)},
                            {"f32", new ConfigurationFloat(0.5f, -1.5f, 2.9f)},
                            {"stamp", new ConfigurationTimestamp((uint64_t(1) << 32) + 5)},
                            {"choice", new ConfigurationEnum("menu", 2, 7)},
                            {"text", new ConfigurationString("%s", 0, 8)}}}});

    // Every case builds its own Sets, so each script starts from these enabled options and
    // untouched values.
    Sets() {
        from->setSoftwareOptionsEnabled({keyOf("A")});
        // Only "to" enables HW, which is what the hasHardware cases check on each side.
        to->setHardwareOptionsEnabled({keyOf("HW")});
        to->setSoftwareOptionsEnabled({keyOf("A")});
    }
    // Looks up the entry of "to" by the key of its name and casts it to T unchecked; a wrong T or
    // an unknown name is not caught here.
    template <typename T> T& entry(const char* name) {
        return *static_cast<T*>(to->getConfigurationEntry(keyOf(name)));
    }
};

} // namespace

TEST(ScriptBindings, MethodsAsScriptsSeeThem) {
    // The limit cases show the unsigned 32-bit forms: -5 reads as 2^32 - 5 = 4294967291, and -1.5
    // truncates toward zero to -1, which reads as 4294967295, while 2.9 becomes 2. An entry type
    // without limits, such as the bool, returns no values at all, which select('#') counts as 0.
    struct Case {
        std::string script;
        const char* error; // fragment of the Lua error, or null when the script must succeed
    } cases[] = {
        // getEntry by name, by number and by numeric text; the same object is the same userdata
        {"local e = confifTo:getEntry('u32')\n"
         "assert(confifTo:getEntry(e:getKey()) == e)\n"
         "assert(confifTo:getEntry(tostring(e:getKey())) == e)\n"
         "assert(confifTo:getEntry('nothing') == nil)",
         nullptr},
        {"assert(configFrom:getEntry('u32') == nil)", nullptr},
        // values and defaults by type
        {"assert(confifTo:getEntry('flag'):getValue() == true)", nullptr},
        {"assert(confifTo:getEntry('i32'):getValue() == -3)", nullptr},
        {"assert(confifTo:getEntry('u32'):getDefault() == 12)", nullptr},
        {"assert(confifTo:getEntry('f32'):getValue() == 0.5)", nullptr},
        {"assert(confifTo:getEntry('choice'):getValue() == 7)", nullptr},
        {"assert(confifTo:getEntry('text'):getValue() == '%s')", nullptr},
        {"local t = confifTo:getEntry('stamp')\n"
         "assert(t:getValue() == 2^32 + 5 and t:getDefault() == 2^32 + 5)",
         nullptr},
        {"local e = confifTo:getEntry('u32')\n"
         "assert(e:getKey() == " +
             std::to_string(keyOf("u32")) + " and e:getVersion() == 1)",
         nullptr},
        // limits: unsigned 32-bit forms, float truncated toward zero, none for types without limits
        {"local e = confifTo:getEntry('u32') assert(e:getMin() == 10 and e:getMax() == 20)", nullptr},
        {"local e = confifTo:getEntry('i32') assert(e:getMin() == 4294967291 and e:getMax() == 100)",
         nullptr},
        {"local e = confifTo:getEntry('f32') assert(e:getMin() == 4294967295 and e:getMax() == 2)", nullptr},
        {"local e = confifTo:getEntry('text') assert(e:getMin() == 0 and e:getMax() == 8)", nullptr},
        {"assert(select('#', confifTo:getEntry('flag'):getMin()) == 0)", nullptr},
        // options of both kinds, by name and by key
        {"assert(configFrom:hasSoftware('A') and not configFrom:hasSoftware('Off'))", nullptr},
        {"assert(confifTo:hasHardware(" + std::to_string(keyOf("HW")) + "))", nullptr},
        {"assert(not configFrom:hasHardware('HW'))", nullptr},
        // fields stored by a script live on the object
        {"confifTo:getEntry('u32').note = 'kept'\n"
         "assert(confifTo:getEntry('u32').note == 'kept')\n"
         "assert(confifTo:getEntry('i32').note == nil)",
         nullptr},
        {"assert(confifTo:getEntry('u32').note == nil)", nullptr},
        // argument errors
        {"confifTo.getEntry('u32')", "ConfigurationSet expected, got string"},
        {"confifTo:getEntry('u32').getValue(confifTo)", "ConfigurationEntry expected, got userdata"},
        {"confifTo:getEntry({})", "string expected, got table"},
        {"confifTo:getEntry('i32'):setValue(3e9)", "whole number within 32 bits expected"},
        {"confifTo:getEntry('i32'):setValue(1.5)", "whole number within 32 bits expected"},
        {"confifTo:getEntry('stamp'):setValue(-1)", "whole number of milliseconds expected"},
        {"confifTo:getEntry('u32'):setValue('x')", "number expected, got string"},
        {"ConfigurationEntry.new()", "attempt to call field 'new'"},
    };
    // A fresh Sets per case keeps values and script-set fields from leaking between cases; the
    // case that expects note to be nil depends on this.
    for (const Case& c : cases) {
        Sets sets;
        std::string error;
        // The script sees the first set as the global configFrom and the second as confifTo; on a
        // Lua error the call returns false and fills error with the message.
        const bool ran = runMigrationEnvironment(c.script, sets.from.get(), sets.to.get(), error);
        if (c.error == nullptr) {
            EXPECT_TRUE(ran) << c.script << "\n" << error;
        } else {
            EXPECT_FALSE(ran) << c.script;
            // Only a fragment is matched, so the text around the message does not matter.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.script << "\n" << error;
        }
    }
}

TEST(ScriptBindings, SetValueStoresThroughTheEntrysSetter) {
    Sets sets;
    // Refused values are ignored without raising, since the run as a whole must succeed; the last
    // line checks that a lookup of an unknown name on configFrom does not raise either.
    const std::string script = "local function set(name, v) confifTo:getEntry(name):setValue(v) end\n"
                               "set('flag', 1)\n" // not a boolean: ignored
                               "set('i32', -5)\n" // lower limit
                               "set('u32', 21)\n" // beyond the limit: refused
                               "set('f32', 1.25)\n"
                               "set('stamp', 1765500000123)\n"
                               "set('choice', 4000000000)\n"
                               "set('text', 'abcdefghi')\n" // too long: refused
                               "configFrom:getEntry('nothing')";
    std::string error;
    ASSERT_TRUE(runMigrationEnvironment(script, sets.from.get(), sets.to.get(), error)) << error;
    // The value stays true: the number 1 is not taken as a boolean.
    EXPECT_TRUE(sets.entry<ConfigurationBool>("flag").getValue());
    // -5 equals the lower limit and is stored, so the limits are inclusive.
    EXPECT_EQ(sets.entry<ConfigurationInt32>("i32").getValue(), -5);
    // 21 lies above the maximum 20 and is refused, leaving 12.
    EXPECT_EQ(sets.entry<ConfigurationUint32>("u32").getValue(), 12u);
    EXPECT_EQ(sets.entry<ConfigurationFloat>("f32").getValue(), 1.25f);
    // 1765500000123 needs more than 32 bits, and the full millisecond count is stored.
    EXPECT_EQ(sets.entry<ConfigurationTimestamp>("stamp").getValue(), 1765500000123u);
    // 4000000000 is beyond the signed 32-bit range but within unsigned 32 bits, and the enum
    // stores it.
    EXPECT_EQ(sets.entry<ConfigurationEnum>("choice").getValue(), 4000000000u);
    // Nine characters exceed the maximum of 8, so "%s" remains.
    EXPECT_EQ(sets.entry<ConfigurationString>("text").getValue(), "%s");
}

TEST(ScriptBindings, UnknownOptionKeyGivesFalseAndAWarning) {
    Sets sets;
    // LogCapture gathers log lines while it lives; count tallies exact whole lines.
    dvxtest::LogCapture log;
    std::string error;
    EXPECT_TRUE(runMigrationEnvironment("assert(not confifTo:hasSoftware('Missing'))\n"
                                        "assert(not confifTo:hasHardware(5))",
                                        sets.from.get(), sets.to.get(), error))
        << error;
    // One warning per undefined option, whether it is named by text or by number.
    EXPECT_EQ(log.count("[ WARNING ] no such option defined\n"), 2);
}

TEST(ScriptBindings, RuleEnvironmentHasOnlyTheComparator) {
    auto set = dvxtest::makeSet(1, 1, {}, {{"A"}});
    // The cast assumes option "A" of this set is a ScriptOption.
    auto* a = static_cast<ScriptOption*>(set->getSoftwareOption(keyOf("A")));
    dvxtest::LogCapture log;
    // readResult runs a rule script and reports its result; the script is true only if type,
    // string and print are nil, c:sw('A') yields false for this set, in which nothing is enabled,
    // and the OptionComparator metatable carries sw.
    EXPECT_TRUE(
        a->readResult("result = type == nil and string == nil and print == nil and c:sw('A') == false "
                      "and OptionComparator.metatable.sw ~= nil"));
    // An empty log shows the rule ran without warnings or errors.
    EXPECT_EQ(log.text(), "");
}
