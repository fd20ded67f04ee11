/* Fault injection for kill tests, loaded into a child process with LD_PRELOAD: with
 * MX9_KILL_AT="<function>:<n>" in its environment the process kills itself with SIGKILL right before its n-th
 * call of that function, as a power cut or the task manager would end it there. Functions: rename (every step
 * that puts a file in place), archive_read_data (each block taken out of an archive) and sqlite3_step (each
 * statement step, so each row written). With MX9_KILL_ARMED_BY=<file> as well, only the calls made while that
 * file exists are counted, so that a test can aim at one step of a longer run. With MX9_KILL_COUNT=<file> the
 * process writes, when it ends, how many calls of each function were counted, so that a test can spread its
 * kill points over a run. Without these variables, or for other functions, calls pass unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long calls_before_kill(const char* function) {
    const char* at = getenv("MX9_KILL_AT");
    const size_t length = strlen(function);
    if (!at || strncmp(at, function, length) != 0 || at[length] != ':')
        return -1;
    return atol(at + length + 1);
}

static int armed(void) {
    const char* file = getenv("MX9_KILL_ARMED_BY");
    return !file || access(file, F_OK) == 0;
}

static long counted_rename, counted_archive_read_data, counted_sqlite3_step;

__attribute__((destructor)) static void write_counts(void) {
    const char* file = getenv("MX9_KILL_COUNT");
    if (!file)
        return;
    FILE* f = fopen(file, "w");
    if (!f)
        return;
    fprintf(f, "rename %ld\narchive_read_data %ld\nsqlite3_step %ld\n", counted_rename, counted_archive_read_data,
            counted_sqlite3_step);
    fclose(f);
}

#define KILL_POINT(function)                                                                                 \
    do {                                                                                                     \
        static long limit = -2;                                                                              \
        static long calls = 0;                                                                               \
        if (limit == -2)                                                                                     \
            limit = calls_before_kill(#function);                                                            \
        if (armed())                                                                                         \
            __atomic_add_fetch(&counted_##function, 1, __ATOMIC_SEQ_CST);                                    \
        if (limit > 0 && armed() && __atomic_add_fetch(&calls, 1, __ATOMIC_SEQ_CST) == limit)                \
            kill(getpid(), SIGKILL);                                                                         \
    } while (0)

int rename(const char* from, const char* to) {
    KILL_POINT(rename);
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

struct archive;
ssize_t archive_read_data(struct archive* a, void* buffer, size_t size) {
    KILL_POINT(archive_read_data);
    static ssize_t (*real)(struct archive*, void*, size_t);
    if (!real)
        real = (ssize_t(*)(struct archive*, void*, size_t))dlsym(RTLD_NEXT, "archive_read_data");
    return real(a, buffer, size);
}

struct sqlite3_stmt;
int sqlite3_step(struct sqlite3_stmt* statement) {
    KILL_POINT(sqlite3_step);
    static int (*real)(struct sqlite3_stmt*);
    if (!real)
        real = (int (*)(struct sqlite3_stmt*))dlsym(RTLD_NEXT, "sqlite3_step");
    return real(statement);
}
