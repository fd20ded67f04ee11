/*
 * Works on whole SQLite files for the data module: it builds empty schema copies, checks whether a
 * file can be a database of the program, runs the converter and replaces the working database from
 * a backup. Empty copies take their Data and Addresses definitions from the open connection
 * through TfrmDatenModul and the other tables from SchemaSql, and are built under a temporary name
 * that is renamed into place only when complete. A restore goes through checkDatabaseFile, then
 * the user's Yes, then replaceDatabaseFile, which closes the working connection and hands the file
 * swap to RestoreJournal. Every failure is shown through OperationUi and ends in false.
 */
#include "DatabaseFiles.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "OperationUi.h"
#include "RestoreJournal.h"
#include "SchemaCheck.h"
#include "SchemaSql.h"
#include "SqliteFile.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

namespace {

// Looks the text up under the data module's translation context, so these messages share its
// translations; mainText does the same for the main window's context.
QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}
QString mainText(const char* text) {
    return QCoreApplication::translate("TfrmMain", text);
}

// Line break used in every message built here.
const QString CrLf = QStringLiteral("\r\n");

// The table statements of a full copy other than Data and Addresses, with their indexes.
QStringList otherTableStatements() {
    // Matches the definitions taken elsewhere: CREATE TABLE [Data] or [Addresses], with or without
    // a space before the bracket, and any index on [Data]. Those come from the open connection or
    // SchemaSql's own calls, so they would be made twice without this filter. Statements not
    // starting with CREATE are dropped too, which leaves Version_MX9 without a row.
    static const QRegularExpression ownStatement(
        QStringLiteral("^CREATE (TABLE ?\\[(Data|Addresses)\\]|INDEX .* ON \\[Data\\])"));
    QStringList l;
    for (const QString& sql : SchemaSql::baseStatements())
        if (sql.startsWith(QStringLiteral("CREATE")) && !ownStatement.match(sql).hasMatch())
            l << sql;
    return l;
}

// Removes the side files SQLite keeps under the database's name plus a suffix; a missing one is no
// error, since QFile::remove then just returns false.
void removeJournals(const QString& databaseFile) {
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(databaseFile + QLatin1String(suffix));
}

} // namespace

// The converter is looked for beside the running executable; the public member can be changed
// after construction.
DatabaseFiles::DatabaseFiles(TfrmDatenModul& dataModule, OperationUi& ui)
    : converterProgram(AppFolders::executableFolder() + QStringLiteral("/MX9_Converter")), m_dm(dataModule), m_ui(ui) {
}

bool DatabaseFiles::ErstelleLeereDatenbankKopie(const QString& TempFileName, bool InDirTemp, bool InDirBackup,
                                                bool TblDataOnly) {
    // With both flags the Backup folder is the one made; with neither no folder is made. The
    // folder made does not have to be the one TempFileName lies in.
    if (InDirBackup || InDirTemp) {
        const QString folder =
            m_dm.IniDateiPfad + (InDirBackup ? QStringLiteral("/Backup/") : QStringLiteral("/Temp/"));
        if (!AppFolders::makePrivatePath(folder)) {
            m_ui.showMessage(dmText("Ordner konnte nicht erstellt werden: ") + CrLf + folder);
            return false;
        }
    }
    if (QFileInfo::exists(TempFileName)) {
        // A stale working file goes, unless another program (a converter still running) is using it. Its
        // journals go with it, so they cannot be taken for the new file's.
        if (SqliteFile::isLockedByOther(TempFileName) || !QFile::remove(TempFileName)) {
            m_ui.showMessage(dmText("Fehler! Datei ist blockiert: ") + CrLf + TempFileName);
            return false;
        }
        removeJournals(TempFileName);
    }

    // The tables as the working database has them now, user-defined columns included (the fixed columns only
    // when no database is open).
    const bool open = m_dm.UniConnection1().isOpen();
    QStringList statements;
    // GetCreateTableSQLite can throw DatabaseError; catching it here means nothing is created when
    // a definition cannot be had.
    try {
        statements << (open ? m_dm.GetCreateTableSQLite(QStringLiteral("Data"), {}, {})
                            : SchemaSql::createDataSql());
        statements << SchemaSql::dataIndexSql();
        if (!TblDataOnly) {
            statements << (open ? m_dm.GetCreateTableSQLite(QStringLiteral("Addresses"), {}, {})
                                : SchemaSql::createAddressesSql());
            statements << otherTableStatements();
        }
    } catch (const DatabaseError& e) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf +
                         TfrmDatenModul::errorText(e.className(), e.message()));
        return false;
    }

    // Built under a temporary name beside the target, so that a failure leaves no half-made file.
    const QFileInfo target(TempFileName);
    // The pattern gives a hidden name in the target's folder, e.g. /s/Temp/copy.db becomes
    // /s/Temp/.copy.db.XXXXXX with the Xs replaced, so the final rename stays inside one folder.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                       QStringLiteral(".XXXXXX"));
    // The file outlives this object: SQLite opens it by name below, and the code renames or
    // removes it itself.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        m_ui.showMessage(dmText("Datenbank kann nicht geöffnet werden!") + CrLf + TempFileName);
        return false;
    }
    const QString tmpName = tmp.fileName();
    // Closed so that only the SQLite connection writes to the file.
    tmp.close();
    bool ok = false;
    {
        // The enclosing braces close the SQLite connection before the rename or removal below.
        SqliteFile file(tmpName, SqliteFile::Mode::ReadWrite);
        if (!file.open()) {
            m_ui.showMessage(dmText("Datenbank kann nicht geöffnet werden!") + CrLf + TempFileName);
        } else {
            QSqlQuery q(file.db());
            // All statements run in one transaction; when it cannot begin, ok is false and none of
            // them runs.
            ok = file.db().transaction();
            for (const QString& sql : statements) {
                // After the first failing statement ok stays false, so the rest are skipped and
                // only that one is reported, with the first 30 characters of its SQL.
                if (ok && !q.exec(sql)) {
                    m_ui.showMessage(
                        dmText("Fehler: ") + QStringLiteral(" SQL: ") + sql.left(30) +
                        QStringLiteral("\r\n\r") +
                        exceptionText(QStringLiteral("DatabaseError"), q.lastError().text().trimmed()));
                    ok = false;
                }
            }
            // Commits only when every statement ran.
            ok = ok && file.db().commit();
            // A read of Data returning no rows proves the new file opens and holds the table.
            if (ok && !q.exec(QStringLiteral("SELECT * FROM [Data] WHERE 1=0"))) {
                m_ui.showMessage(dmText("Datenbank kann nicht geöffnet werden!") + CrLf + TempFileName);
                ok = false;
            }
        }
    }
    // QFile::rename does not overwrite an existing file; the old file was removed above, so this
    // fails if a file has appeared under the name since.
    if (ok && !QFile::rename(tmpName, TempFileName)) {
        m_ui.showMessage(dmText("Fehler! Datei ist blockiert: ") + CrLf + TempFileName);
        ok = false;
    }
    // On any failure the temporary file goes, so no half-made file stays.
    if (!ok)
        QFile::remove(tmpName);
    return ok;
}

QStringList DatabaseFiles::converterArguments(const QString& source) const {
    // The settings folder is passed without a trailing separator or doubled slashes, the language
    // as its number, and the count of result pairs fixed at 80.
    return {QDir::cleanPath(m_dm.IniDateiPfad), source, QString::number(m_dm.programLanguage()),
            QStringLiteral("80")};
}

bool DatabaseFiles::runConverter(const QString& source) {
    const ProgramResult r = ProgrammStartenUndWarten(converterProgram, converterArguments(source), m_ui);
    // When the program could not be started, false is returned with no message from here.
    if (!r.started)
        return false;
    if (r.succeeded())
        return true;
    // Exit codes 1 to 3: the converter has told the user what failed and why in its own message (an unknown
    // kind of file, a conversion that could not run, a table that failed or was declined); one error gets one
    // message.
    if (r.exitedNormally && r.exitCode >= 1 && r.exitCode <= 3)
        return false;
    // Any other exit code, or an ending other than a normal exit such as a crash, gets one message
    // here.
    m_ui.showMessage(
        r.exitedNormally
            ? dmText("Die Umwandlung durch MX9_Converter ist fehlgeschlagen (Rückgabewert %1). Es "
                     "wurde nichts übernommen.")
                  .arg(r.exitCode)
            : dmText("MX9_Converter wurde abgebrochen. Es wurde nichts übernommen."));
    return false;
}

QString DatabaseFiles::dateTimeText(const QDateTime& dt) {
    // Day.month.year with 24-hour time and seconds.
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString DatabaseFiles::keptCopyName(const QString& databaseFile) {
    // The kept file has the database's full name plus this suffix, e.g. data.db becomes
    // data.db.before-restore.
    return databaseFile + QStringLiteral(".before-restore");
}

QString DatabaseFiles::checkSqliteFile(const QString& fileName, const QStringList& tables) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    // Every SQLite 3 file begins with this 16-byte header; checking it before SQLite opens the
    // file turns an empty or foreign file into a clear message.
    if (f.read(16) != QByteArray("SQLite format 3\0", 16))
        return dmText("Die Datei ist keine SQLite-Datenbank.");
    // Closed before SQLite opens the same file read-only.
    f.close();
    SqliteFile file(fileName, SqliteFile::Mode::ReadOnly);
    if (!file.open())
        return file.error();
    QSqlQuery q(file.db());
    // Only the first row of quick_check is looked at: anything other than ok is shown as the
    // damage found.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return q.lastError().text().trimmed();
    if (q.value(0).toString() != u"ok")
        return dmText("Die Datei ist beschädigt: ") + q.value(0).toString();
    // Tables are checked in the given order and the first missing one is named.
    for (const QString& table : tables)
        if (!file.hasTable(table))
            return dmText("Die Tabelle %1 fehlt.").arg(table);
    return {};
}

QString DatabaseFiles::checkDatabaseFile(const QString& fileName) {
    const QString problem =
        checkSqliteFile(fileName, {QStringLiteral("Data"), QStringLiteral("Version_MX9")});
    if (!problem.isEmpty())
        return problem;
    SqliteFile file(fileName, SqliteFile::Mode::ReadOnly);
    if (!file.open())
        return file.error();
    QSqlQuery q(file.db());
    if (!q.exec(QStringLiteral("SELECT MajorVersion, MinorVersion FROM Version_MX9")) || !q.next())
        return dmText("Die Datenbank enthält keine Versionsangabe.");
    const int major = q.value(0).toInt();
    const int minor = q.value(1).toInt();
    // Known versions are 0.0, 0.1 and 1.0 up to 1.CurrentMinorVersion; e.g. 0.2, 2.0 and 1.x with
    // x above CurrentMinorVersion are refused.
    const bool known = (major == 0 && (minor == 0 || minor == 1)) ||
                       (major == 1 && minor >= 0 && minor <= SchemaSql::CurrentMinorVersion);
    if (!known)
        return dmText("Die Datenbank hat die Version %1.%2, die dieses Programm nicht kennt.")
            .arg(major)
            .arg(minor);
    // Ends the version query so its statement no longer holds the connection when SchemaCheck runs
    // its own on it.
    q.finish();
    return SchemaCheck::mainDatabase(file.db(), major, minor);
}

// Same order of checks as checkDatabaseFile, without the version test; the schema test is left to
// SchemaCheck.
QString DatabaseFiles::checkDvxDatabaseFile(const QString& fileName) {
    const QString problem = checkSqliteFile(fileName, {QStringLiteral("Meas"), QStringLiteral("Devices")});
    if (!problem.isEmpty())
        return problem;
    SqliteFile file(fileName, SqliteFile::Mode::ReadOnly);
    if (!file.open())
        return file.error();
    return SchemaCheck::dvxDatabase(file.db());
}

bool DatabaseFiles::refusedOnServer() {
    // Only a client-server connection refuses the restore, with a message that it must be run at
    // the server.
    if (!m_dm.DB_is_ClientServer)
        return false;
    m_ui.showMessage(mainText("Wiederherstellung kann nur am Server durchgeführt werden."));
    return true;
}

bool DatabaseFiles::RestoreMXK(const QString& fileName) {
    if (refusedOnServer())
        return false;
    // A current backup is its own source, so its modification date is shown and no text follows
    // the date.
    return confirmAndReplace(fileName, fileName, QString());
}

bool DatabaseFiles::RestoreMX9(const QString& fileName) {
    // The server refusal comes first, before the unsupported-format message.
    if (refusedOnServer())
        return false;
    // The older versions' backups are written by their database engine's own backup routine, whose layout is
    // not known: the converter would refuse them, so the user is told before anything is prepared or run.
    m_ui.showMessage(
        dmText("Datensicherungen älterer Programmversionen (.MX9) können nicht wiederhergestellt "
               "werden: ihr Format ist nicht bekannt. Es wurde nichts geändert.") +
        CrLf + fileName);
    return false;
}

bool DatabaseFiles::confirmAndReplace(const QString& backup, const QString& source,
                                      const QString& separatorAfterDate) {
    // Nothing but a database of this program ever replaces the working database.
    const QString problem = checkDatabaseFile(backup);
    // The check's reason is shown below the refusal, so the user sees why the file was refused.
    if (!problem.isEmpty()) {
        m_ui.showMessage(mainText("Die ausgewählte Datei ist keine Datensicherung der MX9!") + CrLf + CrLf +
                         problem);
        return false;
    }
    // The question shows the source's modification time; when that cannot be read, the current
    // time is shown instead.
    QDateTime date = QFileInfo(source).lastModified();
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    const QString question = mainText("Warnung! Alle bestehenden Daten werden mit der Sicherung vom ") +
                             QStringLiteral(" ") + dateTimeText(date) + separatorAfterDate +
                             mainText(" überschrieben!");
    // No leaves everything as it was: nothing has been closed or changed yet.
    if (!m_ui.askYesNo(question))
        return false;
    return replaceDatabaseFile(backup);
}

bool DatabaseFiles::replaceDatabaseFile(const QString& replacement) {
    // The working connection is closed and marked as not ok before the file is touched, so it is
    // not used while the file is replaced.
    const QString target = m_dm.DatabaseFileName;
    m_dm.CloseMX9_Database();
    m_dm.DBConnection_ok = false;

    // Copied beside the database and then put in its place, the old file kept beside it; a crash on the way
    // is finished or rolled back at the next start.
    QString error;
    const QStringList targets{target};
    // begin, copyToPart and commit each fill error when they fail.
    if (RestoreJournal::begin(m_dm.IniDateiPfad, targets, &error)) {
        // On success the database stays closed, so the program is to be restarted.
        if (RestoreJournal::copyToPart(replacement, target, &error) &&
            RestoreJournal::commit(m_dm.IniDateiPfad, targets, &error))
            return true;
        // Reached only when begin succeeded but the copy or the commit failed.
        RestoreJournal::abandon(m_dm.IniDateiPfad, targets);
    }
    m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
    // The program never goes on with a closed database.
    try {
        // Reopens the working database after a failed replace; if that fails too, its error is
        // shown after the replace error.
        m_dm.OpenMX9_Database(false);
    } catch (const DatabaseError& e) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf +
                         TfrmDatenModul::errorText(e.className(), e.message()));
    }
    return false;
}
