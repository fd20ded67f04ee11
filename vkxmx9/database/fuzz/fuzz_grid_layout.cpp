// ".grid" layout files from the grid folder: a file either gives columns or no layout, and the columns it
// gave are saved and loaded again unchanged.
#include "GridLayout.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::tempPath() + QStringLiteral("/mx9-fuzz-%1.grid").arg(::getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    (void)GridLayoutFile::load(path, {QStringLiteral("SerialNo"), QStringLiteral("Name")});
    const std::optional<QList<GridColumn>> columns = GridLayoutFile::load(path, {});
    if (columns && GridLayoutFile::save(path, *columns)) {
        const std::optional<QList<GridColumn>> again = GridLayoutFile::load(path, {});
        if (!again || *again != *columns)
            __builtin_trap();
    }
    QFile::remove(path);
    return 0;
}
