#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TfrmDatenModul;

// A saved address import: how a separated text file is read and which of its columns go to which field of
// the address table. Saved as a small JSON document of this program's own (see vkxmx9/TEMPLATE-FORMAT.md).
struct ImportSpecification {
    struct Mapping {
        int sourceColumn = 0; // 0-based column of the source file
        QString field;        // field name of the address table
        bool operator==(const Mapping&) const = default;
    };
    QString sourceFile;
    QString fieldSeparator = QStringLiteral(";");
    QChar quote = u'"';   // null: fields are never quoted
    bool captions = true; // the first record holds column captions
    QList<Mapping> mapping;

    // Empty (with *error) when the file cannot be read or is not an import specification.
    static std::optional<ImportSpecification> load(const QString& fileName, QString* error = nullptr);
    bool save(const QString& fileName, QString* error = nullptr) const;
};

namespace AddressImport {

// The import settings file offered first, in the settings folder.
inline const QString DefaultSpecificationFile = QStringLiteral("SMImport.SMI");

// The records of a separated text file (UTF-8, an optional byte-order mark; a quoted field may hold the
// separator, doubled quotes and line breaks). Empty lines are skipped. Empty with *error when unreadable.
std::optional<QList<QStringList>> readSource(const QString& fileName, const ImportSpecification& spec,
                                             QString* error = nullptr);

struct Result {
    bool ok = false;
    int imported = 0;
    QString message; // the first problem, naming record and column
};

// Imports the records (the caption record skipped when its settings say so) into the address table in
// one transaction. Stops at the first problem and then imports nothing. Values are read with fixed German
// settings: dates "dd.MM.yyyy", times "HH:mm:ss" or "HH:mm", "." thousands and "," decimal separator, an
// optional "€", Booleans "Wahr (True)" and "Falsch (False)"; an empty cell is null. Only fields the address
// table has are accepted.
Result run(TfrmDatenModul& dm, const ImportSpecification& spec, const QList<QStringList>& records);

} // namespace AddressImport
