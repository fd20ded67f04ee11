#include "MainWindowTestSupport.h"

#include "IniFile.h"
#include "SingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

// The program started as a process: one per settings folder.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartEndsQuietlyWithoutTouchingTheDatabase() {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/ValmorGmbH/MX9_Version3");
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

private:
    static void start(QProcess& process, const QString& root) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MX9_DATA_ROOT"), root);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(MX9_PROGRAM), {});
        QVERIFY(process.waitForStarted());
    }

    static bool waitForServer(const QString& folder) {
        for (int i = 0; i < 300; ++i) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::serverName(folder));
            if (socket.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "qt_single_instance.moc"
