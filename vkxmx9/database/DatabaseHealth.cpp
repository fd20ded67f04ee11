/*
 * Detects, reports and recovers from damage to SQLite database files. A log callback installed
 * once by watchSqliteErrors turns every corrupt or not-a-database code SQLite logs into a queued
 * reported signal of the process-wide DamageReports object. A marker file written by beginRun and
 * removed by endRun tells the next start whether the previous run ended without endRun; with the
 * file's size and the set of files marked damaged, this decides what checkAtOpen asks for. check
 * runs quick_check, damageMessage and damageDetails shape its findings for the user, and
 * saveReadable copies whatever rows can still be read into a new file, stepping past damaged
 * pages.
 */
#include "DatabaseHealth.h"

#include "AppFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace DatabaseHealth {

namespace {

QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}

const QString CrLf = QStringLiteral("\r\n");

// Masks an extended result code down to its primary code in the low byte, so e.g.
// SQLITE_CORRUPT_INDEX counts as SQLITE_CORRUPT.
bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's log callback, run on the thread where SQLite met the error; its other arguments are not
// used, and it only calls report, which hands the signal over to the DamageReports object's
// thread.
void sqliteLog(void*, int code, const char*) {
    if (isDamageCode(code))
        DamageReports::instance().report();
}

// Path of the run marker, set by beginRun and cleared by endRun.
QString g_markerFile;
// Whether the marker already existed when beginRun ran.
bool g_previousRunUnclean = false;
// Absolute paths of files marked damaged in this run, looked up by checkAtOpen.
QSet<QString> g_damagedFiles;

// Deleters for the owning pointers below; sqlite3_close_v2 defers the close until any statements
// still open are finalized.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Returns an empty pointer when preparing fails, after finalizing whatever handle the failed call
// left.
Statement prepare(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return {};
    }
    return Statement(s);
}

// Quotes an identifier by doubling inner double quotes, e.g. a"b becomes "a""b".
QByteArray quoted(const QByteArray& name) {
    QByteArray q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString errorOf(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// One row of sqlite_master as read by saveReadable.
struct SchemaItem {
    QByteArray type, name, sql;
};

// Whether reading the table from behind key `after` gets past its first row (or finds there is none) without
// meeting damage.
bool readableAfter(sqlite3_stmt* select, sqlite3_int64 after) {
    // The same statement serves every probe, so it is reset and rebound each time.
    sqlite3_reset(select);
    sqlite3_bind_int64(select, 1, after);
    const int rc = sqlite3_step(select);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The first key behind `last` from which the table reads again, past damaged pages: found by steps that
// double until one gets through, then narrowed back so that no readable row behind the damage is skipped.
// Nullopt when no key gets through.
std::optional<sqlite3_int64> readableAgain(sqlite3_stmt* select, sqlite3_int64 last) {
    constexpr sqlite3_int64 Max = std::numeric_limits<sqlite3_int64>::max();
    // failing is always a key whose read fails (at first the last row read, since reading behind
    // it failed) and good the first key whose read works.
    sqlite3_int64 failing = last;
    sqlite3_int64 step = 1;
    std::optional<sqlite3_int64> good;
    while (!good) {
        // Stops before the probe would overflow; with steps no longer doubling past half the
        // maximum, the search then ends near the top of the key range.
        if (failing > Max - step)
            return std::nullopt;
        const sqlite3_int64 probe = failing + step;
        if (readableAfter(select, probe))
            good = probe;
        else
            failing = probe;
        if (step < Max / 2)
            step *= 2;
    }
    // Bisects until the failing and good keys are adjacent. Example: with last 10 and reads
    // working only behind 20 and above, probes 11, 13 and 17 fail and 25 works; the bisection then
    // tries 21 (works), 19 (fails) and 20 (works), giving 20.
    while (*good - failing > 1) {
        const sqlite3_int64 mid = failing + (*good - failing) / 2;
        if (readableAfter(select, mid))
            good = mid;
        else
            failing = mid;
    }
    return good;
}

// Copies the rows of one table as far as they can be read, in key order; after damaged pages the reading
// goes on behind them. Returns the rows copied; *stopped tells whether rows were lost to damage.
qint64 copyRows(sqlite3* src, sqlite3* dst, const QByteArray& table, bool* stopped) {
    *stopped = false;
    // NOT INDEXED: a damaged index does not cost rows its table still holds.
    Statement select = prepare(src, "SELECT rowid, * FROM " + quoted(table) +
                                        " NOT INDEXED WHERE rowid > ?1 ORDER BY rowid");
    if (!select) {
        *stopped = true;
        return 0;
    }
    // Column 0 is the rowid, read only to know where to resume; the insert gets the remaining
    // columns, one placeholder each.
    const int columns = sqlite3_column_count(select.get()) - 1;
    QByteArray values;
    for (int i = 0; i < columns; ++i)
        values += i == 0 ? "?" : ",?";
    Statement insert = prepare(dst, "INSERT INTO " + quoted(table) + " VALUES (" + values + ")");
    if (!insert) {
        *stopped = true;
        return 0;
    }
    qint64 copied = 0;
    // Starts at the smallest 64-bit key so the first pass reads from the table's start.
    sqlite3_int64 from = std::numeric_limits<sqlite3_int64>::min();
    for (;;) {
        // Each pass restarts the select behind from and runs until the end or the first error.
        sqlite3_reset(select.get());
        sqlite3_bind_int64(select.get(), 1, from);
        int rc = SQLITE_ROW;
        sqlite3_int64 last = from;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            last = sqlite3_column_int64(select.get(), 0);
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i + 1));
            // A failed insert loses only that row; the pass goes on.
            if (sqlite3_step(insert.get()) == SQLITE_DONE)
                ++copied;
            else
                *stopped = true; // a row the copy cannot take
            sqlite3_reset(insert.get());
        }
        // SQLITE_DONE means the table was read to its end.
        if (rc == SQLITE_DONE)
            return copied;
        *stopped = true;
        // Any other code is taken as damage; the search starts behind the last row read, or behind
        // from when the pass read none.
        const std::optional<sqlite3_int64> again = readableAgain(select.get(), last);
        if (!again)
            return copied;
        from = *again;
    }
}

} // namespace

// Created once and never deleted, so a callback during shutdown still finds it; as a QObject it
// belongs to the thread of its first use.
DamageReports& DamageReports::instance() {
    static DamageReports* reports = new DamageReports; // lives as long as the process; SQLite may log late
    return *reports;
}

void DamageReports::report() {
    // exchange sets the flag and returns its old value, so while one report is queued further ones
    // are dropped.
    if (m_pending.exchange(true))
        return;
    // A queued call runs the lambda on the object's thread, so reported is emitted there whichever
    // thread SQLite logged on; the flag is cleared just before, so damage met later reports again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            emit reported();
        },
        Qt::QueuedConnection);
}

bool watchSqliteErrors() {
    // The static runs the installation once per process, and every later call returns that first
    // result. sqlite3_config is refused once SQLite is initialized, so this has to run before any
    // connection is opened.
    static const bool installed = [] {
        DamageReports::instance(); // made on this thread, where the reports are then said
        return sqlite3_config(SQLITE_CONFIG_LOG, &sqliteLog, nullptr) == SQLITE_OK;
    }();
    return installed;
}

QString check(const QSqlDatabase& db) {
    QSqlQuery q(db);
    // Forward-only, since the rows are read once.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return q.lastError().text().trimmed();
    // A row may hold many findings, one a line.
    QStringList findings;
    while (q.next())
        for (const QString& line : q.value(0).toString().split(u'\n', Qt::SkipEmptyParts))
            findings << line.trimmed();
    // Only a single ok finding means no damage.
    if (findings == QStringList{QStringLiteral("ok")})
        return {};
    // When quick_check gave no finding at all, the query's error text is returned.
    if (findings.isEmpty())
        return q.lastError().text().trimmed();
    return findings.join(CrLf);
}

bool isDamage(const QSqlError& error) {
    // The native code is SQLite's numeric result code as text; a missing or non-numeric one is not
    // damage.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && isDamageCode(code);
}

bool checkAtOpen(const QString& fileName) {
    // A check at open is asked for after an unclean end, for files of at most AlwaysCheckedSize
    // bytes, and for files marked damaged in this run, matched by absolute path so different
    // spellings of one path agree.
    return g_previousRunUnclean || QFileInfo(fileName).size() <= AlwaysCheckedSize ||
           g_damagedFiles.contains(QFileInfo(fileName).absoluteFilePath());
}

void markDamaged(const QString& fileName) {
    g_damagedFiles.insert(QFileInfo(fileName).absoluteFilePath());
}

void beginRun(const QString& settingsFolder) {
    // The marker lies in the settings folder; finding it already there means the previous run
    // never reached endRun.
    g_markerFile = QDir(settingsFolder).filePath(QStringLiteral("MX9.running"));
    g_previousRunUnclean = QFileInfo::exists(g_markerFile);
    QFile marker(g_markerFile);
    // Owner read and write only, holding the process id; if it cannot be written, the next start
    // finds no marker unless one was already there.
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        marker.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}

void endRun() {
    // Without beginRun there is no marker to remove.
    if (!g_markerFile.isEmpty())
        QFile::remove(g_markerFile);
    g_markerFile.clear();
}

bool previousRunUnclean() {
    return g_previousRunUnclean;
}

QString damageMessage(const QString& fileName, const QString& problem) {
    // The first findings say enough; a badly damaged file has hundreds, which the details list.
    QStringList findings = problem.split(CrLf);
    // Example: with 250 findings the first ShownFindings stay and one line adds the total of 250.
    if (findings.size() > ShownFindings) {
        const qsizetype all = findings.size();
        findings.resize(ShownFindings);
        findings << dmText("… (%1 Befunde insgesamt, alle in den Details)").arg(all);
    }
    return dmText("Die Datenbank ist beschädigt:") + CrLf + QDir::toNativeSeparators(fileName) + CrLf + CrLf +
           findings.join(CrLf) + CrLf + CrLf +
           dmText("In diese Datei wird nichts mehr geschrieben. Stellen Sie die letzte Datensicherung wieder "
                  "her (Datei > Wiederherstellung) oder speichern Sie eine Kopie der noch lesbaren Daten.");
}

QString damageDetails(const QString& problem) {
    // At least ShownFindings line breaks means more than ShownFindings findings, the same case in
    // which damageMessage cut the list, so details come exactly when the message left findings
    // out.
    return problem.count(CrLf) >= ShownFindings ? problem : QString();
}

QString salvageQuestion() {
    return dmText("Soll eine Kopie der noch lesbaren Daten gespeichert werden?");
}

QString salvageFileName(const QString& settingsFolder, const QString& fileName) {
    const QFileInfo info(fileName);
    // Goes to the Backup folder below the settings folder, named after the complete base name, the
    // current time to the second and the last suffix, e.g. a.b.db gives a.b_<time>.db.
    return QDir(settingsFolder)
        .filePath(QStringLiteral("Backup/") + info.completeBaseName() + QStringLiteral("_") +
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) + u'.' +
                  info.suffix());
}

QString salvageDoneMessage(const QString& target, const QString& report) {
    return dmText("Die noch lesbaren Daten wurden gespeichert in:") + CrLf +
           QDir::toNativeSeparators(target) + CrLf + CrLf + report;
}

QString salvageFailedMessage(const QString& report) {
    return dmText("Es konnte keine Kopie der lesbaren Daten gespeichert werden: ") + CrLf + report;
}

bool saveReadable(const QString& source, const QString& target, QString* report) {
    // Sets the report when one is wanted and makes each early return false.
    const auto fail = [report](const QString& why) {
        if (report)
            *report = why;
        return false;
    };
    // The target's folder is made with owner-only access, because the copy holds the database's
    // data.
    if (!AppFolders::makePrivatePath(QFileInfo(target).absolutePath()))
        return fail(dmText("Ordner konnte nicht erstellt werden: ") + QFileInfo(target).absolutePath());
    sqlite3* raw = nullptr;
    // Opened read-only, so nothing is written into the damaged file.
    const int openRc =
        sqlite3_open_v2(QFile::encodeName(source).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Owned before the result is checked, because a failed open can still hand back a handle that
    // carries the error and must be closed.
    Db src(raw);
    if (openRc != SQLITE_OK)
        return fail(errorOf(src.get()));

    QList<SchemaItem> tables, indexes;
    {
        // Names beginning with sqlite_ are SQLite's own, and rows without sql are its automatic
        // indexes; both are left out.
        Statement schema =
            prepare(src.get(), "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                               "AND type IN ('table', 'index') AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\'");
        if (!schema)
            return fail(errorOf(src.get()));
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
            SchemaItem item{reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 1)),
                            reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 2))};
            (item.type == "table" ? tables : indexes) << item;
        }
        // If reading the schema stops on damage after some tables were found, the salvage goes on
        // with those.
        if (rc != SQLITE_DONE && tables.isEmpty())
            return fail(errorOf(src.get()));
    }

    // Written beside the target and put in place when complete.
    QTemporaryFile part(target + QStringLiteral(".XXXXXX"));
    if (!part.open())
        return fail(target + QStringLiteral(": ") + part.errorString());
    // Closed so that only the SQLite connection writes to it.
    part.close();
    QStringList lines;
    {
        raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(part.fileName()).constData(), &raw,
                                       SQLITE_OPEN_READWRITE, nullptr);
        // The connection closes at the end of the braces, before the rename.
        Db dst(raw);
        // All tables are written in one transaction.
        if (rc != SQLITE_OK || sqlite3_exec(dst.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(errorOf(dst.get()));
        for (const SchemaItem& t : std::as_const(tables)) {
            const QString name = QString::fromUtf8(t.name);
            // Only table definitions run in the new file: they make tables and nothing else.
            if (!t.sql.trimmed().toUpper().startsWith("CREATE TABLE") ||
                sqlite3_exec(dst.get(), t.sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                // A table whose definition is not a plain CREATE TABLE, or whose creation fails,
                // is listed as unreadable and its rows are not copied.
                lines << dmText("%1: nicht lesbar").arg(name);
                continue;
            }
            bool stopped = false;
            // Each table's line gives its saved row count and whether rows were lost.
            const qint64 rows = copyRows(src.get(), dst.get(), t.name, &stopped);
            lines << (stopped ? dmText("%1: %2 Zeilen gespeichert, weitere nicht lesbar")
                              : dmText("%1: %2 Zeilen gespeichert"))
                         .arg(name)
                         .arg(rows);
        }
        // An index that the saved rows break (a key read twice) is left out; the program's own are made
        // again when the copy is opened.
        for (const SchemaItem& i : std::as_const(indexes))
            if (i.sql.trimmed().toUpper().startsWith("CREATE "))
                sqlite3_exec(dst.get(), i.sql.constData(), nullptr, nullptr, nullptr);
        // Nothing is kept unless the whole copy commits.
        if (sqlite3_exec(dst.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(errorOf(dst.get()));
    }
    // Puts the finished part under the target's name; on POSIX an existing target is replaced in
    // the same step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return fail(target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    // The part now lives under the target's name, so the temporary object must not try to remove
    // it.
    part.setAutoRemove(false);
    if (report)
        *report = lines.join(CrLf);
    return true;
}

} // namespace DatabaseHealth
