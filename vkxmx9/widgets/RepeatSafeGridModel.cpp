#include "RepeatSafeGridModel.h"

#include "ServerWaits.h"
#include "UnsureWrite.h"

#include <QSqlDriver>
#include <QSqlIndex>
#include <QSqlQuery>

bool RepeatSafeGridModel::insertRowIntoTable(const QSqlRecord& values) {
    // Only a row whose one-field key is written with it can be found again.
    const QSqlIndex key = primaryKey();
    const QString keyField = key.count() == 1 ? key.fieldName(0) : QString();
    const int keyIndex = keyField.isEmpty() ? -1 : values.indexOf(keyField);
    if (keyIndex < 0 || !values.isGenerated(keyIndex) || values.isNull(keyIndex))
        return QSqlTableModel::insertRowIntoTable(values);
    const QString keyText = values.value(keyIndex).toString();
    if (const auto unsure = m_unsureInserts.constFind(keyText); unsure != m_unsureInserts.cend()) {
        QStringList fields;
        QVariantList written;
        const QSqlRecord& was = unsure->values;
        for (int i = 0; i < was.count(); ++i)
            if (i != was.indexOf(keyField) && was.isGenerated(i)) {
                fields << was.fieldName(i);
                written << was.value(i);
            }
        bool stored = false;
        QSqlError error;
        // The connection that sent the insert may still be known to the server, its statement not yet done:
        // what the table shows is final only once it is gone.
        if (!UnsureWrite::settle(database(), unsure->connectionId, &error) ||
            !UnsureWrite::isStored(database(), tableName(), keyField, values.value(keyIndex), fields, written,
                                   &stored, &error)) {
            setLastError(error);
            return false;
        }
        m_unsureInserts.remove(keyText);
        if (stored)
            return updateByKey(keyField, values);
    }
    const unsigned long connectionId = ServerWaits::connectionId(database());
    if (QSqlTableModel::insertRowIntoTable(values))
        return true;
    if (UnsureWrite::connectionLost(lastError()))
        m_unsureInserts.insert(keyText, {values, connectionId});
    return false;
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
        if (q.exec())
            return true;
    }
    setLastError(q.lastError());
    return false;
}
