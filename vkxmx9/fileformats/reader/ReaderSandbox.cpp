#include "ReaderSandbox.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <seccomp.h>

namespace ReaderSandbox {

namespace {

struct FilterDeleter {
    void operator()(scmp_filter_ctx* ctx) const { seccomp_release(*ctx); }
};

// A system call by name, or -1 where this architecture has none of that name.
int call(const char* name) {
    const int nr = seccomp_syscall_resolve_name(name);
    return nr == __NR_SCMP_ERROR ? -1 : nr;
}

} // namespace

bool forbidSocketsAndFileWriting(std::string* error) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) {
        if (error)
            *error = "seccomp_init failed";
        return false;
    }
    const std::unique_ptr<scmp_filter_ctx, FilterDeleter> owner(&ctx);
    int rc = 0;
    const auto deny = [&](const char* name, int errnoValue) {
        const int nr = call(name);
        if (nr >= 0 && rc == 0)
            rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(errnoValue), nr, 0);
    };
    // Sockets: none is made, none inherited is used to reach anything.
    for (const char* name : {"socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "sendto",
                             "sendmsg", "sendmmsg"})
        deny(name, EACCES);
    // The file system is only read.
    for (const char* name : {"creat", "rename", "renameat", "renameat2", "link", "linkat", "symlink",
                             "symlinkat", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir", "mknod", "mknodat",
                             "chmod", "fchmod", "fchmodat", "chown", "fchown", "lchown", "fchownat", "truncate",
                             "ftruncate", "utime", "utimes", "futimesat", "utimensat", "setxattr", "lsetxattr",
                             "fsetxattr", "removexattr", "lremovexattr", "fremovexattr", "name_to_handle_at",
                             "open_by_handle_at", "fallocate"})
        deny(name, EPERM);
    // openat2 and io_uring take their arguments from memory, which a filter cannot look at.
    for (const char* name : {"openat2", "io_uring_setup", "io_uring_enter", "io_uring_register"})
        deny(name, ENOSYS);
    // open and openat only for reading: each flag that writes or creates is refused on its own.
    constexpr unsigned writing[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND, O_TMPFILE & ~O_DIRECTORY};
    for (const unsigned flag : writing) {
        if (const int nr = call("open"); nr >= 0 && rc == 0)
            rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), nr, 1, SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
        if (const int nr = call("openat"); nr >= 0 && rc == 0)
            rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), nr, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
    }
    if (rc == 0)
        rc = seccomp_load(ctx);
    if (rc != 0) {
        if (error)
            *error = std::string("seccomp: ") + std::strerror(-rc);
        return false;
    }
    return true;
}

} // namespace ReaderSandbox
