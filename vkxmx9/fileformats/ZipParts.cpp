#include "ZipParts.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <memory>

namespace ZipParts {

namespace {

QByteArray le16(quint16 v) {
    QByteArray out;
    out.append(char(v & 0xFF)).append(char(v >> 8));
    return out;
}
QByteArray le32(quint32 v) {
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

} // namespace

bool MemoryZip::add(const char* name, const QByteArray& bytes, bool store) {
    QByteArray data = bytes;
    if (!store) {
        z_stream z{};
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        data.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = uInt(data.size());
        const int r = deflate(&z, Z_FINISH);
        data.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        if (r != Z_STREAM_END)
            return false;
    }
    Entry e{name,
            quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))),
            quint32(data.size()),
            quint32(bytes.size()),
            quint32(this->bytes.size()),
            quint16(store ? 0 : 8)};
    // Local header: version 2.0, no flags, the time 1980-01-01 00:00 (the same bytes for the same table).
    this->bytes += le32(0x04034b50) + le16(20) + le16(0) + le16(e.method) + le16(0) + le16(0x21) + le32(e.crc) +
                   le32(e.packed) + le32(e.size) + le16(quint16(e.name.size())) + le16(0) + e.name + data;
    m_entries << e;
    return true;
}

bool MemoryZip::finish() {
    const quint32 start = quint32(bytes.size());
    for (const Entry& e : std::as_const(m_entries))
        bytes += le32(0x02014b50) + le16(20) + le16(20) + le16(0) + le16(e.method) + le16(0) + le16(0x21) +
                 le32(e.crc) + le32(e.packed) + le32(e.size) + le16(quint16(e.name.size())) + le16(0) + le16(0) +
                 le16(0) + le16(0) + le32(0) + le32(e.offset) + e.name;
    const quint32 length = quint32(bytes.size()) - start;
    bytes += le32(0x06054b50) + le16(0) + le16(0) + le16(quint16(m_entries.size())) +
             le16(quint16(m_entries.size())) + le32(length) + le32(start) + le16(0);
    return true;
}

std::optional<QByteArray> part(const QByteArray& zip, const QString& name, qint64 maxBytes, PartError* why,
                               QString* detail, int maxEntries) {
    const auto fail = [&](PartError e, archive* a) -> std::optional<QByteArray> {
        if (why)
            *why = e;
        if (detail && a && archive_error_string(a))
            *detail = QString::fromLocal8Bit(archive_error_string(a));
        return std::nullopt;
    };
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    // The archive is read by its central directory, so that a file cut short is found damaged even where the
    // part wanted comes before the cut.
    archive_read_support_format_zip_seekable(a.get());
    if (archive_read_open_memory(a.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK)
        return fail(PartError::NotZip, nullptr);
    archive_entry* entry = nullptr;
    for (int entries = 0;; ++entries) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            return fail(entries == 0 ? PartError::NotZip : PartError::Missing, nullptr);
        if (r != ARCHIVE_OK || entries >= maxEntries)
            return fail(entries == 0 ? PartError::NotZip : PartError::Damaged, a.get());
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* plain = archive_entry_pathname(entry);
        if (QString::fromUtf8(utf8 ? utf8 : plain ? plain : "") != name)
            continue;
        QByteArray data;
        char chunk[1 << 16];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), chunk, sizeof chunk);
            if (n < 0)
                return fail(PartError::Damaged, a.get());
            if (n == 0)
                break;
            if (data.size() + n > maxBytes)
                return fail(PartError::TooLarge, nullptr);
            data.append(chunk, n);
        }
        if (why)
            *why = PartError::None;
        return data;
    }
}

} // namespace ZipParts
