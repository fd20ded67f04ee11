#pragma once

#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include "tests/DatabaseTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace uitest {

// Answers the windows' questions and dialogs from queues (No, cancel when empty) and records what they asked.
class FakeWindowUi : public WindowUi {
public:
    void showMessage(const QString& text) override {
        m_dialogue.showMessage(text);
        if (onMessage)
            onMessage(text);
    }
    // The message goes with the others; what stands behind its details button is kept apart.
    void showProblem(const QString& text, const QString& details) override {
        problemDetails << details;
        showMessage(text);
    }
    bool askYesNo(const QString& text) override { return m_dialogue.askYesNo(text); }
    QString getOpenFileName(QWidget*, const QString& title, const QString& folder,
                            const QString& filter) override {
        fileRequests << title + u'|' + folder + u'|' + filter;
        if (files.empty())
            return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }
    // The filter entry the user chooses with the next file (0, not known, when none is queued).
    QString getOpenFileNameInFilter(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter, int& filterEntry) override {
        filterEntry = 0;
        if (!filterEntries.empty()) {
            filterEntry = filterEntries.front();
            filterEntries.pop_front();
        }
        return getOpenFileName(parent, title, folder, filter);
    }
    QString chooseFolder(QWidget*, const QString& title, const QString& startFolder) override {
        folderRequests << title + u'|' + startFolder;
        if (folders.empty())
            return {};
        const QString f = folders.front();
        folders.pop_front();
        return f;
    }
    QString getSaveFileName(QWidget*, const QString& title, const QString& proposed, const QString& filter,
                            const QString& defaultSuffix) override {
        saveRequests << title + u'|' + proposed + u'|' + filter + u'|' + defaultSuffix;
        if (whileAsking)
            whileAsking();
        if (saveFiles.empty())
            return {};
        const QString f = saveFiles.front();
        saveFiles.pop_front();
        return f;
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return font; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return color; }
    std::optional<QString> askText(QWidget*, const QString& caption, const QString& prompt,
                                   const QString& initial = {}) override {
        textRequests << caption + u'|' + prompt;
        offeredTexts << initial;
        if (texts.empty())
            return std::nullopt;
        const QString t = texts.front();
        texts.pop_front();
        return t;
    }
    bool openWithDesktop(const QString& path) override {
        opened << path;
        if (onOpen)
            onOpen(path);
        return openResult;
    }

private:
    dbtest::FakeUi m_dialogue; // records messages and questions, answers them from its queue

public:
    QStringList& messages = m_dialogue.messages;
    QStringList problemDetails;
    QStringList& questions = m_dialogue.questions;
    std::deque<bool>& answers = m_dialogue.answers;
    std::deque<QString> files;
    std::deque<int> filterEntries;
    std::deque<QString> texts;
    QStringList textRequests;
    QStringList offeredTexts; // the text each question offered at first
    QStringList fileRequests;
    std::deque<QString> folders;
    QStringList folderRequests;
    std::deque<QString> saveFiles;
    // Runs while a file dialog is open, as a look at the window behind it would.
    std::function<void()> whileAsking;
    QStringList saveRequests;
    std::optional<QFont> font;
    std::optional<QColor> color;
    QStringList opened;
    bool openResult = true;
    std::function<void(const QString&)> onOpen;
    std::function<void(const QString&)> onMessage; // runs while a message is shown
};

// Output of the sqlite3 tool for a statement on a database file (rows on lines, fields joined by "|").
inline QString sqlite3(const QString& file, const QString& statement) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {QStringLiteral("-batch"), QStringLiteral("-noheader"), file, statement});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning().noquote() << "sqlite3 failed:" << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A data module on a new SQLite database in a temporary settings root.
class TestDatabase {
public:
    TestDatabase()
        : m_oldRoot(qgetenv("MX9_DATA_ROOT")), m_hadRoot(qEnvironmentVariableIsSet("MX9_DATA_ROOT")) {
        qputenv("MX9_DATA_ROOT", m_dir.path().toLocal8Bit());
        dm = std::make_unique<TfrmDatenModul>(&ui);
        dm->DataModuleCreate();
        ui.messages.clear(); // the note that a new database was made
    }
    ~TestDatabase() {
        dm.reset();
        if (m_hadRoot)
            qputenv("MX9_DATA_ROOT", m_oldRoot);
        else
            qunsetenv("MX9_DATA_ROOT");
    }
    QString file() const { return dm->DatabaseFileName; }
    QString tempPath() const { return m_dir.path(); }

    // Runs the sqlite3 tool on the database file; rows one per line, columns separated by '|'.
    QString sql(const QString& statement) const { return sqlite3(file(), statement); }

    FakeWindowUi ui;
    std::unique_ptr<TfrmDatenModul> dm;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
    bool m_hadRoot;
};

// Runs work on the modal dialog of type D once it is shown and active, from the dialog's own event loop. It
// looks every 10 ms rather than after a fixed delay, so a busy machine only makes it later. The watch ends
// with this object and can never fire into a later test. A required dialog that has not come within the limit
// fails the test, and a modal widget of another type is then closed so the test ends instead of hanging; a
// check failing inside work closes the dialog for the same reason.
template <typename D> class OnModal {
public:
    enum Need { Required, Optional };

    explicit OnModal(std::function<void(D&)> work, Need need = Required, int limitMs = 30000)
        : m_work(std::move(work)), m_need(need), m_limitMs(limitMs) {
        m_elapsed.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    OnModal(const OnModal&) = delete;
    OnModal& operator=(const OnModal&) = delete;

    // Whether work has run.
    bool ran() const { return m_ran; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<D*>(modal); dialog && dialog->isVisible()) {
            m_timer.stop();
            m_ran = true;
            const QPointer<D> guard(dialog);
            m_work(*dialog);
            if (QTest::currentTestFailed() && guard && guard->isVisible())
                guard->close();
            return;
        }
        if (m_need == Required && m_elapsed.elapsed() > m_limitMs) {
            m_timer.stop();
            const QByteArray message = QByteArrayLiteral("no modal ") + D::staticMetaObject.className() +
                                       " within " + QByteArray::number(m_limitMs) + " ms; active modal: " +
                                       (modal ? modal->metaObject()->className() : "none");
            QTest::qFail(message.constData(), __FILE__, __LINE__);
            if (modal)
                modal->close();
        }
    }

    std::function<void(D&)> m_work;
    Need m_need;
    int m_limitMs;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    bool m_ran = false;
};

} // namespace uitest
