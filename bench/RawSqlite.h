// The raw sqlite3 side of the benchmarks that work on rows: a failed call ends the run, and a row of QVariants
// is bound to a prepared statement by the value's type (null, blob, integer, real, else text).
#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

inline void checkSqlite(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void bindRow(sqlite3_stmt* st, const QList<QVariant>& row) {
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& v = row[i];
        if (v.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::Bool)
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, v.toDouble());
        else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
}

// Binds a row to a prepared insert, runs it and makes the statement ready for the next row.
inline void insertRow(sqlite3* db, sqlite3_stmt* st, const QList<QVariant>& row) {
    bindRow(st, row);
    checkSqlite(sqlite3_step(st), db);
    sqlite3_reset(st);
}
