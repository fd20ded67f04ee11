#pragma once

#include "TableConverter.h"

#include <QString>
#include <QStringList>

// The four arguments the main program passes: settings folder, legacy source file, language number and the
// number of result pairs.
struct ConverterArguments {
    enum class SourceType { None, Backup, Exchange };

    QString settingsFolder;
    QString source;
    int language = 1;
    int resultPairs = 80;

    // Arguments after the program name; missing or non-numeric numbers take their defaults.
    static ConverterArguments parse(const QStringList& arguments);
    SourceType sourceType() const;
    // The source's extension as written, with its dot ("" when there is none).
    QString extension() const;
    QString tempDataDir() const;
};

// Exit codes the caller checks: only Success means the target was filled completely.
namespace ConverterExit {
inline constexpr int Success = 0;
inline constexpr int UnknownFileType = 1;
inline constexpr int Failed = 2;
inline constexpr int TablesNotCopied = 3;
} // namespace ConverterExit

// One conversion into the SQLite file that the main program prepared in the working folder. Errors that end
// the whole conversion (unreadable source, archive errors, missing target) leave as exceptions; the outcome
// of each table is in results().
class ConversionRun {
public:
    ConversionRun(ConverterArguments arguments, ConverterUi& ui, const LegacyStreamReader& streams);
    ~ConversionRun();

    // Creates the working folder, converts, and returns Success or TablesNotCopied.
    int run();
    const QList<TableConverter::TableResult>& results() const { return m_results; }

    // Backup path on tables already in a folder (what restoring a backup gives), and the exchange path.
    int convertTables(const LegacyTableSource& tables, const QString& target);
    int VJKtoMXE(const QString& source, const QString& tempDir);

private:
    int copy(const QString& target, const std::function<void(TableConverter&)>& work);

    ConverterArguments m_args;
    ConverterUi& m_ui;
    const LegacyStreamReader& m_streams;
    QList<TableConverter::TableResult> m_results;
};
