// Measured-data blob encode and decode of a realistic sample series (10 000 rows x 33 columns), reported as
// ratios to raw zlib compress/uncompress of the same stream bytes (the limit: the codec adds its own work on
// top of zlib). Decoding is reported twice: the blob loaded into a table, and loaded with every value then
// read once through the table's accessors (what exports, reports and charts do). Targets: >= 0.9 for encode
// and decode alone, >= 0.5 (goal 0.8) for decode plus read.
#include "MemTableStream.h"
#include "ReadoutTables.h"

#include <QDateTime>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

double bestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Runs each piece of work once a round, round after round, and gives each one's best time. Interleaving lets
// every measure meet the same moments of a busy machine, so that their ratios hold.
std::vector<double> bestOfRounds(int rounds, const std::vector<std::function<void()>>& works) {
    std::vector<double> best(works.size(), 1e9);
    for (int i = 0; i < rounds; ++i)
        for (size_t w = 0; w < works.size(); ++w)
            best[w] = std::min(best[w], bestSeconds(1, works[w]));
    return best;
}

// One sample a second; eight channels carry noisy sensor values, the others and the markers are mostly empty.
void fill(MemTable& t, int rows) {
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 0.02);
    const QDateTime start(QDate(2023, 5, 4), QTime(9, 30), Qt::UTC);
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> row{start.addSecs(r)};
        for (int ch = 0; ch < 16; ++ch)
            row.append(
                ch < 8
                    ? QVariant(std::round((20.0 + ch * 3.5 + std::sin(r / 600.0) + noise(rng)) * 100) / 100)
                    : QVariant(0.0));
        for (int m = 0; m < 16; ++m)
            row.append(m == 0 && r % 500 == 0 ? QVariant(1.0) : QVariant());
        t.appendRecord(row);
    }
}

// Reads every value once through the table's accessors, as a consumer of the samples does; read gets the
// visible row, the field and whether it is the time stamp, and gives 0 for null. The sum keeps the compiler
// from dropping the reads.
template <typename Read> double sumOfValues(const MemTable& t, Read read) {
    QList<bool> isTime;
    for (int f = 0; f < t.fieldCount(); ++f)
        isTime.append(t.field(f).type == TFieldType::ftDateTime);
    double sum = 0;
    for (int r = 0; r < t.recordCount(); ++r)
        for (int f = 0; f < isTime.size(); ++f)
            sum += read(r, f, isTime[f]);
    return sum;
}

// Through the typed accessors.
double readTyped(const MemTable& t) {
    return sumOfValues(t, [&t](int r, int f, bool isTime) {
        if (t.isNullAt(r, f))
            return 0.0;
        return isTime ? double(t.dateTimeAt(r, f).toMSecsSinceEpoch() % 1000) : t.floatAt(r, f);
    });
}

// As QVariants through valueAt().
double readVariants(const MemTable& t) {
    return sumOfValues(t, [&t](int r, int f, bool isTime) {
        const QVariant v = t.valueAt(r, f);
        if (!v.isValid())
            return 0.0;
        return isTime ? double(v.toDateTime().toMSecsSinceEpoch() % 1000) : v.toDouble();
    });
}

} // namespace

int main() {
    // Decoding takes a few milliseconds; more rounds let the best ones escape the noise of a busy machine.
    const int rows = 10000, runs = 15, decodeRounds = 60;
    MemTable table(QStringLiteral("Messdaten0"));
    makeMemoryTable(table, sampleTableFields());
    fill(table, rows);

    const QByteArray stream = writeMemTableStream(table);
    QByteArray blob;
    const double encode = bestSeconds(runs, [&] { blob = tableToBlob(table); });
    const double rawCompress = bestSeconds(runs, [&] {
        uLongf len = compressBound(uLong(stream.size()));
        QByteArray out(qsizetype(len), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(stream.data()),
                  uLong(stream.size()), Z_DEFAULT_COMPRESSION);
    });

    MemTable target(QStringLiteral("Messdaten1"));
    makeMemoryTable(target, sampleTableFields());
    const double expected = readTyped(table);
    double typedSum = 0, variantSum = 0;
    const std::vector<double> times = bestOfRounds(
        decodeRounds, {[&] {
                           uLongf len = uLong(stream.size());
                           QByteArray out(stream.size(), Qt::Uninitialized);
                           uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                                      reinterpret_cast<const Bytef*>(blob.data()), uLong(blob.size()));
                       },
                       [&] { inflateBlob(blob); }, [&] { blobToTable(blob, target); },
                       [&] { readMemTableStream(target, stream); },
                       [&] {
                           blobToTable(blob, target);
                           typedSum = readTyped(target);
                       },
                       [&] {
                           blobToTable(blob, target);
                           variantSum = readVariants(target);
                       },
                       [&] { typedSum = readTyped(target); }, [&] { variantSum = readVariants(target); }});
    const double rawInflate = times[0], inflateOnly = times[1], decode = times[2], build = times[3],
                 decodeTyped = times[4], decodeVariants = times[5], typedOnly = times[6],
                 variantsOnly = times[7];
    if (target.recordCount() != rows || typedSum != expected || variantSum != expected) {
        std::fprintf(stderr, "decode lost or changed values\n");
        return 1;
    }

    const double values = double(rows) * table.fieldCount();
    std::printf("sample series: %d rows x %d columns, stream %lld bytes, blob %lld bytes\n", rows,
                table.fieldCount(), static_cast<long long>(stream.size()),
                static_cast<long long>(blob.size()));
    std::printf("encode: %.2f ms (raw zlib compress %.2f ms)  ratio %.3f  target >= 0.9\n", encode * 1e3,
                rawCompress * 1e3, rawCompress / encode);
    std::printf("decode alone: %.2f ms (raw zlib uncompress %.2f ms)  ratio %.3f  target >= 0.9\n",
                decode * 1e3, rawInflate * 1e3, rawInflate / decode);
    std::printf(
        "decode + read of every value (isNullAt/floatAt/dateTimeAt): %.2f ms (raw zlib uncompress %.2f ms)"
        "  ratio %.3f  target >= 0.5, goal 0.8\n",
        decodeTyped * 1e3, rawInflate * 1e3, rawInflate / decodeTyped);
    std::printf(
        "decode + read of every value (valueAt, one QVariant a value): %.2f ms (raw zlib uncompress %.2f ms)"
        "  ratio %.3f\n",
        decodeVariants * 1e3, rawInflate * 1e3, rawInflate / decodeVariants);
    // What bounds the result: the cost of each step beside the decompressor's own.
    std::printf(
        "bound: inflating %.2f ms (zlib itself, the floor), building the table %.2f ms (%.1f ns a value), "
        "reading %.2f ms typed (%.1f ns a value) or %.2f ms as QVariants (%.1f ns a value, QVariant "
        "construction and conversion in QtCore)\n",
        inflateOnly * 1e3, build * 1e3, build / values * 1e9, typedOnly * 1e3, typedOnly / values * 1e9,
        variantsOnly * 1e3, variantsOnly / values * 1e9);
    return 0;
}
