// Hostile favourites files: the bytes are written as the file and read as the main window reads it at start;
// every path must end in a list of captions, none of them holding a line break.
#include "FrameRules.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString file = FrameRules::favouritesFile(dir.path() + u'/');
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const QString& caption : FrameRules::readFavourites(file))
        if (caption.contains(u'\n') || caption.contains(u'\r'))
            __builtin_trap();
    return 0;
}
