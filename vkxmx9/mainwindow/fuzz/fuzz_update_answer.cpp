// Hostile answers of the update server: the bytes are read as the answer to a check for this program; an
// offer must carry a version within range, and its file is judged as the address a browser may open.
#include "ProgramUpdate.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& name : {QStringLiteral("MX9"), QString()}) {
        const auto offer = ProgramUpdate::parseUpdateAnswer(answer, name);
        if (!offer)
            continue;
        if (offer->version < 0)
            __builtin_trap();
        ProgramUpdate::isBrowserAddress(QUrl(offer->file));
    }
    return 0;
}
