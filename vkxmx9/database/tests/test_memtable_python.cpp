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

// Runs measured_blob.py from the source tree with python3 and the given arguments, and returns its
// standard output. If the run does not end within 30 seconds or exits nonzero, the test records a
// failure with the script's stderr and an empty array is returned.
QByteArray runPython(const QTemporaryDir&, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(MX9_DATABASE_SOURCE_DIR "/../../tests/measured_blob.py")} + args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

// The script decodes a four-row sample table written by tableToBlob and prints JSON: a list of
// name and type pairs for the fields, and rows whose date-time is ISO text with milliseconds and
// whose nulls are JSON null.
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

// The script writes three rows into a file; blobToTable must load them with value index 3 null in
// every row and every other value equal to r * 0.25 - i.
TEST(MemTablePython, WeReadPythonsBlob) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("theirs.blob"));
    // The output is read from the file the script writes, so only a failed run is reported from
    // here.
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
