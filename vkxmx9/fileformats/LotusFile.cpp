#include "LotusFile.h"

#include "AddressSources.h"
#include "SourceCells.h"

#include <libwps/libwps.h>
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace SourceCells;
using librevenge::RVNGPropertyList;
using librevenge::RVNGString;

// The numbers of the cells of a worksheet of the DOS versions (Lotus 1-2-3 0x0404 to 0x0406, Quattro Pro
// 0x5120 and 0x5121) by row and column: whole-number, number and formula records, which hold format, column,
// row and then the value. libwps gives a date cell's day without its time and rounds a time to the next
// second (23:59:59.5 as 24:00:00); the value itself is read here.
class DosNumbers {
public:
    explicit DosNumbers(const QByteArray& bytes) {
        const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
        const qsizetype size = bytes.size();
        if (size < 6 || qFromLittleEndian<quint16>(b) != 0 || qFromLittleEndian<quint16>(b + 2) < 2)
            return;
        const quint16 version = qFromLittleEndian<quint16>(b + 4);
        if (!((version >= 0x0404 && version <= 0x0406) || version == 0x5120 || version == 0x5121))
            return;
        for (qsizetype at = 0; at + 4 <= size;) {
            const quint16 type = qFromLittleEndian<quint16>(b + at);
            const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
            const uchar* r = b + at + 4;
            if (at + 4 + length > size || (type == 1 && length == 0))
                break;
            if (type == 0x0D && length >= 7)
                add(r, double(qFromLittleEndian<qint16>(r + 5)));
            else if ((type == 0x0E && length >= 13) || (type == 0x10 && length >= 13))
                add(r, qFromLittleEndian<double>(r + 5));
            at += 4 + length;
        }
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // The value of the cell last written there.
    std::optional<double> at(qint64 row, qint64 column) const {
        const quint64 key = quint64(row) << 16 | quint64(column);
        const auto after = std::upper_bound(m_cells.cbegin(), m_cells.cend(), key,
                                            [](quint64 k, const auto& c) { return k < c.first; });
        if (row < 0 || column < 0 || after == m_cells.cbegin() || (after - 1)->first != key)
            return std::nullopt;
        return (after - 1)->second;
    }

private:
    void add(const uchar* r, double v) {
        if (std::isfinite(v))
            m_cells.emplace_back(
                quint64(qFromLittleEndian<quint16>(r + 3)) << 16 | qFromLittleEndian<quint16>(r + 1), v);
    }
    std::vector<std::pair<quint64, double>> m_cells;
};

// The cells of the first sheet as libwps reports them. A cell's value comes with its properties (a number,
// a date's parts); its shown text comes as paragraphs of text inside the cell.
class CellCollector final : public librevenge::RVNGSpreadsheetInterface {
public:
    Collector cells;
    bool tooMany = false;
    std::optional<DosNumbers> numbers; // the values of a DOS version's cells

    void openSheet(const RVNGPropertyList&) override {
        ++m_sheets;
        m_row = -1;
    }
    void openSheetRow(const RVNGPropertyList& p) override {
        if (m_sheets != 1)
            return;
        m_row = p["librevenge:row"] ? p["librevenge:row"]->getInt() : m_row + 1;
        m_column = 0;
        // Repeated empty rows only move the position on.
        const int repeat = p["table:number-rows-repeated"] ? p["table:number-rows-repeated"]->getInt() : 1;
        m_rowRepeat = std::max(1, repeat);
    }
    void closeSheetRow() override {
        if (m_sheets == 1 && m_rowRepeat > 1) {
            m_row += m_rowRepeat - 1;
            m_rowRepeat = 1;
        }
    }
    void openSheetCell(const RVNGPropertyList& p) override {
        if (m_sheets != 1)
            return;
        m_inCell = true;
        m_text.clear();
        m_value.clear();
        if (p["librevenge:column"])
            m_column = p["librevenge:column"]->getInt();
        if (p["librevenge:row"])
            m_row = p["librevenge:row"]->getInt();
        m_repeat = p["table:number-columns-repeated"]
                       ? std::max(1, p["table:number-columns-repeated"]->getInt())
                       : 1;
        const QString type = p["librevenge:value-type"]
                                 ? QString::fromUtf8(p["librevenge:value-type"]->getStr().cstr())
                                 : QString();
        // A time of day, or a day with its time. libwps rounds the second up; a time it rounds to 24:00:00 is
        // the last second of the day, as the other readers cut.
        const auto time = [&p] {
            const int h = p["librevenge:hours"] ? p["librevenge:hours"]->getInt() : 0;
            const QTime t(h, p["librevenge:minutes"] ? p["librevenge:minutes"]->getInt() : 0,
                          p["librevenge:seconds"] ? int(p["librevenge:seconds"]->getDouble()) : 0);
            return h >= 24 ? QTime(23, 59, 59) : t;
        };
        const bool day = p["librevenge:year"] && p["librevenge:month"] && p["librevenge:day"];
        const std::optional<double> number =
            numbers && (day || type == u"time") ? numbers->at(m_row, m_column) : std::nullopt;
        if (number) {
            m_value = serialText(*number, type == u"time");
        } else if (day) {
            const QDate d(p["librevenge:year"]->getInt(), p["librevenge:month"]->getInt(),
                          p["librevenge:day"]->getInt());
            const QTime t = time();
            if (d.isValid())
                m_value = dateText(d, t.isValid() ? t : QTime());
        } else if (type == u"time" && p["librevenge:hours"]) {
            const QTime t = time();
            if (t.isValid())
                m_value = t.toString(QStringLiteral("HH:mm:ss"));
        } else if ((type == u"float" || type == u"double" || type == u"percentage" || type == u"currency" ||
                    type == u"number") &&
                   p["librevenge:value"]) {
            // The DOS versions' number as the file holds it (libwps loses the sign of a negative zero).
            const std::optional<double> held = numbers ? numbers->at(m_row, m_column) : std::nullopt;
            const double v = held ? *held : p["librevenge:value"]->getDouble();
            if (std::isfinite(v))
                m_value = germanNumber(v);
        } else if (type == u"boolean" && p["librevenge:value"]) {
            m_value = booleanText(p["librevenge:value"]->getDouble() != 0.0);
        }
    }
    void closeSheetCell() override {
        if (m_sheets != 1 || !m_inCell)
            return;
        m_inCell = false;
        // A label as the file holds it, its spaces at either end included.
        const QString value = m_value.isEmpty() ? m_text : m_value;
        // A repeated cell holds its value once per column it spans; an empty run only moves the position on
        // (its cells are made, and counted, when a value follows in the row).
        // Repetitions beyond the columns a specification can name are dropped without being walked through.
        const qint64 times =
            value.isEmpty() ? 1 : std::min<qint64>(m_repeat, qint64(AddressSources::MaxColumns) - m_column);
        for (qint64 k = 0; k < times && !tooMany && !cells.enough(); ++k)
            tooMany = !cells.set(m_row, m_column + k, value) && !cells.enough();
        m_column += m_repeat;
    }
    void openParagraph(const RVNGPropertyList&) override {
        if (m_inCell && !m_text.isEmpty())
            append(QStringLiteral("\n"));
    }
    void insertText(const RVNGString& text) override {
        if (m_inCell)
            append(QString::fromUtf8(text.cstr()));
    }
    void insertSpace() override {
        if (m_inCell)
            append(QStringLiteral(" "));
    }
    void insertTab() override {
        if (m_inCell)
            append(QStringLiteral("\t"));
    }
    void insertLineBreak() override {
        if (m_inCell)
            append(QStringLiteral("\n"));
    }

    void setDocumentMetaData(const RVNGPropertyList&) override {}
    void startDocument(const RVNGPropertyList&) override {}
    void endDocument() override {}
    void definePageStyle(const RVNGPropertyList&) override {}
    void defineEmbeddedFont(const RVNGPropertyList&) override {}
    void openPageSpan(const RVNGPropertyList&) override {}
    void closePageSpan() override {}
    void openHeader(const RVNGPropertyList&) override {}
    void closeHeader() override {}
    void openFooter(const RVNGPropertyList&) override {}
    void closeFooter() override {}
    void defineSheetNumberingStyle(const RVNGPropertyList&) override {}
    void closeSheet() override {}
    void defineChartStyle(const RVNGPropertyList&) override {}
    void openChart(const RVNGPropertyList&) override {}
    void closeChart() override {}
    void openChartTextObject(const RVNGPropertyList&) override {}
    void closeChartTextObject() override {}
    void openChartPlotArea(const RVNGPropertyList&) override {}
    void closeChartPlotArea() override {}
    void insertChartAxis(const RVNGPropertyList&) override {}
    void openChartSerie(const RVNGPropertyList&) override {}
    void closeChartSerie() override {}
    void defineParagraphStyle(const RVNGPropertyList&) override {}
    void closeParagraph() override {}
    void defineCharacterStyle(const RVNGPropertyList&) override {}
    void openSpan(const RVNGPropertyList&) override {}
    void closeSpan() override {}
    void openLink(const RVNGPropertyList&) override {}
    void closeLink() override {}
    void defineSectionStyle(const RVNGPropertyList&) override {}
    void openSection(const RVNGPropertyList&) override {}
    void closeSection() override {}
    void insertField(const RVNGPropertyList&) override {}
    void openOrderedListLevel(const RVNGPropertyList&) override {}
    void openUnorderedListLevel(const RVNGPropertyList&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    void openListElement(const RVNGPropertyList&) override {}
    void closeListElement() override {}
    void openFootnote(const RVNGPropertyList&) override {}
    void closeFootnote() override {}
    void openComment(const RVNGPropertyList&) override {}
    void closeComment() override {}
    void openFrame(const RVNGPropertyList&) override {}
    void closeFrame() override {}
    void insertBinaryObject(const RVNGPropertyList&) override {}
    void openTextBox(const RVNGPropertyList&) override {}
    void closeTextBox() override {}
    void openTable(const RVNGPropertyList&) override {}
    void openTableRow(const RVNGPropertyList&) override {}
    void closeTableRow() override {}
    void openTableCell(const RVNGPropertyList&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const RVNGPropertyList&) override {}
    void closeTable() override {}
    void openGroup(const RVNGPropertyList&) override {}
    void closeGroup() override {}
    void defineGraphicStyle(const RVNGPropertyList&) override {}
    void drawRectangle(const RVNGPropertyList&) override {}
    void drawEllipse(const RVNGPropertyList&) override {}
    void drawPolygon(const RVNGPropertyList&) override {}
    void drawPolyline(const RVNGPropertyList&) override {}
    void drawPath(const RVNGPropertyList&) override {}
    void drawConnector(const RVNGPropertyList&) override {}
    void insertEquation(const RVNGPropertyList&) override {}

private:
    // A cell's text stops at the longest text a record of the address table can take in any field.
    void append(const QString& text) {
        if (m_text.size() + text.size() <= MaxCellChars)
            m_text += text;
    }
    static constexpr qsizetype MaxCellChars = 64 * 1024;

    int m_sheets = 0;
    qint64 m_row = -1;
    int m_rowRepeat = 1;
    qint64 m_column = 0;
    int m_repeat = 1;
    bool m_inCell = false;
    QString m_text;
    QString m_value;
};

// libwps keeps some 600 bytes for each cell of the file before the first reaches the collector here, and the
// collector keeps its own (a million number cells took some 650 MiB): the cells a file may hold are bounded
// below the general limit so that the library and the collector together stay within the memory a reader has
// (about 1 GiB). Every record but a handful in a worksheet is a cell, so the records are counted.
constexpr qint64 MaxLibraryCells = 1'100'000;
// The byte code of a formula is at most 2048 bytes in the DOS versions' files; the library's check of a
// formula grows with the square of its length.
constexpr quint16 MaxFormulaBytes = 2048;
// The library's work on a formula grows with the square of its length whatever the formula's shape, and a
// formula of nested parentheses (or NOTs) is the costliest shape: measured on a loaded machine, one of 30
// bytes took 1.2 ms, of 200 bytes 20 ms, of 400 bytes 108 ms, of 2 030 bytes 2.4 s - about 1 µs per square
// byte throughout, while sound formulas of the same lengths cost a tenth of that and less (20 000 cell sums
// of 30 bytes: 1.9 s in all). The squares of a file's formula lengths are therefore summed, and the sum is
// bounded so that the costliest shape stays within some 8 s: room for 9 000 formulas of 30 bytes, 2 000 of
// 64 bytes or two of the longest, where 25 of the longest had kept the library busy past a minute.
constexpr qint64 MaxFormulaWork = qint64(1) << 23;

enum class Scan { Complete, Incomplete, TooManyCells, FormulaTooLong, TooMuchFormulaWork };

// The files of the DOS and early Windows versions are a sequence of records (type and length, 16 bits each),
// the last of them the end record (type 1, no data). libwps reads a file cut short without a word, so a file
// whose records do not reach an end record is refused here, as is one of more records than the cells a
// reader may make, one with a formula longer than the DOS versions write or one whose formulas together
// would keep the library busy for long (in the versions whose first record names the version); the later
// versions' OLE compound files are checked by libwps itself.
Scan scanRecords(const QByteArray& bytes) {
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (bytes.startsWith(compoundFile))
        return Scan::Complete;
    const auto u16 = [&](qsizetype i) {
        return quint16(quint8(bytes[i]) | (quint16(quint8(bytes[i + 1])) << 8));
    };
    // A worksheet begins with its version record (type 0); only such a file is counted and measured.
    const bool worksheet = bytes.size() >= 6 && u16(0) == 0 && u16(2) >= 2;
    const quint16 version = worksheet ? u16(4) : 0;
    // Lotus 1-2-3 (0x0404 to 0x0406) and Quattro Pro for DOS (0x5120, 0x5121): a formula record (0x10) holds
    // the format, column and row, the value (8 bytes), the code's length and the code (in Quattro's files
    // followed by a few bytes more).
    const bool dos = (version >= 0x0404 && version <= 0x0406) || version == 0x5120 || version == 0x5121;
    // Lotus 1-2-3 from release 3 on (0x1000 and up, a version record of 26 bytes; Quattro Pro for Windows
    // writes a shorter one and is left to the library): a formula record (0x19) holds row, sheet and column
    // (4 bytes) and the value (10 bytes), the code filling the rest of the record; the later releases'
    // formula record (0x28) holds an 8-byte value instead. The code's length is the record's, less that head.
    const bool sheets = version >= 0x1000 && version <= 0x10ff && u16(2) == 26;
    constexpr quint16 FormulaRecord = 0x10;
    constexpr qsizetype CodeLengthAt = 13;
    qint64 records = 0;
    qint64 work = 0;
    const auto formula = [&](qint64 length) {
        work += length * length;
        return length > MaxFormulaBytes ? Scan::FormulaTooLong
               : work > MaxFormulaWork  ? Scan::TooMuchFormulaWork
                                        : Scan::Complete;
    };
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const quint16 type = u16(at);
        const quint16 length = u16(at + 2);
        if (type == 1 && length == 0)
            return Scan::Complete;
        if (++records > MaxLibraryCells && worksheet)
            return Scan::TooManyCells;
        Scan code = Scan::Complete;
        if (dos && type == FormulaRecord) {
            if (length > CodeLengthAt + 2 + MaxFormulaBytes + 16)
                return Scan::FormulaTooLong;
            if (length >= CodeLengthAt + 2 && at + 4 + CodeLengthAt + 2 <= bytes.size())
                code = formula(u16(at + 4 + CodeLengthAt));
        } else if (sheets && (type == 0x19 || type == 0x28)) {
            code = formula(std::max<qint64>(0, qint64(length) - (type == 0x19 ? 14 : 12)));
        }
        if (code != Scan::Complete)
            return code;
        at += 4 + length;
    }
    return Scan::Incomplete;
}

} // namespace

namespace LotusFile {

std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, QString* error) {
    librevenge::RVNGStringStream input(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       unsigned(bytes.size()));
    // The records are counted and the formulas measured before the library's format check, which reads them
    // all; a file that does not begin as a worksheet is left to that check.
    const Scan records = scanRecords(bytes);
    if (records == Scan::TooManyCells) {
        failed(error, QCoreApplication::translate("AddressImport", "%1 hat mehr als %2 Zellen.")
                          .arg(fileName)
                          .arg(MaxLibraryCells));
        return std::nullopt;
    }
    if (records == Scan::TooMuchFormulaWork) {
        failed(error,
               QCoreApplication::translate(
                   "AddressImport",
                   "%1 enthält zu viele oder zu lange Formeln, um in vertretbarer Zeit gelesen zu werden.")
                   .arg(fileName));
        return std::nullopt;
    }
    if (records == Scan::FormulaTooLong) {
        failed(error, damaged(fileName, QCoreApplication::translate("AddressImport",
                                                                    "Eine Formel ist länger als %1 Bytes.")
                                            .arg(MaxFormulaBytes)));
        return std::nullopt;
    }
    libwps::WPSKind kind = libwps::WPS_TEXT;
    libwps::WPSCreator creator = libwps::WPS_MSWORKS;
    bool needsEncoding = false;
    if (bytes.isEmpty() ||
        libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needsEncoding) !=
            libwps::WPS_CONFIDENCE_EXCELLENT ||
        kind != libwps::WPS_SPREADSHEET) {
        failed(error, notThisKind(fileName));
        return std::nullopt;
    }
    if (records == Scan::Incomplete) {
        failed(error, damaged(fileName, QCoreApplication::translate("AddressImport", "unvollständig")));
        return std::nullopt;
    }
    input.seek(0, librevenge::RVNG_SEEK_SET);
    CellCollector collector;
    collector.numbers.emplace(bytes);
    // DOS files do not say their code page; German ones were written in code page 850.
    const libwps::WPSResult result =
        libwps::WPSDocument::parse(&input, &collector, "", needsEncoding ? "CP850" : "");
    if (collector.tooMany) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    if (result != libwps::WPS_OK) {
        failed(error, damaged(fileName, result == libwps::WPS_ENCRYPTION_ERROR
                                            ? QCoreApplication::translate("AddressImport", "verschlüsselt")
                                            : QCoreApplication::translate("AddressImport", "nicht lesbar")));
        return std::nullopt;
    }
    return collector.cells.records();
}

} // namespace LotusFile
