// The program on a server database as a team uses it, against the MariaDB server that scripts/test starts: the
// server taken away (through a relay that cuts it off as a stopped server does) during a save, a list refresh
// and a family change, and brought back; a measurement another installation deleted; a new address whose key
// another installation took meanwhile.
#include "MainWindowTestSupport.h"
#include "OutageProxy.h"
#include "SimulatedSorik.h"

#include "DataGrid.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TfrmAuswahlPanel.h"
#include "Tfrm_Sorik_Auslesen.h"

#include "device_commands.h"
#include "families.h"
#include "pty_device.h"

#include <QCheckBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>

using G = TVkxDeviceType_general;

namespace {

// A database of its own on the test server with the shipped schema, dropped at the end.
class ServerDatabase {
public:
    ServerDatabase()
        : name(QStringLiteral("mx9_outage_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'))) {
        ok = run({}, {QStringLiteral("-e"), QStringLiteral("CREATE DATABASE ") + name}) &&
             run(QStringLiteral(MX9_DATABASE_SOURCE_DIR "/sql/mariadb-schema.sql"), {name});
    }
    ~ServerDatabase() { run({}, {QStringLiteral("-e"), QStringLiteral("DROP DATABASE IF EXISTS ") + name}); }

    // SET.INI of a settings folder for this database, reached on the given port of the test server's host.
    void writeSettings(const QString& settingsFolder, int port) const {
        IniFile ini(settingsFolder + QStringLiteral("/SET.INI"));
        const QString s = QStringLiteral("DATABASE_V3");
        ini.writeBool(s, QStringLiteral("CS_CONNECTION"), true);
        ini.writeString(s, QStringLiteral("SERVERIP"), qEnvironmentVariable("MX9_TEST_MYSQL_HOST"));
        ini.writeInteger(s, QStringLiteral("SERVERPORT"), port);
        ini.writeString(s, QStringLiteral("USERNAME"), qEnvironmentVariable("MX9_TEST_MYSQL_USER"));
        ini.writeString(s, QStringLiteral("USERPSWD"), qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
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
    static bool run(const QString& input, const QStringList& extra, QString* out = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
        p.setProcessEnvironment(env);
        if (!input.isEmpty())
            p.setStandardInputFile(input);
        p.start(QStringLiteral("mariadb"),
                QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-h"),
                            qEnvironmentVariable("MX9_TEST_MYSQL_HOST"), QStringLiteral("-P"),
                            qEnvironmentVariable("MX9_TEST_MYSQL_PORT"), QStringLiteral("-u"),
                            qEnvironmentVariable("MX9_TEST_MYSQL_USER")} +
                    extra);
        const bool done = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!done)
            qWarning().noquote() << p.readAllStandardError();
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return done;
    }
};

QToolButton* navButton(QWidget* frame, const QList<QToolButton*>& buttons, const QString& symbol) {
    for (QToolButton* b : buttons)
        if (b->text() == symbol)
            return b;
    qWarning() << "no button" << symbol << "on" << frame;
    return nullptr;
}

const QString Refresh = QStringLiteral("\u21bb");
const QString Delete = QStringLiteral("\u2212");

} // namespace

class ServerOutageTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST"))
            QSKIP("no MariaDB test server (run through scripts/test)");
    }

    void readoutStaysWhileTheServerIsAwayAndIsSavedOnceWhenItIsBack() {
        ServerDatabase server;
        QVERIFY(server.ok);
        QVERIFY(!server.sql("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')").contains("ERROR"));
        outagetest::OutageProxy proxy(qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                                      qEnvironmentVariableIntValue("MX9_TEST_MYSQL_PORT"));
        QVERIFY(proxy.port() > 0);

        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        legacy_sim::placeSorikChain(device, 0, legacy_sim::kGen1ChainStart,
                                    {legacy_sim::sorikMeasurements().front()});
        SimulatedSorik sim(device, [&](const QString& settings) { server.writeSettings(settings, proxy.port()); });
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
        const QString serial = p.window->Daten()->record(frame->DBGrid1->currentSourceRow()).value("SerialNo").toString();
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
        for (const QTemporaryDir* root : {&rootA, &rootB}) {
            const QString settings = root->filePath(QStringLiteral("ValmorGmbH/MX9_Version3"));
            QVERIFY(QDir().mkpath(settings));
            server.writeSettings(settings, port);
        }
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
};

QTEST_MAIN(ServerOutageTest)
#include "qt_server_outage.moc"
