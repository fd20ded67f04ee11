/*
 * Holds MessagePack values as shared, typed objects and converts them to and from bytes. A
 * TMsgPackObject keeps a type tag together with a scalar union, text, bytes, or an owned array or
 * map. Arrays keep their items in a vector, and maps keep key/value pairs in an open-addressed
 * hash table with linear probing, where one shared marker object stands for deleted entries.
 * MsgPackReader walks the input once, recursing into children up to a depth limit and building the
 * containers as it goes. writeTo emits the shortest fitting header for each value. Read fills only
 * a nil object and leaves it nil when parsing fails.
 */
#include "MsgPack.h"

#include <QIODevice>

#include <bit>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Stands in for the value of a bucket whose entry was deleted.
const IMsgPackObject& deletedMarker() {
    // A single nil object shared by the whole program; deleted buckets point at it, so a bucket
    // counts as deleted when it holds this very object, not when its contents compare equal.
    static const IMsgPackObject marker = TMsgPackObject::Create();
    return marker;
}

// Turns a null value into a fresh nil object, so arrays and maps never store null and every stored
// item can be dereferenced.
IMsgPackObject orNil(IMsgPackObject value) {
    return value ? std::move(value) : TMsgPackObject::Create();
}

// One FNV-1a step: XOR the unit into the hash, then multiply by the 32-bit FNV prime, wrapping
// modulo 2^32.
std::uint32_t fnv1a(std::uint32_t h, std::uint32_t unit) {
    return (h ^ unit) * 16777619u;
}

// Folds 64 bits into 32 by XORing the two halves; 0x0000000100000002 gives 3.
std::uint32_t foldedHash(std::uint64_t bits) {
    return std::uint32_t(bits) ^ std::uint32_t(bits >> 32);
}

// Appends the low bytes of value, most significant first; with bytes 2 and value 258 it appends
// 0x01 0x02.
void putBigEndian(QByteArray& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

void putHeader(QByteArray& out, std::uint8_t prefix, std::uint64_t value, int bytes) {
    out.append(char(prefix));
    putBigEndian(out, value, bytes);
}

// The prefixes of a length or count: the fixed form (prefix + n, below fixedLimit; none when fixedLimit is
// 0), then those with 1 (none when 0), 2 and 4 length bytes.
struct LengthPrefixes {
    std::uint8_t fixed;
    std::uint64_t fixedLimit;
    std::uint8_t one;
    std::uint8_t two;
    std::uint8_t four;
};
// Text lengths below 32 fit in the prefix itself, so a 5-byte string starts with 0xa5 and a
// 40-byte one with 0xd9 0x28.
constexpr LengthPrefixes kText{0xa0, 32, 0xd9, 0xda, 0xdb};
// Binary has no fixed form, so even an empty value gets the header 0xc4 0x00.
constexpr LengthPrefixes kBytes{0, 0, 0xc4, 0xc5, 0xc6};
// Arrays and maps have no 1-byte count form, so 20 items are announced as 0xdc 0x00 0x14.
constexpr LengthPrefixes kArray{0x90, 16, 0, 0xdc, 0xdd};
constexpr LengthPrefixes kMap{0x80, 16, 0, 0xde, 0xdf};

// Tries the forms in the order fixed, 1-byte, 2-byte, 4-byte and takes the first that fits;
// lengths above 65535 get the 4-byte header.
void putLength(QByteArray& out, const LengthPrefixes& p, std::uint64_t n) {
    if (n < p.fixedLimit)
        out.append(char(p.fixed + n));
    else if (p.one && n < 256)
        putHeader(out, p.one, n, 1);
    else if (n <= 65535)
        putHeader(out, p.two, n, 2);
    else
        putHeader(out, p.four, n, 4);
}

// Chooses the shortest encoding: 200 becomes 0xcc 0xc8, -5 the single byte 0xfb, -100 becomes 0xd0
// 0x9c, and -40000 takes 0xd2 with four bytes. Non-negative ranges are tested before negative
// ones, so each negative test only sees values the earlier tests left over.
void writeInteger(QByteArray& out, std::int64_t v) {
    const auto u = std::uint64_t(v);
    if (v >= 0 && v <= 127)
        out.append(char(v));
    else if (v >= -32 && v < 0)
        out.append(char(u & 0xff));
    else if (v >= 128 && v <= 255)
        putHeader(out, 0xcc, u, 1);
    else if (v >= 256 && v <= 65535)
        putHeader(out, 0xcd, u, 2);
    else if (v >= 65536 && v <= 4294967295LL)
        putHeader(out, 0xce, u, 4);
    else if (v >= -128 && v < 0)
        putHeader(out, 0xd0, u, 1);
    else if (v >= -32768 && v < 0)
        putHeader(out, 0xd1, u, 2);
    else if (v >= -2147483648LL && v < 0)
        putHeader(out, 0xd2, u, 4);
    else
        putHeader(out, 0xd3, u, 8); // also every value from 2^32 up: 0xcf is never written
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Array

int TMsgPackArray::Add(IMsgPackObject item) {
    // A null item is stored as a nil object; the returned index is the position of the new last
    // item.
    FItems.push_back(orNil(std::move(item)));
    return Count() - 1;
}

// Valid indexes run from 0 to Count() - 1; any other index throws EListError naming it, before any
// element is touched.
void TMsgPackArray::check(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

IMsgPackObject TMsgPackArray::Get(int index) const {
    check(index);
    return FItems[std::size_t(index)];
}

void TMsgPackArray::Put(int index, IMsgPackObject item) {
    check(index);
    FItems[std::size_t(index)] = orNil(std::move(item));
}

void TMsgPackArray::Delete(int index) {
    check(index);
    // Later items move down one place, so each of their indexes drops by one.
    FItems.erase(FItems.begin() + index);
}

// ---------------------------------------------------------------------------------------------------------
// Map

int TMsgPackMap::find(const TMsgPackObject& key) const {
    // Probes linearly from the key's home bucket. The capacity is a power of two, so masking the
    // hash both picks the bucket and wraps the probe. Returns the bucket index, or -1 when the
    // table is empty or the probe reaches a never-used bucket.
    const std::size_t capacity = FBuckets.size();
    if (capacity == 0)
        return -1;
    const std::size_t mask = capacity - 1;
    std::size_t b = key.HashCode() & mask;
    // At most one round: deleted buckets may have taken every never-used one.
    for (std::size_t step = 0; step < capacity; ++step, b = (b + 1) & mask) {
        const Bucket& bucket = FBuckets[b];
        if (!bucket.Value)
            return -1;
        // A deleted bucket holds the marker with a null key, so the marker test must come before
        // Equals; deleted buckets are passed over without ending the probe.
        if (bucket.Value != deletedMarker() && bucket.Key->Equals(key))
            return int(b);
    }
    return -1;
}

void TMsgPackMap::insert(IMsgPackObject key, IMsgPackObject value) {
    // An equal key already present keeps its bucket and its stored key object; only the value is
    // replaced, and the count stays the same.
    const int present = find(*key);
    if (present >= 0) {
        FBuckets[std::size_t(present)].Value = std::move(value);
        return;
    }
    // Needs a non-empty table whose size is a power of two, which PutEx and grow provide; the new
    // entry takes the first deleted or never-used bucket on its probe path.
    const std::size_t mask = FBuckets.size() - 1;
    std::size_t b = key->HashCode() & mask;
    while (FBuckets[b].Value && FBuckets[b].Value != deletedMarker())
        b = (b + 1) & mask; // ends: fewer than two thirds of the buckets hold entries
    FBuckets[b] = {std::move(key), std::move(value)};
    ++FCount;
}

void TMsgPackMap::grow() {
    // The first table has 32 buckets and each growth doubles it, so the size stays a power of two.
    // Live entries are re-inserted at their new home buckets and deleted markers are dropped, and
    // insert counts FCount up again from zero.
    std::vector<Bucket> old(FBuckets.empty() ? 32 : FBuckets.size() * 2);
    old.swap(FBuckets);
    FCount = 0;
    for (Bucket& bucket : old)
        if (bucket.Value && bucket.Value != deletedMarker())
            insert(std::move(bucket.Key), std::move(bucket.Value));
}

void TMsgPackMap::PutEx(IMsgPackObject key, IMsgPackObject value) {
    // Grows before the table reaches two thirds full: with 32 buckets the limit is (32 / 3) * 2 =
    // 20 entries, with 64 it is 42, and an empty table grows to 32 on the first put. Deleted
    // buckets do not count toward the limit.
    if (FCount >= (Capacity() / 3) * 2)
        grow();
    insert(orNil(std::move(key)), orNil(std::move(value)));
}

IMsgPackObject TMsgPackMap::GetEx(const IMsgPackObject& key) const {
    // A null key is never found. The result is null for an absent key, while a stored nil comes
    // back as an object.
    const int b = key ? find(*key) : -1;
    return b >= 0 ? FBuckets[std::size_t(b)].Value : nullptr;
}

void TMsgPackMap::DeleteEx(const IMsgPackObject& key) {
    const int b = key ? find(*key) : -1;
    if (b < 0)
        return;
    // Leaves the marker rather than emptying the bucket, so probes for keys stored further along
    // the same chain still pass through it; a later insert can reuse the bucket.
    FBuckets[std::size_t(b)] = {nullptr, deletedMarker()};
    --FCount;
}

// Wraps the text in a string object and takes the object-keyed path.
void TMsgPackMap::Put(const QString& key, IMsgPackObject value) {
    PutEx(TMsgPackObject::Create(key), std::move(value));
}

IMsgPackObject TMsgPackMap::Get(const QString& key) const {
    return GetEx(TMsgPackObject::Create(key));
}

void TMsgPackMap::Delete(const QString& key) {
    DeleteEx(TMsgPackObject::Create(key));
}

// Drops every bucket; the next put starts again with 32.
void TMsgPackMap::Clear() {
    FBuckets.clear();
    FCount = 0;
}

void TMsgPackMap::IteratorInit(TMsgPackMapIterator& iterator) const {
    iterator = {};
}

// Visits buckets in index order and skips never-used and deleted ones, so entries come out in
// bucket order rather than insertion order. At the end the cursor is held at the capacity and Key
// and Value are cleared, so further calls keep returning false.
bool TMsgPackMap::IteratorAdvance(TMsgPackMapIterator& iterator) const {
    while (++iterator.FCursor < Capacity()) {
        const Bucket& bucket = FBuckets[std::size_t(iterator.FCursor)];
        if (bucket.Value && bucket.Value != deletedMarker()) {
            iterator.Key = bucket.Key;
            iterator.Value = bucket.Value;
            return true;
        }
    }
    iterator.FCursor = Capacity();
    iterator.Key.reset();
    iterator.Value.reset();
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

class MsgPackReader {
public:
    explicit MsgPackReader(QByteArrayView bytes) : m_data(bytes) {}
    qsizetype position() const { return m_pos; }

    // Dispatches on the prefix byte. The single-byte ranges are tested first: 0x00 to 0x7f and
    // 0xe0 to 0xff are the integer itself, and the low bits of 0x80 to 0xbf carry a small map
    // count, array count or text length. All other prefixes go through the switch. For example,
    // byte 0xfb yields the integer -5 and 0x93 starts an array of three items.
    void read(TMsgPackObject& target, int depth) {
        const std::uint8_t prefix = byte();
        if (prefix <= 0x7f)
            return setInteger(target, prefix);
        if (prefix >= 0xe0)
            return setInteger(target, std::int8_t(prefix));
        if (prefix <= 0x8f)
            return readMap(target, prefix & 0x0f, depth);
        if (prefix <= 0x9f)
            return readArray(target, prefix & 0x0f, depth);
        if (prefix <= 0xbf)
            return readText(target, prefix & 0x1f);
        switch (prefix) {
        case 0xc0:
            target.FType = mptNil;
            return;
        case 0xc2:
        case 0xc3:
            target.FType = mptBoolean;
            target.FVariant.b = prefix == 0xc3;
            return;
        case 0xc4:
            return readBytes(target, number(1));
        case 0xc5:
            return readBytes(target, number(2));
        case 0xc6:
            return readBytes(target, number(4));
        case 0xca:
            target.FType = mptFloat;
            // The big-endian bits are reinterpreted as IEEE values, not converted numerically.
            target.FVariant.f = std::bit_cast<float>(std::uint32_t(number(4)));
            return;
        case 0xcb:
            target.FType = mptDouble;
            target.FVariant.d = std::bit_cast<double>(number(8));
            return;
        case 0xcc:
            return setInteger(target, std::int64_t(number(1)));
        case 0xcd:
            return setInteger(target, std::int64_t(number(2)));
        case 0xce:
            return setInteger(target, std::int64_t(number(4)));
        case 0xcf:
            return setInteger(target, std::int64_t(number(8))); // above 2^63 - 1 wraps to negative
        case 0xd0:
            // Signed forms narrow the bits to their width before widening, so 0xd0 0xff gives -1
            // rather than 255.
            return setInteger(target, std::int8_t(number(1)));
        case 0xd1:
            return setInteger(target, std::int16_t(number(2)));
        case 0xd2:
            return setInteger(target, std::int32_t(number(4)));
        case 0xd3:
            return setInteger(target, std::int64_t(number(8)));
        case 0xd9:
            return readText(target, number(1));
        case 0xda:
            return readText(target, number(2));
        case 0xdb:
            return readText(target, number(4));
        case 0xdc:
            return readArray(target, number(2), depth);
        case 0xdd:
            return readArray(target, number(4), depth);
        case 0xde:
            return readMap(target, number(2), depth);
        case 0xdf:
            return readMap(target, number(4), depth);
        // Prefixes without a case (0xc1, 0xc7 to 0xc9 and 0xd4 to 0xd8) throw, and the message
        // gives the byte in hex.
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "Unknown prefix \\x%.2X", prefix);
            throw EInvalidOperation(text);
        }
        }
    }

private:
    [[noreturn]] static void streamReadError() { throw EReadError("Stream read error"); }

    // Reading past the end throws EReadError; the position advances only when a byte is returned.
    std::uint8_t byte() {
        if (m_pos >= m_data.size())
            streamReadError();
        return std::uint8_t(m_data[m_pos++]);
    }

    // Reads big-endian, so 0x01 0x02 gives 258. The length test comes first, so a short input
    // throws before anything is consumed.
    std::uint64_t number(int bytes) {
        if (m_data.size() - m_pos < bytes)
            streamReadError();
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | std::uint8_t(m_data[m_pos++]);
        return v;
    }

    // The announced bytes, or the end-of-data error naming what was announced and what was there.
    QByteArrayView take(std::uint64_t n, const char* what) {
        // n comes from the input and can reach 2^32 - 1, so the test is made in unsigned 64 bits.
        // On failure the position moves to the end before the throw.
        const qsizetype got = m_data.size() - m_pos;
        if (std::uint64_t(got) < n) {
            m_pos = m_data.size();
            char text[96];
            std::snprintf(text, sizeof text, "Unexpected end of %s expected %llu bytes but got %lld", what,
                          static_cast<unsigned long long>(n), static_cast<long long>(got));
            throw EReadError(text);
        }
        const QByteArrayView part = m_data.sliced(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return part;
    }

    static void setInteger(TMsgPackObject& target, std::int64_t v) {
        target.FType = mptInteger;
        target.FVariant.i = v;
    }

    void readText(TMsgPackObject& target, std::uint64_t n) {
        const QByteArrayView bytes = take(n, "string");
        target.FType = mptString;
        target.FString = QString::fromUtf8(bytes);
    }

    void readBytes(TMsgPackObject& target, std::uint64_t n) {
        const QByteArrayView bytes = take(n, "binary");
        target.FType = mptBytes;
        target.FBytes = bytes.toByteArray();
    }

    // The top value is read at depth 0 and each container hands its own depth to its children, so
    // values lie at most MaxDepth levels below the top. A container at that level that has items
    // throws EParserError, which bounds the recursion however deeply the input nests.
    IMsgPackObject child(int depth) {
        if (depth >= TMsgPackObject::MaxDepth)
            throw EParserError("Nesting deeper than " + std::to_string(TMsgPackObject::MaxDepth) + " levels");
        auto item = TMsgPackObject::Create();
        read(*item, depth + 1);
        return item;
    }

    // Counts are not trusted for reservations: every item costs at least one input byte, so a count larger
    // than the input ends in the stream error after the input is used up.
    void readArray(TMsgPackObject& target, std::uint64_t count, int depth) {
        auto array = std::make_unique<TMsgPackArray>();
        for (std::uint64_t n = 0; n < count; ++n)
            array->Add(child(depth));
        target.FType = mptArray;
        target.FArray = std::move(array);
    }

    // Only text and binary keys are accepted. A repeated key overwrites the earlier value through
    // PutEx, so the map can end with fewer entries than count.
    void readMap(TMsgPackObject& target, std::uint64_t count, int depth) {
        auto map = std::make_unique<TMsgPackMap>();
        for (std::uint64_t n = 0; n < count; ++n) {
            IMsgPackObject key = child(depth);
            if (key->FType != mptString && key->FType != mptBytes)
                throw EParserError("Expected bytes or string for map key");
            map->PutEx(std::move(key), child(depth));
        }
        target.FType = mptMap;
        target.FMap = std::move(map);
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Values

TMsgPackObject::TMsgPackObject() = default;
TMsgPackObject::~TMsgPackObject() = default;

// Every value lives in a shared object; a default-constructed one is nil.
IMsgPackObject TMsgPackObject::Create() {
    return std::make_shared<TMsgPackObject>();
}

IMsgPackObject TMsgPackObject::Create(bool value) {
    auto o = Create();
    o->FType = mptBoolean;
    o->FVariant.b = value;
    return o;
}

IMsgPackObject TMsgPackObject::Create(std::int64_t value) {
    auto o = Create();
    o->FType = mptInteger;
    o->FVariant.i = value;
    return o;
}

IMsgPackObject TMsgPackObject::Create(float value) {
    auto o = Create();
    o->FType = mptFloat;
    o->FVariant.f = value;
    return o;
}

IMsgPackObject TMsgPackObject::Create(double value) {
    auto o = Create();
    o->FType = mptDouble;
    o->FVariant.d = value;
    return o;
}

IMsgPackObject TMsgPackObject::Create(const QString& value) {
    auto o = Create();
    o->FType = mptString;
    o->FString = value;
    return o;
}

IMsgPackObject TMsgPackObject::Create(const QByteArray& value) {
    auto o = Create();
    o->FType = mptBytes;
    o->FBytes = value;
    return o;
}

// Only array and map receive a container here; for every other type the value stays default until
// the caller sets it.
IMsgPackObject TMsgPackObject::Create(TMsgPackType type) {
    auto o = Create();
    o->FType = type;
    if (type == mptArray)
        o->FArray = std::make_unique<TMsgPackArray>();
    else if (type == mptMap)
        o->FMap = std::make_unique<TMsgPackMap>();
    return o;
}

// When given, consumed receives the number of bytes the value took; bytes after it are left
// unread.
IMsgPackObject TMsgPackObject::Parse(QByteArrayView bytes, qsizetype* consumed) {
    auto o = Create();
    const qsizetype used = o->Read(bytes);
    if (consumed)
        *consumed = used;
    return o;
}

IMsgPackObject TMsgPackObject::Parse(QIODevice& stream) {
    auto o = Create();
    o->Read(stream);
    return o;
}

// Text and binary cannot be read as booleans and throw EInvalidCast; a container counts as true
// when it is not empty.
bool TMsgPackObject::AsBoolean() const {
    switch (FType) {
    case mptNil:
        return false;
    case mptBoolean:
        return FVariant.b;
    case mptInteger:
        return FVariant.i != 0;
    case mptFloat:
        return FVariant.f != 0;
    case mptDouble:
        return FVariant.d != 0;
    case mptArray:
        return FArray->Count() != 0;
    case mptMap:
        return FMap->Count() != 0;
    default:
        throw EInvalidCast();
    }
}

std::int64_t TMsgPackObject::AsInteger() const {
    const auto truncated = [](double d) {
        // Truncated toward zero; a number no 64-bit integer holds (NaN, infinities, beyond ±2^63) is refused.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw EInvalidCast();
        return std::int64_t(d);
    };
    switch (FType) {
    case mptNil:
        return 0;
    case mptBoolean:
        return FVariant.b ? 1 : 0;
    case mptInteger:
        return FVariant.i;
    case mptFloat:
        return truncated(FVariant.f);
    case mptDouble:
        return truncated(FVariant.d);
    default:
        throw EInvalidCast();
    }
}

// Booleans, text, binary and containers throw EInvalidCast. Integers beyond 2^53 lose precision in
// the conversion to double.
double TMsgPackObject::AsDouble() const {
    switch (FType) {
    case mptNil:
        return 0;
    case mptInteger:
        return double(FVariant.i);
    case mptFloat:
        return FVariant.f;
    case mptDouble:
        return FVariant.d;
    default:
        throw EInvalidCast();
    }
}

// Clamps doubles beyond the float range to an infinity of the same sign instead of converting
// them, so 1e39 gives +infinity. NaN fails both tests and stays NaN.
float TMsgPackObject::AsFloat() const {
    const double d = AsDouble();
    constexpr double max = std::numeric_limits<float>::max();
    if (d > max)
        return std::numeric_limits<float>::infinity();
    if (d < -max)
        return -std::numeric_limits<float>::infinity();
    return float(d);
}

// Text is returned as its UTF-8 bytes, and nil gives an empty array.
QByteArray TMsgPackObject::AsBytes() const {
    switch (FType) {
    case mptNil:
        return {};
    case mptString:
        return FString.toUtf8();
    case mptBytes:
        return FBytes;
    default:
        throw EInvalidCast();
    }
}

QString TMsgPackObject::AsString() const {
    switch (FType) {
    case mptNil:
        return {};
    case mptString:
        return FString;
    case mptBytes:
        return QString::fromUtf8(FBytes);
    default:
        throw EInvalidCast();
    }
}

// Nil gives null rather than an error, and any other non-array type throws EInvalidCast. The
// returned pointer stays owned by this object.
TMsgPackArray* TMsgPackObject::AsArray() const {
    if (FType == mptNil)
        return nullptr;
    if (FType != mptArray)
        throw EInvalidCast();
    return FArray.get();
}

TMsgPackMap* TMsgPackObject::AsMap() const {
    if (FType == mptNil)
        return nullptr;
    if (FType != mptMap)
        throw EInvalidCast();
    return FMap.get();
}

// Text and binary compare across types by content, so a string equals bytes that hold its UTF-8
// encoding. Otherwise the types must match. Arrays compare item by item in order. Maps match when
// their counts agree and every key of this map is found in the other with an equal value.
bool TMsgPackObject::Equals(const TMsgPackObject& other) const {
    if (FType == mptString && other.FType == mptBytes)
        return FString == other.AsString();
    if (FType == mptBytes && other.FType == mptString)
        return FBytes == other.AsBytes();
    if (FType != other.FType)
        return false;
    switch (FType) {
    case mptNil:
        return true;
    case mptBoolean:
        return FVariant.b == other.FVariant.b;
    case mptInteger:
        return FVariant.i == other.FVariant.i;
    case mptFloat:
        return FVariant.f == other.FVariant.f;
    case mptDouble:
        return FVariant.d == other.FVariant.d;
    case mptString:
        return FString == other.FString;
    case mptBytes:
        return FBytes == other.FBytes;
    case mptArray: {
        if (FArray->Count() != other.FArray->Count())
            return false;
        for (int i = 0; i < FArray->Count(); ++i)
            if (!FArray->Get(i)->Equals(*other.FArray->Get(i)))
                return false;
        return true;
    }
    case mptMap: {
        if (FMap->Count() != other.FMap->Count())
            return false;
        TMsgPackMapIterator it;
        FMap->IteratorInit(it);
        while (FMap->IteratorAdvance(it)) {
            const IMsgPackObject theirs = other.FMap->GetEx(it.Key);
            if (!theirs || !it.Value->Equals(*theirs))
                return false;
        }
        return true;
    }
    }
    return false;
}

// Text hashes UTF-16 code units and binary hashes bytes, both with FNV-1a from the standard offset
// basis. Array and map hashes start from the count and XOR in each part, so the result does not
// depend on bucket order.
std::uint32_t TMsgPackObject::HashCode() const {
    switch (FType) {
    case mptNil:
        return 0;
    case mptBoolean:
        return FVariant.b ? 1 : 0;
    case mptInteger:
        return foldedHash(std::uint64_t(FVariant.i));
    case mptFloat:
        return std::bit_cast<std::uint32_t>(FVariant.f);
    case mptDouble:
        return foldedHash(std::bit_cast<std::uint64_t>(FVariant.d));
    case mptString: {
        std::uint32_t h = 2166136261u;
        for (const QChar unit : FString)
            h = fnv1a(h, unit.unicode());
        return h;
    }
    case mptBytes: {
        std::uint32_t h = 2166136261u;
        for (const char c : FBytes)
            h = fnv1a(h, std::uint8_t(c));
        return h;
    }
    case mptArray: {
        auto h = std::uint32_t(FArray->Count());
        for (int i = 0; i < FArray->Count(); ++i)
            h ^= FArray->Get(i)->HashCode();
        return h;
    }
    case mptMap: {
        auto h = std::uint32_t(FMap->Count());
        TMsgPackMapIterator it;
        FMap->IteratorInit(it);
        while (FMap->IteratorAdvance(it))
            h = it.Key->HashCode() ^ h ^ it.Value->HashCode();
        return h;
    }
    }
    return 0;
}

// Copies items and values deeply, but map keys go into the copy as the same key objects, not
// clones.
IMsgPackObject TMsgPackObject::Clone() const {
    auto o = Create(FType);
    o->FVariant = FVariant;
    o->FBytes = FBytes;
    o->FString = FString;
    if (FType == mptArray)
        for (int i = 0; i < FArray->Count(); ++i)
            o->FArray->Add(FArray->Get(i)->Clone());
    if (FType == mptMap) {
        TMsgPackMapIterator it;
        FMap->IteratorInit(it);
        while (FMap->IteratorAdvance(it))
            o->FMap->PutEx(it.Key, it.Value->Clone());
    }
    return o;
}

// Appends the encoding recursively. Map entries come out in bucket order, so two maps with equal
// content can encode their entries in different orders.
void TMsgPackObject::writeTo(QByteArray& out) const {
    switch (FType) {
    case mptNil:
        out.append(char(0xc0));
        return;
    case mptBoolean:
        out.append(char(FVariant.b ? 0xc3 : 0xc2));
        return;
    case mptInteger:
        writeInteger(out, FVariant.i);
        return;
    case mptFloat:
        putHeader(out, 0xca, std::bit_cast<std::uint32_t>(FVariant.f), 4);
        return;
    case mptDouble:
        putHeader(out, 0xcb, std::bit_cast<std::uint64_t>(FVariant.d), 8);
        return;
    case mptString: {
        // The length header counts UTF-8 bytes, not QString units.
        const QByteArray utf8 = FString.toUtf8();
        putLength(out, kText, std::uint64_t(utf8.size()));
        out.append(utf8);
        return;
    }
    case mptBytes: {
        putLength(out, kBytes, std::uint64_t(FBytes.size()));
        out.append(FBytes);
        return;
    }
    case mptArray: {
        putLength(out, kArray, std::uint64_t(FArray->Count()));
        for (int i = 0; i < FArray->Count(); ++i)
            FArray->Get(i)->writeTo(out);
        return;
    }
    case mptMap: {
        putLength(out, kMap, std::uint64_t(FMap->Count()));
        TMsgPackMapIterator it;
        FMap->IteratorInit(it);
        while (FMap->IteratorAdvance(it)) {
            it.Key->writeTo(out);
            it.Value->writeTo(out);
        }
        return;
    }
    }
}

QByteArray TMsgPackObject::AsMsgPack() const {
    QByteArray out;
    writeTo(out);
    return out;
}

void TMsgPackObject::Write(QIODevice& stream) const {
    const QByteArray bytes = AsMsgPack();
    // A short write throws EMsgPackError, and any bytes already written stay on the device.
    if (stream.write(bytes) != bytes.size())
        throw EMsgPackError("Stream write error");
}

// Only a nil object can be filled; otherwise EInvalidOperation is thrown. Returns the number of
// bytes the value took, and trailing bytes are ignored.
qsizetype TMsgPackObject::Read(QByteArrayView bytes) {
    if (FType != mptNil)
        throw EInvalidOperation("Can't read to a non nil object");
    // Read into a fresh value so that a failure leaves this one nil.
    TMsgPackObject value;
    MsgPackReader reader(bytes);
    reader.read(value, 0);
    // Fields are moved over only after the whole value has parsed.
    FType = value.FType;
    FVariant = value.FVariant;
    FBytes = std::move(value.FBytes);
    FString = std::move(value.FString);
    FArray = std::move(value.FArray);
    FMap = std::move(value.FMap);
    return reader.position();
}

void TMsgPackObject::Read(QIODevice& stream) {
    // Peeks at everything left without consuming it: for a sequential device only what is
    // available now, otherwise the rest up to the end. Then only the bytes the value used are
    // skipped, which leaves the stream just after the value; a parse error leaves the stream
    // position unchanged.
    const QByteArray rest =
        stream.peek(stream.isSequential() ? stream.bytesAvailable() : stream.size() - stream.pos());
    const qsizetype used = Read(QByteArrayView(rest));
    stream.skip(used);
}
