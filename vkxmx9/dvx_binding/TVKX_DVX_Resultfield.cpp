#include "TVKX_DVX_Resultfield.h"

#include "TVKX_DVX_ENUM_Trans.h"

#include <QDateTime>

#include <msgpack.hpp>

#include <array>

namespace {

// How a result id is typed: which value kinds it accepts and what it makes of them.
enum class Family : std::uint8_t {
    None, // no typing: "not assigned"
    F,    // float → float
    FI,   // integer or float → float
    T,    // float → float in s; integer → 64-bit integer in ms
    E,    // integer → display name of the evaluation
    I,    // integer → integer
    D,    // integer (ms since 1970) → date-time, to the nearest second
    S,    // text → text
};

struct Typing {
    Family family;
    const char* unit;
};

// Result ids 1 to 46; every other low byte has no typing.
constexpr std::array<Typing, 47> kTypings = {{
    {Family::None, nullptr}, // 0
    {Family::T, nullptr},    // 1
    {Family::T, nullptr},    // 2
    {Family::F, "mbar"},     // 3
    {Family::F, "mbar"},     // 4
    {Family::F, "mbar"},     // 5
    {Family::F, "mbar"},     // 6
    {Family::F, "mbar"},     // 7
    {Family::F, "mbar"},     // 8
    {Family::F, "l/h"},      // 9
    {Family::F, "l/h"},      // 10
    {Family::F, "l/h"},      // 11
    {Family::F, "l/h"},      // 12
    {Family::E, nullptr},    // 13
    {Family::F, "l"},        // 14
    {Family::F, "mbar"},     // 15
    {Family::F, "mbar"},     // 16
    {Family::F, "mbar"},     // 17
    {Family::F, "mbar"},     // 18
    {Family::E, "-"},        // 19
    {Family::E, "-"},        // 20
    {Family::F, "mbar"},     // 21
    {Family::F, "mbar"},     // 22
    {Family::F, "mbar"},     // 23
    {Family::F, "mbar"},     // 24
    {Family::F, "mbar"},     // 25
    {Family::F, "mbar"},     // 26
    {Family::F, "mbar"},     // 27
    {Family::I, "-"},        // 28
    {Family::F, "ppm"},      // 29
    {Family::D, "Time"},     // 30
    {Family::S, "-"},        // 31
    {Family::F, "l/h"},      // 32
    {Family::F, "l/h"},      // 33
    {Family::F, "l/h"},      // 34
    {Family::F, "mbar"},     // 35
    {Family::F, "[%] mbar"}, // 36
    {Family::F, "[%] mbar"}, // 37
    {Family::F, "mbar"},     // 38
    {Family::F, "[%] mbar"}, // 39
    {Family::FI, "mbar"},    // 40
    {Family::FI, "mbar"},    // 41
    {Family::FI, "mbar"},    // 42
    {Family::F, "l"},        // 43
    {Family::F, "-"},        // 44
    {Family::F, "-"},        // 45
    {Family::S, "-"},        // 46
}};

[[noreturn]] void notImplemented() {
    throw ResultFieldError("Resultfieldparser, enum datatype not implemented");
}

bool isInteger(const msgpack::object& v) {
    return v.type == msgpack::type::POSITIVE_INTEGER || v.type == msgpack::type::NEGATIVE_INTEGER;
}

bool isFloat(const msgpack::object& v) {
    return v.type == msgpack::type::FLOAT32 || v.type == msgpack::type::FLOAT64;
}

// The integer as a signed 64-bit number (unsigned values above 2^63 - 1 wrap, as the tree converts them).
std::int64_t integer(const msgpack::object& v) {
    return v.type == msgpack::type::POSITIVE_INTEGER ? std::int64_t(v.via.u64) : v.via.i64;
}

// msgpack-cxx keeps single floats widened to double; the value is the single's own.
double number(const msgpack::object& v) {
    return isInteger(v) ? double(integer(v)) : v.via.f64;
}

// Milliseconds since 1970-01-01 00:00:00 to the nearest whole second, a half to the even second.
std::int64_t roundedSeconds(std::int64_t ms) {
    std::int64_t q = ms / 1000;
    std::int64_t r = ms % 1000;
    if (r < 0) {
        r += 1000;
        --q;
    }
    if (r > 500 || (r == 500 && (q & 1) != 0))
        ++q;
    return q;
}

} // namespace

QString TVKX_DVX_Resultfield::ValueTypeName() const {
    switch (m_valueType) {
    case TFieldType::ftString:
        return QStringLiteral("ftString");
    case TFieldType::ftInteger:
        return QStringLiteral("ftInteger");
    case TFieldType::ftFloat:
        return QStringLiteral("ftFloat");
    case TFieldType::ftDateTime:
        return QStringLiteral("ftDateTime");
    case TFieldType::ftLargeint:
        return QStringLiteral("ftLargeint");
    default:
        return QStringLiteral("ftUnknown");
    }
}

void TVKX_DVX_Resultfield::SetResultFieldValues(std::int64_t key, const msgpack::object& value) {
    m_resultId = key;
    const auto id = static_cast<std::uint8_t>(key);
    m_name = TVKX_DVX_ENUM_Trans::ResultName(id, QString(), m_siLang);
    // An extension value has no plain value to convert.
    if (value.type == msgpack::type::EXT)
        throw ResultFieldError("Invalid variant type conversion");

    const Typing typing = id < kTypings.size() ? kTypings[id] : Typing{Family::None, nullptr};
    const QString unit = QString::fromLatin1(typing.unit);
    switch (typing.family) {
    case Family::None:
        m_valueType = TFieldType::ftUnknown;
        m_value = QStringLiteral("not assigned");
        m_unit = QStringLiteral("-");
        return;
    case Family::F:
        if (!isFloat(value))
            notImplemented();
        m_valueType = TFieldType::ftFloat;
        m_value = number(value);
        m_unit = unit;
        return;
    case Family::FI:
        if (!isFloat(value) && !isInteger(value))
            notImplemented();
        m_valueType = TFieldType::ftFloat;
        m_value = number(value);
        m_unit = unit;
        return;
    case Family::T:
        if (isFloat(value)) {
            m_valueType = TFieldType::ftFloat;
            m_value = number(value);
            m_unit = QStringLiteral("s");
        } else if (isInteger(value)) {
            m_valueType = TFieldType::ftLargeint;
            m_value = qlonglong(integer(value));
            m_unit = QStringLiteral("ms");
        } else {
            notImplemented();
        }
        return;
    case Family::E:
        if (!isInteger(value))
            notImplemented();
        m_valueType = TFieldType::ftString;
        m_value = TVKX_DVX_ENUM_Trans::DisplayName(DvxEnum::evaluations, unsigned(integer(value)), m_siLang);
        // The rating carries its evaluation ordinal as its unit.
        m_unit = typing.unit ? unit : QString::number(integer(value));
        return;
    case Family::I:
        if (!isInteger(value))
            notImplemented();
        m_valueType = TFieldType::ftInteger;
        m_value = qlonglong(integer(value));
        m_unit = unit;
        return;
    case Family::D:
        if (!isInteger(value))
            notImplemented();
        m_valueType = TFieldType::ftDateTime;
        m_value = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(roundedSeconds(integer(value)));
        m_unit = unit;
        return;
    case Family::S:
        if (value.type != msgpack::type::STR)
            notImplemented();
        m_valueType = TFieldType::ftString;
        m_value = QString::fromUtf8(value.via.str.ptr, int(value.via.str.size));
        m_unit = unit;
        return;
    }
}
