#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The address import's sources beside separated text: spreadsheets (.xlsx, .ods, .xls), dBase tables (.dbf),
// the first table of an HTML page and XML with one element a record. Each is read whole into records of
// texts, the first sheet or table only, in the forms the import's value checks read: numbers with a decimal
// comma, dates "dd.MM.yyyy", Booleans "Wahr (True)" / "Falsch (False)".
namespace AddressSources {

enum class Kind { Text, Xlsx, Ods, Xls, Dbf, Html, Xml };

// The kind of a source file by its extension; everything else is separated text.
Kind kindOf(const QString& fileName);

// Kinds whose first record always holds the column names (dBase field names, XML element names).
bool namesColumns(Kind kind);

// Column numbers a source may fill (0-based): more columns than any address file has. A cell beyond them is
// dropped.
inline constexpr int MaxColumns = 1000;

// Limits: the file's size, the bytes unpacked from a zipped spreadsheet part, and the cells made (with the empty
// cells a row gets before its last value, and every repetition of a repeated row or cell).
inline constexpr qint64 MaxFileBytes = qint64(64) << 20;
inline constexpr qint64 MaxUnpackedBytes = qint64(64) << 20;
inline constexpr qint64 MaxCells = 4'000'000;
// Limits of the markup of XML, HTML and the parts of zipped spreadsheets, checked before a parser reads it:
// elements nested deeper than any spreadsheet writes, more attributes on one element than a record has
// fields (an HTML table needs a handful) and more namespace declarations in force than a document declares.
inline constexpr int MaxDepth = 256;
inline constexpr int MaxAttributes = 256;
inline constexpr int MaxHtmlAttributes = 64;
inline constexpr int MaxNamespaces = 256;

// The records of a source of one of the kinds above (not Text); empty with *error when the file is no regular
// file, too large, damaged or of another kind.
std::optional<QList<QStringList>> read(const QString& fileName, Kind kind, QString* error = nullptr);

} // namespace AddressSources
