// The program on a server database as a team uses it, against the MariaDB server that scripts/test starts:
// the server taken away (through a relay that cuts it off as a stopped server does) during a save, a list
// refresh and a family change, and brought back; a measurement another installation deleted; a new address
// whose key another installation took meanwhile; a save whose answer the relay loses after the server did it;
// a new address whose save ended between its prepare and its commit and was then settled by an administrator;
// a record deleted or changed alike elsewhere (also on an SQLite file); and a server of the test's own that
// stops answering.
#include "MainWindowTestSupport.h"
#include "OutageProxy.h"
#include "ServerWaitNotice.h"
#include "SimulatedSorik.h"

#include "DataGrid.h"
#include "DbNavigator.h"
#include "PagedSqlModel.h"
#include "PreparedSaves.h"
#include "ServerWaits.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TfrmAuswahlPanel.h"
#include "Tfrm_Sorik_Auslesen.h"

#include "device_commands.h"
#include "families.h"
#include "pty_device.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <cerrno>
#include <signal.h>

using G = TVkxDeviceType_general;

namespace {

// How a MariaDB server is reached: by default the one scripts/test starts for all tests.
struct ServerAccess {
    QString host = qEnvironmentVariable("MX9_TEST_MYSQL_HOST");
    int port = qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT");
    QString user = qEnvironmentVariable("MX9_TEST_MYSQL_USER");
    QString password = qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD");
};

// A MariaDB server of this test alone (scripts/mariadb-test-server), for stopping its process without
// disturbing the tests beside this one; stopped and removed at the end.
class PrivateServer {
public:
    PrivateServer() {
        QProcess p;
        p.start(QStringLiteral(MX9_MARIADB_TEST_SERVER), {QStringLiteral("start"), m_dir.path()});
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            qWarning().noquote() << p.readAllStandardError();
            return;
        }
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        for (const QString& line : lines) {
            const QString assignment = line.section(u' ', 1);
            const QString key = assignment.section(u'=', 0, 0);
            const QString value = assignment.section(u'=', 1);
            if (key == u"MX9_TEST_MYSQL_HOST")
                access.host = value;
            else if (key == u"MX9_TEST_MYSQL_PORT")
                access.port = value.toInt();
            else if (key == u"MX9_TEST_MYSQL_USER")
                access.user = value;
            else if (key == u"MX9_TEST_MYSQL_PASSWORD")
                access.password = value;
        }
        QFile pidFile(m_dir.filePath(QStringLiteral("mysqld.pid")));
        if (pidFile.open(QIODevice::ReadOnly))
            pid = pid_t(pidFile.readAll().trimmed().toInt());
    }
    ~PrivateServer() {
        if (pid > 0)
            ::kill(pid, SIGCONT);
        QProcess::execute(QStringLiteral(MX9_MARIADB_TEST_SERVER), {QStringLiteral("stop"), m_dir.path()});
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool ok() const { return pid > 0 && access.port > 0; }

    // Shuts the server down as an administrator would, and waits until its process has ended.
    bool stop() {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            return false;
        m_command = QString::fromLocal8Bit(cmdline.readAll()).split(QChar(0), Qt::SkipEmptyParts);
        if (m_command.isEmpty() || ::kill(pid, SIGTERM) != 0)
            return false;
        QElapsedTimer waited;
        waited.start();
        while (::kill(pid, 0) == 0 || errno != ESRCH) {
            if (waited.elapsed() > 120000)
                return false;
            QThread::msleep(20);
        }
        pid = 0;
        return true;
    }
    // Starts the stopped server again on its folder and port, and waits until it takes connections.
    bool start() {
        qint64 started = 0;
        if (m_command.isEmpty() ||
            !QProcess::startDetached(m_command.first(), m_command.mid(1), {}, &started))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000) {
            bool up = false;
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("restart_probe"));
                db.setHostName(access.host);
                db.setPort(access.port);
                db.setUserName(access.user);
                db.setPassword(access.password);
                up = db.open();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("restart_probe"));
            if (up) {
                pid = pid_t(started);
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    ServerAccess access;
    pid_t pid = 0;

private:
    QTemporaryDir m_dir;
    QStringList m_command;
};

// A connection of the test's own, as another installation has one.
class TestConnection {
public:
    TestConnection(const ServerAccess& server, const QString& database)
        : m_name(
              QStringLiteral("test_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(database);
        open = db.open();
        if (!open)
            qWarning().noquote() << db.lastError().text();
    }
    ~TestConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    // Runs a statement; the first column of its first row, or "ERROR <text>".
    QString run(const QString& statement) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(statement))
            return QStringLiteral("ERROR ") + q.lastError().text();
        return q.next() ? q.value(0).toString() : QString();
    }
    unsigned long id() const { return run(QStringLiteral("SELECT CONNECTION_ID()")).toULong(); }

    bool open = false;

private:
    QString m_name;
};

// The server's process stopped (it answers nothing, its host still takes the bytes) for as long as this
// lives, and always continued at its end, whichever way the test leaves. The signal only asks each thread to
// stop; on a loaded machine a thread may still answer a statement before it does, so the stop counts once
// every thread of the process is seen stopped.
class StoppedServer {
public:
    explicit StoppedServer(pid_t pid) : m_pid(pid) {
        stopped = ::kill(m_pid, SIGSTOP) == 0 && allThreadsStopped();
    }
    ~StoppedServer() { ::kill(m_pid, SIGCONT); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;
    bool stopped = false;

private:
    bool allThreadsStopped() const {
        QElapsedTimer waited;
        waited.start();
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_pid));
        while (waited.elapsed() < 60000) {
            bool all = true;
            for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
                if (!stat.open(QIODevice::ReadOnly))
                    continue; // a thread that ended meanwhile
                // The state follows the parenthesised command name.
                const QByteArray text = stat.readAll();
                const qsizetype close = text.lastIndexOf(')');
                const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
                all = all && (state == 'T' || state == 't');
            }
            if (all)
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    pid_t m_pid;
};

// A database of its own on the test server with the shipped schema, dropped at the end.
class ServerDatabase {
public:
    explicit ServerDatabase(ServerAccess server = {})
        : name(
              QStringLiteral("mx9_outage_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'))),
          m_server(std::move(server)) {
        ok = run({}, {QStringLiteral("-e"), QStringLiteral("CREATE DATABASE ") + name}) &&
             run(QStringLiteral(MX9_DATABASE_SOURCE_DIR "/sql/mariadb-schema.sql"), {name});
    }
    ~ServerDatabase() { run({}, {QStringLiteral("-e"), QStringLiteral("DROP DATABASE IF EXISTS ") + name}); }

    // SET.INI of a settings folder for this database, reached on the given port of the test server's host.
    // silenceSeconds: how long the program waits for a silent server before it asks (0: its default).
    // An installation's settings folder below root, on this server through this port; false where the folder
    // could not be made.
    bool writeInstallation(const QTemporaryDir& root, int port) const {
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        if (!QDir().mkpath(settings))
            return false;
        writeSettings(settings, port);
        return true;
    }
    void writeSettings(const QString& settingsFolder, int port, int silenceSeconds = 0) const {
        IniFile ini(settingsFolder + QStringLiteral("/SET.INI"));
        const QString s = QStringLiteral("DATABASE_V3");
        if (silenceSeconds > 0)
            ini.writeInteger(s, QStringLiteral("SERVERSILENCE"), silenceSeconds);
        ini.writeBool(s, QStringLiteral("CS_CONNECTION"), true);
        ini.writeString(s, QStringLiteral("SERVERIP"), m_server.host);
        ini.writeInteger(s, QStringLiteral("SERVERPORT"), port);
        ini.writeString(s, QStringLiteral("USERNAME"), m_server.user);
        ini.writeString(s, QStringLiteral("USERPSWD"), m_server.password);
        ini.writeString(s, QStringLiteral("DATABASE_REMOTE"), name);
    }
    // A statement run by the server's own client, as another installation would; its rows tab-separated.
    QString sql(const QString& statement) const {
        QString out;
        run({}, {QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"), statement, name}, &out);
        return out.trimmed();
    }

    QString name;
    bool ok = false;

private:
    bool run(const QString& input, const QStringList& extra, QString* out = nullptr) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), m_server.password);
        p.setProcessEnvironment(env);
        if (!input.isEmpty())
            p.setStandardInputFile(input);
        p.start(QStringLiteral("mariadb"),
                QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-h"), m_server.host,
                            QStringLiteral("-P"), QString::number(m_server.port), QStringLiteral("-u"),
                            m_server.user} +
                    extra);
        const bool done = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!done)
            qWarning().noquote() << p.readAllStandardError();
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return done;
    }

    ServerAccess m_server;
};

// Undoes at a test's end, also when it fails, what one installation of the test left prepared on the server,
// so that the server's other tests never wait for its locks. Only that installation's saves are undone, known
// by the installation's mark in their ids; saves that tests beside this one have prepared stay.
struct OwnLeftoversUndo {
    const ServerDatabase& server;
    QString own; // "'mx9-<mark>-", once the installation's program is connected
    void ownerIs(const QSqlDatabase& db) {
        own = u'\'' + QString::fromLatin1(PreparedSaves::newXid(db, {}).gtrid.left(13));
    }
    ~OwnLeftoversUndo() {
        if (own.size() != 14)
            return;
        for (const QString& row : server.sql("XA RECOVER FORMAT='SQL'").split(u'\n', Qt::SkipEmptyParts))
            if (row.contains(own))
                server.sql(QStringLiteral("XA ROLLBACK ") + row.section(u'\t', 3));
    }
};

// Watches, from a thread of its own while the window's thread is held by a server call, for the program to
// show that it waits; what it saw is read after stop().
class WaitWatch {
public:
    WaitWatch() : m_thread([this] { run(); }) {}
    ~WaitWatch() { stop(); }
    WaitWatch(const WaitWatch&) = delete;
    WaitWatch& operator=(const WaitWatch&) = delete;
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 shownAfterMs = -1;
    int cursorShape = -1;
    QString text;

private:
    void run() {
        QElapsedTimer since;
        since.start();
        while (!m_stop) {
            if (ServerWaitNotice::shown()) {
                shownAfterMs = since.elapsed();
                // Set before the notice was said shown, and left alone while the window's thread waits.
                const QCursor* cursor = QGuiApplication::overrideCursor();
                cursorShape = cursor ? cursor->shape() : -1;
                text = ServerWaitNotice::shownText();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

QString listed(const QStringList& messages) {
    return QStringLiteral("%1 message(s):\n").arg(messages.size()) + messages.join(QStringLiteral("\n---\n"));
}

QToolButton* navButton(QWidget* frame, const QList<QToolButton*>& buttons, const QString& symbol) {
    for (QToolButton* b : buttons)
        if (b->text() == symbol)
            return b;
    qWarning() << "no button" << symbol << "on" << frame;
    return nullptr;
}

// Opens the program's address list and adds a new address with this name through its own button; the
// frame, or null.
TFrame_Adressen* startNewAddress(ProgramUnderTest& p, const QString& name) {
    p.window->ZeigeAdressen();
    auto* frame = p.window->findChild<TFrame_Adressen*>();
    if (!frame)
        return frame;
    frame->SMDBNavigator1[DbNavigator::NavInsert]->click();
    const int row = frame->Adressen->rowCount() - 1;
    frame->Adressen->setData(frame->Adressen->index(row, frame->Adressen->fieldIndex("Name")), name);
    p.ui.messages.clear();
    return frame;
}

const QString Refresh = QStringLiteral("\u21bb");
const QString Delete = QStringLiteral("\u2212");

} // namespace

class ServerOutageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST"))
            QSKIP("no MariaDB test server (run through scripts/test)");
    }

    void readoutStaysWhileTheServerIsAwayAndIsSavedOnceWhenItIsBack() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QVERIFY(
            !server.sql("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')").contains("ERROR"));
        outagetest::OutageProxy proxy(qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                                      qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        QVERIFY(proxy.port() > 0);

        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        legacy_sim::placeSorikChain(device, 0, legacy_sim::kGen1ChainStart,
                                    {legacy_sim::sorikMeasurements().front()});
        SimulatedSorik sim(device,
                           [&](const QString& settings) { server.writeSettings(settings, proxy.port()); });
        ProgramUnderTest& p = *sim.program;
        readouttest::FakeReadoutUi& readoutUi = sim.readoutUi;
        QVERIFY(p.dm->DB_is_ClientServer);
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(p.ui.messages.join('\n')));
        bool cutWhileChoosing = false;
        readoutUi.dialogAction = [&](QDialog& d) {
            DataGrid* grid = static_cast<TfrmAuswahlPanel&>(d).frame()->DBGrid1;
            grid->setCurrentIndex(grid->model()->index(0, 0));
            // The server stops while the user picks the address.
            if (cutWhileChoosing && !proxy.down())
                qWarning("the relay did not cut the server off");
            d.accept();
            return d.result();
        };

        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->SpeedButton2->click();
        QPointer<Tfrm_Sorik_Auslesen> window = qobject_cast<Tfrm_Sorik_Auslesen*>(frame->readoutWindow());
        QVERIFY(window);
        QCOMPARE(readoutUi.messages, QStringList{QStringLiteral("Auslesen beendet!")});
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);
        readoutUi.messages.clear();
        p.ui.messages.clear();
        const QStringList away{TfrmDatenModul::serverUnreachableText()};

        // Stopped during the save: one message in words, the technical text behind details, the read-out
        // still in its window.
        cutWhileChoosing = true;
        window->CheckBox1->setChecked(true);
        window->CheckBox1Click();
        window->BitBtn1->click();
        QCOMPARE(readoutUi.messages, away);
        QCOMPARE(readoutUi.errors, QStringList());
        QVERIFY(readoutUi.problemDetails.last().contains(QStringLiteral("Exception message")));
        QVERIFY(!readoutUi.problemDetails.last().contains(qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD")));
        QVERIFY(window && window->isVisible());
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);
        QCOMPARE(p.ui.messages, QStringList());

        // Saving again while it is away: said once, before any address list is built.
        cutWhileChoosing = false;
        const int dialogs = readoutUi.dialogs;
        readoutUi.messages.clear();
        window->BitBtn1->click();
        QCOMPARE(readoutUi.messages, away);
        QCOMPARE(readoutUi.dialogs, dialogs);

        // A list refresh and a family change: one message each, the window and its read-out stay.
        navButton(frame, frame->SMDBNavigator1, Refresh)->click();
        QCOMPARE(p.ui.messages, away);
        p.ui.messages.clear();
        p.click(G::dtKLV);
        QCOMPARE(p.ui.messages, away);
        QVERIFY(window && window->isVisible());
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Data"), QStringLiteral("0"));

        // The server is back: the next actions work without a restart, and the save stores the read-out once.
        QVERIFY(proxy.up());
        p.ui.messages.clear();
        readoutUi.messages.clear();
        navButton(frame, frame->SMDBNavigator1, Refresh)->click();
        QCOMPARE(p.ui.messages, QStringList());
        window->BitBtn1->click();
        QCOMPARE(readoutUi.messages, QStringList());
        QCOMPARE(readoutUi.errors, QStringList());
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(Type), MIN(Name) FROM Data"),
                 QStringLiteral("1\tSorik\tMuster"));
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 0);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);
        window->close();
        QTRY_VERIFY(window.isNull());

        // Cut again and back between two actions: the family change connects again by itself.
        QVERIFY(proxy.down());
        QVERIFY(proxy.up());
        p.click(G::dtKLV);
        p.click(G::dtSORIK);
        QCOMPARE(p.ui.messages, QStringList());
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);
    }

    // After a refused login, choosing a family or the addresses says that the server connection failed.
    void familyAfterAFailedLoginSaysTheServerConnectionFailed() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        IniFile(settings + QStringLiteral("/SET.INI"))
            .writeString(QStringLiteral("DATABASE_V3"), QStringLiteral("USERPSWD"), QStringLiteral("falsch"));
        ProgramUnderTest p(root.path());
        QVERIFY(!p.dm->DBConnection_ok);
        p.ui.messages.clear();
        p.click(G::dtSORIK);
        p.window->ZeigeAdressen();
        const QStringList failed{TfrmDatenModul::serverConnectionFailedText()};
        QCOMPARE(p.ui.messages, failed + failed);
    }

    // Deleting a measurement that another installation deleted meanwhile is said, and the list shows what
    // is left.
    void measurementDeletedElsewhereIsSaid() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(p.ui.messages.join('\n')));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("11"));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("12"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 2);
        frame->DBGrid1->selectRow(0);
        const QString serial =
            p.window->Daten()->record(frame->DBGrid1->currentSourceRow()).value("SerialNo").toString();
        server.sql("DELETE FROM Data WHERE SerialNo = '" + serial + "'");
        p.ui.messages.clear();
        p.ui.answers = {true};
        navButton(frame, frame->SMDBNavigator1, Delete)->click();
        QCOMPARE(p.ui.messages.size(), 1);
        QVERIFY2(p.ui.messages[0].contains(QStringLiteral("inzwischen an anderer Stelle gelöscht")),
                 qPrintable(p.ui.messages[0]));
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Data"), QStringLiteral("1"));
    }

    // Two installations add an address at the same time: the one that writes second gets the next key
    // instead of a refusal.
    void newAddressWhoseKeyWasTakenElsewhereGetsTheNextKey() {
        ServerDatabase server;
        QVERIFY(server.ok);
        const int port = qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT");
        QTemporaryDir rootA;
        QTemporaryDir rootB;
        QVERIFY(server.writeInstallation(rootA, port) && server.writeInstallation(rootB, port));
        ProgramUnderTest a(rootA.path());
        ProgramUnderTest b(rootB.path());
        QVERIFY(a.dm->DBConnection_ok && b.dm->DBConnection_ok);
        a.window->ZeigeAdressen();
        b.window->ZeigeAdressen();
        auto* frameA = a.window->findChild<TFrame_Adressen*>();
        auto* frameB = b.window->findChild<TFrame_Adressen*>();
        QVERIFY(frameA && frameB);
        // Both take the same next key for their new row.
        frameA->SMDBNavigator1AppendRecord();
        frameB->SMDBNavigator1AppendRecord();
        QCOMPARE(frameA->currentAddressId(), frameB->currentAddressId());
        QVERIFY(frameB->post());
        QVERIFY(frameA->post());
        QCOMPARE(a.ui.messages, QStringList());
        QCOMPARE(b.ui.messages, QStringList());
        QCOMPARE(server.sql("SELECT COUNT(DISTINCT ID), COUNT(*) FROM Addresses"), QStringLiteral("2\t2"));
    }

    // A server that stops answering (its process stopped) while a family's list is read: the read ends with
    // the message that the server is away, after the connection's time limits instead of the minutes TCP
    // would wait, and once the server answers again the next family change reads the list.
    void silentServerDuringAListReadIsSaidAndTheListReadsWhenItAnswersAgain() {
        PrivateServer own;
        QVERIFY(own.ok());
        ServerDatabase server(own.access);
        QVERIFY(server.ok);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, own.access.port);
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(p.ui.messages.join('\n')));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("11"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);
        p.ui.messages.clear();
        {
            StoppedServer stopped(own.pid);
            QVERIFY(stopped.stopped);
            QElapsedTimer waited;
            waited.start();
            p.click(G::dtSORIK);
            // The read's limit, then one attempt to connect again with its own limit; well below the two
            // minutes and more that a silent server held the window before.
            QVERIFY2(waited.elapsed() < 80000, qPrintable(QString::number(waited.elapsed())));
            QVERIFY2(p.ui.messages == QStringList{TfrmDatenModul::serverUnreachableText()},
                     qPrintable(listed(p.ui.messages)));
        }
        p.ui.messages.clear();
        server.sql(QStringLiteral("INSERT INTO Data (Type, SerialNo) VALUES ('KLV', '12')"));
        p.click(G::dtKLV);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 2);
    }

    // A stopped server: a list refresh, a family change and an address save show within a second that the
    // program waits (wait cursor and notice, seen while the window's thread is held), and each ends with the
    // message. After the server continues, the first save stores the address once: its insert, which the
    // stopped server received, is found, and the connection made again is used at once.
    void stoppedServerShowsTheWaitThenTheMessageAndTheFirstSaveAfterwardStoresOnce() {
        PrivateServer own;
        QVERIFY(own.ok());
        ServerDatabase server(own.access);
        QVERIFY(server.ok);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, own.access.port, 2);
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("11"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        p.ui.messages.clear();
        const QStringList away{TfrmDatenModul::serverUnreachableText()};

        const auto waitedAndSaid = [&](const char* what, const std::function<void()>& action) {
            WaitWatch watch;
            action();
            watch.stop();
            QVERIFY2(watch.shownAfterMs >= 0 && watch.shownAfterMs < 1000,
                     qPrintable(QStringLiteral("%1: shown after %2 ms").arg(what).arg(watch.shownAfterMs)));
            QCOMPARE(watch.cursorShape, int(Qt::WaitCursor));
            QVERIFY2(watch.text.contains(QStringLiteral("Datenbankserver")), qPrintable(watch.text));
            QVERIFY2(p.ui.messages == away,
                     qPrintable(QString::fromLatin1(what) + u' ' + listed(p.ui.messages)));
            p.ui.messages.clear();
            // Gone as soon as the program's event loop runs again.
            QTRY_VERIFY(!ServerWaitNotice::shown());
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        };
        {
            StoppedServer stopped(own.pid);
            QVERIFY(stopped.stopped);
            waitedAndSaid("refresh", [&] { navButton(frame, frame->SMDBNavigator1, Refresh)->click(); });
            waitedAndSaid("family", [&] { p.click(G::dtSORIK); });
        }

        p.window->ZeigeAdressen();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        auto* addresses = p.window->findChild<TFrame_Adressen*>();
        QVERIFY(addresses);
        addresses->SMDBNavigator1[DbNavigator::NavInsert]->click();
        const int row = addresses->Adressen->rowCount() - 1;
        QVERIFY(addresses->Adressen->setData(
            addresses->Adressen->index(row, addresses->Adressen->fieldIndex("Name")),
            QStringLiteral("Lorenz")));
        {
            StoppedServer stopped(own.pid);
            QVERIFY(stopped.stopped);
            waitedAndSaid("save", [&] { addresses->SMDBNavigator1[DbNavigator::NavPost]->click(); });
        }
        addresses->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(Name) FROM Addresses"), QStringLiteral("1\tLorenz"));
        QVERIFY(!addresses->Adressen->isDirty());
    }

    // The read-out's save with the server stopped ends with the message and keeps the read-out; after the
    // server continues, the first save stores it once.
    void readoutSaveAfterTheServerContinuesStoresOnce() {
        PrivateServer own;
        QVERIFY(own.ok());
        ServerDatabase server(own.access);
        QVERIFY(server.ok);
        QVERIFY(
            !server.sql("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')").contains("ERROR"));
        SorikWithItsFirstMeasurement sorik;
        SimulatedSorik sim(sorik.device, [&](const QString& settings) {
            server.writeSettings(settings, own.access.port, 2);
        });
        ProgramUnderTest& p = *sim.program;
        readouttest::FakeReadoutUi& readoutUi = sim.readoutUi;
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        QPointer<Tfrm_Sorik_Auslesen> window = sim.readForTheFirstAddress();
        QVERIFY(window);
        QCOMPARE(readoutUi.messages, QStringList{QStringLiteral("Auslesen beendet!")});
        readoutUi.messages.clear();
        p.ui.messages.clear();
        window->CheckBox1->setChecked(true);
        window->CheckBox1Click();
        {
            StoppedServer stopped(own.pid);
            QVERIFY(stopped.stopped);
            WaitWatch watch;
            window->BitBtn1->click();
            watch.stop();
            QVERIFY2(watch.shownAfterMs >= 0 && watch.shownAfterMs < 1000,
                     qPrintable(QString::number(watch.shownAfterMs)));
            QVERIFY2(readoutUi.messages == QStringList{TfrmDatenModul::serverUnreachableText()},
                     qPrintable(listed(readoutUi.messages)));
        }
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);
        readoutUi.messages.clear();
        window->BitBtn1->click();
        QVERIFY2(readoutUi.messages.isEmpty(), qPrintable(listed(readoutUi.messages)));
        QCOMPARE(readoutUi.errors, QStringList());
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(Type), MIN(Name) FROM Data"),
                 QStringLiteral("1\tSorik\tMuster"));
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 0);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // A statement the server works on for longer than the silence limit is waited for, with the wait shown,
    // and does not fail; the connection stays as it was.
    void statementLongerThanTheSilenceLimitIsWaitedFor() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"), 1);
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        p.ui.messages.clear();
        const int id = int(ServerWaits::connectionId(p.dm->UniConnection1()));
        WaitWatch watch;
        QSqlQuery q(p.dm->UniConnection1());
        QVERIFY2(q.exec(QStringLiteral("SELECT SLEEP(4)")) && q.next(), qPrintable(q.lastError().text()));
        watch.stop();
        QCOMPARE(q.value(0).toInt(), 0); // not interrupted
        QVERIFY(watch.shownAfterMs >= 0);
        QCOMPARE(p.dm->checkServer(), TfrmDatenModul::ServerState::Connected);
        QCOMPARE(int(ServerWaits::connectionId(p.dm->UniConnection1())), id);
        QCOMPARE(p.ui.messages, QStringList());
    }

    // A new address whose save never reached the server, while another installation stored a copy with the
    // same values under the same key: the next save does not take that row for its own, both are kept.
    void addressSaveThatNeverArrivedIsNotTakenForAnotherInstallationsCopy() {
        ServerDatabase server;
        QVERIFY(server.ok);
        outagetest::OutageProxy proxy(qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                                      qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        QVERIFY(proxy.port() > 0);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, proxy.port());
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        p.window->ZeigeAdressen();
        auto* frame = p.window->findChild<TFrame_Adressen*>();
        QVERIFY(frame);
        frame->SMDBNavigator1[DbNavigator::NavInsert]->click();
        const int row = frame->Adressen->rowCount() - 1;
        for (const auto& [field, value] : {std::pair{"Name", "Lorenz"}, std::pair{"City", "Bonn"}})
            QVERIFY(frame->Adressen->setData(frame->Adressen->index(row, frame->Adressen->fieldIndex(field)),
                                             QString::fromLatin1(value)));
        const qlonglong key = frame->currentAddressId();
        p.ui.messages.clear();

        QVERIFY(proxy.down());
        frame->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages == QStringList{TfrmDatenModul::serverUnreachableText()},
                 qPrintable(listed(p.ui.messages)));
        QCOMPARE(
            server.sql(QStringLiteral("INSERT INTO Addresses (ID, Name, City) VALUES (%1, 'Lorenz', 'Bonn'); "
                                      "SELECT COUNT(*) FROM Addresses")
                           .arg(key)),
            QStringLiteral("1"));
        QVERIFY(proxy.up());
        p.ui.messages.clear();
        frame->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*), COUNT(DISTINCT ID), MIN(City), MAX(City) FROM Addresses"),
                 QStringLiteral("2\t2\tBonn\tBonn"));
        QVERIFY(!frame->Adressen->isDirty());
    }

    // The server stores a new address but the answer is lost on the way back: the save connects again, finds
    // the address stored and does not store it again; a second save changes nothing.
    void addressSavedThoughItsAnswerWasLostIsStoredOnce() {
        ServerDatabase server;
        QVERIFY(server.ok);
        outagetest::OutageProxy proxy(qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                                      qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        QVERIFY(proxy.port() > 0);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, proxy.port());
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(p.ui.messages.join('\n')));
        p.window->ZeigeAdressen();
        auto* frame = p.window->findChild<TFrame_Adressen*>();
        QVERIFY(frame);
        frame->SMDBNavigator1[DbNavigator::NavInsert]->click();
        const int row = frame->Adressen->rowCount() - 1;
        QVERIFY(frame->Adressen->setData(frame->Adressen->index(row, frame->Adressen->fieldIndex("Name")),
                                         QStringLiteral("Lorenz")));
        p.ui.messages.clear();

        QVERIFY(proxy.cutAfter("INSERT INTO"));
        frame->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Addresses WHERE Name = 'Lorenz'"), QStringLiteral("1"));

        frame->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Addresses"), QStringLiteral("1"));
        QVERIFY(!frame->Adressen->isDirty());
        QCOMPARE(frame->Adressen->rowCount(), 1);
        QCOMPARE(frame->Adressen->index(0, frame->Adressen->fieldIndex("Name")).data().toString(),
                 QStringLiteral("Lorenz"));
    }

    // The server restarts while a new address is saved; afterwards another installation's connection has the
    // id the program's connection had. The program's repeated save stores the address once and leaves that
    // connection alone: its statement runs on and its change is done once.
    void repeatAfterARestartLeavesTheConnectionWithItsOldIdAlone() {
        PrivateServer own;
        QVERIFY(own.ok());
        ServerDatabase server(own.access);
        QVERIFY(server.ok);
        // Ids of this server run above those a restarted server gives its first connections, so that the test
        // can reach the program's id after the restart.
        for (int i = 0; i < 12; ++i)
            QVERIFY(TestConnection(own.access, server.name).open);
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        server.writeSettings(settings, own.access.port, 2);
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        p.window->ZeigeAdressen();
        auto* frame = p.window->findChild<TFrame_Adressen*>();
        QVERIFY(frame);
        frame->SMDBNavigator1[DbNavigator::NavInsert]->click();
        const int row = frame->Adressen->rowCount() - 1;
        QVERIFY(frame->Adressen->setData(frame->Adressen->index(row, frame->Adressen->fieldIndex("Name")),
                                         QStringLiteral("Lorenz")));
        p.ui.messages.clear();
        const unsigned long oldId = ServerWaits::connectionId(p.dm->UniConnection1());
        QVERIFY(oldId > 0);

        QVERIFY(own.stop());
        frame->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages == QStringList{TfrmDatenModul::serverUnreachableText()},
                 qPrintable(listed(p.ui.messages)));
        p.ui.messages.clear();
        QVERIFY(own.start());

        // Another installation connects until it has the program's old id; its statement then waits on a
        // lock the test holds, so that it runs for as long as the test wants.
        const QString held =
            QStringLiteral("held_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        std::atomic<int> phase{
            0}; // 1: the old id taken (or missed), 2: the lock is held, 3: the statement ended
        std::atomic<bool> tookId{false};
        QString otherResult;
        std::thread other([&] {
            for (int attempt = 0; attempt < 100 && !tookId; ++attempt) {
                TestConnection c(own.access, server.name);
                const unsigned long id = c.id();
                if (id > oldId)
                    break;
                if (id != oldId)
                    continue;
                tookId = true;
                phase = 1;
                while (phase < 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                otherResult =
                    c.run(QStringLiteral("INSERT INTO Data (Type, SerialNo) SELECT 'KLV', '77' FROM DUAL "
                                         "WHERE GET_LOCK('%1', 120) = 1")
                              .arg(held));
                otherResult += c.run(QStringLiteral("SELECT ROW_COUNT()"));
            }
            phase = 3;
        });
        QTRY_VERIFY_WITH_TIMEOUT(phase == 1 || phase == 3, 60000);
        if (!tookId) {
            other.join();
            QFAIL("the old connection id was taken by another connection of the server");
        }
        TestConnection holder(own.access, server.name);
        QCOMPARE(holder.run(QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(held)), QStringLiteral("1"));
        phase = 2;
        QTRY_COMPARE_WITH_TIMEOUT(
            server.sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                      "WHERE ID = %1 AND INFO LIKE 'INSERT INTO Data%'")
                           .arg(oldId)),
            QStringLiteral("1"), 60000);

        frame->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(Name) FROM Addresses"), QStringLiteral("1\tLorenz"));
        QVERIFY(!frame->Adressen->isDirty());
        // The other installation's statement still runs, and ends as it would have without the program.
        QCOMPARE(int(phase), 2);
        QCOMPARE(holder.run(QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(held)), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(int(phase), 3, 60000);
        other.join();
        QCOMPARE(otherResult, QStringLiteral("1"));
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(SerialNo) FROM Data"), QStringLiteral("1\t77"));
    }

    // A program ends between the prepare and the commit of a new address (the relay drops its connection
    // right after the prepare passed and lets nothing through afterwards). The prepared insert holds the next
    // key: another installation's new address waits for it and ends, within the lock limit, with a message
    // in the program's words that names the workstation and what an administrator can do, its row kept. The
    // program's next start commits its own leftover and says so once; the address is there once, and the
    // other installation then saves without waiting.
    void saveEndedBetweenPrepareAndCommitIsSettledAtTheNextStart() {
        ServerDatabase server;
        QVERIFY(server.ok);
        outagetest::OutageProxy proxy(qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                                      qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        QVERIFY(proxy.port() > 0);
        QTemporaryDir rootA;
        QTemporaryDir rootB;
        QVERIFY(server.writeInstallation(rootA, proxy.port()) &&
                server.writeInstallation(rootB, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT")));
        // The server's prepared transactions are the whole server's: those of tests beside this one stay
        // apart.
        const auto prepared = [&] {
            QStringList rows = server.sql("XA RECOVER").split(u'\n', Qt::SkipEmptyParts);
            rows.sort();
            return rows;
        };
        const QStringList before = prepared();
        OwnLeftoversUndo undo{server, {}};
        qlonglong key = 0;
        {
            ProgramUnderTest a(rootA.path());
            QVERIFY2(a.dm->DBConnection_ok, qPrintable(listed(a.ui.messages)));
            undo.ownerIs(a.dm->UniConnection1());
            auto* frame = startNewAddress(a, QStringLiteral("Lorenz"));
            QVERIFY(frame);
            key = frame->currentAddressId();
            QVERIFY(proxy.downAfter("XA PREPARE"));
            frame->SMDBNavigator1[DbNavigator::NavPost]->click();
            QVERIFY2(a.ui.messages == QStringList{TfrmDatenModul::serverUnreachableText()},
                     qPrintable(listed(a.ui.messages)));
        }
        // Another test's save may be prepared for a moment at the same time: the leftover is the one new row
        // that stays.
        QString mine;
        const auto foundMine = [&] {
            QStringList leftovers = prepared();
            for (const QString& row : before)
                leftovers.removeOne(row);
            mine = leftovers.size() == 1 && leftovers[0].contains(QStringLiteral("mx9-")) ? leftovers[0]
                                                                                          : QString();
            return !mine.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(foundMine(), 20000);

        ProgramUnderTest b(rootB.path());
        QVERIFY2(b.dm->DBConnection_ok, qPrintable(listed(b.ui.messages)));
        auto* frameB = startNewAddress(b, QStringLiteral("Berger"));
        QVERIFY(frameB);
        QCOMPARE(frameB->currentAddressId(), key);
        QElapsedTimer waited;
        waited.start();
        frameB->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(waited.elapsed() < 45000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(b.ui.messages.size(), 1);
        const QString said = b.ui.messages.first();
        for (const QString& part :
             {QStringLiteral("Der Datensatz ist gesperrt"), QStringLiteral("eine unterbrochene Speicherung"),
              QStringLiteral("Die Änderung wurde nicht gespeichert"), QStringLiteral("des Arbeitsplatzes "),
              QStringLiteral(" fest."), QStringLiteral("XA ROLLBACK X'")})
            QVERIFY2(said.contains(part), qPrintable(said + QStringLiteral("\n--- lacks: ") + part));
        QVERIFY2(!said.contains(QStringLiteral("Exception")), qPrintable(said));
        QVERIFY(frameB->Adressen->isDirty());
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Addresses"), QStringLiteral("0"));

        QVERIFY(proxy.up());
        {
            ProgramUnderTest a(rootA.path());
            QVERIFY(a.dm->DBConnection_ok);
            const QString takenOver =
                QStringLiteral("Eine unterbrochene Speicherung dieses Arbeitsplatzes wurde jetzt "
                               "abgeschlossen.\r\nGespeichert ist die Adresse Nr. %1.")
                    .arg(key);
            QVERIFY2(a.ui.messages.count(takenOver) == 1, qPrintable(listed(a.ui.messages)));
        }
        QVERIFY(!prepared().contains(mine));
        QCOMPARE(server.sql(QStringLiteral("SELECT COUNT(*), MIN(ID) FROM Addresses WHERE Name = 'Lorenz'")),
                 QStringLiteral("1\t%1").arg(key));

        b.ui.messages.clear();
        waited.restart();
        frameB->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY2(b.ui.messages.isEmpty(), qPrintable(listed(b.ui.messages)));
        QVERIFY(!frameB->Adressen->isDirty());
        QCOMPARE(server.sql("SELECT COUNT(*), COUNT(DISTINCT ID) FROM Addresses"), QStringLiteral("2\t2"));
    }

    // A new address whose save ended unseen between its prepare and its commit (the relay lets the commit
    // never reach the server, or loses the answer to the prepare), and which an administrator then commits or
    // rolls back, after which another installation may save a new address of its own. The program's next save
    // decides by what the server holds: each address is stored once, none is overwritten, and a new number
    // the address had to take is said.
    void saveWhoseEndWasNotSeenIsDecidedByWhatTheServerHolds_data() {
        QTest::addColumn<bool>("prepareAnswered"); // else the answer to the prepare is lost
        QTest::addColumn<QString>("administrator");
        QTest::addColumn<bool>("otherSaves");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("said"); // %1 the key the address had, %2 the one it has

        const QString moved =
            QStringLiteral("Die Adresse Nr. %1 war nicht gespeichert, und ihre Nummer ist "
                           "inzwischen vergeben. Sie ist jetzt als Adresse Nr. %2 gespeichert.");
        QTest::newRow("commit held, rolled back, key taken")
            << true << QStringLiteral("ROLLBACK") << true << 1 << moved;
        QTest::newRow("commit held, rolled back")
            << true << QStringLiteral("ROLLBACK") << false << 1 << QString();
        QTest::newRow("commit held, committed, next key taken")
            << true << QStringLiteral("COMMIT") << true << 1 << QString();
        QTest::newRow("prepare unanswered, committed, next key taken")
            << false << QStringLiteral("COMMIT") << true << 1 << QString();
        QTest::newRow("prepare unanswered, rolled back, key taken, English")
            << false << QStringLiteral("ROLLBACK") << true << 3
            << QStringLiteral(
                   "The address no. %1 was not stored, and its number has been taken meanwhile. It "
                   "is now stored as address no. %2.");
    }
    void saveWhoseEndWasNotSeenIsDecidedByWhatTheServerHolds() {
        QFETCH(bool, prepareAnswered);
        QFETCH(QString, administrator);
        QFETCH(bool, otherSaves);
        QFETCH(int, language);
        QFETCH(QString, said);
        ServerDatabase server;
        QVERIFY(server.ok);
        outagetest::OutageProxy proxy(qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                                      qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        QVERIFY(proxy.port() > 0);
        QTemporaryDir rootA;
        QTemporaryDir rootB;
        QVERIFY(server.writeInstallation(rootA, proxy.port()) &&
                server.writeInstallation(rootB, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT")));
        // The server's prepared transactions are the whole server's: those of tests beside this one stay
        // apart, and what this test leaves is undone at its end, also when it fails.
        const auto prepared = [&] {
            return server.sql("XA RECOVER FORMAT='SQL'").split(u'\n', Qt::SkipEmptyParts);
        };
        const QStringList before = prepared();
        OwnLeftoversUndo undo{server, {}};

        ProgramUnderTest a(rootA.path());
        QVERIFY2(a.dm->DBConnection_ok, qPrintable(listed(a.ui.messages)));
        undo.ownerIs(a.dm->UniConnection1());
        a.dm->SetProgrammlanguage(language);
        TFrame_Adressen* frameA = startNewAddress(a, QStringLiteral("Lorenz"));
        QVERIFY(frameA);
        const qlonglong key = frameA->currentAddressId();
        QVERIFY(prepareAnswered ? proxy.downBefore("XA COMMIT") : proxy.downAfter("XA PREPARE"));
        frameA->SMDBNavigator1[DbNavigator::NavPost]->click();
        QVERIFY2(a.ui.messages == QStringList{TfrmDatenModul::serverUnreachableText()},
                 qPrintable(listed(a.ui.messages)));
        QVERIFY(frameA->Adressen->isDirty());

        // The administrator settles the save once the server has let its connection go (another test's save
        // may be prepared for a moment at the same time: the program's is the one new row that stays).
        QString xid;
        bool done = false;
        const auto settled = [&] {
            if (done)
                return true;
            QStringList leftovers = prepared();
            for (const QString& row : std::as_const(before))
                leftovers.removeOne(row);
            if (leftovers.size() != 1)
                return false;
            xid = leftovers[0].section(u'\t', 3);
            server.sql(QStringLiteral("XA %1 %2").arg(administrator, xid));
            done = !prepared().contains(leftovers[0]);
            return done;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
        const bool committed = administrator == QLatin1String("COMMIT");
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Addresses"),
                 committed ? QStringLiteral("1") : QStringLiteral("0"));

        // Another installation saves a new address meanwhile, without waiting: under the same key when the
        // program's insert was undone, under the next one when it was committed.
        const qlonglong keyB = committed ? key + 1 : key;
        if (otherSaves) {
            ProgramUnderTest b(rootB.path());
            QVERIFY2(b.dm->DBConnection_ok, qPrintable(listed(b.ui.messages)));
            TFrame_Adressen* frameB = startNewAddress(b, QStringLiteral("Berger"));
            QVERIFY(frameB);
            QCOMPARE(frameB->currentAddressId(), keyB);
            frameB->SMDBNavigator1[DbNavigator::NavPost]->click();
            QVERIFY2(b.ui.messages.isEmpty(), qPrintable(listed(b.ui.messages)));
            QVERIFY(!frameB->Adressen->isDirty());
        }

        QVERIFY(proxy.up());
        a.ui.messages.clear();
        frameA->SMDBNavigator1[DbNavigator::NavPost]->click();
        const bool moved = otherSaves && !committed;
        const QStringList expected = moved ? QStringList{said.arg(key).arg(key + 1)} : QStringList{};
        QVERIFY2(a.ui.messages == expected, qPrintable(listed(a.ui.messages)));
        QVERIFY(!frameA->Adressen->isDirty());
        const qlonglong keyA = moved ? key + 1 : key;
        QCOMPARE(frameA->currentAddressId(), keyA);
        QCOMPARE(server.sql("SELECT GROUP_CONCAT(ID) FROM Addresses WHERE Name = 'Lorenz'"),
                 QString::number(keyA));
        if (otherSaves)
            QCOMPARE(server.sql("SELECT GROUP_CONCAT(ID) FROM Addresses WHERE Name = 'Berger'"),
                     QString::number(keyB));
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Addresses"), QString::number(otherSaves ? 2 : 1));
        QVERIFY(!prepared().contains(xid));
        a.dm->SetProgrammlanguage(1);
    }

    // A record edited here while another program deletes it, or makes the same change first: the deletion is
    // said (in German and in English) with the form's values kept; the same change is a plain success (the
    // rows found count, not the rows changed). On a server database and on an SQLite file alike.
    void recordGoneElsewhereIsSaidAnUnchangedSaveIsNot_data() {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("deleted"); // else the same change is made elsewhere first
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("said");

        const QString gone =
            QStringLiteral("Der Datensatz ist nicht mehr vorhanden: er wurde inzwischen an "
                           "anderer Stelle gelöscht oder geändert.\r\nDie Änderung wurde nicht "
                           "gespeichert; die Eingaben bleiben im Formular erhalten.");
        const QString goneEnglish =
            QStringLiteral("The record is no longer there: it has been deleted or changed "
                           "elsewhere meanwhile.\r\nThe change was not saved; the "
                           "entries stay in the form.");
        for (const bool onServer : {true, false}) {
            const char* db = onServer ? "server" : "SQLite";
            QTest::addRow("%s: address deleted", db)
                << onServer << QStringLiteral("address") << true << 1 << gone;
            QTest::addRow("%s: address changed alike", db)
                << onServer << QStringLiteral("address") << false << 1 << QString();
            QTest::addRow("%s: measurement deleted, English", db)
                << onServer << QStringLiteral("measurement") << true << 3 << goneEnglish;
            QTest::addRow("%s: measurement changed alike", db)
                << onServer << QStringLiteral("measurement") << false << 1 << QString();
            QTest::addRow("%s: address deletion of one deleted", db)
                << onServer << QStringLiteral("address deletion") << true << 1
                << QStringLiteral(
                       "1 der Adressen wurde(n) inzwischen an anderer Stelle gelöscht. Die Liste wird "
                       "aktualisiert.");
        }
    }
    void recordGoneElsewhereIsSaidAnUnchangedSaveIsNot() {
        QFETCH(bool, onServer);
        QFETCH(QString, record);
        QFETCH(bool, deleted);
        QFETCH(int, language);
        QFETCH(QString, said);
        QTemporaryDir root;
        std::optional<ServerDatabase> server;
        if (onServer) {
            server.emplace();
            QVERIFY(server->ok);
            const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
            QVERIFY(QDir().mkpath(settings));
            server->writeSettings(settings, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        }
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        {
            QSqlQuery q(p.dm->UniConnection1());
            QVERIFY2(q.exec("INSERT INTO Addresses (ID, Name, City) VALUES (1, 'Muster', 'Bonn')"),
                     qPrintable(q.lastError().text()));
        }
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("11"));
        // Another program on the same database: the server's own client, or a connection of its own to the
        // file.
        const QString otherName = QStringLiteral("other_program");
        const auto elsewhere = [&](const QString& statement) {
            if (server)
                return server->sql(statement + QStringLiteral("; SELECT ROW_COUNT()"));
            QSqlDatabase other = QSqlDatabase::contains(otherName)
                                     ? QSqlDatabase::database(otherName)
                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
            if (!other.isOpen()) {
                other.setDatabaseName(p.dm->DatabaseFileName);
                other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
                other.open();
            }
            QSqlQuery q(other);
            return q.exec(statement) ? QString::number(q.numRowsAffected())
                                     : QStringLiteral("ERROR ") + q.lastError().text();
        };
        const auto closeOther = qScopeGuard([&] {
            if (QSqlDatabase::contains(otherName)) {
                QSqlDatabase::database(otherName, false).close();
                QSqlDatabase::removeDatabase(otherName);
            }
        });
        p.dm->SetProgrammlanguage(language);
        const auto fieldValue = [&](const QString& select) {
            QSqlQuery q(p.dm->UniConnection1());
            return q.exec(select) && q.next() ? q.value(0).toString() : QStringLiteral("(none)");
        };
        p.ui.messages.clear();
        if (record == QLatin1String("measurement")) {
            p.click(G::dtKLV);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            PagedSqlModel* daten = p.window->Daten();
            QCOMPARE(daten->rowCount(), 1);
            frame->DBGrid1->selectRow(0);
            QVERIFY(daten->setData(daten->index(0, daten->fieldIndex("SerialNo")), QStringLiteral("12")));
            QCOMPARE(elsewhere(deleted ? QStringLiteral("DELETE FROM Data")
                                       : QStringLiteral("UPDATE Data SET SerialNo = '12'")),
                     QStringLiteral("1"));
            frame->SMDBNavigator1[DbNavigator::NavPost]->click();
            QVERIFY2(p.ui.messages == (said.isEmpty() ? QStringList() : QStringList{said}),
                     qPrintable(listed(p.ui.messages)));
            QCOMPARE(daten->isDirty(), deleted);
            QCOMPARE(daten->index(0, daten->fieldIndex("SerialNo")).data(Qt::EditRole).toString(),
                     QStringLiteral("12"));
            QCOMPARE(fieldValue("SELECT MIN(SerialNo) FROM Data"),
                     deleted ? QString() : QStringLiteral("12"));
        } else {
            p.window->ZeigeAdressen();
            auto* frame = p.window->findChild<TFrame_Adressen*>();
            QVERIFY(frame);
            QCOMPARE(frame->Adressen->rowCount(), 1);
            if (record == QLatin1String("address deletion")) {
                frame->DBGrid1->selectRow(0);
                QCOMPARE(elsewhere(QStringLiteral("DELETE FROM Addresses")), QStringLiteral("1"));
                frame->SMDBNavigator1[DbNavigator::NavDelete]->click();
                QVERIFY2(p.ui.messages == QStringList{said}, qPrintable(listed(p.ui.messages)));
                QCOMPARE(frame->Adressen->rowCount(), 0);
            } else {
                const QModelIndex city = frame->Adressen->index(0, frame->Adressen->fieldIndex("City"));
                QVERIFY(frame->Adressen->setData(city, QStringLiteral("Köln")));
                QCOMPARE(elsewhere(deleted ? QStringLiteral("DELETE FROM Addresses")
                                           : QStringLiteral("UPDATE Addresses SET City = 'Köln'")),
                         QStringLiteral("1"));
                frame->SMDBNavigator1[DbNavigator::NavPost]->click();
                QVERIFY2(p.ui.messages == (said.isEmpty() ? QStringList() : QStringList{said}),
                         qPrintable(listed(p.ui.messages)));
                QCOMPARE(frame->Adressen->isDirty(), deleted);
                QCOMPARE(frame->Adressen->index(0, frame->Adressen->fieldIndex("City"))
                             .data(Qt::EditRole)
                             .toString(),
                         QStringLiteral("Köln"));
                QCOMPARE(fieldValue("SELECT MIN(City) FROM Addresses"),
                         deleted ? QString() : QStringLiteral("Köln"));
            }
        }
        p.dm->SetProgrammlanguage(1);
    }

    // A record another installation holds (the test's own open transaction): a measurement deletion and an
    // address change each end within the lock limit with the program's message, in German and in
    // English, never the technical box; once the record is free, the same action stores what was kept.
    void recordHeldElsewhereIsSaidInTheProgramsWords() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QVERIFY(
            !server.sql("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')").contains("ERROR"));
        QTemporaryDir root;
        const QString settings = root.filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
        QVERIFY(QDir().mkpath(settings));
        const int port = qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT");
        server.writeSettings(settings, port);
        ProgramUnderTest p(root.path());
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("11"));
        ServerAccess access;
        TestConnection holder(access, server.name);
        QVERIFY(holder.open);

        struct Case {
            const char* what;
            int language;
            const char* locked;
            std::function<void()> act;
        };
        TFrame_Adressen* addresses = nullptr;
        TFrame_all* measurements = nullptr;
        const std::vector<Case> cases{
            {"measurement deletion", 3, "The record is locked",
             [&] {
                 p.click(G::dtKLV);
                 measurements = qobject_cast<TFrame_all*>(p.window->currentFrame());
                 QVERIFY(measurements);
                 QCOMPARE(measurements->DBGrid1->model()->rowCount(), 1);
                 measurements->DBGrid1->selectRow(0);
                 p.ui.messages.clear();
                 p.ui.answers = {true};
                 navButton(measurements, measurements->SMDBNavigator1, Delete)->click();
             }},
            {"address change", 1, "Der Datensatz ist gesperrt",
             [&] {
                 p.window->ZeigeAdressen();
                 addresses = p.window->findChild<TFrame_Adressen*>();
                 QVERIFY(addresses);
                 p.ui.messages.clear();
                 QVERIFY(addresses->Adressen->setData(
                     addresses->Adressen->index(0, addresses->Adressen->fieldIndex("City")),
                     QStringLiteral("Köln")));
                 addresses->SMDBNavigator1[DbNavigator::NavPost]->click();
             }},
        };
        for (const Case& c : cases) {
            p.dm->SetProgrammlanguage(c.language);
            QCOMPARE(holder.run(QStringLiteral("START TRANSACTION")), QString());
            QVERIFY(
                !holder.run(QStringLiteral("SELECT COUNT(*) FROM Addresses FOR UPDATE")).startsWith("ERROR"));
            QVERIFY(!holder.run(QStringLiteral("SELECT COUNT(*) FROM Data FOR UPDATE")).startsWith("ERROR"));
            QElapsedTimer waited;
            waited.start();
            c.act();
            QVERIFY2(waited.elapsed() < 45000, qPrintable(QString::number(waited.elapsed())));
            QVERIFY2(p.ui.messages.size() == 1 && p.ui.messages[0].contains(QLatin1String(c.locked)) &&
                         !p.ui.messages[0].contains(QStringLiteral("Exception")),
                     qPrintable(QLatin1String(c.what) + u' ' + listed(p.ui.messages)));
            QCOMPARE(holder.run(QStringLiteral("ROLLBACK")), QString());
        }
        p.dm->SetProgrammlanguage(1);
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(City) FROM Addresses"), QStringLiteral("1\tBonn"));
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Data"), QStringLiteral("1"));

        // Free again: the kept change is stored, the deletion done.
        p.ui.messages.clear();
        addresses->SMDBNavigator1[DbNavigator::NavPost]->click();
        p.click(G::dtKLV);
        measurements = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(measurements);
        measurements->DBGrid1->selectRow(0);
        p.ui.answers = {true};
        navButton(measurements, measurements->SMDBNavigator1, Delete)->click();
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(City) FROM Addresses"), QStringLiteral("1\tKöln"));
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Data"), QStringLiteral("0"));
    }

    // A read-out's save while another installation holds the measurement table (the test's open transaction):
    // the save ends within the lock limit with the program's message, the read-out stays in its window, and
    // once the table is free the save stores it once.
    void readoutSaveOnAHeldTableIsSaidAndKept() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QVERIFY(
            !server.sql("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')").contains("ERROR"));
        SorikWithItsFirstMeasurement sorik;
        SimulatedSorik sim(sorik.device, [&](const QString& settings) {
            server.writeSettings(settings, qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        });
        ProgramUnderTest& p = *sim.program;
        readouttest::FakeReadoutUi& readoutUi = sim.readoutUi;
        QVERIFY2(p.dm->DBConnection_ok, qPrintable(listed(p.ui.messages)));
        QPointer<Tfrm_Sorik_Auslesen> window = sim.readForTheFirstAddress();
        QVERIFY(window);
        readoutUi.messages.clear();
        p.ui.messages.clear();
        window->CheckBox1->setChecked(true);
        window->CheckBox1Click();
        {
            TestConnection holder(ServerAccess{}, server.name);
            QCOMPARE(holder.run(QStringLiteral("START TRANSACTION")), QString());
            QCOMPARE(holder.run(QStringLiteral("SELECT COUNT(*) FROM Data FOR UPDATE")), QStringLiteral("0"));
            QElapsedTimer waited;
            waited.start();
            window->BitBtn1->click();
            QVERIFY2(waited.elapsed() < 45000, qPrintable(QString::number(waited.elapsed())));
            QVERIFY2(readoutUi.messages.size() == 1 &&
                         readoutUi.messages[0].startsWith(QStringLiteral("Der Datensatz ist gesperrt")),
                     qPrintable(listed(readoutUi.messages)));
            QCOMPARE(readoutUi.errors, QStringList());
        }
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 1);
        QCOMPARE(server.sql("SELECT COUNT(*) FROM Data"), QStringLiteral("0"));
        readoutUi.messages.clear();
        window->BitBtn1->click();
        QVERIFY2(readoutUi.messages.isEmpty(), qPrintable(listed(readoutUi.messages)));
        QCOMPARE(server.sql("SELECT COUNT(*), MIN(Type), MIN(Name) FROM Data"),
                 QStringLiteral("1\tSorik\tMuster"));
        QCOMPARE(p.dm->Readout.Messungen.recordCount(), 0);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(listed(p.ui.messages)));
        window->close();
        QTRY_VERIFY(window.isNull());
    }
};

QTEST_MAIN(ServerOutageTest)
#include "qt_server_outage.moc"
