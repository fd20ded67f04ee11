/*
 * Builds zip archives in memory and reads chosen parts back out of them. MemoryZip appends each
 * entry's local header and data to its public bytes on every add(), remembering name, CRC, sizes,
 * offset and method. finish() then writes the central directory and end record from those
 * remembered entries, so it must follow the last add(). Reading opens libarchive directly on the
 * caller's buffer: read() walks the headers up to maxEntries and copies wanted parts in chunks,
 * counting their sum against maxBytes. part() and parts() wrap read(); PartStream instead stops at
 * one entry and unpacks it piece by piece as it is asked.
 */
#include "ZipParts.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ZipParts {

namespace {

// Zip headers are little-endian: 0x0201 becomes the bytes 01 02.
QByteArray le16(quint16 v) {
    QByteArray out;
    out.append(char(v & 0xFF)).append(char(v >> 8));
    return out;
}
// The low half comes first: 0x04034b50 becomes the bytes 50 4b 03 04, the "PK\3\4" signature.
QByteArray le32(quint32 v) {
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

// zlib's reason for a failure: the system's words where memory ran out, else zlib's own.
QString zlibReason(int result, const z_stream& z) {
    if (result == Z_MEM_ERROR)
        return QString::fromLocal8Bit(std::strerror(ENOMEM));
    return QStringLiteral("zlib: ") + QString::fromLatin1(z.msg ? z.msg : zError(result));
}

// The detail of a refusal of an archive of more entries than are looked at.
QString tooManyEntries(int maxEntries) {
    return QCoreApplication::translate("AddressImport", "Das Archiv hat mehr als %1 Einträge.")
        .arg(maxEntries);
}

// The zip format without its 64-bit extension counts sizes and offsets in 32 bits and entries in 16.
constexpr qint64 MaxZipBytes = 0xFFFFFFFFLL;
constexpr qsizetype MaxZipEntries = 0xFFFF;

} // namespace

// Returns false so that callers can write `return tooLarge();`.
bool MemoryZip::tooLarge() {
    m_error = QCoreApplication::translate("TfrmDatenModul", "Die Datei ist für das Zip-Format zu groß.");
    return false;
}

bool MemoryZip::add(const char* name, const QByteArray& bytes, bool store) {
    m_error.clear();
    // The entry count is capped at 0xFFFF so the 16-bit counts in finish() cannot wrap. The stored
    // size and the archive's current length are checked here; the deflated size is checked after
    // compressing.
    if (m_entries.size() >= MaxZipEntries || bytes.size() >= MaxZipBytes || this->bytes.size() >= MaxZipBytes)
        return tooLarge();
    QByteArray data = bytes;
    if (!store) {
        z_stream z{};
        // Negative window bits give raw deflate, without zlib's header and trailer, which is what
        // zip method 8 stores.
        if (const int r =
                deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            r != Z_OK) {
            m_error = zlibReason(r, z);
            return false;
        }
        // The buffer is sized to deflateBound so that the single Z_FINISH call has room for the
        // whole output.
        data.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = uInt(data.size());
        const int r = deflate(&z, Z_FINISH);
        // The buffer is trimmed to what was written before the result is judged.
        data.resize(qsizetype(z.total_out));
        if (r != Z_STREAM_END)
            m_error = zlibReason(r, z);
        // m_error is taken while the stream is still live, because zlibReason reads z.msg, which
        // belongs to the stream's state.
        deflateEnd(&z);
        if (r != Z_STREAM_END)
            return false;
        if (data.size() >= MaxZipBytes)
            return tooLarge();
    }
    // The CRC covers the unpacked bytes. packed equals size when the entry is stored. offset is
    // the archive's length before this header, so the central directory can point back to it.
    Entry e{name,
            quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))),
            quint32(data.size()),
            quint32(bytes.size()),
            quint32(this->bytes.size()),
            quint16(store ? 0 : 8)};
    // Local header: version 2.0, no flags, the time 1980-01-01 00:00 (the same bytes for the same table).
    this->bytes += le32(0x04034b50) + le16(20) + le16(0) + le16(e.method) + le16(0) + le16(0x21) +
                   le32(e.crc) + le32(e.packed) + le32(e.size) + le16(quint16(e.name.size())) + le16(0) +
                   e.name + data;
    m_entries << e;
    return true;
}

bool MemoryZip::finish() {
    m_error.clear();
    // Each central record takes 46 bytes plus its name, and the end record takes 22. Three entries
    // with 10-byte names add 3·56 + 22 = 190 bytes.
    qint64 directory = 0;
    for (const Entry& e : std::as_const(m_entries))
        directory += 46 + e.name.size();
    if (bytes.size() + directory + 22 > MaxZipBytes)
        return tooLarge();
    // The offset where the central directory starts, which the end record points to.
    const quint32 start = quint32(bytes.size());
    for (const Entry& e : std::as_const(m_entries))
        bytes += le32(0x02014b50) + le16(20) + le16(20) + le16(0) + le16(e.method) + le16(0) + le16(0x21) +
                 le32(e.crc) + le32(e.packed) + le32(e.size) + le16(quint16(e.name.size())) + le16(0) +
                 le16(0) + le16(0) + le16(0) + le32(0) + le32(e.offset) + e.name;
    const quint32 length = quint32(bytes.size()) - start;
    // The end record gives the entry count twice, once for this disk and once for the total. It
    // also gives the directory's length and start, and an empty comment.
    bytes += le32(0x06054b50) + le16(0) + le16(0) + le16(quint16(m_entries.size())) +
             le16(quint16(m_entries.size())) + le32(length) + le32(start) + le16(0);
    return true;
}

namespace {

// Reads the parts wanted into *out, at most `most` of them (-1: all), up to maxBytes all together.
bool read(const QByteArray& zip, const std::function<bool(const QString&)>& wanted, qint64 maxBytes, int most,
          QHash<QString, QByteArray>* out, PartError* why, QString* detail, int maxEntries, Index index) {
    const auto fail = [&](PartError e, archive* a) {
        if (why)
            *why = e;
        if (detail && a && archive_error_string(a))
            *detail = QString::fromLocal8Bit(archive_error_string(a));
        return false;
    };
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    // The seekable reader finds entries through the central directory, while the streaming one
    // walks the local headers from the start.
    if (index == Index::CentralDirectory)
        archive_read_support_format_zip_seekable(a.get());
    else
        archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK)
        return fail(PartError::NotZip, nullptr);
    qint64 total = 0;
    archive_entry* entry = nullptr;
    // With most = 1, as part() passes, the loop ends at the first match.
    for (int entries = 0; most < 0 || out->size() < most; ++entries) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            return entries > 0 || fail(PartError::NotZip, nullptr);
        // Only a readable header counts against the limit: with maxEntries 10000, the 10001st
        // header is refused.
        if (r == ARCHIVE_OK && entries >= maxEntries) {
            if (why)
                *why = PartError::Damaged;
            if (detail)
                *detail = tooManyEntries(maxEntries);
            return false;
        }
        if (r != ARCHIVE_OK)
            return fail(entries == 0 && index == Index::CentralDirectory ? PartError::NotZip
                                                                         : PartError::Damaged,
                        a.get());
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* plain = archive_entry_pathname(entry);
        // The UTF-8 path is preferred, then the raw one, then an empty name.
        const QString name = QString::fromUtf8(utf8 ? utf8 : plain ? plain : "");
        if (!wanted(name))
            continue;
        QByteArray data;
        char chunk[1 << 16];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), chunk, sizeof chunk);
            if (n < 0)
                return fail(PartError::Damaged, a.get());
            if (n == 0)
                break;
            // total runs across all parts and is checked before appending, so the data held never
            // exceeds maxBytes.
            total += n;
            if (total > maxBytes)
                return fail(PartError::TooLarge, nullptr);
            data.append(chunk, n);
        }
        // When most is -1, a later entry with the same name replaces the earlier one.
        out->insert(name, data);
    }
    return true;
}

} // namespace

std::optional<QByteArray> part(const QByteArray& zip, const QString& name, qint64 maxBytes, PartError* why,
                               QString* detail, int maxEntries, Index index) {
    QHash<QString, QByteArray> found;
    if (!read(
            zip, [&](const QString& n) { return n == name; }, maxBytes, 1, &found, why, detail, maxEntries,
            index))
        return std::nullopt;
    // The archive read cleanly, but no entry had that name.
    if (found.isEmpty()) {
        if (why)
            *why = PartError::Missing;
        return std::nullopt;
    }
    if (why)
        *why = PartError::None;
    return found.value(name);
}

std::optional<QHash<QString, QByteArray>> parts(const QByteArray& zip,
                                                const std::function<bool(const QString&)>& wanted,
                                                qint64 maxBytes, PartError* why, QString* detail,
                                                int maxEntries, Index index) {
    QHash<QString, QByteArray> found;
    if (!read(zip, wanted, maxBytes, -1, &found, why, detail, maxEntries, index))
        return std::nullopt;
    if (why)
        *why = PartError::None;
    return found;
}

// Wraps the libarchive handle so the header need not include libarchive.
struct PartStream::Archive {
    std::unique_ptr<archive, decltype(&archive_read_free)> a{archive_read_new(), archive_read_free};
};

PartStream::PartStream() = default;
PartStream::~PartStream() = default;

PartError PartStream::open(const QByteArray& zip, const QString& name, QString* detail, int maxEntries,
                           Index index) {
    // Opening again drops any earlier archive and restarts the count.
    m_archive = std::make_unique<Archive>();
    m_unpacked = 0;
    archive* a = m_archive->a.get();
    const auto fail = [&](PartError e, bool said) {
        if (detail && said && archive_error_string(a))
            *detail = QString::fromLocal8Bit(archive_error_string(a));
        // The archive is reset on failure so that a later read() returns 0.
        m_archive.reset();
        return e;
    };
    if (index == Index::CentralDirectory)
        archive_read_support_format_zip_seekable(a);
    else
        archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, zip.constData(), size_t(zip.size())) != ARCHIVE_OK)
        return fail(PartError::NotZip, false);
    archive_entry* entry = nullptr;
    for (int entries = 0;; ++entries) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            return fail(entries > 0 ? PartError::Missing : PartError::NotZip, false);
        if (r == ARCHIVE_OK && entries >= maxEntries) {
            if (detail)
                *detail = tooManyEntries(maxEntries);
            return fail(PartError::Damaged, false);
        }
        if (r != ARCHIVE_OK)
            return fail(entries == 0 && index == Index::CentralDirectory ? PartError::NotZip
                                                                         : PartError::Damaged,
                        true);
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* plain = archive_entry_pathname(entry);
        if (QString::fromUtf8(utf8 ? utf8 : plain ? plain : "") == name)
            return PartError::None;
    }
}

qint64 PartStream::read(char* data, qint64 size, QString* detail) {
    // Without an open archive, read() answers as if at the part's end.
    if (!m_archive)
        return 0;
    const la_ssize_t n = archive_read_data(m_archive->a.get(), data, size_t(size));
    if (n < 0) {
        if (detail && archive_error_string(m_archive->a.get()))
            *detail = QString::fromLocal8Bit(archive_error_string(m_archive->a.get()));
        return -1;
    }
    // unpacked() lets the caller bound the total however it reads.
    m_unpacked += n;
    return n;
}

} // namespace ZipParts
