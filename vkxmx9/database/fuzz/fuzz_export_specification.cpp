// Hostile export specifications: the bytes are loaded as a saved export specification; every path must end in
// a specification or a refusal.
#include "MeasuredDataExport.h"

#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString file = fuzzInputFile(QStringLiteral("in.spec"), data, size);
    if (file.isEmpty())
        return 0;
    QString error;
    const std::optional<ExportSpecification> s = ExportSpecification::load(file, &error);
    if (!s && error.isEmpty())
        __builtin_trap();
    return 0;
}
