// Hostile tables of the legacy engine (a 4-byte little-endian length, that many bytes of data file, the rest
// as blob file), read as an address source, whole and as a preview: every path ends in records or a refusal
// that says why, never in more columns than a specification can name.
#include "LegacyTableFile.h"
#include "SourceRecordsCheck.h"

#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t datSize = std::min<std::size_t>(qFromLittleEndian<quint32>(bytes), size - 4);
    const QByteArrayView dat(bytes + 4, qsizetype(datSize));
    const QByteArrayView blb(bytes + 4 + datSize, qsizetype(size - 4 - datSize));
    for (const qint64 maxRecords : {qint64(-1), qint64(2)}) {
        QString error;
        const auto rows = LegacyTableFile::records(dat, blb, QStringLiteral("in.dat"), &error, maxRecords);
        checkRecords(rows ? std::optional(rows->records()) : std::nullopt, error);
        if (rows && maxRecords >= 0 && rows->size() > maxRecords)
            __builtin_trap();
    }
    return 0;
}
