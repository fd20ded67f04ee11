#include "ReadoutStore.h"

#include <AddressTable.h>
#include <DatabaseError.h>
#include <RecordCopy.h>
#include <TfrmDatenModul.h>

#include <QDateTime>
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
    SaveOutcome outcome;
    // Stores or refuses the current row; either way it leaves Messungen.
    auto storeCurrent = [&] {
        if (isMeasurementInData(dm, currentMeasurementKey(messungen)) && !(askDuplicate && askDuplicate(messungen))) {
            messungen.deleteRow();
            ++outcome.refused;
            return;
        }
        storeMeasurementRow(dm, messungen, addressId);
        messungen.deleteRow();
        ++outcome.stored;
    };

    switch (scope) {
    case SaveScope::All:
        while (messungen.recordCount() > 0) {
            messungen.moveTo(0);
            storeCurrent();
        }
        break;
    case SaveScope::Marked: {
        // The marked rows' positions, taken before the first deletion and moved down as rows above them go.
        QList<int> rows = markedStoredRows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int row = rows[i];
            if (row < 0 || row >= messungen.storedRowCount())
                continue;
            messungen.moveTo(row);
            storeCurrent();
            for (qsizetype j = i + 1; j < rows.size(); ++j)
                --rows[j];
        }
        break;
    }
    case SaveScope::Current:
        if (messungen.recNo() >= 0 && messungen.recordCount() > 0)
            storeCurrent();
        break;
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
    const qlonglong id = AddressTable::nextKey(dm.UniConnection1());
    QSqlQuery q(dm.UniConnection1());
    if (!q.prepare(QStringLiteral("INSERT INTO Addresses (ID, AddressNo) VALUES (?, ?)")))
        throw DatabaseError(q.lastError().text());
    q.addBindValue(id);
    // AddressNo holds 20 characters.
    q.addBindValue(addressNo.left(20));
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    return id;
}
