#include "AccessFile.h"

#include "AddressSources.h"
#include "SourceCells.h"

#include <QCoreApplication>
#include <QDateTime>

#include <mdbtools.h>

#include <memory>
#include <vector>

namespace {

using namespace SourceCells;

struct Closer {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
using Database = std::unique_ptr<MdbHandle, Closer>;

// libmdb reads the bytes already checked and read, never the file again; it opens them for reading only.
Database open(const QByteArray& bytes, const QString& fileName, QString* error) {
    Database db(bytes.isEmpty() ? nullptr
                                : mdb_open_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()),
                                                  MDB_NOFLAGS));
    if (!db || !mdb_read_catalog(db.get(), MDB_TABLE)) {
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
                                       QString* error) {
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
    Collector cells;
    std::vector<std::vector<char>> buffers(size_t(columns), std::vector<char>(MDB_BIND_SIZE + 1));
    std::vector<int> lengths(size_t(columns), 0);
    std::vector<int> types(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        types[size_t(c)] = col->col_type;
        cells.set(0, c, QString::fromUtf8(col->name));
        mdb_bind_column(def.get(), c + 1, buffers[size_t(c)].data(), &lengths[size_t(c)]);
    }
    mdb_rewind_table(def.get());
    for (qint64 row = 1; mdb_fetch_row(def.get()); ++row)
        for (int c = 0; c < columns; ++c) {
            const int length = std::clamp(lengths[size_t(c)], 0, int(MDB_BIND_SIZE));
            if (!cells.set(row, c, valueText(buffers[size_t(c)].data(), length, types[size_t(c)]))) {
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
