#pragma once

#include "LegacyTables.h"
#include "MemTable.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the conversion shows and asks; the converter's window implements it.
class ConverterUi {
public:
    virtual ~ConverterUi() = default;
    // A table copy starts: target table name and number of legacy rows.
    virtual void tableStarted(const QString& targetTable, int total) = 0;
    // The copy reached a legacy row (record number from 1); the window repaints here.
    virtual void rowReached(int recNo) = 0;
    // The missing-column question; true to go on.
    virtual bool askGoOn(const QString& question) = 0;
    virtual void showError(const QString& text) = 0;
};

// Column maps: lines "target column=legacy column".
namespace ColumnMaps {
QStringList daten(); // the designed 153 lines (result pairs 1 to 50)
QStringList adressen();
QStringList firma();
QStringList design();
QStringList dokumente();
QStringList dropList();
QStringList testgase();
} // namespace ColumnMaps

// Copies legacy tables into the SQLite target by their column maps, numbering keys afresh, one transaction
// per table, and re-encodes the measured-data blobs of measurement rows.
class TableConverter {
public:
    enum class Outcome { Copied, Declined, Failed };
    struct TableResult {
        QString table;
        Outcome outcome;
        QString message;
    };

    TableConverter(QSqlDatabase target, ConverterUi& ui, const LegacyStreamReader& streams);

    // Result pairs beyond the designed 50 (the fourth argument): lines ResultName<k>=BezErg<k>,
    // Result<k>=Erg<k>.
    void addResultPairs(int amount);
    // One pass-through line per user-defined column of the target's Data (name containing "_all_" or
    // beginning with "_").
    void addUserColumns();
    const QStringList& datenMap() const { return m_datenMap; }

    // The seven tables of a legacy backup, in order; a declined or failed table does not stop the others.
    void CopyDataDBISAMtoSQLite(const LegacyTableSource& source);
    // One table copy (every table but Data); false when declined or failed.
    bool CopyData(MemTable& source, const QString& targetTable, const QStringList& map);
    // Measurement rows into Data with their blobs re-encoded.
    bool CopyAndCompressData(MemTable& source);

    // The measured-data blob for the legacy blob value of column `index` (0 for Messdaten, 1 to 4 for
    // Messdaten1 ...) of the source's current row: null gives the compression of zero bytes.
    QByteArray convertMeasuredData(const QVariant& legacyBlob, int index, const MemTable& source);

    // missingLegacy/missingTarget get one line (name + CR LF) per absent column; false when either got one.
    static bool CheckFieldMapping(const MemTable& source, const QList<QString>& targetColumns,
                                  const QStringList& map, QString& missingLegacy, QString& missingTarget);

    const QList<TableResult>& results() const { return m_results; }
    // True when every table copied so far was committed.
    bool allCopied() const;

private:
    bool copyTable(MemTable& source, const QString& targetTable, const QString& keyColumn,
                   const QStringList& map, bool measurements);

    QSqlDatabase m_db;
    ConverterUi& m_ui;
    const LegacyStreamReader& m_streams;
    QStringList m_datenMap;
    QList<TableResult> m_results;
    MemTable m_legacySamples;
    MemTable m_samples;
};

// Class name of an error as the messages show it.
QString errorClassName(const std::exception& e);
// Message text of an error (Qt text of a DatabaseError, else the UTF-8 text).
QString errorMessage(const std::exception& e);
