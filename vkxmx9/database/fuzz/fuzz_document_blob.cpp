// Stored documents as blobs from a database (ours, those of older versions, damaged ones): a blob is read as
// a file, as a kept older object or as empty, and a file read from a blob is stored again to the same blob.
#include "DocumentStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray blob(reinterpret_cast<const char*>(data), qsizetype(size));
    const StoredDocument doc = StoredDocument::fromBlob(blob);
    if (doc.kind == StoredDocument::Kind::File) {
        const StoredDocument again =
            StoredDocument::fromBlob(StoredDocument::toBlob(doc.fileName, doc.content));
        if (again.kind != StoredDocument::Kind::File || again.fileName != doc.fileName ||
            again.content != doc.content)
            __builtin_trap();
    }
    return 0;
}
