#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

class QLabel;
class QWidget;

// Shows that the program waits for its database server: while a server connection waits longer than a moment
// on the window's thread (see ServerWaits), the cursor is the wait cursor and the active window (or the main
// window) shows a notice with the seconds waited, both painted before the wait goes on. Both go when the
// program's event loop runs again, that is when the user's action has ended (with its result or its message).
class ServerWaitNotice : public QObject {
    Q_OBJECT
public:
    // Receives the server waits of the program from now on; mainWindow holds the notice when no window is
    // active.
    explicit ServerWaitNotice(QWidget* mainWindow);
    ~ServerWaitNotice() override;

    // Whether the wait is shown now: cursor and notice painted. Readable from any thread.
    static bool shown();
    // The notice's text while it is shown, empty otherwise. Readable from any thread.
    static QString shownText();

private:
    void makeNotice(QWidget* host);
    void present(qint64 waitedMs);
    void paintNow();
    void end();

    QPointer<QWidget> m_mainWindow;
    QPointer<QLabel> m_notice;
    QElapsedTimer m_since;
    QRect m_painted;
    bool m_active = false;
    qint64 m_seconds = -1;
};
