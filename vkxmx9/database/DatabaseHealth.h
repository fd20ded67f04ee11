#pragma once

#include "DatabaseError.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <atomic>

// A damaged database file is found when it is opened and whenever SQLite meets damage while it works; it is
// then said to the user with the way out and never written into again.
namespace DatabaseHealth {

// Hooks into SQLite's error log, which sees every damage SQLite meets on any connection and thread. It must
// run before SQLite is first used in the process; false when that moment has passed (the hook is then
// missing, the check at opening still works).
bool watchSqliteErrors();

// Says on the thread it lives in (the first caller's: the user-interface thread) that SQLite met a damaged
// page or a file that is no database. Several reports in a row come as one.
class DamageReports : public QObject {
    Q_OBJECT
public:
    static DamageReports& instance();
    // Called from SQLite's error log on any thread.
    void report();

signals:
    void reported();

private:
    DamageReports() = default;
    std::atomic<bool> m_pending{false};
};

// Why the file of an open SQLite connection is damaged: the findings of SQLite's quick check; empty when it
// passes.
QString check(const QSqlDatabase& db);
// Whether an error of the Qt SQLite driver says the file is damaged or no database.
bool isDamage(const QSqlError& error);

// Whether the file must be checked when it is opened: a small file always (the check reads every page and
// costs little there), any file after a run of the program that did not end cleanly, and a file found
// damaged before in this run.
bool checkAtOpen(const QString& fileName);
// Remembers for this run that a file was found damaged, so that opening it again checks it again.
void markDamaged(const QString& fileName);
// Files up to this size are checked at every opening.
constexpr qint64 AlwaysCheckedSize = qint64(64) << 20;

// The run marker: a file in the settings folder that lives while the program runs. Found at the start, it
// tells that the previous run did not end cleanly (killed, crashed, power lost).
void beginRun(const QString& settingsFolder);
void endRun();
bool previousRunUnclean();

// The message that a database file is damaged, with the way out: the first findings (one a line) and how
// many more there are.
QString damageMessage(const QString& fileName, const QString& problem);
// Every finding, for the message's details, when the message does not show them all; else empty.
QString damageDetails(const QString& problem);
constexpr int ShownFindings = 5;
// The question whether a copy of what can still be read is to be saved.
QString salvageQuestion();
// Where the copy of what can still be read of a file is saved: the settings folder's Backup folder, named
// after the file and the time.
QString salvageFileName(const QString& settingsFolder, const QString& fileName);

// Copies whatever can still be read of a damaged SQLite file into a new file at target: every table with its
// rows as far as they can be read (each table through its own pages, never through an index), then the
// indexes. The copy is written beside the target and put in place when complete. *report says per table how
// many rows were saved and where reading stopped; false with *report as the reason when nothing could be
// saved.
bool saveReadable(const QString& source, const QString& target, QString* report);

// Says that a file is damaged (message with the way out, all findings in its details) and, on the user's Yes,
// saves a copy of what can be read, saying where it went. Ask and show are the user interface's.
template <class Ui>
void reportDamage(Ui& ui, const QString& settingsFolder, const QString& fileName, const QString& problem);

} // namespace DatabaseHealth

// A database file found damaged and left closed. The user has been told already (with the way out), so
// callers that catch it show nothing more.
class DatabaseDamaged : public DatabaseError {
public:
    explicit DatabaseDamaged(const QString& fileName, const QString& problem)
        : DatabaseError(DatabaseHealth::damageMessage(fileName, problem), QStringLiteral("DatabaseDamaged")),
          m_fileName(fileName) {}
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

namespace DatabaseHealth {

QString salvageDoneMessage(const QString& target, const QString& report);
QString salvageFailedMessage(const QString& report);

template <class Ui>
void reportDamage(Ui& ui, const QString& settingsFolder, const QString& fileName, const QString& problem) {
    markDamaged(fileName);
    ui.showDetailedMessage(damageMessage(fileName, problem), damageDetails(problem));
    if (!ui.askYesNo(salvageQuestion()))
        return;
    const QString target = salvageFileName(settingsFolder, fileName);
    QString report;
    if (saveReadable(fileName, target, &report))
        ui.showMessage(salvageDoneMessage(target, report));
    else
        ui.showMessage(salvageFailedMessage(report));
}

} // namespace DatabaseHealth
