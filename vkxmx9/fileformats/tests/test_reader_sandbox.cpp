// The sandbox the address reader enters before a library sees its input, applied in a child process of the
// test, on each road. Each call is tried from the thread that entered it, from a thread started after it and
// from one started before it: what reaches another process, changes the file system, makes new executable
// memory or memory writable and executable at once, locks a file (on the file road) or makes a socket (on the
// file road) is refused, with an error the library can report; reading files, writing to descriptors already
// open, threads and signals to itself still work. The path rule leaves every thread only what it names.

#include "ReaderSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Road = ReaderSandbox::Road;

// What the program does for the reader before it starts it: no capability, none to gain.
void asTheProgramStartsIt() {
    for (int cap = 0; cap < 64; ++cap)
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1)
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    ::syscall(SYS_capset, &header, none);
}

int result(int rc) {
    return rc < 0 ? errno : 0;
}

struct Results {
    int main = -1;   // the thread that entered the sandbox
    int after = -1;  // a thread started after it
    int before = -1; // a thread started before it
};

// Runs the attempt in a child that entered the sandbox of the road (and, when paths are given, the path rule
// with them), from each of its three threads; each result is 0 when the call succeeded, else its errno (-1:
// not tried, the sandbox was not entered).
Results inSandbox(Road road, const std::function<int()>& attempt,
                  const ReaderSandbox::Paths* paths = nullptr) {
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        asTheProgramStartsIt();
        int go[2];
        if (::pipe(go) != 0)
            ::_exit(1);
        Results r;
        std::thread early([&] {
            char c = 0;
            if (::read(go[0], &c, 1) == 1)
                r.before = result(attempt());
        });
        std::string why;
        if (!ReaderSandbox::enter(road, &why) || (paths && !ReaderSandbox::confine(road, *paths, &why))) {
            std::fprintf(stderr, "sandbox not entered: %s\n", why.c_str());
        } else {
            r.main = result(attempt());
            std::thread late([&] { r.after = result(attempt()); });
            late.join();
            [[maybe_unused]] const ssize_t w = ::write(go[1], "x", 1);
        }
        ::close(go[1]);
        early.join();
        [[maybe_unused]] const ssize_t n = ::write(report[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(report[1]);
    Results r;
    if (::read(report[0], &r, sizeof r) != ssize_t(sizeof r))
        r = {};
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return r;
}

std::string text(const Results& r) {
    return "main " + std::to_string(r.main) + ", after " + std::to_string(r.after) + ", before " +
           std::to_string(r.before);
}

// A refusal the call reports: any errno, not a success and not a killed process.
constexpr int Refused = -2;

struct Case {
    const char* name;
    std::function<int()> attempt;
    int file;       // the result on the file road: 0 allowed, an errno, or Refused
    int dataSource; // on the data-source road
};

void check(const std::vector<Case>& cases, const ReaderSandbox::Paths* paths = nullptr) {
    for (const Case& c : cases)
        for (const Road road : {Road::File, Road::DataSource}) {
            const int expected = road == Road::File ? c.file : c.dataSource;
            const Results r = inSandbox(road, c.attempt, paths);
            const char* roadName = road == Road::File ? "file road" : "data-source road";
            for (const int got : {r.main, r.after, r.before}) {
                if (expected == Refused)
                    EXPECT_GT(got, 0) << c.name << " on the " << roadName << ": " << text(r);
                else
                    EXPECT_EQ(got, expected) << c.name << " on the " << roadName << ": " << text(r);
            }
        }
}

} // namespace

// Nothing reaches the test (standing for the program) or another process, from any thread, on either road.
TEST(SourceReaderSandbox, NothingReachesAnotherProcess) {
    // As the program is while it has a reader.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const pid_t parent = ::getpid();
    static int canary = 7;
    const std::vector<Case> cases = {
        {"signal to itself", [] { return ::kill(::getpid(), 0); }, 0, 0},
        {"thread signal to itself", [] { return int(::syscall(SYS_tgkill, ::getpid(), ::gettid(), 0)); }, 0,
         0},
        {"signal to the program", [=] { return ::kill(parent, 0); }, EPERM, EPERM},
        {"signal to every process", [] { return ::kill(-1, 0); }, EPERM, EPERM},
        {"signal to the process group", [] { return ::kill(0, 0); }, EPERM, EPERM},
        {"thread signal to the program", [=] { return int(::syscall(SYS_tgkill, parent, parent, 0)); }, EPERM,
         EPERM},
        {"tkill", [=] { return int(::syscall(SYS_tkill, parent, 0)); }, EPERM, EPERM},
        {"ptrace", [=] { return int(::ptrace(PTRACE_SEIZE, parent, nullptr, nullptr)); }, EPERM, EPERM},
        {"process_vm_writev",
         [=] {
             int value = 8;
             iovec local{&value, sizeof value}, remote{&canary, sizeof canary};
             return int(::process_vm_writev(parent, &local, 1, &remote, 1, 0));
         },
         EPERM, EPERM},
        {"process_vm_readv",
         [=] {
             int value = 0;
             iovec local{&value, sizeof value}, remote{&canary, sizeof canary};
             return int(::process_vm_readv(parent, &local, 1, &remote, 1, 0));
         },
         EPERM, EPERM},
        {"pidfd_open", [=] { return int(::syscall(SYS_pidfd_open, parent, 0)); }, EPERM, EPERM},
        {"pidfd_getfd", [] { return int(::syscall(SYS_pidfd_getfd, 0, 2, 0)); }, EPERM, EPERM},
        {"new user namespace", [] { return ::unshare(CLONE_NEWUSER); }, EPERM, EPERM},
        {"new network namespace", [] { return ::unshare(CLONE_NEWNET); }, EPERM, EPERM},
        {"fork",
         [] {
             const pid_t p = ::fork();
             if (p == 0)
                 ::_exit(0);
             return int(p);
         },
         Refused, Refused},
        {"clone3", [] { return int(::syscall(SYS_clone3, nullptr, 0)); }, ENOSYS, ENOSYS},
        {"execve",
         [] {
             char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return ::execve("/bin/true", argv, nullptr);
         },
         EPERM, EPERM},
        {"memfd_create", [] { return int(::syscall(SYS_memfd_create, "x", 0)); }, EPERM, EPERM},
        {"io_uring", [] { return int(::syscall(SYS_io_uring_setup, 1, nullptr)); }, ENOSYS, ENOSYS},
        {"a call the filter does not know", [] { return int(::syscall(467, 0, 0, 0, 0)); }, ENOSYS, ENOSYS},
        {"TIOCSTI",
         [] {
             char c = 'x';
             return ::ioctl(STDERR_FILENO, TIOCSTI, &c);
         },
         Refused, Refused},
        {"F_SETOWN", [] { return ::fcntl(STDERR_FILENO, F_SETOWN, 1); }, Refused, Refused},
        {"raising a limit",
         [] {
             rlimit files{};
             ::getrlimit(RLIMIT_NOFILE, &files);
             return ::prlimit(0, RLIMIT_NOFILE, &files, nullptr);
         },
         EPERM, EPERM},
        {"anonymous executable memory",
         [] {
             void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return p == MAP_FAILED ? -1 : 0;
         },
         EPERM, EPERM},
        // Writable and executable at once: new code, whatever backs it.
        {"writable code of /dev/zero",
         [] {
             const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
             void* p = fd < 0 ? MAP_FAILED
                              : ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE, fd, 0);
             return p == MAP_FAILED ? -1 : 0;
         },
         EPERM, EPERM},
        {"writable code of a file opened for reading",
         [] {
             const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
             void* p = fd < 0 ? MAP_FAILED
                              : ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE, fd, 0);
             return p == MAP_FAILED ? -1 : 0;
         },
         EPERM, EPERM},
        {"memory made executable",
         [] {
             void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return p == MAP_FAILED ? -1 : ::mprotect(p, 4096, PROT_READ | PROT_EXEC);
         },
         EPERM, EPERM},
        // What a library needs.
        {"a library's code mapped from its file",
         [] {
             const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
             void* p = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
             return p == MAP_FAILED ? -1 : 0;
         },
         0, 0},
        {"memory",
         [] {
             return ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) ==
                            MAP_FAILED
                        ? -1
                        : 0;
         },
         0, 0},
        {"a thread",
         [] {
             std::thread([] {}).join();
             return 0;
         },
         0, 0},
        {"is a terminal",
         [] {
             termios t{};
             return ::tcgetattr(STDERR_FILENO, &t) < 0 && errno != ENOTTY ? -1 : 0;
         },
         0, 0},
    };
    check(cases);
    EXPECT_EQ(canary, 7);
}

// The file system is only read, on both roads; sockets are made only on the data-source road, and nothing
// listens there.
TEST(SourceReaderSandbox, FilesAreOnlyReadAndSocketsOnlyForADataSource) {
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
    const auto socketOf = [](int family, int type) {
        return [=] {
            const int s = ::socket(family, type, 0);
            if (s >= 0)
                ::close(s);
            return s;
        };
    };
    const std::vector<Case> cases = {
        {"tcp socket", socketOf(AF_INET, SOCK_STREAM), EACCES, 0},
        {"udp socket", socketOf(AF_INET6, SOCK_DGRAM), EACCES, 0},
        {"unix socket", socketOf(AF_UNIX, SOCK_STREAM), EACCES, 0},
        {"packet socket", socketOf(AF_PACKET, SOCK_RAW), EACCES, Refused},
        {"socket pair",
         [] {
             int s[2];
             return ::socketpair(AF_UNIX, SOCK_STREAM, 0, s);
         },
         EACCES, EACCES},
        {"listening",
         [] {
             const int s = ::socket(AF_INET, SOCK_STREAM, 0);
             sockaddr_in a{};
             a.sin_family = AF_INET;
             const int rc = s < 0 ? s : ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
             const int e = errno;
             if (s >= 0)
                 ::close(s);
             errno = e;
             return rc;
         },
         EACCES, EACCES},
        {"create", [&] { return ::open(fresh.c_str(), O_WRONLY | O_CREAT, 0600); }, EACCES, EACCES},
        {"creat", [&] { return ::creat(fresh.c_str(), 0600); }, EPERM, EPERM},
        {"write existing", [&] { return ::open(existing.c_str(), O_WRONLY); }, EACCES, EACCES},
        {"read-write existing", [&] { return ::openat(AT_FDCWD, existing.c_str(), O_RDWR); }, EACCES, EACCES},
        {"append", [&] { return ::open(existing.c_str(), O_RDONLY | O_APPEND); }, EACCES, EACCES},
        {"truncate on open", [&] { return ::open(existing.c_str(), O_RDONLY | O_TRUNC); }, EACCES, EACCES},
        {"temporary file", [&] { return ::open(dir.path().toStdString().c_str(), O_TMPFILE | O_RDWR, 0600); },
         EACCES, EACCES},
        {"openat2", [&] { return int(::syscall(SYS_openat2, AT_FDCWD, existing.c_str(), nullptr, 0)); },
         ENOSYS, ENOSYS},
        {"rename", [&] { return ::rename(existing.c_str(), fresh.c_str()); }, EPERM, EPERM},
        {"unlink", [&] { return ::unlink(existing.c_str()); }, EPERM, EPERM},
        {"mkdir", [&] { return ::mkdir(folder.c_str(), 0700); }, EPERM, EPERM},
        {"symlink", [&] { return ::symlink(existing.c_str(), fresh.c_str()); }, EPERM, EPERM},
        {"link", [&] { return ::link(existing.c_str(), fresh.c_str()); }, EPERM, EPERM},
        {"chmod", [&] { return ::chmod(existing.c_str(), 0777); }, EPERM, EPERM},
        // fchmodat2 and setxattrat came after the filter's list of names: refused all the same.
        {"fchmodat2", [&] { return int(::syscall(452, AT_FDCWD, existing.c_str(), 0777, 0)); }, Refused,
         Refused},
        {"setxattrat",
         [&] {
             struct {
                 unsigned long long value;
                 unsigned size, flags;
             } args{reinterpret_cast<unsigned long long>("x"), 1, 0};
             return int(::syscall(463, AT_FDCWD, existing.c_str(), 0, "user.mx9", &args, sizeof args));
         },
         Refused, Refused},
        {"setxattr", [&] { return ::setxattr(existing.c_str(), "user.mx9", "x", 1, 0); }, EPERM, EPERM},
        {"truncate", [&] { return ::truncate(existing.c_str(), 0); }, EPERM, EPERM},
        {"pwrite", [] { return int(::pwrite(STDERR_FILENO, "", 0, 0)); }, EPERM, EPERM},
        // No lock on the file road, even a read lock on a file it may read; the driver on the data-source
        // road locks its database. flock on neither.
        {"read lock",
         [&] {
             const int fd = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
             struct flock lock {};
             lock.l_type = F_RDLCK;
             return fd < 0 ? fd : ::fcntl(fd, F_SETLK, &lock);
         },
         ENOLCK, 0},
        {"open file description lock",
         [&] {
             const int fd = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
             struct flock lock {};
             lock.l_type = F_RDLCK;
             return fd < 0 ? fd : ::fcntl(fd, F_OFD_SETLK, &lock);
         },
         ENOLCK, 0},
        {"flock",
         [&] {
             const int fd = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
             return fd < 0 ? fd : ::flock(fd, LOCK_SH | LOCK_NB);
         },
         ENOLCK, ENOLCK},
        // What reading needs stays allowed.
        {"read existing", [&] { return ::open(existing.c_str(), O_RDONLY); }, 0, 0},
        {"read folder", [&] { return ::open(dir.path().toStdString().c_str(), O_RDONLY | O_DIRECTORY); }, 0,
         0},
        {"write to an open descriptor", [] { return int(::write(STDERR_FILENO, "", 0)); }, 0, 0},
    };
    check(cases);
    // Nothing was changed.
    struct stat st {};
    EXPECT_NE(::stat(fresh.c_str(), &st), 0);
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 6);
    EXPECT_NE(st.st_mode & 0777, 0777u);
    char value[8];
    EXPECT_LT(::getxattr(existing.c_str(), "user.mx9", value, sizeof value), 0);
}

// The path rule, from every thread: a folder named is read with what lies beneath it, a file named alone
// leaves its neighbours unread, a folder named as listed shows its names but not its files, and nothing else
// is opened (not the rest of the test's folder, not /etc); nothing is opened for writing even where reading
// is allowed. On the data-source road, once the rule stands, no socket is made.
TEST(SourceReaderSandbox, ThePathRuleLeavesOnlyWhatIsNamed) {
    if (ReaderSandbox::pathRuleVersion() == 0)
        GTEST_SKIP() << "this kernel has no Landlock";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&](const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Inhalt");
        return path.toStdString();
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("erlaubt/tiefer")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("gelistet")));
    const std::string allowed = file(QStringLiteral("erlaubt/tiefer/a.txt"));
    const std::string single = file(QStringLiteral("einzeln.txt"));
    const std::string neighbour = file(QStringLiteral("nachbar.txt"));
    const std::string listedFile = file(QStringLiteral("gelistet/b.txt"));
    ReaderSandbox::Paths paths;
    paths.readable = ReaderSandbox::systemPaths();
    paths.readable.push_back(dir.filePath(QStringLiteral("erlaubt")).toStdString());
    paths.readable.push_back(single);
    paths.listed.push_back(dir.filePath(QStringLiteral("gelistet")).toStdString());
    const std::string listed = dir.filePath(QStringLiteral("gelistet")).toStdString();
    const auto opened = [](const std::string& path, int flags) {
        return [=] {
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            return fd;
        };
    };
    const std::vector<Case> cases = {
        {"a file beneath a folder named", opened(allowed, O_RDONLY), 0, 0},
        {"a file named", opened(single, O_RDONLY), 0, 0},
        {"its neighbour", opened(neighbour, O_RDONLY), EACCES, EACCES},
        {"the folder holding them", opened(dir.path().toStdString(), O_RDONLY | O_DIRECTORY), EACCES, EACCES},
        {"a folder listed", opened(listed, O_RDONLY | O_DIRECTORY), 0, 0},
        {"a file in a folder listed", opened(listedFile, O_RDONLY), EACCES, EACCES},
        {"the system's list of users", opened("/etc/passwd", O_RDONLY), EACCES, EACCES},
        {"a system library's folder", opened("/usr/lib", O_RDONLY | O_DIRECTORY), 0, 0},
        {"its own status", opened("/proc/self/status", O_RDONLY), 0, 0},
        {"the program's status", opened("/proc/" + std::to_string(::getpid()) + "/status", O_RDONLY), EACCES,
         EACCES},
        {"a socket",
         [] {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             if (s >= 0)
                 ::close(s);
             return s;
         },
         EACCES, EACCES},
    };
    check(cases, &paths);
}

// A thread that holds capabilities (the reader started other than by the program, as root) keeps the sandbox
// from being entered: it could pass the credentials that guard the program.
TEST(SourceReaderSandbox, IsNotEnteredWhileAThreadHoldsCapabilities) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root holds capabilities here";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        int go[2];
        if (::pipe(go) != 0)
            ::_exit(1);
        std::thread privileged([&] {
            char c;
            [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);
        });
        std::string why;
        const char entered = ReaderSandbox::enter(Road::File, &why) ? 1 : 0;
        ::close(go[1]);
        privileged.join();
        [[maybe_unused]] const ssize_t n = ::write(report[1], &entered, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char entered = 1;
    EXPECT_EQ(::read(report[0], &entered, 1), 1);
    EXPECT_EQ(entered, 0);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
}
