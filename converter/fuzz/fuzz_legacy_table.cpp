// Feeds arbitrary bytes as a legacy table (a 4-byte little-endian length, that many bytes of data file, the
// rest as blob file) to the table reader. It must either read a table or throw LegacyTableError.
#include "LegacyTables.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const size_t datSize = std::min<size_t>(qFromLittleEndian<quint32>(bytes), size - 4);
    MemTable table;
    try {
        readLegacyTable(QByteArrayView(bytes + 4, qsizetype(datSize)),
                        QByteArrayView(bytes + 4 + datSize, qsizetype(size - 4 - datSize)),
                        QStringLiteral("fuzz.dat"), table);
    } catch (const LegacyTableError&) {
    }
    return 0;
}
