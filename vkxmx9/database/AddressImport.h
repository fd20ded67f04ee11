#pragma once

#include "AddressSources.h"
#include "SourceProcess.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <optional>

class TfrmDatenModul;

// A saved address import: how a source file (separated text, a spreadsheet, a dBase table, an HTML table,
// XML, an SPSS file, an Access or a Word table, told by its extension) is read and which of its columns go to
// which field of the address table. Saved as a small JSON document of this program's own (see
// vkxmx9/TEMPLATE-FORMAT.md).
struct ImportSpecification {
    struct Mapping {
        Mapping() = default;
        Mapping(int sourceColumn, QString field, QString caption = {})
            : sourceColumn(sourceColumn), field(std::move(field)), caption(std::move(caption)) {}
        int sourceColumn = 0; // 0-based column of the source file
        QString field;        // field name of the address table
        // The column's caption in the file the mapping was made for; empty for a file without captions (and
        // in files of earlier versions), where only the column's position is known.
        QString caption;
        bool operator==(const Mapping&) const = default;
    };
    QString sourceFile;
    QString fieldSeparator = QStringLiteral(";");
    QChar quote = u'"';   // null: fields are never quoted
    bool captions = true; // the first record holds column captions
    // The character set of separated text: "UTF-8" or "Windows-1252" (as spreadsheet programs write CSV).
    QString encoding = QStringLiteral("UTF-8");
    // The table read from a source of several (an Access database's table, a Word document's table by
    // number); empty: the first.
    QString table;
    // An ODBC data source read instead of the file when not empty: its name or connection string (saved
    // without a password attribute), the user, and the password, which is never saved.
    QString dataSource;
    QString user;
    QString password;
    QList<Mapping> mapping;

    bool fromDataSource() const { return !dataSource.trimmed().isEmpty(); }
    SourceProcess::DataSource odbc() const { return {dataSource, user, password}; }

    // Empty (with *error) when the file cannot be read or is not an import specification, or when it names a
    // column outside 0 .. AddressImport::MaxSourceColumns - 1 or a field that is no text.
    static std::optional<ImportSpecification> load(const QString& fileName, QString* error = nullptr);
    bool save(const QString& fileName, QString* error = nullptr) const;
};

namespace AddressImport {

// The import settings file offered first, in the settings folder.
inline const QString DefaultSpecificationFile = QStringLiteral("SMImport.SMI");

// The specification of the last import that ran, in the settings folder: the next import starts from it.
inline const QString LastSpecificationFile = QStringLiteral("LastAddressImport.SMI");

// Column numbers a specification may name (0-based): more columns than any address file has.
inline constexpr int MaxSourceColumns = AddressSources::MaxColumns;

// The character sets of separated text.
QStringList encodings();

// Reads the records of a separated text file one at a time (UTF-8, an optional byte-order mark; a quoted
// field may hold the separator, doubled quotes and line breaks; empty lines are skipped), so a file of any
// size is read in little memory. Only a regular file is read. Malformed text (a quote that is never closed,
// text after a closing quote) ends the reading with the line named in error().
class SourceReader {
public:
    explicit SourceReader(const ImportSpecification& spec);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // False with *error when the file cannot be opened or is no regular file.
    bool open(const QString& fileName, QString* error = nullptr);
    // The next record; false at the end of the file or on malformed text (error() then says why).
    bool next(QStringList& record);
    QString error() const { return m_error; }
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 fileSize() const { return m_size; }

private:
    bool fill();

    QString m_sep;
    QChar m_quote;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_bytesRead = 0;
    bool m_eof = false;
    bool m_first = true;
    QString m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_fields = 0; // fields of the last record read
    int m_line = 1;
    QString m_error;
    QStringDecoder m_decoder;
};

// The field each column of a source goes to at first (empty: none), given the columns' captions (empty for a
// source without captions), the address fields (name, caption) and an earlier mapping. A column goes to the
// field that the earlier mapping gave a column of the same caption; else to the field whose caption or name
// is its caption. A mapping entry that knows no caption keeps its column by position, but only for the file
// it was made for (sameSource) or for a source without captions: another file's columns in other places
// must not inherit it. Captions are compared without case and surrounding blanks; each mapping entry and
// each field is given to one column only, the first that claims it.
QStringList matchColumns(const QStringList& captions, const QList<std::pair<QString, QString>>& fields,
                         const QList<ImportSpecification::Mapping>& mapping, bool sameSource);

// What a preview (maxRecords not negative) holds: each cell cut to PreviewCellChars characters for display, and
// no further record once its cell text reaches PreviewBytes; the records after are left out.
inline constexpr qsizetype PreviewCellChars = 1000;
inline constexpr qint64 PreviewBytes = qint64(4) << 20;

// The records of a source file of any kind, or of the import settings' ODBC data source (its table's column
// names first) when it names one, at most maxRecords of them (for showing its columns; then within the
// preview's budget above). Empty with *error when unreadable or malformed, or when progress cancelled the
// reading. The first record of a dBase table or an XML file holds its column names. Every kind but separated
// text is read by the reader program apart from this process (see SourceProcess.h).
std::optional<QList<QStringList>> readSource(const QString& fileName, const ImportSpecification& spec,
                                             QString* error = nullptr, qsizetype maxRecords = -1,
                                             const SourceProcess::Progress& progress = {});

// The tables of a source that holds several (AddressSources::hasTables), read apart as readSource() reads.
std::optional<QStringList> sourceTables(const QString& fileName, QString* error = nullptr,
                                        const SourceProcess::Progress& progress = {});
// The tables and views of the import settings' ODBC data source, read apart by the reader.
std::optional<QStringList> sourceTables(const ImportSpecification& spec, QString* error = nullptr,
                                        const SourceProcess::Progress& progress = {});

struct Result {
    bool ok = false;
    int imported = 0;
    QString message; // the first problem, naming record and column (or the line of malformed text)
    // After an import: the source columns that held a value in some record but went to no field, in order:
    // 0-based column and its caption (empty in a source without captions).
    QList<std::pair<int, QString>> unusedColumns{};
};

// Told the bytes read so far and the file's size; returns false to cancel the import.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Imports the records of the source file (the caption record skipped when its settings say so, and always
// for dBase and XML) into the address table in one transaction as they are read: separated text as a stream
// here, the other kinds streamed by the reader program under its limits. Stops at the first problem or when
// progress cancels and then imports nothing. Values are read with fixed German settings: dates "dd.MM.yyyy",
// times "HH:mm:ss" or "HH:mm", "." thousands and "," decimal separator, an optional "€", Booleans "Wahr
// (True)" and "Falsch (False)"; an empty cell is null. Only fields the address table has are accepted. A
// refusal names the record, the column and the field by its caption.
// A specification that names an ODBC data source has its table read instead of the file, by the reader
// program.
Result run(TfrmDatenModul& dm, const ImportSpecification& spec, const QString& sourceFile,
           const Progress& progress = {});
// The same for records already read.
Result run(TfrmDatenModul& dm, const ImportSpecification& spec, const QList<QStringList>& records);

} // namespace AddressImport
