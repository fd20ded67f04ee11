#include "ReaderSandbox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

// A sanitizer's leak check at the end stops the process's threads from a helper process that shares its
// memory and traces them; in such a build that is allowed too (the program's credentials still keep a trace
// of it out).
#if defined(__SANITIZE_ADDRESS__)
#define MX9_SANDBOX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MX9_SANDBOX_SANITIZED 1
#endif
#endif

// Rights of the path rule that came after the kernel headers this is built with.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#endif

namespace ReaderSandbox {

namespace {

bool failed(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// Gives up the capabilities of the calling thread (the program already took them from the reader before it
// started it) and the right to gain any; true when no thread of the process holds a capability, so that none
// can pass the credentials that guard other processes.
bool withoutPrivileges(std::string* error) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failed(error, std::string("no_new_privs: ") + std::strerror(errno));
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    // Dropping from the bounding set needs CAP_SETPCAP; without it there is nothing to drop that matters.
    for (int cap = 0; cap < 64; ++cap)
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1)
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        return failed(error, std::string("capset: ") + std::strerror(errno));
    // Capabilities belong to each thread: every thread's are looked at.
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return failed(error, "the threads of the process cannot be looked at");
    bool clean = true;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/status";
        std::FILE* status = std::fopen(path.c_str(), "re");
        if (!status)
            continue; // the thread has ended
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "CapEff:", 7) == 0 || std::strncmp(line, "CapPrm:", 7) == 0 ||
                std::strncmp(line, "CapAmb:", 7) == 0)
                clean = clean && std::strtoull(line + 7, nullptr, 16) == 0;
        std::fclose(status);
    }
    ::closedir(tasks);
    return clean ? true : failed(error, "a thread of the process holds capabilities");
}

struct FilterDeleter {
    void operator()(scmp_filter_ctx* ctx) const { seccomp_release(*ctx); }
};

// The filter under construction; the first failure is kept.
class Filter {
public:
    Filter(scmp_filter_ctx ctx, uint32_t defaultAction) : m_ctx(ctx), m_default(defaultAction) {}
    int result() const { return m_rc; }

    void allow(const char* name, std::initializer_list<scmp_arg_cmp> conditions = {}) {
        add(SCMP_ACT_ALLOW, name, conditions);
    }
    void allow(std::initializer_list<const char*> names) {
        for (const char* name : names)
            add(SCMP_ACT_ALLOW, name, {});
    }
    void refuse(int errnoValue, const char* name, std::initializer_list<scmp_arg_cmp> conditions = {}) {
        add(SCMP_ACT_ERRNO(errnoValue), name, conditions);
    }
    void refuse(int errnoValue, std::initializer_list<const char*> names) {
        for (const char* name : names)
            add(SCMP_ACT_ERRNO(errnoValue), name, {});
    }

private:
    // A call this architecture has no number for is left to the default (refused), as is a rule that only
    // repeats the default (which libseccomp does not take).
    void add(uint32_t action, const char* name, std::initializer_list<scmp_arg_cmp> conditions) {
        const int nr = seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR || m_rc != 0 || (action == m_default && conditions.size() == 0))
            return;
        const std::vector<scmp_arg_cmp> list(conditions);
        m_rc = seccomp_rule_add_array(m_ctx, action, nr, unsigned(list.size()), list.data());
    }

    scmp_filter_ctx m_ctx;
    uint32_t m_default;
    int m_rc = 0;
};

void commonRules(Filter& f) {
    const scmp_datum_t self = scmp_datum_t(::getpid());
    // Files are only read; descriptors already open (the pipe, standard error) are written to.
    f.allow({"read",      "readv",      "pread64",     "preadv",     "preadv2",      "write",
             "writev",    "close",      "close_range", "lseek",      "fstat",        "stat",
             "lstat",     "newfstatat", "statx",       "statfs",     "fstatfs",      "access",
             "faccessat", "faccessat2", "readlink",    "readlinkat", "getdents",     "getdents64",
             "getcwd",    "dup",        "dup2",        "dup3",       "pipe",         "pipe2",
             "poll",      "ppoll",      "select",      "pselect6",   "epoll_create", "epoll_create1",
             "epoll_ctl", "epoll_wait", "epoll_pwait", "eventfd",    "eventfd2"});
    constexpr scmp_datum_t temporary = O_TMPFILE & ~O_DIRECTORY;
    constexpr scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | temporary;
    f.allow("open", {SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0)});
    f.allow("openat", {SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)});
    // Each flag that writes or creates is refused on its own, so that these rules stay apart from the one
    // that allows.
    for (const scmp_datum_t flag : {scmp_datum_t(O_WRONLY), scmp_datum_t(O_RDWR), scmp_datum_t(O_CREAT),
                                    scmp_datum_t(O_TRUNC), scmp_datum_t(O_APPEND), temporary}) {
        f.refuse(EACCES, "open", {SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag)});
        f.refuse(EACCES, "openat", {SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag)});
    }
    // Descriptor settings, but no owner to which a descriptor would send signals, no lease, no notification.
    // Locks are the road's to allow.
    for (const int cmd : {F_DUPFD, F_DUPFD_CLOEXEC, F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_GETLK, F_OFD_GETLK,
                          F_GETPIPE_SZ, F_GET_SEALS})
        f.allow("fcntl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(cmd))});
    // Asking a descriptor what it is, no more (nothing typed into a terminal, no owner set).
    for (const unsigned long request : {TCGETS, TIOCGWINSZ, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX})
        f.allow("ioctl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(request))});

    // Memory: executable only where a file backs it and never writable at the same time (a private writable
    // mapping of a file or of /dev/zero would be new code all the same), none made executable afterwards.
    f.allow({"brk", "munmap", "mremap", "madvise", "mincore"});
    constexpr scmp_datum_t writableCode = PROT_WRITE | PROT_EXEC;
    f.allow("mmap", {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    f.allow("mmap", {SCMP_A2(SCMP_CMP_MASKED_EQ, writableCode, PROT_EXEC),
                     SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, 0)});
    f.refuse(EPERM, "mmap", {SCMP_A2(SCMP_CMP_MASKED_EQ, writableCode, writableCode)});
    f.refuse(EPERM, "mmap",
             {SCMP_A2(SCMP_CMP_MASKED_EQ, writableCode, PROT_EXEC),
              SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, MAP_ANONYMOUS)});
    f.allow("mprotect", {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    f.refuse(EPERM, "mprotect", {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)});

    // Threads, in the process's own namespaces; no other process (clone3 looks absent, so that the C library
    // starts its threads with clone).
    constexpr scmp_datum_t thread = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD;
    constexpr scmp_datum_t foreign = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                     CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_PTRACE |
                                     CLONE_VFORK | CLONE_PARENT;
    f.allow("clone", {SCMP_A0(SCMP_CMP_MASKED_EQ, thread | foreign, thread)});
#ifndef MX9_SANDBOX_SANITIZED
    f.refuse(EPERM, "clone", {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)});
#endif
    f.refuse(ENOSYS, "clone3");
    f.allow({"futex", "set_robust_list", "get_robust_list", "rseq", "set_tid_address", "sched_yield",
             "sched_getaffinity", "exit", "exit_group", "restart_syscall"});
#ifndef MX9_SANDBOX_SANITIZED
    f.refuse(EPERM, "ptrace");
#endif
    f.refuse(EPERM, {"fork",
                     "vfork",
                     "execve",
                     "execveat",
                     "unshare",
                     "setns",
                     "process_vm_readv",
                     "process_vm_writev",
                     "pidfd_open",
                     "pidfd_getfd",
                     "pidfd_send_signal",
                     "tkill",
                     "rt_sigqueueinfo",
                     "rt_tgsigqueueinfo",
                     "memfd_create",
                     "memfd_secret",
                     "userfaultfd",
                     "process_madvise",
                     "kcmp",
                     "bpf",
                     "perf_event_open",
                     "keyctl",
                     "add_key",
                     "request_key",
                     "mount",
                     "umount2",
                     "pivot_root",
                     "chroot",
                     "move_mount",
                     "open_tree",
                     "fsopen"});

    // Signals: its own handlers and mask, and signals only to itself.
    f.allow({"rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "rt_sigsuspend",
             "rt_sigtimedwait", "rt_sigpending"});
    f.allow("kill", {SCMP_A0(SCMP_CMP_EQ, self)});
    f.refuse(EPERM, "kill", {SCMP_A0(SCMP_CMP_NE, self)});
    f.allow("tgkill", {SCMP_A0(SCMP_CMP_EQ, self)});
    f.refuse(EPERM, "tgkill", {SCMP_A0(SCMP_CMP_NE, self)});

    // Time, identity, limits (read only), randomness.
    f.allow({"nanosleep", "clock_nanosleep", "clock_gettime", "clock_getres", "gettimeofday", "time",
             "getpid",    "gettid",          "getppid",       "getuid",       "geteuid",      "getgid",
             "getegid",   "getresuid",       "getresgid",     "getgroups",    "uname",        "sysinfo",
             "getrandom", "getrusage",       "times",         "getrlimit"});
    f.allow("prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    f.refuse(EPERM, "prlimit64", {SCMP_A2(SCMP_CMP_NE, 0)});
    f.refuse(EPERM,
             {"setrlimit", "setpriority", "sched_setaffinity", "sched_setscheduler", "sched_setparam"});
    // A thread's name, nothing else of the process's settings.
    for (const int option : {PR_SET_NAME, PR_GET_NAME})
        f.allow("prctl", {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(option))});

    // The file system is not changed.
    f.refuse(EPERM, {"creat",
                     "rename",
                     "renameat",
                     "renameat2",
                     "link",
                     "linkat",
                     "symlink",
                     "symlinkat",
                     "unlink",
                     "unlinkat",
                     "mkdir",
                     "mkdirat",
                     "rmdir",
                     "mknod",
                     "mknodat",
                     "chmod",
                     "fchmod",
                     "fchmodat",
                     "fchmodat2",
                     "chown",
                     "fchown",
                     "lchown",
                     "fchownat",
                     "truncate",
                     "ftruncate",
                     "utime",
                     "utimes",
                     "futimesat",
                     "utimensat",
                     "setxattr",
                     "lsetxattr",
                     "fsetxattr",
                     "setxattrat",
                     "removexattr",
                     "lremovexattr",
                     "fremovexattr",
                     "removexattrat",
                     "name_to_handle_at",
                     "open_by_handle_at",
                     "fallocate",
                     "pwrite64",
                     "pwritev",
                     "pwritev2",
                     "copy_file_range",
                     "splice",
                     "tee",
                     "vmsplice",
                     "sendfile",
                     "sync_file_range",
                     "inotify_init",
                     "inotify_init1",
                     "fanotify_init"});
    // The path rule narrows what a thread may open; a library may only narrow it further.
    f.allow({"landlock_create_ruleset", "landlock_add_rule", "landlock_restrict_self"});
    // openat2 and io_uring take their arguments from memory, which a filter cannot look at.
    f.refuse(ENOSYS, {"openat2", "io_uring_setup", "io_uring_enter", "io_uring_register"});

#ifdef MX9_SANDBOX_SANITIZED
    // The leak check's helper: a process sharing the reader's memory that stops its threads by tracing them.
    f.allow("clone", {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | foreign | CLONE_VM | CLONE_UNTRACED,
                              CLONE_VM | CLONE_UNTRACED)});
    f.allow({"ptrace", "wait4", "waitid"});
    for (const int option : {PR_SET_PTRACER, PR_SET_DUMPABLE, PR_GET_DUMPABLE, PR_SET_PDEATHSIG})
        f.allow("prctl", {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(option))});
#endif
}

// The path rule's attributes in their latest layout; a kernel of an older version takes the fields it knows
// as long as the others are zero.
struct PathRuleAttributes {
    __u64 handledAccessFs = 0;
    __u64 handledAccessNet = 0;
    __u64 scoped = 0;
};

// The ruleset every thread restricts itself to, and the threads that did.
constexpr int MaxThreads = 4096;
std::atomic<int> confining{-1};
std::atomic<pid_t> confinedThreads[MaxThreads];
std::atomic<int> confinedCount{0};
std::atomic<int> confineFailure{0};

bool isConfined(pid_t tid) {
    const int n = std::min(confinedCount.load(), MaxThreads);
    for (int i = 0; i < n; ++i)
        if (confinedThreads[i].load() == tid)
            return true;
    return false;
}

// Restricts the calling thread to the ruleset, once.
void confineThisThread() {
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    if (isConfined(tid))
        return;
    if (::syscall(SYS_landlock_restrict_self, confining.load(), 0) != 0) {
        confineFailure.store(errno ? errno : EPERM);
        return;
    }
    const int at = confinedCount.fetch_add(1);
    if (at < MaxThreads)
        confinedThreads[at].store(tid);
    else
        confineFailure.store(EAGAIN);
}

// The handler through which each other thread restricts itself (a thread restricts only itself).
void onConfineSignal(int) {
    const int saved = errno;
    confineThisThread();
    errno = saved;
}

// The other threads of the process, read from the open folder of its tasks.
std::vector<pid_t> otherThreads(int tasks) {
    std::vector<pid_t> out;
    if (::lseek(tasks, 0, SEEK_SET) != 0)
        return out;
    const pid_t self = pid_t(::syscall(SYS_gettid));
    alignas(8) char buffer[8192];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, tasks, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            struct Entry {
                ino64_t ino;
                off64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Entry*>(buffer + at);
            at += e->reclen;
            const pid_t tid = pid_t(std::atoi(e->name));
            if (tid > 0 && tid != self)
                out.push_back(tid);
        }
    }
    return out;
}

// Every thread of the process restricts itself to the ruleset: this one at once, each other one in a signal
// handler, also a thread started meanwhile (it is seen in the next round). A thread that does not answer
// within the wait (one that blocks the signal) keeps the process from going on.
bool confineEveryThread(int ruleset, std::string* error) {
    const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return failed(error,
                      std::string("the threads of the process cannot be looked at: ") + std::strerror(errno));
    confining.store(ruleset);
    const int signal = SIGRTMIN + 5;
    struct sigaction action {};
    action.sa_handler = onConfineSignal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    confineThisThread();
    const pid_t pid = ::getpid();
    bool done = false;
    for (int round = 0; round < 10000 && !done && confineFailure.load() == 0; ++round) {
        done = true;
        for (const pid_t tid : otherThreads(tasks))
            if (!isConfined(tid)) {
                done = false;
                // Asked again now and then, in case the thread was between two states.
                if (round % 200 == 0)
                    ::syscall(SYS_tgkill, pid, tid, signal);
            }
        if (!done) {
            const timespec pause{0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // A request still on its way finds nothing to do.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(signal, &ignore, nullptr);
    ::close(tasks);
    if (const int e = confineFailure.load())
        return failed(error, std::string("path rule: ") + std::strerror(e));
    return done ? true : failed(error, "path rule: a thread of the process does not take it");
}

// Loads a filter built without error (rc 0) for every thread of the process, also one a library started
// before it.
bool loadOnEveryThread(scmp_filter_ctx ctx, int rc, std::string* error) {
    if (rc == 0)
        rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
    if (rc == 0)
        rc = seccomp_load(ctx);
    if (rc != 0)
        return failed(error, std::string("seccomp: ") + std::strerror(-rc));
    return true;
}

// Refuses, on top of the filter, every new socket and connection, and sending to an address: the driver
// keeps the connection it has.
bool stackConnectionFilter(std::string* error) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx)
        return failed(error, "seccomp_init failed");
    const std::unique_ptr<scmp_filter_ctx, FilterDeleter> owner(&ctx);
    Filter f(ctx, SCMP_ACT_ALLOW);
    f.refuse(EACCES, {"socket", "socketpair", "connect", "bind", "listen", "accept", "accept4"});
    f.refuse(EACCES, "sendto", {SCMP_A4(SCMP_CMP_NE, 0)});
    int rc = f.result();
    // No new privileges holds already (the first filter keeps it from being set again).
    if (rc == 0)
        rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_NNP, 0);
    return loadOnEveryThread(ctx, rc, error);
}

} // namespace

int pathRuleVersion() {
    const long v = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return v > 0 ? int(v) : 0;
}

std::vector<std::string> systemPaths() {
    std::vector<std::string> paths = {
        // The system's libraries, the Qt plugins, ODBC drivers and character set converters among them.
        "/usr/lib", "/usr/lib64", "/usr/local/lib", "/lib", "/lib64",
        // The system's shared data: translations, locales, time zones, character sets of database drivers.
        "/usr/share",
        // The loader's cache and the time zone.
        "/etc/ld.so.cache", "/etc/localtime",
        // What the C library reads of devices and of the process itself.
        "/dev/null", "/dev/urandom", "/proc/self", "/sys/devices/system/cpu"};
#ifdef MX9_SANDBOX_SANITIZED
    // The leak check reads its list of known leaks at the end.
    if (const char* options = std::getenv("LSAN_OPTIONS")) {
        const std::string o = options;
        const auto at = o.find("suppressions=");
        if (at != std::string::npos) {
            const auto from = at + 13;
            const auto end = o.find_first_of(": ", from);
            paths.push_back(o.substr(from, end == std::string::npos ? std::string::npos : end - from));
        }
    }
#endif
    return paths;
}

bool confine(Road road, const Paths& paths, std::string* error) {
    if (road == Road::DataSource && !stackConnectionFilter(error))
        return false;
    const int version = pathRuleVersion();
    if (version == 0)
        return true;
    PathRuleAttributes attributes;
    attributes.handledAccessFs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    if (version >= 2)
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    if (version >= 3)
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (version >= 5)
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    // No TCP port is bound or connected to from here on (the driver's connection stands already).
    if (version >= 4)
        attributes.handledAccessNet = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
    if (version >= 6)
        attributes.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET;
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return failed(error, std::string("path rule: ") + std::strerror(errno));
    std::vector<std::pair<std::string, bool>> rules;
    for (const std::string& path : paths.readable)
        rules.emplace_back(path, true);
    for (const std::string& path : paths.listed)
        rules.emplace_back(path, false);
    for (const auto& [path, read] : rules) {
        // Kept open while the process lives: a folder of /proc stays the one the rule names.
        const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            continue; // not on this system
        struct stat st {};
        if (::fstat(fd, &st) != 0 || (!read && !S_ISDIR(st.st_mode))) {
            ::close(fd);
            continue;
        }
        landlock_path_beneath_attr rule{};
        rule.allowed_access = read ? LANDLOCK_ACCESS_FS_READ_FILE : 0;
        if (S_ISDIR(st.st_mode))
            rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        rule.parent_fd = fd;
        if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
            const int e = errno;
            ::close(ruleset);
            return failed(error, "path rule for " + path + ": " + std::strerror(e));
        }
        if (path.rfind("/proc/", 0) != 0)
            ::close(fd);
    }
    const bool ok = confineEveryThread(ruleset, error);
    ::close(ruleset);
    return ok;
}

bool enter(Road road, std::string* error) {
    if (!withoutPrivileges(error))
        return false;
    // What the filter does not know is refused as if the kernel did not have it.
    const uint32_t unknown = SCMP_ACT_ERRNO(ENOSYS);
    scmp_filter_ctx ctx = seccomp_init(unknown);
    if (!ctx)
        return failed(error, "seccomp_init failed");
    const std::unique_ptr<scmp_filter_ctx, FilterDeleter> owner(&ctx);
    Filter f(ctx, unknown);
    commonRules(f);
    static constexpr int locking[] = {F_SETLK, F_SETLKW, F_OFD_SETLK, F_OFD_SETLKW};
    // No file is locked with flock: neither road's libraries use it.
    f.refuse(ENOLCK, "flock");
    if (road == Road::File) {
        // A lock of the reader's, even a read lock on a file it may read, would stop the program's writers.
        for (const int cmd : locking)
            f.refuse(ENOLCK, "fcntl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(cmd))});
        f.refuse(EACCES, {"socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "sendto",
                          "sendmsg", "sendmmsg", "recvfrom", "recvmsg", "recvmmsg", "shutdown", "getsockopt",
                          "setsockopt", "getsockname", "getpeername"});
    } else {
        // A file database's driver locks the database it reads (the path rule leaves it no other file once
        // it is connected).
        for (const int cmd : locking)
            f.allow("fcntl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(cmd))});
        // Once connected, the reader stacks a second filter on this one (a filter can only refuse more).
        for (const int operation : {SECCOMP_SET_MODE_FILTER, SECCOMP_GET_ACTION_AVAIL})
            f.allow("seccomp", {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(operation))});
        // The driver reaches its database; the resolver asks the kernel through netlink for this machine's
        // addresses. Nothing listens for others.
        for (const int family : {AF_UNIX, AF_INET, AF_INET6, AF_NETLINK})
            f.allow("socket", {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(family))});
        f.allow({"connect", "sendto", "sendmsg", "sendmmsg", "recvfrom", "recvmsg", "recvmmsg", "shutdown",
                 "getsockopt", "setsockopt", "getsockname", "getpeername"});
        f.refuse(EACCES, {"socketpair", "bind", "listen", "accept", "accept4"});
    }
    return loadOnEveryThread(ctx, f.result(), error);
}

} // namespace ReaderSandbox
