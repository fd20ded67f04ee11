/*
 * Defines the field layouts of the read-out tables and moves sample series between the five
 * in-memory sample tables and the measured-data blobs of a Data row, through SqlRow. Loading
 * empties the sample tables before reading, so a missing row leaves empty tables rather than stale
 * ones. Saving updates only the blob columns it sets, found by IntIncNo.
 */
#include "ReadoutTables.h"

#include "DatabaseError.h"
#include "MemTableStream.h"
#include "RecordCopy.h"

QList<FieldDef> sampleTableFields() {
    QList<FieldDef> fields;
    // One date-time field plus sixteen AD and sixteen MARKER fields make 33.
    fields.reserve(33);
    fields.append(FieldDef(QStringLiteral("DatumZeit"), TFieldType::ftDateTime));
    for (const char* stem : {"AD", "MARKER"})
        for (int i = 0; i < 16; ++i)
            fields.append(FieldDef(QLatin1String(stem) + QString::number(i), TFieldType::ftFloat));
    return fields;
}

QList<FieldDef> messungenFields() {
    auto f = [](const char* name, TFieldType type, int size = 0) {
        FieldDef def(QLatin1String(name), type, size);
        if (type == TFieldType::ftFloat)
            def.displayFormat = QStringLiteral("0.00");
        return def;
    };
    QList<FieldDef> fields = {
        f("SerNoMeas", TFieldType::ftInteger),
        f("SerialNo", TFieldType::ftString, 20),
        f("SW_version", TFieldType::ftString, 50),
        f("StartTimeMeas", TFieldType::ftTime),
        f("StartDateMeas", TFieldType::ftDate),
        f("StopTimeMeas", TFieldType::ftTime),
        f("StopDateMeas", TFieldType::ftDate),
        f("DataStorageInterval", TFieldType::ftInteger),
        f("AD_channel", TFieldType::ftInteger),
        f("MenuNumber", TFieldType::ftInteger),
        f("MenuName", TFieldType::ftString, 50),
        f("StartAdrMessdaten", TFieldType::ftLargeint),
        f("StopAdrMessdaten", TFieldType::ftLargeint),
        f("AnzErgebnisfelder", TFieldType::ftInteger),
        f("DurationMeas", TFieldType::ftString, 10),
        f("MeasuredData0", TFieldType::ftBlob),
        f("MeasuredData1", TFieldType::ftBlob),
        f("MeasuredData2", TFieldType::ftBlob),
        f("MeasuredData3", TFieldType::ftBlob),
        f("MeasuredData4", TFieldType::ftBlob),
        f("ServiceDate", TFieldType::ftDate),
        f("Barcode1", TFieldType::ftString, 20),
        f("Barcode2", TFieldType::ftString, 20),
        f("StorageMode", TFieldType::ftInteger),
        f("MessInfo", TFieldType::ftMemo),
    };
    // Adds 80 pairs, ResultName1/Result1 up to ResultName80/Result80, so the list ends with 25
    // header fields plus 160.
    for (int n = 1; n <= 80; ++n) {
        fields.append(FieldDef(QStringLiteral("ResultName%1").arg(n), TFieldType::ftString, 50));
        // Made through f so the float gets the "0.00" display format, then renamed by appending n,
        // since f takes only a fixed name.
        fields.append(f("Result", TFieldType::ftFloat));
        fields.last().name += QString::number(n);
    }
    return fields;
}

void makeMemoryTable(MemTable& table, const QList<FieldDef>& fields) {
    // A table that already has fields is neither redefined nor opened here.
    if (table.fieldCount() > 0)
        return;
    table.setFields(fields);
    table.open();
}

ReadoutTables::ReadoutTables() {
    // Each sample table gets its own name Messdaten0..Messdaten4 here; its fields are defined
    // later, in MakeMemoryTables.
    for (int i = 0; i < 5; ++i)
        m_messdaten[static_cast<std::size_t>(i)] =
            std::make_unique<MemTable>(QStringLiteral("Messdaten%1").arg(i));
}

void ReadoutTables::MakeMemoryTables() {
    makeMemoryTable(Messungen, messungenFields());
    for (auto& t : m_messdaten) {
        makeMemoryTable(*t, sampleTableFields());
        // Opened here as well because makeMemoryTable returns early, without opening, for a table
        // whose fields an earlier call defined.
        t->open();
    }
}

void ReadoutTables::closeSampleTables() {
    for (auto& t : m_messdaten)
        t->close();
}

QByteArray ReadoutTables::loadBlob(TfrmDatenModul& dataModule, qint64 intIncNo, int index) {
    SqlRow row(dataModule, QStringLiteral("Data"));
    if (!row.load(QStringLiteral("IntIncNo"), intIncNo))
        throw DatabaseError(QStringLiteral("Data row %1 not found").arg(intIncNo));
    return row.value(QStringLiteral("MeasuredData%1").arg(index)).toByteArray();
}

void ReadoutTables::LoadMessTable(TfrmDatenModul& dataModule, qint64 intIncNo) {
    // Emptied before the row is read, so when the row is missing the tables end up empty instead
    // of holding the previous read-out.
    emptySampleTables();
    SqlRow row(dataModule, QStringLiteral("Data"));
    if (!row.load(QStringLiteral("IntIncNo"), intIncNo))
        throw DatabaseError(QStringLiteral("Data row %1 not found").arg(intIncNo));
    for (int i = 0; i < 5; ++i)
        blobToTable(row.value(QStringLiteral("MeasuredData%1").arg(i)).toByteArray(), Messdaten(i));
}

void ReadoutTables::LoadMessTable(const std::array<QByteArray, 5>& blobs) {
    emptySampleTables();
    for (int i = 0; i < 5; ++i)
        blobToTable(blobs[static_cast<std::size_t>(i)], Messdaten(i));
}

void ReadoutTables::emptySampleTables() {
    for (auto& t : m_messdaten) {
        // Closed before emptying and reopened afterwards, so each table is open and empty for the
        // loads that follow.
        t->close();
        t->emptyTable();
        t->open();
    }
}

void ReadoutTables::LoadMessTable_MultipleMeasurements(TfrmDatenModul& dataModule, qint64 intIncNo,
                                                       MemTable& table) {
    blobToTable(loadBlob(dataModule, intIncNo, 0), table);
}

void ReadoutTables::SaveMessTable(TfrmDatenModul& dataModule, qint64 intIncNo) {
    SqlRow row(dataModule, QStringLiteral("Data"));
    // Only this column is marked as set, so the update writes MeasuredData0 alone and the other
    // four blobs keep their stored values.
    row.setValue(u"MeasuredData0", tableToBlob(Messdaten(0)));
    row.update(QStringLiteral("IntIncNo"), intIncNo);
}

void ReadoutTables::SaveMessTable2(TfrmDatenModul& dataModule, qint64 intIncNo) {
    SqlRow row(dataModule, QStringLiteral("Data"));
    for (int i = 0; i < 5; ++i)
        row.setValue(QStringLiteral("MeasuredData%1").arg(i), tableToBlob(Messdaten(i)));
    row.update(QStringLiteral("IntIncNo"), intIncNo);
}
