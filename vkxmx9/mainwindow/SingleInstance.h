#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Keeps one running program per settings folder. The first start holds a lock file in the settings folder and
// listens on a local socket; a later start finds the lock, asks the running program to raise its window and
// ends. The command line handed over is not acted on.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it then holds the lock and listens. False when another program
    // holds the lock; that program has been asked to raise its window.
    bool claim(const QStringList& arguments);

    // Name of the local socket of a settings folder.
    static QString serverName(const QString& settingsFolder);
    static QString lockFileName(const QString& settingsFolder);

signals:
    // A later start asked the running program to come to the front.
    void raiseRequested();

private:
    void listen();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
