#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Access databases (".mdb", and ".accdb" as far as mdbtools' libmdb reads them): the user's tables, one of
// them read as an address source.
namespace AccessFile {

// The names of the database's own tables (not its system tables), in the catalog's order. Empty with *error
// when libmdb cannot open the bytes as a database.
std::optional<QStringList> tables(const QByteArray& bytes, const QString& fileName, QString* error);

// The column names, then the rows of the table (the first table when table is empty): numbers with a decimal
// comma, dates "dd.MM.yyyy", Booleans "Wahr (True)" / "Falsch (False)", binary columns left empty. Empty with
// *error when the database or the table cannot be read or it makes more cells than an address source may.
std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, const QString& table,
                                       QString* error, qint64 maxRecords = -1);

} // namespace AccessFile
