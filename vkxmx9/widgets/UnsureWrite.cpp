#include "UnsureWrite.h"

#include <QSqlDriver>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

namespace UnsureWrite {

bool connectionLost(const QSqlError& error) {
    // The client library's codes for a server gone away and a connection lost during a statement.
    const QString code = error.nativeErrorCode();
    return error.type() == QSqlError::ConnectionError || code == QLatin1String("2006") ||
           code == QLatin1String("2013");
}

bool settle(const QSqlDatabase& db, unsigned long connectionId, QSqlError* error) {
    if (connectionId == 0 || db.driverName() != QLatin1String("QMYSQL"))
        return true;
    QSqlQuery q(db);
    // A connection whose end the server has not noticed yet (it may still hold the statement unread) is
    // ended; one that is gone already is unknown to KILL, which is as good.
    q.exec(QStringLiteral("KILL CONNECTION %1").arg(connectionId));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?"))) {
            if (error)
                *error = q.lastError();
            return false;
        }
        q.addBindValue(quint64(connectionId));
        if (!q.exec() || !q.next()) {
            if (error)
                *error = q.lastError();
            return false;
        }
        if (q.value(0).toLongLong() == 0)
            return true;
        if (waited.elapsed() > 20000) {
            if (error)
                *error = QSqlError(QStringLiteral("connection %1 is not ended").arg(connectionId), {},
                                   QSqlError::ConnectionError);
            return false;
        }
        QThread::msleep(20);
    }
}

bool isStored(const QSqlDatabase& db, const QString& table, const QString& keyField, const QVariant& key,
              const QStringList& fields, const QVariantList& values, bool* stored, QSqlError* error) {
    const QSqlDriver* driver = db.driver();
    const QString same =
        db.driverName() == QLatin1String("QMYSQL") ? QStringLiteral(" <=> ?") : QStringLiteral(" IS ?");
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
    if (error)
        *error = q.lastError();
    return false;
}

} // namespace UnsureWrite
