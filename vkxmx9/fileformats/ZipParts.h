#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Zip archives in memory, as the zipped office formats (OpenDocument, Word) are: written with zlib, and one
// part read back with libarchive within a limit on what it unpacks to.
namespace ZipParts {

// A zip archive written in memory: entries stored or deflated, without extra fields (an OpenDocument file's
// first entry must have none, so that its media type stands at a fixed offset).
class MemoryZip {
public:
    // False when zlib cannot deflate the part.
    bool add(const char* name, const QByteArray& bytes, bool store);
    // Ends the archive with its central directory.
    bool finish();
    QString error() const { return {}; }
    QByteArray bytes;

private:
    struct Entry {
        QByteArray name;
        quint32 crc, packed, size, offset;
        quint16 method;
    };
    QList<Entry> m_entries;
};

enum class PartError { None, NotZip, Missing, TooLarge, Damaged };

// The bytes of the part of that name, unpacked up to maxBytes (a part that says it is smaller than it unpacks
// to is stopped there as well); empty with *why and *detail (the library's message) otherwise. At most
// maxEntries entries are looked at.
std::optional<QByteArray> part(const QByteArray& zip, const QString& name, qint64 maxBytes, PartError* why,
                               QString* detail = nullptr, int maxEntries = 10000);

} // namespace ZipParts
