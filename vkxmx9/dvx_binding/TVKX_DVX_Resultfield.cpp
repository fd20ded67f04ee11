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
    {Family::T, nullptr},    {Family::T, nullptr},      {Family::F, "mbar"},     {Family::F, "mbar"},
    {Family::F, "mbar"},     {Family::F, "mbar"},       {Family::F, "mbar"},     {Family::F, "mbar"},
    {Family::F, "l/h"},      {Family::F, "l/h"},        {Family::F, "l/h"},      {Family::F, "l/h"},
    {Family::E, nullptr},    {Family::F, "l"},          {Family::F, "mbar"},     {Family::F, "mbar"},
    {Family::F, "mbar"},     {Family::F, "mbar"},       {Family::E, "-"},        {Family::E, "-"},
    {Family::F, "mbar"},     {Family::F, "mbar"},       {Family::F, "mbar"},     {Family::F, "mbar"},
    {Family::F, "mbar"},     {Family::F, "mbar"},       {Family::F, "mbar"},     {Family::I, "-"},
    {Family::F, "ppm"},      {Family::D, "Time"},       {Family::S, "-"},        {Family::F, "l/h"},
    {Family::F, "l/h"},      {Family::F, "l/h"},        {Family::F, "mbar"},     {Family::F, "[%] mbar"},
    {Family::F, "[%] mbar"}, {Family::F, "mbar"},       {Family::F, "[%] mbar"}, {Family::FI, "mbar"},
    {Family::FI, "mbar"},    {Family::FI, "mbar"},      {Family::F, "l"},        {Family::F, "-"},
    {Family::F, "-"},        {Family::S, "-"},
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
    m_name = TVKX_DVX_ENUM_Trans::DisplayName(DvxEnum::meas_result, id, m_siLang);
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
