// Configuration entries: keys, limits per type, default handling and the tag pointer array.
#include "config/ConfigurationEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// Each case checks the key two ways: the static calculateKey on the name, and the key an entry
// takes from populate, which follows the name even though the option key passed last is 0.
TEST(ConfigurationEntryKey, IsTheZlibCrc32OfTheName) {
    struct Case {
        const char* name;
        uint32_t key;
    } cases[] = {{"abc", 0x352441C2u}, {"123456789", 0xCBF43926u}, {"", 0u}};
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigurationEntry::calculateKey(c.name), c.key) << c.name;
        ConfigurationBool entry(false);
        entry.populate(c.name, 1, "", {}, 0);
        EXPECT_EQ(entry.getKey(), c.key) << c.name;
    }
}

// Limits are inclusive at both ends, and a refused value leaves the previous one in place: int32
// still holds -10 after -11 is refused.
TEST(ConfigurationEntryLimits, SetValueStoresWithinLimitsAndRefusesTheRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();

    ConfigurationInt32 int32(0, -10, 10);
    EXPECT_TRUE(int32.setValue(10));
    EXPECT_FALSE(int32.setValue(11));
    EXPECT_TRUE(int32.setValue(-10));
    EXPECT_FALSE(int32.setValue(-11));
    EXPECT_EQ(int32.getValue(), -10);

    // With a minimum of 1, 0 is refused, while the top of the uint32 range is accepted as a
    // maximum.
    ConfigurationUint32 uint32(1, 1, 4294967295u);
    EXPECT_FALSE(uint32.setValue(0));
    EXPECT_TRUE(uint32.setValue(4294967295u));
    EXPECT_EQ(uint32.getValue(), 4294967295u);

    ConfigurationFloat real(0.5f, 0.0f, 1.0f);
    EXPECT_TRUE(real.setValue(1.0f));
    // NaN, the smallest float above 1.0 and negative infinity are all refused, so the stored value
    // stays the 1.0 set before them.
    EXPECT_FALSE(real.setValue(nan));
    EXPECT_FALSE(real.setValue(std::nextafter(1.0f, 2.0f)));
    EXPECT_FALSE(real.setValue(-std::numeric_limits<float>::infinity()));
    EXPECT_EQ(real.getValue(), 1.0f);

    ConfigurationString text("", 0, 4);
    EXPECT_TRUE(text.setValue("abcd"));
    // String limits count bytes. Five ASCII bytes exceed 4, and the next string is refused even
    // though it has only three characters.
    EXPECT_FALSE(text.setValue("abcde"));
    EXPECT_FALSE(text.setValue("\xC3\xA4\xC3\xB6\xC3\xBC")); // three characters, six bytes
    EXPECT_EQ(text.getValue(), "abcd");
    ConfigurationString atLeastTwo("xx", 2, 3);
    // The minimum length is enforced too: one byte is below 2.
    EXPECT_FALSE(atLeastTwo.setValue("a"));

    ConfigurationEnum enumeration("mode", 2, 0);
    EXPECT_TRUE(enumeration.setValue(0xFFFFFFFFu)); // beyond any enumeration: not checked here
    EXPECT_EQ(enumeration.getValue(), 0xFFFFFFFFu);
    EXPECT_EQ(enumeration.getEnumName(), "mode");
    EXPECT_EQ(enumeration.getEnumVersion(), 2u);
}

// add takes ownership of each entry. It then checks that the entry is default when built, not
// default after one change, and default again after reset.
TEST(ConfigurationEntryDefault, ConstructorTakesTheDefaultUncheckedAndResetRestoresIt) {
    std::vector<std::unique_ptr<ConfigurationEntry>> entries;
    auto add = [&](ConfigurationEntry* entry, auto change) {
        entries.emplace_back(entry);
        EXPECT_TRUE(entry->isDefault()) << entry->getType();
        change();
        EXPECT_FALSE(entry->isDefault()) << entry->getType();
        entry->reset();
        EXPECT_TRUE(entry->isDefault()) << entry->getType();
    };
    auto* b = new ConfigurationBool(true);
    add(b, [&] { b->setValue(false); });
    auto* i = new ConfigurationInt32(50, 0, 10); // default outside the limits is kept
    EXPECT_EQ(i->getValue(), 50);
    add(i, [&] { i->setValue(3); });
    auto* u = new ConfigurationUint32(7, 0, 100);
    add(u, [&] { u->setValue(8); });
    auto* f = new ConfigurationFloat(0.25f, 0.0f, 1.0f);
    add(f, [&] { f->setValue(0.5f); });
    auto* t = new ConfigurationTimestamp(1ULL << 40);
    add(t, [&] { t->setValue(5); });
    auto* e = new ConfigurationEnum("x", 1, 4);
    add(e, [&] { e->setValue(5); });
    auto* s = new ConfigurationString("abc", 0, 10);
    add(s, [&] { s->setValue("abd"); });

    // The expected types follow the order of the add calls above, so a new entry has to be added
    // in both places at the same position.
    const dvx_config_type_t types[] = {DVX_CONFIG_TYPE_BOOL,  DVX_CONFIG_TYPE_INT32,     DVX_CONFIG_TYPE_UINT32,
                                       DVX_CONFIG_TYPE_FLOAT, DVX_CONFIG_TYPE_TIMESTAMP, DVX_CONFIG_TYPE_ENUM,
                                       DVX_CONFIG_TYPE_STR};
    for (size_t n = 0; n < entries.size(); ++n)
        EXPECT_EQ(entries[n]->getType(), types[n]);
}

TEST(ConfigurationEntryDefault, FloatDefaultUsesFloatingPointEquality) {
    ConfigurationFloat zero(0.0f, -1.0f, 1.0f);
    // Under float equality -0.0 equals the 0.0 default, so isDefault still holds after the change.
    EXPECT_TRUE(zero.setValue(-0.0f));
    EXPECT_TRUE(zero.isDefault());

    ConfigurationFloat nanDefault(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f);
    // NaN compares unequal to itself, so an entry built with a NaN default reports not default
    // even when untouched.
    EXPECT_FALSE(nanDefault.isDefault());
}

TEST(ConfigurationEntryTags, PointerArrayFollowsTheTagsInFileOrder) {
    ConfigurationInt32 untagged(0, 0, 1);
    // populate takes the name, version, unit, tags and option key in that order, as the getters
    // below confirm. With no tags the pointer array is null.
    untagged.populate("plain", 3, "mV", {}, 0x1234);
    EXPECT_EQ(untagged.getTagsPointer(), nullptr);
    EXPECT_EQ(untagged.getName(), "plain");
    EXPECT_EQ(untagged.getUnit(), "mV");
    EXPECT_EQ(untagged.getVersion(), 3u);
    EXPECT_EQ(untagged.getOption(), 0x1234u);

    ConfigurationInt32 tagged(0, 0, 1);
    tagged.populate("tagged", 1, "", {"alarm", "display", "service"}, 1);
    // The char* array keeps the order in which the tags were passed to populate.
    char** pointers = tagged.getTagsPointer();
    ASSERT_NE(pointers, nullptr);
    EXPECT_STREQ(pointers[0], "alarm");
    EXPECT_STREQ(pointers[1], "display");
    EXPECT_STREQ(pointers[2], "service");
    EXPECT_EQ(tagged.getTags(), (std::vector<std::string>{"alarm", "display", "service"}));
    EXPECT_TRUE(tagged.hasTag("display"));
    // hasTag matches whole names exactly: a different case or a prefix does not count.
    EXPECT_FALSE(tagged.hasTag("Display"));
    EXPECT_FALSE(tagged.hasTag("disp"));
}
