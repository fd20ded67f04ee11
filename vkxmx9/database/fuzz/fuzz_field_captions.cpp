// Field caption files (*.CDT) and caption blobs: any bytes give caption lines, the labels taken from them,
// and lines that are written again read back the same (a byte-order mark inside the text may be dropped then,
// as a leading one is).
#include "FieldCaptions.h"
#include "TableFieldSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = decodeCaptionText(bytes);
    const QList<FieldCaptions::Entry> lines = FieldCaptions::parseLines(text);
    (void)FieldCaptions::displayLabels(lines,
                                       {QStringLiteral("SerialNo"), QStringLiteral("Name"), QString()});
    if (!text.contains(QChar(0xFEFF)) &&
        FieldCaptions::parseLines(decodeCaptionText(FieldCaptions::encode(lines))) != lines)
        __builtin_trap();
    return 0;
}
