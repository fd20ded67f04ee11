#include "MeasuredDataExport.h"

#include "IniFile.h"
#include "MemTable.h"
#include "RegularFile.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

const QString Format = QStringLiteral("MX9-ExportSpecification");
const QList<QPair<ExportSpecification::Kind, QString>> Kinds = {{ExportSpecification::Kind::Text, "text"},
                                                                {ExportSpecification::Kind::Csv, "csv"},
                                                                {ExportSpecification::Kind::Html, "html"},
                                                                {ExportSpecification::Kind::Xml, "xml"}};

QString text(const char* source) {
    return QCoreApplication::translate("TfrmDatenModul", source);
}

QString cell(const QVariant& v, const ExportSpecification& s) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
    case QMetaType::Float: {
        QString t = QString::number(v.toDouble(), 'g', 15);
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
        return v.toDateTime().toString(s.dateFormat + u' ' + s.timeFormat);
    case QMetaType::Bool:
        return v.toBool() ? s.trueText : s.falseText;
    default:
        return v.toString();
    }
}

// A CSV field in double quotes when it holds the separator, a quote or a line break.
QString csvField(QString t, const QString& separator) {
    if (t.contains(separator) || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
        t = u'"' + t.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return t;
}

} // namespace

QString ExportSpecification::kindName(Kind kind) {
    for (const auto& [k, n] : Kinds)
        if (k == kind)
            return n;
    return {};
}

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
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(document).toJson()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

std::optional<ExportSpecification> ExportSpecification::load(const QString& fileName, QString* error) {
    const std::optional<QJsonObject> document = readSpecificationDocument(
        fileName, Format, text("%1 ist keine Exportvorgabe dieses Programms.").arg(fileName), error);
    if (!document)
        return std::nullopt;
    const QJsonObject& o = *document;
    ExportSpecification s;
    for (const auto& [k, n] : Kinds)
        if (n == o.value(u"kind").toString())
            s.kind = k;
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
                        {"falseText", falseText}};
    return writeSpecificationDocument(fileName, o, error);
}

namespace MeasuredDataExport {

QString specificationFile(const QString& folder, const QString& name, const QString& deviceKey) {
    if (name.trimmed().isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return {};
    return QDir(folder).filePath(name + QStringLiteral(".EXP-") + deviceKey);
}

bool write(const MemTable& table, const ExportSpecification& spec, const QString& fileName,
           const std::function<bool(int, int)>& progress, QString* error) {
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QList<int> fields;
    QStringList names;
    if (spec.columns.isEmpty()) {
        for (int i = 0; i < table.fieldCount(); ++i)
            fields << i;
    } else {
        for (const QString& c : spec.columns) {
            const int i = table.fieldIndex(c);
            if (i < 0)
                return failed(text("Feld %1 nicht gefunden.").arg(c));
            fields << i;
        }
    }
    for (int i : fields)
        names << table.field(i).name;

    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return failed(f.errorString());
    const int rows = table.recordCount();
    // A value as text; a currency field's value followed by the currency.
    const auto value = [&](int row, int field) {
        const QVariant v = table.valueAt(row, field);
        QString t = cell(v, spec);
        if (table.field(field).type == TFieldType::ftCurrency && !spec.currencySymbol.isEmpty() && !t.isEmpty())
            t += u' ' + spec.currencySymbol;
        return t;
    };
    const auto step = [&](int r) { return !progress || r % 500 != 0 || progress(r, rows); };

    if (spec.kind == ExportSpecification::Kind::Xml) {
        // Element names: letters, digits, "_", "-", "."; not starting with a digit.
        for (QString& name : names) {
            for (QChar& c : name)
                if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
                    c = u'_';
            if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
                name.prepend(u'_');
        }
        QXmlStreamWriter x(&f);
        x.setAutoFormatting(true);
        x.writeStartDocument();
        x.writeStartElement(table.name().isEmpty() ? QStringLiteral("Data") : table.name());
        for (int r = 0; r < rows; ++r) {
            if (!step(r)) {
                f.cancelWriting();
                return failed(text("Datenexport wurde vom Benutzer abgebrochen."));
            }
            x.writeStartElement(QStringLiteral("Row"));
            for (int k = 0; k < fields.size(); ++k)
                x.writeTextElement(names[k], value(r, fields[k]));
            x.writeEndElement();
        }
        x.writeEndDocument();
    } else {
        const bool html = spec.kind == ExportSpecification::Kind::Html;
        const bool csv = spec.kind == ExportSpecification::Kind::Csv;
        const QString sep = csv && spec.fieldSeparator == u"\t" ? QStringLiteral(";") : spec.fieldSeparator;
        const auto line = [&](const QStringList& values) {
            if (html) {
                QString out = QStringLiteral("<tr>");
                for (const QString& v : values)
                    out += QStringLiteral("<td>") + v.toHtmlEscaped() + QStringLiteral("</td>");
                return out + QStringLiteral("</tr>\r\n");
            }
            QStringList cells = values;
            if (csv)
                for (QString& c : cells)
                    c = csvField(c, sep);
            return cells.join(sep) + spec.recordSeparator;
        };
        QByteArray out =
            html ? QByteArray("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>"
                              "<table>\r\n")
                 : QByteArray("\xEF\xBB\xBF");
        if (spec.captions)
            out += line(names).toUtf8();
        for (int r = 0; r < rows; ++r) {
            if (!step(r)) {
                f.cancelWriting();
                return failed(text("Datenexport wurde vom Benutzer abgebrochen."));
            }
            QStringList values;
            for (int i : fields)
                values << value(r, i);
            out += line(values).toUtf8();
            if (out.size() > (1 << 16)) {
                f.write(out);
                out.clear();
            }
        }
        if (html)
            out += "</table></body></html>\r\n";
        f.write(out);
    }
    if (!f.commit())
        return failed(f.errorString());
    if (progress)
        progress(rows, rows);
    return true;
}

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
    if (!spec || spec->targetFile.isEmpty())
        return Outcome::Failed;
    if (QFileInfo::exists(spec->targetFile) &&
        !(run.confirmOverwrite &&
          run.confirmOverwrite(text("Exportdatei ist bereits vorhanden!") + QStringLiteral("\r\n") +
                               text("Soll die Datei überschrieben werden?"))))
        return Outcome::Declined;
    if (!write(dm.Readout.Messdaten(0), *spec, spec->targetFile, run.progress, error))
        return Outcome::Failed;
    run.written = spec->targetFile;
    return Outcome::Written;
}

} // namespace MeasuredDataExport
