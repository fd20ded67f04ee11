#pragma once
// The live curve of a stored calibration row as an independent reader sees it: the sqlite3 tool writes the
// row's MeasuredData0 into a file and the python reader decodes it.
#include "tests/DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <unistd.h>

namespace vortantest {

// The decoded sample rows (DatumZeit, AD1..16, MARKER1..16, ...); empty with a test failure when the reader
// refused the blob.
inline QJsonArray pythonCurveRows(const QString& databaseFile, qint64 intIncNo) {
    const QString blob = QDir::temp().filePath(QStringLiteral("mx9-curve-%1.blob").arg(::getpid()));
    dbtest::sqlite3(databaseFile,
                    QStringLiteral("SELECT writefile('%1', MeasuredData0) FROM Data WHERE IntIncNo = %2")
                        .arg(blob)
                        .arg(intIncNo));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(MX9_SOURCE_DIR "/tests/measured_blob.py"), QStringLiteral("decode"), blob});
    const bool finished = p.waitForFinished(30000);
    QFile::remove(blob);
    EXPECT_TRUE(finished);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput())
        .object()
        .value(QStringLiteral("rows"))
        .toArray();
}

} // namespace vortantest
