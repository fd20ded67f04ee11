// Hostile SPSS data files: every path ends in records or a refusal, never in more columns than a
// specification can name nor more cells than the limit.
#include "SpssFile.h"
#include "SourceRecordsCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto records = SpssFile::read(bytes, QStringLiteral("in.sav"), &error);
    checkRecords(records, error);
    qint64 cells = 0;
    for (const QStringList& r : records.value_or(QList<QStringList>()))
        cells += r.size();
    if (cells > AddressSources::MaxCells * 2)
        __builtin_trap();
    return 0;
}
