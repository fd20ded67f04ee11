/*
 * Helpers for repeating a write whose answer was lost: connectionLost recognises such a failure,
 * settle ends the sending MySQL connection and waits for it, isStored checks whether the row
 * already holds the written values, and rowNotFound builds a recognisable error for an UPDATE or
 * DELETE that matched no row. settle is to run before isStored, so that the check sees a final
 * state.
 */
#include "UnsureWrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

namespace UnsureWrite {

bool connectionLost(const QSqlError& error) {
    // The client library's codes for a server gone away and a connection lost during a statement.
    const QString code = error.nativeErrorCode();
    return error.type() == QSqlError::ConnectionError || code == QLatin1String("2006") ||
           code == QLatin1String("2013");
}

bool settle(const QSqlDatabase& db, const ServerWaits::Connection& sender, QSqlError* error) {
    if (sender.id == 0 || sender.mark.isEmpty() || db.driverName() != QLatin1String("QMYSQL"))
        return true;
    const auto failed = [error](const QSqlError& e) {
        if (error)
            *error = e;
        return false;
    };
    QSqlQuery q(db);
    QElapsedTimer waited;
    waited.start();
    // killed is false only on the first pass: the KILL goes out once, and later passes poll every
    // 20 ms until the mark is free or held by another, for about 20 s at most.
    for (bool killed = false;; killed = true) {
        // Who holds the sender's mark now: the sender while it lives in this server run, else nobody.
        if (!q.prepare(QStringLiteral("SELECT IS_USED_LOCK(?)")))
            return failed(q.lastError());
        q.addBindValue(QString::fromLatin1(sender.mark));
        if (!q.exec() || !q.next())
            return failed(q.lastError());
        const QVariant holder = q.value(0);
        q.finish();
        // Null means nobody holds the mark; another id means the sender's lock was released and
        // taken by someone else. Either way the sender has ended.
        if (holder.isNull() || holder.toULongLong() != quint64(sender.id))
            return true;
        if (!killed) {
            // Certainly the sender: ids are not given twice in one server run, and a restart between the
            // question and this statement would have broken the connection that sends it.
            if (!q.exec(QStringLiteral("KILL CONNECTION %1").arg(quint64(sender.id))) &&
                UnsureWrite::connectionLost(q.lastError()))
                return failed(q.lastError());
        }
        if (waited.elapsed() > 20000)
            return failed(QSqlError(QStringLiteral("connection %1 is not ended").arg(sender.id), {},
                                    QSqlError::ConnectionError));
        QThread::msleep(20);
    }
}

bool isStored(const QSqlDatabase& db, const QString& table, const QString& keyField, const QVariant& key,
              const QStringList& fields, const QVariantList& values, bool* stored, QSqlError* error) {
    const QSqlDriver* driver = db.driver();
    // MySQL's <=> and IS elsewhere match a null to a null, which = never does.
    const QString same =
        db.driverName() == QLatin1String("QMYSQL") ? QStringLiteral(" <=> ?") : QStringLiteral(" IS ?");
    // Example: key field Id and fields A, B give Id = ? AND A <=> ? AND B <=> ? (identifiers
    // escaped by the driver), bound key first, then the values in order.
    QStringList conditions{driver->escapeIdentifier(keyField, QSqlDriver::FieldName) +
                           QStringLiteral(" = ?")};
    for (const QString& field : fields)
        conditions << driver->escapeIdentifier(field, QSqlDriver::FieldName) + same;
    QSqlQuery q(db);
    if (q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                      .arg(driver->escapeIdentifier(table, QSqlDriver::TableName),
                           conditions.join(QStringLiteral(" AND "))))) {
        q.addBindValue(key);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (q.exec() && q.next()) {
            *stored = q.value(0).toLongLong() > 0;
            return true;
        }
    }
    // A failed prepare and a failed exec both end here with the query's last error.
    if (error)
        *error = q.lastError();
    return false;
}

namespace {
// A native code no database gives, so isRowNotFound tells this error from driver errors.
const QString RowNotFoundCode = QStringLiteral("mx9-row-not-found");
}

QSqlError rowNotFound() {
    return QSqlError(
        QCoreApplication::translate("UnsureWrite",
                                    "Der Datensatz ist nicht mehr vorhanden: er wurde inzwischen an "
                                    "anderer Stelle gelöscht oder geändert.") +
            QStringLiteral("\r\n") +
            QCoreApplication::translate(
                "UnsureWrite",
                "Die Änderung wurde nicht gespeichert; die Eingaben bleiben im Formular erhalten."),
        {}, QSqlError::StatementError, RowNotFoundCode);
}

bool isRowNotFound(const QSqlError& error) {
    // Both the type and the code must match.
    return error.type() == QSqlError::StatementError && error.nativeErrorCode() == RowNotFoundCode;
}

} // namespace UnsureWrite
