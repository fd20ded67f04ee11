#pragma once

#include "SourceCells.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

// The tables of the legacy engine, the database engine the older program versions stored their data in: a
// data file "<name>.dat" with its blob file "<name>.blb", in the engine's version-4 table format. The reader
// knows no table of the program: it gives the columns and the values of the live rows, for the converter's
// tables and for the address import alike.

// A table that cannot be read: what() says why in English, naming the file (the converter's log); problem()
// and the details let a caller say it in the program's language.
class LegacyTableError : public std::runtime_error {
public:
    enum class Problem {
        Other,         // no detail
        NotThisFormat, // too short, another signature or enciphered
        Header,        // the header's counts do not fit the file
        Column,        // detail: the column's number
        UnknownType,   // detail: the column's name and the type code
        Value,         // detail: the row's number and the column's name
        Rows,          // the file holds fewer rows than its header names
        Blob,          // detail: the blob file's name
    };
    explicit LegacyTableError(const std::string& what) : std::runtime_error(what) {}
    LegacyTableError(const QString& what, Problem problem, QStringList details = {})
        : std::runtime_error(what.toStdString()), m_problem(problem), m_details(std::move(details)) {}

    Problem problem() const { return m_problem; }
    const QStringList& details() const { return m_details; }

private:
    Problem m_problem = Problem::Other;
    QStringList m_details;
};

namespace LegacyTableFile {

enum class Type {
    String,
    Date,
    Blob,
    Memo,
    Boolean,
    Smallint,
    Integer,
    AutoInc,
    Float,
    Currency,
    Time,
    DateTime
};

struct Column {
    QString name;
    Type type = Type::String;
    int length = 0; // a text column's length in bytes; 0 for the others
};

// A live row's values in the columns' order: QString (texts and memos, decoded from the Windows code page),
// QDate, QTime, QDateTime (UTC), QByteArray (blobs), bool, qint64 (integers) or double (floats and
// currency); a null value is an invalid QVariant.
using Row = QList<QVariant>;

// A table read from the bytes of its data file and of its blob file (empty when there is none); fileName
// names the table in messages. The header and the column definitions are checked on construction, each row as
// it is read; the blobs of all rows together hold no more bytes than the blob file, so no file makes more
// than its own size of values. LegacyTableError for anything the reader does not understand.
class Reader {
public:
    Reader(QByteArrayView dat, QByteArrayView blb, QString fileName);

    const QList<Column>& columns() const { return m_columns; }
    // The number of live rows the header names.
    quint32 rowCount() const { return m_rowCount; }
    // Gives each live row in the table's order until `each` returns false. LegacyTableError for a damaged row
    // and, when every row was given, for a file that holds fewer rows than its header names.
    void forEachRow(const std::function<bool(const Row&)>& each) const;

private:
    struct Layout {
        quint16 code;
        int offset;
    };
    QByteArrayView m_dat;
    QByteArrayView m_blb;
    QString m_fileName;
    QList<Column> m_columns;
    QList<Layout> m_layout;
    quint32 m_rowCount = 0;
    qsizetype m_rowSize = 0;
    qsizetype m_firstRow = 0;
};

// The records of a table as an address source: the column names, then the rows (texts and memos as they
// are, numbers with a decimal comma, dates "dd.MM.yyyy", times "HH:mm:ss", Booleans "Wahr (True)" /
// "Falsch (False)", blobs left empty). With maxRecords the reading ends once that many records (the names
// included) are complete. Empty with *error (in the program's language) when the table cannot be read or
// makes more cells than an address source may.
std::optional<SourceCells::Rows> records(QByteArrayView dat, QByteArrayView blb, const QString& fileName,
                                         QString* error, qint64 maxRecords = -1);

// The same for the data file fileName, whose bytes are dat: its blob file is the one of the same name with
// ".blb" (without regard to case) beside it, read as a regular file up to AddressSources::MaxFileBytes.
// A table without a blob file is read as long as no row needs a blob.
std::optional<SourceCells::Rows> readFile(const QByteArray& dat, const QString& fileName, QString* error,
                                          qint64 maxRecords = -1);

} // namespace LegacyTableFile
