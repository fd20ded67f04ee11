#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Lotus 1-2-3 (".wk1", ".wks", ".wk3", ".wk4", ".123") and Quattro Pro (".wq1", ".wq2", ".wb1", ".wb2",
// ".wb3") spreadsheets through libwps, which hands the cells to a librevenge spreadsheet interface.
namespace LotusFile {

// The first sheet's rows: numbers with a decimal comma, dates "dd.MM.yyyy", texts as shown. Empty with
// *error when libwps does not take the file for a spreadsheet, it is enciphered or damaged, or it makes more
// cells than an address source may.
std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, QString* error);

} // namespace LotusFile
