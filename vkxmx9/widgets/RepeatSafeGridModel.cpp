#include "RepeatSafeGridModel.h"

#include "ServerWaits.h"
#include "UnsureWrite.h"

#include <QSqlDriver>
#include <QSqlIndex>
#include <QSqlQuery>

namespace {

// Runs one statement; its error when it fails.
bool run(const QSqlDatabase& db, const QString& sql, QSqlError* error) {
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError();
    return false;
}

// A statement of an insert's two-phase commit; the id is ours (letters, digits, dots and dashes).
QString xa(const char* verb, const PreparedSaves::Xid& xid) {
    return QStringLiteral("XA %1 %2").arg(QLatin1String(verb), xid.sql());
}

} // namespace

bool RepeatSafeGridModel::insertRowIntoTable(const QSqlRecord& values) {
    // Only a row whose one-field key is written with it can be found again.
    const QSqlIndex key = primaryKey();
    const QString keyField = key.count() == 1 ? key.fieldName(0) : QString();
    const int keyIndex = keyField.isEmpty() ? -1 : values.indexOf(keyField);
    if (keyIndex < 0 || !values.isGenerated(keyIndex) || values.isNull(keyIndex))
        return insertFresh(values);
    const QString keyText = values.value(keyIndex).toString();
    if (const auto unsure = m_unsureInserts.constFind(keyText); unsure != m_unsureInserts.cend()) {
        bool stored = false;
        QSqlError error;
        // The connection that sent the insert may still be known to the server, its statement not yet done:
        // what the server holds is final only once it is gone.
        if (!UnsureWrite::settle(database(), unsure->connection, &error) ||
            !wasStored(*unsure, keyField, values.value(keyIndex), &stored, &error)) {
            setLastError(error);
            return false;
        }
        const QSqlRecord written = unsure->values;
        const bool sent = unsure->sent;
        m_unsureInserts.remove(keyText);
        // Stored: the row is this save's own; what the user changed since is written into it.
        if (stored)
            return written == values || updateByKey(keyField, values);
        // One that may have reached the server, and was not stored after all, is told when it has to take
        // another key; one that never went out takes the next key as any new address does.
        if (sent)
            m_foundNotStored.insert(keyText);
        // Not stored (never arrived, undone by the server or an administrator): inserted anew; a key taken
        // meanwhile fails as a duplicate, and the caller gives the row the next free key.
    }
    const ServerWaits::Connection connection = ServerWaits::connectionOf(database());
    if (database().driverName() == QLatin1String("QMYSQL"))
        return insertMarked(values, keyText, connection);
    if (insertFresh(values))
        return true;
    if (UnsureWrite::connectionLost(lastError()))
        m_unsureInserts.insert(keyText, {values, connection, {}, false});
    return false;
}

bool RepeatSafeGridModel::insertMarked(const QSqlRecord& values, const QString& keyText,
                                       const ServerWaits::Connection& connection) {
    // The insert is a transaction of its own with an id no other insert has: once prepared, the server keeps
    // it under that id whatever happens to the connection, and only its commit stores the row. A save
    // repeated after a lost answer asks the server for the id instead of comparing rows, so another
    // installation's row with the same key and the same values is never taken for this one. The id names this
    // installation, so that a save prepared when the program ended is settled at its next start.
    const QSqlDatabase db = database();
    Unsure unsure{values, connection, PreparedSaves::newXid(db, keyText), false, false};
    QSqlError error;
    if (!run(db, xa("START", unsure.xid), &error)) {
        if (UnsureWrite::connectionLost(error)) {
            m_unsureInserts.insert(keyText, unsure);
            setLastError(error);
            return false;
        }
        // A server or a table without transactions of this kind: the row is written as it is and, after a
        // lost answer, looked for by its key and values.
        if (insertFresh(values))
            return true;
        if (UnsureWrite::connectionLost(lastError()))
            m_unsureInserts.insert(keyText, {values, connection, {}, false, true});
        return false;
    }
    const auto failed = [&](const QSqlError& e) {
        if (UnsureWrite::connectionLost(e)) {
            m_unsureInserts.insert(keyText, unsure);
        } else if (!unsure.prepared) {
            QSqlError ignored;
            run(db, xa("END", unsure.xid), &ignored);
            run(db, xa("ROLLBACK", unsure.xid), &ignored);
        }
        setLastError(e);
        return false;
    };
    unsure.sent = true;
    if (!insertFresh(values))
        return failed(lastError());
    if (!run(db, xa("END", unsure.xid), &error) || !run(db, xa("PREPARE", unsure.xid), &error))
        return failed(error);
    unsure.prepared = true;
    if (!run(db, xa("COMMIT", unsure.xid), &error))
        return failed(error);
    return true;
}

bool RepeatSafeGridModel::wasStored(const Unsure& unsure, const QString& keyField, const QVariant& key,
                                    bool* stored, QSqlError* error) {
    const QSqlDatabase db = database();
    if (!unsure.xid.gtrid.isEmpty()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("XA RECOVER"))) {
            bool waiting = false;
            while (q.next())
                waiting = waiting || (q.value(1).toLongLong() == unsure.xid.gtrid.size() &&
                                      q.value(3).toByteArray() == unsure.xid.gtrid + unsure.xid.bqual);
            q.finish();
            if (waiting) {
                // Prepared, its commit lost on the way: committed now, the row is stored once.
                if (!run(db, xa("COMMIT", unsure.xid), error))
                    return false;
                *stored = true;
                return true;
            }
            // Not waiting, and its insert never went out: nothing of it can be stored.
            if (!unsure.sent) {
                *stored = false;
                return true;
            }
            // Not waiting: committed (when the connection was made again, or by an administrator), or undone
            // (by the server with its connection, or by an administrator). Only the row tells which; another
            // installation may have stored its own under the key since.
        }
        // A user who may not list prepared transactions: the row is looked for by its key and values.
    }
    QStringList fields;
    QVariantList written;
    const QSqlRecord& was = unsure.values;
    for (int i = 0; i < was.count(); ++i)
        if (i != was.indexOf(keyField) && was.isGenerated(i)) {
            fields << was.fieldName(i);
            written << was.value(i);
        }
    return UnsureWrite::isStored(db, tableName(), keyField, key, fields, written, stored, error);
}

bool RepeatSafeGridModel::updateByKey(const QString& keyField, const QSqlRecord& values) {
    const QSqlDriver* driver = database().driver();
    QStringList assignments;
    QVariantList bound;
    for (int i = 0; i < values.count(); ++i)
        if (values.isGenerated(i) && values.fieldName(i) != keyField) {
            assignments << driver->escapeIdentifier(values.fieldName(i), QSqlDriver::FieldName) +
                               QStringLiteral(" = ?");
            bound << values.value(i);
        }
    if (assignments.isEmpty())
        return true;
    QSqlQuery q(database());
    if (q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(driver->escapeIdentifier(tableName(), QSqlDriver::TableName),
                           assignments.join(QStringLiteral(", ")),
                           driver->escapeIdentifier(keyField, QSqlDriver::FieldName)))) {
        for (const QVariant& v : std::as_const(bound))
            q.addBindValue(v);
        q.addBindValue(values.value(keyField));
        if (q.exec()) {
            if (q.numRowsAffected() != 0)
                return true;
            // The row was this save's a moment ago and is gone now.
            setLastError(UnsureWrite::rowNotFound());
            return false;
        }
    }
    setLastError(q.lastError());
    return false;
}

bool RepeatSafeGridModel::insertFresh(const QSqlRecord& values) {
    QSqlRecord record = values;
    emit beforeInsert(record);
    return execStatement(QSqlDriver::InsertStatement, record, {});
}
