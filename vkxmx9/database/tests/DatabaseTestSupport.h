#pragma once

#include "DatabaseUi.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <optional>
#include <random>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable test failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace dbtest {

// The Qt application object the database layer runs under (created once per test program).
inline void ensureApp() {
    static int argc = 1;
    static char name[] = "database_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Records messages; answers questions from a queue (No when empty). Base: the user-interface class to stand
// in for.
template <class Base = DatabaseUi> class FakeUiOf : public Base {
public:
    void showMessage(const QString& text) override { messages << text; }
    bool askYesNo(const QString& text) override {
        questions << text;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList messages;
    QStringList questions;
    std::deque<bool> answers;
};
using FakeUi = FakeUiOf<>;

// A fresh settings root for one test: MX9_DATA_ROOT points into a temporary folder while it lives.
class SettingsRoot {
public:
    SettingsRoot() : m_old(qgetenv("MX9_DATA_ROOT")), m_hadOld(qEnvironmentVariableIsSet("MX9_DATA_ROOT")) {
        qputenv("MX9_DATA_ROOT", m_dir.path().toLocal8Bit());
    }
    ~SettingsRoot() {
        if (m_hadOld)
            qputenv("MX9_DATA_ROOT", m_old);
        else
            qunsetenv("MX9_DATA_ROOT");
    }
    QString root() const { return m_dir.path(); }
    QString settings() const { return m_dir.path() + QStringLiteral("/ValmorGmbH/MX9_Version3"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_hadOld;
};

// Runs the sqlite3 tool on a file; rows come back one per line, columns separated by '|'.
inline QString sqlite3(const QString& file, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-noheader"), file, sql});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Writes random bytes over pages of a database file, as a failing disk or a stray writer would, and moves the
// file's change counter on, as any other writer does, so that an open connection reads the pages anew.
inline void damagePages(const QString& file, const QList<qint64>& pages, unsigned seed) {
    const qint64 pageSize = sqlite3(file, "PRAGMA page_size").toLongLong();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    std::mt19937 random(seed);
    for (const qint64 page : pages) {
        QByteArray noise(pageSize, Qt::Uninitialized);
        for (char& c : noise)
            c = static_cast<char>(random());
        ASSERT_TRUE(f.seek((page - 1) * pageSize));
        ASSERT_EQ(f.write(noise), pageSize);
    }
    for (const qint64 offset : {24, 92}) {
        f.seek(offset);
        QByteArray counter = f.read(4);
        counter[3] = static_cast<char>(counter[3] + 1);
        f.seek(offset);
        f.write(counter);
    }
}

// Pages of an index or table, in file order, as SQLite's own page statistics list them.
inline QList<qint64> pagesOf(const QString& file, const QString& name, const QString& type = "leaf") {
    QList<qint64> pages;
    for (const QString& p :
         sqlite3(file, QStringLiteral(
                           "SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' ORDER BY pageno")
                           .arg(name, type))
             .split('\n', Qt::SkipEmptyParts))
        pages << p.toLongLong();
    return pages;
}

// Runs an action while no file of this process may grow beyond `bytes`: writes past it fail as on a full
// disk (the signal a process would get instead is ignored meanwhile).
template <class Action> auto withFileSizeLimit(rlim_t bytes, Action&& action) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    struct Restore {
        rlimit saved;
        ~Restore() { ::setrlimit(RLIMIT_FSIZE, &saved); }
    } restore{saved};
    return action();
}

// Permission bits of a file or folder (for example 0600).
inline int fileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Watches a folder with inotify: which files appeared in it (created or renamed into it) and which had their
// mode or owner changed afterwards. A file that appears with mode 0600 and is never changed has never existed
// with another mode.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                      IN_CREATE | IN_MOVED_TO | IN_ATTRIB),
                  0);
    }
    ~FolderWatch() { ::close(m_fd); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Reads the events so far into appeared() and changed().
    void collect() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = e->len ? QFile::decodeName(e->name) : QString();
                if (e->mask & (IN_CREATE | IN_MOVED_TO))
                    m_appeared << name;
                if (e->mask & IN_ATTRIB)
                    m_changed << name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    const QStringList& appeared() const { return m_appeared; }
    const QStringList& changed() const { return m_changed; }

private:
    int m_fd;
    QStringList m_appeared;
    QStringList m_changed;
};

// What LibreOffice shows of a file, and where it saved it again: one row of cells' texts a row of the file (a
// spreadsheet's first sheet, a document's first table).
struct OfficeView {
    QList<QStringList> cells;
    QString saved;
};

// The files opened in LibreOffice by read_with_libreoffice.py (script), run by python, which saves each again
// into saveDir; empty with *error (what the script said) when it failed.
inline std::optional<QHash<QString, OfficeView>> openedInLibreOffice(const QString& python,
                                                                     const QString& script,
                                                                     const QStringList& files,
                                                                     const QString& saveDir, QString* error) {
    QProcess p;
    p.start(python, QStringList{script, saveDir} + files);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    QHash<QString, OfficeView> views;
    const QJsonObject all = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QString& file : files) {
        const QJsonObject one = all.value(file).toObject();
        OfficeView v;
        for (const QJsonValue& row : one.value("cells").toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray())
                cells << cell.toString();
            v.cells << cells;
        }
        v.saved = one.value("saved").toString();
        views.insert(file, v);
    }
    return views;
}

} // namespace dbtest
