#pragma once

#include "ProgramRun.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class OperationUi;
class TfrmDatenModul;

// Services of the data module on whole SQLite files: empty copies of the main database (the target of a
// conversion or an export), the converter start, and the restore of the main database from a backup.
class DatabaseFiles {
public:
    DatabaseFiles(TfrmDatenModul& dataModule, OperationUi& ui);

    // The converter program; by default MX9_Converter in the program folder.
    QString converterProgram;

    // Creates the SQLite file TempFileName with an empty copy of the schema: table Data with the working
    // database's user-defined columns and its seven indexes; unless TblDataOnly also Addresses (with its user
    // columns) and the other seven tables with their indexes, Version_MX9 without a row.
    // InDirTemp/InDirBackup first create the settings folder's Temp or Backup folder. A file that another
    // program holds locked is not replaced. Every failure is reported and gives false, leaving no half-made
    // file.
    bool ErstelleLeereDatenbankKopie(const QString& TempFileName, bool InDirTemp, bool InDirBackup,
                                     bool TblDataOnly);

    // The converter's argument vector: settings folder, source file, language number, number of result pairs.
    QStringList converterArguments(const QString& source) const;
    // Runs the converter on a source file; true when it ended with exit code 0. Every other ending is
    // reported.
    bool runConverter(const QString& source);

    // Restore of a current backup (a copy of a database file). The file must be a database of this program;
    // after the user's Yes the database file is kept beside itself (".before-restore") and replaced by the
    // backup in one step. True when replaced (the working connection is then closed and the program is to be
    // restarted); otherwise the working database stays or is again open.
    bool RestoreMXK(const QString& fileName);
    // A legacy backup cannot be restored: says so at once, starts nothing and changes nothing; false.
    bool RestoreMX9(const QString& fileName);

    // Why a file cannot be a database of this program (empty when it can be): an SQLite file that passes its
    // integrity check, holds Data and Version_MX9 with a version this program knows, and has the schema the
    // program makes for that version and nothing more (no trigger, view or foreign table).
    static QString checkDatabaseFile(const QString& fileName);
    // The same for the DVX database file.
    static QString checkDvxDatabaseFile(const QString& fileName);
    // Why a file cannot be an intact SQLite database holding these tables (empty when it can be).
    static QString checkSqliteFile(const QString& fileName, const QStringList& tables);
    // A file's date as the restore question shows it.
    static QString dateTimeText(const QDateTime& dt);
    // Path the database file is kept under before a restore replaces it.
    static QString keptCopyName(const QString& databaseFile);

private:
    bool confirmAndReplace(const QString& backup, const QString& source, const QString& separatorAfterDate);
    bool replaceDatabaseFile(const QString& replacement);
    bool refusedOnServer();

    TfrmDatenModul& m_dm;
    OperationUi& m_ui;
};
