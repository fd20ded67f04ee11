// The sandbox the address reader enters before a format library sees the file, applied in a child process of
// the test: no socket can be made, no file created, written, renamed or removed; reading files and writing
// to descriptors already open still work, and a refused call is an error the library can report.

#include "ReaderSandbox.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the call in a child that entered the sandbox; its result: 0 when it succeeded, else its errno
// (-1 when the sandbox itself could not be entered or the child did not end normally).
int inSandbox(const std::function<int()>& attempt) {
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        int result = -1;
        if (ReaderSandbox::forbidSocketsAndFileWriting()) {
            errno = 0;
            result = attempt() < 0 ? errno : 0;
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(report[1]);
    int result = -1;
    if (::read(report[0], &result, sizeof result) != ssize_t(sizeof result))
        result = -1;
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? result : -1;
}

} // namespace

TEST(SourceReaderSandbox, ForbidsSocketsAndWritingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string existing = dir.filePath(QStringLiteral("vorhanden.txt")).toStdString();
    const std::string fresh = dir.filePath(QStringLiteral("neu.txt")).toStdString();
    const std::string folder = dir.filePath(QStringLiteral("ordner")).toStdString();
    {
        FILE* f = std::fopen(existing.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("Inhalt", f);
        std::fclose(f);
    }
    const struct {
        const char* name;
        std::function<int()> attempt;
        int refusedWith; // 0: allowed
    } cases[] = {
        {"tcp socket", [] { return ::socket(AF_INET, SOCK_STREAM, 0); }, EACCES},
        {"udp socket", [] { return ::socket(AF_INET6, SOCK_DGRAM, 0); }, EACCES},
        {"unix socket", [] { return ::socket(AF_UNIX, SOCK_STREAM, 0); }, EACCES},
        {"socket pair", [] { int s[2]; return ::socketpair(AF_UNIX, SOCK_STREAM, 0, s); }, EACCES},
        {"create", [&] { return ::open(fresh.c_str(), O_WRONLY | O_CREAT, 0600); }, EACCES},
        {"creat", [&] { return ::creat(fresh.c_str(), 0600); }, EPERM},
        {"write existing", [&] { return ::open(existing.c_str(), O_WRONLY); }, EACCES},
        {"read-write existing", [&] { return ::openat(AT_FDCWD, existing.c_str(), O_RDWR); }, EACCES},
        {"append", [&] { return ::open(existing.c_str(), O_RDONLY | O_APPEND); }, EACCES},
        {"truncate on open", [&] { return ::open(existing.c_str(), O_RDONLY | O_TRUNC); }, EACCES},
        {"temporary file", [&] { return ::open(dir.path().toStdString().c_str(), O_TMPFILE | O_RDWR, 0600); },
         EACCES},
        {"rename", [&] { return ::rename(existing.c_str(), fresh.c_str()); }, EPERM},
        {"unlink", [&] { return ::unlink(existing.c_str()); }, EPERM},
        {"mkdir", [&] { return ::mkdir(folder.c_str(), 0700); }, EPERM},
        {"symlink", [&] { return ::symlink(existing.c_str(), fresh.c_str()); }, EPERM},
        {"link", [&] { return ::link(existing.c_str(), fresh.c_str()); }, EPERM},
        {"chmod", [&] { return ::chmod(existing.c_str(), 0777); }, EPERM},
        {"truncate", [&] { return ::truncate(existing.c_str(), 0); }, EPERM},
        // What reading needs stays allowed.
        {"read existing", [&] { return ::open(existing.c_str(), O_RDONLY); }, 0},
        {"read folder", [&] { return ::open(dir.path().toStdString().c_str(), O_RDONLY | O_DIRECTORY); }, 0},
        {"write to an open descriptor", [] { return int(::write(STDERR_FILENO, "", 0)); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inSandbox(c.attempt), c.refusedWith) << c.name;
    // Nothing was changed.
    struct stat st {};
    EXPECT_NE(::stat(fresh.c_str(), &st), 0);
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 6);
    EXPECT_NE(st.st_mode & 0777, 0777u);
}
