#pragma once

#include "FieldTypes.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class MemTable;
class TfrmDatenModul;

// A saved export specification: how a table (the first sample series of a measurement, a table window's rows,
// the results of DVX measurements) is written to a file or the clipboard. Saved as
// "<settings folder>/<name>.EXP-<device key>", a small JSON document of this program's own (see
// vkxmx9/TEMPLATE-FORMAT.md). Defaults: tab-separated text, CR LF between records, a caption line, German
// dates ("dd.MM.yyyy HH:mm:ss") and decimal comma, Booleans "Wahr"/"Falsch", UTF-8 with byte-order mark.
struct ExportSpecification {
    enum class Kind {
        Text,
        Csv,
        Html,
        Xml,
        Xlsx,
        Ods,
        Clipboard,
        Sql,
        Rtf,
        Pdf,
        Dbf,
        Sylk,
        Dif,
        Ldif,
        Sav,
        Docx,
        Xls,
        Wks,
        Quattro,
        Odbc // a table of an ODBC data source, new or existing
    };
    Kind kind = Kind::Text;
    QString targetFile;
    QStringList columns; // empty: every field of the table, in table order
    bool captions = true;
    QString fieldSeparator = QStringLiteral("\t");
    QString recordSeparator = QStringLiteral("\r\n");
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    QChar decimalSeparator = u',';
    // Groups the digits of numbers before the decimal separator by three; empty: no grouping.
    QString thousandsSeparator;
    // Follows the values of currency fields after a blank; empty: none.
    QString currencySymbol;
    QString trueText = QStringLiteral("Wahr");
    QString falseText = QStringLiteral("Falsch");
    // The character set of the text formats (text, CSV, HTML, XML, SQL, SYLK, DIF): "UTF-8" (with byte-order
    // mark for text and CSV), "UTF-16" (little-endian with byte-order mark) or "Windows-1252".
    QString encoding = QStringLiteral("UTF-8");
    // The ODBC target: the data source's name or connection string (saved without a password attribute), the
    // user, the table (made when the data source has none of that name, else appended to) and the password,
    // which is never saved.
    QString dataSource;
    QString user;
    QString table;
    QString password;

    // Empty (with *error) when the file cannot be read or is not a specification.
    static std::optional<ExportSpecification> load(const QString& fileName, QString* error = nullptr);
    bool save(const QString& fileName, QString* error = nullptr) const;

    static QString kindName(Kind kind);
    // The usual extension of a kind's files ("" for the clipboard).
    static QString suffix(Kind kind);
    static QStringList encodings();
};

// The saved export and import specifications: small JSON documents with "format" and "version" 1. Read: empty
// (with *error: the file's error, or notOurs) when the file cannot be read or is not of this format.
std::optional<QJsonObject> readSpecificationDocument(const QString& fileName, const QString& format,
                                                     const QString& notOurs, QString* error);
// Written whole or not at all.
bool writeSpecificationDocument(const QString& fileName, const QJsonObject& document, QString* error);

namespace MeasuredDataExport {

// The file of a named specification of a device key; empty when the name cannot be a file name (empty, a
// path separator, a leading ".").
QString specificationFile(const QString& folder, const QString& name, const QString& deviceKey);

// Writes the table's visible rows as the chosen export specification says; the target is replaced only when
// the whole export succeeded. progress(done, total) is called every few hundred rows and returns false to
// cancel (the target then stays as it was). False with *error on failure or cancel. After success *changes
// holds what the format could not take as it was and was written changed, or written as it is where a reader
// will split it (the places named), for the user; empty when every value passes as it is.
// A specification of the clipboard kind is not written by write(): its text (the rows as separated text)
// comes from clipboardText().
bool write(const MemTable& table, const ExportSpecification& spec, const QString& fileName,
           const std::function<bool(int done, int total)>& progress = {}, QString* error = nullptr,
           QString* changes = nullptr);
// Writes the table's visible rows (the export settings' columns) into the named table of its ODBC
// data source in one transaction: a new table gets a column of its kind for each (whole numbers, floats,
// currencies, dates, times and date-times as such, Booleans as 0 and 1, everything else text); an existing
// one takes the rows into its columns of the same names. Nothing is written when a column is missing there, a
// row is refused or the user cancels; a table made for the export is removed again. OdbcExport.cpp.
bool writeDataSource(const MemTable& table, const ExportSpecification& spec, const QList<int>& fields,
                     const std::function<bool(int done, int total)>& progress = {}, QString* error = nullptr);
// The rows as the clipboard takes them (tab-separated lines); changes as for write().
std::optional<QString> clipboardText(const MemTable& table, const ExportSpecification& spec,
                                     const std::function<bool(int done, int total)>& progress = {},
                                     QString* error = nullptr, QString* changes = nullptr);

// A list's column as the export writes it: numbers, dates, times, date-times and Booleans keep their field's
// kind (whole numbers as 64-bit integers, fractional ones as floats, a currency as a currency); texts,
// documents and the like become texts, written as the list shows them; an unknown type stays unknown (the
// stored values as they are).
TFieldType listColumnType(TFieldType fieldType);
// A stored value of a typed list column (listColumnType() of numbers, dates, times or Booleans) as that
// type's value: dates, times and date-times from any form the database keeps them in. Null for a null value;
// empty when the value is not of the type (a text in a date column), so the column is written as text.
std::optional<QVariant> listColumnValue(TFieldType columnType, const QVariant& stored);

// SET.INI DefaultExport: the default specification of a device key and menu number ("NOEXPORT" when none).
QString defaultName(const TfrmDatenModul& dm, const QString& deviceKey, int menuNumber);
void setDefaultName(const TfrmDatenModul& dm, const QString& deviceKey, int menuNumber, const QString& name);

// Runs a saved specification on a measurement's first sample series. "NOEXPORT" shows that no export is set
// for this kind; a missing specification file does nothing. An existing target is replaced only when
// confirmOverwrite (asked with the file's name) agrees.
enum class Outcome { NoExport, MissingSpecification, Declined, Written, Failed };
struct Run {
    std::function<bool(const QString& question)> confirmOverwrite;
    std::function<bool(int done, int total)> progress;
    // Takes the text of a clipboard specification.
    std::function<void(const QString& text)> clipboard;
    QString written; // after Outcome::Written: the file written (empty for the clipboard and a data source)
    QString changes; // after Outcome::Written into a file: the values written changed, as write() says them
    // After Outcome::Written into an ODBC data source: the table and the data source (without a password).
    QString writtenTable, writtenDataSource;
};
Outcome ExportMessdaten(TfrmDatenModul& dm, const QString& deviceKey, const QString& name, qint64 intIncNo,
                        Run& run, QString* error = nullptr);

} // namespace MeasuredDataExport
