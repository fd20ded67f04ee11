/*
 * Checks TfrmDatenModul's zlib stream helpers against python3's zlib module, which runs as a
 * separate process. CompressStream must produce exactly the bytes that zlib.compress produces at
 * level 6. DecompressStream must restore python's output and leave its output device rewound, and
 * damaged input must raise DatabaseError. Each test wraps QByteArrays in QBuffers, so it can set
 * the stream positions before a call and check them after it.
 */
#include "DatabaseError.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QBuffer>
#include <QProcess>

namespace {

// python3's zlib as an independent peer.
QByteArray python(const char* code, const QByteArray& input) {
    // The helper uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions that return void. On a non-zero exit code, python's stderr text is printed with
    // the failure.
    QProcess p;
    p.start("/usr/bin/python3", {"-c", code});
    p.write(input);
    // Closing the write channel gives python's stdin.buffer.read() its end of input. Without it
    // the process would wait until the 30 s timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Builds 5000 entries of i*7919 % 1000, each followed by a semicolon, e.g. 0;919;838;757;… The
// value depends only on i modulo 1000, so the text repeats five times and compresses well.
QByteArray sample() {
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += QByteArray::number(i * 7919 % 1000) + ';';
    return data;
}

TEST(ZlibStream, CompressesWholeInputAtOutputPosition) {
    QByteArray raw = sample();
    QBuffer in(&raw);
    in.open(QIODevice::ReadOnly);
    in.seek(100); // the whole stream is compressed, wherever it stands
    QByteArray packed = "PRE";
    QBuffer out(&packed);
    out.open(QIODevice::ReadWrite);
    // Output starts at offset 3, after PRE, so the check below shows that the stream is written at
    // the current position and that the prefix survives.
    out.seek(3);
    TfrmDatenModul::CompressStream(in, out);
    ASSERT_TRUE(packed.startsWith("PRE\x78\x9C"));
    const QByteArray stream = packed.mid(3);
    EXPECT_EQ(
        python("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))", stream),
        raw);
    EXPECT_EQ(
        stream,
        python("import sys,zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), 6))", raw))
        << "default level is level 6";
}

// The compressed data is prefixed with XY and read from offset 2, so decompression must start at
// the input's current position.
TEST(ZlibStream, InflatesFromPositionAndRewindsOutput) {
    const QByteArray raw = sample();
    QByteArray packed =
        "XY" +
        python("import sys,zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))", raw);
    QBuffer in(&packed);
    in.open(QIODevice::ReadOnly);
    in.seek(2);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::ReadWrite);
    TfrmDatenModul::DecompressStream(in, out);
    EXPECT_EQ(result, raw);
    EXPECT_EQ(out.pos(), 0);

    // Input already at its end: nothing written, output still rewound.
    QByteArray kept = "alt";
    QBuffer out2(&kept);
    out2.open(QIODevice::ReadWrite);
    out2.seek(3);
    // in still stands at its end after the first call.
    TfrmDatenModul::DecompressStream(in, out2);
    EXPECT_EQ(kept, "alt");
    EXPECT_EQ(out2.pos(), 0);

    // The stream of zero bytes that stands for an empty blob.
    QByteArray empty("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    QBuffer in3(&empty);
    in3.open(QIODevice::ReadOnly);
    QByteArray none;
    QBuffer out3(&none);
    out3.open(QIODevice::ReadWrite);
    TfrmDatenModul::DecompressStream(in3, out3);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ZlibStream, DamagedOrTruncatedInputIsRefused) {
    const QByteArray good =
        python("import sys,zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))", sample());
    QByteArray flipped = good;
    // XOR with 0x55 changes four bits of one byte in the middle of the compressed data.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    for (const QByteArray& bad : {good.left(good.size() / 2), flipped, QByteArray("not zlib at all")}) {
        // QBuffer needs a non-const QByteArray, hence the copy of the loop's const element.
        QByteArray copy = bad;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        QByteArray result;
        QBuffer out(&result);
        out.open(QIODevice::ReadWrite);
        EXPECT_THROW(TfrmDatenModul::DecompressStream(in, out), DatabaseError);
    }
}

} // namespace
