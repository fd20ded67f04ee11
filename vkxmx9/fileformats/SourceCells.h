#pragma once

#include "MarkupScan.h"
#include "ZipParts.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QXmlStreamReader>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What the address sources share: the texts of their refusals, the forms the import's value checks read, the
// collecting of cells, the unpacking of zipped parts and the measuring of XML within the limits of
// AddressSources.h.
namespace SourceCells {

using Records = QList<QStringList>;

// A refusal's text (translated) in *error; false.
bool failed(QString* error, const QString& why);
QString notThisKind(const QString& fileName);
QString damaged(const QString& fileName, const QString& detail);
QString tooManyCells(const QString& fileName);
QString tooLarge(const QString& fileName);
// A part unpacks to more than MaxUnpackedBytes beyond what its cells need (AddressSources::MarkupPerCell).
QString tooLargeForCells(const QString& fileName);
// A construct of markup longer than AddressSources::MaxConstruct characters.
QString tooLongConstruct(const QString& fileName);
// The file has no table (table empty) or none of that name.
QString noTable(const QString& fileName, const QString& table);
QString tooDeep(const QString& fileName);

// Numbers with a decimal comma, dates "dd.MM.yyyy" (with " HH:mm:ss" when the time is not midnight),
// Booleans "Wahr (True)" / "Falsch (False)".
// Whole numbers up to 2^53 without an exponent; other numbers as the shortest text that reads back exactly.
QString germanNumber(double v);
// A spreadsheet's day number (1900 date system: days since 30 December 1899, one less before 1 March 1900,
// the fraction the time of day) as a date (with its time when not midnight) or, with timeOfDay or below one
// day, as a time "HH:mm:ss". Rounded to the millisecond, then cut to the whole second. A number the calendar
// cannot show (negative, the 29 February 1900 those programs count, after 9999) stays a number.
QString serialText(double serial, bool timeOfDay);
QString dateText(const QDate& day, const QTime& time = {});
QString booleanText(bool v);

// Cells by row and column within the cell limit. A row holds cells up to its last value: the empty cells
// before a value (padding, spanned and repeated cells) are made and counted, those after it not; a column
// beyond the ones a specification can name is dropped. Rows without any value are left out, as empty lines of
// a text file are.
//
// The texts are kept one after the other in one buffer, each cell as its place in it, so that a large sound
// file fits the reader's memory; the records are made only when asked for. Rows usually come in order; a row
// set after a later one makes the collector keep the widths of all rows by number from then on.
//
// With a row limit (the first rows of a preview) a value for a row after that many rows with values is not
// taken: set() says false and enough() true, and the reading ends as a success with the rows held.
//
// What a small file can make here is bounded by what the program takes of a record (SourceProcess): a cell
// keeps at most one character more than a field holds (so it is still refused as too long), and once a row is
// left that cannot pass (a cell longer than a field holds, or more text than a record), no further value is
// taken: set() says false and enough() true, as with the row limit, and the reading ends with that row last,
// whose refusal is then certain. A file that returns to earlier rows after it is refused at that row as well.
class Collector {
public:
    explicit Collector(qint64 maxRows = -1) : m_maxRows(maxRows) {}

    // False, with nothing made, when the value and the empty cells before it in its row would pass the limit,
    // or when its row is one past the row limit (then enough() is true).
    bool set(qint64 row, qint64 column, const QString& value);
    // Whether that many more cells stay within the limit.
    bool fits(qint64 cells) const;
    // Whether a value was refused because the rows of the row limit are complete or a row left before it
    // cannot pass.
    bool enough() const { return m_enough; }
    // How many more rows with values are wanted (the row limit's rest; unbounded without a limit).
    qint64 rowsWanted() const;
    // The number of rows records() gives.
    qint64 size() const;
    // The cells made so far, the empty ones before a value and the repetitions included.
    qint64 cells() const { return m_cells; }
    // Each row in order, made one at a time (the first of the row limit only).
    void forEach(const std::function<void(QStringList&)>& each) const;
    // The rows in order (the first of the row limit only).
    Records records() const;

private:
    struct Cell {
        qint64 row;
        qint64 offset; // in m_text
        qint32 column;
        qint32 length;
    };
    QString m_text;
    std::vector<Cell> m_entries;
    // The row set last and, for it, the cell of each column (an index into m_entries), so that a value set
    // again replaces the one before.
    qint64 m_lastRow = -1;
    qint64 m_lastWidth = 0;
    std::vector<qint32> m_lastColumns;
    // Of the values set in that row since it became the last one: their characters kept, and how many of them
    // are longer than a field holds.
    qint64 m_lastCharacters = 0;
    qint64 m_lastTooLong = 0;
    // Widths of all rows, kept once a row came out of order.
    std::optional<std::map<qint64, qint64>> m_widths;
    qint64 m_rows = 0;
    qint64 m_cells = 0;
    qint64 m_maxRows = -1;
    bool m_enough = false;
};

// The records a source gives: records made by the reading itself in front (the names record of some kinds),
// then the rows of a collector, made one at a time only when they are sent on.
class Rows {
public:
    Rows() = default;
    Rows(Records records) : m_head(std::move(records)) {}
    Rows(Collector cells) : m_cells(std::move(cells)) {}

    qint64 size() const { return m_head.size() + (m_cells ? m_cells->size() : 0); }
    void forEach(const std::function<void(QStringList&)>& each) const;
    Records records() const;
    void prepend(const QStringList& record) { m_head.prepend(record); }

private:
    Records m_head;
    std::optional<Collector> m_cells;
};

// The parts of a zipped spreadsheet whose names are wanted, unpacked up to AddressSources::MaxUnpackedBytes
// all together (found by the archive's central directory, else by its local headers); empty with the refusal
// in *error when the file is no zip, is damaged or unpacks to more.
std::optional<QHash<QString, QByteArray>> zipParts(const QByteArray& bytes, const QString& fileName,
                                                   const std::function<bool(const QString&)>& wanted,
                                                   QString* error);
// A part of a zipped source read as XML while it is unpacked, a piece at a time: each piece is measured
// (MarkupScan::XmlScan) before the parser sees it, and the unpacking is bounded by the cells made so far
// (AddressSources::MarkupPerCell), never by the part's size alone.
class XmlPart {
public:
    XmlPart();
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // Finds the part; ZipParts::PartError::None when found. Otherwise *error holds the refusal, except for a
    // missing part (ZipParts::PartError::Missing), which the caller judges.
    ZipParts::PartError open(const QByteArray& bytes, const QString& fileName, const QString& name,
                             QString* error, ZipParts::Index index = ZipParts::Index::OrLocalHeaders);
    // The parser's next token, unpacking more as it needs; Invalid once the reading failed or the document
    // is damaged (failed() says which), EndDocument at its end.
    QXmlStreamReader::TokenType next();
    // The parser, standing on the token next() gave.
    QXmlStreamReader& reader() { return *m_x; }
    // Whether the reading went on to its end or could go on (a refusal or a damaged document not).
    bool ok() const;
    // Why it could not: a limit passed or the document's damage, naming the file.
    QString error() const;
    // The cells made so far of this part, which let it unpack MarkupPerCell bytes more each.
    void made(qint64 cells) { m_cells = cells; }
    // The text of the element just started and of all elements in it, read without recursion; the parser
    // stands on the element's end afterwards.
    QString elementText();
    // Passes over the element just started; the parser stands on its end.
    void skipElement();

private:
    bool refill();

    std::unique_ptr<QXmlStreamReader> m_x;
    std::unique_ptr<ZipParts::PartStream> m_part;
    QStringDecoder m_decoder;
    MarkupScan::XmlScan m_scan;
    QString m_fileName;
    QString m_refusal;
    QString m_highSurrogate;
    qint64 m_cells = 0;
    bool m_started = false;
    bool m_ended = false;
};

// An XML document or part as text for the XML reader, refused before it is parsed when its encoding is
// unknown or its markup passes the limits (nesting, attributes of one element, namespaces in force).
std::optional<QString> checkedXml(const QByteArray& bytes, const QString& fileName, QString* error);
// The refusal of markup whose measures pass the limits, with maxAttributes on one element.
std::optional<QString> markupRefusal(const MarkupScan::Counts& c, const QString& fileName, int maxAttributes);

} // namespace SourceCells
