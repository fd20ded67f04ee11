// Hostile Access databases read through libmdb: the tables are listed and each is read; every path ends in
// records or a refusal, never in more columns than a specification can name.
#include "AccessFile.h"
#include "SourceRecordsCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto tables = AccessFile::tables(bytes, QStringLiteral("in.mdb"), &error);
    if (!tables && error.isEmpty())
        __builtin_trap();
    QStringList names = tables.value_or(QStringList());
    names << QString();
    for (const QString& table : names.mid(0, 4)) {
        error.clear();
        const auto records = AccessFile::read(bytes, QStringLiteral("in.mdb"), table, &error);
        checkRecords(records, error);
    }
    return 0;
}
