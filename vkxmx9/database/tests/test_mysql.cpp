#include "DatabaseError.h"
#include "FieldCaptions.h"
#include "IniFile.h"
#include "PreparedSaves.h"
#include "TemplateStore.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <future>
#include <latch>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port on which nothing listens.
int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Start-up against the MariaDB server that the test script starts, on a database prepared with the shipped
// schema script.
class MySqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::ensureApp();
        if (!qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST"))
            GTEST_SKIP() << "no MariaDB test server (MX9_TEST_MYSQL_HOST unset)";
        host = qEnvironmentVariable("MX9_TEST_MYSQL_HOST");
        port = qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT");
        user = qEnvironmentVariable("MX9_TEST_MYSQL_USER");
        password = qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD");
        static int counter = 0;
        database = QString("mx9_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);

        QSqlDatabase db = serverConnection("admin", false);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        admin("CREATE DATABASE " + database + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
        admin("USE " + database);
        loadSchemaScript();
        ASSERT_TRUE(QDir().mkpath(root.settings()));
        writeSettings(password, port);
    }

    // A connection of its own to the test server, not yet open; on the test's database unless told otherwise.
    QSqlDatabase serverConnection(const QString& name, bool onDatabase = true) const {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name);
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(password);
        if (onDatabase)
            db.setDatabaseName(database);
        return db;
    }

    void TearDown() override {
        if (QSqlDatabase::contains("admin")) {
            if (!database.isEmpty() && QSqlDatabase::database("admin").isOpen())
                admin("DROP DATABASE IF EXISTS " + database);
            QSqlDatabase::removeDatabase("admin");
        }
    }

    void loadSchemaScript() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MYSQL_PWD", password);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(MX9_DATABASE_SOURCE_DIR "/sql/mariadb-schema.sql");
        p.start("mariadb", {"--no-defaults", "-h", host, "-P", QString::number(port), "-u", user, database});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    void writeSettings(const QString& pw, int serverPort) {
        IniFile ini(root.settings() + "/SET.INI");
        ini.writeBool("DATABASE_V3", "CS_CONNECTION", true);
        ini.writeString("DATABASE_V3", "SERVERIP", host);
        ini.writeInteger("DATABASE_V3", "SERVERPORT", serverPort);
        ini.writeString("DATABASE_V3", "USERNAME", user);
        ini.writeString("DATABASE_V3", "USERPSWD", pw);
        ini.writeString("DATABASE_V3", "DATABASE_REMOTE", database);
    }

    QString admin(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database("admin"));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << (q.isNull(i) ? QString("NULL") : q.value(i).toString());
            rows << cols.join('|');
        }
        return rows.join('\n');
    }

    QString version() { return admin("SELECT CONCAT(MajorVersion, '.', MinorVersion) FROM Version_MX9"); }

    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
    QString host, user, password, database;
    int port = 0;
};

QStringList describe(const QList<TableField>& fields) {
    QStringList out;
    for (const TableField& f : fields)
        out << QString("%1 %2 %3").arg(f.name).arg(static_cast<int>(f.type)).arg(f.size);
    return out;
}

TEST_F(MySqlTest, PreparedServerDatabaseOpensAndMatchesTheSQLiteSchema) {
    TfrmDatenModul dm(&ui);
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.DBConnection_ok) << ui.messages.join("\n").toStdString();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    EXPECT_TRUE(dm.DB_is_ClientServer);
    EXPECT_EQ(dm.providerName(), "MySQL");
    EXPECT_EQ(version(), "1.5");

    // The same tables, columns, field types and sizes as a new SQLite database.
    dbtest::SettingsRoot sqliteRoot;
    dbtest::FakeUi sqliteUi;
    TfrmDatenModul local(&sqliteUi);
    local.DataModuleCreate();
    ASSERT_TRUE(local.DBConnection_ok);
    for (const char* table : {"Addresses", "Company", "Data", "Design", "Documents", "DropList", "Reports",
                              "TestGases", "Version_MX9"}) {
        EXPECT_EQ(describe(dm.tableFields(table)), describe(local.tableFields(table))) << table;
    }
    EXPECT_EQ(admin("SELECT Name, GasSensor7, Concentration7 FROM TestGases WHERE ID = 2"),
              "Valmor 5-Komponentengas|20 ppm H2S|20");
    // The caption rows a new local file gets, byte for byte (each row's name and a digest of its data).
    const auto captionRows = [](const QSqlDatabase& db) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("SELECT Name, Data FROM Design")) << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next())
            rows
                << q.value(0).toString() + "=" +
                       QCryptographicHash::hash(q.value(1).toByteArray(), QCryptographicHash::Sha256).toHex();
        rows.sort();
        return rows;
    };
    const QStringList localRows = captionRows(local.UniConnection1());
    EXPECT_GE(localRows.size(), 2);
    EXPECT_EQ(captionRows(dm.UniConnection1()), localRows);
}

// Installations that start together on a new server database each add the caption rows it lacks: every row
// is there once, whichever gets there first; a row the database has already keeps what it holds.
TEST_F(MySqlTest, CaptionRowsAddedByInstallationsStartingTogetherAreThereOnce) {
    QTemporaryDir folder;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("Adressen.CDT", "\xEF\xBB\xBFName=Name\nCity=Ort\n");
    write("Sorik.CDT", "SerNoMeas=Nr.\r\nSerialNo=Seriennummer");
    write("KLV.CDT", "SerialNo=Seriennummer\n");
    write("Liesmich.txt", "kein Feld");
    admin("INSERT INTO Design (Name, Data) VALUES ('KLV_FIELDS', 'SerialNo=Eigene')");

    constexpr int Installations = 4;
    for (int round = 0; round < 5; ++round) {
        admin("DELETE FROM Design WHERE Name <> 'KLV_FIELDS'");
        std::latch ready(Installations);
        std::vector<std::future<int>> added;
        for (int i = 0; i < Installations; ++i)
            added.push_back(std::async(std::launch::async, [&, i] {
                const QString name = QString("installation%1").arg(i);
                int n = -1;
                {
                    QSqlDatabase db = serverConnection(name);
                    const bool open = db.open();
                    ready.arrive_and_wait();
                    try {
                        if (open)
                            n = FieldCaptions::addMissingServerRows(db, folder.path());
                    } catch (const DatabaseError& e) {
                        ADD_FAILURE() << e.message().toStdString();
                    }
                }
                QSqlDatabase::removeDatabase(name);
                return n;
            }));
        int total = 0;
        for (auto& f : added)
            total += f.get();
        EXPECT_EQ(total, 2) << "round " << round;
        EXPECT_EQ(admin("SELECT Name, COUNT(*) FROM Design GROUP BY Name ORDER BY Name"),
                  "Adressen_FIELDS|1\nKLV_FIELDS|1\nSorik_FIELDS|1")
            << "round " << round;
    }
    EXPECT_EQ(admin("SELECT HEX(Data) FROM Design WHERE Name = 'Adressen_FIELDS'"),
              QString::fromLatin1(QByteArray("\xEF\xBB\xBFName=Name\r\nCity=Ort\r\n").toHex().toUpper()));
    EXPECT_EQ(admin("SELECT Data FROM Design WHERE Name = 'Sorik_FIELDS'"),
              "SerNoMeas=Nr.\r\nSerialNo=Seriennummer\r\n");
    EXPECT_EQ(admin("SELECT Data FROM Design WHERE Name = 'KLV_FIELDS'"), "SerialNo=Eigene");
}

TEST_F(MySqlTest, OlderServerSchemaIsMigratedAndAStepCutShortRunsAgain) {
    // The schema as version 1.1 left it, with rows; one column of step 1.3 already added by a run that was
    // cut short.
    admin("ALTER TABLE Reports DROP INDEX Type_Text, ADD INDEX `Text` (`Text`)");
    for (int n = 10; n <= 12; ++n)
        for (const char* c : {"GasSensor", "Concentration", "Tolerance_Value_min", "Tolerance_Value_max"})
            if (!(n == 10 && QByteArray(c) == "GasSensor"))
                admin(QString("ALTER TABLE TestGases DROP COLUMN %1%2").arg(c).arg(n));
    admin("ALTER TABLE Documents MODIFY ID INT NOT NULL");
    admin("ALTER TABLE Documents DROP PRIMARY KEY, DROP COLUMN ID, "
          "DROP INDEX IDX_DOCUMENTS_INCNO, ADD UNIQUE INDEX `IncNo` (`IncNo`)");
    admin("INSERT INTO Documents (IncNo, Description, Document) VALUES (3, 'Foto', x'FFD8'), (4, 'Plan', "
          "NULL)");
    admin("INSERT INTO Reports VALUES ('Tollex', 'Bericht', '1', x'01')");
    admin("UPDATE Version_MX9 SET MinorVersion = 1");

    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.DBConnection_ok) << ui.messages.join("\n").toStdString();
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    }
    EXPECT_EQ(version(), "1.5");
    EXPECT_EQ(admin("SELECT ID, IncNo, Description, HEX(Document) FROM Documents ORDER BY ID"),
              "1|3|Foto|FFD8\n2|4|Plan|NULL");
    EXPECT_EQ(
        admin("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'Documents'"),
        "ID,IncNo,Description,Info,Document");
    EXPECT_EQ(admin("SELECT Type, Text FROM Reports WHERE Text <> 'SYS_STANDARD'"), "Tollex|Bericht");
    EXPECT_EQ(
        admin(
            "SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) FROM information_schema.STATISTICS "
            "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ('Reports', 'Documents')"),
        "IDX_DOCUMENTS_INCNO,PRIMARY,Type_Text");
    // Inserts that leave the new columns unset work under the server's strict mode.
    admin("INSERT INTO TestGases (Name) VALUES ('Neu')");
    admin("INSERT INTO Documents (IncNo) VALUES (3)");
    EXPECT_EQ(admin("SELECT COUNT(*) FROM TestGases WHERE GasSensor12 IS NULL"), "6");
}

// Two installations put the system templates into a new server database at the same moment: the other one has
// written a template in its transaction and commits it while this one writes; this one's insert of the same
// template skips it, without a message; every template is there once.
TEST_F(MySqlTest, SystemTemplatesPutInPlaceByTwoInstallationsAtOnceAreThereOnce) {
    TfrmDatenModul dm(&ui);
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.DBConnection_ok) << ui.messages.join("\n").toStdString();
    ui.messages.clear();
    QTemporaryDir folder;
    for (const char* name : {"Sorik#ERSTE##3.FRIM", "Sorik#ZWEITE##3.FRIM", "Sorik_CHART#KURVE##2.FCIM"}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vorlage");
    }

    std::promise<bool> written;
    std::thread other([&] {
        {
            QSqlDatabase db = serverConnection("other");
            QSqlQuery q(db);
            const bool ok = db.open() && db.transaction() &&
                            q.exec("INSERT INTO Reports (Type, Text, Info, Report) VALUES "
                                   "('Sorik', 'ZWEITE', '3', 'Vorlage')");
            written.set_value(ok);
            // Committed once this installation is writing its templates (at most half a minute): it read
            // the table before, without the row written here.
            for (int i = 0; ok && i < 3000; ++i) {
                QSqlQuery w(db);
                if (w.exec("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                           "AND INFO LIKE 'INSERT INTO Reports%'") &&
                    w.next() && w.value(0).toInt() > 0)
                    break;
                QThread::msleep(10);
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase("other");
    });
    const bool otherWrote = written.get_future().get();
    const int failed = otherWrote ? SystemTemplates::import(dm, folder.path()) : -1;
    other.join();
    ASSERT_TRUE(otherWrote);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    EXPECT_EQ(admin("SELECT Type, Text, COUNT(*) FROM Reports WHERE Text IN ('ERSTE', 'ZWEITE', 'KURVE') GROUP BY Type, Text "
                    "ORDER BY Type, Text"),
              "Sorik|ERSTE|1\nSorik|ZWEITE|1\nSorik_CHART|KURVE|1");
}

TEST_F(MySqlTest, WrongPasswordOrUnreachableServerLeavesTheModuleUsable) {
    const int closedPort = closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const QString wrong = "falsch-" + password.right(4) + "-Kennwort";
    for (const auto& [pw, serverPort] : {std::pair{wrong, port}, std::pair{password, closedPort}}) {
        writeSettings(pw, serverPort);
        ui.messages.clear();
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_FALSE(dm.DBConnection_ok);
        EXPECT_FALSE(dm.TerminateRequested);
        EXPECT_FALSE(dm.UniConnection1().isOpen());
        ASSERT_EQ(ui.messages.size(), 1);
        const QString& m = ui.messages[0];
        EXPECT_TRUE(
            m.startsWith("Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: "))
            << m.toStdString();
        EXPECT_TRUE(m.contains(host) && m.contains(database)) << m.toStdString();
        EXPECT_FALSE(m.contains(pw)) << "the password is never shown";
    }
}

} // namespace

// Prepared inserts left on the server by ended connections: this installation's own are committed and named
// by their key; another installation's, one of an earlier version and one with an id of odd bytes are left
// alone, named with a readable host only, and given as ids with which an administrator's XA ROLLBACK works.
TEST_F(MySqlTest, OwnPreparedInsertsAreSettledOthersAreNamedAndLeftAlone) {
    const auto connection = [&](const QString& name) {
        QSqlDatabase db = serverConnection(name);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    };
    QSqlDatabase db = connection("own_installation");
    QSqlDatabase otherDb = connection("other_installation");
    QTemporaryDir otherFolder;
    PreparedSaves::setInstallation("other_installation", otherFolder.path());
    PreparedSaves::setInstallation("own_installation", root.settings());
    // Each insert prepared on a connection that then ends, as a program ending between the two phases leaves
    // it.
    const auto leaveBehind = [&](const QString& xid, int id) {
        {
            QSqlDatabase db = connection("leaver");
            QSqlQuery q(db);
            for (const QString& sql :
                 {"XA START " + xid, QString("INSERT INTO Addresses (ID, Name) VALUES (%1, 'x')").arg(id),
                  "XA END " + xid, "XA PREPARE " + xid})
                EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase("leaver");
    };
    const PreparedSaves::Xid own = PreparedSaves::newXid(db, "5");
    const PreparedSaves::Xid other = PreparedSaves::newXid(otherDb, "6");
    EXPECT_NE(own.gtrid.split('-').value(1), other.gtrid.split('-').value(1));
    const QByteArray oldForm = "mx9-" + QByteArray(32, 'a');
    const QByteArray odd = "mx9-'; DROP TABLE Addresses; --";
    const QByteArray oddBranch = "h\x01'<b>\n";
    // The server's prepared transactions outlive the test's database: whatever this test leaves is undone at
    // its end, also when it fails, so that the tests beside it do not wait for its locks.
    struct Undo {
        QStringList xids;
        ~Undo() {
            QSqlQuery q(QSqlDatabase::database("admin"));
            for (const QString& xid : xids)
                q.exec("XA ROLLBACK " + xid);
        }
    } undo;
    undo.xids = {own.sql(), other.sql(), "'" + QString::fromLatin1(oldForm) + "'",
                 QString("X'%1',X'%2',7")
                     .arg(QString::fromLatin1(odd.toHex()), QString::fromLatin1(oddBranch.toHex()))};
    leaveBehind(own.sql(), 5);
    leaveBehind(other.sql(), 6);
    leaveBehind("'" + QString::fromLatin1(oldForm) + "'", 7);
    leaveBehind(
        QString("X'%1',X'%2',7")
            .arg(QString::fromLatin1(odd.toHex()), QString::fromLatin1(QByteArray("h\x01'<b>\n").toHex())),
        8);

    EXPECT_EQ(PreparedSaves::settleOwn(db), QStringList{"5"});
    EXPECT_TRUE(PreparedSaves::committedHere(own.gtrid));
    EXPECT_EQ(PreparedSaves::settleOwn(db), QStringList());
    EXPECT_EQ(admin("SELECT GROUP_CONCAT(ID) FROM Addresses"), "5");

    QStringList named;
    QStringList xids;
    for (const PreparedSaves::Leftover& l : PreparedSaves::othersLeftovers(db, 0))
        if (l.xid.contains(QString::fromLatin1(other.gtrid.toHex())) ||
            l.xid.contains(QString::fromLatin1(oldForm.toHex())) ||
            l.xid.contains(QString::fromLatin1(odd.toHex()))) {
            named << l.installation;
            xids << l.xid;
            EXPECT_TRUE(l.since.isValid());
        }
    named.sort();
    QStringList expected{"", "hb", QString::fromLatin1(own.bqual.split(':').first())};
    expected.sort();
    EXPECT_EQ(named, expected);
    for (const QString& xid : xids)
        admin("XA ROLLBACK " + xid);
    EXPECT_FALSE(admin("XA RECOVER").contains("mx9-'"));
    EXPECT_EQ(admin("SELECT GROUP_CONCAT(ID) FROM Addresses"), "5");
    db.close();
    otherDb.close();
    db = otherDb = QSqlDatabase();
    QSqlDatabase::removeDatabase("own_installation");
    QSqlDatabase::removeDatabase("other_installation");
}

// Two installations with the same machine id and the same settings folder (a cloned machine) but another host
// name are two: the clone neither commits the original's leftover nor calls it its own, and names it with
// the original's host and settings folder (the folder's end, where the whole is too long for an id) for an
// administrator, who is told when to run what it offers.
TEST_F(MySqlTest, CloneWithAnotherHostNameTakesNoLeftoverForItsOwn) {
    const auto connection = [&](const QString& name) {
        QSqlDatabase db = serverConnection(name);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    };
    QTemporaryDir base;
    const QString folder = base.path() + "/" + QString(40, 'f') + "/ValmorGmbH/MX9_Version3";
    QSqlDatabase original = connection("original");
    QSqlDatabase clone = connection("clone");
    PreparedSaves::setInstallation("original", folder, "same-machine-id", "lab-pc-1");
    PreparedSaves::setInstallation("clone", folder, "same-machine-id", "lab-pc-2");
    const PreparedSaves::Xid xid = PreparedSaves::newXid(original, "5");
    EXPECT_EQ(xid.gtrid.split('-').value(1), PreparedSaves::newXid(clone, "5").gtrid.split('-').value(1));
    struct Undo {
        QString xid;
        ~Undo() { QSqlQuery(QSqlDatabase::database("admin")).exec("XA ROLLBACK " + xid); }
    } undo{xid.sql()};
    {
        QSqlDatabase db = connection("leaver");
        QSqlQuery q(db);
        for (const QString& sql :
             {"XA START " + xid.sql(), QString("INSERT INTO Addresses (ID, Name) VALUES (5, 'x')"),
              "XA END " + xid.sql(), "XA PREPARE " + xid.sql()})
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("leaver");

    EXPECT_EQ(PreparedSaves::settleOwn(clone), QStringList());
    EXPECT_EQ(admin("SELECT COUNT(*) FROM Addresses"), "0");
    QList<PreparedSaves::Leftover> mine;
    for (const PreparedSaves::Leftover& l : PreparedSaves::othersLeftovers(clone, 0))
        if (l.xid.contains(QString::fromLatin1(xid.gtrid.toHex())))
            mine << l;
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].installation, "lab-pc-1");
    EXPECT_TRUE(mine[0].folder.startsWith(QChar(0x2026))) << mine[0].folder.toStdString();
    EXPECT_TRUE(folder.endsWith(mine[0].folder.mid(1))) << mine[0].folder.toStdString();
    EXPECT_TRUE(mine[0].folder.endsWith("/ValmorGmbH/MX9_Version3")) << mine[0].folder.toStdString();
    // The message names a leftover once it has outlived the moments in which its own program settles it.
    QString said;
    QElapsedTimer waited;
    waited.start();
    while (!(said = PreparedSaves::lockedText(clone)).contains("lab-pc-1") && waited.elapsed() < 60000)
        QThread::msleep(100);
    EXPECT_TRUE(said.contains("des Arbeitsplatzes lab-pc-1 (Einstellungsordner " + mine[0].folder + ")"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("aber nur, wenn das Programm an diesem Arbeitsplatz beendet ist oder seine "
                              "Verbindung zum Server endgültig verloren hat."))
        << said.toStdString();
    EXPECT_FALSE(said.contains("dieses Arbeitsplatzes")) << said.toStdString();
    // The original's own start settles it.
    EXPECT_EQ(PreparedSaves::settleOwn(original), QStringList{"5"});
    EXPECT_EQ(admin("SELECT GROUP_CONCAT(ID) FROM Addresses"), "5");
    original.close();
    clone.close();
    original = clone = QSqlDatabase();
    QSqlDatabase::removeDatabase("original");
    QSqlDatabase::removeDatabase("clone");
}
