/*
 * Runs the address frame's work on table Addresses without its window: the next free key, the
 * deletion of chosen rows in one transaction, and the message shown when a deletion fails. Every
 * database failure is thrown as DatabaseError with the database's trimmed text.
 */
#include "AddressTable.h"

#include "DatabaseError.h"
#include "TfrmDatenModul.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace AddressTable {

qlonglong nextKey(const QSqlDatabase& db) {
    QSqlQuery q(db);
    // MAX is NULL on an empty table, so COALESCE makes the first key 1; IDs 3 and 9 give 10.
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM Addresses")) || !q.next())
        throw DatabaseError(QStringLiteral("Addresses: ") + q.lastError().text().trimmed());
    return q.value(0).toLongLong();
}

int deleteRows(const QSqlDatabase& db, const QList<qlonglong>& ids) {
    if (ids.isEmpty())
        return 0;
    // A copy of the handle, because transaction() and commit() cannot be called on the const
    // parameter; it still uses the same connection.
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw DatabaseError(conn.lastError().text().trimmed());
    try {
        int deleted = 0;
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("DELETE FROM Addresses WHERE ID = ?"));
        for (const qlonglong id : ids) {
            q.bindValue(0, id);
            if (!q.exec())
                throw DatabaseError(q.lastError().text().trimmed());
            // Only IDs that matched a row are counted: three IDs, one already gone, return 2.
            deleted += q.numRowsAffected() > 0;
        }
        q.finish();
        if (!conn.commit())
            throw DatabaseError(conn.lastError().text().trimmed());
        return deleted;
    } catch (...) {
        // Any throw, including a failed commit, undoes every deletion before it is passed on to
        // the caller.
        conn.rollback();
        throw;
    }
}

QString deleteFailedMessage(const QString& className, const QString& message) {
    return TfrmDatenModul::writeFailedMessage(QStringLiteral("Addresses"), className, message);
}

} // namespace AddressTable
