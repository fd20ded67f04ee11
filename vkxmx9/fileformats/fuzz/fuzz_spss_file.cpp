// Hostile SPSS data files: every path ends in records or a refusal, never in more columns than a
// specification can name nor more cells than the limit.
#include "AddressSources.h"
#include "SpssFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto records = SpssFile::read(bytes, QStringLiteral("in.sav"), &error);
    if (!records && error.isEmpty())
        __builtin_trap();
    qint64 cells = 0;
    for (const QStringList& r : records.value_or(QList<QStringList>())) {
        if (r.size() > AddressSources::MaxColumns)
            __builtin_trap();
        cells += r.size();
    }
    if (cells > AddressSources::MaxCells * 2)
        __builtin_trap();
    return 0;
}
