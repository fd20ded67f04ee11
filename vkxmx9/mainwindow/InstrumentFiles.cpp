/*
 * Reads two kinds of instrument file. A ".kavt" container goes through extractKavtPayload, which
 * tries a gzip stream and then a zip archive's first entry, each with a size limit.
 * parseKavtPayload then takes a length-prefixed JSON header and cuts the EEPROM and RAM images at
 * fixed offsets; every failure throws EVKXInstrument. A ".VKX" file is read by readVkxFile up to
 * the largest size it can use and split by splitVkxFile, which walks it with a Cursor that checks
 * each read against the bytes left. SucheDateien and removableMounts find such files.
 */
#include "InstrumentFiles.h"
#include "RegularFile.h"

#include "WindowsText.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The data of the archive's current entry, at most `limit` bytes; nothing when it is larger or unreadable.
std::optional<std::string> readEntry(archive* a, std::size_t limit) {
    // Reads 64 KiB chunks until archive_read_data returns 0. A negative return, or a total that
    // would pass limit, gives nothing. A payload of exactly limit bytes is still accepted.
    std::string out;
    char buffer[65536];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return out;
        if (out.size() + static_cast<std::size_t>(n) > limit)
            return std::nullopt;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Item 0 of the bytes opened as a gzip stream.
std::optional<std::string> gzipPayload(const std::string& container) {
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_raw(a.get());
    archive_entry* entry = nullptr;
    if (archive_read_open_memory(a.get(), container.data(), container.size()) != ARCHIVE_OK ||
        archive_read_next_header(a.get(), &entry) != ARCHIVE_OK)
        return std::nullopt;
    // Without the gzip filter the raw format would hand over the bytes as they stand.
    if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP)
        return std::nullopt;
    return readEntry(a.get(), kavt::kMaxPayload);
}

// Item 0 (the first entry) of the bytes opened as a zip archive.
std::optional<std::string> zipPayload(const std::string& container) {
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    archive_entry* entry = nullptr;
    if (archive_read_open_memory(a.get(), container.data(), container.size()) != ARCHIVE_OK ||
        archive_read_next_header(a.get(), &entry) != ARCHIVE_OK)
        return std::nullopt;
    // Only the first entry is read; any later entries are ignored.
    return readEntry(a.get(), kavt::kMaxPayload);
}

[[noreturn]] void unknownError() {
    throw EVKXInstrument(kavt::kUnknownError);
}

// Only a JSON number with a whole value inside the int32 range is accepted. A value of 3.5, a
// string "3" or a missing key all throw the unknown-kavt error.
std::int32_t intKey(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        unknownError();
    const double d = v.toDouble();
    if (d != std::trunc(d) || d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
        unknownError();
    return static_cast<std::int32_t>(d);
}

// A missing key or a value that is not a string throws the same error.
QString textKey(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        unknownError();
    return v.toString();
}

} // namespace

// Example: the bytes 0x00, 0x00, 0x01, 0x02 give 258.
std::uint32_t BytesToLongBE(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return std::uint32_t(b0) << 24 | std::uint32_t(b1) << 16 | std::uint32_t(b2) << 8 | b3;
}

std::optional<std::string> extractKavtPayload(const std::string& container) {
    // Oversized containers are refused before either decoder runs. The zip attempt happens only
    // when the gzip attempt gives nothing.
    if (container.size() > kavt::kMaxFile)
        return std::nullopt;
    if (auto payload = gzipPayload(container))
        return payload;
    return zipPayload(container);
}

TKAVTFile parseKavtPayload(const std::string& payload) {
    if (payload.size() < 4)
        unknownError();
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(payload[i]); };
    const std::uint32_t length = BytesToLongBE(byte(0), byte(1), byte(2), byte(3));
    // The header lives in its area of 1020 bytes; an empty one or one said to be longer is not a header.
    if (length == 0 || length > kavt::kHeaderArea)
        unknownError();
    // substr stops at the payload's end, so a length that runs past it yields a shorter text, and
    // the JSON parse decides whether that text is an object.
    const std::string text = payload.substr(4, length);
    const QJsonDocument doc = QJsonDocument::fromJson(
        decodeAnsi(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toUtf8());
    if (!doc.isObject())
        unknownError();
    const QJsonObject o = doc.object();
    TKAVTFile f;
    // These five keys are all required, and a missing or mistyped one throws before the version
    // check.
    f.KAVT_PointerMessungen = intKey(o, "pointermeasuring");
    f.KAVT_SWVersion = textKey(o, "softwareversion");
    f.KAVT_FileDate = textKey(o, "date");
    f.KAVT_Seriennummer = textKey(o, "serialnumber");
    f.KAVT_PointerHeader = intKey(o, "pointerheader");
    // Without a "version" key the field stays empty, which fails the "1.0" comparison and throws
    // the version error.
    if (o.contains(QLatin1String("version")))
        f.KAVT_Fileversion = textKey(o, "version");
    if (f.KAVT_Fileversion != QLatin1String("1.0"))
        throw EVKXInstrument(kavt::kVersionError);
    // A payload that ends early gives shorter images.
    if (payload.size() > kavt::kEepromOffset)
        f.KAVT_EPROM = payload.substr(kavt::kEepromOffset, kavt::kEepromSize);
    if (payload.size() > kavt::kRamOffset)
        f.KAVT_RAM = payload.substr(kavt::kRamOffset);
    return f;
}

TKAVTFile LeseKAVTDatei(const QString& fileName) {
    // An unreadable file, an oversized container and one that is neither gzip nor zip all give the
    // same unknown-kavt error.
    const std::optional<QByteArray> bytes = RegularFile::read(fileName, static_cast<qint64>(kavt::kMaxFile));
    if (!bytes)
        unknownError();
    const std::optional<std::string> payload =
        extractKavtPayload(std::string(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    if (!payload)
        unknownError();
    return parseKavtPayload(*payload);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Reads the file front to back; every read is checked against what is left.
class Cursor {
public:
    // The cursor holds a reference, so the bytes must outlive it.
    explicit Cursor(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t left() const { return m_bytes.size() - m_pos; }
    // On failure nothing is consumed and out keeps its old content.
    bool take(std::size_t count, std::string& out) {
        if (count > left())
            return false;
        out = m_bytes.substr(m_pos, count);
        m_pos += count;
        return true;
    }
    bool skip(std::size_t count) {
        if (count > left())
            return false;
        m_pos += count;
        return true;
    }
    std::optional<std::uint8_t> byte() {
        if (left() == 0)
            return std::nullopt;
        return static_cast<std::uint8_t>(m_bytes[m_pos++]);
    }

private:
    const std::string& m_bytes;
    std::size_t m_pos = 0;
};

// Bytes from..to of a block, counted from 1.
std::string positions(const std::string& block, std::size_t from, std::size_t to) {
    // Example: positions(info, 2, 9) is substr(1, 8), eight bytes. Callers only pass blocks at
    // least `to` bytes long.
    return block.substr(from - 1, to - from + 1);
}

// Reads s[at] to s[at + 3]; the caller guarantees those indices exist.
std::uint32_t be32At(const std::string& s, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[at + i]); };
    return BytesToLongBE(b(0), b(1), b(2), b(3));
}

std::string trimmedBlanks(const std::string& s) {
    std::size_t begin = 0, end = s.size();
    // Any byte up to 0x20, control characters and NUL included, counts as blank.
    while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ')
        --end;
    return s.substr(begin, end - begin);
}

// Info block: revision, serial number at 2..9, software version at 11..18. Header block: start and end
// address at 74..77 and 78..81, result count at 98, counted from 1 in the string that the read-out windows
// get (the block behind its length byte).
constexpr std::size_t kInfoMinimum = 18;
// Byte 98 holds the result count, so a header block of fewer than 98 bytes cannot be used.
constexpr std::size_t kHeaderMinimum = 98;
// A file holds at most the info and header blocks, the whole flat memory as measured data, the results and
// the trailing texts.
constexpr std::size_t kVkxMaximum = 2 * 256 + 0x1000000 + 2 + 4 * 255 + 3 * 42;

} // namespace

VkxSplit splitVkxFile(const std::string& bytes, VkxWriter writer) {
    VkxSplit split;
    VkxFile& f = split.file;
    Cursor in(bytes);
    // Every failure clears the partial file, so a caller gets either a defect with an empty file
    // or a complete split.
    const auto fail = [&split](VkxDefect defect) {
        split.defect = defect;
        split.file = {};
        return split;
    };

    std::string info;
    const std::optional<std::uint8_t> l1 = in.byte();
    // The length byte counts itself, so a value L gives an info block of L - 1 bytes, which must
    // be at least 18. L = 0 is refused before the subtraction.
    if (!l1 || *l1 < 1 || std::size_t(*l1 - 1) < kInfoMinimum || !in.take(*l1 - 1u, info))
        return fail(VkxDefect::InfoBlock);
    f.revision = static_cast<std::uint8_t>(info[0]);
    f.serialNo = positions(info, 2, 9);
    f.softwareVersion = positions(info, 11, 18);

    std::string block;
    const std::optional<std::uint8_t> l2 = in.byte();
    if (!l2 || *l2 < 1 || std::size_t(*l2 - 1) < kHeaderMinimum || !in.take(*l2 - 1u, block))
        return fail(VkxDefect::HeaderBlock);
    // The block length is put back in front, so index k of header is byte k of the block counted
    // from 1. be32At(header, 74) then reads bytes 74..77, and header[98] is byte 98.
    f.header = std::string(1, static_cast<char>(*l2 - 1)) + block;
    const std::uint32_t start = be32At(f.header, 74), end = be32At(f.header, 78);
    // There are four bytes per result: a count of 5 needs 20 bytes.
    const std::size_t results = 4u * static_cast<std::uint8_t>(f.header[98]);

    // The measured data take end - start bytes, and two bytes are skipped before the results. A
    // start above the end is a defect.
    const bool partsFit =
        end >= start && in.take(end - start, f.data) && in.skip(2) && in.take(results, f.results);
    if (!partsFit)
        return fail(VkxDefect::Parts);
    const auto text = [&in](std::size_t length, std::string& out) {
        return in.skip(2) && in.take(length, out);
    };
    // Revisions add texts in turn: 2 the barcode, 3 the tester, and 4 (Tollex only) the menu name.
    // Bytes after the last expected part are ignored.
    if (f.revision >= 2 && !text(writer == VkxWriter::Tollex ? 40 : 20, f.barcode))
        return fail(VkxDefect::Parts);
    if (f.revision >= 3 && !text(20, f.tester))
        return fail(VkxDefect::Parts);
    if (f.revision >= 4 && writer == VkxWriter::Tollex) {
        if (!text(20, f.menuName))
            return fail(VkxDefect::Parts);
        f.menuName = trimmedBlanks(f.menuName);
    }
    return split;
}

std::optional<std::string> readVkxFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A shorter file is returned whole, and an empty one as an empty string.
    const QByteArray bytes = file.read(static_cast<qint64>(kVkxMaximum));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void SucheDateien(const QString& folder, const QString& mask, bool recursive, QStringList& list) {
    // The wildcard mask becomes a whole-name, case-insensitive pattern, so "*.vkx" matches
    // "A.VKX".
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    // A trailing slash is added once so that matches and subfolders are joined as base + name.
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QDir dir(base);
    // Regular files only: a pipe or a device node named like a measurement file would block the read.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (pattern.match(entry.fileName()).hasMatch())
            list << base + entry.fileName();
    if (!recursive)
        return;
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        if (!sub.isSymLink())
            SucheDateien(base + sub.fileName(), mask, true, list);
}

QStringList removableMounts(const QStringList& mountRoots) {
    QStringList mounts;
    // Lists subfolders sorted by name, as full paths; a folder that does not exist gives an empty
    // list.
    const auto folders = [](const QString& path) {
        QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (QString& n : names)
            n = path + u'/' + n;
        return names;
    };
    // Only the second level is returned: the user folders themselves are not mounts.
    for (const QString& root : mountRoots)
        for (const QString& user : folders(root))
            mounts << folders(user);
    return mounts;
}

QString removableStartFolder(const QStringList& mountRoots) {
    const QStringList mounts = removableMounts(mountRoots);
    // The result is the last label folder of the last user below the last root that has any.
    return mounts.isEmpty() ? QString() : mounts.last();
}
