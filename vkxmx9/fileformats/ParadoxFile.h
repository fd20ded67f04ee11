#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Paradox tables (".db"), read through pxlib as an address source.
namespace ParadoxFile {

// The field names, then the records: texts in the table's code page, numbers with a decimal comma, dates
// "dd.MM.yyyy", times "HH:mm:ss", Booleans "Wahr (True)" / "Falsch (False)"; memo, binary and graphic fields
// left empty, deleted records left out. The header, the field descriptions and the chain of data blocks are
// checked against the bytes before pxlib reads a record. Empty with *error when the bytes are no Paradox
// table, are damaged or make more cells than an address source may.
std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, QString* error,
                                       qint64 maxRecords = -1);

} // namespace ParadoxFile
