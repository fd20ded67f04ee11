#include "AddressSources.h"

#include "AccessFile.h"
#include "BiffWorkbook.h"
#include "DbaseCodePage.h"
#include "ExportWriters.h"
#include "LegacyTableFile.h"
#include "LotusFile.h"
#include "MarkupScan.h"
#include "ParadoxFile.h"
#include "RegularFile.h"
#include "SourceCells.h"
#include "SourceProcess.h"
#include "SpssFile.h"
#include "WindowsText.h"
#include "WordFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtEndian>

#include <freexl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// How each format stores a cell's text, as its specification says (left), and how the readers below read it
// (right), so that a file the program wrote, saved again by the program users edit it with, comes back as it
// left:
//
// .ods   <text:s text:c="n"/> (without c: one)               n blanks
//        <text:tab/>, <text:line-break/>                     "\t", "\n"
//        <text:soft-page-break/> (a place, no character)     nothing
//        several <text:p> or <text:h> in a cell              joined by "\n"
//        office:string-value of a text cell                  the cell's text, in place of its paragraphs
//        <text:span>, <text:a>, fields in a paragraph        their text
//        office:annotation, text:note-body, text:ruby-text,  left out: no part of the paragraph's text
//        drawings (draw:*)
//        blanks, tabs, line feeds as characters, which       kept as written: the spreadsheet program
//        consumers collapse in running text                  keeps them in a cell, and the program's
//                                                            older files hold them so
//        number-columns-repeated, number-rows-repeated       repeated where they hold a value
// .xlsx  shared (<si>) and inline (<is>) strings of runs     the texts of all runs (<r><t>)
//        phonetic hints (<rPh>)                              left out
//        "_xHHHH_" for a code unit XML cannot hold,          that character; "_x005F_" as "_"
//        "_x005F_" for a "_" that would begin one
//        xml:space="preserve" on <t>                         every character of <t> kept, with or
//                                                            without it
// .docx  <w:t>: its blanks at either end count only where    dropped only where "preserve" is not in
//        xml:space="preserve" is in force                    force
//        <w:tab/>, <w:br/>, <w:cr/>, <w:br w:type="page"/>   "\t", "\n", "\n", "\f"
//        <w:noBreakHyphen/>, <w:softHyphen/>                 U+2011, U+00AD
//        several <w:p> in a cell                             joined by "\n"
//        <w:del>, <w:moveFrom>, <w:instrText>, mc:Fallback   left out (deleted or moved-away text, a
//                                                            field's code, a copy of alternate content)
// XML    character data is significant; line ends are        every character of a field's content;
//        normalised to "\n", "&#13;" stays; blanks in        only blanks between a field's child
//        attribute values become spaces                      elements are taken for indentation
// dBase  a text (C) field is padded with blanks at its end   blanks at its start kept, at its end
//                                                            dropped (not told from padding); a NUL
//                                                            ends it; numbers, dates, logicals trimmed
//        the code page: a ".cpg" beside the table names it,  decoded in that code page; a ".cpg" of
//        else the header's language driver (byte 29)         one unknown refuses the table
// HTML   blanks and line breaks collapse as shown            a cell's text simplified, as shown
//
// Every zipped part is read while it unpacks, never whole: see XmlPart in SourceCells.h.

namespace AddressSources {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

using namespace SourceCells;

// An attribute's value by its local name (without a namespace prefix); empty when absent.
QStringView attr(const QXmlStreamAttributes& attributes, const char* name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1StringView(name))
            return a.value();
    return {};
}

// "YYYY-MM-DD" (and an optional "THH:MM:SS" or " HH:MM:SS") in the import's German form.
QString isoDate(const QString& iso) {
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    if (!d.isValid())
        return iso;
    return dateText(d, QTime::fromString(iso.mid(11, 8), QStringLiteral("HH:mm:ss")));
}

// Column number of a cell reference such as "AB12" (0-based); -1 when it has none.
int columnOf(QStringView reference) {
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (column > MaxColumns)
            return MaxColumns;
    }
    return i == 0 ? -1 : column - 1;
}

int rowOf(QStringView reference) {
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    return ok ? row - 1 : -1;
}

// A text of the workbook's XML (ST_Xstring) as it reads: "_xHHHH_" stands for the character of that code
// unit (how the format writes characters XML cannot hold, such as control characters), "_x005F_" for a
// "_" that would otherwise begin such an escape.
QString xstring(const QString& text) {
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && hex(text[i + 2]) &&
            hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5]) && text[i + 6] == u'_') {
            out += QChar(char16_t(QStringView(text).sliced(i + 2, 4).toUInt(nullptr, 16)));
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The text of a string item (a shared string, or a cell's inline string), the parser standing on its start:
// the texts of its runs, without the phonetic hints.
QString xlsxStringItem(XmlPart& part) {
    QXmlStreamReader& x = part.reader();
    QString out;
    for (int depth = 1; depth > 0;) {
        const auto t = part.next();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            break;
        if (t == QXmlStreamReader::EndElement) {
            --depth;
        } else if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"t")
                out += xstring(part.elementText());
            else if (x.name() == u"rPh")
                part.skipElement(); // phonetic hints are no part of the text
            else
                ++depth;
        }
    }
    return out;
}

std::optional<Rows> readXlsx(const QByteArray& bytes, const QString& fileName, QString* error,
                             qint64 maxRecords) {
    // The small parts that name the first sheet's part (the workbook and its relations) and its styles; the
    // shared strings and the sheet are read as they are unpacked.
    const auto parts = zipParts(
        bytes, fileName,
        [](const QString& n) {
            return n == u"xl/workbook.xml" || n == u"xl/_rels/workbook.xml.rels" || n == u"xl/styles.xml";
        },
        error);
    if (!parts)
        return std::nullopt;
    // Every part is measured before it is parsed.
    QHash<QString, QString> documents;
    for (auto p = parts->cbegin(); p != parts->cend(); ++p) {
        std::optional<QString> document = checkedXml(p.value(), fileName, error);
        if (!document)
            return std::nullopt;
        documents.insert(p.key(), *document);
    }
    QString sheetId;
    for (QXmlStreamReader x(documents.value(QStringLiteral("xl/workbook.xml")));
         !x.atEnd() && sheetId.isEmpty();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet")
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == u"id")
                    sheetId = a.value().toString();
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    for (QXmlStreamReader x(documents.value(QStringLiteral("xl/_rels/workbook.xml.rels"))); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship" &&
            attr(x.attributes(), "Id") == sheetId) {
            const QString target = attr(x.attributes(), "Target").toString();
            sheetPart = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    XmlPart sheet;
    ZipParts::PartError why = sheet.open(bytes, fileName, sheetPart, error);
    if (why == ZipParts::PartError::Missing || !sheetPart.startsWith(u"xl/worksheets/sheet"))
        failed(error, notThisKind(fileName));
    if (why != ZipParts::PartError::None || !sheetPart.startsWith(u"xl/worksheets/sheet"))
        return std::nullopt;
    // Shared strings: each kept up to one character more than a field holds (which is then refused as too
    // long), as many as cells may be made.
    QStringList strings;
    {
        XmlPart shared;
        why = shared.open(bytes, fileName, QStringLiteral("xl/sharedStrings.xml"), error);
        if (why != ZipParts::PartError::None && why != ZipParts::PartError::Missing)
            return std::nullopt;
        QXmlStreamReader& x = shared.reader();
        for (auto t = why == ZipParts::PartError::None ? shared.next() : QXmlStreamReader::EndDocument;
             t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument; t = shared.next())
            if (t == QXmlStreamReader::StartElement && x.name() == u"si") {
                strings << xlsxStringItem(shared).left(SourceProcess::MaxCellBytes + 1);
                if (qint64(strings.size()) > MaxCells) {
                    failed(error, tooManyCells(fileName));
                    return std::nullopt;
                }
                shared.made(strings.size());
            }
        if (!shared.ok()) {
            failed(error, shared.error());
            return std::nullopt;
        }
    }
    // Styles whose number format shows a date: the built-in ones and custom formats with day or year codes.
    QList<bool> dateStyles;
    {
        QSet<int> dateFormats = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
        QXmlStreamReader x(documents.value(QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == u"numFmt") {
                QString code = attr(x.attributes(), "formatCode").toString().toLower();
                code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
                if (code.contains(u'd') || code.contains(u'y'))
                    dateFormats.insert(attr(x.attributes(), "numFmtId").toInt());
            } else if (t == QXmlStreamReader::StartElement && x.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
                inCellXfs = false;
            } else if (t == QXmlStreamReader::StartElement && x.name() == u"xf" && inCellXfs) {
                dateStyles << dateFormats.contains(attr(x.attributes(), "numFmtId").toInt());
            }
        }
    }
    Collector rows(maxRecords);
    QXmlStreamReader& x = sheet.reader();
    int row = -1;
    int nextColumn = 0;
    for (auto t = sheet.next();
         t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument && !rows.enough();
         t = sheet.next()) {
        if (t == QXmlStreamReader::StartElement && x.name() == u"row") {
            const int r = attr(x.attributes(), "r").toInt();
            row = r > 0 ? r - 1 : row + 1;
            nextColumn = 0;
        } else if (t == QXmlStreamReader::StartElement && x.name() == u"c") {
            const QXmlStreamAttributes a = x.attributes();
            const QString type = attr(a, "t").toString();
            const int style = attr(a, "s").toInt();
            int column = columnOf(attr(a, "r"));
            if (column < 0)
                column = nextColumn;
            if (const int r = rowOf(attr(a, "r")); r >= 0)
                row = r;
            nextColumn = column + 1;
            QString raw, inline_;
            for (int depth = 1; depth > 0;) {
                const auto c = sheet.next();
                if (c == QXmlStreamReader::Invalid || c == QXmlStreamReader::EndDocument)
                    break;
                if (c == QXmlStreamReader::EndElement)
                    --depth;
                else if (c == QXmlStreamReader::StartElement && x.name() == u"v")
                    raw = sheet.elementText();
                else if (c == QXmlStreamReader::StartElement && x.name() == u"is")
                    inline_ += xlsxStringItem(sheet);
                else if (c == QXmlStreamReader::StartElement)
                    sheet.skipElement(); // a formula, and what later versions add
            }
            if (!sheet.ok())
                break;
            QString value;
            if (type == u"s") {
                bool ok = false;
                const int i = raw.toInt(&ok);
                value = ok ? strings.value(i) : QString();
            } else if (type == u"inlineStr") {
                value = inline_;
            } else if (type == u"str" || type == u"e") {
                value = xstring(raw);
            } else if (type == u"b") {
                value = booleanText(raw == u"1");
            } else if (!raw.isEmpty()) {
                bool ok = false;
                const double v = raw.toDouble(&ok);
                value = !ok ? raw : dateStyles.value(style) ? serialText(v, false) : germanNumber(v);
            }
            if (row >= 0 && !rows.set(row, column, value) && !rows.enough()) {
                failed(error, tooManyCells(fileName));
                return std::nullopt;
            }
            sheet.made(rows.cells());
        }
    }
    if (!sheet.ok() && !rows.enough()) {
        failed(error, sheet.error());
        return std::nullopt;
    }
    return Rows(std::move(rows));
}

// The text of an OpenDocument table cell, the parser standing on the cell's start: its paragraphs joined by
// line breaks, each with its spans, links and fields as they read, and with what the format keeps in
// elements of their own: runs of blanks (<text:s text:c="n"/>), tabs, line breaks; a soft page break is a
// place, no character. Annotations, notes, ruby texts and drawings in a cell are no part of its text.
// Blanks, tabs and line feeds written as characters are kept as written, as the spreadsheet program users
// edit these files with keeps them in a cell (the format's rule of collapsing them is one for running text)
// and as the program's own files of earlier versions rely on. The text is kept up to one character more than
// a field holds, which is then refused as too long.
QString odsCellText(XmlPart& part) {
    static const QString Drawing = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
    constexpr qsizetype Room = SourceProcess::MaxCellBytes + 1;
    QXmlStreamReader& x = part.reader();
    QString out;
    int paragraphs = 0;
    int depth = 1;        // the cell's elements open
    int paragraphAt = -1; // the depth of the paragraph open, -1 outside one
    const auto add = [&](QStringView text) { out += text.first(std::min(text.size(), Room - out.size())); };
    while (depth > 0) {
        const QXmlStreamReader::TokenType t = part.next();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            break;
        if (t == QXmlStreamReader::EndElement) {
            if (--depth < paragraphAt)
                paragraphAt = -1;
            continue;
        }
        if (t == QXmlStreamReader::Characters) {
            if (paragraphAt > 0)
                add(x.text());
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QStringView n = x.name();
        if (n == u"annotation" || n == u"note-body" || n == u"ruby-text" || x.namespaceUri() == Drawing) {
            part.skipElement();
            continue;
        }
        ++depth;
        if (paragraphAt < 0) {
            if (n == u"p" || n == u"h") {
                paragraphAt = depth;
                if (paragraphs++ > 0)
                    add(u"\n");
            }
        } else if (n == u"s") {
            const qint64 c = std::max<qint64>(1, attr(x.attributes(), "c").toLongLong());
            out += QString(qsizetype(std::min<qint64>(c, Room - out.size())), u' ');
        } else if (n == u"tab") {
            add(u"\t");
        } else if (n == u"line-break") {
            add(u"\n");
        }
    }
    return out;
}

// A cell's office:string-value, kept up to one character more than a field holds; nothing where it has none.
std::optional<QString> stringValue(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"string-value")
            return a.value()
                .first(std::min<qsizetype>(a.value().size(), SourceProcess::MaxCellBytes + 1))
                .toString();
    return std::nullopt;
}

std::optional<Rows> readOds(const QByteArray& bytes, const QString& fileName, QString* error,
                            qint64 maxRecords) {
    XmlPart part;
    const ZipParts::PartError why = part.open(bytes, fileName, QStringLiteral("content.xml"), error);
    if (why == ZipParts::PartError::Missing)
        failed(error, notThisKind(fileName));
    if (why != ZipParts::PartError::None)
        return std::nullopt;
    QXmlStreamReader& x = part.reader();
    Collector rows(maxRecords);
    int row = 0;
    int tables = 0;
    // Repeated rows and cells are taken as often as they say only when they hold a value: an empty run
    // (most sheets end with one of thousands of rows) only moves the position on. A row with values is
    // counted with all its repetitions before one is made (those a preview wants only).
    for (auto t = part.next();
         t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument && !rows.enough();
         t = part.next()) {
        if (t == QXmlStreamReader::StartElement && x.name() == u"table") {
            if (++tables > 1)
                break; // the first sheet only
        } else if (t == QXmlStreamReader::StartElement && x.name() == u"table-row") {
            const int rowRepeat = std::max(1, attr(x.attributes(), "number-rows-repeated").toInt());
            QStringList cells;
            QList<int> repeats;
            int width = 0;    // the cells the row makes: up to the end of its last value
            int position = 0; // where the next cell of the row stands
            for (auto c = part.next(); c != QXmlStreamReader::Invalid && c != QXmlStreamReader::EndDocument &&
                                       !(c == QXmlStreamReader::EndElement && x.name() == u"table-row");
                 c = part.next()) {
                if (c != QXmlStreamReader::StartElement ||
                    (x.name() != u"table-cell" && x.name() != u"covered-table-cell")) {
                    if (c == QXmlStreamReader::StartElement)
                        part.skipElement(); // nothing of a row but its cells holds values
                    continue;
                }
                const QXmlStreamAttributes a = x.attributes();
                const QString type = attr(a, "value-type").toString();
                const int repeat = std::max(1, attr(a, "number-columns-repeated").toInt());
                // A text cell's exact text where the file gives it (the program writes it for texts with
                // tabs, which the spreadsheet program drops from paragraphs), else its paragraphs.
                const std::optional<QString> exact = type == u"string" ? stringValue(a) : std::nullopt;
                const QString shown = odsCellText(part);
                if (position >= MaxColumns)
                    continue; // beyond the columns a specification can name
                QString value = exact.value_or(shown);
                if (type == u"float" || type == u"percentage" || type == u"currency") {
                    bool ok = false;
                    const double v = attr(a, "value").toDouble(&ok);
                    if (ok)
                        value = germanNumber(v);
                } else if (type == u"date") {
                    value = isoDate(attr(a, "date-value").toString());
                } else if (type == u"boolean") {
                    value = booleanText(attr(a, "boolean-value") == u"true");
                }
                cells << value;
                repeats << repeat;
                position = int(std::min<qint64>(qint64(position) + repeat, MaxColumns));
                if (!value.isEmpty())
                    width = position;
            }
            if (!part.ok())
                break;
            const bool any = width > 0;
            const int times = any ? rowRepeat : 0;
            if (!rows.fits(std::min<qint64>(times, rows.rowsWanted()) * width)) {
                failed(error, tooManyCells(fileName));
                return std::nullopt;
            }
            for (int k = 0; k < times && !rows.enough(); ++k, ++row) {
                int column = 0;
                for (qsizetype c = 0; c < cells.size() && column < MaxColumns && !rows.enough(); ++c)
                    for (int n = 0; n < (cells[c].isEmpty() ? 1 : repeats[c]) && column < MaxColumns; ++n) {
                        if (!rows.set(row, column, cells[c])) {
                            if (rows.enough())
                                break;
                            failed(error, tooManyCells(fileName));
                            return std::nullopt;
                        }
                        column += cells[c].isEmpty() ? repeats[c] : 1;
                    }
            }
            part.made(rows.cells());
            if (!any)
                row += std::min(rowRepeat, 1 << 20);
            if (row > (1 << 28))
                break;
        }
    }
    if (!part.ok() && !rows.enough()) {
        failed(error, part.error());
        return std::nullopt;
    }
    return Rows(std::move(rows));
}

// The old Excel library takes the name length of the entries in a compound file's first directory sector as
// written and converts that many bytes from its sector buffer on the stack: a length beyond the 64 bytes an
// entry holds for its name makes it read past that buffer, up to 64 KiB, and crash. No sound file has such an
// entry, so the file is refused before the library sees it. A file that is no compound file, or whose
// directory sector the library cannot read, is left to the library's own refusal.
std::optional<QString> xlsDirectoryRefusal(const QByteArray& bytes, const QString& fileName) {
    constexpr qsizetype HeaderSize = 512;
    constexpr qsizetype EntrySize = 128;
    constexpr qsizetype NameSizeAt = 64;
    constexpr quint16 MaxNameBytes = 64;
    if (bytes.size() < HeaderSize || !bytes.startsWith("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"))
        return std::nullopt;
    const auto* header = reinterpret_cast<const uchar*>(bytes.constData());
    const quint16 sectorShift = qFromLittleEndian<quint16>(header + 30);
    if (sectorShift != 9 && sectorShift != 12)
        return std::nullopt;
    const quint32 sectorSize = 1u << sectorShift;
    // The library finds the sector in 32-bit arithmetic; it is looked for where the library looks.
    const qint64 where = quint32((qFromLittleEndian<quint32>(header + 48) + 1) * sectorSize);
    if (where > bytes.size() - qint64(sectorSize))
        return std::nullopt;
    for (qsizetype entry = 0; entry < qsizetype(sectorSize); entry += EntrySize) {
        const auto* nameSize = header + where + entry + NameSizeAt;
        if (qFromLittleEndian<quint16>(nameSize) > MaxNameBytes)
            return damaged(fileName,
                           text("Ein Eintrag im Verzeichnis der Datei hat einen Namen von mehr als %1 Bytes.")
                               .arg(MaxNameBytes));
    }
    return std::nullopt;
}

// A stream of a compound file by its name ("Workbook", or "Book" in files of the older versions), followed
// through the file's allocation tables with every sector number, chain and size checked; empty when the file
// has no such stream or its tables do not lead to it (*named: whether its directory names one).
std::optional<QByteArray> compoundStream(const QByteArray& bytes, const QStringList& names, bool* named) {
    *named = false;
    constexpr quint32 LastSector =
        0xfffffffa; // larger numbers mark the end of a chain, free or table sectors
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 512 || !bytes.startsWith("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"))
        return std::nullopt;
    const quint16 sectorShift = qFromLittleEndian<quint16>(data + 30);
    const quint16 miniShift = qFromLittleEndian<quint16>(data + 32);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
        return std::nullopt;
    const qint64 sectorSize = qint64(1) << sectorShift;
    const qint64 sectors = size / sectorSize; // the header's sector included: a bound of every count
    const auto at = [&](quint32 sector) -> const uchar* {
        const qint64 offset = (qint64(sector) + 1) * sectorSize;
        return offset + sectorSize <= size ? data + offset : nullptr;
    };
    // The sectors of the allocation table: 109 in the header, the rest in a chain of further table sectors.
    QList<quint32> fatSectors;
    for (int i = 0; i < 109; ++i)
        if (const quint32 s = qFromLittleEndian<quint32>(data + 76 + 4 * i); s <= LastSector)
            fatSectors << s;
    quint32 difat = qFromLittleEndian<quint32>(data + 68);
    for (qint64 n = 0; difat <= LastSector; ++n) {
        const uchar* d = at(difat);
        if (!d || n > sectors)
            return std::nullopt;
        for (qint64 i = 0; i + 1 < sectorSize / 4; ++i)
            if (const quint32 s = qFromLittleEndian<quint32>(d + 4 * i); s <= LastSector)
                fatSectors << s;
        difat = qFromLittleEndian<quint32>(d + sectorSize - 4);
    }
    if (fatSectors.size() > sectors)
        return std::nullopt;
    QList<quint32> fat;
    for (const quint32 s : fatSectors) {
        const uchar* d = at(s);
        if (!d)
            return std::nullopt;
        for (qint64 i = 0; i < sectorSize / 4; ++i)
            fat << qFromLittleEndian<quint32>(d + 4 * i);
    }
    // A chain of sectors read into one buffer, at most limit bytes; a cycle or a sector outside the file or
    // the table ends it unread.
    const auto chain = [&](const QList<quint32>& table, quint32 first, qint64 unit, qint64 limit,
                           const auto& unitAt) -> std::optional<QByteArray> {
        QByteArray out;
        qint64 count = 0;
        for (quint32 s = first; s <= LastSector && out.size() < limit; s = table[s]) {
            const uchar* d = unitAt(s);
            if (!d || s >= quint32(table.size()) || ++count > table.size())
                return std::nullopt;
            out.append(reinterpret_cast<const char*>(d), unit);
        }
        return out.left(limit);
    };
    const auto fileSector = [&](quint32 s) { return at(s); };
    const std::optional<QByteArray> directory =
        chain(fat, qFromLittleEndian<quint32>(data + 48), sectorSize, size, fileSector);
    if (!directory || directory->size() < 128)
        return std::nullopt;
    const auto* dir = reinterpret_cast<const uchar*>(directory->constData());
    for (qsizetype e = 0; e + 128 <= directory->size(); e += 128) {
        const quint16 nameBytes = qFromLittleEndian<quint16>(dir + e + 64);
        if (dir[e + 66] != 2 || nameBytes < 2 || nameBytes > 64)
            continue;
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(dir + e), nameBytes / 2 - 1);
        if (!names.contains(name, Qt::CaseInsensitive))
            continue;
        *named = true;
        const quint32 first = qFromLittleEndian<quint32>(dir + e + 116);
        const qint64 length = qFromLittleEndian<quint32>(dir + e + 120);
        if (length > size)
            return std::nullopt;
        if (length >= qFromLittleEndian<quint32>(data + 56))
            return chain(fat, first, sectorSize, length, fileSector);
        // A short stream lies in the mini stream (the root entry's chain), in 64-byte sectors of its own
        // table.
        const std::optional<QByteArray> mini =
            chain(fat, qFromLittleEndian<quint32>(dir + 116), sectorSize, size, fileSector);
        const std::optional<QByteArray> miniTable =
            chain(fat, qFromLittleEndian<quint32>(data + 60), sectorSize, size, fileSector);
        if (!mini || !miniTable)
            return std::nullopt;
        QList<quint32> miniFat;
        for (qsizetype i = 0; i + 4 <= miniTable->size(); i += 4)
            miniFat << qFromLittleEndian<quint32>(miniTable->constData() + i);
        const auto miniSector = [&](quint32 s) -> const uchar* {
            const qint64 offset = qint64(s) * 64;
            return offset + 64 <= mini->size() ? reinterpret_cast<const uchar*>(mini->constData()) + offset
                                               : nullptr;
        };
        return chain(miniFat, first, 64, length, miniSector);
    }
    return std::nullopt;
}

// The cells the sheets of an old Excel workbook claim by their dimensions records (the row after the last and
// the column after the last, as the library reserves them at opening), all sheets together; empty when the
// workbook stream cannot be read (*named as above). *book: the workbook stream.
std::optional<qint64> xlsClaimedCells(const QByteArray& bytes, bool* named, QByteArray* book) {
    std::optional<QByteArray> stream =
        compoundStream(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")}, named);
    if (!stream)
        return std::nullopt;
    *book = std::move(*stream);
    const auto* b = reinterpret_cast<const uchar*>(book->constData());
    qint64 claimed = 0;
    for (qsizetype at = 0; at + 4 <= book->size();) {
        const quint16 type = qFromLittleEndian<quint16>(b + at);
        const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
        const uchar* r = b + at + 4;
        if (at + 4 + length > book->size())
            break;
        if (type == 0x0200 && length >= 14) // the 8th version's rows in 32 bits
            claimed += qint64(qFromLittleEndian<quint32>(r + 4)) * qFromLittleEndian<quint16>(r + 10);
        else if (type == 0x0200 && length >= 10)
            claimed += qint64(qFromLittleEndian<quint16>(r + 2)) * qFromLittleEndian<quint16>(r + 6);
        at += 4 + length;
    }
    return claimed;
}

// The numbers of the first worksheet's cells (number, RK, multiple-RK and formula records with a number for
// result) by row and column, and the workbook's date system, read from its workbook stream: libfreexl gives a
// date's or time's text, wrong after 28.02.2100 and rounded to 24:00:00 from 23:59:59.5.
class XlsNumbers {
public:
    bool from1904 = false;

    explicit XlsNumbers(const QByteArray& bytes) {
        bool named = false;
        const std::optional<QByteArray> book =
            compoundStream(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")}, &named);
        if (!book)
            return;
        const auto* b = reinterpret_cast<const uchar*>(book->constData());
        const qsizetype size = book->size();
        // The globals: the date system and where the first worksheet begins.
        qint64 sheet = -1;
        for (qsizetype at = 0; at + 4 <= size;) {
            const quint16 type = qFromLittleEndian<quint16>(b + at);
            const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
            const uchar* r = b + at + 4;
            if (at + 4 + length > size || type == 0x000A)
                break;
            if (type == 0x0022 && length >= 2)
                from1904 = qFromLittleEndian<quint16>(r) == 1;
            else if (type == 0x0085 && length >= 6 && sheet < 0 && r[5] == 0)
                sheet = qFromLittleEndian<quint32>(r);
            at += 4 + length;
        }
        // The sheet's own records, up to its end record (a chart inside it has its own begin and end).
        int depth = 0;
        for (qsizetype at = sheet; sheet >= 0 && at + 4 <= size && qint64(m_cells.size()) < MaxCells;) {
            const quint16 type = qFromLittleEndian<quint16>(b + at);
            const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
            const uchar* r = b + at + 4;
            if (at + 4 + length > size)
                break;
            at += 4 + length;
            if (type == 0x0809)
                ++depth;
            else if (type == 0x000A && --depth <= 0)
                break;
            if (depth != 1)
                continue;
            const auto row = [r] { return qFromLittleEndian<quint16>(r); };
            if (type == 0x0203 && length >= 14)
                add(row(), qFromLittleEndian<quint16>(r + 2), qFromLittleEndian<double>(r + 6));
            else if (type == 0x027E && length >= 10)
                add(row(), qFromLittleEndian<quint16>(r + 2),
                    BiffWorkbook::rk(qFromLittleEndian<quint32>(r + 6)));
            else if (type == 0x00BD && length >= 12)
                for (int k = 0; 4 + 6 * (k + 1) <= length - 2; ++k)
                    add(row(), qFromLittleEndian<quint16>(r + 2) + k,
                        BiffWorkbook::rk(qFromLittleEndian<quint32>(r + 4 + 6 * k + 2)));
            else if (type == 0x0006 && length >= 20 && qFromLittleEndian<quint16>(r + 12) != 0xFFFF)
                add(row(), qFromLittleEndian<quint16>(r + 2), qFromLittleEndian<double>(r + 6));
        }
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    // The value of the cell last written there.
    std::optional<double> at(unsigned row, unsigned column) const {
        const quint64 key = quint64(row) << 16 | column;
        const auto after = std::upper_bound(m_cells.cbegin(), m_cells.cend(), key,
                                            [](quint64 k, const auto& c) { return k < c.first; });
        if (after == m_cells.cbegin() || (after - 1)->first != key)
            return std::nullopt;
        return (after - 1)->second;
    }

private:
    void add(quint32 row, quint32 column, double v) {
        if (std::isfinite(v))
            m_cells.emplace_back(quint64(row) << 16 | column, v);
    }
    std::vector<std::pair<quint64, double>> m_cells;
};

std::optional<Rows> readXls(const QByteArray& bytes, const QString& fileName, QString* error,
                            qint64 maxRecords) {
    if (const std::optional<QString> refusal = xlsDirectoryRefusal(bytes, fileName)) {
        failed(error, *refusal);
        return std::nullopt;
    }
    // The library reserves every cell the sheets claim when it opens the file, before a cell is counted here:
    // the claims are added up first. A compound file without a workbook stream is of another kind; one whose
    // workbook stream cannot be followed is damaged.
    if (bytes.startsWith("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1")) {
        bool named = false;
        QByteArray book;
        const std::optional<qint64> claimed = xlsClaimedCells(bytes, &named, &book);
        if (!claimed) {
            failed(error, named ? damaged(fileName, text("nicht lesbar")) : notThisKind(fileName));
            return std::nullopt;
        }
        if (*claimed > MaxCells) {
            failed(error, tooManyCells(fileName));
            return std::nullopt;
        }
        // Workbooks of the 8th version (Excel 97 and later, and what this program writes) are read by our own
        // code: libfreexl reads a shared text that goes on over more than one further record wrongly, or a
        // surrogate pair cut at a record's end, and then gives no cell at all.
        if (BiffWorkbook::isBiff8(book))
            return BiffWorkbook::read(book, fileName, error, maxRecords);
    }
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(fileName).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        failed(error, notThisKind(fileName));
        return std::nullopt;
    }
    std::unique_ptr<const void, int (*)(const void*)> closer(handle, freexl_close);
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK) {
        failed(error, notThisKind(fileName));
        return std::nullopt;
    }
    if (qint64(rowCount) * columnCount > MaxCells) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    Collector rows(maxRecords);
    std::optional<XlsNumbers> numbers; // read at the first date or time
    for (unsigned int r = 0; r < rowCount && !rows.enough(); ++r)
        for (unsigned short c = 0; c < columnCount && !rows.enough(); ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            QString value;
            switch (v.type) {
            case FREEXL_CELL_INT:
                value = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                value = germanNumber(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                value = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                if (!numbers)
                    numbers.emplace(bytes);
                const bool time = v.type == FREEXL_CELL_TIME;
                if (const std::optional<double> n = numbers->at(r, c))
                    // Days since 1 January 1904 are 1462 more since 1900.
                    value = serialText(*n + (numbers->from1904 && !time ? 1462 : 0), time);
                else
                    value = time ? QString::fromUtf8(v.value.text_value)
                                 : isoDate(QString::fromUtf8(v.value.text_value));
                break;
            }
            default:
                break;
            }
            rows.set(r, c, value);
        }
    return Rows(std::move(rows));
}

// The dBase file is handed to the library from memory: the reader holds the file's bytes already. The code
// page its ".cpg" names is read here (dbfCodePage), not by the library.
struct MemoryFile {
    const QByteArray* bytes;
    qint64 at;
};
thread_local const QByteArray* dbfBytes = nullptr;

SAHooks memoryHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = [](const char* name, const char*) -> SAFile {
        const QByteArray n(name);
        if (!dbfBytes || !(n.endsWith(".dbf") || n.endsWith(".DBF")))
            return nullptr;
        return reinterpret_cast<SAFile>(new MemoryFile{dbfBytes, 0});
    };
    hooks.FRead = [](void* p, SAOffset size, SAOffset count, SAFile file) -> SAOffset {
        auto* f = reinterpret_cast<MemoryFile*>(file);
        if (size == 0)
            return 0;
        const qint64 items = std::min<qint64>(qint64(count), (f->bytes->size() - f->at) / qint64(size));
        if (items <= 0)
            return 0;
        std::memcpy(p, f->bytes->constData() + f->at, size_t(items) * size);
        f->at += items * qint64(size);
        return SAOffset(items);
    };
    hooks.FWrite = [](void*, SAOffset, SAOffset, SAFile) -> SAOffset { return 0; };
    hooks.FSeek = [](SAFile file, SAOffset offset, int whence) -> SAOffset {
        auto* f = reinterpret_cast<MemoryFile*>(file);
        const qint64 base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes->size() : 0;
        const qint64 to = base + qint64(offset);
        if (to < 0 || to > f->bytes->size())
            return SAOffset(-1);
        f->at = to;
        return 0;
    };
    hooks.FTell = [](SAFile file) -> SAOffset { return SAOffset(reinterpret_cast<MemoryFile*>(file)->at); };
    hooks.FFlush = [](SAFile) { return 0; };
    hooks.FClose = [](SAFile file) {
        delete reinterpret_cast<MemoryFile*>(file);
        return 0;
    };
    hooks.Remove = [](const char*) { return -1; };
    hooks.Error = [](const char*) {};
    return hooks;
}

// What a ".cpg" says, as it can be shown: its first line, its first 40 characters, each byte that is no
// printable ASCII as "?".
QString shownCpg(const QByteArray& cpg) {
    QString shown;
    for (const char c : cpg.trimmed().left(40)) {
        if (c == '\r' || c == '\n')
            break;
        shown += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : u'?';
    }
    return shown;
}

// The converter of a dBase table's texts: the code page its ".cpg" names, else the one its language driver
// stands for; empty where it says neither (its texts are then read as UTF-8 where they are valid, else as
// Windows-1252). A ".cpg" naming a code page the system cannot decode refuses the table: its texts would
// come in wrong characters.
std::optional<QByteArray> dbfCodePage(const QByteArray& bytes, const QString& fileName, QString* error) {
    QString cpgName;
    const std::optional<QByteArray> cpg = RegularFile::readBeside(
        fileName, QStringLiteral(".cpg"), DbaseCodePage::MaxCpgBytes, error, &cpgName);
    if (!cpg)
        return std::nullopt;
    if (!cpg->trimmed().isEmpty()) {
        const QByteArray name = DbaseCodePage::ofCpg(*cpg);
        if (name.isEmpty()) {
            failed(error,
                   text("%1 kann nicht gelesen werden: Die Datei %2 daneben nennt die Codepage \"%3\", "
                        "die das Programm nicht kennt.")
                       .arg(fileName, cpgName, shownCpg(*cpg)));
            return std::nullopt;
        }
        return name;
    }
    constexpr qsizetype LanguageDriverAt = 29;
    return bytes.size() > LanguageDriverAt ? DbaseCodePage::ofLanguageDriver(quint8(bytes[LanguageDriverAt]))
                                           : QByteArray();
}

// A dBase table's records. A field's bytes are read as the file holds them: a text (C) field is padded with
// blanks at its end only, so blanks at its start are data and those at its end are dropped (the format cannot
// tell them from padding); numbers, dates and logicals are written right-aligned or padded and read without
// blanks on either side.
std::optional<Rows> readDbf(const QByteArray& bytes, const QString& fileName, QString* error,
                            qint64 maxRecords) {
    SAHooks hooks = memoryHooks();
    dbfBytes = &bytes;
    DBFHandle h = DBFOpenLL("memory.dbf", "rb", &hooks);
    dbfBytes = nullptr;
    if (!h) {
        failed(error, notThisKind(fileName));
        return std::nullopt;
    }
    std::unique_ptr<DBFInfo, decltype(&DBFClose)> closer(h, DBFClose);
    if (DBFGetFieldCount(h) <= 0 || h->nRecordLength <= 0) {
        failed(error, damaged(fileName, text("Der Dateikopf beschreibt keine Felder.")));
        return std::nullopt;
    }
    const int fields = std::min(DBFGetFieldCount(h), MaxColumns);
    for (int f = 0; f < fields; ++f)
        if (h->panFieldOffset[f] < 1 || h->panFieldSize[f] < 0 ||
            h->panFieldOffset[f] + h->panFieldSize[f] > h->nRecordLength) {
            failed(error, damaged(fileName, text("Der Dateikopf beschreibt keine Felder.")));
            return std::nullopt;
        }
    // The records the header counts, as far as the file holds them.
    const qint64 fileSize = bytes.size();
    const qint64 held = fileSize > h->nHeaderLength ? (fileSize - h->nHeaderLength) / h->nRecordLength : 0;
    const int records = int(std::clamp<qint64>(DBFGetRecordCount(h), 0, held));
    if (qint64(fields) * records > MaxCells) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    // Texts and field names in the table's code page (dbfCodePage), else UTF-8 when they are valid UTF-8,
    // else the Windows code page. A field ends at a NUL byte where a writer padded with those.
    const std::optional<QByteArray> codePage = dbfCodePage(bytes, fileName, error);
    if (!codePage)
        return std::nullopt;
    QStringDecoder decoder = codePage->isEmpty()
                                 ? QStringDecoder()
                                 : QStringDecoder(codePage->constData(), QStringDecoder::Flag::Stateless);
    const auto decode = [&decoder](QByteArray field) {
        if (const qsizetype nul = field.indexOf('\0'); nul >= 0)
            field.truncate(nul);
        return decoder.isValid() ? QString(decoder.decode(field)) : decodeUtf8OrAnsi(field);
    };
    Records out;
    QStringList names;
    QList<char> types;
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(h, f, name, nullptr, nullptr);
        names << decode(QByteArray(name));
        types << DBFGetNativeFieldType(h, f);
    }
    out << names;
    for (int r = 0; r < records && (maxRecords < 0 || out.size() < maxRecords); ++r) {
        if (DBFIsRecordDeleted(h, r))
            continue;
        const char* tuple = DBFReadTuple(h, r);
        if (!tuple) {
            failed(error, damaged(fileName, text("Ein Datensatz kann nicht gelesen werden.")));
            return std::nullopt;
        }
        const QByteArray record(tuple, h->nRecordLength);
        QStringList values;
        for (int f = 0; f < fields; ++f) {
            if (DBFIsAttributeNULL(h, r, f)) {
                values << QString();
                continue;
            }
            QString raw = decode(record.mid(h->panFieldOffset[f], h->panFieldSize[f]));
            if (types[f] == 'C') {
                qsizetype end = raw.size();
                while (end > 0 && raw[end - 1] == u' ')
                    --end;
                values << raw.left(end);
                continue;
            }
            raw = raw.trimmed();
            switch (types[f]) {
            case 'N':
            case 'F':
                values << raw.replace(u'.', u',');
                break;
            case 'D':
                values << (raw.size() == 8 ? raw.mid(6, 2) + u'.' + raw.mid(4, 2) + u'.' + raw.left(4) : raw);
                break;
            case 'L':
                values << (raw.isEmpty() || raw == u"?"
                               ? QString()
                               : booleanText(QStringLiteral("TtYyJj").contains(raw[0])));
                break;
            default:
                values << raw;
            }
        }
        out << values;
    }
    return out;
}

// The first table of an HTML page, collected while the parser reads the page: no tree of the page is built,
// and the parser is stopped at the table's end, at the cell limit, at nesting deeper than the limit or once
// the records wanted are complete.
class HtmlTable {
public:
    HtmlTable(xmlParserCtxtPtr context, qint64 maxRecords) : m_context(context), m_maxRecords(maxRecords) {}

    static void startElement(void* self, const xmlChar* name, const xmlChar**) {
        static_cast<HtmlTable*>(self)->start(QByteArray(reinterpret_cast<const char*>(name)).toLower());
    }
    static void endElement(void* self, const xmlChar*) { static_cast<HtmlTable*>(self)->end(); }
    static void characters(void* self, const xmlChar* text, int size) {
        HtmlTable* t = static_cast<HtmlTable*>(self);
        if (t->m_cellDepth > 0)
            t->m_cell += QString::fromUtf8(reinterpret_cast<const char*>(text), size);
    }
    static void ignore(void*, const xmlChar*, int) {}

    bool found() const { return m_tableDepth > 0; }
    bool tooDeep() const { return m_tooDeep; }
    bool tooManyCells() const { return m_cells > MaxCells; }
    const Records& records() const { return m_out; }

private:
    int depth() const { return int(m_open.size()); }

    void stop() { xmlStopParser(m_context); }

    void start(const QByteArray& name) {
        m_open << name;
        if (depth() > MaxDepth) {
            m_tooDeep = true;
            return stop();
        }
        if (m_tableDepth < 0) {
            if (name == "table")
                m_tableDepth = depth();
            return;
        }
        // Rows of the table itself and of its head, body and foot (not of tables inside cells).
        const QByteArray parent = m_open.value(depth() - 2);
        if (m_rowDepth < 0 && name == "tr" &&
            (depth() == m_tableDepth + 1 ||
             (depth() == m_tableDepth + 2 &&
              (parent == "thead" || parent == "tbody" || parent == "tfoot")))) {
            m_rowDepth = depth();
            m_record.clear();
        } else if (m_rowDepth > 0 && m_cellDepth < 0 && depth() == m_rowDepth + 1 &&
                   (name == "td" || name == "th")) {
            if (++m_cells > MaxCells)
                return stop();
            m_cellDepth = depth();
            m_cell.clear();
        }
    }

    void end() {
        if (m_open.isEmpty())
            return;
        m_open.removeLast();
        if (m_cellDepth > depth()) {
            if (m_record.size() < MaxColumns)
                m_record << m_cell.simplified();
            m_cellDepth = -1;
        }
        if (m_rowDepth > depth()) {
            if (std::any_of(m_record.cbegin(), m_record.cend(),
                            [](const QString& v) { return !v.isEmpty(); }))
                m_out << m_record;
            m_rowDepth = -1;
            if (m_maxRecords >= 0 && m_out.size() >= m_maxRecords)
                return stop();
        }
        if (m_tableDepth > depth())
            stop(); // the first table only
    }

    xmlParserCtxtPtr m_context;
    qint64 m_maxRecords;
    QList<QByteArray> m_open; // the names of the open elements
    int m_tableDepth = -1;
    int m_rowDepth = -1;
    int m_cellDepth = -1;
    qint64 m_cells = 0;
    bool m_tooDeep = false;
    QStringList m_record;
    QString m_cell;
    Records m_out;
};

std::optional<Rows> readHtml(const QByteArray& bytes, const QString& fileName, QString* error,
                             qint64 maxRecords) {
    // The page's text in the encoding its byte-order mark or meta element names, else UTF-8 or the Windows
    // code page; the parser gets it as UTF-8 and looks for no encoding of its own, so that it reads the very
    // text measured here.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QString page = decoder.isValid() && decoder.name() != QLatin1StringView("UTF-8")
                             ? decoder.decode(bytes)
                             : decodeUtf8OrAnsi(bytes);
    if (const auto refusal =
            markupRefusal(MarkupScan::count(page, MarkupScan::Syntax::Html), fileName, MaxHtmlAttributes)) {
        failed(error, *refusal);
        return std::nullopt;
    }
    const QByteArray utf8 = page.toUtf8();
    // libxml2's HTML parser, without the network and without entity loading, reporting to the table.
    std::unique_ptr<xmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(
        htmlCreateMemoryParserCtxt(utf8.constData(), int(utf8.size())), htmlFreeParserCtxt);
    if (!context) {
        failed(error, noTable(fileName, {}));
        return std::nullopt;
    }
    HtmlTable table(context.get(), maxRecords);
    htmlSAXHandler sax{};
    sax.startElement = &HtmlTable::startElement;
    sax.endElement = &HtmlTable::endElement;
    sax.characters = &HtmlTable::characters;
    sax.cdataBlock = &HtmlTable::characters;
    sax.ignorableWhitespace = &HtmlTable::ignore;
    *context->sax = sax;
    context->userData = &table;
    htmlCtxtUseOptions(context.get(), HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                          HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(context.get());
    if (table.tooDeep()) {
        failed(error, tooDeep(fileName));
        return std::nullopt;
    }
    if (table.tooManyCells()) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    if (!table.found()) {
        failed(error, noTable(fileName, {}));
        return std::nullopt;
    }
    return table.records();
}

// A field element's text as XML keeps it: every character of its content, blanks and line breaks at either
// end included (the program's own export writes texts so). Only in a field of child elements, the blanks
// between them are taken for the file's indentation.
QString fieldText(QXmlStreamReader& x) {
    QString out;
    bool children = false;
    QString blanks; // blanks seen where they could be indentation
    for (int depth = 1; depth > 0 && !x.atEnd();) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            children = true;
            blanks.clear();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (depth == 0 && !children)
                out += blanks;
            blanks.clear();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (x.isWhitespace() && x.tokenType() == QXmlStreamReader::Characters && !x.isCDATA()) {
                blanks += x.text();
            } else {
                out += blanks;
                blanks.clear();
                out += x.text();
            }
            break;
        default:
            break;
        }
    }
    return out;
}

std::optional<Rows> readXml(const QByteArray& bytes, const QString& fileName, QString* error,
                            qint64 maxRecords) {
    // The root's child elements are the records; a record's attributes and child elements its fields, the
    // columns in the order their names first appear. A record holds cells up to its last value, and a record
    // without any value is left out, as empty lines of a text file are.
    const std::optional<QString> document = checkedXml(bytes, fileName, error);
    if (!document)
        return std::nullopt;
    QXmlStreamReader x(*document);
    QStringList names;
    QHash<QString, qsizetype> columns;
    // The names make the first record.
    Collector rows(maxRecords < 0 ? -1 : std::max<qint64>(0, maxRecords - 1));
    qint64 records = 0;
    bool tooMany = false;
    int depth = 0;
    const auto put = [&](const QString& name, const QString& value) {
        qsizetype i = columns.value(name, -1);
        if (i < 0 && names.size() < MaxColumns) {
            i = names.size();
            names << name;
            columns.insert(name, i);
        }
        if (i >= 0 && !rows.set(records, i, value) && !rows.enough())
            tooMany = true;
    };
    while (!x.atEnd() && !tooMany && !rows.enough()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2) {
                ++records;
                for (const QXmlStreamAttribute& a : x.attributes())
                    put(a.name().toString(), a.value().toString());
            } else if (depth == 3) {
                // The program's own files write a caption that is no XML name under a name made of it, and
                // the caption in the attribute "caption": the column takes the caption.
                QString name = x.name().toString();
                const QXmlStreamAttributes attributes = x.attributes();
                const QStringView caption = attr(attributes, "caption");
                if (!caption.isEmpty() && name != caption && ExportWriters::isXmlNameOf(name, caption))
                    name = caption.toString();
                put(name, fieldText(x));
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (tooMany) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    if (x.hasError() && !rows.enough()) {
        failed(error, damaged(fileName, x.errorString()));
        return std::nullopt;
    }
    Rows out(std::move(rows));
    out.prepend(names);
    return out;
}

} // namespace

Kind kindOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xlsx")
        return Kind::Xlsx;
    if (suffix == u"ods")
        return Kind::Ods;
    if (suffix == u"xls")
        return Kind::Xls;
    if (suffix == u"dbf")
        return Kind::Dbf;
    if (suffix == u"html" || suffix == u"htm")
        return Kind::Html;
    if (suffix == u"xml")
        return Kind::Xml;
    if (suffix == u"sav" || suffix == u"zsav")
        return Kind::Sav;
    if (QStringList{"wk1", "wks", "wk3", "wk4", "123"}.contains(suffix))
        return Kind::Lotus;
    if (QStringList{"wq1", "wq2", "wb1", "wb2", "wb3"}.contains(suffix))
        return Kind::Quattro;
    if (suffix == u"db")
        return Kind::Paradox;
    if (suffix == u"mdb" || suffix == u"accdb")
        return Kind::Access;
    if (suffix == u"docx")
        return Kind::Docx;
    if (suffix == u"dat")
        return Kind::Dat;
    if (suffix == u"doc")
        return Kind::Doc;
    return Kind::Text;
}

bool namesColumns(Kind kind) {
    return kind == Kind::Dbf || kind == Kind::Xml || kind == Kind::Sav || kind == Kind::Paradox ||
           kind == Kind::Access || kind == Kind::Dat;
}

bool hasTables(Kind kind) {
    return kind == Kind::Access || kind == Kind::Docx || kind == Kind::Doc;
}

std::optional<QStringList> tables(const QString& fileName, Kind kind, QString* error) {
    const std::optional<QByteArray> bytes =
        RegularFile::read(fileName, kind == Kind::Access ? MaxDatabaseBytes : MaxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    if (kind == Kind::Access)
        return AccessFile::tables(*bytes, fileName, error);
    if (kind == Kind::Docx)
        return WordFile::tables(*bytes, fileName, error);
    if (kind == Kind::Doc) {
        failed(error, notThisKind(fileName));
        return std::nullopt;
    }
    return QStringList();
}

std::optional<Records> read(const QString& fileName, Kind kind, QString* error, const QString& table,
                            qint64 maxRecords) {
    std::optional<SourceCells::Rows> rows = readRows(fileName, kind, error, table, maxRecords);
    if (!rows)
        return std::nullopt;
    return rows->records();
}

std::optional<SourceCells::Rows> readRows(const QString& fileName, Kind kind, QString* error,
                                          const QString& table, qint64 maxRecords) {
    // Every kind is checked as a regular file within the size limit first, also those a library opens by
    // name.
    const std::optional<QByteArray> bytes =
        RegularFile::read(fileName, kind == Kind::Access ? MaxDatabaseBytes : MaxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    switch (kind) {
    case Kind::Xlsx:
        return readXlsx(*bytes, fileName, error, maxRecords);
    case Kind::Ods:
        return readOds(*bytes, fileName, error, maxRecords);
    case Kind::Xls:
        return readXls(*bytes, fileName, error, maxRecords);
    case Kind::Dbf:
        return readDbf(*bytes, fileName, error, maxRecords);
    case Kind::Html:
        return readHtml(*bytes, fileName, error, maxRecords);
    case Kind::Xml:
        return readXml(*bytes, fileName, error, maxRecords);
    case Kind::Sav:
        return SpssFile::read(*bytes, fileName, error, maxRecords);
    case Kind::Lotus:
    case Kind::Quattro:
        return LotusFile::read(*bytes, fileName, error);
    case Kind::Paradox:
        return ParadoxFile::read(*bytes, fileName, error, maxRecords);
    case Kind::Access:
        return AccessFile::read(*bytes, fileName, table, error, maxRecords);
    case Kind::Docx:
        return WordFile::read(*bytes, fileName, table, error, maxRecords);
    case Kind::Dat:
        return LegacyTableFile::readFile(*bytes, fileName, error, maxRecords);
    case Kind::Text:
    case Kind::Doc:
        break;
    }
    failed(error, notThisKind(fileName));
    return std::nullopt;
}

} // namespace AddressSources
