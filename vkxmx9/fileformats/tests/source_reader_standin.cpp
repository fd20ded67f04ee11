// A stand-in for the address reader: started by the program in the reader's place with the reader's
// arguments, it does what the file it is given says (its first word and a number), so that each way a reader
// can fail is played on purpose:
//   records N       N records of two cells, announced, then the end
//   alive N         signs of life every 100 ms for N ms (a long parse), then one record
//   quiet N         nothing for N ms, then one record
//   crash           announces a record and crashes (SIGABRT, which a sanitizer leaves alone)
//   status N        announces a record and exits with status N
//   cpu             spins until the CPU limit's signal ends it
//   cpu-kill        ignores that signal and spins on until the hard limit's SIGKILL
//   killed          ends by SIGKILL without using CPU time
//   terminated      ends by SIGTERM
//   memory          allocates until memory runs out (exit status 3, as the reader says it)
//   silent          announces a record and sends nothing more
//   stuck           announces a record and blocks in I/O (opening a FIFO no one writes)
//   oversized       a record frame claiming 4 GiB
//   truncated       a record frame that ends early, then exit 0
//   unknown         a frame of an unknown type
//   overcount       announces 2 records, sends 3
//   undercount      announces 3 records, sends 2, then the end
//   negative        announces -5 records
//   hugecell        a record whose second cell has N bytes
//   hugerecords N   N records of 60 MB each
//   longrefusal N   a refusal of N bytes
//   fds             one record per open descriptor: its number and what it points to
//   pid             a record with its own process id, then waits to be ended
//   greedy          ignores --records and sends 5000 records
// While it works towards a limit (cpu, cpu-kill, memory) it gives signs of life, as the reader does while its
// library parses, so that the limit ends it and not the silence.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex output;

void put(const std::string& bytes) {
    const std::lock_guard<std::mutex> lock(output);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(1);
        done += size_t(n);
    }
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((v >> (8 * i)) & 0xff);
    return s;
}

std::string frame(char type, const std::string& payload) {
    return std::string(1, type) + le32(uint32_t(payload.size())) + payload;
}

std::string record(const std::vector<std::string>& cells) {
    std::string payload;
    for (const std::string& c : cells)
        payload += le32(uint32_t(c.size())) + c;
    return frame('R', payload);
}

void count(int64_t n) {
    std::string p(8, '\0');
    for (int i = 0; i < 8; ++i)
        p[i] = char((uint64_t(n) >> (8 * i)) & 0xff);
    put(frame('C', p));
}

void end() {
    put(frame('Z', {}));
}

void sleepMs(long ms) {
    ::usleep(useconds_t(ms) * 1000);
}

void signsOfLife() {
    std::thread([] {
        for (;;) {
            put(std::string(1, 'L') + le32(0));
            sleepMs(100);
        }
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    std::string file;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            file = argv[i + 1];
    std::ifstream in(file);
    std::string mode;
    long n = 0;
    in >> mode >> n;
    in.close();
    if (mode == "cpu" || mode == "cpu-kill" || mode == "memory")
        signsOfLife();
    if (mode == "records") {
        count(n);
        for (long i = 0; i < n; ++i)
            put(record({"Name " + std::to_string(i), "Ort"}));
        end();
    } else if (mode == "alive") {
        for (long t = 0; t < n; t += 100) {
            put(frame('L', {}));
            sleepMs(100);
        }
        count(1);
        put(record({"Müller", "Köln"}));
        end();
    } else if (mode == "quiet") {
        sleepMs(n);
        count(1);
        put(record({"Müller", "Köln"}));
        end();
    } else if (mode == "crash") {
        count(1);
        std::abort();
    } else if (mode == "cpu" || mode == "cpu-kill") {
        if (mode == "cpu-kill")
            std::signal(SIGXCPU, SIG_IGN);
        for (uint64_t spins = 0;; ++spins)
            asm volatile("" : "+r"(spins));
    } else if (mode == "status") {
        count(1);
        ::_exit(int(n));
    } else if (mode == "killed") {
        std::raise(SIGKILL);
    } else if (mode == "terminated") {
        std::raise(SIGTERM);
    } else if (mode == "memory") {
        std::vector<char*> blocks;
        for (;;) {
            char* p = static_cast<char*>(std::malloc(16 << 20));
            if (!p)
                ::_exit(3);
            std::memset(p, 1, 16 << 20);
            blocks.push_back(p);
        }
    } else if (mode == "silent" || mode == "stuck") {
        count(1);
        if (mode == "stuck") {
            const std::string fifo = file + ".fifo";
            ::mkfifo(fifo.c_str(), 0600);
            ::open(fifo.c_str(), O_RDONLY);
        }
        for (;;)
            ::pause();
    } else if (mode == "oversized") {
        count(1);
        put(std::string(1, 'R') + le32(0xFFFFFFF0u));
        for (;;)
            put(std::string(65536, 'x'));
    } else if (mode == "truncated") {
        count(1);
        put(std::string(1, 'R') + le32(100) + std::string(10, 'x'));
    } else if (mode == "unknown") {
        count(1);
        put(frame('Q', "?"));
    } else if (mode == "overcount" || mode == "undercount") {
        count(mode == "overcount" ? 2 : 3);
        for (int i = 0; i < (mode == "overcount" ? 3 : 2); ++i)
            put(record({"a", "b"}));
        end();
    } else if (mode == "negative") {
        count(-5);
        put(record({"a"}));
        end();
    } else if (mode == "hugecell") {
        count(2);
        put(record({"Name", "Ort"}));
        put(record({"Müller", std::string(size_t(n), 'x')}));
        end();
    } else if (mode == "hugerecords") {
        count(n);
        const std::string chunk(1 << 20, 'x');
        for (long i = 0; i < n; ++i) {
            put(std::string(1, 'R') + le32(4 + (60u << 20)) + le32(60u << 20));
            for (int k = 0; k < 60; ++k)
                put(chunk);
        }
        end();
    } else if (mode == "longrefusal") {
        put(frame('E', "Die Datei " + file + " ist kaputt: " + std::string(size_t(n), 'x')));
    } else if (mode == "fds") {
        std::vector<std::vector<std::string>> rows;
        DIR* dir = ::opendir("/proc/self/fd");
        while (dirent* e = dir ? ::readdir(dir) : nullptr) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == ::dirfd(dir))
                continue;
            char target[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            [[maybe_unused]] const ssize_t len = ::readlink(link.c_str(), target, sizeof target - 1);
            rows.push_back({e->d_name, target});
        }
        if (dir)
            ::closedir(dir);
        count(int64_t(rows.size()));
        for (const auto& r : rows)
            put(record(r));
        end();
    } else if (mode == "pid") {
        count(1);
        put(record({std::to_string(::getpid())}));
        for (;;)
            ::pause();
    } else if (mode == "greedy") {
        count(5000);
        for (int i = 0; i < 5000; ++i)
            put(record({"r" + std::to_string(i)}));
        end();
    } else {
        return 2;
    }
    return 0;
}
