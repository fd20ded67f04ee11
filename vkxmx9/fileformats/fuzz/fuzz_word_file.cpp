// Hostile Word documents: the tables are listed and the first two read; every path ends in records or a
// refusal, never in more columns than a specification can name.
#include "WordFile.h"
#include "SourceRecordsCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto tables = WordFile::tables(bytes, QStringLiteral("in.docx"), &error);
    if (!tables && error.isEmpty())
        __builtin_trap();
    for (const QString& table : {QString(), QStringLiteral("2")}) {
        error.clear();
        const auto records = WordFile::read(bytes, QStringLiteral("in.docx"), table, &error);
        checkRecords(records, error);
    }
    return 0;
}
