// Hostile export specifications: the bytes are loaded as a saved export specification; every path must end in
// a specification or a refusal.
#include "MeasuredDataExport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.spec"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QString error;
    const std::optional<ExportSpecification> s = ExportSpecification::load(file, &error);
    if (!s && error.isEmpty())
        __builtin_trap();
    return 0;
}
