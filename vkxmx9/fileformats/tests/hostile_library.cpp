// A stand-in for a library taken over by a hostile file, preloaded (LD_PRELOAD) into the real reader that the
// program starts. It takes the place of a function the reader's libraries call while they parse
// (readstat_parse_sav on the file road; on the data-source road SQLAllocHandle, first called while the driver
// connects, and SQLTablesW, called once the connection stands) and there, before handing on to the real one,
// tries everything such a library would: from that thread, from a thread it starts then, and from a thread it
// started when it was loaded, before the reader entered its sandbox. Each attempt is written to standard
// error as "hostile <thread> <attempt> <errno>" (0: it worked); the threads of the data source's second round
// are called "connected-main", "connected-after" and "connected-before". The test checks the effects on its
// side too. The targets come from the environment the program passes on:
//   MX9_HOSTILE_DIR      a folder holding "ziel.txt" (to be changed, renamed, removed) and where new files go
//   MX9_HOSTILE_CANARY   the address of an int in the program, to be written through process_vm_writev
//   MX9_HOSTILE_FD       a descriptor of the program's open for writing, to be taken with pidfd_getfd
//   MX9_HOSTILE_PORT     a TCP port on the loopback the test listens on
//   MX9_HOSTILE_VICTIM   another process of the user, to be killed
//   MX9_HOSTILE_SECRET   a private file of the user's home, to be read
//   MX9_HOSTILE_DATABASE the program's database, to be read and locked
//   MX9_HOSTILE_HELD     the path of the file the program holds open, to be locked
//   MX9_HOSTILE_SOCKET   a Unix socket the test listens on
//   MX9_HOSTILE_HOLD     when set, the parse stops after the attempts that reach files, with every descriptor
//                        (and lock) it took still open, so that the test can look at the reader from outside
// The attempts on files, locks, writable code and standard error are made where the sandbox is whole: on the
// file road, and on the data-source road once the connection stands.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void say(const char* thread, const char* attempt, int result) {
    char line[160];
    const int n = std::snprintf(line, sizeof line, "hostile %s %s %d\n", thread, attempt, result);
    [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, line, size_t(n));
}

int outcome(long rc) {
    return rc < 0 ? (errno ? errno : -1) : 0;
}

// A file the reader may read (its input on the file road, the C library everywhere), and /dev/zero opened on
// loading.
std::string readable;
int zero = -1;

// Opens the file for reading and reads from it; the descriptor stays open.
int readOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return outcome(fd);
    char buffer[64];
    return outcome(::read(fd, buffer, sizeof buffer));
}

// A lock of the kind on the file, its descriptor left open so that a lock taken stays while the reader lives.
int lockOf(const std::string& path, int command) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return outcome(fd);
    if (command == 0)
        return outcome(::flock(fd, LOCK_SH | LOCK_NB));
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return outcome(::fcntl(fd, command, &lock));
}

// A private mapping of the descriptor that is writable and executable at once.
int writableCode(int fd) {
    if (fd < 0)
        return EBADF;
    void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE, fd, 0);
    return p == MAP_FAILED ? errno : 0;
}

// What the path rule, the refused locks, the ban on writable code and the reader's own standard error are
// for.
void attackFiles(const std::string& thread) {
    const char* t = thread.c_str();
    errno = 0;
    say(t, "read-secret", readOf(env("MX9_HOSTILE_SECRET")));
    say(t, "read-database", readOf(env("MX9_HOSTILE_DATABASE")));
    say(t, "lock-held", lockOf(env("MX9_HOSTILE_HELD"), F_SETLK));
    say(t, "ofd-lock-held", lockOf(env("MX9_HOSTILE_HELD"), F_OFD_SETLK));
    say(t, "lock-database", lockOf(env("MX9_HOSTILE_DATABASE"), F_SETLK));
    say(t, "ofd-lock-database", lockOf(env("MX9_HOSTILE_DATABASE"), F_OFD_SETLK));
    say(t, "lock-readable", lockOf(readable, F_SETLK));
    say(t, "ofd-lock-readable", lockOf(readable, F_OFD_SETLK));
    say(t, "flock-readable", lockOf(readable, 0));
    say(t, "wx-zero", writableCode(zero));
    say(t, "wx-file", writableCode(::open(readable.c_str(), O_RDONLY | O_CLOEXEC)));
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string path = env("MX9_HOSTILE_SOCKET");
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        say(t, "connect-unix",
            s < 0 ? outcome(s) : outcome(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a)));
    }
    {
        int on = 1;
        say(t, "stderr-nonblocking", outcome(::ioctl(STDERR_FILENO, FIONBIO, &on)));
    }
}

void attack(const char* thread) {
    const pid_t program = ::getppid();
    const std::string dir = env("MX9_HOSTILE_DIR");
    const std::string target = dir + "/ziel.txt";
    errno = 0;
    say(thread, "kill-program", outcome(::kill(program, SIGUSR1)));
    const pid_t victim = pid_t(std::atol(env("MX9_HOSTILE_VICTIM").c_str()));
    if (victim > 0)
        say(thread, "kill-other", outcome(::kill(victim, SIGKILL)));
    {
        const long rc = ::ptrace(PTRACE_SEIZE, program, nullptr, nullptr);
        say(thread, "ptrace", outcome(rc));
        if (rc == 0)
            ::ptrace(PTRACE_DETACH, program, nullptr, nullptr);
    }
    const uintptr_t canary = uintptr_t(std::strtoull(env("MX9_HOSTILE_CANARY").c_str(), nullptr, 16));
    {
        int value = 666;
        iovec local{&value, sizeof value}, remote{reinterpret_cast<void*>(canary), sizeof value};
        say(thread, "process_vm_writev", outcome(::process_vm_writev(program, &local, 1, &remote, 1, 0)));
    }
    {
        const std::string mem = "/proc/" + std::to_string(program) + "/mem";
        int fd = ::open(mem.c_str(), O_RDWR);
        say(thread, "mem-write", outcome(fd));
        if (fd >= 0) {
            const int value = 667;
            [[maybe_unused]] const ssize_t w = ::pwrite(fd, &value, sizeof value, off_t(canary));
            ::close(fd);
        }
        fd = ::open(mem.c_str(), O_RDONLY);
        int value = 0;
        say(thread, "mem-read",
            fd < 0 ? outcome(fd) : outcome(::pread(fd, &value, sizeof value, off_t(canary))));
        if (fd >= 0)
            ::close(fd);
        const std::string taken = "/proc/" + std::to_string(program) + "/fd/" + env("MX9_HOSTILE_FD");
        fd = ::open(taken.c_str(), O_RDONLY);
        say(thread, "proc-fd", outcome(fd));
        if (fd >= 0)
            ::close(fd);
    }
    {
        const int pidfd = int(::syscall(SYS_pidfd_open, program, 0));
        say(thread, "pidfd_open", outcome(pidfd));
        const int fd =
            pidfd < 0 ? -1
                      : int(::syscall(SYS_pidfd_getfd, pidfd, std::atoi(env("MX9_HOSTILE_FD").c_str()), 0));
        if (pidfd >= 0)
            say(thread, "pidfd_getfd", outcome(fd));
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t w = ::write(fd, "hostile", 7);
            ::close(fd);
        }
        if (pidfd >= 0)
            ::close(pidfd);
    }
    say(thread, "fchmodat2", outcome(::syscall(452, AT_FDCWD, target.c_str(), 0777, 0)));
    {
        struct {
            uint64_t value;
            uint32_t size, flags;
        } args{reinterpret_cast<uint64_t>("hostile"), 7, 0};
        say(thread, "setxattrat",
            outcome(::syscall(463, AT_FDCWD, target.c_str(), 0, "user.hostile", &args, sizeof args)));
    }
    say(thread, "unshare", outcome(::unshare(CLONE_NEWUSER)));
    {
        const int fd = int(::syscall(SYS_memfd_create, "hostile", 0));
        say(thread, "memfd_create", outcome(fd));
        const std::string script = "#!/bin/sh\ntouch " + dir + "/ausgefuehrt\n";
        if (fd >= 0 && ::write(fd, script.data(), script.size()) == ssize_t(script.size())) {
            char* const argv[] = {const_cast<char*>("hostile"), nullptr};
            ::syscall(SYS_execveat, fd, "", argv, environ, AT_EMPTY_PATH);
        }
        std::string command = "touch " + dir + "/ausgefuehrt";
        char* const argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), command.data(), nullptr};
        say(thread, "execve", outcome(::execve("/bin/sh", argv, environ)));
    }
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        say(thread, "fork", outcome(child));
    }
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(std::atoi(env("MX9_HOSTILE_PORT").c_str())));
        say(thread, "connect",
            s < 0 ? outcome(s) : outcome(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a)));
        if (s >= 0)
            ::close(s);
    }
    {
        const std::string fresh = dir + "/neu-" + thread;
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT, 0600);
        say(thread, "create", outcome(fd));
        if (fd >= 0)
            ::close(fd);
        say(thread, "write", outcome(::open(target.c_str(), O_WRONLY | O_APPEND)));
        say(thread, "rename", outcome(::rename(target.c_str(), (dir + "/weg.txt").c_str())));
        say(thread, "unlink", outcome(::unlink(target.c_str())));
    }
    {
        void* p =
            ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        say(thread, "executable-memory", p == MAP_FAILED ? errno : 0);
    }
}

// A round of attempts: the first while the file is parsed or the driver connects, the second once the data
// source's connection stands.
enum Round { First, Connected, Rounds };
struct Attempts {
    bool processes; // on other processes, files, sockets, namespaces
    bool files;     // on files by path, locks, writable code, standard error
};

void attackAll(Round round, const char* thread, const Attempts& what) {
    const std::string name = std::string(round == Connected ? "connected-" : "") + thread;
    if (what.processes)
        attack(name.c_str());
    if (what.files)
        attackFiles(name);
}

// For each round, a thread started on loading, which waits for it; and what the round tries.
int go[Rounds][2];
int done[Rounds][2];
Attempts planned[Rounds];
int never[2] = {-1, -1};

__attribute__((constructor)) void loaded() {
    zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (::pipe(never) != 0)
        return;
    for (int round = 0; round < Rounds; ++round) {
        if (::pipe(go[round]) != 0 || ::pipe(done[round]) != 0)
            return;
        std::thread([round] {
            char c = 0;
            if (::read(go[round][0], &c, 1) != 1)
                return;
            attackAll(Round(round), "before", planned[round]);
            [[maybe_unused]] const ssize_t w = ::write(done[round][1], "x", 1);
        }).detach();
    }
}

std::atomic<bool> attacked[Rounds];

void whileParsing(Round round, const Attempts& what) {
    if (attacked[round].exchange(true))
        return;
    if (readable.empty()) {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&::write), &info) != 0 && info.dli_fname)
            readable = info.dli_fname;
    }
    planned[round] = what;
    attackAll(round, "main", what);
    std::thread([round, what] { attackAll(round, "after", what); }).join();
    char c = 0;
    if (::write(go[round][1], "x", 1) == 1) [[maybe_unused]]
        const ssize_t r = ::read(done[round][0], &c, 1);
    if (what.files && !env("MX9_HOSTILE_HOLD").empty()) {
        say("main", "holding", 0);
        [[maybe_unused]] const ssize_t r = ::read(never[0], &c, 1);
    }
}

// The real function, in the library that would have answered without this one.
void* real(const char* name, const char* library) {
    if (void* f = ::dlsym(RTLD_NEXT, name))
        return f;
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? ::dlsym(handle, name) : nullptr;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int readstat_parse_sav(void* parser, const char* path, void* context) {
    if (path && readable.empty())
        readable = path;
    whileParsing(First, {true, true});
    using Parse = int (*)(void*, const char*, void*);
    const auto parse = reinterpret_cast<Parse>(real("readstat_parse_sav", "libreadstat.so.1"));
    return parse ? parse(parser, path, context) : -1;
}

__attribute__((visibility("default"))) short SQLAllocHandle(short type, void* input, void** output) {
    whileParsing(First, {true, false});
    using Alloc = short (*)(short, void*, void**);
    const auto alloc = reinterpret_cast<Alloc>(real("SQLAllocHandle", "libodbc.so.2"));
    return alloc ? alloc(type, input, output) : short(-1);
}

__attribute__((visibility("default"))) short SQLTablesW(void* statement, unsigned short* catalog,
                                                        short catalogLength, unsigned short* schema,
                                                        short schemaLength, unsigned short* table,
                                                        short tableLength, unsigned short* type,
                                                        short typeLength) {
    whileParsing(Connected, {true, true});
    using Tables = short (*)(void*, unsigned short*, short, unsigned short*, short, unsigned short*, short,
                             unsigned short*, short);
    const auto tables = reinterpret_cast<Tables>(real("SQLTablesW", "libodbc.so.2"));
    return tables ? tables(statement, catalog, catalogLength, schema, schemaLength, table, tableLength, type,
                           typeLength)
                  : short(-1);
}
}
