#pragma once

// Runs a reader on a hostile input in a child process that may use at most 1 GiB of address space (in a build
// with the address sanitizer, whose shadow memory takes far more address space, only the resident memory is
// checked afterwards) and is killed after two minutes: a reader that runs away fails the test without taking
// the machine with it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dbtest {

#if defined(__SANITIZE_ADDRESS__)
#define MX9_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MX9_TEST_ADDRESS_SANITIZER 1
#endif
#endif

struct ChildRun {
    bool finished = false; // exited normally (not killed, not aborted)
    QString output;        // what the action returned
    double seconds = 0;
    long maxResidentMiB = 0;
};

inline constexpr rlim_t ChildAddressSpace = rlim_t(1) << 30;

inline ChildRun runBounded(const std::function<QString()>& action) {
    ChildRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    QElapsedTimer clock;
    clock.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
#ifndef MX9_TEST_ADDRESS_SANITIZER
        const rlimit limit{ChildAddressSpace, ChildAddressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        ::alarm(120);
        const QByteArray text = action().toUtf8();
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(out[1], text.constData() + done, size_t(text.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, n);
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = double(clock.elapsed()) / 1000.0;
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.output = QString::fromUtf8(text);
    run.maxResidentMiB = usage.ru_maxrss / 1024;
    return run;
}

} // namespace dbtest
