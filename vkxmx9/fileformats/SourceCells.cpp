/*
 * Shared by the address-source readers: refusal texts that name the file, and the text forms of
 * numbers, spreadsheet day numbers, dates and Booleans. Collector keeps cells as offsets into one
 * text buffer under the cell and row limits, and Rows puts ready records before a collector's
 * rows. zipParts and checkedXml unpack and measure whole parts. XmlPart instead pulls 64 KiB
 * pieces from a ZipParts::PartStream only when the QXmlStreamReader runs out of data, decoding and
 * measuring each piece before the parser gets it. After the first refusal it reads no further.
 */
#include "SourceCells.h"

#include "AddressSources.h"
#include "SourceProcess.h"
#include "ZipParts.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace SourceCells {

namespace {
QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}
} // namespace

// Always false, so a reader can return failed(error, ...) directly; error may be null.
bool failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

QString notThisKind(const QString& fileName) {
    return text("%1 ist keine Tabelle dieses Formats.").arg(fileName);
}

QString damaged(const QString& fileName, const QString& detail) {
    return text("%1 ist beschädigt: %2").arg(fileName, detail);
}

QString tooManyCells(const QString& fileName) {
    return text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(AddressSources::MaxCells);
}

QString tooLarge(const QString& fileName) {
    // Shifting by 20 gives the byte limit in whole megabytes, rounded down, for the message.
    return text("%1 ist zu groß: entpackt mehr als %2 MB.")
        .arg(fileName)
        .arg(AddressSources::MaxUnpackedBytes >> 20);
}

QString tooLargeForCells(const QString& fileName) {
    return text("%1 ist zu groß: entpackt mehr als %2 MB und mehr als %3 KB je Zelle, die es ergibt.")
        .arg(fileName)
        .arg(AddressSources::MaxUnpackedBytes >> 20)
        .arg(AddressSources::MarkupPerCell >> 10);
}

QString tooLongConstruct(const QString& fileName) {
    return text("%1 enthält einen Text oder ein Element von mehr als %2 Zeichen am Stück.")
        .arg(fileName)
        .arg(AddressSources::MaxConstruct);
}

QString noTable(const QString& fileName, const QString& table) {
    return table.isEmpty() ? text("%1 enthält keine Tabelle.").arg(fileName)
                           : text("%1 enthält keine Tabelle \"%2\".").arg(fileName, table);
}

QString tooDeep(const QString& fileName) {
    return text("%1 ist zu tief verschachtelt: mehr als %2 Ebenen.")
        .arg(fileName)
        .arg(AddressSources::MaxDepth);
}

QString germanNumber(double v) {
    // A whole number as its digits, as far as a double holds every whole number exactly: the import's check
    // of whole numbers reads no exponent. A negative zero keeps its sign.
    constexpr double Exact = 9007199254740992.0; // 2^53
    // 3.0 gives "3"; 1e20 is whole but beyond 2^53, so it goes on to to_chars.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) <= Exact)
        return v == 0 && std::signbit(v) ? QStringLiteral("-0") : QString::number(qint64(v));
    // Any other number as the shortest text that reads back as the very same double (up to 17 digits).
    char digits[32];
    // to_chars without a format gives the shortest form that reads back exactly and may use an
    // exponent (1e20 gives "1e+20"). Only the decimal point is then changed: 0.5 gives "0,5".
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, v);
    return QString::fromLatin1(digits, written.ptr - digits).replace(u'.', u',');
}

QString serialText(double serial, bool timeOfDay) {
    // Beyond 31.12.9999 (day 2958465) no date; the milliseconds stay exact in a double far beyond.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return germanNumber(serial);
    constexpr qint64 Day = 86400000;
    // Rounded to the millisecond first: serial 0.5 gives 43200000 ms, that is day 0 and 12:00:00,
    // shown as a time alone.
    const qint64 ms = std::llround(serial * double(Day));
    const qint64 days = ms / Day;
    // Whole seconds, cut: a time shows the second it is in, never the next one (23:59:59.5 stays 23:59:59).
    const QTime time = QTime(0, 0).addSecs(int((ms % Day) / 1000));
    // With timeOfDay, serial 2.25 still shows only "06:00:00"; below one day there is no date to
    // show.
    if (timeOfDay || days == 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    // Day 60 is the 29 February 1900 these programs count; before it, days are one more than the calendar's.
    if (days == 60)
        return germanNumber(serial);
    // Day 59 counts from 31.12.1899 and day 61 from 30.12.1899, so the two land on neighbouring
    // calendar days around the counted leap day.
    const QDate day = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    return dateText(day, time);
}

QString dateText(const QDate& day, const QTime& time) {
    const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
    // Midnight or an invalid time leaves the date alone; any other time follows after a space.
    return !time.isValid() || time == QTime(0, 0) ? d : d + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

QString booleanText(bool v) {
    return v ? QStringLiteral("Wahr (True)") : QStringLiteral("Falsch (False)");
}

bool Collector::set(qint64 row, qint64 column, const QString& value) {
    // Negative positions, columns past MaxColumns and empty values are passed over but reported as
    // taken, so the reading goes on; an empty value makes no cells.
    if (row < 0 || column < 0 || column >= AddressSources::MaxColumns || value.isEmpty())
        return true;
    // A character takes at least one byte in UTF-8: counted in characters, a row found too long is too long in
    // bytes.
    if (row != m_lastRow && (m_lastTooLong > 0 || m_lastCharacters > SourceProcess::MaxRecordBytes)) {
        m_enough = true;
        return false;
    }
    // Until now only the last row's width was known. On the first step back, every earlier row's
    // width is rebuilt from the entries as its highest column plus one.
    if (!m_widths && row < m_lastRow) {
        // Out of order: from now on the widths of all rows are kept by number.
        m_widths.emplace();
        for (const Cell& c : m_entries) {
            qint64& w = (*m_widths)[c.row];
            w = std::max<qint64>(w, c.column + 1);
        }
    }
    // Without the map, rows only grow, so a higher number is new; with it, a row is new when it
    // has no width yet.
    const bool newRow = m_widths ? !m_widths->contains(row) : row > m_lastRow;
    if (newRow && m_maxRows >= 0 && m_rows >= m_maxRows) {
        m_enough = true;
        return false;
    }
    const qint64 held = row == m_lastRow ? m_lastWidth : newRow ? 0 : m_widths->at(row);
    // A row of width 2 given a value in column 4 makes 3 cells (columns 2 to 4); a value in column
    // 1 makes none.
    const qint64 made = std::max<qint64>(0, column + 1 - held);
    if (!fits(made))
        return false;
    m_cells += made;
    if (newRow)
        ++m_rows;
    // m_lastColumns holds indices for the last row only, and m_lastWidth covers every column set
    // in it, so resetting up to that width clears them all. A row taken up again starts with no
    // indices: a value set again there is appended, and in forEach the later entry overwrites the
    // earlier.
    if (row != m_lastRow) {
        // Only the columns of the row before were set.
        if (m_lastColumns.empty())
            m_lastColumns.assign(size_t(AddressSources::MaxColumns), -1);
        else
            std::fill_n(m_lastColumns.begin(), m_lastWidth, -1);
        m_lastRow = row;
        m_lastWidth = held;
        m_lastCharacters = 0;
        m_lastTooLong = 0;
    }
    // At most one character past MaxCellBytes is kept: enough for the cell to be refused later as
    // too long, without storing all of a huge value.
    const qsizetype kept = std::min<qsizetype>(value.size(), SourceProcess::MaxCellBytes + 1);
    const Cell cell{row, m_text.size(), qint32(column), qint32(kept)};
    m_text += QStringView(value).first(kept);
    m_lastCharacters += kept;
    m_lastTooLong += kept > SourceProcess::MaxCellBytes ? 1 : 0;
    qint32& index = m_lastColumns[size_t(column)];
    if (index >= 0) {
        // The text it had stays unused in the buffer.
        const Cell& before = m_entries[size_t(index)];
        // The replaced value's share is taken off, so the counters hold only what the row will
        // give.
        m_lastCharacters -= before.length;
        m_lastTooLong -= before.length > SourceProcess::MaxCellBytes ? 1 : 0;
        m_entries[size_t(index)] = cell;
    } else {
        index = qint32(m_entries.size());
        m_entries.push_back(cell);
    }
    m_lastWidth = std::max(held, column + 1);
    if (m_widths)
        (*m_widths)[row] = m_lastWidth;
    return true;
}

bool Collector::fits(qint64 cells) const {
    return m_cells + cells <= AddressSources::MaxCells;
}

qint64 Collector::rowsWanted() const {
    return m_maxRows < 0 ? std::numeric_limits<qint64>::max() : std::max<qint64>(0, m_maxRows - m_rows);
}

qint64 Collector::size() const {
    return m_maxRows < 0 ? m_rows : std::min(m_rows, m_maxRows);
}

void Collector::forEach(const std::function<void(QStringList&)>& each) const {
    const auto before = [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Sorted by row and column; of cells set twice the later one wins.
    std::vector<Cell> sorted;
    const std::vector<Cell>* cells = &m_entries;
    // Cells usually arrive in order, so the copy and the stable sort are made only when needed.
    if (!std::is_sorted(m_entries.cbegin(), m_entries.cend(), before)) {
        sorted = m_entries;
        std::stable_sort(sorted.begin(), sorted.end(), before);
        cells = &sorted;
    }
    const qint64 wanted = size();
    qint64 made = 0;
    // A record is a run of neighbouring cells with the same row. Its list is as wide as its
    // highest column plus one, the gaps empty strings. The loop stops after size() records.
    for (size_t i = 0; i < cells->size() && made < wanted; ++made) {
        size_t end = i;
        qint32 width = 0;
        for (; end < cells->size() && (*cells)[end].row == (*cells)[i].row; ++end)
            width = std::max(width, (*cells)[end].column + 1);
        QStringList record(width);
        for (; i < end; ++i)
            record[(*cells)[i].column] = m_text.mid((*cells)[i].offset, (*cells)[i].length);
        each(record);
    }
}

Records Collector::records() const {
    Records out;
    out.reserve(size());
    // Each record is moved into the result, as it is made afresh for each call.
    forEach([&out](QStringList& record) { out << std::move(record); });
    return out;
}

void Rows::forEach(const std::function<void(QStringList&)>& each) const {
    // Taken by copy, so the callback may change the record without touching m_head.
    for (QStringList record : m_head)
        each(record);
    if (m_cells)
        m_cells->forEach(each);
}

Records Rows::records() const {
    Records out;
    out.reserve(size());
    forEach([&out](QStringList& record) { out << std::move(record); });
    return out;
}

namespace {
QString zipRefusal(ZipParts::PartError why, const QString& fileName, const QString& detail) {
    // TooLarge and Damaged have their own texts; any other error counts as a file of another kind.
    return why == ZipParts::PartError::TooLarge  ? tooLarge(fileName)
           : why == ZipParts::PartError::Damaged ? damaged(fileName, detail)
                                                 : notThisKind(fileName);
}
} // namespace

std::optional<QHash<QString, QByteArray>> zipParts(const QByteArray& bytes, const QString& fileName,
                                                   const std::function<bool(const QString&)>& wanted,
                                                   QString* error) {
    ZipParts::PartError why = ZipParts::PartError::None;
    QString detail;
    std::optional<QHash<QString, QByteArray>> parts =
        ZipParts::parts(bytes, wanted, AddressSources::MaxUnpackedBytes, &why, &detail, 10000,
                        ZipParts::Index::OrLocalHeaders);
    if (!parts)
        failed(error, zipRefusal(why, fileName, detail));
    return parts;
}

std::optional<QString> markupRefusal(const MarkupScan::Counts& c, const QString& fileName,
                                     int maxAttributes) {
    // The first limit passed, in this order, gives the refusal.
    if (c.depth > AddressSources::MaxDepth)
        return tooDeep(fileName);
    if (c.mostAttributes > maxAttributes)
        return text("%1 hat ein Element mit mehr als %2 Attributen.").arg(fileName).arg(maxAttributes);
    if (c.namespaces > AddressSources::MaxNamespaces)
        return text("%1 deklariert mehr als %2 Namensräume.")
            .arg(fileName)
            .arg(AddressSources::MaxNamespaces);
    return std::nullopt;
}

std::optional<QString> checkedXml(const QByteArray& bytes, const QString& fileName, QString* error) {
    std::optional<QString> document = MarkupScan::xmlText(bytes);
    // No text means the bytes do not decode in the encoding the document declares.
    if (!document) {
        failed(error, damaged(fileName, text("Der Text passt nicht zu seiner Zeichenkodierung.")));
        return std::nullopt;
    }
    if (const auto refusal = markupRefusal(MarkupScan::count(*document, MarkupScan::Syntax::Xml), fileName,
                                           AddressSources::MaxAttributes)) {
        failed(error, *refusal);
        return std::nullopt;
    }
    return document;
}

XmlPart::XmlPart() : m_x(std::make_unique<QXmlStreamReader>()) {}
XmlPart::~XmlPart() = default;

ZipParts::PartError XmlPart::open(const QByteArray& bytes, const QString& fileName, const QString& name,
                                  QString* error, ZipParts::Index index) {
    m_fileName = fileName;
    m_part = std::make_unique<ZipParts::PartStream>();
    QString detail;
    const ZipParts::PartError why = m_part->open(bytes, name, &detail, 10000, index);
    if (why != ZipParts::PartError::None && why != ZipParts::PartError::Missing)
        failed(error, zipRefusal(why, fileName, detail));
    // A missing part also ends the stream: refill() then returns false without touching the reset
    // m_part.
    if (why != ZipParts::PartError::None) {
        m_part.reset();
        m_ended = true;
    }
    return why;
}

bool XmlPart::refill() {
    // Once the part has ended or been refused, nothing more is read.
    if (m_ended || !m_refusal.isEmpty())
        return false;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    QString detail;
    const qint64 n = m_part->read(chunk.data(), chunk.size(), &detail);
    if (n < 0) {
        m_refusal = damaged(m_fileName, detail);
        return false;
    }
    if (n == 0) {
        m_ended = true;
        return false;
    }
    // The bound grows with the cells made: with m_cells 1000, the part may unpack MaxUnpackedBytes
    // plus 1000 times MarkupPerCell bytes before it is refused.
    if (m_part->unpacked() >
        AddressSources::MaxUnpackedBytes + AddressSources::MarkupPerCell * std::max<qint64>(0, m_cells)) {
        m_refusal = tooLargeForCells(m_fileName);
        return false;
    }
    chunk.truncate(n);
    if (!m_started) {
        // The encoding as the document's first bytes say; a piece of 64 KiB holds its declaration.
        m_decoder = MarkupScan::xmlDecoder(chunk);
        if (!m_decoder.isValid()) {
            m_refusal = damaged(m_fileName, text("Der Text passt nicht zu seiner Zeichenkodierung."));
            return false;
        }
    }
    // The decoder keeps its state between pieces, so a multi-byte sequence cut by a piece's end is
    // completed by the next one.
    QString piece = m_decoder.decode(chunk);
    if (m_decoder.hasError()) {
        m_refusal = damaged(m_fileName, text("Der Text passt nicht zu seiner Zeichenkodierung."));
        return false;
    }
    if (!m_started && piece.startsWith(QChar(0xFEFF)))
        piece.remove(0, 1); // a byte-order mark is no part of the document
    m_started = true;
    // A surrogate pair cut by the piece's end waits for its second half: the parser takes text as UTF-8.
    piece.prepend(m_highSurrogate);
    m_highSurrogate.clear();
    if (!piece.isEmpty() && piece.back().isHighSurrogate()) {
        m_highSurrogate = piece.back();
        piece.chop(1);
    }
    m_scan.feed(piece);
    // The scan counts across all pieces fed so far, so the limits apply to the document up to
    // here.
    if (const auto refusal = markupRefusal(m_scan.counts(), m_fileName, AddressSources::MaxAttributes)) {
        m_refusal = *refusal;
        return false;
    }
    if (m_scan.longest() > AddressSources::MaxConstruct) {
        m_refusal = tooLongConstruct(m_fileName);
        return false;
    }
    // Given as text, the parser takes no encoding of its own from the declaration.
    m_x->addData(piece);
    return true;
}

QXmlStreamReader::TokenType XmlPart::next() {
    for (;;) {
        if (!m_refusal.isEmpty())
            return QXmlStreamReader::Invalid;
        const QXmlStreamReader::TokenType t = m_x->readNext();
        // The parser reports a premature end when its data runs out. Only then is more unpacked
        // and the token read again; other errors, or a refill that gives nothing, come back as
        // Invalid.
        if (t == QXmlStreamReader::Invalid && m_x->error() == QXmlStreamReader::PrematureEndOfDocumentError &&
            refill())
            continue;
        return t;
    }
}

bool XmlPart::ok() const {
    return m_refusal.isEmpty() && !m_x->hasError();
}

QString XmlPart::error() const {
    if (!m_refusal.isEmpty())
        return m_refusal;
    return m_x->hasError() ? damaged(m_fileName, m_x->errorString()) : QString();
}

QString XmlPart::elementText() {
    QString out;
    // Depth starts at 1 because the element's start was already read; it reaches 0 at the
    // element's own end.
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            out += m_x->text();
            break;
        case QXmlStreamReader::Invalid:
        // Text gathered so far is returned; ok() and error() tell whether the reading failed.
        case QXmlStreamReader::EndDocument:
            return out;
        default:
            break;
        }
    }
    return out;
}

void XmlPart::skipElement() {
    // Same depth count as elementText, without gathering text.
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType t = next();
        if (t == QXmlStreamReader::StartElement)
            ++depth;
        else if (t == QXmlStreamReader::EndElement)
            --depth;
        else if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            return;
    }
}

} // namespace SourceCells
