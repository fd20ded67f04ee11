// Feeds arbitrary bytes to the template document reader as a stored or imported template. It must either
// read an own document or keep the bytes as a foreign one; a chart read from it must write and read back to
// the same series.
#include "TemplateStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TemplateDocument doc = TemplateDocument::fromBlob(bytes);
    if (bytes.isEmpty() != (doc.kind == TemplateDocument::Kind::Empty))
        __builtin_trap();
    if (const std::optional<ChartTemplate> chart = ChartTemplate::fromBlob(bytes)) {
        for (const ChartSeriesSpec& s : chart->series)
            if (s.table < 0 || s.table > 4)
                __builtin_trap();
        const std::optional<ChartTemplate> again = ChartTemplate::fromBlob(chart->toBlob());
        if (!again || again->series.size() != chart->series.size() || again->toBlob() != chart->toBlob())
            __builtin_trap();
    }
    return 0;
}
