#pragma once

// The program's own MessagePack model: a reference-counted tree of values with a writer whose bytes are fixed
// to the last byte (integer widths, map entries in the order of the map's buckets) and a bounded reader.
// The measurement-text file is written with it; everything else reads MessagePack with msgpack-cxx.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

enum TMsgPackType : std::uint8_t {
    mptNil = 0,
    mptBoolean = 1,
    mptInteger = 2, // signed 64-bit
    mptFloat = 3,   // IEEE 754 single
    mptDouble = 4,  // IEEE 754 double
    mptString = 5,  // text
    mptBytes = 6,   // byte string
    mptArray = 7,
    mptMap = 8,
};

class TMsgPackObject;
class TMsgPackArray;
class TMsgPackMap;
using IMsgPackObject = std::shared_ptr<TMsgPackObject>;

// Failures of the model, by kind; what() is the text the user or the log sees.
class EMsgPackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A conversion between incompatible types ("Invalid cast").
class EInvalidCast : public EMsgPackError {
public:
    EInvalidCast() : EMsgPackError("Invalid cast") {}
};
// Reading into a value that is not nil, or an unknown prefix byte.
class EInvalidOperation : public EMsgPackError {
public:
    using EMsgPackError::EMsgPackError;
};
// A map key that is neither text nor bytes, or nesting deeper than the reader accepts.
class EParserError : public EMsgPackError {
public:
    using EMsgPackError::EMsgPackError;
};
// Input that ends inside a value.
class EReadError : public EMsgPackError {
public:
    using EMsgPackError::EMsgPackError;
};
// An array index out of range.
class EListError : public EMsgPackError {
public:
    using EMsgPackError::EMsgPackError;
};

// Items of an array value, in index order.
class TMsgPackArray {
public:
    // Appends the item (a null reference is stored as nil) and returns its index.
    int Add(IMsgPackObject item);
    IMsgPackObject Get(int index) const;
    // Replaces the item at index.
    void Put(int index, IMsgPackObject item);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    void check(int index) const;
    std::vector<IMsgPackObject> FItems;
};

struct TMsgPackMapIterator {
    int FCursor = -1;
    IMsgPackObject Key;
    IMsgPackObject Value;
};

// Entries of a map value in an open-addressing hash table with linear probing. Iteration, and so the written
// order, is the order of the buckets: 32 buckets at the first insertion, doubled before an insertion finds
// two thirds of them in use.
class TMsgPackMap {
public:
    void Put(const QString& key, IMsgPackObject value);
    IMsgPackObject Get(const QString& key) const;
    void Delete(const QString& key);
    // With a key of any type; a null value is stored as nil. Get returns null for a missing key.
    void PutEx(IMsgPackObject key, IMsgPackObject value);
    IMsgPackObject GetEx(const IMsgPackObject& key) const;
    void DeleteEx(const IMsgPackObject& key);
    void Clear();
    int Count() const { return FCount; }
    int Capacity() const { return static_cast<int>(FBuckets.size()); }
    void IteratorInit(TMsgPackMapIterator& iterator) const;
    bool IteratorAdvance(TMsgPackMapIterator& iterator) const;

private:
    struct Bucket {
        IMsgPackObject Key;
        IMsgPackObject Value; // null: never used; the deleted marker: free again
    };
    int find(const TMsgPackObject& key) const;
    void insert(IMsgPackObject key, IMsgPackObject value);
    void grow();
    int FCount = 0;
    std::vector<Bucket> FBuckets;
};

class TMsgPackObject {
public:
    // Deepest nesting of arrays and maps the reader accepts.
    static constexpr int MaxDepth = 128;

    static IMsgPackObject Create(); // nil
    static IMsgPackObject Create(bool value);
    static IMsgPackObject Create(std::int64_t value);
    static IMsgPackObject Create(int value) { return Create(std::int64_t(value)); }
    static IMsgPackObject Create(float value);
    static IMsgPackObject Create(double value);
    static IMsgPackObject Create(const QString& value);
    static IMsgPackObject Create(const char* utf8) { return Create(QString::fromUtf8(utf8)); }
    static IMsgPackObject Create(const QByteArray& value);
    // The zero value of a type; arrays and maps get a new empty container.
    static IMsgPackObject Create(TMsgPackType type);
    // One value read from the start of the bytes (bytes behind it are left alone); consumed, when given, is
    // set to the bytes it took.
    static IMsgPackObject Parse(QByteArrayView bytes, qsizetype* consumed = nullptr);
    // One value read from the stream's position; the stream is left behind the value.
    static IMsgPackObject Parse(QIODevice& stream);

    TMsgPackObject();
    ~TMsgPackObject();
    TMsgPackObject(const TMsgPackObject&) = delete;
    TMsgPackObject& operator=(const TMsgPackObject&) = delete;

    TMsgPackType GetObjectType() const { return FType; }
    TMsgPackType ObjectType() const { return FType; }

    // Conversions; one that the value's type does not offer throws EInvalidCast.
    bool AsNil() const { return FType == mptNil; }
    bool AsBoolean() const;
    std::int64_t AsInteger() const;
    double AsDouble() const;
    float AsFloat() const;
    QByteArray AsBytes() const;
    QString AsString() const;
    // The own container (null for nil).
    TMsgPackArray* AsArray() const;
    TMsgPackMap* AsMap() const;

    bool Equals(const TMsgPackObject& other) const;
    bool Equals(const IMsgPackObject& other) const { return other && Equals(*other); }
    std::uint32_t HashCode() const;
    // A deep copy; map keys are shared.
    IMsgPackObject Clone() const;

    QByteArray AsMsgPack() const;
    void Write(QIODevice& stream) const;
    // Reads one value from the stream's position into this value, which must be nil.
    void Read(QIODevice& stream);
    // Reads one value from the start of the bytes into this value, which must be nil; returns the bytes
    // taken.
    qsizetype Read(QByteArrayView bytes);

private:
    friend class MsgPackReader;
    void writeTo(QByteArray& out) const;

    TMsgPackType FType = mptNil;
    union {
        bool b;
        std::int64_t i;
        float f;
        double d;
    } FVariant{};
    QByteArray FBytes;
    QString FString;
    std::unique_ptr<TMsgPackArray> FArray;
    std::unique_ptr<TMsgPackMap> FMap;
};
