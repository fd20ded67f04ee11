// Hostile backup archives: the bytes are taken as a ".zdvx" file and its two database entries extracted into
// files of a private folder. Every path must end in a result or a refusal, and nothing may be written but the
// two files named.
#include "BackupArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("in.zdvx"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    BackupArchive::extract(archive, {{BackupArchive::DvxEntry, dir.filePath(QStringLiteral("dvx"))},
                                     {BackupArchive::MainEntry, dir.filePath(QStringLiteral("main"))}});
    const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : files)
        if (name != u"in.zdvx" && name != u"dvx" && name != u"main")
            __builtin_trap();
    return 0;
}
