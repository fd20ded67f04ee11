// Updates, help and news of the main window: the network update folder, the online check against a local
// HTTPS server (python3 http.server behind TLS, with a certificate of a test authority made by the openssl
// tool, bound to 127.0.0.1 and ended by the test), and the help entries. Addresses and programs are recorded
// by stand-ins instead of being opened.
#include "MainWindowTestSupport.h"

#include "IniFile.h"
#include "ProgramUpdate.h"
#include "UpdateChecker.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTimer>

namespace {

bool run(const QString& program, const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << program << args.join(u' ') << p.readAllStandardError();
        return false;
    }
    return true;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An HTTPS server on a loopback port for the files of its folder, with a certificate for 127.0.0.1 signed by
// a test authority of its own.
class TlsServer {
public:
    TlsServer() {
        const QString d = m_dir.path();
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        writeFile(QDir(d).filePath("server.ext"), "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                                  "extendedKeyUsage=serverAuth\n"
                                                  "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        m_ok = run("openssl",
                   QStringList{"req", "-x509"} + ec +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                   "/CN=MX9 test authority", "-addext", "basicConstraints=critical,CA:TRUE",
                                   "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   d) &&
               run("openssl",
                   QStringList{"req"} + ec +
                       QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                   d) &&
               run("openssl",
                   {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                   d) &&
               QDir(d).mkdir("www");
        if (!m_ok)
            return;
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MX9_TLS_SERVER), QDir(d).filePath("www"),
                        QDir(d).filePath("server.pem"), QDir(d).filePath("server.key")});
        m_ok = m_server.waitForStarted(10000) && m_server.waitForReadyRead(10000);
        m_port = m_ok ? m_server.readLine().trimmed().toInt() : 0;
        m_ok = m_port > 0;
    }
    ~TlsServer() {
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    bool ok() const { return m_ok; }
    QUrl url(const QString& file) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(file));
    }
    void serve(const QString& file, const QByteArray& content) const {
        writeFile(QDir(m_dir.path()).filePath(QStringLiteral("www/") + file), content);
    }
    QList<QSslCertificate> authority() const {
        return QSslCertificate::fromPath(QDir(m_dir.path()).filePath("ca.pem"));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    bool m_ok = false;
};

QByteArray answer(int version, const QString& file) {
    return QStringLiteral(
               R"({"MX9": {"version": %1, "file": "%2", "md5": "d41d8cd98f00b204e9800998ecf8427e"}})")
        .arg(version)
        .arg(file)
        .toUtf8();
}

// The window's browser stand-in records the addresses it was given.
void recordAddresses(TfrmMain& window, QStringList& opened) {
    window.openUrl = [&opened](const QUrl& url) {
        opened << url.toString();
        return true;
    };
}

const QString Newer = QStringLiteral("Eine neuere Version der Software ist verfügbar!\r\n"
                                     "Möchten Sie die neue Version herunterladen?");

} // namespace

class UpdatesHelpTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QSslSocket::supportsSsl())
            QFAIL("Qt has no TLS backend");
        m_server = std::make_unique<TlsServer>();
        QVERIFY(m_server->ok());
    }
    void cleanupTestCase() { m_server.reset(); }
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    // The checker reports only a version above the program's own, from this program's member of the answer.
    void checkerReportsOnlyNewerVersions() {
        const struct {
            const char* name;
            QByteArray body;
            bool offered;
            bool failed;
        } cases[] = {
            {"newer", answer(3020018, "https://dl.example/mx9.deb"), true, false},
            {"same", answer(3020017, "https://dl.example/mx9.deb"), false, false},
            {"older", answer(3020016, "https://dl.example/mx9.deb"), false, false},
            {"other program only", R"({"Other": {"version": 9999999, "file": "https://dl.example/x"}})",
             false, true},
            {"no JSON", "<html>maintenance</html>", false, true},
        };
        for (const auto& c : cases) {
            m_server->serve(QStringLiteral("answer.json"), c.body);
            UpdateChecker checker(m_server->url(QStringLiteral("answer.json")), QStringLiteral("MX9"));
            checker.setCurrentVersion(3020017);
            checker.addCaCertificates(m_server->authority());
            QSignalSpy offers(&checker, &UpdateChecker::newUpdateAvailable);
            QSignalSpy failures(&checker, &UpdateChecker::failed);
            QSignalSpy done(&checker, &UpdateChecker::finished);
            checker.checkForUpdate();
            QVERIFY2(done.wait(20000), c.name);
            QCOMPARE(offers.size(), c.offered ? 1 : 0);
            QCOMPARE(failures.size(), c.failed ? 1 : 0);
            if (c.offered) {
                const auto offer = offers.first().first().value<ProgramUpdate::UpdateOffer>();
                QCOMPARE(offer.version, 3020018);
                QCOMPARE(offer.file, QStringLiteral("https://dl.example/mx9.deb"));
            }
        }
    }

    // Without the test authority the server's certificate is not trusted: nothing is asked of it, and the
    // main window says why.
    void untrustedServerIsRefused() {
        m_server->serve(QStringLiteral("answer.json"),
                        answer(9999999, QStringLiteral("https://dl.example/x")));
        ProgramUnderTest p(m_root->path());
        p.ui.messages.clear();
        UpdateChecker checker(m_server->url(QStringLiteral("answer.json")), QStringLiteral("MX9"));
        QSignalSpy refused(&checker, &UpdateChecker::certificateRefused);
        QSignalSpy offers(&checker, &UpdateChecker::newUpdateAvailable);
        QSignalSpy done(&checker, &UpdateChecker::finished);
        p.window->setUpdateChecker(&checker);
        QStringList opened;
        recordAddresses(*p.window, opened);
        p.window->show();
        QVERIFY(done.wait(20000));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(offers.size(), 0);
        QVERIFY(p.ui.questions.isEmpty());
        QVERIFY(opened.isEmpty());
        QCOMPARE(p.ui.messages.size(), 1);
        QVERIFY(p.ui.messages.first().startsWith(QStringLiteral("Die Update-Prüfung wurde abgebrochen")));
    }

    void httpErrorIsAFailure() {
        UpdateChecker checker(m_server->url(QStringLiteral("missing.json")), QStringLiteral("MX9"));
        checker.setCurrentVersion(1);
        checker.addCaCertificates(m_server->authority());
        QSignalSpy failures(&checker, &UpdateChecker::failed);
        QSignalSpy done(&checker, &UpdateChecker::finished);
        checker.checkForUpdate();
        QVERIFY(done.wait(20000));
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures.first().first().toString().startsWith(QStringLiteral("404")));
    }

    // At the first showing the main window asks the server; a newer version is offered and, on Yes, only an
    // https address reaches the browser.
    void mainWindowOpensOnlyHttpsAddresses() {
        const struct {
            const char* file;
            bool yes;
            bool opened;
        } cases[] = {
            {"https://dl.example/mx9-3.3.deb", true, true},
            {"https://dl.example/mx9-3.3.deb", false, false},
            {"http://dl.example/mx9-3.3.deb", true, false},
            {"file:///tmp/setup.sh", true, false},
            {"/tmp/setup.sh", true, false},
        };
        for (const auto& c : cases) {
            QTemporaryDir root;
            m_server->serve(QStringLiteral("answer.json"),
                            answer(*UpdateChecker::ownVersion() + 1, QString::fromLatin1(c.file)));
            ProgramUnderTest p(root.path());
            p.ui.messages.clear();
            UpdateChecker checker(m_server->url(QStringLiteral("answer.json")), QStringLiteral("MX9"));
            checker.addCaCertificates(m_server->authority());
            QSignalSpy done(&checker, &UpdateChecker::finished);
            p.window->setUpdateChecker(&checker);
            QStringList opened;
            recordAddresses(*p.window, opened);
            p.ui.answers.push_back(c.yes);
            p.window->show();
            QVERIFY(done.wait(20000));
            QCOMPARE(p.ui.questions, QStringList{Newer});
            QCOMPARE(opened, c.opened ? QStringList{QString::fromLatin1(c.file)} : QStringList());
            // A refused address is named to the user.
            QCOMPARE(p.ui.messages.size(), c.yes && !c.opened ? 1 : 0);
            p.window->hide();
        }
    }

    // The network update: the question for the version cases, the start-up switch, the menu entry, and the
    // update program shown to the user, never run.
    void networkUpdate() {
        const struct {
            const char* name;
            bool nwuIni;
            int offered; // VERSION in update.ini
            bool checkSwitch;
            bool asked;
            bool menuVisible;
            bool online;
        } cases[] = {
            {"newer offered", true, 6, true, true, true, false},
            {"same number", true, 5, true, false, true, false},
            {"switch off", true, 6, false, false, true, false},
            {"no MX9NWU.INI", false, 6, true, false, false, true},
            {"no MX9NWU.INI, switch off", false, 6, false, false, false, false},
        };
        for (const auto& c : cases) {
            QTemporaryDir root;
            QTemporaryDir program;
            QTemporaryDir share;
            ProgramUnderTest p(root.path());
            p.ui.messages.clear();
            if (c.nwuIni)
                writeFile(QDir(program.path()).filePath("MX9NWU.INI"),
                          "[UPDATE]\r\nPATH=" + share.path().toLocal8Bit() + "\r\nLASTVERSION=5\r\n");
            writeFile(QDir(share.path()).filePath("update.ini"),
                      "[UPDATE]\r\nVERSION=" + QByteArray::number(c.offered));
            writeFile(QDir(share.path()).filePath("NWUpdate.exe"), "#!/bin/sh\ntouch ran\n");
            IniFile(p.dm->IniDateiFileName).writeBool("UPDATE", "CHECK_FOR_LANUPDATE", c.checkSwitch);
            QStringList started;
            p.window->startProgram = [&started](const QString& program) {
                started << program;
                return true;
            };
            // A checker on a closed loopback port: whether the check starts is all that counts here.
            UpdateChecker checker(QUrl(QStringLiteral("https://127.0.0.1:1/answer.json")),
                                  QStringLiteral("MX9"));
            p.window->setUpdateChecker(&checker);
            p.window->ProgramFolder = program.path();
            p.ui.answers.push_back(true);
            p.window->LeseProgrammeinstellungen();
            p.window->PruefeNetzwerkupdate();
            QCOMPARE(p.ui.questions.size(), c.asked ? 1 : 0);
            if (c.asked) {
                QCOMPARE(p.ui.questions.first(),
                         QStringLiteral("Es wurden neue Komponenten gefunden. Möchten Sie "
                                        "die neuen Komponenten installieren?"));
                QVERIFY(p.window->NWUTimer->isActive());
                QCOMPARE(p.window->NWUTimer->interval(), 2000);
                QVERIFY(!p.window->shownews);
            }
            QCOMPARE(p.window->Netzwerkupdate1->isVisible(), c.menuVisible);
            p.window->show();
            QCOMPARE(checker.isRunning(), c.online);
            QSignalSpy done(&checker, &UpdateChecker::finished);
            if (checker.isRunning())
                QVERIFY(done.wait(20000));

            // The menu entry starts the timer without a question, whatever the switch says.
            if (c.menuVisible) {
                p.window->NWUTimer->stop();
                p.ui.questions.clear();
                p.window->Netzwerkupdate1->trigger();
                QVERIFY(p.window->NWUTimer->isActive());
                QVERIFY(p.ui.questions.isEmpty());
                p.window->NWUTimerTimer();
                QVERIFY(!p.window->NWUTimer->isActive());
                QCOMPARE(p.ui.messages.size(), 1);
                QVERIFY(p.ui.messages.first().endsWith(QDir(share.path()).filePath("NWUpdate.exe")));
                QVERIFY(started.isEmpty());
                QVERIFY(!QFile::exists(QDir(program.path()).filePath("NWUpdate.exe")));
                QVERIFY(p.window->isVisible()); // the program goes on
                // Without the update program in the folder: the copy message, once.
                QFile::remove(QDir(share.path()).filePath("NWUpdate.exe"));
                p.ui.messages.clear();
                p.window->NWUTimerTimer();
                QCOMPARE(p.ui.messages, QStringList{QStringLiteral("Kann \"NWUpdate.exe\" nicht kopieren")});
            }
            p.window->hide();
        }
    }

    // Help file, remote help (Shift chooses the other program) and the news page.
    void helpEntries() {
        ProgramUnderTest p(m_root->path());
        QTemporaryDir program;
        p.window->ProgramFolder = program.path();
        QStringList started;
        p.window->startProgram = [&started](const QString& path) {
            started << path;
            return true;
        };
        QStringList opened;
        recordAddresses(*p.window, opened);
        p.window->Hilfe2->trigger();
        QCOMPARE(p.ui.opened, QStringList{QDir(program.path()).filePath("MX9.pdf")});

        // Missing programs: nothing started, nothing said.
        p.ui.messages.clear();
        p.window->Onlinehilfe1Click(false);
        QVERIFY(started.isEmpty());
        writeFile(QDir(program.path()).filePath("dsgast.exe"), "x");
        writeFile(QDir(program.path()).filePath("fvgast.exe"), "x");
        p.window->Onlinehilfe1Click(false);
        p.window->Onlinehilfe1Click(true);
        QCOMPARE(started, QStringList({QDir(program.path()).filePath("dsgast.exe"),
                                       QDir(program.path()).filePath("fvgast.exe")}));
        QVERIFY(p.ui.messages.isEmpty());

        p.window->News1->trigger();
        QCOMPARE(opened, QStringList{UpdateChecker::newsUrl().toString()});
        QVERIFY(opened.first().startsWith(QStringLiteral("https://")));
    }

private:
    std::unique_ptr<TlsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_root;
};

QTEST_MAIN(UpdatesHelpTest)
#include "qt_updates_help.moc"
