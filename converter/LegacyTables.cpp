#include "LegacyTables.h"

#include "MemTableStream.h"
#include "WindowsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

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
// with 1 January 0001 as day 1, date-time as a double of milliseconds on the same day count, Booleans as one
// byte, integers and doubles as themselves.

namespace {

constexpr qsizetype kHeaderSize = 512;
constexpr qsizetype kFieldDefSize = 768;
constexpr qsizetype kRowHeaderSize = 24;
constexpr qsizetype kBlobUnit = 512;
constexpr qsizetype kBlobUnitHeader = 18;
constexpr int kMaxFields = 1024;
// Bound on a table file read whole (data or blob file).
constexpr qint64 kMaxFileSize = qint64(2) << 30;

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
    {ltDateTime, TFieldType::ftDateTime, 8},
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
    const auto readAll = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw LegacyTableError(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
        if (f.size() > kMaxFileSize)
            throw LegacyTableError(QStringLiteral("%1: file too large").arg(path).toStdString());
        return f.readAll();
    };
    const QByteArray dat = readAll(datPath);
    const QString blbPath = fileOf(name, QStringLiteral(".blb"));
    const QByteArray blb = blbPath.isEmpty() ? QByteArray() : readAll(blbPath);
    readLegacyTable(dat, blb, datPath, table);
}

void UnknownLegacyStreams::loadFromStream(QByteArrayView stream, MemTable& table) const {
    if (!stream.isEmpty())
        throw LegacyTableError(
            "A measured-data blob of the legacy engine (a table stream) cannot be read: its "
            "layout is not known");
    table.emptyTable();
}
