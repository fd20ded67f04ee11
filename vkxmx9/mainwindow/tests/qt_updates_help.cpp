// Updates, help and news of the main window: the network update folder, the online check against a local
// HTTPS server (python3 http.server behind TLS, with a certificate of a test authority made by the openssl
// tool, bound to 127.0.0.1 and ended by the test), and the help entries. Addresses and programs are recorded
// by stand-ins instead of being opened.
#include "MainWindowTestSupport.h"

#include "IniFile.h"
#include "ProgramUpdate.h"
#include "TlsTestServer.h"
#include "UpdateChecker.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTimer>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(tlstest::writeBytes(path, bytes));
}

using tlstest::TlsServer;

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

const QString Components = QStringLiteral("Es wurden neue Komponenten gefunden. Möchten Sie die neuen "
                                          "Komponenten installieren?");

// A network update folder offering update 6 (or `offered`) to a program folder whose MX9NWU.INI names update
// 5 as installed; its update program, a shell script, writes its own path and the count of its arguments into
// `marker`.
void writeNetworkFolder(const QString& program, const QString& share, const QString& marker,
                        int offered = 6) {
    writeFile(QDir(program).filePath("MX9NWU.INI"),
              "[UPDATE]\r\nPATH=" + share.toLocal8Bit() + "\r\nLASTVERSION=5\r\n");
    writeFile(QDir(share).filePath("update.ini"), "[UPDATE]\r\nVERSION=" + QByteArray::number(offered));
    const QString script = QDir(share).filePath("NWUpdate.exe");
    writeFile(script, "#!/bin/sh\necho \"$0 $#\" > '" + marker.toLocal8Bit() + "'\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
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

    // Offline, or without a usable own version, the check ends at once: nothing is asked (an address that
    // cannot be reached would otherwise end in a failure) and nothing is reported.
    void checkerAsksNothingOfflineOrWithoutVersion() {
        const struct {
            const char* name;
            bool online;
            std::optional<int> version;
        } cases[] = {{"offline", false, 3020017}, {"no version", true, std::nullopt}, {"version 0", true, 0}};
        for (const auto& c : cases) {
            UpdateChecker checker(QUrl(QStringLiteral("https://127.0.0.1:1/answer.json")),
                                  QStringLiteral("MX9"));
            checker.setCurrentVersion(c.version);
            checker.setOnlineTest([&c] { return c.online; });
            QSignalSpy failures(&checker, &UpdateChecker::failed);
            QSignalSpy offers(&checker, &UpdateChecker::newUpdateAvailable);
            QSignalSpy done(&checker, &UpdateChecker::finished);
            checker.checkForUpdate();
            QVERIFY2(!checker.isRunning(), c.name);
            QCOMPARE(done.size(), 1);
            QTest::qWait(200);
            QCOMPARE(failures.size(), 0);
            QCOMPARE(offers.size(), 0);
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

    // The network update: the question for the version cases, the start-up switch and the menu entry.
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
                p.window->NWUTimer->stop();
            }
            p.window->hide();
        }
    }

    // Accepting the question at start: 2000 ms later the update program of the network folder is copied into
    // the user's own folder, started there without parameters, and the program ends.
    void networkUpdateStartsTheCopiedProgram() {
        QTemporaryDir root;
        QTemporaryDir program;
        QTemporaryDir share;
        QTemporaryDir out;
        const QString marker = QDir(out.path()).filePath(QStringLiteral("ran"));
        writeNetworkFolder(program.path(), share.path(), marker);
        ProgramUnderTest p(root.path(), 13, {"VKXMX9"}, false, [&program](ProgramUnderTest& self) {
            self.window->ProgramFolder = program.path();
            self.ui.messages.clear();
            self.ui.answers.push_back(true);
        });
        QCOMPARE(p.ui.questions, QStringList{Components});
        QVERIFY(p.window->NWUTimer->isActive());
        p.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!p.window->isVisible(), 20000);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join(u'\n')));

        // The copy ran, by its path in the user's folder and with no arguments.
        const QString copy =
            QDir(ProgramUpdate::localUpdateFolder()).filePath(QStringLiteral("NWUpdate.exe"));
        QVERIFY(copy.startsWith(QDir(root.path()).absolutePath() + u'/'));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 20000);
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(ran.readAll()).trimmed(), copy + QStringLiteral(" 0"));
        // Only its owner may read, change or run it; so is its folder.
        QCOMPARE(QFileInfo(copy).permissions() & QFileDevice::Permissions(0x7077),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFileInfo(ProgramUpdate::localUpdateFolder()).permissions() &
                     QFileDevice::Permissions(0x7077),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QDir(ProgramUpdate::localUpdateFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("NWUpdate.exe")});
    }

    // Through the menu entry: an update program that others than its owner could have changed, or that is
    // missing or not a program, is neither copied nor started; the message says why, and the program stays.
    void networkUpdateRefusesProgramsOthersCouldChange() {
        const QString Cannot = QStringLiteral("Kann \"NWUpdate.exe\" nicht kopieren\n");
        const struct {
            const char* name;
            std::function<void(const QString& share, const QString& file)> spoil;
            const char* reason; // %1: the folder, %2: the update program
        } cases[] = {
            {"world-writable folder",
             [](const QString& share, const QString&) {
                 QFile::setPermissions(share, QFileDevice::Permissions(0x7777));
             },
             "Der Netzwerk-Update-Ordner %1 kann von anderen Benutzern als seinem Eigentümer geändert "
             "werden."},
            {"group-writable folder",
             [](const QString& share, const QString&) {
                 QFile::setPermissions(share, QFileDevice::Permissions(0x7775));
             },
             "Der Netzwerk-Update-Ordner %1 kann von anderen Benutzern als seinem Eigentümer geändert "
             "werden."},
            {"world-writable file",
             [](const QString&, const QString& file) {
                 QFile::setPermissions(file, QFileDevice::Permissions(0x7777));
             },
             "%2 kann von anderen Benutzern als seinem Eigentümer geändert werden."},
            {"missing file", [](const QString&, const QString& file) { QFile::remove(file); }, "%2 fehlt."},
            {"not executable",
             [](const QString&, const QString& file) {
                 QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
             },
             "%2 ist keine ausführbare Datei."},
            {"link to a program",
             [](const QString& share, const QString& file) {
                 QFile::rename(file, QDir(share).filePath(QStringLiteral("real")));
                 QFile::link(QDir(share).filePath(QStringLiteral("real")), file);
             },
             "%2 ist keine ausführbare Datei."},
            {"folder of the copy taken",
             [](const QString&, const QString&) {
                 writeFile(ProgramUpdate::localUpdateFolder(), "not a folder");
             },
             "Die Kopie nach %3 ist misslungen."},
            // Copied, but the system cannot run it: said as well, not taken for a started update.
            {"program that cannot run",
             [](const QString&, const QString& file) {
                 writeFile(file, "#!/nonexistent/interpreter\n");
                 QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             },
             "%4 konnte nicht gestartet werden."},
        };
        for (const auto& c : cases) {
            QTemporaryDir root;
            QTemporaryDir program;
            QTemporaryDir share;
            QTemporaryDir out;
            const QString marker = QDir(out.path()).filePath(QStringLiteral("ran"));
            const QString file = QDir(share.path()).filePath(QStringLiteral("NWUpdate.exe"));
            // Version 5 is installed and offered: no question at start, the menu entry is the way in.
            writeNetworkFolder(program.path(), share.path(), marker, 5);
            ProgramUnderTest p(root.path(), 13, {"VKXMX9"}, false, [&program](ProgramUnderTest& self) {
                self.window->ProgramFolder = program.path();
            });
            QVERIFY(p.ui.questions.isEmpty());
            p.ui.messages.clear();
            // The user's folder lies in the settings folder of this run.
            const QString copy =
                QDir(ProgramUpdate::localUpdateFolder()).filePath(QStringLiteral("NWUpdate.exe"));
            QVERIFY(copy.startsWith(QDir(root.path()).absolutePath() + u'/'));
            c.spoil(share.path(), file);
            p.window->show();
            QVERIFY(p.window->Netzwerkupdate1->isVisible());
            p.window->Netzwerkupdate1->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(p.ui.messages.size(), 1, 20000);
            QCOMPARE(p.ui.messages.first(),
                     Cannot + QString::fromUtf8(c.reason)
                                  .replace(QStringLiteral("%1"), share.path())
                                  .replace(QStringLiteral("%2"), file)
                                  .replace(QStringLiteral("%3"), ProgramUpdate::localUpdateFolder())
                                  .replace(QStringLiteral("%4"), copy));
            QVERIFY2(p.window->isVisible(), c.name);
            QCOMPARE(QFileInfo::exists(copy), QByteArray(c.reason).startsWith("%4"));
            QVERIFY(!QFileInfo::exists(marker));
            QFile::setPermissions(share.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

        // Missing programs: nothing started, and the user is told so, in the language shown.
        p.ui.messages.clear();
        p.window->Onlinehilfe1->trigger();
        QVERIFY(started.isEmpty());
        QCOMPARE(p.ui.messages, QStringList{"Die Onlinehilfe ist auf diesem System nicht verfügbar."});
        p.window->ChangeLanguage(3);
        p.window->Onlinehilfe1->trigger();
        QCOMPARE(p.ui.messages.last(), QString("Online help is not available on this system."));
        p.window->ChangeLanguage(1);
        p.ui.messages.clear();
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
