#include "NativeSqlite.h"

#include "DatabaseError.h"

#include <QSqlDriver>

#include <sqlite3.h>

NativeStatement::NativeStatement(const QSqlDatabase& db, const QString& sql) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("no SQLite connection"));
    m_db = *static_cast<sqlite3* const*>(handle.constData());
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
        sqlite3_bind_int64(m_statement, i, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_statement, i, value.toDouble());
        return;
    default: {
        const QByteArray& text = m_kept.emplace_back(value.toString().toUtf8());
        sqlite3_bind_text(m_statement, i, text.constData(), int(text.size()), SQLITE_STATIC);
        return;
    }
    }
}

void NativeStatement::run() {
    const int rc = sqlite3_step(m_statement);
    QString error;
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_kept.clear();
    if (!error.isEmpty())
        throw DatabaseError(error);
}

qint64 NativeStatement::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}
