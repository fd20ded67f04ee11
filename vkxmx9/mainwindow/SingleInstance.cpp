#include "SingleInstance.h"

#include "AppFolders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int ConnectTimeoutMs = 2000;

// The process at the other end of a connected local socket runs as this program's user.
bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}
} // namespace

SingleInstance::SingleInstance(QString settingsFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(settingsFolder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::warning() const {
    if (m_foreignSocket.isEmpty())
        return {};
    return QCoreApplication::translate(
               "SingleInstance", "Das laufende Programm ist nicht erreichbar: die Adresse %1 gehört einem "
                                 "anderen Benutzer. Das Programm wird trotzdem gestartet.")
        .arg(m_foreignSocket);
}

QString SingleInstance::socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && AppFolders::isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    return AppFolders::privateCacheFolder();
}

QString SingleInstance::socketName(const QString& settingsFolder) {
    // Socket names are short; the folder is represented by a hash so that separate settings folders (separate
    // data roots) have separate programs.
    const QByteArray hash =
        QCryptographicHash::hash(QDir(settingsFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("VKXMX9-") + QString::fromLatin1(hash.toHex().left(24));
}

QString SingleInstance::serverName(const QString& settingsFolder) {
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + socketName(settingsFolder);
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
    const QString name = serverName(m_folder);
    if (name.isEmpty())
        return false; // the running program cannot be reached; it is ours, as the lock in our folder says
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        // Whoever listens there is not our program: it gets nothing, and this start goes on on its own.
        socket.abort();
        m_foreignSocket = name;
        qWarning("The socket %s belongs to another user: this program starts on its own", qPrintable(name));
        return true;
    }
    socket.write(arguments.join(u'\n').toUtf8() + '\n');
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return false;
}

void SingleInstance::listen() {
    const QString name = serverName(m_folder);
    if (name.isEmpty()) {
        qWarning(
            "No folder of this user alone for the program's socket: a later start cannot raise this one");
        return;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is a leftover of a crashed program.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qWarning("The program's socket %s cannot be made: %s", qPrintable(name),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (!peerIsThisUser(s->socketDescriptor())) {
                s->abort();
                s->deleteLater();
                continue;
            }
            emit raiseRequested();
        }
    });
}
