#include "ReaderSandbox.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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
    f.allow({"read", "readv", "pread64", "preadv", "preadv2", "write", "writev", "close", "close_range",
             "lseek", "fstat", "stat", "lstat", "newfstatat", "statx", "statfs", "fstatfs", "access", "faccessat",
             "faccessat2", "readlink", "readlinkat", "getdents", "getdents64", "getcwd", "dup", "dup2", "dup3",
             "pipe", "pipe2", "poll", "ppoll", "select", "pselect6", "epoll_create", "epoll_create1",
             "epoll_ctl", "epoll_wait", "epoll_pwait", "eventfd", "eventfd2"});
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
    for (const int cmd : {F_DUPFD, F_DUPFD_CLOEXEC, F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_GETLK, F_SETLK, F_SETLKW,
                          F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW, F_GETPIPE_SZ, F_GET_SEALS})
        f.allow("fcntl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(cmd))});
    // Asking a descriptor what it is, no more (nothing typed into a terminal, no owner set).
    for (const unsigned long request : {TCGETS, TIOCGWINSZ, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX})
        f.allow("ioctl", {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(request))});

    // Memory: no executable memory that no file backs, none made executable afterwards.
    f.allow({"brk", "munmap", "mremap", "madvise", "mincore"});
    f.allow("mmap", {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    f.allow("mmap", {SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, 0)});
    f.refuse(EPERM, "mmap",
             {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC),
              SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, MAP_ANONYMOUS)});
    f.allow("mprotect", {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    f.refuse(EPERM, "mprotect", {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)});

    // Threads, in the process's own namespaces; no other process (clone3 looks absent, so that the C library
    // starts its threads with clone).
    constexpr scmp_datum_t thread = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD;
    constexpr scmp_datum_t foreign = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER |
                                     CLONE_NEWPID | CLONE_NEWNET | CLONE_PTRACE | CLONE_VFORK | CLONE_PARENT;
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
    f.refuse(EPERM, {"fork", "vfork", "execve", "execveat", "unshare", "setns", "process_vm_readv",
                     "process_vm_writev", "pidfd_open", "pidfd_getfd", "pidfd_send_signal", "tkill",
                     "rt_sigqueueinfo", "rt_tgsigqueueinfo", "memfd_create", "memfd_secret", "userfaultfd",
                     "process_madvise", "kcmp", "bpf", "perf_event_open", "keyctl", "add_key", "request_key",
                     "mount", "umount2", "pivot_root", "chroot", "move_mount", "open_tree", "fsopen"});

    // Signals: its own handlers and mask, and signals only to itself.
    f.allow({"rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "rt_sigsuspend", "rt_sigtimedwait",
             "rt_sigpending"});
    f.allow("kill", {SCMP_A0(SCMP_CMP_EQ, self)});
    f.refuse(EPERM, "kill", {SCMP_A0(SCMP_CMP_NE, self)});
    f.allow("tgkill", {SCMP_A0(SCMP_CMP_EQ, self)});
    f.refuse(EPERM, "tgkill", {SCMP_A0(SCMP_CMP_NE, self)});

    // Time, identity, limits (read only), randomness.
    f.allow({"nanosleep", "clock_nanosleep", "clock_gettime", "clock_getres", "gettimeofday", "time", "getpid",
             "gettid", "getppid", "getuid", "geteuid", "getgid", "getegid", "getresuid", "getresgid", "getgroups",
             "uname", "sysinfo", "getrandom", "getrusage", "times", "getrlimit"});
    f.allow("prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    f.refuse(EPERM, "prlimit64", {SCMP_A2(SCMP_CMP_NE, 0)});
    f.refuse(EPERM, {"setrlimit", "setpriority", "sched_setaffinity", "sched_setscheduler", "sched_setparam"});
    // A thread's name, nothing else of the process's settings.
    for (const int option : {PR_SET_NAME, PR_GET_NAME})
        f.allow("prctl", {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(option))});

    // The file system is not changed.
    f.refuse(EPERM, {"creat", "rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat", "unlink",
                     "unlinkat", "mkdir", "mkdirat", "rmdir", "mknod", "mknodat", "chmod", "fchmod", "fchmodat",
                     "fchmodat2", "chown", "fchown", "lchown", "fchownat", "truncate", "ftruncate", "utime",
                     "utimes", "futimesat", "utimensat", "setxattr", "lsetxattr", "fsetxattr", "setxattrat",
                     "removexattr", "lremovexattr", "fremovexattr", "removexattrat", "name_to_handle_at",
                     "open_by_handle_at", "fallocate", "pwrite64", "pwritev", "pwritev2", "copy_file_range",
                     "splice", "tee", "vmsplice", "sendfile", "sync_file_range", "inotify_init", "inotify_init1",
                     "fanotify_init"});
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

} // namespace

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
    if (road == Road::File) {
        f.refuse(EACCES, {"socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "sendto",
                          "sendmsg", "sendmmsg", "recvfrom", "recvmsg", "recvmmsg", "shutdown", "getsockopt",
                          "setsockopt", "getsockname", "getpeername"});
    } else {
        // The driver reaches its database; the resolver asks the kernel through netlink for this machine's
        // addresses. Nothing listens for others.
        for (const int family : {AF_UNIX, AF_INET, AF_INET6, AF_NETLINK})
            f.allow("socket", {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(family))});
        f.allow({"connect", "sendto", "sendmsg", "sendmmsg", "recvfrom", "recvmsg", "recvmmsg", "shutdown",
                 "getsockopt", "setsockopt", "getsockname", "getpeername"});
        f.refuse(EACCES, {"socketpair", "bind", "listen", "accept", "accept4"});
    }
    int rc = f.result();
    // Every thread, also one a library started before this, is held by the same filter.
    if (rc == 0)
        rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1);
    if (rc == 0)
        rc = seccomp_load(ctx);
    if (rc != 0)
        return failed(error, std::string("seccomp: ") + std::strerror(-rc));
    return true;
}

} // namespace ReaderSandbox
