#include "AddressSources.h"

#include "AccessFile.h"
#include "LotusFile.h"
#include "RegularFile.h"
#include "SpssFile.h"
#include "WordFile.h"
#include "WindowsText.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>
#include <freexl.h>
#include <libxml/HTMLparser.h>
#include <shapefil.h>

#include <cmath>
#include <functional>
#include <memory>

namespace AddressSources {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

using Records = QList<QStringList>;

// Collects records with the cell limit; a cell beyond the columns a specification can name is dropped.
class Collector {
public:
    bool set(int row, int column, const QString& value) {
        if (column < 0 || column >= MaxColumns || value.isEmpty())
            return true;
        if (++m_cells > MaxCells)
            return false;
        QStringList& r = m_rows[row];
        while (r.size() <= column)
            r << QString();
        r[column] = value;
        return true;
    }
    // The rows in order; rows without any value are left out, as empty lines of a text file are.
    Records records() const {
        QList<int> keys = m_rows.keys();
        std::sort(keys.begin(), keys.end());
        Records out;
        for (int k : keys)
            out << m_rows.value(k);
        return out;
    }

private:
    QHash<int, QStringList> m_rows;
    qint64 m_cells = 0;
};

// An attribute's value by its local name (without a namespace prefix); empty when absent.
QStringView attr(const QXmlStreamAttributes& attributes, const char* name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1StringView(name))
            return a.value();
    return {};
}

QString germanNumber(double v) {
    return QString::number(v, 'g', 15).replace(u'.', u',');
}

QString booleanText(bool v) {
    return v ? QStringLiteral("Wahr (True)") : QStringLiteral("Falsch (False)");
}

// A spreadsheet's day number (days since 1899-12-30, the fraction the time of day) as the import reads it.
QString serialDate(double serial) {
    const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
    const int seconds = int(std::lround((serial - std::floor(serial)) * 86400.0)) % 86400;
    const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
    return seconds == 0 ? d : d + u' ' + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// "YYYY-MM-DD" (and an optional "THH:MM:SS" or " HH:MM:SS") in the import's German form.
QString isoDate(const QString& iso) {
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    if (!d.isValid())
        return iso;
    const QString day = d.toString(QStringLiteral("dd.MM.yyyy"));
    const QTime t = QTime::fromString(iso.mid(11, 8), QStringLiteral("HH:mm:ss"));
    return t.isValid() && t != QTime(0, 0) ? day + u' ' + t.toString(QStringLiteral("HH:mm:ss")) : day;
}

bool failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// The parts of a zip archive that are wanted, each unpacked up to the limit of all parts together: a part
// that says it is smaller than it unpacks to is stopped at the limit as well.
std::optional<QHash<QString, QByteArray>> unzip(const QByteArray& bytes, const QString& fileName,
                                                const std::function<bool(const QString&)>& wanted,
                                                QString* error) {
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
        failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
        return std::nullopt;
    }
    QHash<QString, QByteArray> parts;
    qint64 total = 0;
    archive_entry* entry = nullptr;
    int entries = 0;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK || ++entries > 10000) {
            failed(error, text("%1 ist beschädigt: %2")
                              .arg(fileName, QString::fromLocal8Bit(archive_error_string(a.get()))));
            return std::nullopt;
        }
        const QString name =
            QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                 : archive_entry_pathname(entry));
        if (!wanted(name))
            continue;
        QByteArray data;
        char chunk[1 << 16];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), chunk, sizeof chunk);
            if (n < 0) {
                failed(error, text("%1 ist beschädigt: %2")
                                  .arg(fileName, QString::fromLocal8Bit(archive_error_string(a.get()))));
                return std::nullopt;
            }
            if (n == 0)
                break;
            total += n;
            if (total > MaxUnpackedBytes) {
                failed(error, text("%1 ist zu groß: entpackt mehr als %2 MB.")
                                  .arg(fileName)
                                  .arg(MaxUnpackedBytes >> 20));
                return std::nullopt;
            }
            data.append(chunk, n);
        }
        parts.insert(name, data);
    }
    return parts;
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

std::optional<Records> readXlsx(const QByteArray& bytes, const QString& fileName, QString* error) {
    // The parts of the first sheet: the workbook names it, its relations give its part.
    const auto parts = unzip(
        bytes, fileName,
        [](const QString& n) {
            return n == u"xl/workbook.xml" || n == u"xl/_rels/workbook.xml.rels" ||
                   n == u"xl/sharedStrings.xml" || n == u"xl/styles.xml" ||
                   n.startsWith(u"xl/worksheets/sheet");
        },
        error);
    if (!parts)
        return std::nullopt;
    QString sheetId;
    for (QXmlStreamReader x(parts->value(QStringLiteral("xl/workbook.xml")));
         !x.atEnd() && sheetId.isEmpty();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet")
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == u"id")
                    sheetId = a.value().toString();
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    for (QXmlStreamReader x(parts->value(QStringLiteral("xl/_rels/workbook.xml.rels"))); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship" &&
            attr(x.attributes(), "Id") == sheetId) {
            const QString target = attr(x.attributes(), "Target").toString();
            sheetPart = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    if (!parts->contains(sheetPart)) {
        failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
        return std::nullopt;
    }
    // Shared strings: the texts of all runs of an entry.
    QStringList strings;
    {
        QXmlStreamReader x(parts->value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == u"si")
                current.clear();
            else if (t == QXmlStreamReader::StartElement && x.name() == u"t")
                current += x.readElementText();
            else if (t == QXmlStreamReader::StartElement && (x.name() == u"rPh"))
                x.skipCurrentElement(); // phonetic hints are no part of the text
            else if (t == QXmlStreamReader::EndElement && x.name() == u"si") {
                strings << current;
                if (qint64(strings.size()) > MaxCells)
                    break;
            }
        }
    }
    // Styles whose number format shows a date: the built-in ones and custom formats with day or year codes.
    QList<bool> dateStyles;
    {
        QSet<int> dateFormats = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
        QXmlStreamReader x(parts->value(QStringLiteral("xl/styles.xml")));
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
    Collector rows;
    QXmlStreamReader x(parts->value(sheetPart));
    int row = -1;
    int nextColumn = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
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
            while (!x.atEnd() && !(x.readNext() == QXmlStreamReader::EndElement && x.name() == u"c"))
                if (x.isStartElement() && x.name() == u"v")
                    raw = x.readElementText();
                else if (x.isStartElement() && x.name() == u"t")
                    inline_ += x.readElementText();
            QString value;
            if (type == u"s") {
                bool ok = false;
                const int i = raw.toInt(&ok);
                value = ok ? strings.value(i) : QString();
            } else if (type == u"inlineStr") {
                value = inline_;
            } else if (type == u"str" || type == u"e") {
                value = raw;
            } else if (type == u"b") {
                value = booleanText(raw == u"1");
            } else if (!raw.isEmpty()) {
                bool ok = false;
                const double v = raw.toDouble(&ok);
                value = !ok ? raw : dateStyles.value(style) ? serialDate(v) : germanNumber(v);
            }
            if (row >= 0 && !rows.set(row, column, value)) {
                failed(error, text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(MaxCells));
                return std::nullopt;
            }
        }
    }
    if (x.hasError()) {
        failed(error, text("%1 ist beschädigt: %2").arg(fileName, x.errorString()));
        return std::nullopt;
    }
    return rows.records();
}

std::optional<Records> readOds(const QByteArray& bytes, const QString& fileName, QString* error) {
    const auto parts = unzip(
        bytes, fileName, [](const QString& n) { return n == u"content.xml"; }, error);
    if (!parts)
        return std::nullopt;
    if (!parts->contains(QStringLiteral("content.xml"))) {
        failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
        return std::nullopt;
    }
    Collector rows;
    QXmlStreamReader x(parts->value(QStringLiteral("content.xml")));
    int row = 0;
    int tables = 0;
    // Repeated rows and cells are taken as often as they say only when they hold a value: an empty run
    // (most sheets end with one of thousands of rows) only moves the position on.
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement && x.name() == u"table") {
            if (++tables > 1)
                break; // the first sheet only
        } else if (t == QXmlStreamReader::StartElement && x.name() == u"table-row") {
            const int rowRepeat = std::max(1, attr(x.attributes(), "number-rows-repeated").toInt());
            QStringList cells;
            QList<int> repeats;
            while (!x.atEnd() &&
                   !(x.readNext() == QXmlStreamReader::EndElement && x.name() == u"table-row")) {
                if (!x.isStartElement() || (x.name() != u"table-cell" && x.name() != u"covered-table-cell"))
                    continue;
                const QXmlStreamAttributes a = x.attributes();
                const QString type = attr(a, "value-type").toString();
                const int repeat = std::max(1, attr(a, "number-columns-repeated").toInt());
                QString shown;
                int paragraphs = 0;
                const QString cellTag = x.name().toString();
                while (!x.atEnd() && !(x.readNext() == QXmlStreamReader::EndElement && x.name() == cellTag)) {
                    if (x.isStartElement() && x.name() == u"p") {
                        if (paragraphs++)
                            shown += u'\n';
                        shown += x.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                }
                QString value = shown;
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
            }
            bool any = false;
            for (const QString& c : std::as_const(cells))
                any = any || !c.isEmpty();
            const int times = any ? rowRepeat : 0;
            for (int k = 0; k < times; ++k, ++row) {
                int column = 0;
                for (qsizetype c = 0; c < cells.size() && column < MaxColumns; ++c)
                    for (int n = 0; n < (cells[c].isEmpty() ? 1 : repeats[c]) &&
                                    column < MaxColumns;
                         ++n) {
                        if (!rows.set(row, column, cells[c])) {
                            failed(error, text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(MaxCells));
                            return std::nullopt;
                        }
                        column += cells[c].isEmpty() ? repeats[c] : 1;
                    }
            }
            if (!any)
                row += std::min(rowRepeat, 1 << 20);
            if (row > (1 << 28))
                break;
        }
    }
    if (x.hasError()) {
        failed(error, text("%1 ist beschädigt: %2").arg(fileName, x.errorString()));
        return std::nullopt;
    }
    return rows.records();
}

std::optional<Records> readXls(const QString& fileName, QString* error) {
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(fileName).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
        return std::nullopt;
    }
    std::unique_ptr<const void, int (*)(const void*)> closer(handle, freexl_close);
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK) {
        failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
        return std::nullopt;
    }
    if (qint64(rowCount) * columnCount > MaxCells) {
        failed(error, text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(MaxCells));
        return std::nullopt;
    }
    Collector rows;
    for (unsigned int r = 0; r < rowCount; ++r)
        for (unsigned short c = 0; c < columnCount; ++c) {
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
                value = isoDate(QString::fromUtf8(v.value.text_value));
                break;
            case FREEXL_CELL_TIME:
                value = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
            rows.set(int(r), c, value);
        }
    return rows.records();
}

std::optional<Records> readDbf(const QString& fileName, QString* error) {
    DBFHandle h = DBFOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!h) {
        failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
        return std::nullopt;
    }
    std::unique_ptr<DBFInfo, decltype(&DBFClose)> closer(h, DBFClose);
    const int fields = std::min(DBFGetFieldCount(h), MaxColumns);
    const int records = DBFGetRecordCount(h);
    if (qint64(fields) * records > MaxCells) {
        failed(error, text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(MaxCells));
        return std::nullopt;
    }
    // Texts in the table's code page: the DOS code page where its language driver says so, else UTF-8 when
    // they are valid UTF-8, else the Windows code page.
    const QString codePage = QString::fromLatin1(DBFGetCodePage(h) ? DBFGetCodePage(h) : "");
    const bool dos = codePage == u"LDID/2" || codePage == u"LDID/1";
    const auto decode = [dos](const char* bytes) {
        return dos ? QStringDecoder("IBM850").decode(QByteArray(bytes)) : decodeUtf8OrAnsi(QByteArray(bytes));
    };
    Records out;
    QStringList names;
    QList<char> types;
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(h, f, name, nullptr, nullptr);
        names << QString::fromLatin1(name);
        types << DBFGetNativeFieldType(h, f);
    }
    out << names;
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(h, r))
            continue;
        QStringList record;
        for (int f = 0; f < fields; ++f) {
            if (DBFIsAttributeNULL(h, r, f)) {
                record << QString();
                continue;
            }
            const QString raw = decode(DBFReadStringAttribute(h, r, f)).trimmed();
            switch (types[f]) {
            case 'N':
            case 'F':
                record << QString(raw).replace(u'.', u',');
                break;
            case 'D':
                record << (raw.size() == 8 ? raw.mid(6, 2) + u'.' + raw.mid(4, 2) + u'.' + raw.left(4) : raw);
                break;
            case 'L':
                record << (raw.isEmpty() || raw == u"?"
                               ? QString()
                               : booleanText(QStringLiteral("TtYyJj").contains(raw[0])));
                break;
            default:
                record << raw;
            }
        }
        out << record;
    }
    return out;
}

// The text of an HTML element and its children, blanks collapsed.
QString htmlText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(content)).simplified();
    xmlFree(content);
    return t;
}

std::optional<Records> readHtml(const QByteArray& bytes, const QString& fileName, QString* error) {
    // libxml2's HTML parser, without the network and without entity loading; the first table's rows.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc) {
        failed(error, text("%1 enthält keine Tabelle.").arg(fileName));
        return std::nullopt;
    }
    const auto named = [](xmlNode* n, const char* name) {
        return n->type == XML_ELEMENT_NODE &&
               xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
    };
    // Depth-first search for the first table, without recursion.
    xmlNode* table = nullptr;
    QList<xmlNode*> stack{xmlDocGetRootElement(doc.get())};
    while (!stack.isEmpty() && !table) {
        xmlNode* n = stack.takeLast();
        if (!n)
            continue;
        if (named(n, "table")) {
            table = n;
            break;
        }
        QList<xmlNode*> children;
        for (xmlNode* c = n->children; c; c = c->next)
            children << c;
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack << children[i];
    }
    if (!table) {
        failed(error, text("%1 enthält keine Tabelle.").arg(fileName));
        return std::nullopt;
    }
    // Rows of the table itself and of its head, body and foot (not of tables inside cells).
    Records out;
    qint64 cells = 0;
    const auto takeRow = [&](xmlNode* tr) {
        QStringList record;
        for (xmlNode* c = tr->children; c; c = c->next)
            if (named(c, "td") || named(c, "th"))
                record << htmlText(c);
        cells += record.size();
        bool any = false;
        for (const QString& v : std::as_const(record))
            any = any || !v.isEmpty();
        if (any)
            out << record.mid(0, MaxColumns);
    };
    for (xmlNode* n = table->children; n && cells <= MaxCells; n = n->next) {
        if (named(n, "tr"))
            takeRow(n);
        else if (named(n, "thead") || named(n, "tbody") || named(n, "tfoot"))
            for (xmlNode* tr = n->children; tr && cells <= MaxCells; tr = tr->next)
                if (named(tr, "tr"))
                    takeRow(tr);
    }
    if (cells > MaxCells) {
        failed(error, text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(MaxCells));
        return std::nullopt;
    }
    return out;
}

std::optional<Records> readXml(const QByteArray& bytes, const QString& fileName, QString* error) {
    // The root's child elements are the records; a record's attributes and child elements its fields, the
    // columns in the order their names first appear.
    QXmlStreamReader x(bytes);
    QStringList names;
    Records rows;
    qint64 cells = 0;
    int depth = 0;
    QStringList record;
    const auto column = [&](const QString& name) {
        qsizetype i = names.indexOf(name);
        if (i < 0 && names.size() < MaxColumns) {
            names << name;
            i = names.size() - 1;
        }
        return i;
    };
    const auto put = [&](const QString& name, const QString& value) {
        const qsizetype i = column(name);
        if (i < 0)
            return;
        while (record.size() <= i)
            record << QString();
        record[i] = value;
        ++cells;
    };
    while (!x.atEnd() && cells <= MaxCells) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2) {
                record.clear();
                for (const QXmlStreamAttribute& a : x.attributes())
                    put(a.name().toString(), a.value().toString());
            } else if (depth == 3) {
                put(x.name().toString(), x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 2)
                rows << record;
            --depth;
        }
    }
    if (cells > MaxCells) {
        failed(error, text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(MaxCells));
        return std::nullopt;
    }
    if (x.hasError()) {
        failed(error, text("%1 ist beschädigt: %2").arg(fileName, x.errorString()));
        return std::nullopt;
    }
    rows.prepend(names);
    return rows;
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
    if (suffix == u"mdb" || suffix == u"accdb")
        return Kind::Access;
    if (suffix == u"docx")
        return Kind::Docx;
    return Kind::Text;
}

bool namesColumns(Kind kind) {
    return kind == Kind::Dbf || kind == Kind::Xml || kind == Kind::Sav || kind == Kind::Access;
}

bool hasTables(Kind kind) {
    return kind == Kind::Access || kind == Kind::Docx;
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
    return QStringList();
}

std::optional<Records> read(const QString& fileName, Kind kind, QString* error, const QString& table) {
    // Every kind is checked as a regular file within the size limit first, also those a library opens by
    // name.
    const std::optional<QByteArray> bytes =
        RegularFile::read(fileName, kind == Kind::Access ? MaxDatabaseBytes : MaxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    switch (kind) {
    case Kind::Xlsx:
        return readXlsx(*bytes, fileName, error);
    case Kind::Ods:
        return readOds(*bytes, fileName, error);
    case Kind::Xls:
        return readXls(fileName, error);
    case Kind::Dbf:
        return readDbf(fileName, error);
    case Kind::Html:
        return readHtml(*bytes, fileName, error);
    case Kind::Xml:
        return readXml(*bytes, fileName, error);
    case Kind::Sav:
        return SpssFile::read(*bytes, fileName, error);
    case Kind::Lotus:
    case Kind::Quattro:
        return LotusFile::read(*bytes, fileName, error);
    case Kind::Access:
        return AccessFile::read(*bytes, fileName, table, error);
    case Kind::Docx:
        return WordFile::read(*bytes, fileName, table, error);
    case Kind::Text:
        break;
    }
    failed(error, text("%1 ist keine Tabelle dieses Formats.").arg(fileName));
    return std::nullopt;
}

} // namespace AddressSources
