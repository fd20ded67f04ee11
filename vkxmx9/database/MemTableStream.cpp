/*
 * Converts memory tables to and from a little-endian binary stream and wraps that stream in zlib
 * compression to form blobs. Writing sizes one buffer in advance, then writes a header, the field
 * definitions, an empty persistent-field block, a record count and each visible row's
 * length-prefixed values. Reading checks lengths and counts against the bytes left, then fills the
 * table's reused row storage. Rows go straight into cells when no field needs a QVariant, and
 * value by value otherwise. Loading first closes and empties the table; a parse or inflate failure
 * reopens it empty with its old fields and rethrows.
 */
#include "MemTableStream.h"

#include <QDateTime>
#include <QtEndian>

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The version that is written. Older streams are still read: below version 2, value lengths take 2
// bytes instead of 4, and below version 3, definitions carry no precision.
constexpr quint16 kStreamVersion = 4;
// A persistent field of this type carries a flag and three counters after its type, which
// parseStream reads past.
constexpr quint16 kAutoIncPersistentType = 555;
constexpr qint64 kMsPerDay = 86400000;
// Julian day of 31 December 0000, so that 1 January 0001 is day 1 of the time stamp.
constexpr qint64 kJulianDayBeforeYear1 = 1721425;
// Valid time stamps lie in days 1 to kLastDay, counted in milliseconds from the start of day 1.
constexpr qint64 kLastDay = 3652059; // 31 December 9999
// Time-stamp milliseconds of 1 January 1970, the origin of the tables' date-time values.
constexpr qint64 kEpochStreamMs = (2440588 - kJulianDayBeforeYear1) * kMsPerDay;

[[noreturn]] void fail(const QString& what) {
    throw StreamFormatError(what.toStdString());
}

// Floats and date-times are stored as 8 bytes, integers as 4 and strings as their bytes; any other
// type is refused on both reading and writing.
bool hasValueEncoding(TFieldType type) {
    return type == TFieldType::ftFloat || type == TFieldType::ftDateTime || type == TFieldType::ftInteger ||
           type == TFieldType::ftString;
}

// Float and date-time fields only: the rows are read straight into the table's cells.
bool cellsOnly(const QList<FieldDef>& fields) {
    for (const FieldDef& f : fields)
        if (MemTableRows::kindOf(f.type) == MemTableRows::Kind::Variant)
            return false;
    return true;
}

// Names are 8-bit text in the Windows Western code page; it differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes one character: bytes 0x80 to 0x9F go through the table, and every other byte
// becomes the code point of the same value, so decoding never fails. It serves both names and
// string values.
QString decodeName(QByteArrayView bytes) {
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        s[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return s;
}

// 8-bit text of the Windows Western code page; a character it lacks is refused in a name and becomes '?' in a
// value.
QByteArray encodeCp1252(const QString& text, bool isName) {
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the Basic Multilingual Plane is two units and
    // becomes two '?' in a value.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        // A linear search of the 32 entries; the byte written is 0x80 plus the entry's place.
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u)
                found = i;
        if (found < 0 && isName)
            fail(QStringLiteral("field name '%1' cannot be written in the 8-bit code page").arg(text));
        out.append(found < 0 ? '?' : char(0x80 + found));
    }
    return out;
}

QByteArray encodeName(const QString& name) {
    return encodeCp1252(name, true);
}

// Writes into a buffer sized in advance (the caller gives an upper bound of the stream length).
class Writer {
public:
    // The buffer is allocated once; put() and putBytes() only assert that it has room, so the
    // caller's capacity must cover every byte written.
    explicit Writer(qsizetype capacity) : m_out(capacity, Qt::Uninitialized), m_pos(m_out.data()) {}
    template <typename T> void put(T v) {
        Q_ASSERT(m_pos + sizeof(T) <= m_out.data() + m_out.size());
        qToLittleEndian(v, m_pos);
        m_pos += sizeof(T);
    }
    void putBytes(const QByteArray& b) {
        Q_ASSERT(m_pos + b.size() <= m_out.data() + m_out.size());
        std::memcpy(m_pos, b.constData(), size_t(b.size()));
        m_pos += b.size();
    }
    QByteArray finish() {
        // Cuts the buffer to what was written and moves it out; the Writer is empty afterwards.
        m_out.truncate(m_pos - m_out.data());
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    char* m_pos;
};

class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    qsizetype left() const { return m_data.size() - m_pos; }
    // Refuses a negative count or one past the end; the message gives the position and what was
    // being read.
    void need(qint64 n, const char* what) const {
        if (n < 0 || n > left())
            fail(QStringLiteral("memory-table stream truncated at byte %1 (%2)")
                     .arg(m_pos)
                     .arg(QLatin1String(what)));
    }
    template <typename T> T get(const char* what) {
        need(sizeof(T), what);
        const T v = qFromLittleEndian<T>(m_data.data() + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    QByteArrayView bytes(qint64 n, const char* what) {
        need(n, what);
        const QByteArrayView v = m_data.sliced(m_pos, n);
        m_pos += n;
        return v;
    }
    qsizetype pos() const { return m_pos; }
    // For reading what need() has checked already: where the next byte is, and moving past what was read.
    const char* cursor() const { return m_data.data() + m_pos; }
    void skip(qsizetype n) {
        Q_ASSERT(n <= left());
        m_pos += n;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

struct ParsedStream {
    QList<FieldDef> fields;
    MemTableRows rows;
};

// Milliseconds since 1970 of a stored time stamp; out-of-range stamps are refused.
qint64 streamMsToStamp(double ms) {
    // NaN, infinities and stamps outside days 1 to kLastDay are refused. The result is relative to
    // 1970: Julian day 2440588 is day 719163 here, so 62135683200000 ms becomes 0.
    if (!std::isfinite(ms) || ms < double(kMsPerDay) || ms >= double((kLastDay + 1) * kMsPerDay))
        fail(QStringLiteral("time stamp %1 ms is out of range").arg(ms, 0, 'g', 17));
    return std::llround(ms) - kEpochStreamMs;
}

// Reads the records into the cells of a table of float and date-time fields, row after row as in the stream:
// doubles as their bits, time stamps as milliseconds since 1970. Length is the type of the value lengths.
template <typename Length>
void readRecords(Reader& in, quint32 recordCount, const QList<FieldDef>& fields, MemTableRows::Cells cells) {
    const int fieldCount = fields.size();
    std::vector<char> isStamp;
    for (const FieldDef& def : fields)
        isStamp.push_back(MemTableRows::kindOf(def.type) == MemTableRows::Kind::Stamp);
    // While the rest of the stream could hold a row with no null value, a row is read without checking each
    // value against the end.
    const qint64 fullRow = qint64(fieldCount) * qint64(sizeof(Length) + 8);
    const auto badLength = [&](quint32 r, int f, quint32 length) {
        fail(QStringLiteral("record %1, field '%2': value length %3 instead of 8")
                 .arg(r)
                 .arg(fields[f].name)
                 .arg(length));
    };
    const auto cellOf = [&](int f, qint64 bits) {
        // Date-time cells become milliseconds since 1970, range-checked; float cells keep the
        // double's bits.
        return isStamp[size_t(f)] ? streamMsToStamp(std::bit_cast<double>(bits)) : bits;
    };
    qint64* cell = cells.cells;
    quint8* present = cells.present;
    for (quint32 r = 0; r < recordCount; ++r, cell += fieldCount, present += fieldCount) {
        if (in.left() < fullRow) {
            for (int f = 0; f < fieldCount; ++f) {
                const quint32 length = in.get<Length>("value length");
                if (length != 0 && length != 8)
                    badLength(r, f, length);
                // A null value stores 0 and a cleared flag, so every cell and flag appendCells()
                // left uninitialised gets written.
                cell[f] = length == 0 ? 0 : cellOf(f, in.get<qint64>("value"));
                present[f] = length != 0;
            }
            continue;
        }
        const char* const start = in.cursor();
        const char* p = start;
        for (int f = 0; f < fieldCount; ++f) {
            const quint32 length = qFromLittleEndian<Length>(p);
            p += sizeof(Length);
            if (length == 0) {
                cell[f] = 0;
                present[f] = 0;
                continue;
            }
            if (length != 8)
                badLength(r, f, length);
            cell[f] = cellOf(f, qFromLittleEndian<qint64>(p));
            p += 8;
            present[f] = 1;
        }
        // The fast branch reads through a raw pointer and moves the Reader once the row is done.
        in.skip(p - start);
    }
}

// Reads the records of a table that has integer or string fields, value by value.
template <typename Length>
void readVariantRecords(Reader& in, quint32 recordCount, const QList<FieldDef>& fields, MemTableRows& rows) {
    // One row list is reused for every record; each field gets its kept type (double, UTC-carried
    // QDateTime, qint64 or QString) before append().
    QList<QVariant> row(fields.size());
    for (quint32 r = 0; r < recordCount; ++r) {
        for (int f = 0; f < fields.size(); ++f) {
            const FieldDef& def = fields[f];
            const quint32 length = in.get<Length>("value length");
            if (length == 0) {
                row[f] = QVariant();
                continue;
            }
            const auto badLength = [&] {
                fail(QStringLiteral("record %1, field '%2': value length %3 does not suit the field")
                         .arg(r)
                         .arg(def.name)
                         .arg(length));
            };
            switch (def.type) {
            case TFieldType::ftFloat:
                if (length != 8)
                    badLength();
                row[f] = std::bit_cast<double>(in.get<qint64>("value"));
                break;
            case TFieldType::ftDateTime:
                if (length != 8)
                    badLength();
                row[f] = streamMsToDateTime(std::bit_cast<double>(in.get<qint64>("value")));
                break;
            case TFieldType::ftInteger:
                if (length != 4)
                    badLength();
                // Integers are stored in 4 bytes and widened to qint64.
                row[f] = qint64(in.get<qint32>("value"));
                break;
            default: { // ftString: the text's bytes, at most the field's size
                // A field size of 0 sets no bound; in.bytes() still checks the bytes left.
                if (def.size > 0 && length > quint32(def.size))
                    badLength();
                const QByteArrayView bytes = in.bytes(length, "value");
                row[f] = decodeName(bytes);
                break;
            }
            }
        }
        rows.append(row);
    }
}

// Parses a whole stream; the rows are built in the given storage, whose memory is reused.
ParsedStream parseStream(QByteArrayView stream, MemTableRows&& storage) {
    Reader in(stream);
    ParsedStream parsed{{}, std::move(storage)};
    // No lowest version is checked; every version below 2 reads 2-byte lengths and no precision.
    const quint16 version = in.get<quint16>("version");
    if (version > kStreamVersion)
        fail(QStringLiteral("memory-table stream version %1 is not supported").arg(version));
    const bool longLengths = version >= 2;
    const bool hasPrecision = version >= 3;

    const quint16 fieldCount = in.get<quint16>("field count");
    // Each definition needs at least its fixed part plus one name byte.
    in.need(qint64(fieldCount) * (7 + (hasPrecision ? 4 : 0)), "field definitions");
    for (int i = 0; i < fieldCount; ++i) {
        FieldDef def;
        const quint16 nameLength = in.get<quint16>("field name length");
        if (nameLength == 0)
            fail(QStringLiteral("field %1 has an empty name").arg(i));
        def.name = decodeName(in.bytes(nameLength, "field name"));
        def.type = static_cast<TFieldType>(in.get<quint16>("field type"));
        def.size = in.get<quint16>("field size");
        def.precision = hasPrecision ? in.get<qint32>("field precision") : 0;
        if (!hasValueEncoding(def.type))
            fail(QStringLiteral("field '%1' has type %2, which has no stored value form")
                     .arg(def.name)
                     .arg(static_cast<int>(def.type)));
        // Names must differ regardless of case; each new name is compared with all earlier ones.
        for (const FieldDef& other : parsed.fields)
            if (other.name.compare(def.name, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("field name '%1' appears twice").arg(def.name));
        parsed.fields.append(def);
    }

    // Persistent-field block: read and checked; the tables keep no persistent field objects.
    const quint16 persistentCount = in.get<quint16>("persistent field count");
    for (int i = 0; i < persistentCount; ++i) {
        const quint16 nameLength = in.get<quint16>("persistent field name length");
        in.bytes(nameLength, "persistent field name");
        in.get<quint16>("persistent field kind");
        const quint16 type = in.get<quint16>("persistent field type");
        if (type == kAutoIncPersistentType) {
            in.get<quint16>("auto-generate flag");
            in.get<qint32>("current value");
            in.get<qint32>("initial value");
            in.get<qint32>("increment");
        }
        in.get<quint16>("persistent field size");
    }

    const quint32 recordCount = in.get<quint32>("record count");
    // A record without fields takes no bytes, so the byte check below could not bound its count.
    if (fieldCount == 0 && recordCount != 0)
        fail(QStringLiteral("stream without fields claims %1 records").arg(recordCount));
    const int lengthSize = longLengths ? 4 : 2;
    // Every value needs at least its length, so the count cannot exceed what the bytes left can hold.
    in.need(qint64(recordCount) * fieldCount * lengthSize, "records");

    QList<TFieldType> types;
    for (const FieldDef& def : parsed.fields)
        types.append(def.type);
    // setKinds() drops any rows the reused storage still held.
    parsed.rows.setKinds(types);
    if (!cellsOnly(parsed.fields)) {
        if (longLengths)
            readVariantRecords<quint32>(in, recordCount, parsed.fields, parsed.rows);
        else
            readVariantRecords<quint16>(in, recordCount, parsed.fields, parsed.rows);
        // Both paths require the stream to end exactly after the last record.
        if (in.left() != 0)
            fail(QStringLiteral("%1 bytes after the end of the memory-table stream").arg(in.left()));
        return parsed;
    }
    // All rows are appended at once, uninitialised; readRecords() then writes every cell and flag.
    const MemTableRows::Cells cells = parsed.rows.appendCells(int(recordCount));
    if (longLengths)
        readRecords<quint32>(in, recordCount, parsed.fields, cells);
    else
        readRecords<quint16>(in, recordCount, parsed.fields, cells);
    if (in.left() != 0)
        fail(QStringLiteral("%1 bytes after the end of the memory-table stream").arg(in.left()));
    return parsed;
}

} // namespace

double dateTimeToStreamMs(const QDateTime& dateTime) {
    // Takes the date and time as held, with no zone conversion: 1 January 1970 00:00:00.500 gives
    // 719163 × 86400000 + 500 = 62135683200500.
    const qint64 day = dateTime.date().toJulianDay() - kJulianDayBeforeYear1;
    return double(day * kMsPerDay + dateTime.time().msecsSinceStartOfDay());
}

QDateTime streamMsToDateTime(double ms) {
    return QDateTime::fromMSecsSinceEpoch(streamMsToStamp(ms), Qt::UTC);
}

QByteArray writeMemTableStream(const MemTable& table) {
    const QList<FieldDef>& fields = table.fields();
    // Counts, name lengths and sizes must fit the stream's 16-bit fields; these checks run before
    // any buffer is allocated.
    if (fields.size() > 0xFFFF)
        fail(QStringLiteral("%1: too many fields for a memory-table stream").arg(table.name()));
    for (const FieldDef& f : fields)
        if (!hasValueEncoding(f.type))
            fail(QStringLiteral("%1: field '%2' of type %3 cannot be written to a memory-table stream")
                     .arg(table.name(), f.name)
                     .arg(static_cast<int>(f.type)));

    QList<QByteArray> names;
    // The header holds version, field count and persistent count (2 bytes each) and the record
    // count (4). Each definition adds name length, type, size and precision (10 bytes) plus the
    // name.
    qsizetype capacity = 2 + 2 + 2 + 4;
    for (const FieldDef& f : fields) {
        names << encodeName(f.name);
        if (names.last().size() > 0xFFFF || f.size < 0 || f.size > 0xFFFF)
            fail(QStringLiteral("%1: field '%2' cannot be described in a stream").arg(table.name(), f.name));
        capacity += 10 + names.last().size();
    }
    // Only visible rows are written, so an active filter limits the stream. A table without fields
    // writes no records, since the reader refuses any.
    const qsizetype rows = fields.isEmpty() ? 0 : table.recordCount();
    // Each value takes at most a 4-byte length and 8 bytes; string bytes are added below.
    capacity += rows * fields.size() * 12;
    // String values: their 8-bit texts, made before the buffer is sized.
    const MemTableRows& stored = table.rows();
    QList<QByteArray> texts;
    // Texts are encoded in the same row and field order as the write loop, which takes them back
    // through the running index text.
    for (qsizetype r = 0; r < rows; ++r)
        for (int f = 0; f < fields.size(); ++f)
            if (fields[f].type == TFieldType::ftString) {
                const int row = table.storedIndex(int(r));
                texts << (stored.isNull(row, f) ? QByteArray()
                                                : encodeCp1252(stored.value(row, f).toString(), false));
                capacity += texts.last().size();
            }

    Writer out(capacity);
    out.put<quint16>(kStreamVersion);
    out.put<quint16>(quint16(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        out.put<quint16>(quint16(names[i].size()));
        out.putBytes(names[i]);
        out.put<quint16>(static_cast<quint16>(fields[i].type));
        out.put<quint16>(quint16(fields[i].size));
        out.put<qint32>(fields[i].precision);
    }
    out.put<quint16>(0); // no persistent fields
    out.put<quint32>(quint32(rows));
    // Float and date-time fields keep the bits of their doubles and milliseconds since 1970 (MemTableRows).
    qsizetype text = 0;
    for (qsizetype r = 0; r < rows; ++r) {
        const int row = table.storedIndex(int(r));
        for (int f = 0; f < fields.size(); ++f) {
            if (fields[f].type == TFieldType::ftString) {
                const QByteArray& bytes = texts[text++];
                if (fields[f].size > 0 && bytes.size() > fields[f].size)
                    fail(QStringLiteral("%1: value of '%2' is longer than its field")
                             .arg(table.name(), fields[f].name));
                // A null string gets length 0 and no bytes; an empty text also gets length 0, so
                // it reads back as null.
                out.put<quint32>(stored.isNull(row, f) ? 0 : quint32(bytes.size()));
                out.putBytes(bytes);
                continue;
            }
            if (stored.isNull(row, f)) {
                out.put<quint32>(0);
                continue;
            }
            if (fields[f].type == TFieldType::ftInteger) {
                // Written in 4 bytes: the low 32 bits of the stored value.
                const qint64 v = stored.value(row, f).toLongLong();
                out.put<quint32>(4);
                out.put<qint32>(qint32(v));
                continue;
            }
            out.put<quint32>(8);
            const qint64 cell = stored.cell(row, f);
            // Date-time cells get the 1970 offset back and are written as a double's bits; float
            // cells already hold those bits.
            out.put<qint64>(stored.kind(f) == MemTableRows::Kind::Stamp
                                ? std::bit_cast<qint64>(double(cell + kEpochStreamMs))
                                : cell);
        }
    }
    return out.finish();
}

namespace {

// Empties the table for a load and runs its preparation; when that throws, the table is opened again, empty
// and with its old definitions.
template <typename Prepare> auto emptyAndPrepare(MemTable& table, Prepare&& prepare) {
    // close() cancels any pending edit before the rows are dropped; prepare's result is passed
    // back unchanged.
    table.close();
    table.emptyTable();
    try {
        return prepare();
    } catch (...) {
        table.open();
        throw;
    }
}

} // namespace

void readMemTableStream(MemTable& table, QByteArrayView stream) {
    // The table's emptied storage is reused: its memory is at hand, and a table that loads one blob after
    // another allocates nothing.
    ParsedStream parsed = emptyAndPrepare(table, [&] { return parseStream(stream, table.takeRows()); });
    // setFields() needs the closed table and drops rows, so the parsed rows, built for these same
    // fields, are adopted afterwards; the table then opens at its first row.
    table.setFields(parsed.fields);
    table.adoptRows(std::move(parsed.rows));
    table.open();
    table.first();
}

QByteArray compressBlob(QByteArrayView data) {
    // compressBound() gives zlib's largest output for this input, so one call has room; the buffer
    // is then cut to the bytes produced.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    const int rc =
        compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        fail(QStringLiteral("compression failed (zlib %1)").arg(rc));
    out.truncate(qsizetype(length));
    return out;
}

QByteArray inflateBlob(QByteArrayView blob, qsizetype maxSize) {
    // An empty blob means no stream; blobToTable() then opens the table empty.
    if (blob.isEmpty())
        return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        fail(QStringLiteral("inflate could not start"));
    // The first guess is four times the blob, at least 256 bytes and at most maxSize; a 100-byte
    // blob starts at 400 bytes, then grows to 800, 1600 and so on. A full buffer already at
    // maxSize stops inflating.
    QByteArray out(qMin(maxSize, qMax<qsizetype>(blob.size() * 4, 256)), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blob.data()));
    zs.avail_in = uInt(blob.size());
    qsizetype produced = 0;
    int rc = Z_OK;
    while (true) {
        if (produced == out.size()) {
            if (out.size() >= maxSize) {
                inflateEnd(&zs);
                fail(QStringLiteral("measured-data blob inflates to more than %1 bytes").arg(maxSize));
            }
            out.resize(qMin(maxSize, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        // avail_out is an unsigned int, so one call gets at most 1 GiB of output space.
        zs.avail_out = uInt(qMin<qsizetype>(out.size() - produced, 1 << 30));
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += before - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR with a full buffer only asks for more space, which the next round gives.
        // With space left it means the input ended before the stream did, and the blob is refused.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_out == 0)) {
            inflateEnd(&zs);
            fail(QStringLiteral("measured-data blob is damaged (zlib %1)").arg(rc));
        }
    }
    // Input left after the stream end is refused too; inflateEnd() frees zlib's state on every
    // path.
    const bool trailing = zs.avail_in != 0;
    inflateEnd(&zs);
    if (trailing)
        fail(QStringLiteral("measured-data blob has bytes after its end"));
    out.truncate(produced);
    return out;
}

QByteArray tableToBlob(const MemTable& table) {
    // The blob is the zlib-compressed stream of the table's visible rows.
    return compressBlob(writeMemTableStream(table));
}

void blobToTable(QByteArrayView blob, MemTable& table) {
    // Inflating runs after the table is emptied, so a failure leaves it open, empty and with its
    // old fields.
    const QByteArray stream = emptyAndPrepare(table, [&] { return inflateBlob(blob); });
    // An empty stream leaves the old fields and no rows. Otherwise readMemTableStream() closes and
    // empties the table again before loading.
    if (stream.isEmpty()) {
        table.open();
        return;
    }
    readMemTableStream(table, stream);
}
