#pragma once

#include "DatabaseTestSupport.h"
#include "DvxReadoutArea.h"
#include "TFrmDVX_Datenmodul.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <QSqlQuery>
#include <functional>

namespace dvxtest {

// Records messages and progress; answers questions from a queue and file dialogs with set names.
class FakeUi : public dbtest::FakeUiOf<DvxDataUi> {
public:
    void showProgress(int position, int maximum) override { progress << std::pair{position, maximum}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return saveName; }
    QString openFileName(const QString&, const QString&) override { return openName; }
    // Three-button questions are recorded apart; they take their answers from the same queue.
    bool askYesNoCancel(const QString& text) override {
        yesNoCancel << text;
        return askYesNo(text);
    }

    QList<std::pair<int, int>> progress;
    QString saveName;
    QString openName;
    QStringList yesNoCancel;
};

// Runs the event loop until `done` holds or `ms` have passed.
inline void waitFor(const std::function<bool()>& done, int ms = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

inline QString runSql(const QString& file, const QString& sql) {
    return dbtest::sqlite3(file, sql);
}

// Read-out files written by the python3 generator, read from a temporary folder: by default the five of
// device 42; else `count` files numbered from `first` of device `serial`, padded to at least `padding` bytes.
// File n starts at 1700000000 + 60 n seconds since 1970 (UTC).
inline QList<QByteArray> readoutFiles(const QString& folder, int serial = 42, int first = 0, int count = 5,
                                      int padding = 0) {
    QProcess p;
    p.start(QStringLiteral(MX9_PYTHON3),
            {QStringLiteral(MX9_DVX_TEST_DIR "/make_readout_files.py"), folder, QString::number(serial),
             QString::number(first), QString::number(count), QString::number(padding)});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QByteArray> files;
    for (int n = first; n < first + count; ++n)
        files << dbtest::fileBytes(folder + QStringLiteral("/readout_%1.kjw").arg(n));
    return files;
}

// A DVX database of its own in a fresh settings root, open, with device 100/00042 registered.
struct DvxFixture {
    dbtest::SettingsRoot root;
    FakeUi ui;
    std::unique_ptr<TFrmDVX_Datenmodul> dm;
    QString file;

    explicit DvxFixture(const QString& name = QStringLiteral("MX9.DVX")) {
        dbtest::ensureApp();
        dm = std::make_unique<TFrmDVX_Datenmodul>(&ui);
        file = root.root() + u'/' + name;
        dm->SetDatabaseFile(file);
        dm->OpenDBConnection();
        dm->AddDevice(QStringLiteral("Quenda3"), QStringLiteral("100/00042"),
                      QStringLiteral("00:11:22:33:44:55"), 100);
    }
    QString deviceId() const {
        QSqlQuery q(dm->connection());
        q.exec(QStringLiteral("SELECT ID FROM Devices WHERE Serial = '100/00042'"));
        return q.next() ? q.value(0).toString() : QString();
    }
    QString sql(const QString& statement) const { return runSql(file, statement); }
};

} // namespace dvxtest
