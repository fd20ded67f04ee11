/*
 * Turns the main program's arguments into one conversion. run picks the path by the source's
 * extension; the exchange path unpacks the archive and reads its ImpExp table. copy then opens the
 * prepared SQLite file under a connection name unique to the call, lets a TableConverter extend
 * its column maps and do the work, and keeps the per-table results. The connection is removed on
 * every exit. Errors that end the conversion leave as exceptions; a table that was not copied
 * shows only in the exit code TablesNotCopied and in results().
 */
#include "ConverterRun.h"

#include "DatabaseError.h"
#include "ZlbArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>

// Positions are fixed, and a missing entry is an empty string through QStringList::value. For the
// two numbers a failed toInt leaves ok false: "abc" or "" gives language 1 and 80 pairs, while "
// 120 " is trimmed first and kept as 120.
ConverterArguments ConverterArguments::parse(const QStringList& arguments) {
    ConverterArguments a;
    a.settingsFolder = arguments.value(0);
    a.source = arguments.value(1);
    bool ok = false;
    const int language = arguments.value(2).trimmed().toInt(&ok);
    a.language = ok ? language : 1;
    const int pairs = arguments.value(3).trimmed().toInt(&ok);
    a.resultPairs = ok ? pairs : 80;
    return a;
}

// The dot is searched in the file name only, so a dot in a folder name never counts: "C:/a.b/data"
// gives "" and "x.tar.vjk" gives ".vjk".
QString ConverterArguments::extension() const {
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// The comparison is made in upper case, so ".mx9" and ".Vjk" match as well; any other extension,
// or none, gives None.
ConverterArguments::SourceType ConverterArguments::sourceType() const {
    const QString ext = extension().toUpper();
    if (ext == u".MX9")
        return SourceType::Backup;
    if (ext == u".VJK")
        return SourceType::Exchange;
    return SourceType::None;
}

// cleanPath folds doubled separators, so "C:/settings/" + "/Temp" becomes "C:/settings/Temp".
QString ConverterArguments::tempDataDir() const {
    return QDir::cleanPath(settingsFolder + QStringLiteral("/Temp"));
}

// Only the arguments are owned; the ui and the stream reader are held by reference and must
// outlive the run.
ConversionRun::ConversionRun(ConverterArguments arguments, ConverterUi& ui, const LegacyStreamReader& streams)
    : m_args(std::move(arguments)), m_ui(ui), m_streams(streams) {}

ConversionRun::~ConversionRun() = default;

// The working folder is created before the source type is checked, so it exists even for a refused
// or unknown source.
int ConversionRun::run() {
    const QString dir = m_args.tempDataDir();
    if (!QDir().mkpath(dir))
        throw DatabaseError(QStringLiteral("The working folder %1 cannot be created").arg(dir));
    switch (m_args.sourceType()) {
    case ConverterArguments::SourceType::Backup:
        // Backups are written by the legacy engine's own backup routine, whose layout is not known.
        throw LegacyTableError(
            QStringLiteral("%1: legacy database backups cannot be read (their format is not "
                           "known)")
                .arg(QDir::toNativeSeparators(m_args.source))
                .toStdString());
    case ConverterArguments::SourceType::Exchange:
        return VJKtoMXE(m_args.source, dir);
    case ConverterArguments::SourceType::None:
        break;
    }
    // Reached only for SourceType::None, and no database has been opened.
    return ConverterExit::UnknownFileType;
}

int ConversionRun::copy(const QString& target, const std::function<void(TableConverter&)>& work) {
    // The main program prepares the target; a missing one is never created here.
    if (!QFileInfo(target).isFile())
        throw DatabaseError(QStringLiteral("The target database %1 does not exist").arg(target));
    // A fresh name on each call keeps this connection apart from any other QSqlDatabase
    // connection, including one left from an earlier copy.
    const QString connection =
        QStringLiteral("converter-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int result = ConverterExit::Success;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(target);
        if (!db.open()) {
            const QString error = db.lastError().text().trimmed();
            // The handle is dropped before removeDatabase, because Qt keeps a connection and warns
            // while a QSqlDatabase still refers to it.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw DatabaseError(QStringLiteral("%1: %2").arg(target, error));
        }
        // The extra result pairs and the target's user columns are added to the Data map before
        // work runs, so the Data copy sees them.
        try {
            TableConverter converter(db, m_ui, m_streams);
            converter.addResultPairs(m_args.resultPairs);
            converter.addUserColumns();
            work(converter);
            m_results = converter.results();
            // Success needs every table result to be Copied; a run that recorded no tables at all
            // also gives Success.
            result = converter.allCopied() ? ConverterExit::Success : ConverterExit::TablesNotCopied;
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    // The block has ended, so db is out of scope and nothing refers to the connection any more.
    QSqlDatabase::removeDatabase(connection);
    return result;
}

int ConversionRun::convertTables(const LegacyTableSource& tables, const QString& target) {
    return copy(target, [&](TableConverter& c) { c.CopyDataDBISAMtoSQLite(tables); });
}

int ConversionRun::VJKtoMXE(const QString& source, const QString& tempDir) {
    const QString target = tempDir + QStringLiteral("/MX9_DataExchangeFile.MXE");
    ZlbArchive archive;
    archive.OpenArchive(source);
    // The entries go to a folder of their own, so no entry can replace the target or other files of the
    // working folder; the folder (with the table ImpExp) is removed at the end.
    QTemporaryDir unpacked(tempDir + QStringLiteral("/VJK-XXXXXX"));
    if (!unpacked.isValid())
        throw DatabaseError(QStringLiteral("Error extracting file to %1").arg(tempDir));
    archive.ExtractAll(unpacked.path());
    archive.CloseArchive();
    // The unpacked folder is removed only when unpacked goes out of scope, after copy has
    // returned, so the table files stay readable throughout.
    const LegacyTableFolder tables(unpacked.path());
    MemTable impExp(QStringLiteral("ImpExp"));
    tables.openTable(impExp.name(), impExp);
    return copy(target, [&](TableConverter& c) { c.CopyAndCompressData(impExp); });
}
