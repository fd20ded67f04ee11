#pragma once

#include <QString>

#include <cstdint>

// Field-type ordinals as stored in memory-table streams and used for declared column types.
enum class TFieldType : std::uint16_t {
    ftUnknown = 0,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};

// Whether values of the type are bytes that no grid shows as text (documents, pictures, sample blobs).
constexpr bool isBinaryFieldType(TFieldType t) {
    switch (t) {
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
        return true;
    default:
        return false;
    }
}

// A column of a database table as the program sees it: name, declared type text, field type and, for text
// columns, the declared size.
struct TableField {
    QString name;
    QString declaredType;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;
};

// Field type and size that a declared column type (SQLite or MySQL spelling) stands for.
TableField fieldFromDeclaredType(const QString& name, const QString& declaredType);

// SQL type name of a field type for CREATE TABLE texts of SQLite tables (upper-cased; ordinals outside the
// table count as unknown).
QString SQLiteGetFieldTypeName(int ordinal);
inline QString SQLiteGetFieldTypeName(TFieldType t) {
    return SQLiteGetFieldTypeName(static_cast<int>(t));
}
