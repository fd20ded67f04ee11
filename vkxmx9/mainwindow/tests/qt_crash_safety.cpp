// Crash safety of the main window's whole-database steps: a child process (this program, running one of the
// child slots) does the step through the window's own menu and is killed with SIGKILL right before a chosen
// call (the kill points of tests/killpoint); the next start of the program must then find the old state or
// the new one, the databases intact, and nothing left behind.
#include "MainWindowTestSupport.h"

#include "BackupArchive.h"
#include "RestoreJournal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString settingsOf(const QString& root) {
    return root + QStringLiteral("/ValmorGmbH/MX9_Version3");
}

int rows(const QString& file, const QString& table) {
    return uitest::sqlite3(file, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

bool copyTree(const QString& from, const QString& to) {
    QProcess p;
    p.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct ChildEnd {
    bool killed = false;
    bool passed = false;
    QString output;
};

// Runs a child slot of this test program on a settings root, killed at the n-th call of a function.
ChildEnd runChild(const QString& slot, const QString& root, const QString& file, const QString& killAt) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MX9_CHILD_ROOT"), root);
    env.insert(QStringLiteral("MX9_CHILD_FILE"), file);
    env.insert(QStringLiteral("MX9_KILL_AT"), killAt);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MX9_KILLPOINT_PRELOAD));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {slot});
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
    }
    ChildEnd end;
    end.killed = p.exitStatus() == QProcess::CrashExit;
    end.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    end.output = QString::fromUtf8(p.readAll());
    return end;
}

// Names in a settings folder that only an unfinished step leaves: prepared replacements, the restore marker
// and temporary files beside the databases.
QStringList leftovers(const QString& folder) {
    static const QRegularExpression temporary(QStringLiteral("\\.(s3db|DVX)\\.[A-Za-z0-9]{6}$"));
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.endsWith(QStringLiteral(".restore-part")) ||
            name.startsWith(QStringLiteral("MX9.restore")) || temporary.match(name).hasMatch())
            found << name;
    return found;
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void restoreChild();
    void restoreSurvivesAKillAtEveryStep();
};

void CrashSafetyTest::restoreChild() {
    const QString root = qEnvironmentVariable("MX9_CHILD_ROOT");
    if (root.isEmpty())
        QSKIP("runs only as the child of a kill test");
    ProgramUnderTest p(root, 13, {"VKXMX9"}, true);
    p.ui.files = {qEnvironmentVariable("MX9_CHILD_FILE")};
    p.ui.answers = {true};
    p.window->Wiederherstellung1->trigger();
    QCOMPARE(p.ui.messages, QStringList{"Bitte Programm neu starten."});
}

void CrashSafetyTest::restoreSurvivesAKillAtEveryStep() {
    if (!qEnvironmentVariableIsEmpty("MX9_CHILD_ROOT"))
        QSKIP("the child runs its own slot only");
    QTemporaryDir base;
    const QString before = base.filePath("before");
    const QString archive = base.filePath("backup.zdvx");
    {
        // The backup holds one measurement and one DVX device, with measured data over several archive
        // blocks; after it, the program stores a second of each.
        ProgramUnderTest p(before, 13, {"VKXMX9"}, true);
        p.ui.messages.clear(); // the new database's notice
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
        QSqlQuery q(p.dm->UniConnection1());
        QVERIFY(q.exec("UPDATE Data SET MeasuredData1 = randomblob(300000)"));
        p.dvx->AddDevice(QStringLiteral("Quenda3"), QStringLiteral("100/00001"),
                         QStringLiteral("00:11:22:33:44:55"), 100);
        p.ui.saveFiles = {archive};
        p.window->Datensicherung1->trigger();
        QCOMPARE(p.ui.messages, QStringList{"Datensicherung erfolgreich abgeschlossen!"});
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("2"));
        p.dvx->AddDevice(QStringLiteral("Quenda3"), QStringLiteral("100/00002"),
                         QStringLiteral("00:11:22:33:44:56"), 100);
    }
    const QString mainName = QStringLiteral("/MX9.s3db");
    const QString dvxName = QStringLiteral("/MX9.DVX");
    QCOMPARE(rows(settingsOf(before) + mainName, "Data"), 2);
    QCOMPARE(rows(settingsOf(before) + dvxName, "Devices"), 2);

    int run = 0;
    int rolledBack = 0;
    int finished = 0;
    bool saidFinished = false;
    bool saidDiscarded = false;
    for (const char* function : {"archive_read_data", "rename"}) {
        bool completed = false;
        for (int n = 1; n <= 60 && !completed; ++n) {
            const QString root = base.filePath(QStringLiteral("run%1").arg(++run));
            QVERIFY(copyTree(before, root));
            const QString killAt = QStringLiteral("%1:%2").arg(QLatin1String(function)).arg(n);
            const ChildEnd end = runChild(QStringLiteral("restoreChild"), root, archive, killAt);
            QVERIFY2(end.killed || end.passed, qPrintable(killAt + u'\n' + end.output));
            completed = end.passed;

            // The next start: an interrupted restore is finished or rolled back before anything opens.
            QStringList messages;
            {
                ProgramUnderTest again(root, 13, {"VKXMX9"}, true);
                messages = again.ui.messages;
                QVERIFY2(again.dm->DBConnection_ok, qPrintable(killAt + u'\n' + messages.join(u'\n')));
                QVERIFY2(again.dvx->isOpen(), qPrintable(killAt));
            }
            const QString settings = settingsOf(root);
            const QString main = settings + mainName;
            const QString dvx = settings + dvxName;
            QCOMPARE(uitest::sqlite3(main, "PRAGMA integrity_check"), QStringLiteral("ok"));
            QCOMPARE(uitest::sqlite3(dvx, "PRAGMA integrity_check"), QStringLiteral("ok"));
            const int data = rows(main, "Data");
            const int devices = rows(dvx, "Devices");
            // Both old or both new: never a mix, never an empty database made in a missing one's place.
            QVERIFY2(
                (data == 2 && devices == 2) || (data == 1 && devices == 1),
                qPrintable(
                    QStringLiteral("%1: %2 measurements, %3 devices").arg(killAt).arg(data).arg(devices)));
            QVERIFY2(leftovers(settings).isEmpty(),
                     qPrintable(killAt + u' ' + leftovers(settings).join(u' ')));
            if (completed) {
                QCOMPARE(data, 1);
                break;
            }
            const bool restored = data == 1;
            (restored ? finished : rolledBack)++;
            // What the next start says: a restore it finished or one it discarded; nothing when the kill fell
            // before the restore was marked or after it had ended.
            const QString finishedText = QStringLiteral("Eine unterbrochene Wiederherstellung wurde abgeschlossen.");
            const QString discardedText =
                QStringLiteral("Eine unterbrochene Wiederherstellung wurde verworfen; die Datenbank ist unverändert.");
            QVERIFY2(messages.isEmpty() || messages == QStringList{restored ? finishedText : discardedText},
                     qPrintable(killAt + u'\n' + messages.join(u'\n')));
            saidFinished = saidFinished || messages.contains(finishedText);
            saidDiscarded = saidDiscarded || messages.contains(discardedText);
        }
        QVERIFY2(completed, function);
    }
    // Kills fell both before and after the point from which the restore goes through.
    QVERIFY(rolledBack > 0);
    QVERIFY(finished > 0);
    QVERIFY(saidFinished);
    QVERIFY(saidDiscarded);
}

QTEST_MAIN(CrashSafetyTest)
#include "qt_crash_safety.moc"
