// Settings files as found on disk (ours in UTF-8, older ones in the Windows code page, any line ends): every
// read gives a value or the default, and a value written is read back unchanged whatever else the file holds.
#include "IniFile.h"
#include "WindowsText.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::tempPath() + QStringLiteral("/mx9-fuzz-%1.ini").arg(::getpid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)decodeUtf8OrAnsi(bytes);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 0;
    }
    IniFile ini(path);
    for (const QString& section : {QStringLiteral("DATABASE_V3"), QStringLiteral("Sprache")}) {
        for (const QString& key : ini.readSection(section)) {
            (void)ini.readString(section, key);
            (void)ini.readInteger(section, key, 0);
            (void)ini.readBool(section, key, false);
        }
        (void)ini.sectionExists(section);
    }
    const QString value = QStringLiteral("C:\\Daten\\MX9 \u00e4.s3db");
    if (ini.writeString(QStringLiteral("DATABASE_V3"), QStringLiteral("DATABASE_LOCAL"), value) &&
        ini.readString(QStringLiteral("database_v3"), QStringLiteral("database_local")) != value)
        __builtin_trap();
    QFile::remove(path);
    return 0;
}
