#pragma once

#include "SourceCells.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The workbook stream of an Excel 97 file (BIFF8 records), read by our own bounded code: the shared string
// table with texts of any length over CONTINUE records, and the cells of the first worksheet.
namespace BiffWorkbook {

// A number of an RK cell, packed into 30 bits: a whole number or the upper bits of a double, maybe a
// hundredth of it.
double rk(quint32 v);

// Whether the stream begins with the workbook globals of the 8th version (BOF of version 0x0600).
bool isBiff8(const QByteArray& stream);

// The texts of a shared string table, given as the data of its SST record and of the CONTINUE records after
// it. A text may go on over any number of records; each record it goes on in begins with an options byte that
// says whether its characters are one byte or two. The characters are collected as UTF-16 units first, so
// that a surrogate pair cut at a record's end comes back whole. Holds the texts up to the count the table
// claims, or up to the last one complete where the data ends first.
QStringList sharedStrings(const QList<QByteArrayView>& records);

// The cells of the first worksheet, as the import's value checks read them (numbers with a decimal comma,
// dates and times by their cell formats, Booleans as their texts, texts as the file holds them). Empty with
// the refusal in *error when the stream is damaged: a cell naming a text the table does not hold, a table cut
// short, more cells than the cell limit, or more characters made from its texts than MaxFileBytes (a long
// text named by many cells).
std::optional<SourceCells::Rows> read(const QByteArray& stream, const QString& fileName, QString* error,
                                      qint64 maxRecords);

} // namespace BiffWorkbook
