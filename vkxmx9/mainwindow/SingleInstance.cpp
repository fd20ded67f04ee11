#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {
constexpr int ConnectTimeoutMs = 2000;
}

SingleInstance::SingleInstance(QString settingsFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(settingsFolder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& settingsFolder) {
    // Socket names are short; the folder is represented by a hash so that separate settings folders (separate
    // users or data roots) have separate programs.
    const QByteArray hash =
        QCryptographicHash::hash(QDir(settingsFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("VKXMX9-") + QString::fromLatin1(hash.toHex().left(24));
}

QString SingleInstance::lockFileName(const QString& settingsFolder) {
    return QDir(settingsFolder).filePath(QStringLiteral("VKXMX9.lock"));
}

bool SingleInstance::claim(const QStringList& arguments) {
    m_lock = std::make_unique<QLockFile>(lockFileName(m_folder));
    // A lock left by a crashed program is recognised by its process id and taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The lock file cannot be made (folder not writable): run without the guard rather than not at all.
        m_lock.reset();
        listen();
        return true;
    }
    m_lock.reset();
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (socket.waitForConnected(ConnectTimeoutMs)) {
        socket.write(arguments.join(u'\n').toUtf8() + '\n');
        socket.waitForBytesWritten(ConnectTimeoutMs);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(m_folder);
    // We hold the lock, so a socket of that name is a leftover of a crashed program.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit raiseRequested();
        }
    });
}
