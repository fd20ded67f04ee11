// Saving a read-out is one step: a child process reads the simulated Sorik on a pseudo-terminal, saves all
// measurements through the window's save button and is killed with SIGKILL at a chosen statement of the
// save; the database then holds either none of the save's measurements or all of them, and is intact.
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "Tfrm_Sorik_Auslesen.h"

#include "device_commands.h"
#include "families.h"
#include "pty_device.h"

#include <TfrmDatenModul.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

QString dataFile(const QString& root) {
    return root + QStringLiteral("/ValmorGmbH/MX9_Version3/MX9.s3db");
}

// The child: the read and the save as a user does them, on the settings root it is given.
TEST(SorikSaveKill, Child) {
    const QString root = qEnvironmentVariable("MX9_CHILD_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    qputenv("MX9_DATA_ROOT", root.toLocal8Bit());
    dbtest::FakeUi dbUi;
    TfrmDatenModul dm(&dbUi);
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.DBConnection_ok);
    dm.Geraet->AktGeraeteTyp = &dm.Geraet->Vkx_Sorik;
    legacy_sim::LegacyDevice device;
    const auto state = legacy_sim::installCommands(device);
    legacy_sim::loadFamily(device, legacy_sim::Family::Sorik); // measurements 1 to 3
    legacy_sim::PtyDevice pty(device, 115200);
    readouttest::writePortSection(dm.IniDateiFileName, QStringLiteral("SORIK"), pty);
    readouttest::FakeReadoutUi ui;
    ui.dialogAction = readouttest::pickFirstAddress;
    std::unique_ptr<TReadoutWindow> window(createSorikReadoutWindow(dm, nullptr, &ui));
    auto& w = static_cast<Tfrm_Sorik_Auslesen&>(*window);
    w.readButtonClick();
    ASSERT_EQ(dm.Readout.Messungen.recordCount(), 3);
    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    ui.answers = {false}; // measurement 2 is stored already
    // From here on the statements are counted.
    QFile armed(qEnvironmentVariable("MX9_KILL_ARMED_BY"));
    ASSERT_TRUE(armed.open(QIODevice::WriteOnly));
    armed.close();
    w.BitBtn1Click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(dm.Readout.Messungen.recordCount(), 0);
}

TEST(SorikSaveKill, KilledSaveStoresNoneOrAll) {
    if (!qEnvironmentVariableIsEmpty("MX9_CHILD_ROOT"))
        GTEST_SKIP() << "the child runs its own test only";
    QTemporaryDir base;
    const QString prepared = base.filePath("prepared");
    {
        // An address and measurement 2, stored before.
        qputenv("MX9_DATA_ROOT", prepared.toLocal8Bit());
        dbtest::FakeUi dbUi;
        TfrmDatenModul dm(&dbUi);
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.DBConnection_ok);
    }
    dbtest::sqlite3(
        dataFile(prepared),
        "INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn'); INSERT INTO Data (SerialNo, "
        "StartTimeMeas, StartDateMeas, Type) VALUES ('20S001', '08:20:00', '2019-05-14', 'Sorik');");

    // One child run to its end counts the statements of the save; the kills are spread over them.
    int run = 0;
    const auto runChild = [&](const QString& killAt, QString* stored, bool* killed) {
        const QString root = base.filePath(QStringLiteral("run%1").arg(++run));
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), prepared, root});
        ASSERT_TRUE(copy.waitForFinished(60000) && copy.exitCode() == 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MX9_CHILD_ROOT"), root);
        if (killAt.isEmpty())
            env.insert(QStringLiteral("MX9_KILL_COUNT"), base.filePath(QStringLiteral("counts")));
        else
            env.insert(QStringLiteral("MX9_KILL_AT"), killAt);
        env.insert(QStringLiteral("MX9_KILL_ARMED_BY"), root + QStringLiteral("/armed"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MX9_KILLPOINT_PRELOAD));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SorikSaveKill.Child")});
        ASSERT_TRUE(child.waitForFinished(300000));
        *killed = child.exitStatus() == QProcess::CrashExit;
        ASSERT_TRUE(*killed || child.exitCode() == 0) << child.readAll().toStdString();
        ASSERT_TRUE(QFileInfo::exists(root + "/armed")) << "killed before the save: " << killAt.toStdString();
        const QString file = dataFile(root);
        EXPECT_EQ(dbtest::sqlite3(file, "PRAGMA integrity_check"), "ok") << killAt.toStdString();
        *stored =
            dbtest::sqlite3(file, "SELECT group_concat(coalesce(SerNoMeas, '-') || ':' || coalesce(Name, '') || ':' "
                                  "|| (MeasuredData0 IS NOT NULL), ' ') FROM (SELECT * FROM Data ORDER BY IntIncNo)");
    };
    const QString none = QStringLiteral("-::0");
    const QString all = QStringLiteral("-::0 1:Muster:1 3:Muster:1");

    QString stored;
    bool killed = false;
    runChild({}, &stored, &killed);
    ASSERT_FALSE(killed);
    ASSERT_EQ(stored, all);
    qint64 steps = 0;
    for (const QString& line : QString::fromUtf8(dbtest::fileBytes(base.filePath("counts"))).split(u'\n'))
        if (line.startsWith(QStringLiteral("sqlite3_step ")))
            steps = line.section(u' ', 1).toLongLong();
    ASSERT_GT(steps, 10);

    // Measurement 2 as it was; 1 and 3 both with address and measured data, or neither.
    int stayedNone = 0;
    int wentAll = 0;
    QSet<qint64> points;
    for (int i = 0; i <= 12; ++i)
        points.insert(std::max<qint64>(1, steps * i / 12));
    for (const qint64 n : points) {
        runChild(QStringLiteral("sqlite3_step:%1").arg(n), &stored, &killed);
        EXPECT_TRUE(killed) << n;
        if (stored == none)
            ++stayedNone;
        else if (stored == all)
            ++wentAll;
        else
            ADD_FAILURE() << "kill at statement " << n << " of " << steps << " left " << stored.toStdString();
    }
    EXPECT_GT(stayedNone, 0);
}

} // namespace
