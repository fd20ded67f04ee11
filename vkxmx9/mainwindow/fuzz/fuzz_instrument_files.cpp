// Hostile instrument files: the first byte picks the parser (container, ".kavt" payload, ".VKX" file of
// either writer), the rest is the file. Every path must end in a result or the program's own failure, within
// the bytes given and the size caps.
#include "InstrumentFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        const std::optional<std::string> payload = extractKavtPayload(bytes);
        if (payload && payload->size() > kavt::kMaxPayload)
            __builtin_trap();
        if (payload) {
            try {
                parseKavtPayload(*payload);
            } catch (const EVKXInstrument&) {
            }
        }
        break;
    }
    case 1:
        try {
            const TKAVTFile f = parseKavtPayload(bytes);
            if (f.KAVT_EPROM.size() > kavt::kEepromSize)
                __builtin_trap();
        } catch (const EVKXInstrument&) {
        }
        break;
    default: {
        const VkxSplit split = splitVkxFile(bytes, data[0] % 4 == 2 ? VkxWriter::Tollex : VkxWriter::Qp7100);
        if (split.defect == VkxDefect::None &&
            split.file.header.size() + split.file.data.size() + split.file.results.size() > bytes.size())
            __builtin_trap();
        break;
    }
    }
    return 0;
}
