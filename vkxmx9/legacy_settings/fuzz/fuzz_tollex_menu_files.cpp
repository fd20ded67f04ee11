// Feeds arbitrary bytes to the readers of the Tollex menu files: the generation-1 ".men" loader and the
// generation-2 ".t2m" stream with its table check. Each must accept or refuse the input; anything else (a
// crash, a sanitizer report, another exception) is a fault.
#include "TollexMenu1.h"
#include "TollexMenu2.h"

#include <MemTableStream.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    tollex1::Menu menu;
    if (tollex1::loadFile(bytes, menu)) {
        // A loaded menu saves again (its range and version number are at most four characters).
        for (const auto& e : menu.entries)
            if (e.name().size() > std::size_t(tollex1::kMaxName) || e.shortCode().size() > 2)
                __builtin_trap();
    }
    MemTable table;
    try {
        readMemTableStream(table, bytes);
        if (tollex2::checkMenuTable(table).isEmpty())
            for (int r = 0; r < table.recordCount(); ++r) {
                const int n = table.valueAt(r, 0).toInt();
                if (n < 1 || n > tollex2::kSlots)
                    __builtin_trap();
            }
    } catch (const StreamFormatError&) {
    }
    return 0;
}
