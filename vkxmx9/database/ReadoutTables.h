#pragma once

#include "MemTable.h"

#include <array>
#include <memory>

class TfrmDatenModul;

// The in-memory tables of a read-out: the sample tables Messdaten0..Messdaten4 and the measurement headers
// Messungen. Their fields are fixed here; the data module owns the table objects.

// DatumZeit (date-time), AD0..AD15 and MARKER0..MARKER15 (float): the 33 fields of every sample table.
QList<FieldDef> sampleTableFields();

// Header fields of Messungen in their order. The names equal the Data columns wherever both exist, so a
// header row copies into a Data row by equal names. Float fields carry the display format "0.00".
QList<FieldDef> messungenFields();

// Defines the table's fields when it has none yet and opens it; a table that already has fields is left as it
// is. Used for Messungen (with messungenFields()) and the sample tables (with sampleTableFields()).
void makeMemoryTable(MemTable& table, const QList<FieldDef>& fields);

// The read-out tables the data module owns, and the transfer of sample series between them and the
// measured-data blobs MeasuredData0..MeasuredData4 of a Data row (identified by its IntIncNo).
class ReadoutTables {
public:
    ReadoutTables();

    MemTable Messungen{QStringLiteral("Messungen")};
    MemTable& Messdaten(int index) { return *m_messdaten.at(static_cast<std::size_t>(index)); }

    // Defines Messungen (once) and the five sample tables (when they have no fields) and opens them.
    void MakeMemoryTables();
    void closeSampleTables();

    // Empties Messdaten0..4 and loads each from the row's MeasuredData0..4 when that blob is not empty.
    // DatabaseError when the row is missing, StreamFormatError when a blob is damaged (that table stays
    // empty).
    void LoadMessTable(TfrmDatenModul& dataModule, qint64 intIncNo);
    // The same from the blobs MeasuredData0..4 of a row already read.
    void LoadMessTable(const std::array<QByteArray, 5>& blobs);
    // Loads the row's MeasuredData0 into the given table (emptied first).
    void LoadMessTable_MultipleMeasurements(TfrmDatenModul& dataModule, qint64 intIncNo, MemTable& table);
    // Stores Messdaten0 as the row's MeasuredData0.
    void SaveMessTable(TfrmDatenModul& dataModule, qint64 intIncNo);
    // Stores Messdaten0..4 as the row's MeasuredData0..4.
    void SaveMessTable2(TfrmDatenModul& dataModule, qint64 intIncNo);

private:
    void emptySampleTables();
    QByteArray loadBlob(TfrmDatenModul& dataModule, qint64 intIncNo, int index);

    std::array<std::unique_ptr<MemTable>, 5> m_messdaten;
};
