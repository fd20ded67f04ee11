// Reading a 10 MB DVX measurement file (one phase, two channels sampled every 100 ms) into tables, in MB/s of
// file, next to python3-msgpack unpacking the same file into Python objects in the same run. Target: the read
// into tables at least twice as fast as python3-msgpack's unpack alone.
#include "TVKX_DVX_MEAS_Import.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The script reads the file into memory before timing, so only the unpack counts; it keeps the
// best of argv[2] rounds and prints that time in seconds. Setting max_buffer_size to the file's
// length lets the unpacker take the whole file in one feed, and list() makes it build every
// object.
const char* kUnpack = R"PY(
import sys, time, msgpack
data = open(sys.argv[1], 'rb').read()
best = 1e9
for _ in range(int(sys.argv[2])):
    t0 = time.perf_counter()
    unpacker = msgpack.Unpacker(raw=False, strict_map_key=False, max_buffer_size=len(data))
    unpacker.feed(data)
    values = list(unpacker)
    best = min(best, time.perf_counter() - t0)
print(best)
)PY";

// Runs python3 with the given arguments. It returns false and prints the child's error output when
// the child does not finish within ten minutes, crashes or exits with a non-zero code. Standard
// output is handed back only on success.
bool run(const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral(MX9_PYTHON3), args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "python3 failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

int main() {
    const int rounds = 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.kjw"));
    // The generator writes the measurement file to path; if it fails, the benchmark ends.
    if (!run({QStringLiteral(MX9_DVX_MEAS_GENERATOR), QStringLiteral("--bench"), path, QStringLiteral("10")}))
        return 1;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    // The file is read into memory once, so that no timing below includes reading from disk.
    const QByteArray file = f.readAll();
    const double mb = double(file.size()) / 1e6;

    TVKX_DVX_MEAS_Import reader;
    double full = 1e9, header = 1e9;
    qsizetype samples = 0;
    // Each round times a full read, then a header-only read (second argument true). The best time
    // of each is kept.
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        reader.LoadFromBytes(file, false);
        full = std::min(full, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The sample rows are counted outside the timed spans, from the tables the full read has
        // just filled.
        samples = 0;
        for (const MemTable* t : reader.Meas()->GetVTMeasData())
            samples += t->storedRowCount();
        t0 = std::chrono::steady_clock::now();
        reader.LoadFromBytes(file, true);
        header =
            std::min(header, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }

    const QString script = dir.filePath(QStringLiteral("unpack.py"));
    QFile s(script);
    QByteArray out;
    if (!s.open(QIODevice::WriteOnly) || s.write(kUnpack) < 0)
        return 1;
    s.close();
    if (!run({script, path, QString::number(rounds)}, &out))
        return 1;
    // The script prints one number, the best unpack time in seconds; trimmed() drops the newline
    // before parsing.
    const double python = out.trimmed().toDouble();

    std::printf("measurement file of %.1f MB, %lld sample rows\n", mb, static_cast<long long>(samples));
    std::printf("read into tables:           %7.1f MB/s\n", mb / full);
    std::printf("header-only read:           %7.1f MB/s\n", mb / header);
    std::printf("python3-msgpack unpack:     %7.1f MB/s\n", mb / python);
    // Ratio of times, so above 1 means the read into tables is faster: for example, 2.0 s for
    // python against 0.8 s for the read gives 2.50.
    std::printf("read into tables / unpack:  %7.2f (target >= 2)\n", python / full);
    return 0;
}
