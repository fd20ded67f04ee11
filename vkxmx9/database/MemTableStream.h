#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QByteArrayView>

#include <stdexcept>

// The memory-table stream (an in-memory table with its field definitions, version 4, little-endian) and the
// measured-data blob (that stream compressed in the zlib format). Both are stored in database files and
// written by other programs, so the byte layout is fixed.
//
// Values can be stored for these field types; tables with fields of other types are refused:
// - date-time (11): length 8, the time stamp in milliseconds since 1 January 0001 counted as day 1, IEEE double;
// - float (6): length 8, IEEE double;
// - integer (3): length 4, signed 32-bit little-endian;
// - string (1): the field's size is its largest length in characters; the value is the text in the Windows
//   Western code page (CP1252), one byte a character, without terminator, its length the byte count (at most
//   the size). Characters the code page lacks are written as '?'; an empty text is written with length 0 and
//   so reads back as null, as a null value does.
// Menu files of the Tollex generation-2 settings window are such streams of integer, string and float fields.

class StreamFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Upper bound for an inflated blob; larger results are refused as damaged or hostile input.
inline constexpr qsizetype kMaxInflatedBlobSize = qsizetype(256) * 1024 * 1024;

// Writes the definitions and the visible rows (the current filter applies) of a table; the table's current
// row, filter and open state stay as they are.
QByteArray writeMemTableStream(const MemTable& table);

// Reads a stream of versions 0 to 4 into the table: its definitions replace the table's, its rows become the
// table's rows, and the table ends open on its first row. The whole stream is checked before the table is
// changed: on a truncated or inconsistent stream StreamFormatError is thrown and the table is left empty with
// its old definitions.
void readMemTableStream(MemTable& table, QByteArrayView stream);

// zlib format (header, deflate data, Adler-32) at the default level, in one piece.
QByteArray compressBlob(QByteArrayView data);
// Inflates a zlib-format blob; empty input gives empty output. Damaged data, trailing bytes and results above
// maxSize throw StreamFormatError.
QByteArray inflateBlob(QByteArrayView blob, qsizetype maxSize = kMaxInflatedBlobSize);

// The measured-data blob of a table (its stream, compressed).
QByteArray tableToBlob(const MemTable& table);
// Empties the table and loads the blob into it when its inflated stream is not empty; an empty blob leaves
// the table empty with its old definitions. The table ends open. On damaged data it throws StreamFormatError
// and the table stays empty with its old definitions.
void blobToTable(QByteArrayView blob, MemTable& table);

// Time-stamp milliseconds of a date-time as stored in the stream, and back (nullopt-free: an invalid result
// throws StreamFormatError).
double dateTimeToStreamMs(const QDateTime& dateTime);
QDateTime streamMsToDateTime(double ms);
