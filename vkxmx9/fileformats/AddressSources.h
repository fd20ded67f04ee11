#pragma once

#include "SourceCells.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The address import's sources beside separated text: spreadsheets (.xlsx, .ods, .xls; Lotus 1-2-3 and
// Quattro Pro), dBase tables (.dbf), the first table of an HTML page, XML with one element a record, SPSS
// data files, a Paradox table, a table of the legacy engine (.dat with its .blb), a table of an Access
// database and a table of a Word document. Each is read whole into records of texts, the first sheet or the
// chosen table only, in the forms the import's value checks read: numbers with a decimal comma, dates
// "dd.MM.yyyy", Booleans "Wahr (True)" / "Falsch (False)".
namespace AddressSources {

// Doc (Word 97) is read by the reader program itself (DocFile), whose library the program never loads: here
// it is only a kind of file, refused by tables() and read().
enum class Kind { Text, Xlsx, Ods, Xls, Dbf, Html, Xml, Sav, Lotus, Quattro, Paradox, Access, Docx, Dat, Doc };

// The kind of a source file by its extension; everything else is separated text.
Kind kindOf(const QString& fileName);

// Kinds whose first record always holds the column names (dBase and Paradox field names, XML element names,
// SPSS variable names, Access and legacy table column names).
bool namesColumns(Kind kind);

// Column numbers a source may fill (0-based): more columns than any address file has. A cell beyond them is
// dropped.
inline constexpr int MaxColumns = 1000;

// Limits: the file's size, and the cells made (with the empty cells a row gets before its last value, and
// every repetition of a repeated row or cell). A zipped source's parts are read as they are unpacked and
// bounded by what they make: the small parts that describe the sheet (its name, styles, relations) unpack to
// at most MaxUnpackedBytes together; a sheet, its shared texts or a document's body to MaxUnpackedBytes and
// MarkupPerCell bytes more for each cell (or shared text) made so far, so that a list of many cells fits
// while a part that makes nothing of what it unpacks (a zip bomb) is refused at MaxUnpackedBytes.
inline constexpr qint64 MaxFileBytes = qint64(64) << 20;
inline constexpr qint64 MaxUnpackedBytes = qint64(64) << 20;
inline constexpr qint64 MarkupPerCell = 1024;
inline constexpr qint64 MaxCells = 4'000'000;
// The longest construct of markup a parser is given (a text between two tags, a tag with its attributes, a
// comment), in characters: far more than a cell holds; the parser keeps such a construct whole, so that
// without cells made a part is refused by its unpacked size first.
inline constexpr qint64 MaxConstruct = MaxUnpackedBytes;
// Limits of the markup of XML, HTML and the parts of zipped spreadsheets, checked before a parser reads it:
// elements nested deeper than any spreadsheet writes, more attributes on one element than a record has
// fields (an HTML table needs a handful) and more namespace declarations in force than a document declares.
inline constexpr int MaxDepth = 256;
inline constexpr int MaxAttributes = 256;
inline constexpr int MaxHtmlAttributes = 64;
inline constexpr int MaxNamespaces = 256;
// An Access database holds more than its address table: it is read up to this size.
inline constexpr qint64 MaxDatabaseBytes = qint64(256) << 20;

// Kinds that hold several tables, of which the user chooses one (Access databases, Word documents).
bool hasTables(Kind kind);
// The names of those tables, in the file's order (Word: "1", "2", …). Empty with *error as read() says.
std::optional<QStringList> tables(const QString& fileName, Kind kind, QString* error = nullptr);

// The records of a source of one of the kinds above (not Text), of the named table where the kind has several
// (the first when table is empty); empty with *error when the file is no regular file, too large, damaged or
// of another kind. With maxRecords (a preview) the reading ends once that many records are complete (the
// names record of the kinds that have one included); what the file holds after them is not read.
std::optional<QList<QStringList>> read(const QString& fileName, Kind kind, QString* error = nullptr,
                                       const QString& table = {}, qint64 maxRecords = -1);
// The same records kept compactly, made one at a time when they are sent on.
std::optional<SourceCells::Rows> readRows(const QString& fileName, Kind kind, QString* error = nullptr,
                                          const QString& table = {}, qint64 maxRecords = -1);

} // namespace AddressSources
