#include "ParadoxFile.h"

#include "AddressSources.h"
#include "SourceCells.h"
#include "WindowsText.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTime>
#include <QtEndian>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace SourceCells;

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

// The table header as the format's public description lays it out: record size, header size, file type,
// block size in KiB, record count, first data block, field count, file version; the field descriptions
// follow at 0x78 in tables of version 4 and later, at 0x58 before. Each data block begins with the numbers
// of the next and the previous block and the offset of its last record.
constexpr qsizetype MinHeaderBytes = 0x78;
constexpr qsizetype BlockHeaderBytes = 6;
// Day 1 of a Paradox date is 1 January of the year 1: the Julian day before that.
constexpr qint64 JulianDayBeforeYearOne = 1721425;
constexpr qint64 MsPerDay = 86400000;
// A table has at most 255 fields.
constexpr int MaxFields = 255;

quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Where a data block's records lie and how many it holds.
struct Block {
    qsizetype records; // offset of the first record
    qsizetype count;
};

// pxlib reports its errors here instead of printing them and carrying on; the first one is kept.
struct Errors {
    QString first;
    static void handler(pxdoc_t*, int level, const char* message, void* data) {
        auto* self = static_cast<Errors*>(data);
        if (level != PX_Warning && self && self->first.isEmpty())
            self->first = QString::fromLocal8Bit(message ? message : "");
    }
};

// pxlib's memory. pxlib frees some blocks twice after a read that failed, and the C library hands a freed
// address to the next block asked for, so a late second free would release another owner's block: nothing
// is therefore freed while pxlib works. Its frees are only noted; every block it took is freed when the arena
// ends, and all it takes stays within a limit. A block grown is taken anew and the old one kept, for the same
// reason. Values pxlib makes for this reader alone (a BCD number's text) are handed back by freeValue().
class Arena {
public:
    // pxlib holds the header, the field descriptions, a block and the list of blocks: far less than this.
    static constexpr size_t Limit = size_t(64) << 20;

    Arena() { s_current = this; }
    ~Arena() {
        s_current = nullptr;
        for (auto i = m_blocks.cbegin(); i != m_blocks.cend(); ++i)
            std::free(i.key());
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Every block is cleared, so that a field pxlib leaves unset (as it does for older tables) reads as zero.
    static void* allocate(pxdoc_t*, size_t size, const char*) {
        return s_current ? s_current->take(nullptr, size) : nullptr;
    }
    static void* calloc(pxdoc_t*, size_t size, const char*) {
        return s_current ? s_current->take(nullptr, size) : nullptr;
    }
    static void* reallocate(pxdoc_t*, void* old, size_t size, const char*) {
        return s_current ? s_current->take(old, size) : nullptr;
    }
    static void release(pxdoc_t*, void*) {}
    // A value pxlib made for the caller and never sees again.
    static void freeValue(void* p) {
        if (p && s_current && s_current->m_blocks.contains(p)) {
            s_current->m_bytes -= s_current->m_blocks.take(p);
            std::free(p);
        }
    }

private:
    void* take(void* old, size_t size) {
        if (old && !m_blocks.contains(old))
            return nullptr;
        size = std::max<size_t>(size, 1);
        if (size > Limit - m_bytes)
            return nullptr;
        void* p = std::calloc(1, size);
        if (!p)
            return nullptr;
        if (old)
            std::memcpy(p, old, std::min(size, m_blocks.value(old)));
        m_blocks.insert(p, size);
        m_bytes += size;
        return p;
    }

    static thread_local Arena* s_current;
    QHash<void*, size_t> m_blocks;
    size_t m_bytes = 0;
};
thread_local Arena* Arena::s_current = nullptr;

struct DocumentDeleter {
    void operator()(pxdoc_t* doc) const {
        PX_close(doc);
        PX_delete(doc);
    }
};
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The decoder of the table's code page: the DOS or Windows code page its header names, the DOS code page 437
// of the first Paradox versions where it names none.
QStringDecoder decoderFor(int codePage) {
    QStringDecoder d;
    if (codePage >= 1250 && codePage <= 1258)
        d = QStringDecoder(QByteArray("windows-" + QByteArray::number(codePage)).constData());
    else if (codePage > 0 && codePage < 1000)
        d = QStringDecoder(QByteArray("IBM" + QByteArray::number(codePage)).constData());
    if (!d.isValid())
        d = QStringDecoder("IBM437");
    return d;
}

// The refusal of a header or block chain that does not hold together, or nothing when it does. The field
// count and the records the header claims are checked against the file's length before pxlib sees it.
std::optional<QString> structureRefusal(const QByteArray& bytes, const QString& fileName,
                                        std::vector<Block>* blocks) {
    const qsizetype size = bytes.size();
    if (size < MinHeaderBytes)
        return notThisKind(fileName);
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype recordSize = u16(bytes, 0);
    const qsizetype headerSize = u16(bytes, 2);
    const int fileType = raw[4];
    const int blockKiB = raw[5];
    const qint64 records = qFromLittleEndian<quint32>(raw + 6);
    const quint16 firstBlock = u16(bytes, 0x0e);
    const int fields = u16(bytes, 0x21);
    const int version = raw[0x39];
    // Data tables only (with or without a primary key), in the block sizes the format knows.
    if ((fileType != 0 && fileType != 2) || !QSet<int>{1, 2, 3, 4, 8, 16, 32}.contains(blockKiB) ||
        recordSize == 0 || headerSize < MinHeaderBytes)
        return notThisKind(fileName);
    if (headerSize > size)
        return damaged(fileName, text("Der Dateikopf ist länger als die Datei."));
    // The file versions: 3 and 4 for Paradox 3, 5 to 9 for Paradox 4, 10 and 11 for Paradox 5, 12 for
    // Paradox 7; the header of Paradox 4 and later holds more (the code page, a second encryption field)
    // before its field descriptions.
    if (version < 3 || version > 12)
        return damaged(fileName, text("Die Version der Tabelle ist unbekannt."));
    // The encryption field; the value 0xff00ff00 sends the reader on to the second field of Paradox 4 and
    // later, which the older headers do not have (pxlib then reads what happens to lie in its memory).
    const quint32 firstEncryption = qFromLittleEndian<quint32>(raw + 0x25);
    constexpr quint32 SeeSecondField = 0xff00ff00;
    if (firstEncryption == SeeSecondField && version < 5)
        return damaged(fileName, text("Die Angabe zur Verschlüsselung passt nicht zur Version der Tabelle."));
    const quint32 encryption =
        firstEncryption == SeeSecondField ? qFromLittleEndian<quint32>(raw + 0x5c) : firstEncryption;
    if (encryption != 0)
        return damaged(fileName, text("verschlüsselt"));
    const qsizetype fieldsAt = version >= 5 ? 0x78 : 0x58;
    if (fields < 1 || fields > MaxFields || fieldsAt + 2 * qsizetype(fields) > headerSize)
        return damaged(fileName, text("Die Zahl der Felder passt nicht zum Dateikopf."));
    // Each field is described by its type and size in bytes; together they make the record.
    static const QSet<int> fieldTypes = {pxfAlpha,  pxfDate,    pxfShort,    pxfLong,      pxfCurrency,
                                         pxfNumber, pxfLogical, pxfMemoBLOb, pxfBLOb,      pxfFmtMemoBLOb,
                                         pxfOLE,    pxfGraphic, pxfTime,     pxfTimestamp, pxfAutoInc,
                                         pxfBCD,    pxfBytes};
    qsizetype widths = 0;
    for (int f = 0; f < fields; ++f) {
        const int type = raw[fieldsAt + 2 * f];
        const int width = raw[fieldsAt + 2 * f + 1];
        if (!fieldTypes.contains(type) || width == 0)
            return damaged(fileName, text("Ein Feld ist von unbekanntem Typ oder ohne Länge."));
        widths += width;
    }
    if (widths != recordSize)
        return damaged(fileName, text("Die Zahl der Felder passt nicht zum Dateikopf."));
    const qsizetype blockSize = qsizetype(blockKiB) << 10;
    if (recordSize > blockSize - BlockHeaderBytes)
        return damaged(fileName, text("Ein Datensatz ist größer als ein Block."));
    if (records * recordSize > size - headerSize)
        return damaged(fileName, text("Der Dateikopf zählt mehr Datensätze, als die Datei enthält."));
    if (records * fields > AddressSources::MaxCells)
        return tooManyCells(fileName);
    // The chain of data blocks from the first: each block wholly within the file, none twice, its records
    // within the block.
    const qsizetype fileBlocks = (size - headerSize) / blockSize;
    QSet<quint16> seen;
    qint64 held = 0;
    // pxlib follows the whole chain when it opens the table: every link is checked, not only those to the
    // blocks read.
    for (quint16 number = firstBlock; number != 0;) {
        if (number > fileBlocks || seen.contains(number))
            return damaged(fileName, text("Die Kette der Datenblöcke ist unterbrochen."));
        seen.insert(number);
        const qsizetype at = headerSize + (qsizetype(number) - 1) * blockSize;
        const qint16 lastOffset = qFromLittleEndian<qint16>(raw + at + 4);
        const qsizetype count = lastOffset < 0 ? 0 : qsizetype(lastOffset) / recordSize + 1;
        if (BlockHeaderBytes + count * recordSize > blockSize)
            return damaged(fileName, text("Die Kette der Datenblöcke ist unterbrochen."));
        blocks->push_back({at + BlockHeaderBytes, count});
        held += count;
        number = u16(bytes, at);
    }
    if (held < records)
        return damaged(fileName, text("Der Dateikopf zählt mehr Datensätze, als die Datei enthält."));
    return std::nullopt;
}

// One field's value in the import's forms; all bytes zero is the format's empty value.
QString valueText(pxdoc_t* doc, const pxfield_t& field, char* data, QStringDecoder& decode) {
    if (std::all_of(data, data + field.px_flen, [](char c) { return c == 0; }))
        return {};
    switch (field.px_ftype) {
    case pxfAlpha:
        // The text up to its first zero byte, in the table's code page.
        return QString(decode(QByteArray(data, qsizetype(qstrnlen(data, uint(field.px_flen)))))).trimmed();
    case pxfShort: {
        short v = 0;
        return PX_get_data_short(doc, data, field.px_flen, &v) > 0 ? QString::number(v) : QString();
    }
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        return PX_get_data_long(doc, data, field.px_flen, &v) > 0 ? QString::number(v) : QString();
    }
    case pxfNumber:
    case pxfCurrency: {
        double v = 0;
        return PX_get_data_double(doc, data, field.px_flen, &v) > 0 && std::isfinite(v) ? germanNumber(v)
                                                                                        : QString();
    }
    case pxfLogical: {
        char v = 0;
        return PX_get_data_byte(doc, data, field.px_flen, &v) > 0 ? booleanText(v != 0) : QString();
    }
    case pxfDate: {
        long v = 0;
        if (PX_get_data_long(doc, data, field.px_flen, &v) <= 0)
            return {};
        const QDate d = QDate::fromJulianDay(qint64(v) + JulianDayBeforeYearOne);
        return d.isValid() ? dateText(d) : QString();
    }
    case pxfTime: {
        long v = 0;
        if (PX_get_data_long(doc, data, field.px_flen, &v) <= 0 || v < 0 || v >= MsPerDay)
            return {};
        return QTime(0, 0).addMSecs(int(v)).toString(QStringLiteral("HH:mm:ss"));
    }
    case pxfTimestamp: {
        double v = 0;
        if (PX_get_data_double(doc, data, field.px_flen, &v) <= 0 || !std::isfinite(v) || v < 0 || v > 1e17)
            return {};
        const qint64 ms = qint64(v);
        const QDate d = QDate::fromJulianDay(ms / MsPerDay + JulianDayBeforeYearOne);
        return d.isValid() ? dateText(d, QTime(0, 0).addMSecs(int(ms % MsPerDay))) : QString();
    }
    case pxfBCD: {
        // 17 bytes of packed digits; the header gives the digits after the point.
        char* value = nullptr;
        if (field.px_flen != 17 || field.px_fdc < 0 || field.px_fdc > 32 ||
            PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), field.px_fdc, &value) <= 0 || !value)
            return {};
        const QString t = QString::fromLatin1(value).replace(u'.', u',');
        Arena::freeValue(value);
        return t;
    }
    default:
        return {}; // memo, binary, graphic and OLE fields live in a file beside the table
    }
}

} // namespace

namespace ParadoxFile {

std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, QString* error,
                                       qint64 maxRecords) {
    std::vector<Block> blocks;
    if (const auto refusal = structureRefusal(bytes, fileName, &blocks)) {
        failed(error, *refusal);
        return std::nullopt;
    }
    // pxlib reads the bytes already checked, never the file again.
    std::unique_ptr<FILE, FileCloser> stream(
        fmemopen(const_cast<char*>(bytes.constData()), size_t(bytes.size()), "rb"));
    Errors errors;
    const Arena arena;
    std::unique_ptr<pxdoc_t, DocumentDeleter> doc(
        stream ? PX_new3(&Errors::handler, &Arena::allocate, &Arena::reallocate, &Arena::release, &errors)
               : nullptr);
    if (doc)
        doc->calloc = &Arena::calloc;
    if (!doc || PX_open_fp(doc.get(), stream.get()) < 0 || !doc->px_head) {
        failed(error, errors.first.isEmpty() ? notThisKind(fileName) : damaged(fileName, errors.first));
        return std::nullopt;
    }
    const pxhead_t& head = *doc->px_head;
    // The fields pxlib found must fill the record exactly, as the header describes it.
    const int fields = PX_get_num_fields(doc.get());
    const pxfield_t* described = PX_get_fields(doc.get());
    qsizetype widths = 0;
    for (int f = 0; described && f < fields; ++f) {
        if (described[f].px_flen <= 0) {
            widths = -1;
            break;
        }
        widths += described[f].px_flen;
    }
    if (!described || fields != u16(bytes, 0x21) || widths != head.px_recordsize || widths != u16(bytes, 0)) {
        failed(error, damaged(fileName, text("Die Zahl der Felder passt nicht zum Dateikopf.")));
        return std::nullopt;
    }
    QStringDecoder decode = decoderFor(head.px_doscodepage);
    const int columns = std::min(fields, AddressSources::MaxColumns);
    Collector cells(maxRecords);
    for (int c = 0; c < columns; ++c)
        cells.set(0, c,
                  described[c].px_fname ? QString(decode(QByteArray(described[c].px_fname))) : QString());
    // The records in the order of the block chain, as many as the header counts.
    const qint64 records = qFromLittleEndian<quint32>(bytes.constData() + 6);
    QByteArray record(head.px_recordsize, '\0');
    qint64 row = 1;
    for (const Block& block : blocks)
        for (qsizetype r = 0; r < block.count && row <= records && !cells.enough(); ++r, ++row) {
            record = bytes.mid(block.records + r * head.px_recordsize, head.px_recordsize);
            char* data = record.data();
            for (int c = 0; c < columns && !cells.enough(); ++c) {
                if (!cells.set(row, c, valueText(doc.get(), described[c], data, decode)) && !cells.enough()) {
                    failed(error, tooManyCells(fileName));
                    return std::nullopt;
                }
                data += described[c].px_flen;
            }
            if (!errors.first.isEmpty()) {
                failed(error, damaged(fileName, errors.first));
                return std::nullopt;
            }
        }
    QList<QStringList> out = cells.records();
    if (out.isEmpty())
        out << QStringList();
    return out;
}

} // namespace ParadoxFile
