// Feeds arbitrary bytes to the own MessagePack reader and, as a signature stream, to the signature renderer.
// The reader must give a value or throw one of its errors; a value it read must write and read back; the
// renderer must give an image or none. Anything else (a crash, a sanitizer report, another exception) is a
// fault.
#include "MsgPack.h"
#include "TRenderSignature.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        qsizetype used = 0;
        const IMsgPackObject tree = TMsgPackObject::Parse(bytes, &used);
        if (used <= 0 || used > bytes.size())
            __builtin_trap();
        const QByteArray written = tree->AsMsgPack();
        IMsgPackObject again;
        try {
            again = TMsgPackObject::Parse(written);
        } catch (const EMsgPackError&) {
            __builtin_trap();
        }
        if (again->GetObjectType() != tree->GetObjectType())
            __builtin_trap();
        (void)tree->Clone()->Equals(*again);
        (void)tree->HashCode();
    } catch (const EMsgPackError&) {
    }

    TRenderSignature renderer;
    const QImage plain = renderer.Render(bytes);
    renderer.Copysafe = true;
    const QImage grid = renderer.Render(bytes);
    if (plain.isNull() != grid.isNull())
        __builtin_trap();
    return 0;
}
