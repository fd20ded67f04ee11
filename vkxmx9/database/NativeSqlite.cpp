/*
 * Prepares and runs SQLite statements directly on the raw handle behind a Qt SQL connection.
 * handleOf takes the sqlite3 pointer from the driver's handle variant, and the constructor
 * prepares the SQL on it. bind and bindColumn fill parameters, then run or next steps the
 * statement. Bound texts and blobs stay in m_kept under SQLITE_STATIC until run resets the
 * statement and drops them. nativeColumnValue turns a current-row column into the QVariant shapes
 * Qt's SQLite driver gives.
 */
#include "NativeSqlite.h"

#include "DatabaseError.h"

#include <QSqlDriver>

#include <sqlite3.h>

sqlite3* NativeStatement::handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // A missing driver or a non-SQLite one gives a variant of another type name, so the result is
    // null and isSqlite is false.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the sqlite3 pointer itself, and constData points at that pointer.
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool NativeStatement::isSqlite(const QSqlDatabase& db) {
    return handleOf(db) != nullptr;
}

NativeStatement::NativeStatement(const QSqlDatabase& db, const QString& sql) {
    m_db = handleOf(db);
    const QByteArray text = sql.toUtf8();
    if (!m_db ||
        sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "no SQLite connection") +
                            QStringLiteral("\r\nSQL: ") + sql.left(120));
}

NativeStatement::~NativeStatement() {
    sqlite3_finalize(m_statement);
}

void NativeStatement::bind(int index, const QVariant& value) {
    // SQLite numbers parameters from 1, so index 0 binds the first placeholder.
    const int i = index + 1;
    if (value.isNull()) {
        sqlite3_bind_null(m_statement, i);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // Kept until the run, so that SQLite need not copy the bytes.
        const QByteArray& b = m_kept.emplace_back(value.toByteArray());
        sqlite3_bind_blob64(m_statement, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
        return;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        // Booleans become 0 or 1 through toLongLong.
        sqlite3_bind_int64(m_statement, i, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_statement, i, value.toDouble());
        return;
    default: {
        // Every other type, QString and dates among them, binds as UTF-8 text held in m_kept so
        // SQLITE_STATIC stays valid.
        const QByteArray& text = m_kept.emplace_back(value.toString().toUtf8());
        sqlite3_bind_text(m_statement, i, text.constData(), int(text.size()), SQLITE_STATIC);
        return;
    }
    }
}

void NativeStatement::bindColumn(int index, sqlite3_stmt* source, int column) {
    sqlite3_bind_value(m_statement, index + 1, sqlite3_column_value(source, column));
}

void NativeStatement::run() {
    const int rc = sqlite3_step(m_statement);
    QString error;
    // The message is taken before reset and clear, so the step's own error is the one thrown.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    // Bindings are cleared first, so no parameter still points into the buffers released here.
    m_kept.clear();
    if (!error.isEmpty())
        throw DatabaseError(error);
}

qint64 NativeStatement::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

bool NativeStatement::next() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

QVariant nativeColumnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        // A null column comes back as a null QString variant, not an invalid one.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(statement, column));
    }
    default: {
        const void* text = sqlite3_column_text16(statement, column);
        // The UTF-16 byte count halved gives the number of QChars.
        return QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(statement, column) / 2);
    }
    }
}
