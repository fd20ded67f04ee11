#pragma once

#include <QSqlDatabase>
#include <QString>

// Checks that a database file from outside (a backup being restored, an entry of a backup archive) has the
// schema this program makes and nothing else: every table and column of its version, no table, view or
// trigger the program never creates. A trigger in a restored file would run with the program's rights at the
// next write; a missing table would leave a database the program cannot open at the next start.
namespace SchemaCheck {

// Why the open SQLite file cannot be a main database of this program at schema version major.minor (empty
// when it can be). Data and Addresses may carry user-defined columns.
QString mainDatabase(const QSqlDatabase& file, int major, int minor);
// The same for a DVX database; its version is read from the file (a file without version table is 1.0).
QString dvxDatabase(const QSqlDatabase& file);

} // namespace SchemaCheck
