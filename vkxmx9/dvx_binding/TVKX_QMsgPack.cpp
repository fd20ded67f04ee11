/*
 * Parses a buffer of back-to-back MessagePack values with msgpack-cxx and converts parsed values
 * for the readers. TVKX_QMsgPack builds every value into one zone and keeps them in a vector;
 * TVKX_QMsgPackSequence checks every value in Scan() and rebuilds them one by one in Next(),
 * reusing a single zone. Both drive the same Budget visitor, which counts declared elements
 * against the bytes left and tracks nesting before the builder reserves room, and both hand a
 * failed walk to incomplete(). Texts and byte strings point into the kept QByteArray, so that copy
 * must outlive the values.
 */
#include "TVKX_QMsgPack.h"

#include <QIODevice>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// Builds one value in a single pass: refuses a value that declares more elements than the buffer has bytes
// left (every element takes at least one byte, so it can never be complete, and the builder would reserve
// room for all of them at its header) before any room is reserved, and nesting deeper than the limit, and
// tells how the walk ended.
class Budget : public msgpack::v2::detail::create_object_visitor {
public:
    // Short comes from insufficient_bytes or from an element count over budget, BadByte from
    // parse_error, TooDeep from enter().
    enum class Outcome { Complete, Short, BadByte, TooDeep };

    // msgpack's own limits stay at their defaults, so the depth and element checks below are the
    // ones that bite; built objects go into the caller's zone.
    Budget(msgpack::zone& zone, msgpack::unpack_reference_func reference)
        : create_object_visitor(reference, nullptr, msgpack::unpack_limit()) {
        set_zone(zone);
    }
    // Ready for the next value, which may take no more than the bytes left.
    void restart(std::size_t remaining) {
        // init() resets the builder's stack so one Budget can walk value after value; without
        // restart a failed walk's outcome would carry into the next.
        init();
        m_remaining = remaining;
        m_depth = 0;
        m_outcome = Outcome::Complete;
        m_errorOffset = 0;
    }

    bool start_array(std::uint32_t count) { return enter(count) && create_object_visitor::start_array(count); }
    bool start_map(std::uint32_t count) {
        // A map of count entries holds 2 * count elements; widening to size_t keeps the product
        // from overflowing, e.g. 0xFFFFFFFF entries with 10 bytes left asks for 8589934590 and is
        // refused as Short.
        return enter(2 * std::size_t(count)) && create_object_visitor::start_map(count);
    }
    bool end_array() { return leave() && create_object_visitor::end_array(); }
    bool end_map() { return leave() && create_object_visitor::end_map(); }
    // The error offset picks the byte that incomplete() prints.
    void parse_error(std::size_t /*parsed*/, std::size_t error) {
        m_outcome = Outcome::BadByte;
        m_errorOffset = error;
    }
    void insufficient_bytes(std::size_t /*parsed*/, std::size_t /*error*/) { m_outcome = Outcome::Short; }

    Outcome outcome() const { return m_outcome; }
    std::size_t errorOffset() const { return m_errorOffset; }

private:
    // Depth is tested before the byte budget, so a too-deep container reports TooDeep even when it
    // is also too large.
    bool enter(std::size_t elements) {
        if (++m_depth > TVKX_QMsgPack::MaxDepth) {
            m_outcome = Outcome::TooDeep;
            return false;
        }
        // The budget only shrinks by element counts: with 5 bytes left an array of 3 is allowed
        // and leaves 2 for anything declared inside it.
        if (elements > m_remaining) {
            m_outcome = Outcome::Short;
            return false;
        }
        m_remaining -= elements;
        return true;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    std::size_t m_remaining = 0;
    int m_depth = 0;
    Outcome m_outcome = Outcome::Complete;
    std::size_t m_errorOffset = 0;
};

// After a walk that did not complete: throws for a byte that starts no value and for nesting too deep; a value
// the bytes end inside is logged.
void incomplete(const Budget& budget, const char* data, std::size_t length, std::size_t offset, std::size_t kept) {
    // The offset is clamped to the last byte so the read stays in the buffer; a byte of value 7
    // prints as "Unknown prefix \x07".
    if (budget.outcome() == Budget::Outcome::BadByte)
        throw EInvalidOperation(
            QStringLiteral("Unknown prefix \\x%1")
                .arg(QString::number(quint8(data[std::min(budget.errorOffset(), length - 1)]), 16)
                         .toUpper()
                         .rightJustified(2, QLatin1Char('0')))
                .toStdString());
    if (budget.outcome() == Budget::Outcome::TooDeep)
        throw EParserError("Nesting too deep");
    // A value cut short only logs; the caller records the truncation and stops.
    qWarning().noquote() << QStringLiteral("MessagePack: the last %1 of %2 bytes end inside a value; "
                                           "%3 complete values kept")
                                .arg(length - offset)
                                .arg(length)
                                .arg(kept);
}

// Texts and byte strings stay in the kept buffer instead of being copied.
bool referToBuffer(msgpack::type::object_type, std::size_t, void*) {
    // Returning true makes msgpack-cxx point into the input instead of copying, which holds
    // because the caller keeps the bytes.
    return true;
}

} // namespace

TVKX_QMsgPack::TVKX_QMsgPack() = default;
TVKX_QMsgPack::~TVKX_QMsgPack() = default;

void TVKX_QMsgPack::LoadFromStream(QIODevice& stream) {
    Parse(stream.readAll());
}

void TVKX_QMsgPack::Parse(const QByteArray& bytes) {
    // The old values are dropped before the bytes and zone they point into are replaced.
    m_values.clear();
    m_root = msgpack::object();
    m_truncated = false;
    m_bytes = bytes;
    m_zone = std::make_unique<msgpack::zone>();

    const char* data = m_bytes.constData();
    const std::size_t length = std::size_t(m_bytes.size());
    std::size_t offset = 0;
    Budget budget(*m_zone, referToBuffer);
    while (offset < length) {
        // Each value may use only the bytes from its own start to the end of the buffer.
        budget.restart(length - offset);
        std::size_t next = offset;
        const bool complete = msgpack::parse(data, length, next, budget);
        if (!complete) {
            // If this throws, the values before stay in m_values but Root() stays nil and
            // Truncated() stays false.
            incomplete(budget, data, length, offset, m_values.size());
            m_truncated = true;
            break;
        }
        // The object copied here still points into m_zone, which lives until the next Parse.
        m_values.push_back(budget.data());
        offset = next;
    }

    if (m_values.size() == 1) {
        m_root = m_values.front();
    } else if (!m_values.empty()) {
        m_root.type = msgpack::type::ARRAY;
        m_root.via.array.size = std::uint32_t(m_values.size());
        m_root.via.array.ptr = m_values.data();
    }
}

// zone is declared first so it is built before, and destroyed after, the Budget that uses it.
struct TVKX_QMsgPackSequence::Builder {
    msgpack::zone zone;
    Budget budget{zone, referToBuffer};
};

TVKX_QMsgPackSequence::TVKX_QMsgPackSequence() : m_builder(std::make_unique<Builder>()) {}
TVKX_QMsgPackSequence::~TVKX_QMsgPackSequence() = default;

void TVKX_QMsgPackSequence::Scan(const QByteArray& bytes, const Visit& visit) {
    m_count = 0;
    m_next = 0;
    m_taken = 0;
    m_truncated = false;
    m_bytes = bytes;

    const std::size_t length = std::size_t(m_bytes.size());
    std::size_t offset = 0;
    // Once visit returns false the walk still goes on, counting and checking the remaining values.
    bool visiting = bool(visit);
    while (offset < length) {
        const std::size_t start = offset;
        const msgpack::object* value = build(offset);
        if (!value) {
            // start marks where the failed value began, so the warning counts the bytes from
            // there.
            incomplete(m_builder->budget, m_bytes.constData(), length, start, m_count);
            m_truncated = true;
            break;
        }
        ++m_count;
        if (visiting)
            visiting = visit(*value);
    }
}

const msgpack::object& TVKX_QMsgPackSequence::Next() {
    if (m_taken >= m_count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(m_taken).toStdString());
    // m_taken bounds Next() by Count(); m_next is the offset build() moves on.
    ++m_taken;
    // The value was checked whole by Scan().
    return *build(m_next);
}

const msgpack::object* TVKX_QMsgPackSequence::build(std::size_t& offset) {
    Budget& budget = m_builder->budget;
    // Clearing the zone frees the previous value, which is why Next()'s result lasts only until
    // the next call.
    m_builder->zone.clear();
    budget.restart(std::size_t(m_bytes.size()) - offset);
    if (!msgpack::parse(m_bytes.constData(), std::size_t(m_bytes.size()), offset, budget))
        return nullptr;
    return &budget.data();
}

namespace MsgNode {

std::uint32_t count(const msgpack::object& o) {
    if (o.type == msgpack::type::ARRAY)
        return o.via.array.size;
    if (o.type == msgpack::type::MAP)
        return o.via.map.size;
    return 0;
}

const msgpack::object& item(const msgpack::object& o, std::int64_t index) {
    // The index is tested as a signed 64-bit number, so negative indexes are refused too.
    if (o.type != msgpack::type::ARRAY || index < 0 || index >= std::int64_t(o.via.array.size))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    return o.via.array.ptr[index];
}

std::int64_t asInteger(const msgpack::object& o) {
    switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
        return std::int64_t(o.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return o.via.i64;
    case msgpack::type::BOOLEAN:
        return o.via.boolean ? 1 : 0;
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: {
        // Truncation is towards zero: 3.9 gives 3 and -3.9 gives -3; 1e19 lies outside the range
        // and throws.
        const double t = std::trunc(o.via.f64);
        // 2^63 itself does not fit; NaN fails both tests.
        if (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
            return std::int64_t(t);
        break;
    }
    default:
        break;
    }
    throw EInvalidCast();
}

double asDouble(const msgpack::object& o) {
    switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
        // Going through asInteger means an unsigned value above 2^63 - 1 wraps, e.g. 2^64 - 1
        // gives -1.0.
        return double(asInteger(o));
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return o.via.f64;
    default:
        throw EInvalidCast();
    }
}

bool asBoolean(const msgpack::object& o) {
    if (o.type == msgpack::type::BOOLEAN)
        return o.via.boolean;
    // asInteger here sees only integers, so it never throws.
    if (isInteger(o))
        return asInteger(o) != 0;
    throw EInvalidCast();
}

QString asString(const msgpack::object& o) {
    switch (o.type) {
    case msgpack::type::NIL:
        return {};
    case msgpack::type::BOOLEAN:
        return o.via.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case msgpack::type::POSITIVE_INTEGER:
        // Unlike asInteger, the unsigned value prints without wrapping.
        return QString::number(o.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return QString::number(o.via.i64);
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        // Seven digits for a single undo its widening to double: a stored 0.1 reads back as "0.1".
        return QString::number(o.via.f64, 'g', o.type == msgpack::type::FLOAT32 ? 7 : 15);
    case msgpack::type::STR:
        return QString::fromUtf8(o.via.str.ptr, qsizetype(o.via.str.size));
    case msgpack::type::BIN:
        return QString::fromUtf8(o.via.bin.ptr, qsizetype(o.via.bin.size));
    default:
        throw EInvalidCast();
    }
}

QByteArray asBytes(const msgpack::object& o) {
    switch (o.type) {
    case msgpack::type::NIL:
        return {};
    case msgpack::type::STR:
        return QByteArray(o.via.str.ptr, qsizetype(o.via.str.size));
    case msgpack::type::BIN:
        return QByteArray(o.via.bin.ptr, qsizetype(o.via.bin.size));
    default:
        throw EInvalidCast();
    }
}

QVariant asVariant(const msgpack::object& o) {
    switch (o.type) {
    case msgpack::type::NIL:
        return {};
    case msgpack::type::BOOLEAN:
        return o.via.boolean;
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
        return qlonglong(asInteger(o));
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return o.via.f64;
    case msgpack::type::STR:
        return asString(o);
    case msgpack::type::BIN:
        return asBytes(o);
    default:
        throw EInvalidCast();
    }
}

// A linear scan returning the first matching entry, so a duplicated key yields its first value;
// non-integer keys are skipped.
const msgpack::object* find(const msgpack::object& map, std::int64_t key) {
    if (map.type != msgpack::type::MAP)
        return nullptr;
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object_kv& kv = map.via.map.ptr[i];
        if (isInteger(kv.key) && asInteger(kv.key) == key)
            return &kv.val;
    }
    return nullptr;
}

} // namespace MsgNode
