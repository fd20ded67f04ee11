// Hostile Excel 97 workbook streams (the records inside the compound file) read by our own code: every path
// ends in records or a refusal, never in more columns than a specification can name; the shared string
// table read alone ends too.
#include "BiffWorkbook.h"
#include "SourceRecordsCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto rows = BiffWorkbook::read(bytes, QStringLiteral("in.xls"), &error, -1);
    checkRecords(rows ? std::optional(rows->records()) : std::nullopt, error);
    // The bytes as a table of texts, cut into records of 100 bytes.
    QList<QByteArrayView> records;
    for (qsizetype at = 0; at < bytes.size(); at += 100)
        records << QByteArrayView(bytes).sliced(at, std::min<qsizetype>(100, bytes.size() - at));
    if (BiffWorkbook::sharedStrings(records).size() > bytes.size() / 3)
        __builtin_trap();
    return 0;
}
