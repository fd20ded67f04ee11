// Whole-database operations on real files: empty copies checked with sqlite3, exchange files written and read
// back (also into the MariaDB server), restores of current and legacy backups, the converter started as a
// process, and the mail hand-off to a stand-in xdg-email.
#include "DatabaseFiles.h"
#include "ExchangeFiles.h"
#include "OperationUi.h"
#include "RecordCopy.h"
#include "SendMail.h"
#include "UserColumns.h"

#include "tests/ProviderFixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using dbtest::fileBytes;
using dbtest::ProviderFixture;
using dbtest::sqlite3;

namespace {

// Records what the operations show and ask (answers from a queue, No when empty) and the window's enabled
// state.
class FakeOperationUi : public OperationUi {
public:
    // Records the text through base, then runs onMessage, so a test can look at the files on disk
    // at the very moment a message is shown.
    void showMessage(const QString& text) override {
        base.showMessage(text);
        if (onMessage)
            onMessage(text);
    }
    // Empty by default. Tests reset it to nullptr after use, so a later message cannot run a
    // lambda whose captured locals are gone.
    std::function<void(const QString&)> onMessage;
    bool askYesNo(const QString& text) override { return base.askYesNo(text); }
    // Logs every call in order, so a run that disables and later re-enables the window leaves
    // {false, true}. On disabling it also runs whileDisabled, which is how a test acts while an
    // operation blocks with the window off.
    void setMainWindowEnabled(bool enabled) override {
        enabledLog << enabled;
        if (!enabled && whileDisabled)
            whileDisabled();
    }
    // Holds the recorded messages, questions and queued answers. The three references below alias
    // its lists, so tests write ui.messages instead of ui.base.messages.
    dbtest::FakeUi base;
    QStringList& messages = base.messages;
    QStringList& questions = base.questions;
    std::deque<bool>& answers = base.answers;
    // Each call appends one (position, maximum) pair. The number of entries since the last clear
    // is what cancelRequested compares against cancelAfter.
    void showProgress(int position, int maximum) override {
        progress << std::pair{position, maximum};
        if (onProgress)
            onProgress();
    }
    std::function<void()> onProgress;
    // Keeps only the last value set, so after an operation it shows whether cancelling was
    // switched off again.
    void setCancellable(bool on) override { cancellable = on; }
    // The user cancels once the progress has been shown this often (never when negative).
    bool cancelRequested() override {
        // Example: with cancelAfter = 30, the first query made after the 30th progress report
        // returns true, but only while the operation has switched cancelling on.
        return cancellable && cancelAfter >= 0 && progress.size() >= cancelAfter;
    }
    QList<bool> enabledLog;
    std::function<void()> whileDisabled;
    QList<std::pair<int, int>> progress;
    bool cancellable = false;
    // -1 is the default, so the user never cancels unless a test sets a count.
    qsizetype cancelAfter = -1;
};

// ASSERT_TRUE in a void helper leaves only this helper on failure, not the calling test. The QFile
// destructor closes and flushes the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes a shell script and gives it owner read, write and execute rights so it can be started as
// a program. It returns the path so the result can be assigned directly, for example to
// converterProgram.
QString writeScript(const QString& path, const QString& body) {
    writeFile(path, "#!/bin/sh\n" + body.toUtf8());
    QFile f(path);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Arguments a stand-in program wrote, one per line.
QStringList recordedArguments(const QString& file) {
    // One trailing newline is dropped so the split yields no empty last entry, e.g. "a\nb\n" gives
    // {"a", "b"}. An empty file gives a list holding one empty string.
    QString text = QString::fromUtf8(fileBytes(file));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// The running child process of this test whose program name is given, 0 when there is none.
pid_t childProcess(const QString& name) {
    // Walks the numeric entries of /proc, each of which is a process id. Other entries are
    // skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        // A stat line reads "pid (name) state ppid …". The name may itself hold spaces or
        // parentheses, so the last ')' is searched. Skipping ") " leaves the state as field 0 and
        // the parent pid as field 1.
        const QString stat = QString::fromUtf8(fileBytes(QStringLiteral("/proc/%1/stat").arg(pid)));
        const qsizetype close = stat.lastIndexOf(u')');
        const QStringList fields = stat.mid(close + 2).split(u' ');
        // The kernel keeps at most 15 characters of a program name, hence left(15). Only direct
        // children of this process match, so a script that execs its program still counts, because
        // the exec'd program keeps the script's pid.
        if (fields.size() > 1 && fields[1].toInt() == getpid() && stat.contains(u'(' + name.left(15) + u')'))
            return pid;
    }
    return 0;
}

class WholeDatabaseTest : public ProviderFixture {
protected:
    // If the provider fixture skipped or failed fatally, dm may be unusable, so nothing more is
    // built. files is made first because ExchangeFiles takes a reference to it.
    void SetUp() override {
        ProviderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        files = std::make_unique<DatabaseFiles>(*dm, ui);
        exchange = std::make_unique<ExchangeFiles>(*dm, ui, *files);
    }

    // A null blob (the default) is bound as a typed null QByteArray, so the column gets NULL
    // rather than an empty blob. City, type, date and Result1 are fixed, and expected rows below
    // repeat those values.
    void addMeasurement(qint64 key, const QString& name, const QByteArray& blob = {}) {
        sql(QStringLiteral(
                "INSERT INTO Data (IntIncNo, Name, City, Type, StartDateMeas, Result1, MeasuredData0) "
                "VALUES (?, ?, ?, 'KLV', ?, ?, ?)"),
            {key, name, QStringLiteral("Köln"), QDate(2019, 6, 15), 2.5,
             blob.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : blob});
    }
    // The ID column is left to the database. Tests that compare documents therefore order by ID,
    // which follows insertion order.
    void addDocument(qint64 incNo, const QString& description, const QByteArray& bytes) {
        sql(QStringLiteral("INSERT INTO Documents (IncNo, Description, Document) VALUES (?, ?, ?)"),
            {incNo, description, bytes});
    }
    // Joins each row's columns with '|' and the rows with '\n', the same shape the sqlite3 helper
    // prints, so expected strings look alike for both. NULL becomes an empty field and no rows
    // give "".
    QString rows(const QString& query) {
        QSqlQuery q = sql(query);
        QStringList lines;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            lines << values.join(u'|');
        }
        return lines.join(u'\n');
    }

    // Every file the tests make (Temp, Backup, exchange files, scripts) is placed under this
    // folder.
    QString settings() const { return dm->IniDateiPfad; }

    // Declared before files and exchange, which keep references to it. Members are destroyed in
    // reverse order, so both go before ui does.
    FakeOperationUi ui;
    std::unique_ptr<DatabaseFiles> files;
    std::unique_ptr<ExchangeFiles> exchange;
};

// Instantiated for SQLite only. Its tests open the database file directly with sqlite3 or depend
// on file-level behaviour.
class SQLiteFilesTest : public WholeDatabaseTest {};

} // namespace

// User columns added to the working database must reappear in the empty copies: index 0 produces
// an "_all_" prefix, index 1 a "_KLV_" prefix, as the expected names show.
TEST_P(SQLiteFilesTest, EmptyCopiesHoldTheCurrentSchema) {
    UserColumns cols(*dm);
    ASSERT_EQ(cols.addColumn("Data", 0, "Kunde", UserColumns::Text, "30"), "");
    ASSERT_EQ(cols.addColumn("Data", 1, "Zaehler", UserColumns::Integer, ""), "");
    ASSERT_EQ(cols.addColumn("Addresses", 0, "Etage", UserColumns::Text, "10"), "");
    addMeasurement(1, "Meier");

    const QString dataOnly = settings() + "/Temp/Data.MXE";
    // With these flags the copy holds only the Data table, with its seven IDX_DATA indexes and the
    // user columns, and no rows.
    ASSERT_TRUE(files->ErstelleLeereDatenbankKopie(dataOnly, true, false, true))
        << ui.messages.join('\n').toStdString();
    EXPECT_EQ(sqlite3(dataOnly, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1"), "Data");
    EXPECT_EQ(sqlite3(dataOnly, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                                "type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY 1)"),
              "IDX_DATA_DATE,IDX_DATA_MENUNAME,IDX_DATA_NAME,IDX_DATA_PLACE,IDX_DATA_STARTDATEMEAS,"
              "IDX_DATA_STARTTIMEMEAS,IDX_DATA_TYPE");
    // 215 columns means cid 0 to 214, so the two added user columns take the last two positions,
    // 213 and 214.
    EXPECT_EQ(sqlite3(dataOnly, "SELECT count(*) FROM pragma_table_info('Data')"), "215");
    EXPECT_EQ(sqlite3(dataOnly,
                      "SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('Data') "
                      "WHERE cid >= 213"),
              "_all_Kunde VARCHAR(30),_KLV_Zaehler INTEGER");
    EXPECT_EQ(sqlite3(dataOnly, "SELECT count(*) FROM Data"), "0");

    // The full copy, in the Backup folder, replacing a stale file of an earlier run.
    const QString full = settings() + "/Backup/Full.mxk";
    QDir().mkpath(settings() + "/Backup");
    // The live database, rows included, is first copied onto the target. The zero row counts below
    // then prove the old file was replaced rather than written into.
    QFile::copy(dm->DatabaseFileName, full);
    ASSERT_TRUE(files->ErstelleLeereDatenbankKopie(full, false, true, false))
        << ui.messages.join('\n').toStdString();
    EXPECT_EQ(sqlite3(full,
                      "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = "
                      "'table' AND name NOT LIKE 'sqlite_%' ORDER BY 1)"),
              "Addresses,Company,Data,Design,Documents,DropList,Reports,TestGases,Version_MX9");
    // Ten IDX_ indexes in the full copy against seven in the Data-only copy means three belong to
    // other tables.
    EXPECT_EQ(sqlite3(full, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'IDX_%'"),
              "10");
    EXPECT_EQ(sqlite3(full, "SELECT (SELECT count(*) FROM Version_MX9) + (SELECT count(*) FROM Data) + "
                            "(SELECT count(*) FROM TestGases) + (SELECT count(*) FROM Design)"),
              "0");
    // The user column added to Addresses comes after its 13 regular columns.
    EXPECT_EQ(sqlite3(full, "SELECT name FROM pragma_table_info('Addresses') WHERE cid >= 13"), "_all_Etage");
    EXPECT_EQ(sqlite3(full, "SELECT count(*) FROM pragma_table_info('Data')"), "215");
    // A successful copy shows nothing to the user.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
}

TEST_P(SQLiteFilesTest, HeldOpenTargetAndMissingFolderAreRefused) {
    const QString target = settings() + "/Temp/MX9_Backup.mxk";
    // The marker row written next lets the test check afterwards that the refused call left this
    // file untouched.
    ASSERT_TRUE(files->ErstelleLeereDatenbankKopie(target, true, false, false));
    sqlite3(target, "INSERT INTO Version_MX9 VALUES (7, 7)");

    // Another program (a converter still at work) holds the file.
    QProcess holder;
    // The sqlite3 shell reads commands from stdin. BEGIN EXCLUSIVE locks the file, and waiting for
    // the output of SELECT 'held' makes sure the lock is in place before the copy is attempted.
    holder.start("sqlite3", {target});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_FALSE(files->ErstelleLeereDatenbankKopie(target, true, false, false));
    EXPECT_EQ(ui.messages, QStringList{"Fehler! Datei ist blockiert: \r\n" + target});
    // Closing stdin ends the shell without a commit, which releases the lock so the marker can be
    // read back.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_EQ(sqlite3(target, "SELECT MajorVersion FROM Version_MX9"), "7");

    ui.messages.clear();
    // A regular file named like the Backup folder makes the folder impossible to create. The
    // message names the folder with a trailing slash.
    QFile::remove(settings() + "/Backup");
    QFile blocker(settings() + "/Backup");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(files->ErstelleLeereDatenbankKopie(settings() + "/Backup/x.mxk", false, true, false));
    EXPECT_EQ(ui.messages,
              QStringList{"Ordner konnte nicht erstellt werden: \r\n" + settings() + "/Backup/"});
}

TEST_P(WholeDatabaseTest, ExchangeRoundTripGivesNewKeysAndKeepsDocuments) {
    // The length is given explicitly because the bytes contain zeros, which would otherwise end
    // the constructor's input early.
    const QByteArray blob("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    addMeasurement(7, "Meier", blob);
    addMeasurement(3, "Adler");
    addMeasurement(9, "Zander");
    // Key 4 and its document are left out of the export below, which shows that only the listed
    // keys are written.
    addMeasurement(4, "Nicht gewählt");
    addDocument(7, "Foto", QByteArray("\x00\x01jpeg", 6));
    addDocument(9, "Plan", "pdf");
    addDocument(9, "Notiz", "txt");
    addDocument(4, "Fremd", "x");

    // The name holds a space and a non-ASCII letter.
    const QString file = settings() + "/Kunde Ä.MXE";
    // The end names the file written, once it has its name.
    QStringList filesAtMessage;
    ui.onMessage = [&](const QString&) {
        // The listing includes hidden files and any name that merely starts with the pattern, so a
        // leftover temporary or journal file beside the export would show up here.
        filesAtMessage = QDir(settings()).entryList({"*.MXE*", ".*.MXE*"}, QDir::Files | QDir::Hidden);
    };
    // Keys are written in the order given, 7, 3, 9, and renumbered 1, 2, 3 in that order. Each
    // document follows its measurement, so the document of 9 gets IncNo 3.
    ASSERT_TRUE(exchange->ExportiereMessungen(file, {7, 3, 9}, false))
        << ui.messages.join('\n').toStdString();
    ui.onMessage = nullptr;
    EXPECT_EQ(ui.messages, QStringList{"Datei geschrieben:\n" + file});
    EXPECT_EQ(filesAtMessage, QStringList{"Kunde Ä.MXE"});
    EXPECT_EQ(sqlite3(file,
                      "SELECT IntIncNo, Name, City, Type, StartDateMeas, Result1, hex(MeasuredData0) FROM "
                      "Data ORDER BY IntIncNo"),
              "1|Meier|Köln|KLV|2019-06-15|2.5|789C030000000001\n2|Adler|Köln|KLV|2019-06-15|2.5|\n"
              "3|Zander|Köln|KLV|2019-06-15|2.5|");
    EXPECT_EQ(sqlite3(file, "SELECT IncNo, Description, hex(Document) FROM Documents ORDER BY ID"),
              "1|Foto|00016A706567\n3|Plan|706466\n3|Notiz|747874");

    // Into a database whose largest key is 120, entered out of order.
    sql("DELETE FROM Documents");
    sql("DELETE FROM Data");
    // Keys 120, 5 and 64 are entered out of order. The import must continue after the largest key
    // (120), not after the last one inserted (64).
    addMeasurement(120, "Hoch");
    addMeasurement(5, "Klein");
    addMeasurement(64, "Mitte");
    addDocument(5, "Alt", "a");
    ui.messages.clear();
    ASSERT_TRUE(exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile))
        << ui.messages.join('\n').toStdString();
    EXPECT_EQ(ui.messages, QStringList{"Fertig!"});
    // The file's rows 1, 2, 3 arrive as 121, 122, 123 in the file's order. Only Meier carries
    // measured data; the others stay NULL.
    EXPECT_EQ(
        rows("SELECT IntIncNo, Name, City, StartDateMeas, MeasuredData0 IS NULL FROM Data WHERE IntIncNo > "
             "120 ORDER BY IntIncNo"),
        "121|Meier|Köln|2019-06-15|0\n122|Adler|Köln|2019-06-15|1\n123|Zander|Köln|2019-06-15|1");
    // The binary data arrives byte for byte.
    EXPECT_EQ(scalar("SELECT MeasuredData0 FROM Data WHERE IntIncNo = 121").toByteArray(), blob);
    // Documents follow the renumbering: file key 1 becomes 121 and 3 becomes 123, while the
    // existing document of key 5 is untouched.
    EXPECT_EQ(rows("SELECT IncNo, Description FROM Documents ORDER BY ID"),
              "5|Alt\n121|Foto\n123|Plan\n123|Notiz");
    // Each imported document receives an ID of its own, none clashing with the existing one.
    EXPECT_EQ(scalar("SELECT count(DISTINCT ID) FROM Documents").toInt(), 4);

    // Imported twice, the measurements are there twice: without serial numbers nothing tells them as stored
    // already, so nothing is asked.
    ASSERT_TRUE(exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile));
    EXPECT_EQ(ui.questions, QStringList());
    // The second import continues after 123, giving 124 to 126.
    EXPECT_EQ(rows("SELECT Name FROM Data WHERE IntIncNo > 123 ORDER BY IntIncNo"), "Meier\nAdler\nZander");
}

// Another installation saves measurements on the same server while this one imports an exchange file: every
// row gets a key of its own from the server, none is refused.
TEST_P(WholeDatabaseTest, ImportBesideAnotherInstallationsSaveGetsDistinctKeys) {
    // With SQLite there is no second installation on a shared server to compete with.
    if (!isMySql())
        GTEST_SKIP() << "keys given by the server";
    addMeasurement(1, "Erste");
    addMeasurement(2, "Zweite");
    addMeasurement(3, "Dritte");
    const QString file = settings() + "/drei.MXE";
    ASSERT_TRUE(exchange->ExportiereMessungen(file, {1, 2, 3}, false)) << ui.messages.join('\n').toStdString();
    dbtest::FakeUi otherUi;
    // A second data module with its own connection to the same server plays the other
    // installation.
    TfrmDatenModul other(&otherUi);
    other.DataModuleCreate();
    ASSERT_TRUE(other.DBConnection_ok) << otherUi.messages.join('\n').toStdString();
    QList<QVariant> otherKeys;
    // Each progress report of the import inserts one row through the other connection, so the two
    // writers interleave. Three reports give three foreign rows, as the size check below expects.
    ui.onProgress = [&] {
        SqlRow row = newMeasurementRow(other);
        row.setValue(u"Name", QStringLiteral("Nebenan %1").arg(otherKeys.size() + 1));
        otherKeys << row.insert();
    };
    ui.messages.clear();
    ASSERT_TRUE(exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile))
        << ui.messages.join('\n').toStdString();
    ui.onProgress = nullptr;
    EXPECT_EQ(ui.messages, QStringList{"Fertig!"});
    EXPECT_EQ(otherKeys.size(), 3);
    // 3 original, 3 imported and 3 foreign rows make 9, all with distinct keys.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Data").toInt(), 9);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT IntIncNo) FROM Data").toInt(), 9);
    EXPECT_EQ(rows("SELECT Name, COUNT(*) FROM Data GROUP BY Name ORDER BY Name"),
              "Dritte|2\nErste|2\nNebenan 1|1\nNebenan 2|1\nNebenan 3|1\nZweite|2");
}

TEST_P(WholeDatabaseTest, FailedImportsChangeNothing) {
    addMeasurement(120, "Hoch");
    addDocument(120, "Alt", "a");
    const QString good = settings() + "/good.MXE";
    addMeasurement(1, "Eins");
    addMeasurement(2, "Bruch");
    addDocument(1, "Doc", "d");
    ASSERT_TRUE(exchange->ExportiereMessungen(good, {1, 2}, false));
    // Only key 120 and its document remain. The snapshot taken next is what every failed import
    // must leave behind.
    sql("DELETE FROM Data WHERE IntIncNo < 100");
    sql("DELETE FROM Documents WHERE IncNo < 100");
    const QString before = rows("SELECT IntIncNo, Name FROM Data ORDER BY 1") + "/" +
                           rows("SELECT ID, IncNo FROM Documents ORDER BY 1");

    // The second row is refused by the database: the first one must not stay either.
    if (isMySql())
        sql("CREATE TRIGGER refuse BEFORE INSERT ON Data FOR EACH ROW BEGIN IF NEW.Name = 'Bruch' THEN "
            "SIGNAL "
            "SQLSTATE '45000' SET MESSAGE_TEXT = 'row refused'; END IF; END");
    else
        sql("CREATE TRIGGER refuse BEFORE INSERT ON Data WHEN new.Name = 'Bruch' BEGIN SELECT RAISE(ABORT, "
            "'row "
            "refused'); END");

    const QString noData = settings() + "/other.MXE";
    // A valid SQLite file that has no Data table.
    sqlite3(noData, "CREATE TABLE Other (a)");
    const QString text = settings() + "/text.MXE";
    writeFile(text, "no database");
    const QString empty = settings() + "/empty.MXE";
    // A file of the exchange shape that holds no measurements, so importing it transfers none.
    ASSERT_TRUE(files->ErstelleLeereDatenbankKopie(empty, false, false, true));

    // Beginning of the message for every file that cannot be opened as an exchange database,
    // whatever the reason.
    const QString txt001 = "Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: \r\n";
    struct Case {
        const char* what;
        QString file;
        int filter;
        QString messageStart;
    };
    // Each case gives a file, the filter it is imported with, and how the single expected message
    // must begin.
    const Case cases[] = {
        {"injected failure", good, ExchangeFiles::ExchangeFile,
         "Fehler beim Beschreiben der MX9-Tabelle: \r\nData\r\n"},
        {"no Data table", noData, ExchangeFiles::ExchangeFile, txt001 + noData},
        {"no database", text, ExchangeFiles::ExchangeFile, txt001 + text},
        {"missing file", settings() + "/none.MXE", ExchangeFiles::ExchangeFile,
         txt001 + settings() + "/none.MXE"},
        {"exchange archive chosen as exchange file", settings() + "/none.VJK", ExchangeFiles::ExchangeFile,
         txt001 + settings() + "/none.VJK"},
        {"empty file", empty, ExchangeFiles::ExchangeFile, "Es wurden keine Messungen übertragen."},
        {"legacy format", good, ExchangeFiles::QV3, "Datenformat wird nicht mehr unterstützt!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        // Every case must fail with exactly one message and leave the data and documents exactly
        // as in the snapshot.
        EXPECT_FALSE(exchange->ImportiereMessungen(c.file, c.filter));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].startsWith(c.messageStart)) << ui.messages[0].toStdString();
        EXPECT_EQ(rows("SELECT IntIncNo, Name FROM Data ORDER BY 1") + "/" +
                      rows("SELECT ID, IncNo FROM Documents ORDER BY 1"),
                  before);
    }
    // After the loop only the last case's message is left, and a failed import never reports
    // completion.
    EXPECT_TRUE(ui.messages.isEmpty() || !ui.messages.contains("Fertig!"));
    // Trying the missing file must not create it as a side effect of opening.
    EXPECT_FALSE(QFile::exists(settings() + "/none.MXE"));
}

TEST_P(SQLiteFilesTest, HostileExchangeFilesAreRefusedWhole) {
    addMeasurement(120, "Hoch");
    addDocument(120, "Alt", "a");
    const QString good = settings() + "/good.MXE";
    addMeasurement(1, "Eins");
    addMeasurement(2, "Zwei");
    addDocument(1, "Doc", "d");
    ASSERT_TRUE(exchange->ExportiereMessungen(good, {1, 2}, false));
    sql("DELETE FROM Data WHERE IntIncNo < 100");
    sql("DELETE FROM Documents WHERE IncNo < 100");
    // Reads the live file directly with sqlite3, independent of the program's connection. It
    // returns row counts, the names and the integrity check, e.g. "1/1/Hoch ok".
    const auto state = [&] {
        return sqlite3(dm->DatabaseFileName, "SELECT (SELECT count(*) FROM Data) || '/' || (SELECT count(*) FROM "
                                             "Documents) || '/' || (SELECT group_concat(Name) FROM Data)") +
               " " + sqlite3(dm->DatabaseFileName, "PRAGMA integrity_check");
    };
    const QString before = state();
    EXPECT_EQ(before, "1/1/Hoch ok");

    const struct {
        const char* what;
        const char* sql;
        const char* message;
    } cases[] = {
        {"key twice",
         "CREATE TABLE Copy AS SELECT * FROM Data; DROP TABLE Data; ALTER TABLE Copy RENAME TO Data; UPDATE Data "
         "SET IntIncNo = 1", "Die Datei enthält die Messung 1 mehrfach. Es wurde nichts eingelesen."},
        {"long name", "UPDATE Data SET Name = printf('%.1000000c', 'N') WHERE IntIncNo = 2",
         "Datensatz 2, Spalte Name: \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN… (1000000 Zeichen)\" ist länger als 50 "
         "Zeichen."},
        {"not a date", "UPDATE Data SET StartDateMeas = 'not a date' WHERE IntIncNo = 2",
         "Datensatz 2, Spalte StartDateMeas: \"not a date\" ist kein Datum (JJJJ-MM-TT)."},
        {"text for a number", "UPDATE Data SET Result1 = 'viel' WHERE IntIncNo = 2",
         "Datensatz 2, Spalte Result1: \"viel\" ist keine Zahl."},
        {"blob for a number", "UPDATE Data SET Result1 = x'00ff' WHERE IntIncNo = 2",
         "Datensatz 2, Spalte Result1: Binärdaten, 2 Bytes ist keine Zahl."},
        {"document description too long", "UPDATE Documents SET Description = printf('%.300c', 'D')",
         "Datensatz 1, Spalte Description:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = settings() + "/bad.MXE";
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(good, file));
        // Each case alters a fresh copy of the good file, so only one fault is present at a time.
        sqlite3(file, QString::fromUtf8(c.sql));
        ui.messages.clear();
        // Row 1 is valid in every case, yet nothing may be imported: the whole file is refused.
        EXPECT_FALSE(exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile));
        ASSERT_EQ(ui.messages.size(), 1);
        const QString expected = QString::fromUtf8(c.message);
        // Messages about a value that does not fit its column share a common lead and trailer, so
        // only their middle is compared by prefix. The other messages are compared whole.
        if (expected.startsWith("Datensatz"))
            EXPECT_TRUE(ui.messages[0].startsWith("Die Datei enthält einen Wert, der nicht in seine Spalte passt:\r\n" +
                                                  expected) &&
                        ui.messages[0].endsWith("\r\nEs wurde nichts eingelesen."))
                << ui.messages[0].toStdString();
        else
            EXPECT_EQ(ui.messages[0], expected);
        EXPECT_EQ(state(), before);
    }
    // The good file still comes in whole, each row once.
    ui.messages.clear();
    ASSERT_TRUE(exchange->ImportiereMessungen(good, ExchangeFiles::ExchangeFile));
    // Keys continue right after 120, so none of the refused attempts left a row behind.
    EXPECT_EQ(rows("SELECT IntIncNo, Name FROM Data ORDER BY 1"), "120|Hoch\n121|Eins\n122|Zwei");
}

TEST_P(SQLiteFilesTest, ExchangeValuesArriveAsTheFileHoldsThem) {
    // A column with a default: a null of the file must stay null.
    sql("ALTER TABLE Data ADD COLUMN Level INTEGER DEFAULT 7");
    addMeasurement(1, "Eins");
    addMeasurement(2, "Zwei");
    addMeasurement(3, "Drei");
    addDocument(2, "Doc", "d");
    const QString file = settings() + "/values.MXE";
    ASSERT_TRUE(exchange->ExportiereMessungen(file, {1, 2, 3}, false))
        << ui.messages.join('\n').toStdString();
    sql("DELETE FROM Documents");
    sql("DELETE FROM Data");
    // Rows with different sets of values; texts standing for numbers and times, malformed UTF-8, empty binary
    // data, a real that is a whole number in an integer column.
    sqlite3(file, "ALTER TABLE Data ADD COLUMN Level INTEGER DEFAULT 7; UPDATE Data SET Level = NULL WHERE "
                  "IntIncNo = 1; "
                  "UPDATE Data SET Level = 3, HouseNo = ' 12 ', Name = CAST(x'4dff' AS TEXT), "
                  "MeasuredData1 = x'', MeasuredData2 = x'0001', StartTimeMeas = '08:15', "
                  "SerNoMeas = 4.0, City = 'Ölper Straße' WHERE IntIncNo = 2; "
                  "UPDATE Data SET Result1 = '2.75', StartDateMeas = ' 2020-02-29 ' WHERE IntIncNo = 3");
    ui.messages.clear();
    ASSERT_TRUE(exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile))
        << ui.messages.join('\n').toStdString();
    EXPECT_EQ(ui.messages, QStringList{"Fertig!"});
    // quote() tells NULL, numbers and text apart: 2.5 is a number while '2019-06-15' is text. Name
    // is compared in hex so the malformed text is checked byte for byte. The padded date is kept
    // exactly as the file holds it.
    EXPECT_EQ(sqlite3(dm->DatabaseFileName,
                      "SELECT IntIncNo, quote(Level), quote(HouseNo), hex(Name), "
                      "quote(MeasuredData1), quote(MeasuredData2), StartTimeMeas, quote(SerNoMeas), City, "
                      "quote(Result1), quote(StartDateMeas) FROM Data ORDER BY 1"),
              "1|NULL|NULL|45696E73|NULL|NULL||NULL|Köln|2.5|'2019-06-15'\n"
              "2|3|12|4DEFBFBD|X''|X'0001'|08:15|4|Ölper Straße|2.5|'2019-06-15'\n"
              "3|7|NULL|44726569|NULL|NULL||NULL|Köln|2.75|' 2020-02-29 '");
    EXPECT_EQ(sqlite3(dm->DatabaseFileName, "SELECT IncNo, Description FROM Documents"), "2|Doc");
}

TEST_P(SQLiteFilesTest, ExportOntoAFullDiskKeepsTheOldFileAndSaysWhy) {
    addMeasurement(1, "Alt");
    const QString file = settings() + "/full.MXE";
    ASSERT_TRUE(exchange->ExportiereMessungen(file, {1}, false));
    // The mail case then also has an older file that must survive the failed export.
    ASSERT_TRUE(QFile::copy(file, exchange->mailFileName()));
    const QByteArray old = fileBytes(file);
    const QByteArray oldMail = fileBytes(exchange->mailFileName());
    // Measurements whose measured data does not fit in what the disk has left.
    for (qint64 key = 2; key <= 4; ++key)
        addMeasurement(key, "Neu", QByteArray(300000, char('a' + key)));

    struct Case {
        bool byMail;
        QString target;
        QByteArray before;
    };
    for (const Case& c : {Case{false, file, old}, Case{true, exchange->mailFileName(), oldMail}}) {
        ui.messages.clear();
        // Enough Yes answers for the questions this export may ask, such as overwriting the
        // existing file.
        ui.answers = {true, true};
        // The disk is full once the files of this process reach 400 kB.
        const bool written = dbtest::withFileSizeLimit(
            400000, [&] { return exchange->ExportiereMessungen(file, {1, 2, 3, 4}, c.byMail); });

        EXPECT_FALSE(written);
        EXPECT_EQ(fileBytes(c.target), c.before) << "the old file is kept whole";
        EXPECT_EQ(sqlite3(c.target, "SELECT group_concat(Name) FROM Data"), "Alt");
        // Nothing else is left beside it: no journal, no half-made file.
        const QFileInfo target(c.target);
        // Only the target itself may match, hidden names included, so no journal or partly written
        // file is left beside it.
        EXPECT_EQ(QDir(target.path())
                      .entryList({target.fileName() + "*", "." + target.fileName() + "*"},
                                 QDir::Files | QDir::Hidden),
                  QStringList{target.fileName()});
        // The message names what failed, and that nothing was changed.
        ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join("\n").toStdString();
        EXPECT_TRUE(ui.messages[0].contains(QString::fromUtf8("Änderungen wurden rückgängig gemacht.")))
            << ui.messages[0].toStdString();
        // SQLite's words for a write the disk refused.
        EXPECT_TRUE(ui.messages[0].contains("disk")) << ui.messages[0].toStdString();
    }
}

TEST_P(WholeDatabaseTest, CancelledTransferKeepsNothing) {
    // Sixty measurements, each with a 100-byte blob, give the transfer enough steps to be
    // cancelled midway.
    for (qint64 key = 1; key <= 60; ++key)
        addMeasurement(key, QStringLiteral("M%1").arg(key), QByteArray(100, char(key)));
    const QString file = settings() + "/cancel.MXE";
    ASSERT_TRUE(exchange->ExportiereMessungen(file, {1, 2, 3}, false));
    const QByteArray exported = fileBytes(file);
    const QString before = rows("SELECT count(*), sum(IntIncNo) FROM Data");

    // An export cancelled half way keeps the file as it was.
    QList<qint64> keys;
    for (qint64 key = 1; key <= 60; ++key)
        keys << key;
    // Yes to overwriting, since the file already exists from the export above.
    ui.answers = {true};
    ui.messages.clear();
    ui.cancelAfter = 30;
    EXPECT_FALSE(exchange->ExportiereMessungen(file, keys, false));
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf8("Abgebrochen. Es wurde nichts übertragen.")});
    EXPECT_EQ(fileBytes(file), exported);
    // Exactly 30 reports show that the export stopped at the first check after the 30th report.
    EXPECT_EQ(ui.progress.size(), 30) << "cancelled at once";

    // So does an import: the working database takes none of the file's rows.
    ui.cancelAfter = -1;
    ui.answers = {true};
    // A complete 60-row export gives the import below something to cancel.
    ASSERT_TRUE(exchange->ExportiereMessungen(file, keys, false)) << ui.messages.join("\n").toStdString();
    ui.messages.clear();
    ui.progress.clear();
    ui.cancelAfter = 45;
    ui.answers = {true}; // store them again
    EXPECT_FALSE(exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile));
    EXPECT_TRUE(ui.messages.contains(QString::fromUtf8("Abgebrochen. Es wurde nichts übertragen.")))
        << ui.messages.join("\n").toStdString();
    // An unchanged count and key sum show that none of the 60 rows was kept.
    EXPECT_EQ(rows("SELECT count(*), sum(IntIncNo) FROM Data"), before);
    EXPECT_FALSE(ui.cancellable) << "only while the transfer runs";
}

TEST_P(SQLiteFilesTest, ExportQuestionsAndMail) {
    addMeasurement(1, "Eins");
    const QString file = settings() + "/x.MXE";
    // The existing file triggers the overwrite question. With no answers queued, the answer is No.
    writeFile(file, "keep");
    // Declined overwrite, then a cancelled warning about user-defined columns: nothing is written.
    EXPECT_FALSE(exchange->ExportiereMessungen(file, {1}, false));
    EXPECT_EQ(ui.questions,
              QStringList{"Exportdatei ist bereits vorhanden!\rSoll die Datei überschrieben werden?"});
    UserColumns cols(*dm);
    ASSERT_EQ(cols.addColumn("Data", 1, "Zaehler", UserColumns::Integer, ""), "");
    // With a user column and this device type, the export asks a second question after the
    // overwrite one. Answering No to that question stops it before writing.
    dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_KLV;
    ui.answers = {true, false};
    EXPECT_FALSE(exchange->ExportiereMessungen(file, {1}, false));
    EXPECT_EQ(ui.questions.last(),
              "Achtung! Beim Importieren der Daten kann es aufgrund der benutzerdefinierten Felder zu "
              "Datenverlusten kommen.");
    EXPECT_EQ(fileBytes(file), "keep");

    // By mail: the fixed file, replaced without a question, handed to the desktop's mail program.
    const QString bin = settings() + "/bin";
    QDir().mkpath(bin);
    const QString record = settings() + "/mail-args";
    // The script writes one argument per line to a temporary file and then renames it, so the
    // record appears complete at once for the polling below.
    writeScript(bin + "/xdg-email", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                        ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    const QByteArray oldPath = qgetenv("PATH");
    // The script's folder is put first in PATH so xdg-email is found there. PATH is restored right
    // after the call.
    qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
    QFile::copy(file, exchange->mailFileName());
    ui.questions.clear();
    ui.answers = {true};
    // One second earlier, with the milliseconds cut later, because the subject carries whole
    // seconds only.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // An empty file name with mail chosen writes to mailFileName, which is replaced without the
    // overwrite question.
    EXPECT_TRUE(exchange->ExportiereMessungen({}, {1}, true));
    qputenv("PATH", oldPath);
    EXPECT_EQ(ui.questions.size(), 1); // only the user-column warning
    QElapsedTimer wait;
    wait.start();
    // The export may return before the mail program has written its record, so the test waits up
    // to 10 s for it to appear.
    while (!QFile::exists(record) && wait.elapsed() < 10000)
        QThread::msleep(20);
    const QStringList args = recordedArguments(record);
    ASSERT_EQ(args.size(), 5) << args.join(' ').toStdString();
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    // "MX9 Mail " is 9 characters long, so the rest of the subject is the timestamp.
    const QDateTime sent = QDateTime::fromString(args[2].mid(9), "dd.MM.yyyy HH:mm:ss");
    EXPECT_TRUE(args[2].startsWith("MX9 Mail ") && sent >= before.addMSecs(-before.time().msec()) &&
                sent <= QDateTime::currentDateTime())
        << args[2].toStdString();
    EXPECT_EQ(args.mid(3), (QStringList{"--attach", exchange->mailFileName()}));
    // The mail file, seeded above with "keep", now holds the exported measurement.
    EXPECT_EQ(sqlite3(exchange->mailFileName(), "SELECT IntIncNo || Name FROM Data"), "1Eins");
}

TEST(SendMail, RecipientsAndAttachments) {
    TMAPIMail mail;
    mail.Recipients = {"cc:Buero", "Bcc:Archiv", "ccBuero", "kunde@example.org", "-x"};
    mail.Attachments = {"/tmp/a b.MXE", "/tmp/c.MXE"};
    mail.Subject = "S";
    // As expected here, "cc:" and "Bcc:" prefixes become --cc and --bcc options. "ccBuero" without
    // a colon stays a plain recipient, "-x" is left out, and plain recipients come last, after the
    // attachments.
    EXPECT_EQ(mail.xdgEmailArguments(),
              (QStringList{"--utf8", "--cc", "Buero", "--bcc", "Archiv", "--subject", "S", "--attach",
                           "/tmp/a b.MXE", "--attach", "/tmp/c.MXE", "ccBuero", "kunde@example.org"}));
}

TEST_P(SQLiteFilesTest, RestoreOfACurrentBackup) {
    addMeasurement(1, "Gesichert");
    const QString backup = settings() + "/Backup/Stand.mxk";
    QDir().mkpath(settings() + "/Backup");
    // VACUUM INTO writes a copy of the live file holding only "Gesichert". The row added later
    // must be gone after the restore.
    sqlite3(dm->DatabaseFileName, "VACUUM INTO '" + backup + "'");
    // A fixed modification time makes the date in the confirmation question predictable.
    const QDateTime stamp(QDate(2024, 3, 9), QTime(7, 5, 3));
    {
        QFile b(backup);
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        ASSERT_TRUE(b.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    addMeasurement(2, "Neu");

    // Not databases of this program: refused before anything is asked.
    const QString other = settings() + "/other.mxk";
    sqlite3(other, "CREATE TABLE Data (IntIncNo INTEGER)");
    const QString future = settings() + "/future.mxk";
    QFile::copy(backup, future);
    // A version number the program does not accept.
    sqlite3(future, "UPDATE Version_MX9 SET MajorVersion = 2");
    const QString text = settings() + "/text.mxk";
    writeFile(text, QByteArray(200, 'x'));
    // The program's schema and more or less: a trigger that empties Data at the next insert, a missing table.
    const QString trigger = settings() + "/trigger.mxk";
    QFile::copy(backup, trigger);
    sqlite3(trigger, "CREATE TRIGGER wipe AFTER INSERT ON Data BEGIN DELETE FROM Data; END");
    const QString lacking = settings() + "/lacking.mxk";
    QFile::copy(backup, lacking);
    sqlite3(lacking, "DROP TABLE TestGases");
    // Each of these files is refused with one message before any question is asked.
    for (const QString& bad : {other, future, text, trigger, lacking}) {
        SCOPED_TRACE(bad.toStdString());
        ui.messages.clear();
        EXPECT_FALSE(files->RestoreMXK(bad));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(
            ui.messages[0].startsWith("Die ausgewählte Datei ist keine Datensicherung der MX9!\r\n\r\n"));
    }
    EXPECT_TRUE(ui.questions.isEmpty());

    // Declined: the database stays open and unchanged.
    EXPECT_FALSE(files->RestoreMXK(backup));
    EXPECT_EQ(ui.questions,
              QStringList{"Warnung! Alle bestehenden Daten werden mit der Sicherung vom  09.03.2024 "
                          "07:05:03 überschrieben!"});
    EXPECT_TRUE(dm->DBConnection_ok);
    EXPECT_EQ(rows("SELECT Name FROM Data ORDER BY IntIncNo"), "Gesichert\nNeu");

    ui.answers = {true};
    EXPECT_TRUE(files->RestoreMXK(backup));
    // After the restore the connection is closed and the file holds the backup. The previous
    // database is kept under keptCopyName with both rows.
    EXPECT_FALSE(dm->UniConnection1().isOpen());
    EXPECT_EQ(sqlite3(dm->DatabaseFileName, "SELECT group_concat(Name) FROM Data"), "Gesichert");
    EXPECT_EQ(
        sqlite3(DatabaseFiles::keptCopyName(dm->DatabaseFileName), "SELECT group_concat(Name) FROM Data"),
        "Gesichert,Neu");
    // No rollback journal is left beside the restored file.
    EXPECT_FALSE(QFile::exists(dm->DatabaseFileName + "-journal"));
    EXPECT_TRUE(dm->OpenMX9_Database(false));
}

// A legacy backup cannot be converted: the user is told at once, no converter is started, nothing is
// prepared in the Temp folder and the database stays as it was.
TEST_P(SQLiteFilesTest, LegacyBackupRefusedBeforeTheConverter) {
    addMeasurement(1, "Bisher");
    const QString source = settings() + "/Alt Sicherung.MX9";
    writeFile(source, "legacy backup");
    const QString started = settings() + "/started";
    // The script creates a marker file if it is ever run, so the marker's absence proves the
    // converter was not started.
    files->converterProgram = writeScript(settings() + "/converter.sh", "touch \"" + started + "\"\n");
    EXPECT_FALSE(files->RestoreMX9(source));
    EXPECT_EQ(ui.messages,
              QStringList{"Datensicherungen älterer Programmversionen (.MX9) können nicht wiederhergestellt "
                          "werden: ihr Format ist nicht bekannt. Es wurde nichts geändert.\r\n" +
                          source});
    EXPECT_TRUE(ui.questions.isEmpty());
    // The window was never disabled, since nothing was started.
    EXPECT_TRUE(ui.enabledLog.isEmpty());
    EXPECT_FALSE(QFile::exists(started));
    EXPECT_FALSE(QFile::exists(settings() + "/Temp/MX9_Backup.mxk"));
    EXPECT_TRUE(dm->DBConnection_ok);
    EXPECT_EQ(rows("SELECT Name FROM Data"), "Bisher");
}

TEST_P(WholeDatabaseTest, LegacyExchangeArchiveThroughTheConverter) {
    const QString fixtures = settings() + "/fixtures";
    QProcess python;
    // The script generates the legacy fixtures. MX9_PYTHON3 and MX9_SOURCE_DIR come from the
    // build.
    python.start(MX9_PYTHON3, {MX9_SOURCE_DIR "/tests/converter/legacy_tables.py", fixtures});
    ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    UserColumns cols(*dm);
    // The user column with index 0 becomes _all_Kunde, which receives the archive's customer
    // values.
    ASSERT_EQ(cols.addColumn("Data", 0, "Kunde", UserColumns::Text, "30"), "");
    addMeasurement(120, "Hoch");

    ASSERT_TRUE(exchange->ImportiereMessungen(fixtures + "/Export.VJK", ExchangeFiles::LegacyArchive))
        << ui.messages.join('\n').toStdString();
    EXPECT_EQ(ui.messages, QStringList{"Fertig!"});
    EXPECT_EQ(ui.enabledLog, (QList<bool>{false, true}));
    // "Größe" is 5 characters, so ten repetitions give exactly 50.
    EXPECT_EQ(rows("SELECT IntIncNo, Name, _all_Kunde FROM Data WHERE IntIncNo > 120 ORDER BY 1"),
              QStringLiteral("121|Müller|Stadtwerke\n122|Schmidt|\n123|%1|kunde3")
                  .arg(QStringLiteral("Größe").repeated(10).left(50)));

    // The converter is watched while it runs and then ended as the user ends it: its argument vector is
    // exactly the four arguments, the window is disabled meanwhile and the event loop keeps running; nothing
    // is imported.
    const QString recorded = settings() + "/arguments";
    // The script records its arguments and then execs sleep, which keeps the converter running
    // under the same pid until it is killed.
    files->converterProgram = writeScript(settings() + "/converter.sh",
                                          "printf '%s\\n' \"$@\" > \"" + recorded + "\"\nexec sleep 60\n");
    int ticks = 0;
    // Counts 10 ms timeouts. A nonzero count shows the event loop kept running while the import
    // waited for the converter.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    ui.enabledLog.clear();
    ui.messages.clear();
    ui.whileDisabled = [&] {
        // Deferred to the event loop so the import can first start the converter. The lambda then
        // searches for the sleeping child and sends it SIGTERM. An ASSERT failure in it returns
        // only from the lambda.
        QTimer::singleShot(50, [&] {
            QElapsedTimer t;
            t.start();
            pid_t pid = 0;
            while (!(pid = childProcess("sleep")) && t.elapsed() < 10000)
                QThread::msleep(20);
            ASSERT_NE(pid, 0);
            ::kill(pid, SIGTERM);
        });
    };
    EXPECT_FALSE(exchange->ImportiereMessungen(fixtures + "/Export.VJK", ExchangeFiles::LegacyArchive));
    ui.whileDisabled = nullptr;
    EXPECT_EQ(recordedArguments(recorded), (QStringList{settings(), fixtures + "/Export.VJK", "1", "80"}));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(ui.enabledLog, (QList<bool>{false, true}));
    EXPECT_EQ(ui.messages, QStringList{"MX9_Converter wurde abgebrochen. Es wurde nichts übernommen."});
    // The row with key 120 plus the three rows of the first import. Nothing more arrived.
    EXPECT_EQ(scalar("SELECT count(*) FROM Data").toInt(), 4);

    // A failed conversion is never taken as done and imports nothing. The converter's own exit codes (an
    // unknown kind of file, a run that could not go on, a table not converted) come after its own message
    // that said what failed and why: the program adds none. Any other end is reported by the program.
    for (const int code : {1, 2, 3}) {
        // The converter's own failure codes: the converter reports these itself, so the program
        // adds no message.
        files->converterProgram =
            writeScript(settings() + "/converter.sh", "exit " + QString::number(code) + "\n");
        ui.messages.clear();
        EXPECT_FALSE(exchange->ImportiereMessungen(fixtures + "/Export.VJK", ExchangeFiles::LegacyArchive));
        EXPECT_EQ(ui.messages, QStringList()) << code;
        EXPECT_EQ(scalar("SELECT count(*) FROM Data").toInt(), 4);
    }
    // Any other exit code is reported by the program, with the code in the message.
    files->converterProgram = writeScript(settings() + "/converter.sh", "exit 9\n");
    ui.messages.clear();
    EXPECT_FALSE(exchange->ImportiereMessungen(fixtures + "/Export.VJK", ExchangeFiles::LegacyArchive));
    EXPECT_EQ(ui.messages,
              QStringList{"Die Umwandlung durch MX9_Converter ist fehlgeschlagen (Rückgabewert 9). Es "
                          "wurde nichts übernommen."});
    EXPECT_EQ(scalar("SELECT count(*) FROM Data").toInt(), 4);

    // Missing converter.
    files->converterProgram = settings() + "/nowhere/MX9_Converter";
    ui.messages.clear();
    EXPECT_FALSE(exchange->ImportiereMessungen(fixtures + "/Export.VJK", ExchangeFiles::LegacyArchive));
    EXPECT_EQ(ui.messages, QStringList{"Datei existiert nicht: \r" + files->converterProgram});
}

// WholeDatabaseTest runs once per provider, and providerName gives each instance a readable name.
INSTANTIATE_TEST_SUITE_P(Providers, WholeDatabaseTest, ::testing::Values(QString("SQLite"), QString("MySQL")),
                         dbtest::providerName);
INSTANTIATE_TEST_SUITE_P(Providers, SQLiteFilesTest, ::testing::Values(QString("SQLite")),
                         dbtest::providerName);
