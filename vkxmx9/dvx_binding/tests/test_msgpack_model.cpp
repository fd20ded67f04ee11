// The program's own MessagePack model: exact bytes of the writer, the order of map entries, the reader's
// errors and limits, conversions, equality, hashes and copies.
#include "MsgPack.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The complete MessagePack encoding of the object, prefix included.
QByteArray bytesOf(const IMsgPackObject& o) {
    return o->AsMsgPack();
}

// Inserts the keys in the given order with values ten times the key, through PutEx, which takes
// object keys.
IMsgPackObject intKeyMap(std::initializer_list<int> keys) {
    auto map = TMsgPackObject::Create(mptMap);
    for (int k : keys)
        map->AsMap()->PutEx(TMsgPackObject::Create(k), TMsgPackObject::Create(k * 10));
    return map;
}

// IteratorInit starts before the first entry and IteratorAdvance returns false after the last, so
// the loop yields keys in the map's bucket order.
std::vector<std::int64_t> keyOrder(const IMsgPackObject& map) {
    std::vector<std::int64_t> keys;
    TMsgPackMapIterator it;
    map->AsMap()->IteratorInit(it);
    while (map->AsMap()->IteratorAdvance(it))
        keys.push_back(it.Key->AsInteger());
    return keys;
}

// Array of the integers 0 to n-1, whose encodings grow from one to three bytes as the values pass
// 127 and 255.
IMsgPackObject arrayOf(int n) {
    auto a = TMsgPackObject::Create(mptArray);
    for (int i = 0; i < n; ++i)
        a->AsArray()->Add(TMsgPackObject::Create(i));
    return a;
}

} // namespace

TEST(MsgPackWriter, EncodesScalarsWithTheFixedWidths) {
    struct Case {
        IMsgPackObject value;
        const char* bytes;
    };
    // Each value takes its smallest encoding, but 2^32 switches to the signed 64-bit prefix d3
    // rather than an unsigned one. Floats keep ca and doubles cb, and an empty QByteArray is a
    // zero-length binary, not nil.
    const Case cases[] = {
        {TMsgPackObject::Create(), "c0"},
        {TMsgPackObject::Create(false), "c2"},
        {TMsgPackObject::Create(true), "c3"},
        {TMsgPackObject::Create(0), "00"},
        {TMsgPackObject::Create(127), "7f"},
        {TMsgPackObject::Create(128), "cc80"},
        {TMsgPackObject::Create(255), "ccff"},
        {TMsgPackObject::Create(256), "cd0100"},
        {TMsgPackObject::Create(65535), "cdffff"},
        {TMsgPackObject::Create(65536), "ce00010000"},
        {TMsgPackObject::Create(std::int64_t(4294967295LL)), "ceffffffff"},
        {TMsgPackObject::Create(std::int64_t(4294967296LL)), "d30000000100000000"},
        {TMsgPackObject::Create(std::numeric_limits<std::int64_t>::max()), "d37fffffffffffffff"},
        {TMsgPackObject::Create(-1), "ff"},
        {TMsgPackObject::Create(-32), "e0"},
        {TMsgPackObject::Create(-33), "d0df"},
        {TMsgPackObject::Create(-128), "d080"},
        {TMsgPackObject::Create(-129), "d1ff7f"},
        {TMsgPackObject::Create(-32768), "d18000"},
        {TMsgPackObject::Create(-32769), "d2ffff7fff"},
        {TMsgPackObject::Create(std::int64_t(-2147483648LL)), "d280000000"},
        {TMsgPackObject::Create(std::int64_t(-2147483649LL)), "d3ffffffff7fffffff"},
        {TMsgPackObject::Create(1.5f), "ca3fc00000"},
        {TMsgPackObject::Create(1.5), "cb3ff8000000000000"},
        {TMsgPackObject::Create(""), "a0"},
        {TMsgPackObject::Create("ä"), "a2c3a4"},
        {TMsgPackObject::Create(QByteArray("ab")), "c4026162"},
        {TMsgPackObject::Create(QByteArray()), "c400"},
        {TMsgPackObject::Create(mptArray), "90"},
        {TMsgPackObject::Create(mptMap), "80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(c.value).toHex(), QByteArray(c.bytes)) << c.bytes;
}

TEST(MsgPackWriter, LengthPrefixesChangeAtTheirBounds) {
    struct Case {
        IMsgPackObject value;
        const char* head;
        qsizetype total;
    };
    const Case cases[] = {
        {TMsgPackObject::Create(QString(31, u'x')), "bf", 32},
        {TMsgPackObject::Create(QString(32, u'x')), "d920", 34},
        {TMsgPackObject::Create(QString(255, u'x')), "d9ff", 257},
        {TMsgPackObject::Create(QString(256, u'x')), "da0100", 259},
        {TMsgPackObject::Create(QString(65535, u'x')), "daffff", 65538},
        {TMsgPackObject::Create(QString(65536, u'x')), "db00010000", 65541},
        {TMsgPackObject::Create(QByteArray(255, 'x')), "c4ff", 257},
        {TMsgPackObject::Create(QByteArray(256, 'x')), "c50100", 259},
        {TMsgPackObject::Create(QByteArray(65536, 'x')), "c600010000", 65541},
        {arrayOf(15), "9f", 16},
        {arrayOf(16), "dc0010", 19},
        {arrayOf(65536), "dd00010000", 5 + 128 * 1 + 128 * 2 + (65536 - 256) * 3},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = bytesOf(c.value);
        const QByteArray head(c.head);
        // The expected head is hex text, two characters per byte, so its byte length is half its
        // size.
        EXPECT_EQ(bytes.left(head.size() / 2).toHex(), head);
        EXPECT_EQ(bytes.size(), c.total) << c.head;
    }
    // A text is measured in UTF-8 bytes, not characters: 16 umlauts are 32 bytes.
    EXPECT_EQ(bytesOf(TMsgPackObject::Create(QString(16, u'ü'))).left(2).toHex(), "d920");

    auto map = TMsgPackObject::Create(mptMap);
    for (int i = 0; i < 16; ++i)
        map->AsMap()->Put(QString::number(i), TMsgPackObject::Create());
    // Sixteen entries no longer fit the one-byte map prefix and need de with a 16-bit count.
    EXPECT_EQ(bytesOf(map).left(3).toHex(), "de0010");
    map->AsMap()->Delete(QStringLiteral("3"));
    // After one deletion the count is 15 and the one-byte prefix 8f returns.
    EXPECT_EQ(bytesOf(map).left(1).toHex(), "8f");
}

TEST(MsgPackMap, EntriesComeOutInBucketOrder) {
    // Integer keys below the bucket count hash to themselves.
    EXPECT_EQ(keyOrder(intKeyMap({0, 5, 3})), (std::vector<std::int64_t>{0, 3, 5}));
    // 33 lands in bucket 1 of 32: whichever of 1 and 33 comes first takes bucket 1, the other bucket 2.
    EXPECT_EQ(keyOrder(intKeyMap({1, 33})), (std::vector<std::int64_t>{1, 33}));
    EXPECT_EQ(keyOrder(intKeyMap({33, 1})), (std::vector<std::int64_t>{33, 1}));
    // Three entries are written in bucket order, not insertion order: keys 0, 3, 5 with values 0,
    // 30 (1e), 50 (32).
    EXPECT_EQ(bytesOf(intKeyMap({0, 5, 3})).toHex(), "830000031e0532");

    // A measurement-text file with menus 5 and 33: 33 is written first.
    auto entries5 = TMsgPackObject::Create(mptArray);
    auto entry5 = TMsgPackObject::Create(mptArray);
    auto values = TMsgPackObject::Create(mptArray);
    values->AsArray()->Add(TMsgPackObject::Create("A"));
    values->AsArray()->Add(TMsgPackObject::Create("B"));
    // A six-item entry: two integers, two booleans, a label and a list of two texts.
    for (const IMsgPackObject& v :
         {TMsgPackObject::Create(2), TMsgPackObject::Create(4), TMsgPackObject::Create(true),
          TMsgPackObject::Create(true), TMsgPackObject::Create("Typ"), values})
        entry5->AsArray()->Add(v);
    entries5->AsArray()->Add(entry5);
    auto entries33 = TMsgPackObject::Create(mptArray);
    auto entry33 = TMsgPackObject::Create(mptArray);
    for (const IMsgPackObject& v :
         {TMsgPackObject::Create(1), TMsgPackObject::Create(1), TMsgPackObject::Create(false),
          TMsgPackObject::Create(false), TMsgPackObject::Create("Name"), TMsgPackObject::Create()})
        entry33->AsArray()->Add(v);
    entries33->AsArray()->Add(entry33);
    auto file = TMsgPackObject::Create(mptMap);
    file->AsMap()->PutEx(TMsgPackObject::Create(5), entries5);
    // 5 is inserted first, but 33 lands in bucket 1 and 5 in bucket 5, so 33 is written first.
    file->AsMap()->PutEx(TMsgPackObject::Create(33), entries33);
    EXPECT_EQ(bytesOf(file).toHex(), "822191960101c2c2a44e616d65c0059196020"
                                     "4c3c3a354797092a141a142");
}

TEST(MsgPackMap, GrowsBeforeTheInsertionThatFindsTwoThirdsInUse) {
    auto map = TMsgPackObject::Create(mptMap);
    TMsgPackMap& m = *map->AsMap();
    // An empty map holds no buckets yet, and a lookup in it returns null.
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Get(QStringLiteral("x")), nullptr);
    struct Step {
        int entries;
        int capacity;
    };
    int inserted = 0;
    // The first insertion allocates 32 buckets. 32 buckets take 20 entries, 64 take 42 and 128
    // take 84, and the next insertion doubles the count.
    for (const Step s : {Step{1, 32}, Step{20, 32}, Step{21, 64}, Step{42, 64}, Step{43, 128}, Step{84, 128},
                         Step{85, 256}}) {
        while (inserted < s.entries)
            m.PutEx(TMsgPackObject::Create(inserted), TMsgPackObject::Create(inserted)), ++inserted;
        EXPECT_EQ(m.Capacity(), s.capacity) << s.entries;
    }
    // The test runs also when the key is present: replacing one of 42 entries grows 64 buckets to 128.
    auto again = intKeyMap({});
    for (int i = 0; i < 42; ++i)
        again->AsMap()->PutEx(TMsgPackObject::Create(i), TMsgPackObject::Create(i));
    // The growth test runs before the key lookup, so replacing a present key still doubles the
    // buckets while the count stays at 42.
    again->AsMap()->PutEx(TMsgPackObject::Create(0), TMsgPackObject::Create(7));
    EXPECT_EQ(again->AsMap()->Capacity(), 128);
    EXPECT_EQ(again->AsMap()->Count(), 42);
    EXPECT_EQ(again->AsMap()->GetEx(TMsgPackObject::Create(0))->AsInteger(), 7);

    // Once grown, every menu ordinal 0..53 comes out ascending whatever the insertion order.
    std::vector<int> keys(54);
    std::iota(keys.begin(), keys.end(), 0);
    // The fixed seed keeps the shuffled order the same on every run.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    auto menus = TMsgPackObject::Create(mptMap);
    for (int k : keys)
        menus->AsMap()->PutEx(TMsgPackObject::Create(k), TMsgPackObject::Create());
    // With 128 buckets every key from 0 to 53 sits in its own bucket, so iteration comes out
    // ascending.
    const std::vector<std::int64_t> order = keyOrder(menus);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.size(), 54u);
}

TEST(MsgPackMap, DeleteLeavesAMarkerThatLookupsStepOver) {
    // 33 and 65 collide with 1 and move on to the next free buckets.
    auto map = intKeyMap({1, 33, 65});                  // buckets 1, 2, 3
    map->AsMap()->DeleteEx(TMsgPackObject::Create(33)); // bucket 2 free again
    EXPECT_EQ(map->AsMap()->Count(), 2);
    // 65 is still found: the lookup passes over the deleted bucket 2 instead of stopping there.
    ASSERT_NE(map->AsMap()->GetEx(TMsgPackObject::Create(65)), nullptr);
    EXPECT_EQ(map->AsMap()->GetEx(TMsgPackObject::Create(33)), nullptr);
    map->AsMap()->PutEx(TMsgPackObject::Create(97), TMsgPackObject::Create()); // takes the freed bucket 2
    EXPECT_EQ(keyOrder(map), (std::vector<std::int64_t>{1, 97, 65}));
    map->AsMap()->PutEx(TMsgPackObject::Create(65), TMsgPackObject::Create(1)); // present: replaced in place
    EXPECT_EQ(keyOrder(map), (std::vector<std::int64_t>{1, 97, 65}));
    EXPECT_EQ(map->AsMap()->Count(), 3);
    // Clear releases the buckets as well, so capacity drops to 0 and the map writes as an empty
    // map.
    map->AsMap()->Clear();
    EXPECT_EQ(map->AsMap()->Count(), 0);
    EXPECT_EQ(map->AsMap()->Capacity(), 0);
    EXPECT_EQ(bytesOf(map).toHex(), "80");

    // Text keys through Put/Get/Delete.
    auto holder = TMsgPackObject::Create(mptMap);
    // Put and Get take text keys directly, without building key objects.
    holder->AsMap()->Put(QStringLiteral("a"), TMsgPackObject::Create(1));
    EXPECT_EQ(holder->AsMap()->Get(QStringLiteral("a"))->AsInteger(), 1);
    EXPECT_TRUE(holder->AsMap()->GetEx(TMsgPackObject::Create(QByteArray("a"))) !=
                nullptr); // bytes equal text
    holder->AsMap()->Delete(QStringLiteral("a"));
    EXPECT_EQ(holder->AsMap()->Get(QStringLiteral("a")), nullptr);
    EXPECT_EQ(holder->AsMap()->Count(), 0);
}

TEST(MsgPackMap, LookupEndsWhenDeletedBucketsHaveTakenEveryFreeOne) {
    // Churn of inserts and deletes within 32 buckets: each bucket ends up live or deleted, none never used.
    auto map = TMsgPackObject::Create(mptMap);
    TMsgPackMap& m = *map->AsMap();
    // At most 20 entries are live at once, so the map never grows past 32 buckets, while the
    // deleted markers spread until no bucket is left unused.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 20; ++i)
            m.PutEx(TMsgPackObject::Create(round * 20 + i), TMsgPackObject::Create());
        for (int i = 0; i < 20; ++i)
            m.DeleteEx(TMsgPackObject::Create(round * 20 + i));
    }
    EXPECT_EQ(m.Capacity(), 32);
    // A missing key must end the search after trying every bucket, since no unused bucket is left
    // to stop it.
    EXPECT_EQ(m.GetEx(TMsgPackObject::Create(123456)), nullptr);
    // A new key still finds room by reusing a deleted bucket.
    m.PutEx(TMsgPackObject::Create(-5), TMsgPackObject::Create(true));
    EXPECT_TRUE(m.GetEx(TMsgPackObject::Create(-5))->AsBoolean());
}

TEST(MsgPackReader, ReadsEveryPrefix) {
    struct Case {
        const char* bytes;
        IMsgPackObject expected;
    };
    const Case cases[] = {
        {"7f", TMsgPackObject::Create(127)},
        {"e0", TMsgPackObject::Create(-32)},
        {"cc80", TMsgPackObject::Create(128)},
        {"cdffff", TMsgPackObject::Create(65535)},
        {"ceffffffff", TMsgPackObject::Create(std::int64_t(4294967295LL))},
        {"cfffffffffffffffff", TMsgPackObject::Create(-1)},
        {"cf0000000100000000", TMsgPackObject::Create(std::int64_t(4294967296LL))},
        {"d080", TMsgPackObject::Create(-128)},
        {"d18000", TMsgPackObject::Create(-32768)},
        {"d280000000", TMsgPackObject::Create(std::int64_t(-2147483648LL))},
        {"d3fffffffffffffffe", TMsgPackObject::Create(-2)},
        {"ca3fc00000", TMsgPackObject::Create(1.5f)},
        {"cb3ff8000000000000", TMsgPackObject::Create(1.5)},
        {"c0", TMsgPackObject::Create()},
        {"c3", TMsgPackObject::Create(true)},
        {"a3616263", TMsgPackObject::Create("abc")},
        {"d903c3a478", TMsgPackObject::Create("äx")},
        {"da000141", TMsgPackObject::Create("A")},
        {"db0000000141", TMsgPackObject::Create("A")},
        {"c5000141", TMsgPackObject::Create(QByteArray("A"))},
        {"c60000000141", TMsgPackObject::Create(QByteArray("A"))},
        {"dc0000", TMsgPackObject::Create(mptArray)},
        {"dd00000000", TMsgPackObject::Create(mptArray)},
        {"de0000", TMsgPackObject::Create(mptMap)},
        {"df00000000", TMsgPackObject::Create(mptMap)},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = hex(c.bytes);
        qsizetype used = 0;
        // The two trailing nils check that Parse stops after one value and reports through used
        // only that value's length.
        const IMsgPackObject o = TMsgPackObject::Parse(bytes + hex("c0c0"), &used);
        EXPECT_EQ(used, bytes.size()) << c.bytes;
        EXPECT_EQ(o->GetObjectType(), c.expected->GetObjectType()) << c.bytes;
        // Equals checks the type as well as the value, and the type is also compared on its own.
        EXPECT_TRUE(o->Equals(c.expected)) << c.bytes;
    }
    // Containers, with a repeated key replacing the first value.
    const IMsgPackObject map = TMsgPackObject::Parse(hex("83a16101c4016292c0c3a16103"));
    EXPECT_EQ(map->AsMap()->Count(), 2);
    EXPECT_EQ(map->AsMap()->Get(QStringLiteral("a"))->AsInteger(), 3);
    EXPECT_EQ(map->AsMap()->Get(QStringLiteral("b"))->AsArray()->Count(), 2);
}

TEST(MsgPackReader, RefusesBrokenInputWithItsText) {
    struct Case {
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {hex("c7"), "Unknown prefix \\xC7"},
        {hex("c1"), "Unknown prefix \\xC1"},
        {hex("d8"), "Unknown prefix \\xD8"},
        {hex("8101c0"), "Expected bytes or string for map key"},
        {hex("81c0c0"), "Expected bytes or string for map key"},
        {hex("a56162"), "Unexpected end of string expected 5 bytes but got 2"},
        {hex("c4036a"), "Unexpected end of binary expected 3 bytes but got 1"},
        {hex("dbffffffff"), "Unexpected end of string expected 4294967295 bytes but got 0"},
        {hex("c6ffffffff00"), "Unexpected end of binary expected 4294967295 bytes but got 1"},
        {QByteArray(), "Stream read error"},
        {hex("cd01"), "Stream read error"},
        {hex("cb3ff8"), "Stream read error"},
        {hex("d9"), "Stream read error"},
        {hex("9301"), "Stream read error"},
        // Counts announcing more items than there are bytes end with the input, without reserving for them.
        {hex("ddffffffff01"), "Stream read error"},
        {hex("dfffffffffa16101"), "Stream read error"},
        {QByteArray(129, char(0x91)) + hex("c0"), "Nesting deeper than 128 levels"},
    };
    for (const Case& c : cases) {
        try {
            // Every error is caught as EMsgPackError and its text compared verbatim.
            TMsgPackObject::Parse(c.bytes);
            ADD_FAILURE() << "no error for " << c.bytes.toHex().constData();
        } catch (const EMsgPackError& e) {
            EXPECT_STREQ(e.what(), c.text) << c.bytes.toHex().constData();
        }
    }
    // The kinds differ under the shared base: unknown prefixes raise EInvalidOperation, bad map
    // keys EParserError, short strings EReadError.
    EXPECT_THROW(TMsgPackObject::Parse(hex("c7")), EInvalidOperation);
    EXPECT_THROW(TMsgPackObject::Parse(hex("8101c0")), EParserError);
    EXPECT_THROW(TMsgPackObject::Parse(hex("a56162")), EReadError);
    // 128 levels are still read.
    EXPECT_EQ(TMsgPackObject::Parse(QByteArray(128, char(0x91)) + hex("c0"))->AsArray()->Count(), 1);

    const IMsgPackObject one = TMsgPackObject::Create(1);
    try {
        // Read fills only a nil object; calling it on a value that is already set throws.
        one->Read(hex("c0"));
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Can't read to a non nil object");
    }
}

TEST(MsgPackReader, ReadsOneValueFromTheStreamPosition) {
    QByteArray data = hex("ff01a26869c3");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Skipping the first byte shows that Parse reads from the device's current position.
    ASSERT_TRUE(buffer.seek(1));
    EXPECT_EQ(TMsgPackObject::Parse(buffer)->AsInteger(), 1);
    // After one value the position sits just past it, ready for the next Parse.
    EXPECT_EQ(buffer.pos(), 2);
    EXPECT_EQ(TMsgPackObject::Parse(buffer)->AsString(), "hi");
    EXPECT_TRUE(TMsgPackObject::Parse(buffer)->AsBoolean());
    EXPECT_TRUE(buffer.atEnd());

    QByteArray written;
    QBuffer out(&written);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Write appends each encoding to the device in turn: 300 needs the 16-bit prefix, giving
    // cd012c, followed by a178 for "x".
    TMsgPackObject::Create(300)->Write(out);
    TMsgPackObject::Create("x")->Write(out);
    EXPECT_EQ(written.toHex(), "cd012ca178");
}

TEST(MsgPackValue, ConversionsFollowTheType) {
    // True only for an EInvalidCast with the text "Invalid cast"; no exception gives false, and
    // any other exception leaves the test.
    const auto invalid = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EInvalidCast& e) {
            return std::string(e.what()) == "Invalid cast";
        }
        return false;
    };
    // Nil converts to false, zero and empty values, and to null for the container accessors,
    // instead of throwing.
    const IMsgPackObject nil = TMsgPackObject::Create();
    EXPECT_TRUE(nil->AsNil());
    EXPECT_FALSE(nil->AsBoolean());
    EXPECT_EQ(nil->AsInteger(), 0);
    EXPECT_EQ(nil->AsDouble(), 0.0);
    EXPECT_TRUE(nil->AsString().isEmpty());
    EXPECT_TRUE(nil->AsBytes().isEmpty());
    EXPECT_EQ(nil->AsArray(), nullptr);
    EXPECT_EQ(nil->AsMap(), nullptr);

    // A boolean converts to the integer 1 but neither to a double nor to a string.
    EXPECT_EQ(TMsgPackObject::Create(true)->AsInteger(), 1);
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create(true)->AsDouble(); }));
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create(true)->AsString(); }));
    EXPECT_FALSE(TMsgPackObject::Create(true)->AsNil());

    // Any non-zero integer is true.
    EXPECT_TRUE(TMsgPackObject::Create(-3)->AsBoolean());
    EXPECT_EQ(TMsgPackObject::Create(-3)->AsDouble(), -3.0);
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create(3)->AsBytes(); }));

    EXPECT_EQ(TMsgPackObject::Create(-2.7)->AsInteger(), -2);
    EXPECT_EQ(TMsgPackObject::Create(2.7f)->AsInteger(), 2);
    EXPECT_FALSE(TMsgPackObject::Create(0.0)->AsBoolean());
    EXPECT_EQ(TMsgPackObject::Create(0.1f)->AsDouble(), double(0.1f));
    // A double too large for a float becomes infinity instead of being refused.
    EXPECT_EQ(TMsgPackObject::Create(1e300)->AsFloat(), std::numeric_limits<float>::infinity());
    // A number no 64-bit integer holds is refused instead of converted at random.
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create(std::nan(""))->AsInteger(); }));
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create(1e19)->AsInteger(); }));
    // Exactly -2^63 is in range and converts to the smallest int64.
    EXPECT_EQ(TMsgPackObject::Create(-9223372036854775808.0)->AsInteger(),
              std::numeric_limits<std::int64_t>::min());

    // Text converts to its UTF-8 bytes, and binary converts back to text as UTF-8.
    EXPECT_EQ(TMsgPackObject::Create("äb")->AsBytes(), QByteArray("\xc3\xa4"
                                                                  "b"));
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create("1")->AsInteger(); }));
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create("1")->AsBoolean(); }));
    EXPECT_EQ(TMsgPackObject::Create(QByteArray("\xc3\xa4"))->AsString(), QStringLiteral("ä"));

    const IMsgPackObject array = arrayOf(2);
    // The two-element array is true and the empty map false.
    EXPECT_TRUE(array->AsBoolean());
    EXPECT_FALSE(TMsgPackObject::Create(mptMap)->AsBoolean());
    EXPECT_TRUE(invalid([&] { array->AsMap(); }));
    EXPECT_TRUE(invalid([&] { array->AsInteger(); }));
    EXPECT_TRUE(invalid([] { TMsgPackObject::Create(mptMap)->AsArray(); }));
}

TEST(MsgPackValue, ArrayKeepsItsCountAndChecksIndexes) {
    const IMsgPackObject array = arrayOf(3);
    TMsgPackArray& a = *array->AsArray();
    // Deleting shifts later items down: after removing index 1 of 0, 1, 2, index 1 holds 2.
    a.Delete(1);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Get(1)->AsInteger(), 2);
    // Put replaces in place and leaves the count unchanged.
    a.Put(0, TMsgPackObject::Create("x"));
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(bytesOf(array).toHex(), "92a17802");
    // Add returns the new item's index and stores nil for a null pointer.
    EXPECT_EQ(a.Add(nullptr), 2);
    EXPECT_TRUE(a.Get(2)->AsNil());
    // Valid indexes run from 0 to Count()-1, so -1 and 3 (the count) are refused by Get, Delete
    // and Put.
    for (int bad : {-1, 3}) {
        EXPECT_THROW(a.Get(bad), EListError);
        EXPECT_THROW(a.Delete(bad), EListError);
        EXPECT_THROW(a.Put(bad, nullptr), EListError);
    }
    a.Clear();
    EXPECT_EQ(bytesOf(array).toHex(), "90");
}

TEST(MsgPackValue, EqualityHashAndClone) {
    const auto text = TMsgPackObject::Create("ab");
    const auto bytes = TMsgPackObject::Create(QByteArray("ab"));
    EXPECT_TRUE(text->Equals(bytes));
    EXPECT_TRUE(bytes->Equals(text));
    // Integer, float and double values never compare equal across types, even for the same number.
    EXPECT_FALSE(TMsgPackObject::Create(1)->Equals(TMsgPackObject::Create(1.0)));
    EXPECT_FALSE(TMsgPackObject::Create(1.0f)->Equals(TMsgPackObject::Create(1.0)));
    EXPECT_TRUE(TMsgPackObject::Create(1.0f)->Equals(TMsgPackObject::Create(1.0f)));
    EXPECT_FALSE(TMsgPackObject::Create()->Equals(TMsgPackObject::Create(false)));
    // Comparing with a null pointer gives false rather than throwing.
    EXPECT_FALSE(TMsgPackObject::Create(1)->Equals(IMsgPackObject()));

    struct Hash {
        IMsgPackObject value;
        std::uint32_t hash;
    };
    // Integers hash their low 32 bits XOR their high 32 bits: -1 gives 0, and 0x500000003 gives 5
    // ^ 3 = 6. Doubles are hashed the same way from their bits, floats by their bit pattern. Text
    // hashes its UTF-16 units with FNV-1a, binary its bytes, and containers XOR their count with
    // every item hash.
    const Hash hashes[] = {
        {TMsgPackObject::Create(), 0},
        {TMsgPackObject::Create(true), 1},
        {TMsgPackObject::Create(33), 33},
        {TMsgPackObject::Create(-1), 0},
        {TMsgPackObject::Create(std::int64_t(0x0000000500000003LL)), 6},
        {TMsgPackObject::Create(1.5f), 0x3fc00000},
        {TMsgPackObject::Create(1.5), 0x3ff80000},
        {TMsgPackObject::Create(""), 2166136261u},
        {TMsgPackObject::Create("a"), 0xe40c292c},             // FNV-1a catalogue value of "a"
        {TMsgPackObject::Create(QByteArray("a")), 0xe40c292c}, // ASCII: units and bytes agree
        {TMsgPackObject::Create("ä"), (2166136261u ^ 0xe4u) * 16777619u},
        {TMsgPackObject::Create(QByteArray("\xc3\xa4")),
         ((2166136261u ^ 0xc3u) * 16777619u ^ 0xa4u) * 16777619u},
        {arrayOf(2), 2u ^ 0u ^ 1u},
        {intKeyMap({1}), 1u ^ 1u ^ 10u},
    };
    for (const Hash& h : hashes)
        EXPECT_EQ(h.value->HashCode(), h.hash) << h.value->AsMsgPack().toHex().constData();

    // Maps compare by content, not by order; a deep copy is equal and independent.
    auto a = intKeyMap({1, 33});
    auto b = intKeyMap({33, 1});
    // Different insertion orders give different bucket orders and so different bytes.
    EXPECT_NE(bytesOf(a), bytesOf(b));
    EXPECT_TRUE(a->Equals(b));
    // Equality and hash ignore order, because the hash XORs entries together.
    EXPECT_EQ(a->HashCode(), b->HashCode());
    b->AsMap()->PutEx(TMsgPackObject::Create(1), TMsgPackObject::Create(11));
    EXPECT_FALSE(a->Equals(b));

    auto tree = TMsgPackObject::Create(mptMap);
    tree->AsMap()->Put(QStringLiteral("list"), arrayOf(3));
    tree->AsMap()->Put(QStringLiteral("text"), TMsgPackObject::Create("t"));
    // Clone copies deeply: adding to the copy's list leaves the original's list at three items.
    const IMsgPackObject copy = tree->Clone();
    EXPECT_TRUE(copy->Equals(tree));
    EXPECT_EQ(bytesOf(copy), bytesOf(tree));
    copy->AsMap()->Get(QStringLiteral("list"))->AsArray()->Add(TMsgPackObject::Create(9));
    EXPECT_EQ(tree->AsMap()->Get(QStringLiteral("list"))->AsArray()->Count(), 3);
    EXPECT_FALSE(copy->Equals(tree));
}

TEST(MsgPackValue, WrittenTreesReadBackEqual) {
    auto tree = TMsgPackObject::Create(mptMap);
    TMsgPackMap& m = *tree->AsMap();
    m.Put(QStringLiteral("nil"), TMsgPackObject::Create());
    m.Put(QStringLiteral("ints"), arrayOf(300));
    m.Put(QStringLiteral("single"), TMsgPackObject::Create(-0.25f));
    m.Put(QStringLiteral("double"), TMsgPackObject::Create(1e100));
    m.Put(QStringLiteral("big"), TMsgPackObject::Create(std::numeric_limits<std::int64_t>::min()));
    // 70000 three-byte UTF-8 characters make 210000 bytes, which needs the 32-bit string prefix.
    m.Put(QStringLiteral("text"), TMsgPackObject::Create(QString(70000, u'€')));
    // The binary key holds a zero byte and 0xff, so it must survive as bytes, not as text.
    m.PutEx(TMsgPackObject::Create(QByteArray("\x00\xff", 2)), TMsgPackObject::Create(QByteArray(300, '\0')));
    auto inner = TMsgPackObject::Create(mptMap);
    inner->AsMap()->Put(QStringLiteral("k"), TMsgPackObject::Create(false));
    m.Put(QStringLiteral("inner"), inner);
    const QByteArray bytes = tree->AsMsgPack();
    qsizetype used = 0;
    const IMsgPackObject back = TMsgPackObject::Parse(bytes, &used);
    EXPECT_EQ(used, bytes.size());
    EXPECT_TRUE(back->Equals(tree));
    // Writing the parsed tree again must give the very same bytes, map entry order included.
    EXPECT_EQ(back->AsMsgPack(), bytes);
}
