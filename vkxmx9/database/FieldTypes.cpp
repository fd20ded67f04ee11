/*
 * Maps between field types and SQL column types. SQLiteGetFieldTypeName gives the type name
 * written into CREATE TABLE texts for a type ordinal. fieldFromDeclaredType reads a declared
 * SQLite or MySQL column type back into a field type and size. The two share no state.
 */
#include "FieldTypes.h"

#include <QRegularExpression>

#include <array>

QString SQLiteGetFieldTypeName(int ordinal) {
    // One name per TFieldType ordinal in enum order, 52 entries with ftUnknown at 0. Ordinal 24,
    // ftWideString, gives "VARCHAR".
    static const std::array<const char*, 52> names = {
        "?Unknown?",      "VARCHAR",       "INTEGER",   "INTEGER",     "INTEGER",
        "BOOLEAN",        "FLOAT",         "FLOAT",     "BCD",         "DATE",
        "TIME",           "TIMESTAMP",     "INTEGER",   "INTEGER",     "AUTOINCREMENT",
        "BLOB",           "TEXT",          "BLOB",      "TEXT",        "ParadoxOle",
        "DBaseOle",       "TypedBinary",   "Cursor",    "FixedChar",   "VARCHAR",
        "INTEGER",        "ADT",           "Array",     "Reference",   "DataSet",
        "BLOB",           "OraClob",       "ftVariant", "ftInterface", "ftIDispatch",
        "ftGuid",         "TIMESTAMP",     "ftFMTBcd",  "VARCHAR",     "TEXT",
        "ftOraTimeStamp", "ftOraInterval", "INTEGER",   "INTEGER",     "INTEGER",
        "FLOAT",          "ftConnection",  "ftParams",  "BLOB",        "ftTimeStampOffset",
        "IDispatch",      "FLOAT"};
    // Negative or too-large ordinals fall back to entry 0 and so give "?UNKNOWN?".
    if (ordinal < 0 || ordinal >= static_cast<int>(names.size()))
        ordinal = 0;
    return QString::fromLatin1(names[static_cast<std::size_t>(ordinal)]).toUpper();
}

TableField fieldFromDeclaredType(const QString& name, const QString& declaredType) {
    TableField f;
    f.name = name;
    f.declaredType = declaredType;
    // Type name, then a size in parentheses with an optional scale, not anchored at the end:
    // "DECIMAL(10,2)" gives "DECIMAL" and 10, and "INT(11) UNSIGNED" gives "INT" and 11.
    static const QRegularExpression sized(
        QStringLiteral(R"(^\s*([A-Za-z ]+?)\s*\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))"));
    QString base = declaredType.trimmed().toUpper();
    const QRegularExpressionMatch m = sized.match(declaredType);
    if (m.hasMatch()) {
        base = m.captured(1).toUpper();
        f.size = m.captured(2).toInt();
    } else {
        // Without a size only the first word counts: "INTEGER PRIMARY KEY" becomes "INTEGER".
        base = base.section(u' ', 0, 0);
    }
    using T = TFieldType;
    if (base == u"VARCHAR" || base == u"CHAR" || base == u"NVARCHAR" || base == u"NCHAR" ||
        base == u"CHARACTER VARYING") {
        f.type = T::ftWideString;
    } else if (base == u"INTEGER" || base == u"INT" || base == u"BIGINT" || base == u"MEDIUMINT" ||
               base == u"SMALLINT") {
        f.type = T::ftInteger;
        // Integer, TINYINT and float types clear the parsed size, while text types keep it as
        // their character count.
        f.size = 0;
    } else if (base == u"TINYINT") {
        // MySQL spells BOOLEAN as TINYINT(1).
        f.type = f.size == 1 ? T::ftBoolean : T::ftInteger;
        f.size = 0;
    } else if (base == u"BOOLEAN" || base == u"BOOL") {
        f.type = T::ftBoolean;
    } else if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE" || base == u"NUMERIC" ||
               base == u"DECIMAL") {
        f.type = T::ftFloat;
        f.size = 0;
    } else if (base == u"DATE") {
        f.type = T::ftDate;
    } else if (base == u"TIME") {
        f.type = T::ftTime;
    } else if (base == u"TIMESTAMP" || base == u"DATETIME") {
        f.type = T::ftDateTime;
    } else if (base.endsWith(u"BLOB")) {
        f.type = T::ftBlob;
    } else if (base.endsWith(u"TEXT") || base == u"CLOB") {
        f.type = T::ftWideMemo;
    } else {
        f.type = T::ftUnknown;
    }
    return f;
}
