#include "WordFile.h"

#include "AddressSources.h"
#include "ExportWriterSupport.h"
#include "SourceCells.h"
#include "ZipParts.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace {

using namespace SourceCells;

const QString DocumentPart = QStringLiteral("word/document.xml");

// An element's "val" attribute, whatever prefix the writer gave its namespace.
QStringView valueOf(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"val")
            return a.value();
    return {};
}

// The document part as text for the XML reader, measured before it is parsed.
std::optional<QString> documentXml(const QByteArray& bytes, const QString& fileName, QString* error) {
    const std::optional<QByteArray> part = zipPart(bytes, fileName, DocumentPart, error);
    if (!part)
        return std::nullopt;
    return checkedXml(*part, fileName, error);
}

// Walks the body's tables: table(n) at the start of the n-th table of the body (1-based); cell(row, column,
// text) for each of its cells (a cell spanning columns moves the next one on by its span). Tables nested in a
// cell give their text to that cell. False when the XML is damaged (*error says where).
bool walk(const QString& xml, const QString& fileName, const std::function<bool(int)>& table,
          const std::function<bool(qint64, int, const QString&)>& cell, QString* error) {
    QXmlStreamReader x(xml);
    int tables = 0;
    int depth = 0; // tables open
    qint64 row = -1;
    int column = 0;
    int span = 1;
    bool merged = false;
    QString text;
    bool inCell = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QStringView n = x.name();
            if (n == u"tbl") {
                if (++depth == 1) {
                    row = -1;
                    if (!table(++tables))
                        return true;
                }
            } else if (depth == 1 && n == u"tr") {
                ++row;
                column = 0;
            } else if (depth == 1 && n == u"tc") {
                inCell = true;
                text.clear();
                span = 1;
                merged = false;
            } else if (depth == 1 && inCell && n == u"gridSpan") {
                span = std::clamp(valueOf(x.attributes()).toInt(), 1, AddressSources::MaxColumns);
            } else if (depth == 1 && inCell && n == u"vMerge") {
                // The continuation of a cell merged down holds nothing of its own.
                merged = valueOf(x.attributes()) != u"restart";
            } else if (inCell && n == u"p" && !text.isEmpty()) {
                text += u'\n';
            } else if (inCell && n == u"t") {
                text += elementText(x);
            } else if (inCell && n == u"tab") {
                text += u'\t';
            } else if (inCell && (n == u"br" || n == u"cr")) {
                text += u'\n';
            }
        } else if (t == QXmlStreamReader::EndElement) {
            const QStringView n = x.name();
            if (n == u"tbl") {
                --depth;
            } else if (depth == 1 && n == u"tc") {
                inCell = false;
                if (!cell(row, column, merged ? QString() : text.trimmed()))
                    return true;
                column = std::min(column + span, AddressSources::MaxColumns);
            }
        }
    }
    if (x.hasError())
        return failed(error, damaged(fileName, x.errorString()));
    return true;
}

} // namespace

namespace WordFile {

std::optional<QStringList> tables(const QByteArray& bytes, const QString& fileName, QString* error) {
    const std::optional<QString> xml = documentXml(bytes, fileName, error);
    if (!xml)
        return std::nullopt;
    // A document of thousands of empty tables offers the first ones only.
    constexpr int MaxTables = 1000;
    QStringList names;
    if (!walk(
            *xml, fileName,
            [&](int n) {
                if (n > MaxTables)
                    return false;
                names << QString::number(n);
                return true;
            },
            [](qint64, int, const QString&) { return true; }, error))
        return std::nullopt;
    return names;
}

std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, const QString& table,
                                       QString* error, qint64 maxRecords) {
    const std::optional<QString> xml = documentXml(bytes, fileName, error);
    if (!xml)
        return std::nullopt;
    bool ok = false;
    const int wanted = table.isEmpty() ? 1 : table.toInt(&ok);
    if (!table.isEmpty() && (!ok || wanted < 1)) {
        failed(error, noTable(fileName, table));
        return std::nullopt;
    }
    Collector cells(maxRecords);
    int current = 0;
    bool found = false;
    bool tooMany = false;
    if (!walk(
            *xml, fileName,
            [&](int n) {
                current = n;
                found = found || n == wanted;
                return n <= wanted; // the tables after the one wanted are not read
            },
            [&](qint64 row, int column, const QString& text) {
                if (current != wanted)
                    return true;
                // The columns a cell spans before the next value are made and counted as empty cells.
                // Past the rows wanted the walk ends as a success.
                tooMany = !cells.set(row, column, text) && !cells.enough();
                return !tooMany && !cells.enough();
            },
            error))
        return std::nullopt;
    if (tooMany) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    if (!found) {
        failed(error, noTable(fileName, table));
        return std::nullopt;
    }
    return cells.records();
}

} // namespace WordFile

namespace ExportWriters {

bool docx(const Sheet& s, QByteArray& out, QString* error) {
    const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    QByteArray document;
    QXmlStreamWriter x(&document);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeNamespace(w, QStringLiteral("w"));
    x.writeStartElement(w, QStringLiteral("document"));
    x.writeStartElement(w, QStringLiteral("body"));
    x.writeStartElement(w, QStringLiteral("tbl"));
    // A table with single lines around and between the cells, as wide as the text area.
    x.writeStartElement(w, QStringLiteral("tblPr"));
    x.writeEmptyElement(w, QStringLiteral("tblW"));
    x.writeAttribute(w, QStringLiteral("w"), QStringLiteral("5000"));
    x.writeAttribute(w, QStringLiteral("type"), QStringLiteral("pct"));
    x.writeStartElement(w, QStringLiteral("tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        x.writeEmptyElement(w, QLatin1String(side));
        x.writeAttribute(w, QStringLiteral("val"), QStringLiteral("single"));
        x.writeAttribute(w, QStringLiteral("sz"), QStringLiteral("4"));
        x.writeAttribute(w, QStringLiteral("space"), QStringLiteral("0"));
        x.writeAttribute(w, QStringLiteral("color"), QStringLiteral("auto"));
    }
    x.writeEndElement(); // tblBorders
    x.writeEndElement(); // tblPr
    x.writeStartElement(w, QStringLiteral("tblGrid"));
    for (qsizetype c = 0; c < s.columns.size(); ++c)
        x.writeEmptyElement(w, QStringLiteral("gridCol"));
    x.writeEndElement();
    // A value's text in its run: line breaks (CR LF, CR, LF) are breaks inside the paragraph, tabs the run's
    // tab elements, blanks kept (xml:space); what XML cannot hold is changed as xmlText says.
    const auto runText = [&](const QString& t) {
        QString part;
        const auto flush = [&] {
            if (part.isEmpty())
                return;
            x.writeStartElement(w, QStringLiteral("t"));
            x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            x.writeCharacters(part);
            x.writeEndElement();
            part.clear();
        };
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == u'\r' || t[i] == u'\n') {
                if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
                    ++i;
                flush();
                x.writeEmptyElement(w, QStringLiteral("br"));
            } else if (t[i] == u'\t') {
                flush();
                x.writeEmptyElement(w, QStringLiteral("tab"));
            } else {
                part += t[i];
            }
        }
        flush();
    };
    // listRow: -1 for the caption row.
    const auto row = [&](const std::function<QString(int)>& text, int listRow) {
        const bool caption = listRow < 0;
        x.writeStartElement(w, QStringLiteral("tr"));
        if (caption) {
            // The caption row repeats at the top of every page.
            x.writeStartElement(w, QStringLiteral("trPr"));
            x.writeEmptyElement(w, QStringLiteral("tblHeader"));
            x.writeEndElement();
        }
        for (int c = 0; c < int(s.columns.size()); ++c) {
            x.writeStartElement(w, QStringLiteral("tc"));
            x.writeStartElement(w, QStringLiteral("p"));
            x.writeStartElement(w, QStringLiteral("r"));
            if (caption) {
                x.writeStartElement(w, QStringLiteral("rPr"));
                x.writeEmptyElement(w, QStringLiteral("b"));
                x.writeEndElement();
            }
            runText(xmlText(s, text(c), listRow, c));
            x.writeEndElement(); // r
            x.writeEndElement(); // p
            x.writeEndElement(); // tc
        }
        x.writeEndElement(); // tr
    };
    if (s.captions)
        row([&](int c) { return s.columns[c]; }, -1);
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        row([&](int c) { return s.text(r, c); }, r);
    }
    x.writeEndElement(); // tbl
    // A body ends with a paragraph after its last table.
    x.writeEmptyElement(w, QStringLiteral("p"));
    x.writeEndElement(); // body
    x.writeEndElement(); // document
    x.writeEndDocument();
    // The writer refuses what XML cannot hold, which xmlText has replaced; a refusal left would be a broken
    // file.
    if (x.hasError()) {
        if (error)
            *error = QCoreApplication::translate("TfrmDatenModul", "Datei kann nicht angelegt werden.");
        return false;
    }

    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const QByteArray relations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    ZipParts::MemoryZip zip;
    if (!zip.add("[Content_Types].xml", types, false) || !zip.add("_rels/.rels", relations, false) ||
        !zip.add("word/document.xml", document, false) || !zip.finish()) {
        if (error)
            *error = zip.error();
        return false;
    }
    out = zip.bytes;
    return true;
}

} // namespace ExportWriters
