#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Word documents (".docx"): the tables of the document body are address sources; the export's writer
// (ExportWriters::docx) writes the list as one table.
namespace WordFile {

// The tables of the document body, by number ("1", "2", …, at most the first 1000); tables inside table
// cells are part of their cell. Empty with *error when the file is no Word document or is damaged.
std::optional<QStringList> tables(const QByteArray& bytes, const QString& fileName, QString* error);

// The rows of a table of the body (the first when table is empty): a cell's paragraphs joined by line
// breaks; a cell spanning columns fills the first of them. Empty with *error when the document is damaged,
// has no such table, unpacks to more than its cells need (AddressSources::MarkupPerCell) or makes more cells
// than an address source may. The body is read as it unpacks.
std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, const QString& table,
                                       QString* error, qint64 maxRecords = -1);

} // namespace WordFile
