// MessagePack access: first-object unpacking, error kinds, size limits against hostile headers, key lookup.
#include "MsgpackHelper.h"

#include <gtest/gtest.h>

#include <sstream>

using Bytes = std::vector<uint8_t>;

namespace {

// The error text of unpacking bytes, or "" when they unpack.
std::string unpackError(const Bytes& bytes) {
    // The catch takes the common msgpack::unpack_error base, so one helper can report every
    // failure kind by its what() text; an exception of any other type escapes and fails the test.
    try {
        // The returned handle is discarded at once: only whether open throws matters here.
        MsgpackHelper::open(&bytes);
        return "";
    } catch (const msgpack::unpack_error& e) {
        return e.what();
    }
}

// Builds depth bytes of 0x91, each an array of one element in MessagePack, closed by the positive
// fixint 1 as the innermost value; nested(2) is {0x91, 0x91, 0x01}, which is [[1]].
Bytes nested(int depth) {
    Bytes bytes(static_cast<size_t>(depth), 0x91); // arrays of one element
    bytes.push_back(0x01);
    return bytes;
}

} // namespace

TEST(MsgpackHelperOpen, FirstCompleteObjectIsReturnedAndTheRestIgnored) {
    // Two positive fixints back to back: open stops after the first complete object, so the
    // trailing 2 is never read and raises no error.
    Bytes twoObjects{0x01, 0x02};
    EXPECT_EQ(MsgpackHelper::open(&twoObjects).get().as<int>(), 1);

    // 0xC0 is nil, so a one-byte document is valid and yields a NIL object, not an error.
    Bytes nil{0xC0};
    EXPECT_EQ(MsgpackHelper::open(&nil).get().type, msgpack::type::NIL);

    // 0x93 opens a three-element array of 1, the one-byte string "x" (0xA1 then 'x') and true
    // (0xC3); the 0xFF after it lies past the end of the array and is ignored.
    Bytes array{0x93, 0x01, 0xA1, 'x', 0xC3, 0xFF};
    msgpack::object_handle document = MsgpackHelper::open(&array);
    ASSERT_EQ(document.get().type, msgpack::type::ARRAY);
    EXPECT_EQ(document.get().via.array.size, 3u);
    // toString renders the object without spaces and with strings in double quotes.
    EXPECT_EQ(MsgpackHelper::toString(document.get()), "[1,\"x\",true]");
}

TEST(MsgpackHelperOpen, ErrorKindsForCutMalformedAndOversizedInput) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "insufficient bytes"},
        {"string cut short", {0xA5, 'a', 'b'}, "insufficient bytes"},
        {"never-used byte", {0xC1}, "parse error"},
        {"array declaring 2^32-1 elements", {0xDD, 0xFF, 0xFF, 0xFF, 0xFF}, "insufficient bytes"},
        {"map declaring 2^32-1 pairs", {0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "insufficient bytes"},
        {"bin declaring 4 GiB", {0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "insufficient bytes"},
        {"map with more pairs than bytes", {0x83, 0x01, 0x02, 0x03, 0x04, 0x05}, "insufficient bytes"},
        {"nesting beyond the depth limit", nested(MsgpackHelper::maxDepth + 10), "depth size overflow"},
    };
    // Each message must match exactly. The cases that declare up to 2^32-1 elements, pairs or
    // bytes expect the same "insufficient bytes" as plain truncated input, so a declared size
    // larger than the data left must end as truncation rather than as an attempt to hold that many
    // items.
    for (const Case& c : cases)
        EXPECT_EQ(unpackError(c.bytes), c.error) << c.what;

    // maxDepth - 1 levels plus the inner integer unpack, while maxDepth + 10 above fails; the
    // outcome at exactly maxDepth is not pinned down.
    EXPECT_EQ(unpackError(nested(MsgpackHelper::maxDepth - 1)), "") << "nesting within the limit";
}

TEST(MsgpackHelperOpen, NestedHeadersCannotAddUpToHugeReservations) {
    // 13,000 nested array headers, each declaring 65,535 elements: unchecked, the unpacker would reserve
    // room for every declared element of every level before noticing the input ends.
    Bytes bytes;
    // Each pass appends 0xDD and the big-endian 32-bit count 0x0000FFFF, so the input is 65,000
    // bytes of headers with no elements at all, while the declared counts sum to 13,000 × 65,535 =
    // 851,955,000 elements.
    for (int i = 0; i < 13000; ++i)
        bytes.insert(bytes.end(), {0xDD, 0x00, 0x00, 0xFF, 0xFF});
    // The expected outcome is the ordinary truncation error.
    EXPECT_EQ(unpackError(bytes), "insufficient bytes");
}

TEST(MsgpackHelperOpen, StreamReadsOneBufferOnly) {
    // A one-pair map: the key "k" (0xA1 then 'k') with the value 1.
    std::istringstream small(std::string("\x81\xA1k\x01", 4));
    // The cast selects the istream overload of open rather than the byte-vector one.
    msgpack::object_handle document = MsgpackHelper::open(static_cast<std::istream*>(&small));
    EXPECT_EQ(document.get().type, msgpack::type::MAP);

    // One map holding a bin of 69,990 bytes: 70,000 bytes in all, more than one read.
    std::string big("\x81\xA1k\xC6\x00\x01\x11\x66", 8);
    // The explicit length 8 keeps the embedded 0x00 in the header. 0xC6 with 0x00011166 declares
    // 69,990 bin bytes, and the 'z' padding to 70,000 bytes covers the 8 header bytes plus all of
    // them.
    big.resize(70000, 'z');
    std::istringstream stream(big);
    ::testing::internal::CaptureStderr();
    document = MsgpackHelper::open(static_cast<std::istream*>(&stream));
    std::string err = ::testing::internal::GetCapturedStderr();
    // The object spans more than one read, so the result is a nil handle even though the stream
    // holds the whole object.
    EXPECT_EQ(document.get().type, msgpack::type::NIL);
    EXPECT_NE(err.find("[ ERROR ] unable to unpack msgpack file"), std::string::npos) << err;

    std::istringstream malformed(std::string("\xC1", 1));
    // A malformed byte still throws parse_error through the stream overload; only the incomplete
    // first buffer turns into the logged nil result.
    EXPECT_THROW(MsgpackHelper::open(static_cast<std::istream*>(&malformed)), msgpack::parse_error);
}

TEST(MsgpackHelperFindKey, ByNameMatchesOnlyStringKeysByteForByte) {
    // {bin "name": 1, "Name": 2, "name": 3, "name": 4, "": 5}
    Bytes bytes{0x85, 0xC4, 4, 'n', 'a', 'm', 'e', 0x01, 0xA4, 'N', 'a', 'm', 'e', 0x02,
                0xA4, 'n', 'a', 'm', 'e', 0x03, 0xA4, 'n', 'a', 'm', 'e', 0x04, 0xA0, 0x05};
    msgpack::object_handle document = MsgpackHelper::open(&bytes);
    // The document is a five-pair map (0x85), so via.map is read without a type check.
    const msgpack::object_map& map = document.get().via.map;

    // The bin key of the same bytes and the key "Name", which differs in case, are both skipped.
    ASSERT_NE(MsgpackHelper::findKey(map, std::string("name")), nullptr);
    // Two string keys spell "name" (values 3 and 4); findKey returns the first match in map order,
    // so the result is 3.
    EXPECT_EQ(MsgpackHelper::findKey(map, std::string("name"))->val.as<int>(), 3);
    // The empty string key (0xA0) is matched like any other name, not treated as absent.
    EXPECT_EQ(MsgpackHelper::findKey(map, std::string(""))->val.as<int>(), 5);
    // Neither a prefix nor a longer name matches, so the lengths must be equal as well as the
    // bytes.
    EXPECT_EQ(MsgpackHelper::findKey(map, std::string("nam")), nullptr);
    EXPECT_EQ(MsgpackHelper::findKey(map, std::string("names")), nullptr);

    // A map whose only "name" key is binary has no such key.
    Bytes binaryOnly{0x81, 0xC4, 4, 'n', 'a', 'm', 'e', 0x01};
    msgpack::object_handle other = MsgpackHelper::open(&binaryOnly);
    // With only a bin key spelling "name", the lookup finds nothing and returns nullptr.
    EXPECT_EQ(MsgpackHelper::findKey(other.get().via.map, std::string("name")), nullptr);
}

TEST(MsgpackHelperFindKey, ByNumberMatchesOnlyPositiveIntegersOnAll64Bits) {
    // {-7: 0, 7.0: 1, 0x100000007: 2, 7: 3, 7: 4, "7": 5}
    Bytes bytes{0x86, 0xF9, 0x00,
                0xCB, 0x40, 0x1C, 0, 0, 0, 0, 0, 0, 0x01,
                0xCF, 0, 0, 0, 0x01, 0, 0, 0, 0x07, 0x02,
                0x07, 0x03,
                0x07, 0x04,
                0xA1, '7', 0x05};
    // The keys are -7 (negative fixint 0xF9), 7.0 as a double (0xCB), the 64-bit 0x100000007
    // (0xCF), 7 twice and the string "7"; only the two positive integer 7 keys can answer a lookup
    // of 7.
    msgpack::object_handle document = MsgpackHelper::open(&bytes);
    const msgpack::object_map& map = document.get().via.map;

    ASSERT_NE(MsgpackHelper::findKey(map, 7ULL), nullptr);
    // The first of the two 7 keys wins, giving 3.
    EXPECT_EQ(MsgpackHelper::findKey(map, 7ULL)->val.as<int>(), 3);
    // 0x100000007 shares its low 32 bits with 7, yet the lookups of 7 and of 0x100000007 find
    // different keys, so all 64 bits are compared.
    EXPECT_EQ(MsgpackHelper::findKey(map, 0x100000007ULL)->val.as<int>(), 2);
    // A number that matches no key returns nullptr.
    EXPECT_EQ(MsgpackHelper::findKey(map, 8ULL), nullptr);
}
