#pragma once

#include "DatabaseUi.h"
#include "FieldTypes.h"
#include "ReadoutTables.h"
#include "ServerWaits.h"
#include "VkxMX9Types.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QTranslator;

// The data module: owns the connection to the measurement database (a local SQLite file or a MySQL server),
// creates and migrates its schema, and holds what the rest of the program reads about it. Widget-free:
// messages and questions go through a DatabaseUi.
//
// Table names: the program's code names tables by their component names Daten (Data), Adressen (Addresses),
// Dokumente (Documents), Firma (Company), Testgase (TestGases), VersionMX9 (Version_MX9); Design, DropList
// and Reports are named as their tables (Charts reads table Reports too).
class TfrmDatenModul : public QObject {
    Q_OBJECT
public:
    explicit TfrmDatenModul(DatabaseUi* ui = nullptr, QObject* parent = nullptr);
    ~TfrmDatenModul() override;

    // Start-up: settings folder, SET.INI, language, connection, migration, tables. Call once after
    // construction.
    void DataModuleCreate();
    // Closes the database (called by the destructor).
    void DataModuleDestroy();

    // Connects and checks the tables; true when the working connection is open at the end. Failures of the
    // migration or of the table check close the connection again and leave as DatabaseError. Repair has no
    // effect.
    bool OpenMX9_Database(bool Repair);
    void CloseMX9_Database();
    // Connects the working connection to another existing SQLite file and brings it to the current schema.
    // DatabaseError when it cannot be opened, migrated or lacks a table; the connection is then closed.
    void OpenLocalDatabase(const QString& fileName);

    // Switches the translated texts to language SprachNr (1 Deutsch .. 10 Österreich).
    void SetProgrammlanguage(int SprachNr);
    // The translation files ("<part>_<language>.qm" in the program folder's "translations" folder) of
    // language SprachNr; none for German, the source language, or a number outside 1..10.
    static QStringList translationFiles(int SprachNr);
    int programLanguage() const { return m_language; }

    // Creates a new main database at fileName (schema 1.4, default test gases, captions of the *.CDT files of
    // the program folder). The file is built beside the target and moved into place only when complete; an
    // existing non-empty file is never replaced. A failing statement is reported through the user interface.
    // What a creation ended in its middle leaves beside the target is removed when the program next opens it.
    bool ErstelleNeueDatenbank(const QString& fileName);
    // Raises the working database step by step to the current schema. 2 when a step from 1.1 upward ran,
    // else 1. A version no step knows throws DatabaseError and leaves the database as it is.
    int CheckTabellenVersionen();
    // CREATE TABLE text of "Data" or "Addresses" with their current user-defined columns (see CheckFieldTyp),
    // leaving out ExceptFieldName or renaming it to NewFieldName.
    QString GetCreateTableSQLite(const QString& tableName, const QString& ExceptFieldName,
                                 const QString& NewFieldName) const;
    static bool CheckFieldTyp(const QString& FeldName, const QString& GTyp);

    // Columns of a table of the working connection, in table order (read from the schema each time).
    QList<TableField> tableFields(const QString& tableName) const;
    // SQL table name of a table component name ("Daten" -> "Data"); other names are returned unchanged.
    static QString tableOfComponent(const QString& componentName);
    // The message shown when writing a table failed and its changes were rolled back. A lock that another
    // installation or an interrupted save holds is said in words of its own.
    static QString writeFailedMessage(const QString& table, const QString& className, const QString& message);
    // The text of a failed database operation for the user: a refused lock in words of its own, everything
    // else as the program shows every unhandled error.
    static QString errorText(const QString& className, const QString& message);

    // The working connection and the second SQLite connection used to create and fill other database files.
    QSqlDatabase UniConnection1() const;
    QSqlDatabase UniConnection_ImpExp() const;
    // "SQLite" or "MySQL": the statement variant of the working connection.
    QString providerName() const;

    DatabaseUi* ui() const { return m_ui; }
    void setUi(DatabaseUi* ui) { m_ui = ui; }
    // Shows a message through the user interface.
    void showMessage(const QString& text) const;

    // Compresses the whole input (from position 0) with zlib at the default level and writes it at the
    // output's position.
    static void CompressStream(QIODevice& in, QIODevice& out);
    // Inflates the input from its position to its end into the output (nothing when the input is at its end),
    // then rewinds the output. Corrupt or oversized input throws DatabaseError.
    static void DecompressStream(QIODevice& in, QIODevice& out);

    // Public state read by other parts of the program.
    std::unique_ptr<TVkxGeraete> Geraet;
    QString IniDateiPfad;     // settings folder
    QString IniGridPfad;      // IniDateiPfad + "/Grids"
    QString IniDateiFileName; // IniDateiPfad + "/SET.INI"
    bool DB_is_ClientServer = false;
    QString DatabaseFileName;
    bool DBConnection_ok = false;
    // Set when the database could not be opened at start-up; the program then ends.
    bool TerminateRequested = false;
    // In-memory tables of the last read-out (Messungen, Messdaten0..4) and their blob transfer.
    ReadoutTables Readout;
    QByteArray ReportStream;
    QString MyCodeSkriptStream;

    // State of the server connection after a database operation failed.
    enum class ServerState {
        Connected,   // the connection works: the failure had another cause
        Reconnected, // the connection was lost and has been made again: the read may be repeated
        Away,        // the server cannot be reached
    };
    // For a server database: tries the working connection and, when it was lost, connects again once with the
    // settings it was opened with. A local file is always Connected.
    ServerState checkServer();
    // The message for a server that cannot be reached (or whose connection broke off): what happened and what
    // to do.
    static QString serverUnreachableText();
    // The message for choosing data while the server connection of start-up failed.
    static QString serverConnectionFailedText();

    // Whether the working database was found damaged while it was open; it is then read-only until closed.
    bool isDamaged() const { return m_damaged; }

signals:
    // The working database was found damaged while open: it takes no more writes, the user has been told.
    void databaseDamaged();

private:
    // Checks the just opened SQLite file when it is due (see DatabaseHealth::checkAtOpen); a damaged file is
    // closed, reported with the way out, and DatabaseDamaged thrown.
    void checkOpenedFile();
    // SQLite met damage somewhere: the working database is checked and, when it is the damaged one, made
    // read-only and reported.
    void onDamageReported();
    void reportDamage(const QString& fileName, const QString& problem);
    void copySetIniTemplate();
    bool runCreateStatement(QSqlDatabase& db, const QString& sql);
    void importCaptionFiles(QSqlDatabase& db);
    // A server database is made from the schema script, without the caption rows a new local file gets: the
    // rows it lacks are added, so that its lists show the same captions.
    void addServerCaptionRows();
    // Commits this installation's two-phase saves that a program ending (or a connection breaking off) left
    // prepared on the server, and says once which records were so stored.
    void settleInterruptedSaves();
    void openSQLite();
    void checkTables();
    void migrateAndCheck();
    void readVersion(int& major, int& minor) const;
    void runStep(const QStringList& statements, int major, int minor);

    DatabaseUi* m_ui = nullptr;
    QString m_mainName;   // connection name of UniConnection1
    QString m_impExpName; // connection name of UniConnection_ImpExp
    int m_language = 1;
    ServerWaits::Limits m_serverLimits;
    bool m_damaged = false;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
