#pragma once

#include "SourceProcess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An ODBC data source as an address source, read in the reader program through Qt's ODBC driver (the
// driver manager and the database's driver are code from outside, kept out of the program's process): its
// tables and views, and the records of one of them, the column names first, values in the forms the import's
// value checks read. The driver's own message stands in every refusal.
namespace OdbcSource {

// Connects to the data source (the one connection of this process, which tables() and read() then use);
// false with *error.
bool connect(const SourceProcess::DataSource& source, QString* error);

std::optional<QStringList> tables(const SourceProcess::DataSource& source, QString* error);

// Reads the table (which must be one of tables()): announce(count) once with the number of records that
// follow (0 when unknown), then record() for the names and for each row, up to maxRecords records when not
// negative. False with *error.
bool read(const SourceProcess::DataSource& source, const QString& table, qint64 maxRecords,
          const std::function<void(qint64 count)>& announce,
          const std::function<void(const QStringList& record)>& record, QString* error);

} // namespace OdbcSource
