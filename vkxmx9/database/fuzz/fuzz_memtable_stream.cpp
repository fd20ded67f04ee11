// Feeds arbitrary bytes to the memory-table stream reader and, as a blob, to the inflating reader. Both must
// either load a table or throw StreamFormatError; anything else (a crash, a sanitizer report, another
// exception) is a fault.
#include "MemTableStream.h"
#include "ReadoutTables.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    MemTable table;
    makeMemoryTable(table, sampleTableFields());
    try {
        readMemTableStream(table, bytes);
        // What was read must write again and read back to the same rows.
        const QByteArray again = writeMemTableStream(table);
        MemTable copy;
        readMemTableStream(copy, again);
        if (copy.recordCount() != table.recordCount() || writeMemTableStream(copy) != again)
            __builtin_trap();
    } catch (const StreamFormatError&) {
    }
    try {
        // A small limit keeps decompression bombs from slowing the run.
        const QByteArray stream = inflateBlob(bytes, 1 << 20);
        if (!stream.isEmpty())
            readMemTableStream(table, stream);
    } catch (const StreamFormatError&) {
    }
    return 0;
}
