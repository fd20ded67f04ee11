#include "AccessFile.h"

#include "AddressSources.h"
#include "SourceCells.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QtEndian>

#include <mdbtools.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace SourceCells;

// The pages of the database file that libmdb follows without checking them itself: a table definition (its
// continuation pages, the rows that hold its page usage maps), the pages those maps mark, and the row counts
// of the table's data pages. A pointer to a row the page does not have, a map marking pages past the end or a
// page claiming more rows than it can hold make libmdb read outside its buffers or invent records, so such a
// file is refused before libmdb reads the table.
class PageCheck {
public:
    // The layout of the file's version (page size, where a data page counts its rows, where a table
    // definition points to its maps) as libmdb read it from the header.
    PageCheck(const QByteArray& bytes, const MdbFormatConstants& format)
        : m_bytes(bytes), m_pageSize(format.pg_size), m_rowCountAt(format.row_count_offset),
          m_usageAt(format.tab_usage_map_offset), m_freeAt(format.tab_free_map_offset),
          m_pages(quint32(std::min<qint64>(bytes.size() / std::max<qsizetype>(m_pageSize, 1), 0xffffffff))) {}

    // Whether the table whose definition starts on that page can be handed to libmdb.
    bool tableSound(quint32 definition) const {
        if (m_pageSize < 512 || m_usageAt + 8 > m_pageSize || m_rowCountAt + 4 > m_pageSize ||
            definition == 0 || definition >= m_pages)
            return false;
        // The definition's pages, linked by the page number at offset 4, all of them definition pages.
        QSet<quint32> seen;
        for (quint32 p = definition; p != 0; p = u32(p, 4)) {
            if (p >= m_pages || type(p) != DefinitionPage || seen.contains(p))
                return false;
            seen.insert(p);
        }
        const std::optional<QByteArray> usage = mapRow(definition, u32(definition, m_usageAt));
        if (!usage || !mapRow(definition, u32(definition, m_freeAt)) || !mapSound(*usage))
            return false;
        // The data pages of the table, wherever they lie: libmdb reads as many rows as a page claims.
        for (quint32 p = 1; p < m_pages; ++p)
            if (type(p) == DataPage && u32(p, 4) == definition && !rowCountSound(p))
                return false;
        return true;
    }

    // What following a memo value's parts finds. libmdb follows a long text's parts (rows of data pages, each
    // naming the next by page and row) until one names none or the text's length is reached, so a part that
    // names itself, or a chain of empty parts that runs in a circle, keeps it reading for ever.
    enum class Memo { Sound, Broken, TooManyParts };

    // The memo value of a row (the 12 bytes libmdb reads: the length with the kind of storage in its top
    // bits, then where its text lies, then the text itself where it is kept in the row), checked as libmdb
    // will follow it: every part lies in a data page of the file, in a row that page has, and none is read
    // twice in the table, not by the same value nor by another; all the table's values take at most
    // MaxMemoParts. An object value (OLE, as the catalog keeps each object's properties) is stored alike, but
    // libmdb follows its parts without regard to its length, until a part holds nothing.
    Memo memoSound(const uchar* field, qsizetype size, QSet<quint32>& seen, qint64& parts,
                   bool object = false) const {
        constexpr qsizetype Head = 12;
        if (size < Head)
            return Memo::Sound;
        const quint32 length = qFromLittleEndian<quint32>(field);
        quint32 pointer = qFromLittleEndian<quint32>(field + 4);
        if (length & 0x80000000u)
            return Memo::Sound; // the text in the row itself
        const bool single = length & 0x40000000u;
        // libmdb reads values of other kinds of storage as empty.
        if (!single && (length & (object ? 0xf0000000u : 0xff000000u)))
            return Memo::Sound;
        qint64 read = 0;
        do {
            const std::optional<std::pair<qsizetype, qsizetype>> row = rowBounds(pointer);
            if (!row || seen.contains(pointer))
                return Memo::Broken;
            seen.insert(pointer);
            if (++parts > MaxMemoParts)
                return Memo::TooManyParts;
            const qsizetype bytes = row->second - row->first;
            if (single || bytes < 4 || (!object && read + bytes - 4 > qint64(length)))
                break;
            read += bytes - 4;
            pointer = u32(pointer >> 8, row->first);
        } while (pointer != 0);
        return Memo::Sound;
    }

    // The parts of long texts a table may have: far beyond any address table's texts (at least 512 MiB of
    // text in the smallest pages), each part costing libmdb one page copied.
    static constexpr qint64 MaxMemoParts = qint64(1) << 18;

private:
    static constexpr quint8 DataPage = 0x01;
    static constexpr quint8 DefinitionPage = 0x02;
    static constexpr quint16 OffsetMask = 0x1fff;

    const uchar* page(quint32 p) const {
        return reinterpret_cast<const uchar*>(m_bytes.constData()) + qsizetype(p) * m_pageSize;
    }
    quint8 type(quint32 p) const { return page(p)[0]; }
    quint16 u16(quint32 p, qsizetype at) const { return qFromLittleEndian<quint16>(page(p) + at); }
    quint32 u32(quint32 p, qsizetype at) const { return qFromLittleEndian<quint32>(page(p) + at); }
    qsizetype rowCountAt() const { return m_rowCountAt; }
    // The end of a data page's table of row offsets.
    qsizetype rowsEnd(quint32 p) const { return rowCountAt() + 2 + 2 * qsizetype(u16(p, rowCountAt())); }
    bool rowCountSound(quint32 p) const { return rowsEnd(p) <= m_pageSize; }

    // Where the row a pointer names (the row number in its low byte, the page above it) lies in its page: a
    // row a data page of the file has, between the page's row offsets and the row before it (possibly empty).
    std::optional<std::pair<qsizetype, qsizetype>> rowBounds(quint32 pointer) const {
        const quint32 p = pointer >> 8;
        const quint32 row = pointer & 0xff;
        if (m_pageSize < 512 || m_rowCountAt + 4 > m_pageSize || p == 0 || p >= m_pages ||
            type(p) != DataPage || !rowCountSound(p) || row >= u16(p, rowCountAt()))
            return std::nullopt;
        const qsizetype start = u16(p, rowCountAt() + 2 + 2 * row) & OffsetMask;
        const qsizetype end = row == 0 ? m_pageSize : u16(p, rowCountAt() + 2 * row) & OffsetMask;
        if (start < rowsEnd(p) || start > end || end > m_pageSize)
            return std::nullopt;
        return std::make_pair(start, end);
    }

    // The row a map pointer names (the row number in its low byte, the page above it): a row the data page
    // has, lying between the page's row offsets and the row before it.
    std::optional<QByteArray> mapRow(quint32 definition, quint32 pointer) const {
        const quint32 p = pointer >> 8;
        const quint32 row = pointer & 0xff;
        if (p == 0 || p >= m_pages || p == definition || type(p) != DataPage || !rowCountSound(p) ||
            row >= u16(p, rowCountAt()))
            return std::nullopt;
        const qsizetype start = u16(p, rowCountAt() + 2 + 2 * row) & OffsetMask;
        const qsizetype end = row == 0 ? m_pageSize : u16(p, rowCountAt() + 2 * row) & OffsetMask;
        if (start < rowsEnd(p) || start >= end || end > m_pageSize)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(page(p)) + start, end - start);
    }

    // A usage map marks the table's pages: type 0 by a bitmap from a first page on, type 1 by pages of
    // bitmaps (each after a 4-byte head). Every page marked, and every bitmap page, lies in the file.
    bool mapSound(const QByteArray& map) const {
        const auto* m = reinterpret_cast<const uchar*>(map.constData());
        const auto lastBit = [](const uchar* bits, qsizetype bytes) -> qint64 {
            for (qsizetype i = bytes - 1; i >= 0; --i)
                if (bits[i])
                    return qint64(i) * 8 + (std::bit_width(unsigned(bits[i])) - 1);
            return -1;
        };
        if (m[0] == 0) {
            if (map.size() < 5)
                return true;
            const qint64 last = lastBit(m + 5, map.size() - 5);
            return last < 0 || qint64(qFromLittleEndian<quint32>(m + 1)) + last < qint64(m_pages);
        }
        if (m[0] == 1) {
            const qint64 bitsPerPage = (m_pageSize - 4) * 8;
            for (qsizetype i = 0; 1 + 4 * i + 4 <= map.size(); ++i) {
                const quint32 p = qFromLittleEndian<quint32>(m + 1 + 4 * i);
                if (p == 0)
                    continue;
                if (p >= m_pages)
                    return false;
                const qint64 last = lastBit(page(p) + 4, m_pageSize - 4);
                if (last >= 0 && i * bitsPerPage + last >= qint64(m_pages))
                    return false;
            }
        }
        // libmdb reads the file page by page for a map of another type.
        return true;
    }

    const QByteArray& m_bytes;
    qsizetype m_pageSize;
    qsizetype m_rowCountAt;
    qsizetype m_usageAt;
    qsizetype m_freeAt;
    quint32 m_pages;
};

// The catalog's table definition, where libmdb finds it.
constexpr quint32 CatalogPage = 2;

struct Closer {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
using Database = std::unique_ptr<MdbHandle, Closer>;

// The catalog's rows keep each object's properties as an object value (column LvProp), which libmdb follows
// part by part while it reads the catalog: a part naming itself kept it reading for ever. The catalog's rows
// are read here first, through libmdb but with nothing bound, and each properties value is followed under
// the checks of a long text.
bool catalogPropertiesSound(MdbHandle* db, const QByteArray& bytes) {
    MdbCatalogEntry catalog;
    std::memset(&catalog, 0, sizeof catalog);
    catalog.mdb = db;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = CatalogPage;
    std::strcpy(catalog.object_name, "MSysObjects");
    std::unique_ptr<MdbTableDef, decltype(&mdb_free_tabledef)> def(mdb_read_table(&catalog),
                                                                   mdb_free_tabledef);
    if (!def || !mdb_read_columns(def.get()) || !def->columns)
        return false;
    const MdbColumn* properties = nullptr;
    for (guint c = 0; c < def->num_cols && c < def->columns->len; ++c) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, c));
        if (col && col->col_type == MDB_OLE && qstrcmp(col->name, "LvProp") == 0)
            properties = col;
    }
    if (!properties)
        return true;
    const PageCheck pages(bytes, *db->fmt);
    QSet<quint32> seen;
    qint64 parts = 0;
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        const int start = properties->cur_value_start;
        const int size = properties->cur_value_len;
        if (size <= 0)
            continue;
        if (start < 0 || size > int(db->fmt->pg_size) || start > int(db->fmt->pg_size) - size ||
            pages.memoSound(db->pg_buf + start, size, seen, parts, true) != PageCheck::Memo::Sound)
            return false;
    }
    return true;
}

// libmdb reads the bytes already checked and read, never the file again; it opens them for reading only.
Database open(const QByteArray& bytes, const QString& fileName, QString* error) {
    Database db(bytes.isEmpty() ? nullptr
                                : mdb_open_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()),
                                                  MDB_NOFLAGS));
    if (!db) {
        failed(error, notThisKind(fileName));
        return nullptr;
    }
    // Opening reads the header only; a database whose catalog libmdb could not read safely is damaged.
    if (!db->fmt || !PageCheck(bytes, *db->fmt).tableSound(CatalogPage) ||
        !catalogPropertiesSound(db.get(), bytes)) {
        failed(error, damaged(fileName, QCoreApplication::translate("AddressImport", "nicht lesbar")));
        return nullptr;
    }
    if (!mdb_read_catalog(db.get(), MDB_TABLE)) {
        failed(error, notThisKind(fileName));
        return nullptr;
    }
    // Dates in a form read back without regard to the locale.
    mdb_set_date_fmt(db.get(), "%Y-%m-%d %H:%M:%S");
    return db;
}

QList<MdbCatalogEntry*> userTables(MdbHandle* db) {
    QList<MdbCatalogEntry*> out;
    for (guint i = 0; db->catalog && i < db->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(db->catalog, i));
        if (entry && entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            out << entry;
    }
    return out;
}

QString valueText(const char* raw, int length, int type) {
    const QString t = QString::fromUtf8(raw, length);
    bool ok = false;
    switch (type) {
    case MDB_BOOL:
        return booleanText(t != u"0" && !t.isEmpty());
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: {
        // libmdb prints numbers with the decimal separator of the process's locale.
        const double v = QString(t).replace(u',', u'.').toDouble(&ok);
        return ok ? germanNumber(v) : t;
    }
    case MDB_DATETIME: {
        const QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return d.isValid() ? dateText(d.date(), d.time()) : t;
    }
    case MDB_OLE:
    case MDB_BINARY:
    case MDB_COMPLEX:
        return {};
    default:
        return t;
    }
}

} // namespace

namespace AccessFile {

std::optional<QStringList> tables(const QByteArray& bytes, const QString& fileName, QString* error) {
    const Database db = open(bytes, fileName, error);
    if (!db)
        return std::nullopt;
    QStringList names;
    for (MdbCatalogEntry* e : userTables(db.get()))
        names << QString::fromUtf8(e->object_name);
    return names;
}

std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, const QString& table,
                                       QString* error, qint64 maxRecords) {
    const Database db = open(bytes, fileName, error);
    if (!db)
        return std::nullopt;
    MdbCatalogEntry* chosen = nullptr;
    for (MdbCatalogEntry* e : userTables(db.get()))
        if (!chosen && (table.isEmpty() || QString::fromUtf8(e->object_name) == table))
            chosen = e;
    if (!chosen) {
        failed(error, noTable(fileName, table));
        return std::nullopt;
    }
    if (!PageCheck(bytes, *db->fmt).tableSound(quint32(chosen->table_pg))) {
        failed(error, damaged(fileName, QString::fromUtf8(chosen->object_name)));
        return std::nullopt;
    }
    std::unique_ptr<MdbTableDef, decltype(&mdb_free_tabledef)> def(mdb_read_table(chosen), mdb_free_tabledef);
    if (!def || !mdb_read_columns(def.get()) || !def->columns) {
        failed(error, damaged(fileName, QString::fromUtf8(chosen->object_name)));
        return std::nullopt;
    }
    const int columns = std::min<int>(int(def->num_cols), AddressSources::MaxColumns);
    // The rows the table claims are checked before one is read.
    if ((qint64(def->num_rows) + 1) * columns > AddressSources::MaxCells) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    Collector cells(maxRecords);
    std::vector<std::vector<char>> buffers(size_t(columns), std::vector<char>(MDB_BIND_SIZE + 1));
    std::vector<int> lengths(size_t(columns), 0);
    std::vector<int> types(size_t(columns), 0);
    std::vector<MdbColumn*> described(size_t(columns), nullptr);
    for (int c = 0; c < columns; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        types[size_t(c)] = col->col_type;
        described[size_t(c)] = col;
        cells.set(0, c, QString::fromUtf8(col->name));
        // A long text (memo) is left unbound: libmdb then only notes where the value lies in the row, and its
        // parts are checked before libmdb follows them. Objects (OLE) are not read at all.
        if (col->col_type != MDB_MEMO && col->col_type != MDB_OLE)
            mdb_bind_column(def.get(), c + 1, buffers[size_t(c)].data(), &lengths[size_t(c)]);
    }
    const PageCheck pages(bytes, *db->fmt);
    QSet<quint32> memoParts;
    qint64 memoPartCount = 0;
    mdb_rewind_table(def.get());
    for (qint64 row = 1; !cells.enough() && mdb_fetch_row(def.get()); ++row)
        for (int c = 0; c < columns && !cells.enough(); ++c) {
            const int length = std::clamp(lengths[size_t(c)], 0, int(MDB_BIND_SIZE));
            QString value;
            if (types[size_t(c)] == MDB_MEMO) {
                const MdbColumn* col = described[size_t(c)];
                const int start = col->cur_value_start;
                const int size = col->cur_value_len;
                if (size > 0) {
                    if (start < 0 || size > int(db->fmt->pg_size) || start > int(db->fmt->pg_size) - size) {
                        failed(error, damaged(fileName, QString::fromUtf8(chosen->object_name)));
                        return std::nullopt;
                    }
                    const PageCheck::Memo memo =
                        pages.memoSound(db->pg_buf + start, size, memoParts, memoPartCount);
                    if (memo == PageCheck::Memo::TooManyParts) {
                        failed(error, QCoreApplication::translate(
                                          "AddressImport",
                                          "%1 ist zu groß: Die langen Texte (Memo) der Tabelle bestehen aus "
                                          "mehr als %2 Teilen.")
                                          .arg(fileName)
                                          .arg(PageCheck::MaxMemoParts));
                        return std::nullopt;
                    }
                    if (memo == PageCheck::Memo::Broken) {
                        failed(error, damaged(fileName, QCoreApplication::translate(
                                                            "AddressImport",
                                                            "Der lange Text (Memo) in Datensatz %1, Spalte "
                                                            "„%2“ verweist ins Leere oder im Kreis.")
                                                            .arg(row)
                                                            .arg(QString::fromUtf8(col->name))));
                        return std::nullopt;
                    }
                    char* text = mdb_col_to_string(db.get(), db->pg_buf, start, MDB_MEMO, size);
                    value =
                        text ? QString::fromUtf8(text, qsizetype(qstrnlen(text, MDB_BIND_SIZE))) : QString();
                    g_free(text);
                }
            } else {
                value = valueText(buffers[size_t(c)].data(), length, types[size_t(c)]);
            }
            if (!cells.set(row, c, value) && !cells.enough()) {
                failed(error, tooManyCells(fileName));
                return std::nullopt;
            }
        }
    QList<QStringList> records = cells.records();
    if (records.isEmpty())
        records << QStringList();
    return records;
}

} // namespace AccessFile
