#pragma once
// Saving read-out measurements: the duplicate test against table Data, the store of one Messungen row with
// an address, and the three save scopes of the read-out windows. Widget-free; questions go through a callback.
#include <MemTable.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class TfrmDatenModul;

// What identifies a measurement: serial number (compared exactly), start time and start date.
struct MeasurementKey {
    QString serialNo;
    QTime startTime;
    QDate startDate;
    bool operator==(const MeasurementKey&) const = default;
};
// Key of the current row of Messungen.
MeasurementKey currentMeasurementKey(const MemTable& messungen);
MeasurementKey storedMeasurementKey(const MemTable& messungen, int storedRow);

// True when Data holds a row with the key. Time and date are compared as values, whatever form the file
// stores them in.
bool isMeasurementInData(TfrmDatenModul& dm, const MeasurementKey& key);

// The stored keys of Data for the colouring of the read-out grid, looked up once per serial number until
// refresh().
class StoredMeasurements {
public:
    explicit StoredMeasurements(TfrmDatenModul& dm) : m_dm(dm) {}
    void refresh() { m_bySerial.clear(); }
    bool contains(const MeasurementKey& key);

private:
    TfrmDatenModul& m_dm;
    QHash<QString, QList<QPair<QTime, QDate>>> m_bySerial;
};

enum class SaveScope {
    All,     // every row of Messungen
    Marked,  // the marked rows
    Current, // the current row
};

struct SaveOutcome {
    int stored = 0;
    int refused = 0;
};

// Asked for a row whose key is already in Data (the row is current in Messungen): true stores it again.
using DuplicateQuestion = std::function<bool(const MemTable& messungen)>;

// Stores rows of Messungen into Data with the address addressId (a row of Addresses), in the scope's order.
// Each stored or refused row leaves Messungen. markedStoredRows are the stored indexes of the marked rows;
// they are taken as the rows' identities before anything is deleted, so every marked row is stored exactly
// once. A database failure raises DatabaseError; the rows not yet stored stay in Messungen.
SaveOutcome saveMeasurements(TfrmDatenModul& dm, MemTable& messungen, SaveScope scope,
                             const QList<int>& markedStoredRows, qlonglong addressId,
                             const DuplicateQuestion& askDuplicate);

// Stores the current row of Messungen: a new Data row with the address, then the row's fields copied by name,
// Type the current device key. Returns the new row's key; the row stays in Messungen.
QVariant storeMeasurementRow(TfrmDatenModul& dm, const MemTable& messungen, qlonglong addressId);

// The first address (by ID) whose AddressNo is exactly addressNo.
std::optional<qlonglong> findAddressByNumber(TfrmDatenModul& dm, const QString& addressNo);
// Appends an address with only its AddressNo (cut to the column's 20 characters) and returns its ID.
qlonglong appendAddressWithNumber(TfrmDatenModul& dm, const QString& addressNo);
