/*
 * Reads tables of the legacy engine into MemTables. openTable finds the files without regard to
 * case, maps them read-only and passes the bytes to readLegacyTable, which parses every row before
 * it changes the target table. inflateIfCompressed and loadFromStream do the same for
 * measured-data blobs, which may be zlib streams of a table image. The blob's columns are checked
 * against sampleTableFields before any row is copied. Failures leave as LegacyTableError, with the
 * file or blob named.
 */
#include "LegacyTables.h"

#include "ReadoutTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// p must point at sizeof(T) readable bytes.
template <typename T> T le(const char* p) {
    return qFromLittleEndian<T>(p);
}

// Maps each of the reader's column types to its field type; a value outside the listed enumerators
// falls through to ftUnknown.
TFieldType fieldType(LegacyTableFile::Type type) {
    using T = LegacyTableFile::Type;
    switch (type) {
    case T::String:
        return TFieldType::ftString;
    case T::Date:
        return TFieldType::ftDate;
    case T::Blob:
        return TFieldType::ftBlob;
    case T::Memo:
        return TFieldType::ftMemo;
    case T::Boolean:
        return TFieldType::ftBoolean;
    case T::Smallint:
        return TFieldType::ftSmallint;
    case T::Integer:
        return TFieldType::ftInteger;
    case T::AutoInc:
        return TFieldType::ftAutoInc;
    case T::Float:
        return TFieldType::ftFloat;
    case T::Currency:
        return TFieldType::ftCurrency;
    case T::Time:
        return TFieldType::ftTime;
    case T::DateTime:
        return TFieldType::ftDateTime;
    }
    return TFieldType::ftUnknown;
}

} // namespace

void readLegacyTable(QByteArrayView dat, QByteArrayView blb, const QString& fileName, MemTable& table) {
    const LegacyTableFile::Reader reader(dat, blb, fileName);
    QList<FieldDef> defs;
    for (const LegacyTableFile::Column& c : reader.columns())
        defs.append(FieldDef(c.name, fieldType(c.type), c.length));
    // All rows are read before the table changes: a damaged row leaves it as it was.
    QList<MemTable::Row> rows;
    reader.forEachRow([&rows](const LegacyTableFile::Row& row) {
        rows.append(row);
        return true;
    });

    // The open table is closed before setFields replaces its definitions.
    if (table.isOpen())
        table.close();
    try {
        table.setFields(defs);
        table.open();
        for (const MemTable::Row& row : rows)
            table.appendRecord(row);
    } catch (const MemTableError& e) {
        // When MemTable rejects the definitions or a row, the rows appended so far are removed and
        // the error is rethrown with the file name in front.
        table.emptyTable();
        throw LegacyTableError(
            QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(e.what())).toStdString());
    }
    // The table ends on its first row, as LegacyTableSource::openTable promises.
    table.first();
}

// Hidden files are listed too, and the first entry whose name equals name plus suffix, ignoring
// case, wins. With two files differing only in case, entryList's order decides; no match gives an
// empty path.
QString LegacyTableFolder::fileOf(const QString& name, const QString& suffix) const {
    const QString wanted = name + suffix;
    const QStringList entries = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(m_folder).filePath(e);
    return {};
}

// Only the data file is checked; the blob file is optional.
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
        // Folders and other paths that are not regular files are refused before they are opened.
        if (!QFileInfo(path).isFile())
            throw LegacyTableError(QStringLiteral("%1: not a regular file").arg(path).toStdString());
        if (!f.open(QIODevice::ReadOnly))
            throw LegacyTableError(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
        // The size limit is checked before mapping, so a file above 256 MiB is never mapped.
        if (f.size() > kMaxTableFileSize)
            throw LegacyTableError(
                QStringLiteral("%1: %2 bytes, more than a table of the legacy engine holds")
                    .arg(path)
                    .arg(f.size())
                    .toStdString());
        // An empty file gives an empty view without calling map.
        if (f.size() == 0)
            return {};
        // The mapping lives as long as its QFile. datFile and blbFile are locals of openTable, so
        // both views stay valid through readLegacyTable and are released when it returns.
        const uchar* bytes = f.map(0, f.size());
        if (!bytes)
            throw LegacyTableError(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
        return QByteArrayView(bytes, f.size());
    };
    QFile datFile(datPath);
    const QByteArrayView dat = map(datFile);
    const QString blbPath = fileOf(name, QStringLiteral(".blb"));
    QFile blbFile(blbPath);
    // Without a blob file the view is empty, and the QFile with the empty name is never opened.
    const QByteArrayView blb = blbPath.isEmpty() ? QByteArrayView() : map(blbFile);
    readLegacyTable(dat, blb, datPath, table);
}

// The whole-stream reading is tried first, then the length-prefixed one. Example: the value 1000
// in four bytes, followed by a stream inflating to 1000 bytes, gives those 1000 bytes; if the
// stream inflates to 999 bytes, the input comes back unchanged.
QByteArray inflateIfCompressed(QByteArrayView bytes, qsizetype maxBytes) {
    // Inflates `in` when it is one whole zlib stream and nothing else; none otherwise.
    const auto inflateWhole = [maxBytes](QByteArrayView in) -> std::optional<QByteArray> {
        // Fewer than 2 bytes cannot hold a zlib header, and more than uInt's maximum cannot be
        // handed to avail_in at once.
        if (in.size() < 2 || in.size() > qsizetype(std::numeric_limits<uInt>::max()))
            return std::nullopt;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            throw LegacyTableError("zlib cannot be started");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        QByteArray out;
        int rc = Z_OK;
        // Each pass doubles the buffer, starting at 64 KiB and capped at maxBytes + 1. The spare
        // byte lets the loop notice output beyond maxBytes and stop. With 16 MiB: 64 KiB, 128 KiB,
        // ... 16 MiB, then 16 MiB + 1. A stream ending at exactly maxBytes ends with Z_STREAM_END
        // and is kept.
        while (rc == Z_OK) {
            const qsizetype done = out.size();
            if (done > maxBytes)
                break;
            out.resize(std::min(maxBytes + 1, std::max<qsizetype>(done * 2, 64 * 1024)));
            z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
            z.avail_out = static_cast<uInt>(out.size() - done);
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(out.size() - z.avail_out);
            // Z_BUF_ERROR with output space left means zlib made no progress for lack of input.
            // With no space left it only needs a bigger buffer, so the loop goes on.
            if (rc == Z_BUF_ERROR && z.avail_out != 0)
                break; // the input ended before the stream did
            if (rc == Z_BUF_ERROR)
                rc = Z_OK;
        }
        // The input counts as one whole stream only when it ended and consumed every input byte;
        // trailing bytes make it not whole.
        const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
        // zlib's state is freed before the size check, so the throw below loses no memory.
        inflateEnd(&z);
        // Output beyond maxBytes throws rather than falling back to the raw bytes.
        if (out.size() > maxBytes)
            throw LegacyTableError(QStringLiteral("a compressed blob unpacks to more than %1 bytes")
                                       .arg(maxBytes)
                                       .toStdString());
        return whole ? std::optional(out) : std::nullopt;
    };
    if (std::optional<QByteArray> whole = inflateWhole(bytes))
        return *whole;
    // More than four bytes are needed, so at least one byte follows the prefix.
    if (bytes.size() > 4) {
        const quint32 prefix = le<quint32>(bytes.data());
        // A prefix above maxBytes skips the attempt, so raw bytes that merely begin with a large
        // number are not inflated.
        if (qsizetype(prefix) <= maxBytes) {
            const std::optional<QByteArray> after = inflateWhole(bytes.sliced(4));
            // The inflated size must equal the prefix exactly; any other size falls back to the
            // raw bytes.
            if (after && after->size() == qsizetype(prefix))
                return *after;
        }
    }
    return bytes.toByteArray();
}

void LegacySampleStreams::loadFromStream(QByteArrayView stream, MemTable& table) const {
    // The table is emptied first, so after any refusal below it holds no rows.
    table.emptyTable();
    if (stream.isEmpty())
        return;
    const QByteArray image = inflateIfCompressed(stream, kMaxSampleBytes);
    MemTable read(QStringLiteral("samples"));
    // No blob file is passed, since the sample image is read from the one stream.
    readLegacyTable(image, {}, QStringLiteral("sample table"), read);
    // The column names make a wrong reading of the image fail here rather than give wrong samples.
    const QList<FieldDef> wanted = sampleTableFields();
    const QList<FieldDef>& found = read.fields();
    // The loop runs to the longer of the two lists, so extra and missing columns both fail. Names
    // are compared with case and types must match; lengths are not compared. Example: an image
    // with one column too few fails at that position, whose column is reported as "missing".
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
    // Rows are copied only after the whole layout matched.
    for (int r = 0; r < read.storedRowCount(); ++r)
        table.appendRecord(read.storedRow(r));
    table.first();
}
