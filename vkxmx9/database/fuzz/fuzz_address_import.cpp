// Hostile address files and import specifications: the bytes are read as a separated text file with several
// settings (one-character and longer separators, with and without quotes) and as a saved specification. Every
// path must end in records or a refusal, and a loaded specification names only columns within the range.
#include "AddressImport.h"

#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString file = fuzzInputFile(QStringLiteral("in.csv"), data, size);
    if (file.isEmpty())
        return 0;
    ImportSpecification spec;
    for (const auto& [separator, quote] : {std::pair{QStringLiteral(";"), QChar(u'"')},
                                           std::pair{QStringLiteral("\t"), QChar()},
                                           std::pair{QStringLiteral("||"), QChar(u'\'')}}) {
        spec.fieldSeparator = separator;
        spec.quote = quote;
        AddressImport::SourceReader reader(spec);
        if (!reader.open(file))
            __builtin_trap();
        QStringList record;
        qsizetype records = 0;
        while (reader.next(record)) {
            if (record.isEmpty())
                __builtin_trap();
            ++records;
        }
        if (reader.bytesRead() != static_cast<qint64>(size) && reader.error().isEmpty())
            __builtin_trap();
        (void)records;
    }
    if (const auto loaded = ImportSpecification::load(file))
        for (const ImportSpecification::Mapping& m : loaded->mapping)
            if (m.sourceColumn < 0 || m.sourceColumn >= AddressImport::MaxSourceColumns)
                __builtin_trap();
    return 0;
}
