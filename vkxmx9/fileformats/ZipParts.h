#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Zip archives in memory, as the zipped office formats (OpenDocument, Office Open XML) are: written with
// zlib, and the parts wanted read back with libarchive within a limit on what they unpack to.
namespace ZipParts {

// A zip archive written in memory: entries stored or deflated, without extra fields (an OpenDocument file's
// first entry must have none, so that its media type stands at a fixed offset).
class MemoryZip {
public:
    // False when zlib cannot deflate the part (error() says why, for example that memory ran out) or the
    // archive would outgrow what a zip without its 64-bit extension can hold (4 GiB, 65 535 entries).
    bool add(const char* name, const QByteArray& bytes, bool store);
    // Ends the archive with its central directory; false when that would outgrow the zip's limits.
    bool finish();
    // Why the last add() or finish() failed.
    QString error() const { return m_error; }
    QByteArray bytes;

private:
    struct Entry {
        QByteArray name;
        quint32 crc, packed, size, offset;
        quint16 method;
    };
    bool tooLarge();

    QList<Entry> m_entries;
    QString m_error;
};

enum class PartError { None, NotZip, Missing, TooLarge, Damaged };

// How the entries are found: by the central directory at the archive's end only (a file cut short is damaged
// even where the part wanted comes before the cut; an archive whose first entry cannot be read is no zip), or
// by the local headers from the start where no central directory is found (an archive that starts with one is
// a zip, damaged where an entry cannot be read).
enum class Index { CentralDirectory, OrLocalHeaders };

// The bytes of the part of that name, unpacked up to maxBytes (a part that says it is smaller than it unpacks
// to is stopped there as well); empty with *why and *detail (the library's message) otherwise. At most
// maxEntries entries are looked at.
std::optional<QByteArray> part(const QByteArray& zip, const QString& name, qint64 maxBytes, PartError* why,
                               QString* detail = nullptr, int maxEntries = 10000,
                               Index index = Index::CentralDirectory);

// The parts whose names are wanted, unpacked up to maxBytes all together; the ones missing are not in the
// answer. Empty with *why and *detail as part() says.
std::optional<QHash<QString, QByteArray>> parts(const QByteArray& zip,
                                                const std::function<bool(const QString&)>& wanted,
                                                qint64 maxBytes, PartError* why, QString* detail = nullptr,
                                                int maxEntries = 10000,
                                                Index index = Index::CentralDirectory);

// One part of a zip archive in memory, unpacked piece by piece as it is read, so that what it unpacks to is
// never held whole: the reader bounds it by what it makes of it.
class PartStream {
public:
    PartStream();
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // Finds the part of that name among at most maxEntries entries; *detail gets the library's message where
    // it has one. The archive's bytes must outlive the stream.
    PartError open(const QByteArray& zip, const QString& name, QString* detail = nullptr,
                   int maxEntries = 10000, Index index = Index::CentralDirectory);
    // Up to size unpacked bytes into data: their number, 0 at the part's end, -1 when it is damaged
    // (*detail says why).
    qint64 read(char* data, qint64 size, QString* detail = nullptr);
    // The bytes unpacked so far.
    qint64 unpacked() const { return m_unpacked; }

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
    qint64 m_unpacked = 0;
};

} // namespace ZipParts
