// Hostile address sources other than separated text: the bytes are read as an Excel (.xlsx, .xls),
// OpenDocument, dBase, HTML and XML file. Every path must end in records or a refusal, and no record has
// more columns than a specification can name.
#include "AddressSources.h"

#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Kind = AddressSources::Kind;
    for (const auto& [suffix, kind] :
         {std::pair{"xlsx", Kind::Xlsx}, std::pair{"ods", Kind::Ods}, std::pair{"xls", Kind::Xls},
          std::pair{"dbf", Kind::Dbf}, std::pair{"html", Kind::Html}, std::pair{"xml", Kind::Xml}}) {
        const QString file = fuzzInputFile(QStringLiteral("in.") + QLatin1String(suffix), data, size);
        if (file.isEmpty())
            return 0;
        if (AddressSources::kindOf(file) != kind)
            __builtin_trap();
        QString error;
        const auto records = AddressSources::read(file, kind, &error);
        if (!records && error.isEmpty())
            __builtin_trap();
        if (records)
            for (const QStringList& r : *records)
                if (r.size() > AddressSources::MaxColumns)
                    __builtin_trap();
    }
    return 0;
}
