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

// pxlib's memory: each block it takes is known, a block freed twice (pxlib frees some twice after a read
// that failed) or one it does not hold is left alone, the blocks it still holds at the end are freed, and all
// it holds at once stay within a limit.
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

    static void* allocate(pxdoc_t*, size_t size, const char*) {
        return s_current ? s_current->take(nullptr, size) : nullptr;
    }
    static void* calloc(pxdoc_t*, size_t size, const char*) {
        void* p = s_current ? s_current->take(nullptr, size) : nullptr;
        if (p)
            std::memset(p, 0, size);
        return p;
    }
    static void* reallocate(pxdoc_t*, void* old, size_t size, const char*) {
        return s_current ? s_current->take(old, size) : nullptr;
    }
    static void release(pxdoc_t*, void* p) {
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
        const size_t before = old ? m_blocks.value(old) : 0;
        if (m_bytes - before + size > Limit)
            return nullptr;
        m_blocks.remove(old);
        void* p = std::realloc(old, size);
        if (!p) {
            if (old)
                m_blocks.insert(old, before);
            return nullptr;
        }
        m_blocks.insert(p, size);
        m_bytes = m_bytes - before + size;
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
    const qsizetype fieldsAt = version >= 5 ? 0x78 : 0x58;
    if (fields < 1 || fields > MaxFields || fieldsAt + 2 * qsizetype(fields) > headerSize)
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
    case pxfAlpha: {
        char* value = nullptr;
        if (PX_get_data_alpha(doc, data, field.px_flen, &value) <= 0 || !value)
            return {};
        const QString t =
            QString(decode(QByteArray(value, qsizetype(qstrnlen(value, uint(field.px_flen)))))).trimmed();
        doc->free(doc, value);
        return t;
    }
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
        doc->free(doc, value);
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
    if (head.px_encryption != 0) {
        failed(error, damaged(fileName, text("verschlüsselt")));
        return std::nullopt;
    }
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
