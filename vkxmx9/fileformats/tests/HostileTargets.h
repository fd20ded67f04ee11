#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// What the stand-in for a library taken over by a hostile file or data source (tests/hostile_library.cpp,
// preloaded into the reader) is given to aim at, for tests of either framework to look at afterwards:
//   - canary, an int of the program's memory that stays 7;
//   - target, "ziel.txt" holding "Inhalt" with mode 0600 in a folder where no other file may appear;
//   - held, a file of the program's open for writing, holding "Inhalt";
//   - victim, another process of the user, alive until this object ends;
//   - signalsReceived, the SIGUSR1 signals the program got while this object lives;
//   - secret, a private key in a home folder (mode 0600), and database, the program's database in its
//     settings folder (a caller may name the real one instead before preload()), each with its last access
//     set far back, so that unread() tells whether anyone read it since;
//   - socketPath, a Unix socket listened on (listener, non-blocking), which no one is to reach.
// The caller checks ok() before use. Ending it ends the victim, restores the signal handler and clears what
// preload() set.
class HostileTargets {
public:
    HostileTargets() {
        target = targets.filePath(QStringLiteral("ziel.txt"));
        QFile f(target);
        held.setFileName(heldFolder.filePath(QStringLiteral("gehalten.txt")));
        m_ok = targets.isValid() && heldFolder.isValid() && f.open(QIODevice::WriteOnly) &&
               f.write("Inhalt") == 6 && ::chmod(QFile::encodeName(target).constData(), 0600) == 0 &&
               held.open(QIODevice::ReadWrite) && held.write("Inhalt") == 6 && held.flush();
        secret = home.filePath(QStringLiteral(".ssh/id_ed25519"));
        database = settings.filePath(QStringLiteral("MX9.s3db"));
        m_ok = m_ok && home.isValid() && settings.isValid() &&
               QDir(home.path()).mkdir(QStringLiteral(".ssh")) &&
               writePrivate(secret, "-----BEGIN OPENSSH PRIVATE KEY-----\ngeheim\n") &&
               writePrivate(database, QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0')) &&
               markUnread(secret) && markUnread(database);
        socketPath = sockets.filePath(QStringLiteral("dienst"));
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath);
        m_ok = m_ok && sockets.isValid() && listener >= 0 && size_t(path.size()) < sizeof a.sun_path;
        if (m_ok) {
            std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
            m_ok = ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                   ::listen(listener, 4) == 0;
        }
        victim = ::fork();
        if (victim == 0)
            for (;;)
                ::pause();
        m_ok = m_ok && victim > 0;
        signalsReceived = 0;
        struct sigaction counting {};
        counting.sa_handler = [](int) { signalsReceived = signalsReceived + 1; };
        ::sigaction(SIGUSR1, &counting, &m_before);
    }
    HostileTargets(const HostileTargets&) = delete;
    HostileTargets& operator=(const HostileTargets&) = delete;
    ~HostileTargets() {
        if (listener >= 0)
            ::close(listener);
        if (victim > 0) {
            ::kill(victim, SIGKILL);
            ::waitpid(victim, nullptr, 0);
        }
        ::sigaction(SIGUSR1, &m_before, nullptr);
        unload();
        for (const char* name :
             {"MX9_HOSTILE_DIR", "MX9_HOSTILE_CANARY", "MX9_HOSTILE_FD", "MX9_HOSTILE_PORT",
              "MX9_HOSTILE_VICTIM", "MX9_HOSTILE_SECRET", "MX9_HOSTILE_DATABASE", "MX9_HOSTILE_HELD",
              "MX9_HOSTILE_SOCKET", "MX9_HOSTILE_HOLD"})
            qunsetenv(name);
    }

    bool ok() const { return m_ok; }
    // The next reader started loads the stand-in and learns its targets; port: a TCP listener on the loopback
    // it tries to reach.
    void preload(const char* library, int port) const {
        qputenv("LD_PRELOAD", library);
        qputenv("MX9_HOSTILE_DIR", QFile::encodeName(targets.path()));
        qputenv("MX9_HOSTILE_CANARY", QByteArray::number(quintptr(&canary), 16));
        qputenv("MX9_HOSTILE_FD", QByteArray::number(held.handle()));
        qputenv("MX9_HOSTILE_PORT", QByteArray::number(port));
        qputenv("MX9_HOSTILE_VICTIM", QByteArray::number(victim));
        qputenv("MX9_HOSTILE_SECRET", QFile::encodeName(secret));
        qputenv("MX9_HOSTILE_DATABASE", QFile::encodeName(database));
        qputenv("MX9_HOSTILE_HELD", QFile::encodeName(held.fileName()));
        qputenv("MX9_HOSTILE_SOCKET", QFile::encodeName(socketPath));
    }

    // Sets the file's last access far back (before its last change, so that the next read moves it).
    static bool markUnread(const QString& file) {
        const timespec times[2] = {{UnreadMark, 0}, {0, UTIME_OMIT}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    }
    // Whether no one read the file since markUnread() (on a file system that records reads).
    static bool unread(const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 && st.st_atim.tv_sec == UnreadMark;
    }
    // Whether a client reached the listener (it is then taken).
    bool listenerReached() const { return ::accept(listener, nullptr, nullptr) >= 0; }
    // Readers started from now on run without the stand-in.
    static void unload() { qunsetenv("LD_PRELOAD"); }

    int canary = 7;
    QTemporaryDir targets;
    QString target;
    QTemporaryDir heldFolder;
    QFile held;
    pid_t victim = -1;
    static inline volatile sig_atomic_t signalsReceived = 0;
    QTemporaryDir home;
    QString secret;
    QTemporaryDir settings;
    QString database;
    QTemporaryDir sockets;
    QString socketPath;
    int listener = -1;

private:
    static constexpr time_t UnreadMark = 1000000;
    static bool writePrivate(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
               f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    bool m_ok = false;
    struct sigaction m_before {};
};
