// Options: rule outcomes with their log lines, the solver's walk and the withdrawal of dependent options.
#include "support/LogCapture.h"
#include "support/ParamFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using dvxtest::keyOf;
using dvxtest::makeSet;
using Keys = std::vector<unsigned int>;

TEST(OptionRule, OutcomesAndLogLines) {
    struct Case {
        std::string rule;
        bool allowed;
        std::string line; // expected log line after the date, empty for none
    } cases[] = {
        {"result = true", true, ""},
        {"result = false", false, ""},
        {"result = c:sw('Enabled')", true, ""},
        {"result = c:sw('Disabled')", false, ""},
        {"result = 1", false, "[ ERROR ] This luascript 'result = 1' has no boolean result: 1"},
        {"result = 'yes'", false, "[ ERROR ] This luascript 'result = 'yes'' has no boolean result: yes"},
        {"x = true", false, "[ ERROR ] This luascript 'x = true' has no boolean result: "},
        {"result = {}", false, "[ ERROR ] This luascript 'result = {}' has no boolean result: "},
        {"result = = true", false,
         "[ ERROR ] This luascript 'result = = true' is invalid: [string \"result = = true\"]:1: unexpected "
         "symbol near '='"},
        {"result = nil + 1", false,
         "[ ERROR ] This luascript 'result = nil + 1' is invalid: [string \"result = nil + 1\"]:1: attempt "
         "to "
         "perform arithmetic on a nil value"},
        {"result = c:hw('Nothing')", false, "[ WARNING ] no hardware option with name 'Nothing'"},
        {"", false, "[ WARNING ] no allowed script for Probe so it's not allowed!"},
    };
    auto set = makeSet(1, 1, {}, {{"Enabled"}, {"Disabled", "result = false"}, {"Probe"}});
    // Enabling "Enabled" here makes c:sw('Enabled') true in the cases below. "Disabled" carries
    // the rule result = false, so c:sw('Disabled') stays false. The empty result means no
    // requested key was refused.
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Enabled")}).empty());
    // The cast assumes the fixture builds its software options as ScriptOption, the type that
    // offers readResult.
    auto* probe = static_cast<ScriptOption*>(set->getSoftwareOption(keyOf("Probe")));
    for (const Case& c : cases) {
        // A fresh capture per case, so each case sees only the lines its own rule wrote.
        dvxtest::LogCapture log;
        EXPECT_EQ(probe->readResult(c.rule), c.allowed) << c.rule;
        const auto lines = dvxtest::lines(log.text());
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << c.rule << ": " << log.text();
        } else {
            // ASSERT ends the case before lines[0] is read when no line or several lines came.
            ASSERT_EQ(lines.size(), 1u) << c.rule << ": " << log.text();
            const std::string& line = lines[0];
            // The captured line starts with a bracketed date. find locates the "] [ " after it and
            // +2 skips the "] ", so the comparison starts at the level bracket, e.g. "[ ERROR ]
            // ...".
            EXPECT_EQ(line.substr(line.find("] [ ") + 2), c.line) << c.rule;
        }
    }
}

// The comparator answers only hardware questions. A software question through it gives false plus
// a warning rather than an error.
TEST(OptionRule, ComparatorWithoutSoftwareAnswersFalseWithALine) {
    struct HardwareOnly : HardwareOptionComparator {
        // True only for "H", so c:hw('H') in the rule below yields true.
        bool isHardwareEnabled(const std::string& name) override { return name == "H"; }
    } comparator;
    // Built outside any set and with an empty rule, so only the comparator set next gives it
    // answers.
    ScriptOption option("X", "");
    option.setComparator(&comparator);
    dvxtest::LogCapture log;
    EXPECT_TRUE(option.readResult("result = c:hw('H')"));
    EXPECT_FALSE(option.readResult("result = c:sw('H')"));
    EXPECT_TRUE(log.contains("[ WARNING ] unable to use comparator for software\n"));
}

// Without an enabler setEnabled throws, and without a comparator isAllowed throws. Both are
// runtime_error, and the test compares the exact message text.
TEST(OptionRule, MissingEnablerOrComparatorRaisesByValue) {
    ScriptOption option("X", "result = true");
    try {
        option.setEnabled(true);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Option: The enabler connot be NULL");
    }
    try {
        option.isAllowed();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ScriptOption: The comparator connot be NULL");
    }
}

TEST(OptionSolver, WalkRestartsAfterEachEnabledOption) {
    auto set = makeSet(1, 1, {}, {{"A"}, {"B", "result = c:sw('A')"}});
    // B is requested before A although its rule needs A. Both ending enabled shows that a refusal
    // at first sight is retried once A is on.
    EXPECT_TRUE(set->setSoftwareOptionsEnabled({keyOf("B"), keyOf("A")}).empty());
    EXPECT_TRUE(set->getSoftwareOption(keyOf("A"))->isEnabled());
    EXPECT_TRUE(set->getSoftwareOption(keyOf("B"))->isEnabled());
}

TEST(OptionSolver, DuplicateAndUnknownKeys) {
    auto set = makeSet(1, 1, {}, {{"A"}, {"Other"}});
    dvxtest::LogCapture log;
    // The duplicated A is enabled once, and 12345, a key no option has, comes back as the only
    // refused key.
    EXPECT_EQ(set->setSoftwareOptionsEnabled({keyOf("A"), 12345, keyOf("A")}), Keys{12345});
    EXPECT_EQ(set->getSoftwareOptionKeysEnabled(), Keys{keyOf("A")});
    // A debug line reports that the request could not be met in full.
    EXPECT_TRUE(log.contains("[ DEBUG1 ]   unable to activate all Options\n")) << log.text();
}

TEST(OptionSolver, RequestReplacesTheEnabledSetAndKeepsRefusedKeysInOrder) {
    auto set =
        makeSet(1, 1, {}, {{"A"}, {"B"}, {"Never", "result = false"}, {"NotA", "result = not c:sw('A')"}});
    // A is on before the next request, so NotA's rule, not c:sw('A'), is false when the request is
    // walked.
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("A")}).empty());
    // "NotA" wants A off: it is refused and A stays.
    EXPECT_EQ(set->setSoftwareOptionsEnabled({keyOf("Never"), keyOf("A"), keyOf("NotA"), keyOf("B")}),
              (Keys{keyOf("Never"), keyOf("NotA")}));
    // The enabled keys are compared against an ascending list, while the refused keys above keep
    // the order of the request.
    Keys enabled{keyOf("A"), keyOf("B")};
    std::sort(enabled.begin(), enabled.end());
    EXPECT_EQ(set->getSoftwareOptionKeysEnabled(), enabled);
    // A request without A disables it, so NotA is allowed now.
    EXPECT_TRUE(set->setSoftwareOptionsEnabled({keyOf("NotA")}).empty());
    EXPECT_EQ(set->getSoftwareOptionKeysEnabled(), Keys{keyOf("NotA")});
}

// Switching A off withdraws B, whose rule needs A, and then C, whose rule needs B. Free depends on
// neither and stays.
TEST(OptionSolver, DisablingWithdrawsDependentOptionsInCascade) {
    auto set = makeSet(1, 1, {}, {{"A"}, {"B", "result = c:sw('A')"}, {"C", "result = c:sw('B')"}, {"Free"}});
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("A"), keyOf("B"), keyOf("C"), keyOf("Free")}).empty());
    // setEnabled(false) returns true even though it also takes down two other options.
    EXPECT_TRUE(set->getSoftwareOption(keyOf("A"))->setEnabled(false));
    EXPECT_EQ(set->getSoftwareOptionKeysEnabled(), Keys{keyOf("Free")});
}

// The cascade crosses kinds: H off makes H2's rule false, and H2 off makes the software option S
// false. T has no such rule and stays.
TEST(OptionSolver, WithdrawingHardwareWithdrawsSoftwareThatNeedsIt) {
    auto set = makeSet(1, 1, {{"H"}, {"H2", "result = c:hw('H')"}}, {{"S", "result = c:hw('H2')"}, {"T"}});
    ASSERT_TRUE(set->setHardwareOptionsEnabled({keyOf("H"), keyOf("H2")}).empty());
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("S"), keyOf("T")}).empty());
    EXPECT_TRUE(set->getHardwareOption(keyOf("H"))->setEnabled(false));
    EXPECT_TRUE(set->getHardwareOptionKeysEnabled().empty());
    EXPECT_EQ(set->getSoftwareOptionKeysEnabled(), Keys{keyOf("T")});
}

TEST(OptionSolver, AllowedKeysAndEnablingAnEnabledOptionSkipsItsRule) {
    auto set = makeSet(1, 1, {}, {{"A"}, {"B", "result = c:sw('A')"}, {"C", "result = false"}});
    // With nothing enabled, B's rule c:sw('A') is false and C is always false, so only A is
    // allowed.
    EXPECT_EQ(set->getSoftwareOptionKeysAllowed(), Keys{keyOf("A")});
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("A")}).empty());
    Keys allowed{keyOf("A"), keyOf("B")};
    std::sort(allowed.begin(), allowed.end());
    EXPECT_EQ(set->getSoftwareOptionKeysAllowed(), allowed);

    auto* a = static_cast<ScriptOption*>(set->getSoftwareOption(keyOf("A")));
    // The replacement rule fails to parse, so running it would log an "is invalid" error line.
    a->setAllowed("result = = broken");
    dvxtest::LogCapture log;
    EXPECT_TRUE(a->setEnabled(true));
    // The true return and the empty log show that enabling an option that is already enabled does
    // not run its rule again.
    EXPECT_EQ(log.text(), "");
}
