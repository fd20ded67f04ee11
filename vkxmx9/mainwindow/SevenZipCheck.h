#pragma once

#include <QString>

class QFile;

// Checks the headers of a 7z archive before the archive library reads it. The library takes the counts and
// sizes it finds there (files, streams, sizes of decoded data, dictionaries) as they stand and allocates
// memory for them before it reads anything they describe; a few bytes can thus make it ask for gigabytes.
// Here every count must fit into the bytes that describe it, every decoded size into `unpackBudget`, and
// every dictionary or model memory into a fixed bound; the header itself must be intact (its CRC) and, when
// it is stored compressed (with LZMA, LZMA2 or not at all), the same holds for the header inside. Returns the
// reason of a refusal, or an empty text when the archive may be read.
QString checkSevenZipHeaders(QFile& archive, qint64 unpackBudget);
