/*
 * Parses a component stream into an Object tree with a recursive-descent Reader that walks the
 * byte array from just after its four-byte signature. read checks the signature and the overall
 * size, then lets Reader::object read one object: its properties are read by value and its
 * children by further calls to object. Each check throws Failure, which read turns into the error
 * text. Every object and value passes through enter, which limits the nesting depth and a running
 * count kept over the whole stream. Every byte is read through peek or take, which refuse to read
 * past the end.
 */
#include "ComponentStream.h"

#include "WindowsText.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ComponentStream {

namespace {

// Chart templates are a few kilobytes; nesting in real streams stays below ten levels.
constexpr qsizetype MaxStream = qsizetype(16) << 20;
constexpr int MaxDepth = 32;
// Objects, values and set members are counted together over the whole stream, not per object.
constexpr int MaxValues = 500000;

// The tag byte in front of each value; lists and collections end at a vaNull (0) byte.
enum ValueType : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// Thrown by every check in Reader and caught only in read, so any refusal drops the whole tree.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    // Keeps a reference, not a copy: the byte array must outlive the Reader, as it does within
    // read.
    explicit Reader(const QByteArray& b) : m_b(b) {}

    Object object(int depth) {
        enter(depth);
        // An optional flags byte (inherited, child position, inline); the child position follows as an
        // integer value.
        if ((peek() & 0xF0) == 0xF0) {
            const quint8 flags = byte() & 0x0F;
            if (flags & 0x02)
                integerValue();
        }
        Object o;
        o.className = shortString();
        o.name = shortString();
        // An object needs a class name, but its own name may be empty.
        if (o.className.isEmpty())
            throw Failure("object without class name");
        // Properties run until a zero byte, and that byte is then consumed. Children follow in the
        // same way, one level deeper, so each object ends with two zero bytes.
        while (peek() != 0)
            o.properties.push_back(property(depth));
        byte();
        while (peek() != 0)
            o.children.push_back(object(depth + 1));
        byte();
        return o;
    }

    bool atEnd() const { return m_pos >= m_b.size(); }

private:
    void enter(int depth) {
        if (depth > MaxDepth)
            throw Failure("nested too deeply");
        if (++m_values > MaxValues)
            throw Failure("too many values");
    }

    // Throws rather than returning a sentinel, so every loop that waits for a terminator fails on
    // a cut stream instead of running on.
    quint8 peek() const {
        if (m_pos >= m_b.size())
            throw Failure("cut off");
        return quint8(m_b[m_pos]);
    }
    quint8 byte() {
        const quint8 v = peek();
        ++m_pos;
        return v;
    }
    // n is compared with the bytes left rather than added to m_pos, so a huge n cannot overflow.
    // The pointer stays valid only while the array does.
    const char* take(qsizetype n) {
        if (n < 0 || n > m_b.size() - m_pos)
            throw Failure("cut off");
        const char* p = m_b.constData() + m_pos;
        m_pos += n;
        return p;
    }
    // memcpy allows an unaligned position, and the value is then converted from little-endian; the
    // bytes 34 12 read as qint16 give 0x1234.
    template <class T> T fixed() {
        T v;
        std::memcpy(&v, take(sizeof(T)), sizeof(T));
        return qFromLittleEndian(v);
    }
    // A negative or too large length is refused before any buffer of that size is made.
    qsizetype length32() {
        const qint32 n = fixed<qint32>();
        if (n < 0 || n > m_b.size() - m_pos)
            throw Failure("length past the end");
        return n;
    }
    // The length is one byte, so a short string holds at most 255 bytes, which decodeAnsi turns
    // into text.
    QString shortString() {
        const quint8 n = byte();
        return decodeAnsi(QByteArray(take(n), n));
    }

    // Reads a tag, then 1, 2, 4 or 8 little-endian bytes; vaInt8 is signed, so the byte 0xFF gives
    // -1.
    qint64 integerValue() {
        switch (byte()) {
        case vaInt8:
            return qint8(byte());
        case vaInt16:
            return fixed<qint16>();
        case vaInt32:
            return fixed<qint32>();
        case vaInt64:
            return fixed<qint64>();
        default:
            throw Failure("integer expected");
        }
    }

    // The 80-bit floating-point form: a 64-bit mantissa with its leading bit, then sign and 15-bit exponent.
    double extended() {
        // Example: 1.0 has mantissa 2^63 and exponent 16383, so ldexp gives 2^63 · 2^(16383 −
        // 16383 − 63) = 1.
        const quint64 mantissa = fixed<quint64>();
        const quint16 se = fixed<quint16>();
        const int exponent = se & 0x7FFF;
        if (exponent == 0 && mantissa == 0)
            return 0.0;
        // The all-ones exponent marks infinities and NaNs, which are refused.
        if (exponent == 0x7FFF)
            throw Failure("floating-point value out of range");
        const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
        return (se & 0x8000) ? -v : v;
    }

    // A property's value sits one level deeper than the object that holds it.
    Property property(int depth) {
        Property p;
        p.name = shortString();
        p.value = value(depth + 1);
        return p;
    }

    Value value(int depth) {
        enter(depth);
        Value v;
        const quint8 type = byte();
        switch (type) {
        case vaNull:
        case vaNil:
            break;
        case vaList:
            v.type = Value::Type::List;
            while (peek() != vaNull)
                v.items.push_back(value(depth + 1));
            byte();
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            // Steps back over the tag, so integerValue reads it again and picks the width from it.
            --m_pos;
            v.type = Value::Type::Integer;
            v.integer = integerValue();
            break;
        case vaExtended:
            v.type = Value::Type::Float;
            v.number = extended();
            break;
        case vaSingle: {
            v.type = Value::Type::Float;
            const quint32 bits = fixed<quint32>();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            v.number = f;
            break;
        }
        // A date keeps its raw double and is typed Float; no calendar conversion is done here.
        case vaDouble:
        case vaDate: {
            v.type = Value::Type::Float;
            const quint64 bits = fixed<quint64>();
            std::memcpy(&v.number, &bits, sizeof v.number);
            break;
        }
        // A 64-bit count of ten-thousandths: 12345 gives 1.2345.
        case vaCurrency:
            v.type = Value::Type::Float;
            v.number = double(fixed<qint64>()) / 10000.0;
            break;
        case vaString:
            v.type = Value::Type::Text;
            v.text = shortString();
            break;
        case vaIdent:
            v.type = Value::Type::Identifier;
            v.text = shortString();
            break;
        case vaLString: {
            v.type = Value::Type::Text;
            const qsizetype n = length32();
            v.text = decodeAnsi(QByteArray(take(n), n));
            break;
        }
        case vaUTF8String: {
            v.type = Value::Type::Text;
            const qsizetype n = length32();
            v.text = QString::fromUtf8(take(n), n);
            break;
        }
        case vaWString: {
            v.type = Value::Type::Text;
            // Counts UTF-16 units and checks them against half the bytes left before doubling, so
            // 3 units take 6 bytes and the product cannot overflow.
            const qint32 chars = fixed<qint32>();
            if (chars < 0 || chars > (m_b.size() - m_pos) / 2)
                throw Failure("length past the end");
            const char* p = take(qsizetype(chars) * 2);
            v.text.resize(chars);
            for (qint32 i = 0; i < chars; ++i)
                v.text[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
            break;
        }
        case vaFalse:
        case vaTrue:
            v.type = Value::Type::Boolean;
            v.boolean = type == vaTrue;
            break;
        case vaBinary: {
            v.type = Value::Type::Binary;
            const qsizetype n = length32();
            v.binary = QByteArray(take(n), n);
            break;
        }
        // Member names run until an empty one. Each member counts toward MaxValues but gets no
        // depth check.
        case vaSet:
            v.type = Value::Type::Set;
            for (;;) {
                const QString member = shortString();
                if (member.isEmpty())
                    break;
                if (++m_values > MaxValues)
                    throw Failure("too many values");
                v.set << member;
            }
            break;
        // An item may begin with an order value of 8, 16 or 32 bits, which is read and dropped. It
        // must then open a list of properties that ends at vaNull, and the collection itself ends
        // at a further vaNull.
        case vaCollection:
            v.type = Value::Type::Collection;
            while (peek() != vaNull) {
                enter(depth + 1);
                if (const quint8 t = peek(); t == vaInt8 || t == vaInt16 || t == vaInt32)
                    integerValue(); // the item's order value
                if (byte() != vaList)
                    throw Failure("collection item expected");
                std::vector<Property> item;
                while (peek() != vaNull)
                    item.push_back(property(depth + 1));
                byte();
                v.collection.push_back(std::move(item));
            }
            byte();
            break;
        default:
            throw Failure("unknown value type");
        }
        return v;
    }

    const QByteArray& m_b;
    // Starts past the four signature bytes, which read has already checked.
    qsizetype m_pos = 4;
    int m_values = 0;
};

} // namespace

// Returns the first property whose name matches without regard to case, so a later duplicate is
// never returned.
const Value* Object::property(const QString& name) const {
    for (const Property& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p.value;
    return nullptr;
}

bool isComponentStream(const QByteArray& bytes) {
    return bytes.startsWith("TPF0");
}

// The signature is checked before the size, so a large file that is no stream reports the missing
// signature. Only Failure is caught; any other exception passes out of read.
std::optional<Object> read(const QByteArray& bytes, QString* error) {
    const auto failed = [error](const QString& why) -> std::optional<Object> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!isComponentStream(bytes))
        return failed(QStringLiteral("no component stream"));
    if (bytes.size() > MaxStream)
        return failed(QStringLiteral("too large"));
    try {
        Reader r(bytes);
        return r.object(0);
    } catch (const Failure& f) {
        return failed(QString::fromLatin1(f.what()));
    }
}

} // namespace ComponentStream
