/*
 * Opens a legacy exchange archive and unpacks it into a folder. OpenArchive reads the fixed
 * trailer at the end of the file, can check its CRC, then reads the registry (raw or inflated)
 * into ZlbFileRec entries. It sets the zero position, data size and open flag only once every
 * check has passed. GetFileCount, GetFileItem and ExtractAll throw while no archive is open.
 * ExtractAll checks all entries first, then streams each one (copied or inflated) into a
 * replacement file that is committed over its target; every failure throws ZlbError.
 */
#include "ZlbArchive.h"

#include "AtomicFile.h"
#include "WindowsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Trailer fields: CRC at 0, file count at 4, version at 8, registry size at 12, data size at 16 (4
// bytes in version 1, 8 in version 2), then the compressed-registry flag at 20 or 24.
constexpr int kTrailerSize = 36;
// Version-2 entry: two 256-byte short strings (name, path), four 8-byte sizes and offsets, a
// 4-byte CRC, then status and level at 548 and 549, which gives 550 bytes.
constexpr int kEntrySize2 = 550;
// Version-1 entry: the same strings with 4-byte fields; its last byte read is at 529, so bytes 530
// and 531 of each entry are skipped.
constexpr int kEntrySize1 = 532;
// Chunk size for the archive CRC pass, so the whole archive is never held in memory.
constexpr qint64 kPiece = 10240;

const char* kCorrupted = "The archive appears to be corrupted";
const char* kRegistryError = "Error reading registry";
const char* kNotOpen = "No archive is currently open";

[[noreturn]] void fail(const QString& text) {
    throw ZlbError(text.toStdString());
}

template <typename T> T le(const char* p) {
    return qFromLittleEndian<T>(p);
}

// The first byte gives the length (0 to 255), so the read always stays inside the 256-byte field.
QByteArray shortString(const char* p) {
    const int len = static_cast<unsigned char>(p[0]);
    return QByteArray(p + 1, len);
}

// p must point at a whole entry; version-1 entries keep esize at 0.
ZlbFileRec parseEntry(const char* p, bool version1) {
    ZlbFileRec r;
    r.name = shortString(p);
    r.path = shortString(p + 256);
    if (version1) {
        r.osize = le<qint32>(p + 512);
        r.csize = le<qint32>(p + 516);
        r.start = le<qint32>(p + 520);
        r.crc = le<quint32>(p + 524);
        r.status = static_cast<std::uint8_t>(p[528]);
        r.compressionLevel = static_cast<std::uint8_t>(p[529]);
    } else {
        r.osize = le<qint64>(p + 512);
        r.csize = le<qint64>(p + 520);
        r.esize = le<qint64>(p + 528);
        r.start = le<qint64>(p + 536);
        r.crc = le<quint32>(p + 544);
        r.status = static_cast<std::uint8_t>(p[548]);
        r.compressionLevel = static_cast<std::uint8_t>(p[549]);
    }
    return r;
}

// The first non-zero of esize, csize and osize; for example esize 0, csize 1200, osize 4000 gives
// 1200.
std::int64_t storedLength(const ZlbFileRec& r) {
    return r.esize != 0 ? r.esize : r.csize != 0 ? r.csize : r.osize;
}

void openForReading(QFile& file, const QString& name) {
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Unable to open archive %1").arg(name));
}

// A plain file name: no folder part, no drive, not "." or "..".
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() == 0)
            return false;
    return true;
}

} // namespace

// The crc argument chains calls: passing the previous result continues the checksum over more
// data.
std::uint32_t zlbCrc32(const QByteArray& data, std::uint32_t crc) {
    return static_cast<std::uint32_t>(
        ::crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

QString ZlbArchive::entryName(const ZlbFileRec& rec) {
    return decodeAnsi(rec.name);
}

bool ZlbArchive::OpenArchive(const QString& fileName) {
    // Closing first means any later throw leaves the object closed rather than half-filled.
    CloseArchive();
    if (fileName.isEmpty())
        return false;
    if (!QFile::exists(fileName))
        fail(QStringLiteral("Archive file not found"));
    QFile file(fileName);
    openForReading(file, fileName);
    const qint64 size = file.size();
    if (size < kTrailerSize)
        fail(QString::fromLatin1(kCorrupted));
    file.seek(size - kTrailerSize);
    const QByteArray trailer = file.read(kTrailerSize);
    if (trailer.size() != kTrailerSize)
        fail(QString::fromLatin1(kCorrupted));
    const char* t = trailer.constData();
    const quint32 crc = le<quint32>(t);
    const quint32 fileCount = le<quint32>(t + 4);
    const qint32 version = le<qint32>(t + 8);
    const quint32 registrySize = le<quint32>(t + 12);
    qint64 archiveSize = 0;
    bool compressedRegistry = false;
    // Any version other than 1 or 2 is refused.
    if (version == 1) {
        archiveSize = le<qint32>(t + 16);
        compressedRegistry = t[20] != 0;
    } else if (version == 2) {
        archiveSize = le<qint64>(t + 16);
        compressedRegistry = t[24] != 0;
    } else {
        fail(QStringLiteral("The archive was created with a different version of ZLBArchive (v%1)")
                 .arg(version));
    }
    // archiveSize comes from the file, so it is bounded before it enters the offset arithmetic.
    if (archiveSize < 0 || archiveSize > size)
        fail(QString::fromLatin1(kCorrupted));
    // Worked example: size 10000, registry 550, data 9000 gives zero 414; the first 414 bytes are
    // ignored.
    const qint64 zero = size - kTrailerSize - qint64(registrySize) - archiveSize;
    if (zero < 0)
        fail(QString::fromLatin1(kCorrupted));

    // The stored CRC covers everything from the zero position up to the trailer: the entry data
    // and the registry.
    if (VerifyArchiveCRC) {
        file.seek(zero);
        uLong sum = ::crc32(0, nullptr, 0);
        for (qint64 left = size - kTrailerSize - zero; left > 0;) {
            const QByteArray piece = file.read(std::min(left, kPiece));
            // An empty read before the expected length means the file is shorter than the trailer
            // claims.
            if (piece.isEmpty())
                fail(QString::fromLatin1(kCorrupted));
            sum = ::crc32(sum, reinterpret_cast<const Bytef*>(piece.constData()),
                          static_cast<uInt>(piece.size()));
            left -= piece.size();
        }
        if (static_cast<quint32>(sum) != crc)
            fail(QString::fromLatin1(kCorrupted));
    }

    const bool version1 = version == 1;
    const qint64 entrySize = version1 ? kEntrySize1 : kEntrySize2;
    // The count is bounded before the multiplication; at most 4096 × 550 bytes of registry are
    // wanted.
    if (fileCount > kMaxFileCount)
        fail(QString::fromLatin1(kRegistryError));
    const qint64 wanted = qint64(fileCount) * entrySize;
    // The registry follows directly after the entry data.
    file.seek(zero + archiveSize);
    const QByteArray stored = file.read(registrySize);
    if (stored.size() != qint64(registrySize))
        fail(QString::fromLatin1(kRegistryError));
    QByteArray registry;
    // A raw registry may hold more bytes than the entries need; only the first wanted bytes are
    // used.
    if (!compressedRegistry) {
        if (wanted > stored.size())
            fail(QString::fromLatin1(kRegistryError));
        registry = stored.left(wanted);
    } else if (wanted > 0) {
        registry.resize(wanted);
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            fail(QString::fromLatin1(kRegistryError));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
        z.avail_in = static_cast<uInt>(stored.size());
        z.next_out = reinterpret_cast<Bytef*>(registry.data());
        z.avail_out = static_cast<uInt>(wanted);
        int rc = Z_OK;
        while (z.avail_out > 0 && rc == Z_OK)
            rc = inflate(&z, Z_NO_FLUSH);
        inflateEnd(&z);
        if (z.avail_out != 0)
            fail(QString::fromLatin1(kRegistryError));
    }
    // Each entry is parsed at i × entrySize from the buffer, which wanted bytes long always
    // covers.
    for (quint32 i = 0; i < fileCount; ++i)
        m_registry.append(parseEntry(registry.constData() + i * entrySize, version1));
    m_fileName = fileName;
    m_zeroPosition = zero;
    m_archiveSize = archiveSize;
    m_olderVersion = version1;
    m_open = true;
    return true;
}

int ZlbArchive::GetFileCount() const {
    if (!m_open)
        fail(QString::fromLatin1(kNotOpen));
    return static_cast<int>(m_registry.size());
}

ZlbFileRec ZlbArchive::GetFileItem(int index) const {
    // GetFileCount throws when no archive is open, so this call does too.
    if (index < 0 || index >= GetFileCount())
        fail(QStringLiteral("Index out of bounds"));
    return m_registry[index];
}

void ZlbArchive::CloseArchive() {
    m_registry.clear();
    m_fileName.clear();
    m_zeroPosition = -1;
    m_archiveSize = 0;
    m_open = false;
    m_olderVersion = false;
}

void ZlbArchive::ExtractAll(const QString& destination) {
    if (!m_open)
        fail(QString::fromLatin1(kNotOpen));
    // The archive is opened again by name, since OpenArchive keeps no file handle.
    QFile file(m_fileName);
    openForReading(file, m_fileName);
    const QString folder = QDir::cleanPath(destination);
    if (!QDir().mkpath(folder) || !QDir(folder).exists())
        fail(QStringLiteral("Error extracting file to %1").arg(folder));

    // Everything is checked before the first file is written.
    std::int64_t total = 0;
    // First pass: a single bad entry stops the extraction before any file is written.
    for (const ZlbFileRec& r : m_registry) {
        const QString name = entryName(r);
        if (!isPlainFileName(name))
            fail(QStringLiteral("The archive holds an entry that is not a plain file name: %1").arg(name));
        if (r.status == ZlbFileRec::CompressedEncrypted || r.status == ZlbFileRec::StoredEncrypted)
            fail(QStringLiteral("No password given for encrypted file"));
        if (r.status > ZlbFileRec::StoredEncrypted)
            fail(QString::fromLatin1(kCorrupted));
        const std::int64_t length = storedLength(r);
        // Start and length must lie inside the data region; comparing against m_archiveSize -
        // r.start avoids overflow of start plus length. A stored entry needs at least osize bytes.
        if (r.osize < 0 || r.start < 0 || length < 0 || r.start > m_archiveSize ||
            length > m_archiveSize - r.start || (r.status == ZlbFileRec::Stored && length < r.osize))
            fail(QString::fromLatin1(kCorrupted));
        if (r.osize > kMaxEntrySize)
            fail(QStringLiteral(
                     "%1 unpacks to %2 bytes, more than a table file of the legacy engine holds (%3)")
                     .arg(name)
                     .arg(r.osize)
                     .arg(kMaxEntrySize));
        // Each osize is already at most kMaxEntrySize and the sum is checked at every step, so
        // total cannot overflow.
        total += r.osize;
        if (total > kMaxTotalSize)
            fail(
                QStringLiteral("The archive unpacks to more than the %1 bytes of the files of a legacy table")
                    .arg(kMaxTotalSize));
    }

    // 64 KiB input and output buffers are reused for every entry.
    QByteArray in(64 * 1024, Qt::Uninitialized);
    QByteArray out(64 * 1024, Qt::Uninitialized);
    for (const ZlbFileRec& r : m_registry) {
        const QString target = folder + u'/' + entryName(r);
        // A symbolic link in the folder is removed, never followed; the file is written beside the target and
        // renamed over it, so a failed entry leaves no partial file.
        const QFileInfo existing(target);
        if (existing.isSymLink())
            QFile::remove(target);
        else if (existing.exists() && !existing.isFile())
            fail(QStringLiteral("Error extracting file to %1").arg(folder));
        AtomicFile::Replacement replacement(target);
        replacement.useCreationMask();
        if (!replacement.create())
            fail(QStringLiteral("Error extracting file to %1").arg(folder));
        QFile dst(replacement.path());
        if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("Error extracting file to %1").arg(folder));
        // Entry offsets count from the zero position.
        if (!file.seek(m_zeroPosition + r.start))
            fail(QString::fromLatin1(kCorrupted));
        uLong crc = ::crc32(0, nullptr, 0);
        // Every written chunk also extends the running CRC, so the check covers exactly what
        // reached the file.
        const auto put = [&](const char* data, qint64 n) {
            if (dst.write(data, n) != n)
                fail(QStringLiteral("Error extracting file to %1").arg(folder));
            crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
        };
        if (r.status == ZlbFileRec::Stored) {
            // A stored entry copies exactly osize bytes; a short read means truncated data.
            for (std::int64_t left = r.osize; left > 0;) {
                const qint64 got = file.read(in.data(), std::min<std::int64_t>(left, in.size()));
                if (got <= 0)
                    fail(QString::fromLatin1(kCorrupted));
                put(in.constData(), got);
                left -= got;
            }
        } else {
            z_stream z{};
            if (inflateInit(&z) != Z_OK)
                fail(QString::fromLatin1(kCorrupted));
            // inLeft keeps reads inside this entry's bytes, and outLeft caps output at osize even
            // when the stream holds more.
            std::int64_t inLeft = storedLength(r);
            std::int64_t outLeft = r.osize;
            int rc = Z_OK;
            while (outLeft > 0) {
                if (z.avail_in == 0) {
                    const qint64 got =
                        inLeft > 0 ? file.read(in.data(), std::min<std::int64_t>(inLeft, in.size())) : 0;
                    // Once input runs out the loop ends, and a non-zero outLeft below reports the
                    // truncation.
                    if (got <= 0)
                        break;
                    inLeft -= got;
                    z.next_in = reinterpret_cast<Bytef*>(in.data());
                    z.avail_in = static_cast<uInt>(got);
                }
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = static_cast<uInt>(std::min<std::int64_t>(outLeft, out.size()));
                const uInt before = z.avail_out;
                rc = inflate(&z, Z_NO_FLUSH);
                const qint64 produced = before - z.avail_out;
                if (produced > 0)
                    put(out.constData(), produced);
                outLeft -= produced;
                // Z_BUF_ERROR alone does not stop the loop. Z_STREAM_END or a data error ends it,
                // and the check after the loop decides the result.
                if (rc != Z_OK && rc != Z_BUF_ERROR)
                    break;
            }
            inflateEnd(&z);
            // A stream that ended before osize bytes, or any error code, rejects the entry.
            if (outLeft != 0 || (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR))
                fail(QString::fromLatin1(kCorrupted));
        }
        // Per-file CRCs are checked only when VerifyFileCRC is set; it defaults to false.
        if (VerifyFileCRC && static_cast<quint32>(crc) != r.crc)
            fail(QStringLiteral("%1 failed CRC check").arg(entryName(r)));
        // The flush result and the device error are checked before commit, so a failed write never
        // replaces the target.
        const bool flushed = dst.flush();
        dst.close();
        if (!flushed || dst.error() != QFileDevice::NoError || !replacement.commit())
            fail(QStringLiteral("Error extracting file to %1").arg(folder));
    }
}
