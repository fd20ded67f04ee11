// The zlib stream routine that unpacks stored streams: damaged, truncated or oversized data ends in an
// error, and what unpacks packs and unpacks again to the same bytes.
#include "DatabaseError.h"
#include "TfrmDatenModul.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray output;
    QBuffer out(&output);
    out.open(QIODevice::ReadWrite);
    try {
        TfrmDatenModul::DecompressStream(in, out);
    } catch (const DatabaseError&) {
        return 0;
    }
    QByteArray packed;
    QBuffer packedOut(&packed);
    packedOut.open(QIODevice::ReadWrite);
    out.seek(0);
    TfrmDatenModul::CompressStream(out, packedOut);
    packedOut.seek(0);
    QByteArray unpacked;
    QBuffer unpackedOut(&unpacked);
    unpackedOut.open(QIODevice::ReadWrite);
    TfrmDatenModul::DecompressStream(packedOut, unpackedOut);
    if (unpacked != output)
        __builtin_trap();
    return 0;
}
