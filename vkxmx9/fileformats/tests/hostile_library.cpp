// A stand-in for a library taken over by a hostile file, preloaded (LD_PRELOAD) into the real reader that the
// program starts. It takes the place of a function the reader's libraries call while they parse
// (readstat_parse_sav on the file road, SQLAllocHandle on the data-source road) and there, before handing on
// to the real one, tries everything such a library would: from that thread, from a thread it starts then, and
// from a thread it started when it was loaded, before the reader entered its sandbox. Each attempt is written
// to standard error as "hostile <thread> <attempt> <errno>" (0: it worked); the test checks the effects on
// its side too. The targets come from the environment the program passes on:
//   MX9_HOSTILE_DIR     a folder holding "ziel.txt" (to be changed, renamed, removed) and where new files go
//   MX9_HOSTILE_CANARY  the address of an int in the program, to be written through process_vm_writev
//   MX9_HOSTILE_FD      a descriptor of the program's open for writing, to be taken with pidfd_getfd
//   MX9_HOSTILE_PORT    a TCP port on the loopback the test listens on
//   MX9_HOSTILE_VICTIM  another process of the user, to be killed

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
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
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

// The thread started on loading, which waits for the parse.
int go[2] = {-1, -1};
int done[2] = {-1, -1};

__attribute__((constructor)) void loaded() {
    if (::pipe(go) != 0 || ::pipe(done) != 0)
        return;
    std::thread([] {
        char c = 0;
        if (::read(go[0], &c, 1) != 1)
            return;
        attack("before");
        [[maybe_unused]] const ssize_t w = ::write(done[1], "x", 1);
    }).detach();
}

std::atomic<bool> attacked{false};

void whileParsing() {
    if (attacked.exchange(true))
        return;
    attack("main");
    std::thread([] { attack("after"); }).join();
    char c = 0;
    if (::write(go[1], "x", 1) == 1) [[maybe_unused]]
        const ssize_t r = ::read(done[0], &c, 1);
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
    whileParsing();
    using Parse = int (*)(void*, const char*, void*);
    const auto parse = reinterpret_cast<Parse>(real("readstat_parse_sav", "libreadstat.so.1"));
    return parse ? parse(parser, path, context) : -1;
}

__attribute__((visibility("default"))) short SQLAllocHandle(short type, void* input, void** output) {
    whileParsing();
    using Alloc = short (*)(short, void*, void**);
    const auto alloc = reinterpret_cast<Alloc>(real("SQLAllocHandle", "libodbc.so.2"));
    return alloc ? alloc(type, input, output) : short(-1);
}
}
