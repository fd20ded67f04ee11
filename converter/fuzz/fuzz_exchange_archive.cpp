// Feeds arbitrary bytes as an exchange archive to the archive reader and extracts it into a fresh folder. It
// must either extract or throw ZlbError, and nothing may appear outside the destination.
#include "ZlbArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("input.VJK"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ZlbArchive archive;
    archive.VerifyArchiveCRC = size > 0 && (data[0] & 1); // reach the registry without a matching CRC too
    try {
        if (archive.OpenArchive(file)) {
            for (int i = 0; i < archive.GetFileCount(); ++i)
                archive.GetFileItem(i);
            archive.ExtractAll(root.filePath(QStringLiteral("out")));
        }
    } catch (const ZlbError&) {
    }
    if (QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() > 2)
        __builtin_trap();
    return 0;
}
