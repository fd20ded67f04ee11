#include "ReadoutStore.h"

#include <DatabaseError.h>
#include <RecordCopy.h>
#include <TfrmDatenModul.h>

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Start times and dates of the Data rows with this serial number (exact, case-sensitive).
QList<QPair<QTime, QDate>> storedStarts(TfrmDatenModul& dm, const QString& serialNo) {
    QSqlQuery q(dm.UniConnection1());
    const QString sql =
        QStringLiteral("SELECT SerialNo, StartTimeMeas, StartDateMeas FROM Data WHERE SerialNo = ?");
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text());
    q.addBindValue(serialNo);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    QList<QPair<QTime, QDate>> starts;
    while (q.next())
        if (q.value(0).toString() == serialNo)
            starts.append({storedTime(q.value(1)), storedDate(q.value(2))});
    return starts;
}

bool containsStart(const QList<QPair<QTime, QDate>>& starts, const MeasurementKey& key) {
    return std::any_of(starts.begin(), starts.end(), [&](const QPair<QTime, QDate>& s) {
        return s.first == key.startTime && s.second == key.startDate;
    });
}

} // namespace

MeasurementKey currentMeasurementKey(const MemTable& messungen) {
    return {messungen.value(u"SerialNo").toString(), messungen.value(u"StartTimeMeas").toTime(),
            messungen.value(u"StartDateMeas").toDate()};
}

MeasurementKey storedMeasurementKey(const MemTable& messungen, int storedRow) {
    return {messungen.storedValue(storedRow, messungen.fieldIndex(u"SerialNo")).toString(),
            messungen.storedValue(storedRow, messungen.fieldIndex(u"StartTimeMeas")).toTime(),
            messungen.storedValue(storedRow, messungen.fieldIndex(u"StartDateMeas")).toDate()};
}

bool isMeasurementInData(TfrmDatenModul& dm, const MeasurementKey& key) {
    return containsStart(storedStarts(dm, key.serialNo), key);
}

bool StoredMeasurements::contains(const MeasurementKey& key) {
    auto it = m_bySerial.find(key.serialNo);
    if (it == m_bySerial.end())
        it = m_bySerial.insert(key.serialNo, storedStarts(m_dm, key.serialNo));
    return containsStart(*it, key);
}

QVariant storeMeasurementRow(TfrmDatenModul& dm, const MemTable& messungen, qlonglong addressId) {
    SqlRow data = newMeasurementRow(dm);
    SqlRow address(dm, QStringLiteral("Addresses"));
    if (address.load(QStringLiteral("ID"), addressId))
        CopyFieldValues(address, data);
    CopyFieldValues(MemTableRecord(const_cast<MemTable&>(messungen)), data);
    const TVkxDeviceType* type = dm.Geraet ? dm.Geraet->AktGeraeteTyp : nullptr;
    data.setValue(u"Type", type ? type->Name_internal() : QString());
    return data.insert();
}

SaveOutcome saveMeasurements(TfrmDatenModul& dm, MemTable& messungen, SaveScope scope,
                             const QList<int>& markedStoredRows, qlonglong addressId,
                             const DuplicateQuestion& askDuplicate) {
    // The rows of the scope as visible positions, in the order they are stored.
    QList<int> positions;
    switch (scope) {
    case SaveScope::All:
        for (int v = 0; v < messungen.recordCount(); ++v)
            positions << v;
        break;
    case SaveScope::Marked: {
        QHash<int, int> visibleOf;
        for (int v = 0; v < messungen.recordCount(); ++v)
            visibleOf.insert(messungen.storedIndex(v), v);
        QList<int> rows = markedStoredRows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const int row : std::as_const(rows))
            if (visibleOf.contains(row))
                positions << visibleOf.value(row);
        break;
    }
    case SaveScope::Current:
        if (messungen.recNo() >= 0 && messungen.recordCount() > 0)
            positions << messungen.recNo();
        break;
    }
    if (positions.isEmpty())
        return {};

    // One save is one transaction: a failure or a crash on the way stores none of its rows, and the rows stay
    // in Messungen until the whole save is in the database.
    QSqlDatabase db = dm.UniConnection1();
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    auto rollback = qScopeGuard([&db] { db.rollback(); });
    SaveOutcome outcome;
    for (const int position : std::as_const(positions)) {
        messungen.moveTo(position);
        if (isMeasurementInData(dm, currentMeasurementKey(messungen)) &&
            !(askDuplicate && askDuplicate(messungen))) {
            ++outcome.refused;
            continue;
        }
        storeMeasurementRow(dm, messungen, addressId);
        ++outcome.stored;
    }
    if (!db.commit())
        throw DatabaseError(db.lastError().text());
    rollback.dismiss();
    // Every row of the scope leaves Messungen, stored or refused; from the last, so positions stay valid.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (const int position : std::as_const(positions)) {
        messungen.moveTo(position);
        messungen.deleteRow();
    }
    return outcome;
}

std::optional<qlonglong> findAddressByNumber(TfrmDatenModul& dm, const QString& addressNo) {
    QSqlQuery q(dm.UniConnection1());
    if (!q.prepare(QStringLiteral("SELECT ID, AddressNo FROM Addresses WHERE AddressNo = ? ORDER BY ID")))
        throw DatabaseError(q.lastError().text());
    q.addBindValue(addressNo);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    // Compared exactly, whatever the server's collation makes of case.
    while (q.next())
        if (q.value(1).toString() == addressNo)
            return q.value(0).toLongLong();
    return std::nullopt;
}

qlonglong appendAddressWithNumber(TfrmDatenModul& dm, const QString& addressNo) {
    // The key comes from the database, so that another program writing addresses at the same moment on the
    // same server never gets the same one.
    QSqlQuery q(dm.UniConnection1());
    if (!q.prepare(QStringLiteral("INSERT INTO Addresses (AddressNo) VALUES (?)")))
        throw DatabaseError(q.lastError().text());
    // AddressNo holds 20 characters.
    q.addBindValue(addressNo.left(20));
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    // Both drivers (SQLite, MySQL) report the key given.
    return q.lastInsertId().toLongLong();
}
