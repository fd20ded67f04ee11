#include "LegacyTables.h"

#include "MemTableStream.h"
#include "ReadoutTables.h"
#include "WindowsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

// Version-4 table files, as publicly reverse-engineered notes describe them (all numbers little-endian):
// - data file: a 512-byte header (16-byte format signature at 8, live row count u32 at 41, row size u16 at
// 45,
//   column count u16 at 47), then one 768-byte definition per column (name as a short string at 2, type u16
//   at 164, text length u16 at 166, offset in the row u16 at 172), then rows of the row size: u16 state at 0
//   (1 = deleted) in a 24-byte row header, and per column at its offset a presence byte (0 = null) followed
//   by the value;
// - blob file: 512-byte units; a blob value in the row is the number of its first unit (u32) and an id (u32);
//   each unit starts with previous unit (i32), next unit (i32, 0 at the end), data length (u16), id (u32) and
//   total length (i32, in the first unit), followed by up to 494 data bytes.
// Value forms: text of the column's length in the Windows code page (ended by a zero byte), date as i32 days
// with 1 January 0001 as day 1, date-time as a double of milliseconds on the same day count, time of day as
// the time part of that (u32 milliseconds since midnight), Booleans as one byte, integers and doubles as
// themselves. The type codes are the field-type numbers of the platform's long-documented database API.

namespace {

constexpr qsizetype kHeaderSize = 512;
constexpr qsizetype kFieldDefSize = 768;
constexpr qsizetype kRowHeaderSize = 24;
constexpr qsizetype kBlobUnit = 512;
constexpr qsizetype kBlobUnitHeader = 18;
constexpr int kMaxFields = 1024;
constexpr quint32 kMsPerDay = 86400000;

constexpr unsigned char kSignature[16] = {0x06, 0x8A, 0xBE, 0x8E, 0x59, 0x23, 0x64, 0xCB,
                                          0x40, 0x3D, 0x71, 0xD2, 0xE3, 0xBC, 0x64, 0xD0};

enum LegacyType : quint16 {
    ltString = 1,
    ltDate = 2,
    ltBlob = 3,
    ltBoolean = 4,
    ltSmallint = 5,
    ltInteger = 6,
    ltFloat = 7,
    ltTime = 10,
    ltDateTime = 11,
    ltCurrency = 0x1507,
    ltMemo = 0x1603,
    ltAutoInc = 0x1D06,
};

struct Column {
    QString name;
    quint16 legacyType = 0;
    TFieldType type = TFieldType::ftUnknown;
    int length = 0;
    int offset = 0;
    int valueSize = 0;
};

template <typename T> T le(const char* p) {
    return qFromLittleEndian<T>(p);
}

// Field type and value size per type code; a size of 0 stands for the column's text length.
struct TypeInfo {
    quint16 code;
    TFieldType type;
    int size;
};
constexpr TypeInfo kTypes[] = {
    {ltString, TFieldType::ftString, 0},     {ltDate, TFieldType::ftDate, 4},
    {ltBlob, TFieldType::ftBlob, 8},         {ltMemo, TFieldType::ftMemo, 8},
    {ltBoolean, TFieldType::ftBoolean, 1},   {ltSmallint, TFieldType::ftSmallint, 2},
    {ltInteger, TFieldType::ftInteger, 4},   {ltAutoInc, TFieldType::ftAutoInc, 4},
    {ltFloat, TFieldType::ftFloat, 8},       {ltCurrency, TFieldType::ftCurrency, 8},
    {ltDateTime, TFieldType::ftDateTime, 8}, {ltTime, TFieldType::ftTime, 4},
};

bool describe(Column& c) {
    for (const TypeInfo& t : kTypes)
        if (t.code == c.legacyType) {
            c.type = t.type;
            c.valueSize = t.size ? t.size : c.length;
            return c.valueSize > 0;
        }
    return false;
}

class BlobFile {
public:
    BlobFile(QByteArrayView bytes, QString fileName) : m_bytes(bytes), m_fileName(std::move(fileName)) {}

    QByteArray read(quint32 firstUnit) const {
        const qsizetype units = m_bytes.size() / kBlobUnit;
        if (m_bytes.isEmpty())
            damaged(QStringLiteral("it is missing"));
        QByteArray out;
        qint64 total = -1;
        qint64 unit = firstUnit;
        // Every unit is visited at most once: a chain longer than the file is damaged.
        for (qsizetype visited = 0;; ++visited) {
            if (unit <= 0 || unit >= units || visited >= units)
                damaged(QStringLiteral("a blob refers to unit %1").arg(unit));
            const char* p = m_bytes.data() + unit * kBlobUnit;
            const qint32 next = le<qint32>(p + 4);
            const quint16 length = le<quint16>(p + 8);
            if (visited == 0) {
                total = le<qint32>(p + 14);
                if (total < 0 || total > m_bytes.size())
                    damaged(QStringLiteral("a blob claims %1 bytes").arg(total));
                out.reserve(total);
            }
            if (length > kBlobUnit - kBlobUnitHeader || out.size() + length > total)
                damaged(QStringLiteral("unit %1 holds more than its blob").arg(unit));
            out.append(p + kBlobUnitHeader, length);
            if (next == 0)
                break;
            unit = next;
        }
        if (out.size() != total)
            damaged(QStringLiteral("a blob ends after %1 of %2 bytes").arg(out.size()).arg(total));
        return out;
    }

private:
    [[noreturn]] void damaged(const QString& why) const {
        throw LegacyTableError(
            QStringLiteral("%1: damaged blob file (%2)").arg(m_fileName, why).toStdString());
    }

    QByteArrayView m_bytes;
    QString m_fileName;
};

} // namespace

void readLegacyTable(QByteArrayView dat, QByteArrayView blb, const QString& fileName, MemTable& table) {
    const auto refuse = [&](const QString& why) {
        throw LegacyTableError(QStringLiteral("%1: %2").arg(fileName, why).toStdString());
    };
    if (dat.size() < kHeaderSize)
        refuse(QStringLiteral("too short for a table file of the legacy engine"));
    const char* h = dat.data();
    if (!std::equal(std::begin(kSignature), std::end(kSignature),
                    reinterpret_cast<const unsigned char*>(h + 8)))
        refuse(
            QStringLiteral("not a version-4 table file of the legacy engine, or an enciphered one; it cannot "
                           "be read"));
    const quint32 rowCount = le<quint32>(h + 41);
    const quint16 rowSize = le<quint16>(h + 45);
    const quint16 fieldCount = le<quint16>(h + 47);
    if (fieldCount == 0 || fieldCount > kMaxFields || rowSize < kRowHeaderSize)
        refuse(QStringLiteral("damaged header"));
    const qsizetype firstRow = kHeaderSize + qsizetype(fieldCount) * kFieldDefSize;
    if (dat.size() < firstRow)
        refuse(QStringLiteral("damaged header"));

    QList<Column> columns;
    QList<FieldDef> defs;
    for (int i = 0; i < fieldCount; ++i) {
        const char* f = h + kHeaderSize + i * kFieldDefSize;
        Column c;
        const int nameLength = static_cast<unsigned char>(f[2]);
        if (nameLength == 0 || nameLength > 161)
            refuse(QStringLiteral("damaged definition of column %1").arg(i + 1));
        c.name = decodeAnsi(QByteArray(f + 3, nameLength)).trimmed();
        bool duplicate = c.name.isEmpty();
        for (const Column& other : columns)
            duplicate = duplicate || other.name.compare(c.name, Qt::CaseInsensitive) == 0;
        if (duplicate)
            refuse(QStringLiteral("damaged definition of column %1").arg(i + 1));
        c.legacyType = le<quint16>(f + 164);
        c.length = le<quint16>(f + 166);
        c.offset = le<quint16>(f + 172);
        if (!describe(c))
            refuse(QStringLiteral("column \"%1\" has a type (code %2) that this reader does not know")
                       .arg(c.name)
                       .arg(c.legacyType));
        if (c.offset < kRowHeaderSize || c.offset + 1 + c.valueSize > rowSize)
            refuse(QStringLiteral("column \"%1\" lies outside the row").arg(c.name));
        columns.append(c);
        defs.append(FieldDef(c.name, c.type, c.type == TFieldType::ftString ? c.length : 0));
    }

    const BlobFile blobs(blb, QFileInfo(fileName).completeBaseName() + QStringLiteral(".blb"));
    QList<MemTable::Row> rows;
    const qsizetype slotCount = (dat.size() - firstRow) / rowSize;
    for (qsizetype s = 0; s < slotCount && rows.size() < qsizetype(rowCount); ++s) {
        const char* r = h + firstRow + s * rowSize;
        if (le<quint16>(r) == 1)
            continue;
        MemTable::Row row;
        row.reserve(columns.size());
        for (const Column& c : columns) {
            const char* p = r + c.offset;
            if (p[0] == 0) {
                row.append(QVariant());
                continue;
            }
            ++p;
            switch (c.legacyType) {
            case ltString: {
                const char* end = std::find(p, p + c.length, '\0');
                row.append(decodeAnsi(QByteArray(p, end - p)));
                break;
            }
            case ltDate: {
                const qint32 days = le<qint32>(p);
                const QDate d = QDate(1, 1, 1).addDays(qint64(days) - 1);
                if (!d.isValid() || days < 1)
                    refuse(QStringLiteral("column \"%1\" holds an invalid date").arg(c.name));
                row.append(d);
                break;
            }
            case ltBlob:
            case ltMemo: {
                const QByteArray bytes = blobs.read(le<quint32>(p));
                row.append(c.legacyType == ltMemo ? QVariant(decodeAnsi(bytes)) : QVariant(bytes));
                break;
            }
            case ltBoolean:
                row.append(p[0] != 0);
                break;
            case ltSmallint:
                row.append(qint64(le<qint16>(p)));
                break;
            case ltInteger:
            case ltAutoInc:
                row.append(qint64(le<qint32>(p)));
                break;
            case ltFloat:
            case ltCurrency:
                row.append(le<double>(p));
                break;
            case ltTime: {
                const quint32 ms = le<quint32>(p);
                if (ms >= kMsPerDay)
                    refuse(QStringLiteral("row %1, column \"%2\" holds %3, which is no time of day")
                               .arg(rows.size() + 1)
                               .arg(c.name)
                               .arg(ms));
                row.append(QTime::fromMSecsSinceStartOfDay(int(ms)));
                break;
            }
            case ltDateTime:
                try {
                    row.append(streamMsToDateTime(le<double>(p)));
                } catch (const StreamFormatError&) {
                    refuse(QStringLiteral("column \"%1\" holds an invalid date and time").arg(c.name));
                }
                break;
            }
        }
        rows.append(row);
    }
    if (rows.size() != qsizetype(rowCount))
        refuse(QStringLiteral("the file holds %1 of the %2 rows its header names")
                   .arg(rows.size())
                   .arg(rowCount));

    if (table.isOpen())
        table.close();
    try {
        table.setFields(defs);
        table.open();
        for (const MemTable::Row& row : rows)
            table.appendRecord(row);
    } catch (const MemTableError& e) {
        table.emptyTable();
        refuse(QString::fromUtf8(e.what()));
    }
    table.first();
}

QString LegacyTableFolder::fileOf(const QString& name, const QString& suffix) const {
    const QString wanted = name + suffix;
    const QStringList entries = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(m_folder).filePath(e);
    return {};
}

bool LegacyTableFolder::hasTable(const QString& name) const {
    return !fileOf(name, QStringLiteral(".dat")).isEmpty();
}

void LegacyTableFolder::openTable(const QString& name, MemTable& table) const {
    const QString datPath = fileOf(name, QStringLiteral(".dat"));
    if (datPath.isEmpty())
        throw LegacyTableError(QStringLiteral("Table %1 not found in %2")
                                   .arg(name, QDir::toNativeSeparators(m_folder))
                                   .toStdString());
    // Mapped read-only: the pages are read as the rows are, and nothing is copied whole.
    const auto map = [](QFile& f) -> QByteArrayView {
        const QString path = f.fileName();
        if (!QFileInfo(path).isFile())
            throw LegacyTableError(QStringLiteral("%1: not a regular file").arg(path).toStdString());
        if (!f.open(QIODevice::ReadOnly))
            throw LegacyTableError(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
        if (f.size() > kMaxTableFileSize)
            throw LegacyTableError(
                QStringLiteral("%1: %2 bytes, more than a table of the legacy engine holds")
                    .arg(path)
                    .arg(f.size())
                    .toStdString());
        if (f.size() == 0)
            return {};
        const uchar* bytes = f.map(0, f.size());
        if (!bytes)
            throw LegacyTableError(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
        return QByteArrayView(bytes, f.size());
    };
    QFile datFile(datPath);
    const QByteArrayView dat = map(datFile);
    const QString blbPath = fileOf(name, QStringLiteral(".blb"));
    QFile blbFile(blbPath);
    const QByteArrayView blb = blbPath.isEmpty() ? QByteArrayView() : map(blbFile);
    readLegacyTable(dat, blb, datPath, table);
}

QByteArray inflateIfCompressed(QByteArrayView bytes, qsizetype maxBytes) {
    // Inflates `in` when it is one whole zlib stream and nothing else; none otherwise.
    const auto inflateWhole = [maxBytes](QByteArrayView in) -> std::optional<QByteArray> {
        if (in.size() < 2 || in.size() > qsizetype(std::numeric_limits<uInt>::max()))
            return std::nullopt;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            throw LegacyTableError("zlib cannot be started");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        QByteArray out;
        int rc = Z_OK;
        while (rc == Z_OK) {
            const qsizetype done = out.size();
            if (done > maxBytes)
                break;
            out.resize(std::min(maxBytes + 1, std::max<qsizetype>(done * 2, 64 * 1024)));
            z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
            z.avail_out = static_cast<uInt>(out.size() - done);
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(out.size() - z.avail_out);
            if (rc == Z_BUF_ERROR && z.avail_out != 0)
                break; // the input ended before the stream did
            if (rc == Z_BUF_ERROR)
                rc = Z_OK;
        }
        const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
        inflateEnd(&z);
        if (out.size() > maxBytes)
            throw LegacyTableError(QStringLiteral("a compressed blob unpacks to more than %1 bytes")
                                       .arg(maxBytes)
                                       .toStdString());
        return whole ? std::optional(out) : std::nullopt;
    };
    if (std::optional<QByteArray> whole = inflateWhole(bytes))
        return *whole;
    if (bytes.size() > 4) {
        const quint32 prefix = le<quint32>(bytes.data());
        if (qsizetype(prefix) <= maxBytes) {
            const std::optional<QByteArray> after = inflateWhole(bytes.sliced(4));
            if (after && after->size() == qsizetype(prefix))
                return *after;
        }
    }
    return bytes.toByteArray();
}

void LegacySampleStreams::loadFromStream(QByteArrayView stream, MemTable& table) const {
    table.emptyTable();
    if (stream.isEmpty())
        return;
    const QByteArray image = inflateIfCompressed(stream, kMaxSampleBytes);
    MemTable read(QStringLiteral("samples"));
    readLegacyTable(image, {}, QStringLiteral("sample table"), read);
    // The column names make a wrong reading of the image fail here rather than give wrong samples.
    const QList<FieldDef> wanted = sampleTableFields();
    const QList<FieldDef>& found = read.fields();
    for (qsizetype i = 0; i < std::max(wanted.size(), found.size()); ++i) {
        const bool same = i < wanted.size() && i < found.size() && found[i].name == wanted[i].name &&
                          found[i].type == wanted[i].type;
        if (!same)
            throw LegacyTableError(
                QStringLiteral("sample table: column %1 is %2, where the samples have %3")
                    .arg(i + 1)
                    .arg(i < found.size() ? u'"' + found[i].name + u'"' : QStringLiteral("missing"),
                         i < wanted.size() ? u'"' + wanted[i].name + u'"' : QStringLiteral("no column"))
                    .toStdString());
    }
    for (int r = 0; r < read.storedRowCount(); ++r)
        table.appendRecord(read.storedRow(r));
    table.first();
}
