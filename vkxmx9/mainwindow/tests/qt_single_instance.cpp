#include "MainWindowTestSupport.h"

#include "IniFile.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A local user other than nobody for the program: the numbers need no account.
constexpr uid_t ProgramUser = 4242;

// Listens as another user on a socket path, takes every connection and what it sends, and reports
// "<connections> <bytes>" once its standard input closes.
const char* Eavesdropper = R"(
import os, select, socket, sys
path = sys.argv[1]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path)
os.chmod(path, 0o777)
s.listen(8)
print("ready", flush=True)
connections = 0
received = 0
while True:
    ready, _, _ = select.select([s, sys.stdin], [], [])
    if s in ready:
        c, _ = s.accept()
        connections += 1
        c.settimeout(10)
        try:
            while True:
                chunk = c.recv(65536)
                if not chunk:
                    break
                received += len(chunk)
        except OSError:
            pass
        c.close()
    if sys.stdin in ready and not os.read(sys.stdin.fileno(), 1):
        break
os.unlink(path)
print(connections, received, flush=True)
)";

// The child runs as the given user with no supplementary groups.
void runAs(QProcess& process, uid_t uid, gid_t gid) {
    process.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(97);
    });
}

} // namespace

// The program started as a process: one per settings folder.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartEndsQuietlyWithoutTouchingTheDatabase() {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/ValmorGmbH/MX9_Version3");
        // The socket goes below the cache folder when there is no runtime folder: not the real one.
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.path() + QStringLiteral("/cache")));
        const auto restoreCache = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", oldCache); });
        {
            // A settings folder with its database, made as the program's first start makes it.
            ProgramUnderTest p(root.path());
            QVERIFY(p.dm->DBConnection_ok);
        }
        QProcess first;
        start(first, root.path());
        QVERIFY(waitForServer(folder));

        // Were the second start to open a database, it would have to create this one.
        const QString other = root.path() + QStringLiteral("/other.s3db");
        QVERIFY(IniFile(folder + QStringLiteral("/SET.INI"))
                    .writeString(QStringLiteral("DATABASE_V3"), QStringLiteral("DATABASE_LOCAL"), other));
        QProcess second;
        start(second, root.path());
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(first.state(), QProcess::Running);

        // A program that died leaves its lock behind; the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QVERIFY(IniFile(folder + QStringLiteral("/SET.INI"))
                    .deleteKey(QStringLiteral("DATABASE_V3"), QStringLiteral("DATABASE_LOCAL")));
        QProcess third;
        start(third, root.path());
        QVERIFY(waitForServer(folder));
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        third.waitForFinished(5000);
    }

    // Another local user on the name the socket used to have (the temporary folder and a hash anyone can
    // compute) learns nothing of a later start: the program's socket lies in a folder of its user alone, with
    // or without a runtime folder. The second start still ends quietly.
    void anotherUserOnTheOldSocketNameGetsNothing() {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || nobody == nullptr)
            QSKIP("needs root, to run the program and the other user (nobody) as two users of their own");
        for (const bool runtimeFolder : {true, false}) {
            QTemporaryDir root(QStringLiteral("/tmp/mx9-instance-XXXXXX"));
            QVERIFY(root.isValid());
            const QString home = root.path() + QStringLiteral("/home");
            const QString runtime = root.path() + QStringLiteral("/run");
            QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
            for (const QString& path : {root.path(), home, runtime})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), ProgramUser, ProgramUser), 0);
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
            QProcessEnvironment env = programEnvironment(root.path());
            env.insert(QStringLiteral("HOME"), home);
            env.remove(QStringLiteral("XDG_CACHE_HOME"));
            env.remove(QStringLiteral("TMPDIR"));
            if (runtimeFolder)
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            else
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            const QString folder = root.path() + QStringLiteral("/ValmorGmbH/MX9_Version3");
            const QString oldName = QStringLiteral("/tmp/") + SingleInstance::socketName(folder);
            const QString newName = (runtimeFolder ? runtime : home + QStringLiteral("/.cache/VKXMX9")) +
                                    u'/' + SingleInstance::socketName(folder);

            QFile::remove(oldName);
            QProcess other;
            runAs(other, nobody->pw_uid, nobody->pw_gid);
            other.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromLatin1(Eavesdropper), oldName});
            QVERIFY(other.waitForStarted());
            QByteArray said;
            QTRY_VERIFY2_WITH_TIMEOUT((said += other.readAllStandardOutput()).contains("ready"),
                                      other.readAllStandardError().constData(), 30000);

            QProcess first;
            start(first, env, {}, ProgramUser);
            QVERIFY(waitForServer(newName));
            // The socket folder is the user's alone.
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(QFileInfo(newName).path()).constData(), &st), 0);
            QCOMPARE(st.st_uid, ProgramUser);
            QCOMPARE(st.st_mode & 077, 0u);

            QProcess second;
            start(second, env, {root.path() + QStringLiteral("/Kunde.MXE")}, ProgramUser);
            QVERIFY(second.waitForFinished(60000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);

            other.closeWriteChannel();
            QVERIFY(other.waitForFinished(30000));
            QCOMPARE(other.exitCode(), 0);
            said += other.readAllStandardOutput();
            QCOMPARE(said.mid(said.indexOf('\n') + 1).trimmed(), QByteArray("0 0"));
            first.kill();
            first.waitForFinished(5000);
        }
    }

    // A socket that another user put where the running program's socket was is told nothing: the next start
    // sees whose it is, warns, and runs on its own instead of handing its command line over.
    void socketOfAnotherUserIsToldNothing() {
        if (::geteuid() != 0)
            QSKIP("needs root, to run the program as a user of its own beside another one");
        QTemporaryDir root(QStringLiteral("/tmp/mx9-instance-XXXXXX"));
        QVERIFY(root.isValid());
        const QString runtime = root.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(runtime));
        for (const QString& path : {root.path(), runtime})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), ProgramUser, ProgramUser), 0);
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        QProcessEnvironment env = programEnvironment(root.path());
        env.insert(QStringLiteral("HOME"), root.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const QString folder = root.path() + QStringLiteral("/ValmorGmbH/MX9_Version3");
        const QString name = runtime + u'/' + SingleInstance::socketName(folder);

        QProcess first;
        start(first, env, {}, ProgramUser);
        QVERIFY(waitForServer(name));
        // This process (root) takes the name over; the program's user may connect to it.
        QVERIFY(QLocalServer::removeServer(name));
        QLocalServer stranger;
        stranger.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(stranger.listen(name));

        QProcess second;
        second.setProcessChannelMode(QProcess::SeparateChannels);
        start(second, env, {root.path() + QStringLiteral("/Kunde.MXE")}, ProgramUser, false);
        QVERIFY(stranger.waitForNewConnection(60000));
        QLocalSocket* peer = stranger.nextPendingConnection();
        QVERIFY(peer);
        // The program hangs up without a word.
        QTRY_VERIFY_WITH_TIMEOUT(peer->state() == QLocalSocket::UnconnectedState, 60000);
        QCOMPARE(peer->readAll(), QByteArray());
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += second.readAllStandardError()).contains("belongs to another user") ||
                second.state() != QProcess::Running,
            60000);
        // It runs on its own.
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(first.state(), QProcess::Running);
        for (QProcess* p : {&first, &second}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

private:
    static QProcessEnvironment programEnvironment(const QString& root) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MX9_DATA_ROOT"), root);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        return env;
    }

    static void start(QProcess& process, const QProcessEnvironment& env, const QStringList& arguments,
                      uid_t uid, bool forwardErrors = true) {
        process.setProcessEnvironment(env);
        if (forwardErrors)
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runAs(process, uid, uid);
        process.start(QStringLiteral(MX9_PROGRAM), arguments);
        QVERIFY(process.waitForStarted());
    }

    static void start(QProcess& process, const QString& root) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MX9_DATA_ROOT"), root);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(MX9_PROGRAM), {});
        QVERIFY(process.waitForStarted());
    }

    // The program's socket, by the settings folder or by its path.
    static bool waitForServer(const QString& folderOrPath) {
        const QString name = folderOrPath.contains(QStringLiteral("/VKXMX9-"))
                                 ? folderOrPath
                                 : SingleInstance::serverName(folderOrPath);
        for (int i = 0; i < 1200; ++i) {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (socket.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "qt_single_instance.moc"
