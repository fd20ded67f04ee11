// Hostile Paradox tables read through pxlib: every path ends in records or a refusal, never in more columns
// than a specification can name.
#include "ParadoxFile.h"
#include "SourceRecordsCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto records = ParadoxFile::read(bytes, QStringLiteral("in.db"), &error);
    checkRecords(records, error);
    return 0;
}
