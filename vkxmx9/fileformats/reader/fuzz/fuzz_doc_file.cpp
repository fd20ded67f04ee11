// Hostile Word 97 documents: the tables are listed and the first two read; every path ends in records or a
// refusal, never in more columns than a specification can name.
#include "../../fuzz/SourceRecordsCheck.h"
#include "DocFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto tables = DocFile::tables(bytes, QStringLiteral("in.doc"), &error);
    if (!tables && error.isEmpty())
        __builtin_trap();
    for (const QString& table : {QString(), QStringLiteral("2")}) {
        error.clear();
        const auto rows = DocFile::read(bytes, QStringLiteral("in.doc"), table, &error);
        checkRecords(rows ? std::optional(rows->records()) : std::nullopt, error);
    }
    return 0;
}
