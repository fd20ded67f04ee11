#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// What the stand-in for a library taken over by a hostile file or data source (tests/hostile_library.cpp,
// preloaded into the reader) is given to aim at, for tests of either framework to look at afterwards:
//   - canary, an int of the program's memory that stays 7;
//   - target, "ziel.txt" holding "Inhalt" with mode 0600 in a folder where no other file may appear;
//   - held, a file of the program's open for writing, holding "Inhalt";
//   - victim, another process of the user, alive until this object ends;
//   - signalsReceived, the SIGUSR1 signals the program got while this object lives.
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
        if (victim > 0) {
            ::kill(victim, SIGKILL);
            ::waitpid(victim, nullptr, 0);
        }
        ::sigaction(SIGUSR1, &m_before, nullptr);
        unload();
        for (const char* name : {"MX9_HOSTILE_DIR", "MX9_HOSTILE_CANARY", "MX9_HOSTILE_FD",
                                 "MX9_HOSTILE_PORT", "MX9_HOSTILE_VICTIM"})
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
    }
    // Readers started from now on run without the stand-in.
    static void unload() { qunsetenv("LD_PRELOAD"); }

    int canary = 7;
    QTemporaryDir targets;
    QString target;
    QTemporaryDir heldFolder;
    QFile held;
    pid_t victim = -1;
    static inline volatile sig_atomic_t signalsReceived = 0;

private:
    bool m_ok = false;
    struct sigaction m_before {};
};
