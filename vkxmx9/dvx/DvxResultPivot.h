#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <utility>

class MemTable;
struct ExportSpecification;

// The stored results of the DVX measurements of one measuring menu as one table: a row per measurement with
// the fixed columns "ID", "Start Zeit", "Start Datum", "End Zeit", "End Datum", "Prüfung", "Gerätename",
// "Serienummer", then a column per result name holding its shown value; a result that occurs several times in
// a measurement fills R, R_2 … R_20, with as many columns as the measurement with the most repetitions needs.
// Results named "not assigned" get no column. A result name equal to a column that exists already is told
// apart by its result number: "ID (7)".
namespace DvxResultPivot {

inline constexpr int MaxRepeats = 20;
const QString& NotAssigned();
const QStringList& fixedColumns();

// The statement whose rows the table is built from (all menus, ordered by measurement).
const QString& resultFieldsSql();

// The measuring menus of the database (ID, Name), in table order.
QList<std::pair<int, QString>> menus(const QSqlDatabase& db);

// Rebuilds the table (its fields and rows) for one menu. DatabaseError when the query fails.
void build(const QSqlDatabase& db, int menuId, MemTable& table);

// The export preset of the table: tab-separated text with CR LF, the column names as the first line, UTF-8
// with byte-order mark, dates "dd.MM.yyyy", times "HH:mm:ss", "." between thousands, decimal comma, currency
// "€", Booleans "True"/"False".
ExportSpecification exportSpecification();
// Writes the table with that preset; the file is replaced only when the whole export succeeded. False with
// *error on failure.
bool writeExport(const MemTable& table, const QString& fileName, QString* error = nullptr);

} // namespace DvxResultPivot
