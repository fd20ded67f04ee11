#pragma once

// MessagePack values written back to back (a measurement file is a sequence of blocks) parsed in one go with
// msgpack-cxx, and what the readers need of a parsed value: its kind, items by index with a range check, and
// conversions that refuse what does not fit. Failures are the error classes of the own MessagePack model.

#include "MsgPack.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <msgpack.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

class TVKX_QMsgPack {
public:
    // Deepest nesting of arrays and maps accepted.
    static constexpr int MaxDepth = TMsgPackObject::MaxDepth;

    TVKX_QMsgPack();
    ~TVKX_QMsgPack();
    TVKX_QMsgPack(const TVKX_QMsgPack&) = delete;
    TVKX_QMsgPack& operator=(const TVKX_QMsgPack&) = delete;

    // Reads all bytes from the stream's position to its end and parses them.
    void LoadFromStream(QIODevice& stream);
    // Parses every value of the bytes, dropping what was parsed before. A last value that the bytes end
    // inside is left out (Truncated() tells, and a warning is logged); the values before it are kept. A byte
    // that starts no value (EInvalidOperation) or nesting deeper than MaxDepth (EParserError) throws, keeping
    // the values before it. Elements are counted against the bytes, so no header can make the parser reserve
    // more than the input could fill.
    void Parse(const QByteArray& bytes);

    // The values in buffer order; they stay valid as long as this object lives and parses nothing else.
    const std::vector<msgpack::object>& Values() const { return m_values; }
    // The buffer as one value: the only value itself, or an array of all values (nil for no value).
    const msgpack::object& Root() const { return m_root; }
    bool Truncated() const { return m_truncated; }

private:
    QByteArray m_bytes; // the parsed values refer to its texts and byte strings
    std::unique_ptr<msgpack::zone> m_zone;
    std::vector<msgpack::object> m_values;
    msgpack::object m_root;
    bool m_truncated = false;
};

// The values of a buffer one at a time, for files of many values, without keeping them all: Scan() checks
// every value as Parse() does (with the same failures and the same handling of a last value the bytes end
// inside); Next() then gives the values in order. Each value is built in storage that the next one reuses.
class TVKX_QMsgPackSequence {
public:
    // Sees a value while it is checked (the value is valid during the call); false: no more values wanted.
    using Visit = std::function<bool(const msgpack::object&)>;

    TVKX_QMsgPackSequence();
    ~TVKX_QMsgPackSequence();
    TVKX_QMsgPackSequence(const TVKX_QMsgPackSequence&) = delete;
    TVKX_QMsgPackSequence& operator=(const TVKX_QMsgPackSequence&) = delete;

    void Scan(const QByteArray& bytes, const Visit& visit = {});
    // Complete values found by the last Scan().
    std::size_t Count() const { return m_count; }
    bool Truncated() const { return m_truncated; }
    // The next of the Count() values; valid until the next call of Next() or Scan(). EListError after the
    // last.
    const msgpack::object& Next();

private:
    struct Builder;
    // The value at the offset, which moves past it; null when it is incomplete or breaks the limits.
    const msgpack::object* build(std::size_t& offset);

    QByteArray m_bytes; // the built values refer to its texts and byte strings
    std::size_t m_count = 0;
    std::size_t m_next = 0;  // where Next() reads
    std::size_t m_taken = 0; // values Next() gave
    bool m_truncated = false;
    std::unique_ptr<Builder> m_builder;
};

// What the readers take of a parsed value. Integers are signed 64-bit (larger unsigned ones wrap).
namespace MsgNode {

inline bool isInteger(const msgpack::object& o) {
    return o.type == msgpack::type::POSITIVE_INTEGER || o.type == msgpack::type::NEGATIVE_INTEGER;
}
inline bool isFloat(const msgpack::object& o) {
    return o.type == msgpack::type::FLOAT32 || o.type == msgpack::type::FLOAT64;
}
inline bool isArray(const msgpack::object& o) {
    return o.type == msgpack::type::ARRAY;
}
inline bool isMap(const msgpack::object& o) {
    return o.type == msgpack::type::MAP;
}
// Items of an array or entries of a map; 0 for any other value.
std::uint32_t count(const msgpack::object& o);
// Item index of an array; EListError when there is no such item (or the value is no array).
const msgpack::object& item(const msgpack::object& o, std::int64_t index);
// Integer; a float truncated towards zero, a Boolean 0 or 1. EInvalidCast for anything else and for floats
// outside the 64-bit range.
std::int64_t asInteger(const msgpack::object& o);
// Number as a double (integers and floats). EInvalidCast otherwise.
double asDouble(const msgpack::object& o);
// Boolean; an integer is true when not 0. EInvalidCast otherwise.
bool asBoolean(const msgpack::object& o);
// Text: texts and byte strings as UTF-8, numbers in decimal, Booleans "True"/"False", nil empty. EInvalidCast
// for arrays, maps and extensions.
QString asString(const msgpack::object& o);
// Byte string: the bytes of a byte string or text, nil empty. EInvalidCast otherwise.
QByteArray asBytes(const msgpack::object& o);
// A plain value: null for nil, bool, qlonglong, double, QString for text, QByteArray for bytes. EInvalidCast
// for arrays, maps and extensions.
QVariant asVariant(const msgpack::object& o);
// The value under the integer key in a map, null when the map has none (or the value is no map).
const msgpack::object* find(const msgpack::object& map, std::int64_t key);

} // namespace MsgNode
