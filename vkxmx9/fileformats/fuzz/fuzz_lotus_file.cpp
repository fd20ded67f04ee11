// Hostile Lotus 1-2-3 and Quattro Pro files read through libwps: every path ends in records or a refusal,
// never in more columns than a specification can name.
#include "LotusFile.h"
#include "SourceRecordsCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto records = LotusFile::read(bytes, QStringLiteral("in.wk1"), &error);
    checkRecords(records, error);
    return 0;
}
