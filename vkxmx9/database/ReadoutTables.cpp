#include "ReadoutTables.h"

QList<FieldDef> sampleTableFields() {
    QList<FieldDef> fields;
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
    for (int n = 1; n <= 80; ++n) {
        fields.append(FieldDef(QStringLiteral("ResultName%1").arg(n), TFieldType::ftString, 50));
        fields.append(f("Result", TFieldType::ftFloat));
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
