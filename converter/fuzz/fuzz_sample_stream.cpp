// Feeds arbitrary bytes as a legacy measured-data blob (compressed or not) to the sample-stream reader. It
// must either fill the sample table or throw LegacyTableError.
#include "LegacyTables.h"
#include "ReadoutTables.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LegacySampleStreams streams;
    MemTable table;
    makeMemoryTable(table, sampleTableFields());
    try {
        streams.loadFromStream(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), table);
    } catch (const LegacyTableError&) {
    }
    return 0;
}
