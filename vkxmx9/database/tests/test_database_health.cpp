// Damaged database files: found at opening and while working, said with the way out, never written into.
#include "DatabaseHealth.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using dbtest::damagePages;
using dbtest::pagesOf;
using dbtest::sqlite3;

namespace {

// The number of rows inserted in SetUp; copies are checked against it.
constexpr int Rows = 1319;

// Four pages from the middle of an index.
QList<qint64> middlePages(const QString& file, const QString& index) {
    const QList<qint64> pages = pagesOf(file, index);
    // At least six pages keep mid() in range: with 6 pages it starts at 1 and takes pages 1 to 4,
    // and with 10 pages it starts at 3.
    EXPECT_GE(pages.size(), 6) << index.toStdString();
    return pages.mid(pages.size() / 2 - 2, 4);
}

template <class Condition> bool waitFor(Condition condition) {
    // Runs the event loop in 50 ms slices for up to 30 seconds. The condition is tested once more
    // at the end, so one that is met at the deadline still counts.
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

class DatabaseHealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::ensureApp();
        // The SQLite error watch is turned on before any data module opens the file.
        ASSERT_TRUE(DatabaseHealth::watchSqliteErrors());
        {
            dbtest::FakeUi quiet;
            // A first data module creates the database, and its scope closes it again before the
            // sqlite3 tool fills it.
            TfrmDatenModul dm(&quiet);
            dm.DataModuleCreate();
            ASSERT_TRUE(dm.DBConnection_ok);
        }
        // A filled database: measurements with names, dates and measured data.
        sqlite3(dbFile(),
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO Data (IntIncNo, Type, Name, SerialNo, StartDateMeas, "
                               "StartTimeMeas, MeasuredData0) SELECT i, 'Sorik', 'Kunde ' || i, "
                               "'S' || (i % 7), date('2024-01-01', '+' || (i % 300) || ' days'), "
                               "time(i * 13, 'unixepoch'), randomblob(700) FROM n")
                    .arg(Rows));
        // The summed blob length, kept as text so that copies can be compared with it exactly.
        blobBytes = sqlite3(dbFile(), "SELECT sum(length(MeasuredData0)) FROM Data");
        ASSERT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Data").toInt(), Rows);
    }
    QString dbFile() const { return root.settings() + "/MX9.s3db"; }
    QString backupFolder() const { return root.settings() + "/Backup"; }
    // A journal or WAL file beside the database shows a write that was started.
    bool journalLeft() const {
        return QFileInfo::exists(dbFile() + "-journal") || QFileInfo::exists(dbFile() + "-wal");
    }

    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
    QString blobBytes;
};

TEST_F(DatabaseHealthTest, DamagedFileIsSaidAtStartWithTheWayOutAndNeverWritten) {
    damagePages(dbFile(), middlePages(dbFile(), "IDX_DATA_NAME"), 1);
    // A snapshot taken to prove that nothing writes into the damaged file.
    const QByteArray before = dbtest::fileBytes(dbFile());
    {
        // Declines the offer to copy out what can still be read.
        ui.answers = {false};
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_FALSE(dm.DBConnection_ok);
        EXPECT_FALSE(dm.UniConnection1().isOpen());
        // The program comes up (so that a backup can be restored); it does not end.
        EXPECT_FALSE(dm.TerminateRequested);
        // Exactly one message, the damage report, is shown.
        ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join("\n").toStdString();
        const QString message = ui.messages[0];
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("Die Datenbank ist beschädigt:\r\n") + dbFile()))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Datensicherung wieder")));
        EXPECT_TRUE(message.contains(QStringLiteral("Kopie der noch lesbaren Daten")));
        EXPECT_EQ(ui.questions, QStringList{DatabaseHealth::salvageQuestion()});
        // While the program runs, its run marker is there.
        EXPECT_TRUE(QFileInfo::exists(root.settings() + "/MX9.running"));
    }
    // After the data module is gone, the file must be unchanged byte for byte.
    EXPECT_EQ(dbtest::fileBytes(dbFile()), before) << "not a byte written";
    EXPECT_FALSE(journalLeft());
    EXPECT_FALSE(QFileInfo::exists(root.settings() + "/MX9.running")) << "a clean end removes the marker";
    // The backup folder is either absent or empty.
    EXPECT_FALSE(QDir(backupFolder()).exists() && !QDir(backupFolder()).isEmpty()) << "no copy was asked for";
}

TEST_F(DatabaseHealthTest, CopyOfWhatCanBeReadHoldsEveryRowBehindADamagedIndex) {
    damagePages(dbFile(), middlePages(dbFile(), "IDX_DATA_NAME"), 2);
    const QByteArray before = dbtest::fileBytes(dbFile());
    // Accepts the offer, so a copy of the readable data is written to the backup folder.
    ui.answers = {true};
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_FALSE(dm.DBConnection_ok);
    }
    EXPECT_EQ(dbtest::fileBytes(dbFile()), before);
    const QStringList copies = QDir(backupFolder()).entryList({"MX9_*.s3db"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << ui.messages.join("\n").toStdString();
    const QString copy = backupFolder() + '/' + copies[0];
    ASSERT_EQ(ui.messages.size(), 2);
    // The second message names the copy and how many rows it holds.
    EXPECT_TRUE(ui.messages[1].contains(copy)) << ui.messages[1].toStdString();
    EXPECT_TRUE(ui.messages[1].contains(QStringLiteral("Data: %1 Zeilen gespeichert").arg(Rows)))
        << ui.messages[1].toStdString();
    // The copy is intact, holds every row and every blob byte, and carries the version row.
    EXPECT_EQ(sqlite3(copy, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sqlite3(copy, "SELECT count(*) FROM Data").toInt(), Rows);
    EXPECT_EQ(sqlite3(copy, "SELECT sum(length(MeasuredData0)) FROM Data"), blobBytes);
    EXPECT_EQ(sqlite3(copy, "SELECT MajorVersion || '.' || MinorVersion FROM Version_MX9"), "1.5");
    // The copy is a database the program opens as it is.
    ASSERT_TRUE(QFile::remove(dbFile()));
    // Puts the copy in place of the damaged file and opens it without any repair.
    ASSERT_TRUE(QFile::rename(copy, dbFile()));
    dbtest::FakeUi again;
    TfrmDatenModul dm(&again);
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.DBConnection_ok) << again.messages.join("\n").toStdString();
}

TEST_F(DatabaseHealthTest, CopyOfADamagedTableKeepsTheRowsBeforeAndBehindTheDamage) {
    // Leaf pages of the measurement table itself: the rows on them are lost, the others are saved.
    const QList<qint64> table = pagesOf(dbFile(), "Data");
    // Enough pages that the one in the middle has rows on both sides of it.
    ASSERT_GE(table.size(), 20);
    damagePages(dbFile(), {table[table.size() / 2]}, 3);
    ui.answers = {true};
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_FALSE(dm.DBConnection_ok);
    }
    const QStringList copies = QDir(backupFolder()).entryList({"MX9_*.s3db"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << ui.messages.join("\n").toStdString();
    const QString copy = backupFolder() + '/' + copies[0];
    EXPECT_EQ(sqlite3(copy, "PRAGMA integrity_check"), "ok");
    const int saved = sqlite3(copy, "SELECT count(*) FROM Data").toInt();
    // More than a third of the rows are saved but not all, since the rows on the damaged page are
    // lost.
    EXPECT_GT(saved, Rows / 3);
    EXPECT_LT(saved, Rows);
    // IntIncNo equal to Rows is the last row inserted, which lies behind the damage.
    EXPECT_EQ(sqlite3(copy, QStringLiteral("SELECT count(*) FROM Data WHERE IntIncNo = %1").arg(Rows)), "1")
        << "rows behind the damaged page are saved too";
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[1].contains(
        QStringLiteral("Data: %1 Zeilen gespeichert, weitere nicht lesbar").arg(saved)))
        << ui.messages[1].toStdString();
}

TEST_F(DatabaseHealthTest, DamageMetWhileWorkingStopsEveryWrite) {
    TfrmDatenModul dm(&ui);
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.DBConnection_ok);
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    bool signalled = false;
    // Records whether databaseDamaged is emitted.
    QObject::connect(&dm, &TfrmDatenModul::databaseDamaged, [&signalled] { signalled = true; });

    // The file is damaged while the connection is open and working.
    damagePages(dbFile(), middlePages(dbFile(), "IDX_DATA_NAME"), 4);
    const QByteArray damaged = dbtest::fileBytes(dbFile());
    // A list sorted by name reads the damaged index.
    {
        QSqlQuery q(dm.UniConnection1());
        // INDEXED BY forces the read through the damaged index; the result is ignored, because the
        // read only serves to make SQLite report the damage.
        if (q.exec("SELECT Name FROM Data INDEXED BY IDX_DATA_NAME WHERE Name > '' ORDER BY Name"))
            while (q.next()) {
            }
    }
    // The damage is noticed through the event loop, so the test pumps events until isDamaged turns
    // true.
    ASSERT_TRUE(waitFor([&dm] { return dm.isDamaged(); }));
    EXPECT_TRUE(signalled);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QString::fromUtf8("Die Datenbank ist beschädigt:\r\n") + dbFile()));
    EXPECT_EQ(ui.questions, QStringList{DatabaseHealth::salvageQuestion()});

    // Reading goes on; every write is refused.
    QSqlQuery q(dm.UniConnection1());
    // NOT INDEXED counts through the table and avoids the damaged index.
    EXPECT_TRUE(q.exec("SELECT count(*) FROM Data NOT INDEXED") && q.next());
    EXPECT_EQ(q.value(0).toInt(), Rows);
    // Inserts, updates and deletes must all fail once damage is known.
    EXPECT_FALSE(q.exec("INSERT INTO Data (Type, Name) VALUES ('Sorik', 'neu')"));
    EXPECT_FALSE(q.exec("UPDATE Data SET Name = 'x' WHERE IntIncNo = 1"));
    EXPECT_FALSE(q.exec("DELETE FROM Data WHERE IntIncNo = 2"));
    // Releases the statement before the file is compared.
    q.finish();
    EXPECT_EQ(dbtest::fileBytes(dbFile()), damaged);
    EXPECT_FALSE(journalLeft());
}

TEST_F(DatabaseHealthTest, DamageInAFileBeingCheckedLeavesTheWorkingDatabaseAlone) {
    TfrmDatenModul dm(&ui);
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.DBConnection_ok);
    // A damaged foreign file (a backup or exchange file about to be read) makes SQLite report damage too.
    const QString foreign = root.root() + "/foreign.s3db";
    // A copy of the healthy file is damaged; the working database stays as it was.
    QFile::copy(dbFile(), foreign);
    damagePages(foreign, middlePages(foreign, "IDX_DATA_NAME"), 5);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        other.setDatabaseName(foreign);
        ASSERT_TRUE(other.open());
        // check returns a non-empty text for the damaged file.
        EXPECT_FALSE(DatabaseHealth::check(other).isEmpty());
        other.close();
    }
    QSqlDatabase::removeDatabase("foreign");
    // Gives any report queued by the error watch a chance to be delivered before the checks below.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dm.isDamaged());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    QSqlQuery q(dm.UniConnection1());
    // The working database still accepts writes.
    EXPECT_TRUE(q.exec("UPDATE Data SET Name = 'x' WHERE IntIncNo = 1"));
}

TEST_F(DatabaseHealthTest, LargeFileIsCheckedAfterARunThatDidNotEndCleanly) {
    // Above the size checked at every start: grown with measured data.
    sqlite3(dbFile(),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2200) "
                           "INSERT INTO Data (Type, Name, MeasuredData1) SELECT 'Sorik', 'Gross ' || i, "
                           "randomblob(32768) FROM n"));
    // Adding 2200 blobs of 32768 bytes, about 72 MB, pushes the file past AlwaysCheckedSize, so
    // only the leftover marker can cause the check.
    ASSERT_GT(QFileInfo(dbFile()).size(), DatabaseHealth::AlwaysCheckedSize);
    damagePages(dbFile(), middlePages(dbFile(), "IDX_DATA_NAME"), 6);
    const QByteArray before = dbtest::fileBytes(dbFile());
    // A killed run leaves its marker behind.
    QFile marker(root.settings() + "/MX9.running");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // An empty marker file stands for a run that did not end.
    marker.close();
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_TRUE(DatabaseHealth::previousRunUnclean());
        EXPECT_FALSE(dm.DBConnection_ok);
        ASSERT_FALSE(ui.messages.isEmpty());
        EXPECT_TRUE(ui.messages[0].startsWith(QString::fromUtf8("Die Datenbank ist beschädigt:")));
    }
    EXPECT_EQ(dbtest::fileBytes(dbFile()), before);
    // A clean end removes the marker even though the database stayed closed.
    EXPECT_FALSE(QFileInfo::exists(marker.fileName()));
}

} // namespace
