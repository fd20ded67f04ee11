// Cross-check of the measured-data blob against an independent reader and writer in python3 (zlib, struct).
#include "MemTableStream.h"
#include "ReadoutTables.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* kScript = R"PY(
import datetime, json, struct, sys, zlib

NAMES = ['DatumZeit'] + ['AD%d' % i for i in range(16)] + ['MARKER%d' % i for i in range(16)]

def decode(blob):
    s = zlib.decompress(blob)
    pos = 0
    def take(fmt):
        nonlocal pos
        v = struct.unpack_from('<' + fmt, s, pos)
        pos += struct.calcsize('<' + fmt)
        return v
    version, n = take('HH')
    assert version == 4
    fields = []
    for _ in range(n):
        (length,) = take('H')
        name = s[pos:pos + length].decode('cp1252')
        pos += length
        ftype, size, precision = take('HHi')
        fields.append([name, ftype, size, precision])
    (persistent,) = take('H')
    assert persistent == 0
    (count,) = take('I')
    rows = []
    for _ in range(count):
        row = []
        for name, ftype, _, _ in fields:
            (length,) = take('I')
            if length == 0:
                row.append(None)
                continue
            assert length == 8
            (d,) = take('d')
            if ftype == 11:
                day, ms = divmod(round(d), 86400000)
                t = datetime.datetime.fromordinal(day) + datetime.timedelta(milliseconds=ms)
                row.append(t.isoformat(timespec='milliseconds'))
            else:
                row.append(d)
        rows.append(row)
    assert pos == len(s)
    return {'fields': fields, 'rows': rows}

def encode():
    out = struct.pack('<HH', 4, len(NAMES))
    for name in NAMES:
        out += struct.pack('<H', len(name)) + name.encode('cp1252')
        out += struct.pack('<HHi', 11 if name == 'DatumZeit' else 6, 0, 0)
    out += struct.pack('<HI', 0, 3)
    start = datetime.datetime(2023, 1, 2, 3, 4, 5, 678000)
    for r in range(3):
        t = start + datetime.timedelta(seconds=r)
        ms = t.toordinal() * 86400000 + (t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.microsecond // 1000
        out += struct.pack('<Id', 8, float(ms))
        for i in range(32):
            if i == 3:
                out += struct.pack('<I', 0)
            else:
                out += struct.pack('<Id', 8, r * 0.25 - i)
    return zlib.compress(out, 9)

if sys.argv[1] == 'decode':
    print(json.dumps(decode(open(sys.argv[2], 'rb').read())))
else:
    open(sys.argv[2], 'wb').write(encode())
)PY";

QByteArray runPython(const QTemporaryDir& dir, const QStringList& args) {
    const QString script = dir.filePath(QStringLiteral("blob.py"));
    QFile f(script);
    if (!f.exists() && (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0))
        return {};
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

TEST(MemTablePython, PythonReadsOurBlob) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MemTable t(QStringLiteral("Messdaten0"));
    makeMemoryTable(t, sampleTableFields());
    const QDateTime start(QDate(2019, 6, 15), QTime(12, 0, 0, 250), Qt::UTC);
    for (int r = 0; r < 4; ++r) {
        QList<QVariant> row{start.addSecs(r)};
        for (int i = 0; i < 32; ++i)
            row.append(i == 5 && r == 2 ? QVariant() : QVariant(r * 1.5 - i / 3.0));
        t.appendRecord(row);
    }
    QFile out(dir.filePath(QStringLiteral("ours.blob")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(tableToBlob(t));
    out.close();

    const QJsonObject doc = QJsonDocument::fromJson(runPython(dir, {"decode", out.fileName()})).object();
    const QJsonArray fields = doc["fields"].toArray();
    ASSERT_EQ(fields.size(), 33);
    EXPECT_EQ(fields[0].toArray()[0].toString(), "DatumZeit");
    EXPECT_EQ(fields[0].toArray()[1].toInt(), 11);
    EXPECT_EQ(fields[17].toArray()[0].toString(), "MARKER0");
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    for (int r = 0; r < 4; ++r) {
        const QJsonArray row = rows[r].toArray();
        EXPECT_EQ(row[0].toString(), start.addSecs(r).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        for (int i = 0; i < 32; ++i) {
            if (i == 5 && r == 2)
                EXPECT_TRUE(row[1 + i].isNull());
            else
                EXPECT_EQ(row[1 + i].toDouble(), r * 1.5 - i / 3.0) << r << "," << i;
        }
    }
}

TEST(MemTablePython, WeReadPythonsBlob) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("theirs.blob"));
    runPython(dir, {"encode", path});
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray blob = in.readAll();
    EXPECT_EQ(blob.left(2), QByteArray::fromHex("78DA")); // compressed at another level than ours

    MemTable t(QStringLiteral("Messdaten1"));
    makeMemoryTable(t, sampleTableFields());
    blobToTable(blob, t);
    ASSERT_EQ(t.recordCount(), 3);
    const QDateTime start(QDate(2023, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(t.moveTo(r));
        EXPECT_EQ(t.value(0).toDateTime(), start.addSecs(r));
        for (int i = 0; i < 32; ++i) {
            if (i == 3)
                EXPECT_FALSE(t.value(1 + i).isValid());
            else
                EXPECT_EQ(t.value(1 + i).toDouble(), r * 0.25 - i);
        }
    }
}
