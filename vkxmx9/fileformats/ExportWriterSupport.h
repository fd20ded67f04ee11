#pragma once

#include "ExportWriters.h"

#include <QDate>

// What the export writers of every format share.
namespace ExportWriters {

// The kind of date or time a cell holds; None for every other value (and for an invalid date or time).
enum class Moment { None, Date, Time, DateTime };
Moment momentOf(const QVariant& v);

// False with the text of an export the user cancelled.
bool cancelled(QString* error);
// The sheet's step before a row; false when the user cancels.
bool step(const Sheet& s, int row);
// False for a date or date-time whose day lies outside first … last; true for every other value.
bool dateWithin(const QVariant& v, const QDate& first, const QDate& last);
// Tells the sheet's changes of a change in the list's row listRow (0 for its first, -1 for the captions).
void changed(const Sheet& s, Changes::Kind kind, int listRow, int column);
// The digits after the point of a number written as briefly as it reads back, at most 16.
int decimalsOf(double v);
// A name made of the characters allowed: others become "_"; it starts with a letter.
QString identifier(const QString& name, const std::function<bool(QChar)>& allowed);
// A text as XML 1.0 holds it: Word's manual line break (U+000B) and page break (U+000C) become line breaks,
// other control characters blanks, a lone surrogate and the non-characters U+FFFE and U+FFFF "?"; each change
// is told to the sheet's changes (listRow -1 for the captions). Tabs, line feeds and carriage returns stay.
// Without controls, control characters stay too, for a writer that stores them in a form of its own.
QString xmlText(const Sheet& s, const QString& t, int listRow, int column, bool controls = true);
// Refusals of a table a format cannot hold: its rows (the list's, beside the most the format holds for them),
// its columns, a text of more UTF-16 code units than a cell holds (row: the list's own number, 0 for the
// captions).
QString tooManyRows(qint64 rows, int most);
QString tooManyColumns(qsizetype columns, int most);
QString tooLong(int row, const QString& column, int most);
QString tooLongUtf16(int row, const QString& column, qsizetype units, int most);
// The spreadsheet number format ("dd.mm.yyyy hh:mm:ss") in which a date, time or both show in the sheet's
// forms; empty for every other value.
QString spreadsheetNumberFormat(const Sheet& s, const QVariant& value);

} // namespace ExportWriters
