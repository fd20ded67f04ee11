/*
 * Exports a measurement table as a file, to the clipboard or to a data source, as set out by an
 * export specification: a versioned JSON file that ExportSpecification loads and saves.
 * chosenFields picks the columns. sheetOf wraps the MemTable as an ExportWriters::Sheet whose text
 * callback formats values through cell(). write then chooses by kind between a library writer, a
 * byte writer and textFile (separated text, HTML, XML), encodes text output and writes it
 * atomically. Changes the output forces on values are gathered in an ExportWriters::Changes and
 * handed back as text. ExportMessdaten runs a device's stored default export through the callbacks
 * in Run.
 */
#include "MeasuredDataExport.h"

#include "AtomicFile.h"
#include "ExportWriterSupport.h"
#include "ExportWriters.h"
#include "IniFile.h"
#include "MemTable.h"
#include "RecordCopy.h"
#include "RegularFile.h"
#include "SourceProcess.h"
#include "TfrmDatenModul.h"
#include "WindowsText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace {

// load accepts a file only when "format" holds this value and "version" is 1; any other file gets
// the not-ours message.
const QString Format = QStringLiteral("MX9-ExportSpecification");
using Kind = ExportSpecification::Kind;
struct KindEntry {
    Kind kind;
    const char* name;   // in the specification file
    const char* suffix; // of the files written
};
// Links each kind to its name in the specification file and to the suffix of the files it writes.
// Clipboard and odbc write no file and have no suffix. A kind missing here gives empty results
// from kindName and suffix.
const KindEntry Kinds[] = {
    {Kind::Text, "text", "txt"},        {Kind::Csv, "csv", "csv"},    {Kind::Html, "html", "html"},
    {Kind::Xml, "xml", "xml"},          {Kind::Xlsx, "xlsx", "xlsx"}, {Kind::Ods, "ods", "ods"},
    {Kind::Clipboard, "clipboard", ""}, {Kind::Sql, "sql", "sql"},    {Kind::Rtf, "rtf", "rtf"},
    {Kind::Pdf, "pdf", "pdf"},          {Kind::Dbf, "dbf", "dbf"},    {Kind::Sylk, "sylk", "slk"},
    {Kind::Dif, "dif", "dif"},          {Kind::Ldif, "ldif", "ldif"}, {Kind::Sav, "sav", "sav"},
    {Kind::Docx, "docx", "docx"},       {Kind::Xls, "xls", "xls"},    {Kind::Wks, "wks", "wk1"},
    {Kind::Quattro, "quattro", "wq1"},  {Kind::Odbc, "odbc", ""}};
// encoded() handles ANSI and UTF-16 by name and treats any other value as UTF-8.
const QString Utf8 = QStringLiteral("UTF-8"), Utf16 = QStringLiteral("UTF-16"),
              Ansi = QStringLiteral("Windows-1252");

QString text(const char* source) {
    return QCoreApplication::translate("TfrmDatenModul", source);
}

// Whole doubles up to 2^53 are printed as plain digits and other doubles with 15 significant
// digits. The point then becomes the decimal separator, and the digits before it are grouped.
// Example with "." for thousands and ',' for decimals: 1234567.5 gives whole "1234567", a
// separator goes in at 4 and then at 1, and the result is "1.234.567,5".
QString cell(const QVariant& v, const ExportSpecification& s) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number as its digits, as far as a double holds every whole number exactly (2^53).
        const double d = v.toDouble();
        QString t = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0
                        ? QString::number(qint64(d))
                        : QString::number(d, 'g', 15);
        // Exponent form only has its point replaced, with no grouping: 1.5e+20 becomes "1,5e+20"
        // with a comma separator.
        if (t.contains(u'e'))
            return t.replace(u'.', s.decimalSeparator);
        const qsizetype point = t.indexOf(u'.');
        QString whole = point < 0 ? t : t.left(point);
        // The digits before the point, after a sign, grouped by three from the right.
        if (!s.thousandsSeparator.isEmpty())
            for (qsizetype at = whole.size() - 3; at > (whole.startsWith(u'-') ? 1 : 0); at -= 3)
                whole.insert(at, s.thousandsSeparator);
        return point < 0 ? whole : whole + s.decimalSeparator + t.mid(point + 1);
    }
    case QMetaType::QDate:
        return v.toDate().toString(s.dateFormat);
    case QMetaType::QTime:
        return v.toTime().toString(s.timeFormat);
    case QMetaType::QDateTime:
        // A date-time uses both formats joined by one blank.
        return v.toDateTime().toString(s.dateFormat + u' ' + s.timeFormat);
    case QMetaType::Bool:
        return v.toBool() ? s.trueText : s.falseText;
    default:
        return v.toString();
    }
}

// A CSV field in double quotes when it holds the separator, a quote or a line break.
QString csvField(QString t, const QString& separator) {
    // Example with separator ";": a;b"c becomes "a;b""c", because inner quotes are doubled before
    // the field is wrapped in quotes.
    if (t.contains(separator) || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
        t = u'"' + t.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return t;
}

} // namespace

QString ExportSpecification::kindName(Kind kind) {
    for (const KindEntry& k : Kinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return {};
}

QString ExportSpecification::suffix(Kind kind) {
    for (const KindEntry& k : Kinds)
        if (k.kind == kind)
            return QLatin1String(k.suffix);
    return {};
}

QStringList ExportSpecification::encodings() {
    return {Utf8, Ansi, Utf16};
}

// Reads the file through RegularFile::read and passes its error on. Text that is not a JSON
// object, or has the wrong format name or version, gets notOurs as the error.
std::optional<QJsonObject> readSpecificationDocument(const QString& fileName, const QString& format,
                                                     const QString& notOurs, QString* error) {
    const std::optional<QByteArray> bytes = RegularFile::read(fileName, 1 << 20, error);
    if (!bytes)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    if (o.value(u"format").toString() != format || o.value(u"version").toInt() != 1) {
        if (error)
            *error = notOurs;
        return std::nullopt;
    }
    return o;
}

bool writeSpecificationDocument(const QString& fileName, const QJsonObject& document, QString* error) {
    return AtomicFile::write(fileName, QJsonDocument(document).toJson(), error);
}

// Keys that are missing keep the defaults of ExportSpecification, except thousandsSeparator and
// currencySymbol, which become empty. "captions" defaults to true. A decimal separator is used
// only if it is exactly one character, and an encoding only if it is one of the three names. The
// kind stays at its default when the name is unknown.
std::optional<ExportSpecification> ExportSpecification::load(const QString& fileName, QString* error) {
    const std::optional<QJsonObject> document = readSpecificationDocument(
        fileName, Format, text("%1 ist keine Exportvorgabe dieses Programms.").arg(fileName), error);
    if (!document)
        return std::nullopt;
    const QJsonObject& o = *document;
    ExportSpecification s;
    for (const KindEntry& k : Kinds)
        if (QLatin1String(k.name) == o.value(u"kind").toString())
            s.kind = k.kind;
    s.targetFile = o.value(u"targetFile").toString();
    for (const QJsonValue& c : o.value(u"columns").toArray())
        s.columns << c.toString();
    s.captions = o.value(u"captions").toBool(true);
    s.fieldSeparator = o.value(u"fieldSeparator").toString(s.fieldSeparator);
    s.recordSeparator = o.value(u"recordSeparator").toString(s.recordSeparator);
    s.dateFormat = o.value(u"dateFormat").toString(s.dateFormat);
    s.timeFormat = o.value(u"timeFormat").toString(s.timeFormat);
    const QString dec = o.value(u"decimalSeparator").toString();
    if (dec.size() == 1)
        s.decimalSeparator = dec[0];
    s.thousandsSeparator = o.value(u"thousandsSeparator").toString();
    s.currencySymbol = o.value(u"currencySymbol").toString();
    s.trueText = o.value(u"trueText").toString(s.trueText);
    s.falseText = o.value(u"falseText").toString(s.falseText);
    if (encodings().contains(o.value(u"encoding").toString()))
        s.encoding = o.value(u"encoding").toString();
    // Passing the data source through withoutPassword on load drops a password typed into the file
    // by hand.
    s.dataSource = SourceProcess::withoutPassword(o.value(u"dataSource").toString());
    s.user = o.value(u"user").toString();
    s.table = o.value(u"table").toString();
    return s;
}

bool ExportSpecification::save(const QString& fileName, QString* error) const {
    const QJsonObject o{{"format", Format},
                        {"version", 1},
                        {"kind", kindName(kind)},
                        {"targetFile", targetFile},
                        {"columns", QJsonArray::fromStringList(columns)},
                        {"captions", captions},
                        {"fieldSeparator", fieldSeparator},
                        {"recordSeparator", recordSeparator},
                        {"dateFormat", dateFormat},
                        {"timeFormat", timeFormat},
                        {"decimalSeparator", QString(decimalSeparator)},
                        {"thousandsSeparator", thousandsSeparator},
                        {"currencySymbol", currencySymbol},
                        {"trueText", trueText},
                        {"falseText", falseText},
                        {"encoding", encoding}};
    // The password stays out, also where it was typed into the connection string.
    QJsonObject document = o;
    // Only an ODBC specification stores its data source, user and table.
    if (kind == Kind::Odbc) {
        document.insert(QStringLiteral("dataSource"), SourceProcess::withoutPassword(dataSource));
        document.insert(QStringLiteral("user"), user);
        document.insert(QStringLiteral("table"), table);
    }
    return writeSpecificationDocument(fileName, document, error);
}

namespace MeasuredDataExport {

// The name must be a plain file name. A blank name, one with a slash or backslash, or one starting
// with a dot (this also excludes "." and "..") gives an empty path, which ExportMessdaten reports
// as a missing specification. Example: folder "/cfg", name "Std", device "K1" give
// "/cfg/Std.EXP-K1".
QString specificationFile(const QString& folder, const QString& name, const QString& deviceKey) {
    if (name.trimmed().isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return {};
    return QDir(folder).filePath(name + QStringLiteral(".EXP-") + deviceKey);
}

namespace {

// The fields written, in order, and their names; empty (with *error) when the specification names a field
// the table lacks.
std::optional<QList<int>> chosenFields(const MemTable& table, const ExportSpecification& spec,
                                       QString* error) {
    QList<int> fields;
    // An empty column list means every field of the table, in table order.
    if (spec.columns.isEmpty()) {
        for (int i = 0; i < table.fieldCount(); ++i)
            fields << i;
        return fields;
    }
    for (const QString& c : spec.columns) {
        const int i = table.fieldIndex(c);
        if (i < 0) {
            if (error)
                *error = text("Feld %1 nicht gefunden.").arg(c);
            return std::nullopt;
        }
        fields << i;
    }
    return fields;
}

// Text in the character set of the export settings; text and CSV in UTF-8 begin with a byte-order mark.
QByteArray encoded(const QString& t, const ExportSpecification& spec, bool byteOrderMark) {
    // UTF-16 is always little-endian with a byte-order mark; the byteOrderMark flag only matters
    // for UTF-8.
    if (spec.encoding == Ansi)
        return encodeAnsi(t);
    if (spec.encoding == Utf16) {
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return utf16.encode(t);
    }
    return byteOrderMark ? "\xEF\xBB\xBF" + t.toUtf8() : t.toUtf8();
}

// Separated text, HTML and XML.
bool textFile(const ExportWriters::Sheet& sheet, const ExportSpecification& spec, QString& out,
              QString* error) {
    QStringList names = sheet.columns;
    const auto cancelled = [error] {
        if (error)
            *error = text("Datenexport wurde vom Benutzer abgebrochen.");
        return false;
    };
    const auto step = [&](int r) { return !sheet.step || sheet.step(r); };
    // The renaming pass compares each name only with the final names before it. If two captions
    // give the same name N, the second becomes N_2, then N_3, and so on.
    if (spec.kind == Kind::Xml) {
        // One element a row, named "Row", holding an element a column named after its caption. A caption that
        // is no XML name is written under the name ExportWriters::xmlName makes of it (numbered where two
        // names meet), the caption itself in the element's attribute "caption", and said.
        for (int k = 0; k < names.size(); ++k) {
            const QString name = ExportWriters::xmlName(names[k]);
            QString unique = name;
            for (int n = 2; names.mid(0, k).contains(unique); ++n)
                unique = name + u'_' + QString::number(n);
            if (unique != names[k] && sheet.changes)
                sheet.changes->addName(names[k], unique);
            names[k] = unique;
        }
        QStringList captions;
        for (int k = 0; k < names.size(); ++k)
            captions << (names[k] != sheet.columns[k] ? ExportWriters::xmlText(sheet, sheet.columns[k], -1, k)
                                                      : QString());
        // The declaration names spec.encoding, which matches the bytes that encoded() later makes
        // of this text.
        out = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(spec.encoding);
        QXmlStreamWriter x(&out);
        x.setAutoFormatting(true);
        x.writeStartElement(
            ExportWriters::xmlName(sheet.name.isEmpty() ? QStringLiteral("Data") : sheet.name));
        for (int r = 0; r < sheet.rows; ++r) {
            if (!step(r))
                return cancelled();
            x.writeStartElement(QStringLiteral("Row"));
            for (int k = 0; k < names.size(); ++k) {
                x.writeStartElement(names[k]);
                if (names[k] != sheet.columns[k])
                    x.writeAttribute(QStringLiteral("caption"), captions[k]);
                // A carriage return is written as its reference: a parser reads a bare one as a line feed.
                const QStringList lines = ExportWriters::xmlText(sheet, sheet.text(r, k), r, k).split(u'\r');
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (i > 0)
                        x.writeEntityReference(QStringLiteral("#13"));
                    if (!lines[i].isEmpty())
                        x.writeCharacters(lines[i]);
                }
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        // The writer refuses what XML cannot hold, which xmlText has replaced; a refusal left would be a
        // broken file.
        if (x.hasError()) {
            if (error)
                *error = text("Datei kann nicht angelegt werden.");
            return false;
        }
        out += u'\n';
        return true;
    }
    const bool html = spec.kind == Kind::Html;
    const bool csv = spec.kind == Kind::Csv;
    // The clipboard takes tab-separated lines, as spreadsheets paste them.
    const QString sep = spec.kind == Kind::Clipboard          ? QStringLiteral("\t")
                        : csv && spec.fieldSeparator == u"\t" ? QStringLiteral(";")
                                                              : spec.fieldSeparator;
    const QString end = spec.kind == Kind::Clipboard ? QStringLiteral("\n") : spec.recordSeparator;
    // HTML rows always end in CRLF, whatever the record separator, and their values are
    // HTML-escaped. CSV quotes each cell against the separator actually used.
    const auto line = [&](const QStringList& values) {
        if (html) {
            QString o = QStringLiteral("<tr>");
            for (const QString& v : values)
                o += QStringLiteral("<td>") + v.toHtmlEscaped() + QStringLiteral("</td>");
            return o + QStringLiteral("</tr>\r\n");
        }
        QStringList cells = values;
        if (csv)
            for (QString& c : cells)
                c = csvField(c, sep);
        return cells.join(sep) + end;
    };
    // Separated text without quotes (the text kind, the clipboard) writes a value as it is; one that holds
    // the field separator or a character of the record separator is split there by whoever reads it, which
    // the user is told.
    const auto splits = [&](const QString& value) {
        // Nothing is reported when no Changes object is attached; HTML and CSV never report,
        // because markup and quotes keep their values whole.
        if (html || csv || !sheet.changes)
            return false;
        if (!sep.isEmpty() && value.contains(sep))
            return true;
        return std::any_of(end.cbegin(), end.cend(), [&value](QChar c) { return value.contains(c); });
    };
    // Captions are reported as row 0 and data as r + 1, so reported rows count from 1 below the
    // caption line.
    if (spec.captions)
        for (const QString& name : names)
            if (splits(name))
                sheet.changes->add(ExportWriters::Changes::SeparatorsInText, 0, name);
    if (html)
        out = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"%1\"></head><body><table>\r\n")
                  .arg(spec.encoding == Utf16 ? QStringLiteral("UTF-16") : spec.encoding);
    if (spec.captions)
        out += line(names);
    // The separated kinds append their lines to out, which both callers pass in empty.
    for (int r = 0; r < sheet.rows; ++r) {
        if (!step(r))
            return cancelled();
        QStringList values;
        for (int k = 0; k < names.size(); ++k) {
            values << sheet.text(r, k);
            if (splits(values.back()))
                sheet.changes->add(ExportWriters::Changes::SeparatorsInText, r + 1, names[k]);
        }
        out += line(values);
    }
    if (html)
        out += QStringLiteral("</table></body></html>\r\n");
    return true;
}

// The table as a sheet of the chosen fields: values typed, texts as the specification formats them (a
// currency field's value followed by the currency).
ExportWriters::Sheet sheetOf(const MemTable& table, const ExportSpecification& spec, const QList<int>& fields,
                             const std::function<bool(int, int)>& progress) {
    // The callbacks capture the table and the specification by reference. The sheet is therefore
    // used only while both exist, as in clipboardText and write.
    ExportWriters::Sheet sheet;
    sheet.name = table.name();
    for (int i : fields)
        sheet.columns << table.field(i).name;
    sheet.rows = table.recordCount();
    sheet.captions = spec.captions;
    sheet.dateFormat = spec.dateFormat;
    sheet.timeFormat = spec.timeFormat;
    sheet.value = [&table, fields](int row, int column) {
        const QVariant v = table.valueAt(row, fields[column]);
        // A null value becomes an invalid QVariant, so writers see one kind of empty cell.
        return v.isNull() ? QVariant() : v;
    };
    sheet.text = [&table, &spec, fields](int row, int column) {
        const int field = fields[column];
        QString t = cell(table.valueAt(row, field), spec);
        if (table.field(field).type == TFieldType::ftCurrency && !spec.currencySymbol.isEmpty() &&
            !t.isEmpty())
            t += u' ' + spec.currencySymbol;
        return t;
    };
    const int rows = sheet.rows;
    // Progress is asked only at rows 0, 500, 1000 and so on, so a stop takes effect at those rows.
    // Callers report the final rows/rows themselves after success.
    sheet.step = [progress, rows](int r) { return !progress || r % 500 != 0 || progress(r, rows); };
    return sheet;
}

} // namespace

std::optional<QString> clipboardText(const MemTable& table, const ExportSpecification& spec,
                                     const std::function<bool(int, int)>& progress, QString* error,
                                     QString* changes) {
    if (changes)
        changes->clear();
    const std::optional<QList<int>> fields = chosenFields(table, spec, error);
    if (!fields)
        return std::nullopt;
    // A copy with its kind set to Clipboard makes textFile use tabs and "\n", whatever kind the
    // specification has.
    ExportSpecification asText = spec;
    asText.kind = Kind::Clipboard;
    ExportWriters::Sheet sheet = sheetOf(table, asText, *fields, progress);
    ExportWriters::Changes changed;
    sheet.changes = &changed;
    QString out;
    if (!textFile(sheet, asText, out, error))
        return std::nullopt;
    if (changes)
        *changes = changed.text();
    return out;
}

// Clipboard specifications are refused here. ODBC goes to writeDataSource, and no changes are
// reported for it. Every other kind is built into one byte array, or one library file, before
// anything reaches fileName.
bool write(const MemTable& table, const ExportSpecification& spec, const QString& fileName,
           const std::function<bool(int, int)>& progress, QString* error, QString* changes) {
    if (changes)
        changes->clear();
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (spec.kind == Kind::Clipboard)
        return failed(text("Die Zwischenablage ist keine Datei."));
    const std::optional<QList<int>> fields = chosenFields(table, spec, error);
    if (!fields)
        return false;
    if (spec.kind == Kind::Odbc)
        return writeDataSource(table, spec, *fields, progress, error);
    // Whether the user stopped the export, told apart from a writer's failure, whose reason names the file.
    bool stopped = false;
    // Records whether the user stopped the export. A byte writer's failure after a stop keeps its
    // own reason, without the file name from failureText.
    const auto watched = [&progress, &stopped](int done, int all) {
        stopped = progress && !progress(done, all);
        return !stopped;
    };
    ExportWriters::Sheet sheet = sheetOf(table, spec, *fields, watched);
    ExportWriters::Changes changed;
    sheet.changes = &changed;
    const auto said = [&changed, changes] {
        if (changes)
            *changes = changed.text();
    };
    bool ok = false;
    bool textual = false; // written in the export settings' character set
    QByteArray bytes;
    QString out;
    switch (spec.kind) {
    case Kind::Xlsx:
    case Kind::Dbf: {
        // The library writes a file of its own, beside the target under a name with the kind's ending (the
        // dbf writer chooses its file by it), readable as any exported file.
        AtomicFile::Replacement replacement(fileName, ExportSpecification::suffix(spec.kind));
        if (!replacement.create(error))
            return false;
        ok = spec.kind == Kind::Xlsx ? ExportWriters::xlsx(sheet, replacement, error)
                                     : ExportWriters::dbf(sheet, replacement, error);
        // A new file as readable as the other exports; one written over keeps its permissions.
        replacement.useCreationMask();
        ok = ok && replacement.commit(error);
        if (ok && progress)
            progress(sheet.rows, sheet.rows);
        if (ok)
            said();
        return ok;
    }
    case Kind::Ods:
    case Kind::Rtf:
    case Kind::Pdf:
    case Kind::Ldif:
    case Kind::Sav:
    case Kind::Docx:
    case Kind::Xls:
    case Kind::Wks:
    case Kind::Quattro: {
        // Formats of their own bytes, whatever the character set.
        const auto writer = spec.kind == Kind::Ods       ? ExportWriters::ods
                            : spec.kind == Kind::Rtf     ? ExportWriters::rtf
                            : spec.kind == Kind::Pdf     ? ExportWriters::pdf
                            : spec.kind == Kind::Sav     ? ExportWriters::sav
                            : spec.kind == Kind::Docx    ? ExportWriters::docx
                            : spec.kind == Kind::Xls     ? ExportWriters::xls
                            : spec.kind == Kind::Wks     ? ExportWriters::wk1
                            : spec.kind == Kind::Quattro ? ExportWriters::wq1
                                                         : ExportWriters::ldif;
        QString reason;
        ok = writer(sheet, bytes, &reason);
        if (!ok && error)
            *error = stopped || reason.isEmpty() ? reason : AtomicFile::failureText(fileName, reason);
        break;
    }
    case Kind::Sql:
    case Kind::Sylk:
    case Kind::Dif: {
        const auto writer = spec.kind == Kind::Sql    ? ExportWriters::sql
                            : spec.kind == Kind::Sylk ? ExportWriters::sylk
                                                      : ExportWriters::dif;
        // SQL, SYLK and DIF make text, which is encoded without a byte-order mark.
        ok = writer(sheet, out, error);
        bytes = encoded(out, spec, false);
        textual = true;
        break;
    }
    default:
        textual = true;
        ok = textFile(sheet, spec, out, error);
        // Only text and CSV in UTF-8 get the byte-order mark; HTML and XML name their charset
        // instead.
        bytes = encoded(out, spec, spec.kind == Kind::Text || spec.kind == Kind::Csv);
        break;
    }
    if (!ok)
        return false;
    // Windows-1252 writes the characters it lacks as "?": where, is said.
    if (spec.encoding == Ansi && textual) {
        // A text lacks characters when encoding it to Windows-1252 and back does not give the same
        // text. Captions count only when they are written, and rows are counted from 1.
        const auto lacking = [](const QString& t) { return decodeAnsi(encodeAnsi(t)) != t; };
        for (int c = 0; c < sheet.columns.size(); ++c)
            if (spec.captions && lacking(sheet.columns[c]))
                changed.add(ExportWriters::Changes::CharactersReplaced, 0, sheet.columns[c]);
        for (int r = 0; r < sheet.rows; ++r)
            for (int c = 0; c < sheet.columns.size(); ++c)
                if (lacking(sheet.text(r, c)))
                    changed.add(ExportWriters::Changes::CharactersReplaced, r + 1, sheet.columns[c]);
    }
    // The check above runs before this write, so changes are reported only for a file that was
    // written.
    if (!AtomicFile::write(fileName, bytes, error))
        return false;
    if (progress)
        progress(sheet.rows, sheet.rows);
    said();
    return true;
}

// Reduces field types to the few list column types: every integer kind becomes Largeint, float and
// BCD kinds become Float, the timestamp kinds become DateTime, and unknown stays unknown. Every
// other type becomes WideString.
TFieldType listColumnType(TFieldType fieldType) {
    using T = TFieldType;
    switch (fieldType) {
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
    case T::ftLargeint:
    case T::ftLongWord:
    case T::ftShortint:
    case T::ftByte:
        return T::ftLargeint;
    case T::ftFloat:
    case T::ftBCD:
    case T::ftFMTBcd:
    case T::ftExtended:
    case T::ftSingle:
        return T::ftFloat;
    case T::ftCurrency:
        return T::ftCurrency;
    case T::ftBoolean:
        return T::ftBoolean;
    case T::ftDate:
        return T::ftDate;
    case T::ftTime:
        return T::ftTime;
    case T::ftDateTime:
    case T::ftTimeStamp:
    case T::ftOraTimeStamp:
        return T::ftDateTime;
    case T::ftUnknown:
        return T::ftUnknown;
    default:
        return T::ftWideString;
    }
}

// Returns an empty QVariant for no value, and nothing at all when the stored value cannot be read
// as the column's type. Examples for Largeint: "42" gives 42, 42.0 gives 42 through the double
// branch, 42.5 and "abc" give nothing.
std::optional<QVariant> listColumnValue(TFieldType columnType, const QVariant& stored) {
    using T = TFieldType;
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    // An empty text in a typed column is no value, as an emptied editor leaves it.
    if (columnType != T::ftWideString && columnType != T::ftUnknown &&
        stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        return QVariant();
    bool ok = false;
    switch (columnType) {
    case T::ftLargeint: {
        // A whole number stored as a float or a text (SQLite keeps what it is given) counts when it is one.
        const bool floating = stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float;
        // For a float, n stays 0 and ok stays false, so the value always goes through the double
        // branch, which accepts only whole values below 9e15.
        const qlonglong n = floating ? 0 : stored.toLongLong(&ok);
        if (!ok) {
            const double d = stored.toDouble(&ok);
            ok = ok && d == std::floor(d) && std::abs(d) < 9.0e15;
            return ok ? std::optional<QVariant>(qlonglong(d)) : std::nullopt;
        }
        return QVariant(n);
    }
    case T::ftFloat:
    case T::ftCurrency: {
        const double d = stored.toDouble(&ok);
        return ok && std::isfinite(d) ? std::optional<QVariant>(d) : std::nullopt;
    }
    case T::ftBoolean: {
        if (stored.typeId() == QMetaType::Bool)
            return stored;
        const qlonglong n = stored.toLongLong(&ok);
        // Only 0 and 1 count as numbers; 2 gives nothing, and so does "yes".
        if (ok && (n == 0 || n == 1))
            return QVariant(n == 1);
        const QString t = stored.toString().trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"false", Qt::CaseInsensitive) == 0)
            return QVariant(t.compare(u"true", Qt::CaseInsensitive) == 0);
        return std::nullopt;
    }
    case T::ftDate:
    case T::ftTime:
    case T::ftDateTime: {
        // The date or time part is taken from whatever storedDateTime reads. A date-time is
        // rebuilt from its date and time, so any offset the stored value carried is dropped.
        const QDateTime when = storedDateTime(stored);
        if (!when.isValid())
            return std::nullopt;
        if (columnType == T::ftDate)
            return QVariant(when.date());
        if (columnType == T::ftTime)
            return QVariant(when.time());
        return QVariant(QDateTime(when.date(), when.time()));
    }
    default:
        return stored;
    }
}

// The key is the device key, '_' and the menu number, for example "K1_3" in section DefaultExport.
// A missing key gives "NOEXPORT", which ExportMessdaten takes to mean no export is set.
QString defaultName(const TfrmDatenModul& dm, const QString& deviceKey, int menuNumber) {
    return IniFile(dm.IniDateiFileName)
        .readString(QStringLiteral("DefaultExport"), deviceKey + u'_' + QString::number(menuNumber),
                    QStringLiteral("NOEXPORT"));
}

void setDefaultName(const TfrmDatenModul& dm, const QString& deviceKey, int menuNumber, const QString& name) {
    IniFile(dm.IniDateiFileName)
        .writeString(QStringLiteral("DefaultExport"), deviceKey + u'_' + QString::number(menuNumber), name);
}

Outcome ExportMessdaten(TfrmDatenModul& dm, const QString& deviceKey, const QString& name, qint64 intIncNo,
                        Run& run, QString* error) {
    // NOEXPORT is checked before the measurement tables are loaded; the specification file is
    // checked after they are loaded.
    if (name == u"NOEXPORT") {
        dm.showMessage(text("Für diesen Messungstyp ist kein Export hinterlegt."));
        return Outcome::NoExport;
    }
    dm.Readout.MakeMemoryTables();
    dm.Readout.LoadMessTable(dm, intIncNo);
    const QString file = specificationFile(dm.IniDateiPfad, name, deviceKey);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return Outcome::MissingSpecification;
    const std::optional<ExportSpecification> spec = ExportSpecification::load(file, error);
    if (!spec)
        return Outcome::Failed;
    // The clipboard kind needs a run.clipboard callback; without one the text is made but the call
    // fails.
    if (spec->kind == Kind::Clipboard) {
        const std::optional<QString> t =
            clipboardText(dm.Readout.Messdaten(0), *spec, run.progress, error, &run.changes);
        if (!t || !run.clipboard)
            return Outcome::Failed;
        run.clipboard(*t);
        run.written.clear();
        return Outcome::Written;
    }
    // No file name is given, and changes are not collected for a data source.
    if (spec->kind == Kind::Odbc) {
        // A saved specification holds no password: a data source that asks for one refuses, with its message.
        if (!write(dm.Readout.Messdaten(0), *spec, {}, run.progress, error))
            return Outcome::Failed;
        run.written.clear();
        run.writtenTable = spec->table;
        run.writtenDataSource = SourceProcess::withoutPassword(spec->dataSource);
        return Outcome::Written;
    }
    if (spec->targetFile.isEmpty())
        return Outcome::Failed;
    // An existing target is overwritten only when confirmOverwrite exists and returns true;
    // without a callback the export is declined.
    if (QFileInfo::exists(spec->targetFile) &&
        !(run.confirmOverwrite &&
          run.confirmOverwrite(text("Exportdatei ist bereits vorhanden!") + QStringLiteral("\r\n") +
                               text("Soll die Datei überschrieben werden?"))))
        return Outcome::Declined;
    if (!write(dm.Readout.Messdaten(0), *spec, spec->targetFile, run.progress, error, &run.changes))
        return Outcome::Failed;
    run.written = spec->targetFile;
    return Outcome::Written;
}

} // namespace MeasuredDataExport
