#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Keeps one running program per settings folder. The first start holds a lock file in the settings folder and
// listens on a local socket in a folder only the user can reach; a later start finds the lock, asks the
// running program to raise its window and ends. The command line handed over is not acted on. Both ends check
// that the other is a process of the same user: a socket of another user is never told anything, and a
// connection from another user raises nothing.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is to run: it is the first (it then holds the lock and listens), or the socket
    // of the running program belongs to another user (then it runs without handing anything over, and
    // warning() says so). False when another program of this user holds the lock; that program has been
    // asked to raise its window.
    bool claim(const QStringList& arguments);

    // Why this program runs although another one holds the lock, in the language shown; empty normally.
    QString warning() const;

    // The folder of the socket: $XDG_RUNTIME_DIR when it is the user's alone, else the program's private
    // cache folder; empty when neither can be had.
    static QString socketFolder();
    // File name of the socket of a settings folder, and its full path (empty without a socket folder).
    static QString socketName(const QString& settingsFolder);
    static QString serverName(const QString& settingsFolder);
    static QString lockFileName(const QString& settingsFolder);

signals:
    // A later start asked the running program to come to the front.
    void raiseRequested();

private:
    void listen();

    QString m_folder;
    QString m_foreignSocket; // the socket of another user found in the running program's place
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
