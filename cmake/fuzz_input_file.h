#pragma once
// For fuzz targets whose parser reads a file: the input written to a file of a private folder that lives as
// long as the target.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// The input as the file `name` of the target's folder; an empty path when it cannot be written.
inline QString fuzzInputFile(const QString& name, const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        return {};
    return path;
}
