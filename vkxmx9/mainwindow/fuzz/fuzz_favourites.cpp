// Hostile favourites files: the bytes are written as the file and read as the main window reads it at start;
// every path must end in a list of captions, none of them holding a line break.
#include "FrameRules.h"

#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString file = fuzzInputFile(FrameRules::favouritesFile(QString()), data, size);
    if (file.isEmpty())
        return 0;
    for (const QString& caption : FrameRules::readFavourites(file))
        if (caption.contains(u'\n') || caption.contains(u'\r'))
            __builtin_trap();
    return 0;
}
