// Backup archives whose headers announce more than they hold (sizes, counts, coder memory) are refused before
// the archive library reads them, since it would allocate what they announce; real archives, with their
// header compressed or plain, still restore.
#include "BackupArchive.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(BackupHeaders, AnnouncedSizesAreCheckedBeforeTheArchiveIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray dvx = QByteArray("SQLite format 3\0dvx", 19).repeated(500);
    const QByteArray main = QByteArray("SQLite format 3\0main", 20).repeated(700);
    writeBytes(dir.filePath(BackupArchive::DvxEntry), dvx);
    writeBytes(dir.filePath(BackupArchive::MainEntry), main);
    const QList<BackupArchive::Entry> out = {
        {BackupArchive::DvxEntry, dir.filePath(QStringLiteral("dvx.out"))},
        {BackupArchive::MainEntry, dir.filePath(QStringLiteral("main.out"))}};

    // Our own backups and those of the 7z tool, with the header compressed and stored plain.
    ASSERT_TRUE(BackupArchive::write(dir.filePath(QStringLiteral("ours.zdvx")),
                                     {{BackupArchive::DvxEntry, dir.filePath(BackupArchive::DvxEntry)},
                                      {BackupArchive::MainEntry, dir.filePath(BackupArchive::MainEntry)}}));
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("-mhc=off")}}) {
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral("7z"),
                   QStringList{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-bd")} + options +
                       QStringList{QStringLiteral("tool%1.zdvx").arg(options.size()), BackupArchive::DvxEntry,
                                   BackupArchive::MainEntry});
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    for (const char* name : {"ours.zdvx", "tool0.zdvx", "tool1.zdvx"}) {
        QString error;
        EXPECT_TRUE(BackupArchive::extract(dir.filePath(QLatin1String(name)), out, &error))
            << name << ": " << error.toStdString();
        EXPECT_EQ(bytesOf(out[0].file), dvx) << name;
        EXPECT_EQ(bytesOf(out[1].file), main) << name;
    }

    QByteArray damaged = bytesOf(dir.filePath(QStringLiteral("ours.zdvx")));
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x40);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"three streams of 21 GiB each in a compressed header's description",
         QByteArray::fromHex("377abcaf271c0004fd293f5004000000000000003d00000000000000db556274414243441706000"
                             "4090101010100070b"
                             "010004010001000100140303011b0401030004010502000102060cf500000040f500000040f5000"
                             "00040f50000004000"
                             "00"),
         "decoded size larger than an archive of this size can hold"},
        {"a hundred million files in a header of eight bytes",
         QByteArray::fromHex(
             "377abcaf271c00044ceea89400000000000000000800000000000000ee4d2d120105e5ffe0f50000"),
         "count larger than its header"},
        {"an LZMA dictionary of 4 GiB",
         QByteArray::fromHex(
             "377abcaf271c00042ebff94804000000000000001f00000000000000be38cc7b414243440104060001090400070b"
             "01000123030101055d000000ff0c04000005010000"),
         "coder memory larger than any backup needs"},
        {"header changed", damaged, "header damaged"},
        {"header beyond the end", bytesOf(dir.filePath(QStringLiteral("ours.zdvx"))).left(60),
         "header outside the archive"},
    };
    for (const Case& c : cases) {
        const QString archive = dir.filePath(QStringLiteral("crafted.zdvx"));
        writeBytes(archive, c.bytes);
        QString error;
        EXPECT_FALSE(BackupArchive::extract(archive, out, &error)) << c.name;
        EXPECT_TRUE(error.endsWith(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}
