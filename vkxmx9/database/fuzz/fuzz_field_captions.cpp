// Field caption files (*.CDT) and caption blobs: any bytes give caption lines, the labels taken from them, and
// lines that are written again read back the same.
#include "FieldCaptions.h"
#include "TableFieldSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<FieldCaptions::Entry> lines = FieldCaptions::parseLines(decodeCaptionText(bytes));
    (void)FieldCaptions::displayLabels(lines, {QStringLiteral("SerialNo"), QStringLiteral("Name"), QString()});
    if (FieldCaptions::parseLines(decodeCaptionText(FieldCaptions::encode(lines))) != lines)
        __builtin_trap();
    return 0;
}
