#pragma once

#include "SourceCells.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Word 97 documents (".doc", and the Word 6 and 95 documents libwv reads): the tables of the document body
// are address sources, named and read as those of a ".docx" (WordFile). libwv parses the file, so this is
// built into the reader program only: a crash of libwv, or its ending the process when an allocation fails,
// ends the reader, which the program says as a failed reading.
namespace DocFile {

// The tables of the body, by number ("1", "2", …, at most the first 1000). Empty with *error when the bytes
// are no Word document libwv reads, are encrypted or are damaged.
std::optional<QStringList> tables(const QByteArray& bytes, const QString& fileName, QString* error);

// The rows of a table of the body (the first when table is empty): a cell's paragraphs joined by line
// breaks, a cell spanning columns fills the first of them, the continuation of a cell merged down is empty.
// Empty with *error as tables() says, when there is no such table, or when the document makes more cells
// than an address source may or more text than AddressSources::MaxUnpackedBytes.
std::optional<SourceCells::Rows> read(const QByteArray& bytes, const QString& fileName, const QString& table,
                                      QString* error, qint64 maxRecords = -1);

// The same for a file, read when it is a regular file within AddressSources::MaxFileBytes.
std::optional<QStringList> tables(const QString& fileName, QString* error);
std::optional<SourceCells::Rows> read(const QString& fileName, const QString& table, QString* error,
                                      qint64 maxRecords = -1);

} // namespace DocFile
