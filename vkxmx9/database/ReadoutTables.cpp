#include "ReadoutTables.h"

QList<FieldDef> sampleTableFields() {
    QList<FieldDef> fields;
    fields.reserve(33);
    fields.append(FieldDef(QStringLiteral("DatumZeit"), FieldType::DateTime));
    for (const char* stem : {"AD", "MARKER"})
        for (int i = 0; i < 16; ++i)
            fields.append(FieldDef(QLatin1String(stem) + QString::number(i), FieldType::Float));
    return fields;
}

QList<FieldDef> messungenFields() {
    auto f = [](const char* name, FieldType type, int size = 0) {
        FieldDef def(QLatin1String(name), type, size);
        if (type == FieldType::Float)
            def.displayFormat = QStringLiteral("0.00");
        return def;
    };
    QList<FieldDef> fields = {
        f("SerNoMeas", FieldType::Integer),
        f("SerialNo", FieldType::String, 20),
        f("SW_version", FieldType::String, 50),
        f("StartTimeMeas", FieldType::Time),
        f("StartDateMeas", FieldType::Date),
        f("StopTimeMeas", FieldType::Time),
        f("StopDateMeas", FieldType::Date),
        f("DataStorageInterval", FieldType::Integer),
        f("AD_channel", FieldType::Integer),
        f("MenuNumber", FieldType::Integer),
        f("MenuName", FieldType::String, 50),
        f("StartAdrMessdaten", FieldType::LargeInt),
        f("StopAdrMessdaten", FieldType::LargeInt),
        f("AnzErgebnisfelder", FieldType::Integer),
        f("DurationMeas", FieldType::String, 10),
        f("MeasuredData0", FieldType::Blob),
        f("MeasuredData1", FieldType::Blob),
        f("MeasuredData2", FieldType::Blob),
        f("MeasuredData3", FieldType::Blob),
        f("MeasuredData4", FieldType::Blob),
        f("ServiceDate", FieldType::Date),
        f("Barcode1", FieldType::String, 20),
        f("Barcode2", FieldType::String, 20),
        f("StorageMode", FieldType::Integer),
        f("MessInfo", FieldType::Memo),
    };
    for (int n = 1; n <= 80; ++n) {
        fields.append(FieldDef(QStringLiteral("ResultName%1").arg(n), FieldType::String, 50));
        fields.append(f("Result", FieldType::Float));
        fields.last().name += QString::number(n);
    }
    return fields;
}

void makeMemoryTable(MemTable& table, const QList<FieldDef>& fields) {
    if (table.fieldCount() > 0)
        return;
    table.setFields(fields);
    table.open();
}
