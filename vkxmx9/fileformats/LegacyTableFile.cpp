#include "LegacyTableFile.h"

#include "AddressSources.h"
#include "RegularFile.h"
#include "WindowsText.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>

// Version-4 table files, as publicly reverse-engineered notes describe them (all numbers little-endian):
// - data file: a 512-byte header (16-byte format signature at 8, live row count u32 at 41, row size u16 at
//   45, column count u16 at 47), then one 768-byte definition per column (name as a short string at 2, type
//   u16 at 164, text length u16 at 166, offset in the row u16 at 172), then rows of the row size: u16 state
//   at 0 (1 = deleted) in a 24-byte row header, and per column at its offset a presence byte (0 = null)
//   followed by the value;
// - blob file: 512-byte units; a blob value in the row is the number of its first unit (u32) and an id (u32);
//   each unit starts with previous unit (i32), next unit (i32, 0 at the end), data length (u16), id (u32) and
//   total length (i32, in the first unit), followed by up to 494 data bytes.
// Value forms: text of the column's length in the Windows code page (ended by a zero byte), date as i32 days
// with 1 January 0001 as day 1, date-time as a double of milliseconds on the same day count, time of day as
// u32 milliseconds since midnight, Booleans as one byte, integers and doubles as themselves. The type codes
// are the field-type numbers of the platform's long-documented database API.

namespace LegacyTableFile {

namespace {

constexpr qsizetype kHeaderSize = 512;
constexpr qsizetype kFieldDefSize = 768;
constexpr qsizetype kRowHeaderSize = 24;
constexpr qsizetype kBlobUnit = 512;
constexpr qsizetype kBlobUnitHeader = 18;
constexpr int kMaxFields = 1024;
constexpr qint64 kMsPerDay = 86400000;
// Date-times: day 1 is 1 January 0001, the last day 31 December 9999; 1 January 1970 is day 719163.
constexpr qint64 kLastDay = 3652059;
constexpr qint64 kEpochMs = qint64(719163) * kMsPerDay;

constexpr unsigned char kSignature[16] = {0x06, 0x8A, 0xBE, 0x8E, 0x59, 0x23, 0x64, 0xCB,
                                          0x40, 0x3D, 0x71, 0xD2, 0xE3, 0xBC, 0x64, 0xD0};

// Type, type code and value size; a size of 0 stands for the column's text length.
struct TypeInfo {
    quint16 code;
    Type type;
    int size;
};
constexpr TypeInfo kTypes[] = {
    {1, Type::String, 0},  {2, Type::Date, 4},          {3, Type::Blob, 8},      {0x1603, Type::Memo, 8},
    {4, Type::Boolean, 1}, {5, Type::Smallint, 2},      {6, Type::Integer, 4},   {0x1D06, Type::AutoInc, 4},
    {7, Type::Float, 8},   {0x1507, Type::Currency, 8}, {11, Type::DateTime, 8}, {10, Type::Time, 4},
};

template <typename T> T le(const char* p) {
    return qFromLittleEndian<T>(p);
}

using Problem = LegacyTableError::Problem;

// The blobs of one table, taken from the blob file's unit chains. Together they hold at most the file's
// bytes: a file whose rows name the same long blob again and again is refused, not multiplied.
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
                if (m_given + total > m_bytes.size())
                    damaged(QStringLiteral("its blobs together hold more than the file"));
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
        m_given += total;
        return out;
    }

private:
    [[noreturn]] void damaged(const QString& why) const {
        throw LegacyTableError(QStringLiteral("%1: damaged blob file (%2)").arg(m_fileName, why),
                               Problem::Blob, {m_fileName});
    }

    QByteArrayView m_bytes;
    QString m_fileName;
    mutable qint64 m_given = 0;
};

} // namespace

Reader::Reader(QByteArrayView dat, QByteArrayView blb, QString fileName)
    : m_dat(dat), m_blb(blb), m_fileName(std::move(fileName)) {
    const auto refuse = [&](const QString& why, Problem problem, const QStringList& details = {}) {
        throw LegacyTableError(QStringLiteral("%1: %2").arg(m_fileName, why), problem, details);
    };
    if (dat.size() < kHeaderSize)
        refuse(QStringLiteral("too short for a table file of the legacy engine"), Problem::NotThisFormat);
    const char* h = dat.data();
    if (!std::equal(std::begin(kSignature), std::end(kSignature),
                    reinterpret_cast<const unsigned char*>(h + 8)))
        refuse(
            QStringLiteral("not a version-4 table file of the legacy engine, or an enciphered one; it cannot "
                           "be read"),
            Problem::NotThisFormat);
    m_rowCount = le<quint32>(h + 41);
    m_rowSize = le<quint16>(h + 45);
    const quint16 fieldCount = le<quint16>(h + 47);
    if (fieldCount == 0 || fieldCount > kMaxFields || m_rowSize < kRowHeaderSize)
        refuse(QStringLiteral("damaged header"), Problem::Header);
    m_firstRow = kHeaderSize + qsizetype(fieldCount) * kFieldDefSize;
    if (dat.size() < m_firstRow)
        refuse(QStringLiteral("damaged header"), Problem::Header);

    for (int i = 0; i < fieldCount; ++i) {
        const char* f = h + kHeaderSize + i * kFieldDefSize;
        const QString number = QString::number(i + 1);
        Column c;
        const int nameLength = static_cast<unsigned char>(f[2]);
        if (nameLength == 0 || nameLength > 161)
            refuse(QStringLiteral("damaged definition of column %1").arg(number), Problem::Column, {number});
        c.name = decodeAnsi(QByteArray(f + 3, nameLength)).trimmed();
        bool duplicate = c.name.isEmpty();
        for (const Column& other : m_columns)
            duplicate = duplicate || other.name.compare(c.name, Qt::CaseInsensitive) == 0;
        if (duplicate)
            refuse(QStringLiteral("damaged definition of column %1").arg(number), Problem::Column, {number});
        const quint16 code = le<quint16>(f + 164);
        const int length = le<quint16>(f + 166);
        const int offset = le<quint16>(f + 172);
        const TypeInfo* type = std::find_if(std::begin(kTypes), std::end(kTypes),
                                            [code](const TypeInfo& t) { return t.code == code; });
        const int valueSize = type == std::end(kTypes) ? 0 : type->size ? type->size : length;
        if (valueSize <= 0)
            refuse(QStringLiteral("column \"%1\" has a type (code %2) that this reader does not know")
                       .arg(c.name)
                       .arg(code),
                   Problem::UnknownType, {c.name, QString::number(code)});
        if (offset < kRowHeaderSize || offset + 1 + valueSize > m_rowSize)
            refuse(QStringLiteral("column \"%1\" lies outside the row").arg(c.name), Problem::Column,
                   {number});
        c.type = type->type;
        c.length = c.type == Type::String ? length : 0;
        m_columns.append(c);
        m_layout.append({code, offset});
    }
}

void Reader::forEachRow(const std::function<bool(const Row&)>& each) const {
    quint32 given = 0;
    const auto refuseValue = [&](const QString& why, const Column& c) {
        throw LegacyTableError(QStringLiteral("%1: %2").arg(m_fileName, why), Problem::Value,
                               {QString::number(given + 1), c.name});
    };
    const BlobFile blobs(m_blb, QFileInfo(m_fileName).completeBaseName() + QStringLiteral(".blb"));
    const qsizetype slotCount = (m_dat.size() - m_firstRow) / m_rowSize;
    Row row;
    row.reserve(m_columns.size());
    for (qsizetype s = 0; s < slotCount && given < m_rowCount; ++s) {
        const char* r = m_dat.data() + m_firstRow + s * m_rowSize;
        if (le<quint16>(r) == 1)
            continue;
        row.clear();
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const Column& c = m_columns[i];
            const char* p = r + m_layout[i].offset;
            if (p[0] == 0) {
                row.append(QVariant());
                continue;
            }
            ++p;
            switch (c.type) {
            case Type::String: {
                const char* end = std::find(p, p + c.length, '\0');
                row.append(decodeAnsi(QByteArray(p, end - p)));
                break;
            }
            case Type::Date: {
                const qint32 days = le<qint32>(p);
                const QDate d = QDate(1, 1, 1).addDays(qint64(days) - 1);
                if (!d.isValid() || days < 1)
                    refuseValue(QStringLiteral("column \"%1\" holds an invalid date").arg(c.name), c);
                row.append(d);
                break;
            }
            case Type::Blob:
            case Type::Memo: {
                const QByteArray bytes = blobs.read(le<quint32>(p));
                row.append(c.type == Type::Memo ? QVariant(decodeAnsi(bytes)) : QVariant(bytes));
                break;
            }
            case Type::Boolean:
                row.append(p[0] != 0);
                break;
            case Type::Smallint:
                row.append(qint64(le<qint16>(p)));
                break;
            case Type::Integer:
            case Type::AutoInc:
                row.append(qint64(le<qint32>(p)));
                break;
            case Type::Float:
            case Type::Currency:
                row.append(le<double>(p));
                break;
            case Type::Time: {
                const quint32 ms = le<quint32>(p);
                if (ms >= kMsPerDay)
                    refuseValue(QStringLiteral("row %1, column \"%2\" holds %3, which is no time of day")
                                    .arg(given + 1)
                                    .arg(c.name)
                                    .arg(ms),
                                c);
                row.append(QTime::fromMSecsSinceStartOfDay(int(ms)));
                break;
            }
            case Type::DateTime: {
                const double ms = le<double>(p);
                if (!std::isfinite(ms) || ms < double(kMsPerDay) || ms >= double((kLastDay + 1) * kMsPerDay))
                    refuseValue(QStringLiteral("column \"%1\" holds an invalid date and time").arg(c.name),
                                c);
                row.append(QDateTime::fromMSecsSinceEpoch(std::llround(ms) - kEpochMs, Qt::UTC));
                break;
            }
            }
        }
        ++given;
        if (!each(row))
            return;
    }
    if (given != m_rowCount)
        throw LegacyTableError(QStringLiteral("%1: the file holds %2 of the %3 rows its header names")
                                   .arg(m_fileName)
                                   .arg(given)
                                   .arg(m_rowCount),
                               Problem::Rows);
}

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

// The refusal in the program's language.
QString refusal(const LegacyTableError& e, const QString& fileName) {
    using SourceCells::damaged;
    const QStringList& d = e.details();
    switch (e.problem()) {
    case Problem::NotThisFormat:
        return SourceCells::notThisKind(fileName);
    case Problem::Header:
        return damaged(fileName, text("Der Dateikopf passt nicht zur Datei."));
    case Problem::Column:
        return damaged(fileName, text("Die Beschreibung der Spalte %1 ist ungültig.").arg(d.value(0)));
    case Problem::UnknownType:
        return damaged(fileName,
                       text("Die Spalte \"%1\" hat einen unbekannten Typ (%2).").arg(d.value(0), d.value(1)));
    case Problem::Value:
        return damaged(
            fileName,
            text("Zeile %1, Spalte \"%2\" enthält keinen gültigen Wert.").arg(d.value(0), d.value(1)));
    case Problem::Rows:
        return damaged(fileName, text("Der Dateikopf zählt mehr Datensätze, als die Datei enthält."));
    case Problem::Blob:
        return damaged(fileName, text("Die Memodatei %1 fehlt oder ist beschädigt.").arg(d.value(0)));
    case Problem::Other:
        break;
    }
    return damaged(fileName, QString::fromUtf8(e.what()));
}

QString cellText(const QVariant& v, Type type) {
    if (!v.isValid())
        return {};
    switch (type) {
    case Type::String:
    case Type::Memo:
        return v.toString();
    case Type::Blob:
        return {}; // pictures and other binary values are no address text
    case Type::Date:
        return SourceCells::dateText(v.toDate());
    case Type::DateTime: {
        const QDateTime t = v.toDateTime();
        return SourceCells::dateText(t.date(), t.time());
    }
    case Type::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case Type::Boolean:
        return SourceCells::booleanText(v.toBool());
    case Type::Smallint:
    case Type::Integer:
    case Type::AutoInc:
        return QString::number(v.toLongLong());
    case Type::Float:
    case Type::Currency:
        return SourceCells::germanNumber(v.toDouble());
    }
    return {};
}

} // namespace

std::optional<SourceCells::Rows> records(QByteArrayView dat, QByteArrayView blb, const QString& fileName,
                                         QString* error, qint64 maxRecords) {
    try {
        const Reader table(dat, blb, fileName);
        const QList<Column>& columns = table.columns();
        const qsizetype width = std::min<qsizetype>(columns.size(), AddressSources::MaxColumns);
        SourceCells::Collector cells(maxRecords);
        for (qsizetype c = 0; c < width; ++c)
            cells.set(0, c, columns[c].name);
        bool tooMany = false;
        qint64 row = 0;
        table.forEachRow([&](const Row& values) {
            ++row;
            for (qsizetype c = 0; c < width; ++c)
                if (!cells.set(row, c, cellText(values[c], columns[c].type))) {
                    tooMany = !cells.enough();
                    return false;
                }
            return true;
        });
        if (tooMany) {
            SourceCells::failed(error, SourceCells::tooManyCells(fileName));
            return std::nullopt;
        }
        return SourceCells::Rows(std::move(cells));
    } catch (const LegacyTableError& e) {
        SourceCells::failed(error, refusal(e, fileName));
        return std::nullopt;
    }
}

std::optional<SourceCells::Rows> readFile(const QByteArray& dat, const QString& fileName, QString* error,
                                          qint64 maxRecords) {
    const std::optional<QByteArray> blb =
        RegularFile::readBeside(fileName, QStringLiteral(".blb"), AddressSources::MaxFileBytes, error);
    if (!blb)
        return std::nullopt;
    return records(dat, *blb, fileName, error, maxRecords);
}

} // namespace LegacyTableFile
