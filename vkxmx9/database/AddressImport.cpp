#include "AddressImport.h"

#include "DatabaseError.h"
#include "MeasuredDataExport.h"
#include "RecordCopy.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlError>

namespace {

const QString Format = QStringLiteral("MX9-ImportSpecification");
const QString Table = QStringLiteral("Addresses");

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

// A number in German form: "." groups thousands, "," separates decimals, an optional currency sign.
QString plainNumber(QString t) {
    t.remove(u'€').remove(u'.').replace(u',', u'.');
    return t.trimmed();
}

// The cell as the field's value; null on an empty cell; invalid (with *problem) when it does not fit.
QVariant convert(const QString& cell, const TableField& f, QString* problem) {
    const QString t = cell.trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    bool ok = false;
    switch (f.type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        const qlonglong v = plainNumber(t).toLongLong(&ok);
        if (ok)
            return v;
        *problem = text("keine ganze Zahl");
        return {};
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        const double v = plainNumber(t).toDouble(&ok);
        if (ok)
            return v;
        *problem = text("keine Zahl");
        return {};
    }
    case TFieldType::ftBoolean:
        if (t.compare(u"Wahr (True)", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"Falsch (False)", Qt::CaseInsensitive) == 0)
            return false;
        *problem = text("weder \"Wahr (True)\" noch \"Falsch (False)\"");
        return {};
    case TFieldType::ftDate: {
        const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (d.isValid())
            return d;
        *problem = text("kein Datum (TT.MM.JJJJ)");
        return {};
    }
    case TFieldType::ftTime: {
        QTime v = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (!v.isValid())
            v = QTime::fromString(t, QStringLiteral("HH:mm"));
        if (v.isValid())
            return v;
        *problem = text("keine Uhrzeit (hh:mm:ss)");
        return {};
    }
    case TFieldType::ftDateTime: {
        for (const char* form : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
            const QDateTime v = QDateTime::fromString(t, QString::fromLatin1(form));
            if (v.isValid())
                return v;
        }
        *problem = text("kein Zeitpunkt (TT.MM.JJJJ hh:mm:ss)");
        return {};
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
        *problem = text("Binärfelder werden nicht eingelesen");
        return {};
    default:
        if (f.size > 0 && f.type != TFieldType::ftMemo && cell.size() > f.size) {
            *problem = text("länger als %1 Zeichen").arg(f.size);
            return {};
        }
        return cell;
    }
}

} // namespace

std::optional<ImportSpecification> ImportSpecification::load(const QString& fileName, QString* error) {
    const std::optional<QJsonObject> document = readSpecificationDocument(
        fileName, Format, text("%1 ist keine Importvorgabe dieses Programms.").arg(fileName), error);
    if (!document)
        return std::nullopt;
    const QJsonObject& o = *document;
    ImportSpecification s;
    s.sourceFile = o.value(u"sourceFile").toString();
    s.fieldSeparator = o.value(u"fieldSeparator").toString(s.fieldSeparator);
    const QString quote = o.value(u"quote").toString(QString(s.quote));
    s.quote = quote.size() == 1 ? quote[0] : QChar();
    s.captions = o.value(u"captions").toBool(true);
    for (const QJsonValue& m : o.value(u"mapping").toArray())
        s.mapping.append({m[u"sourceColumn"].toInt(), m[u"field"].toString()});
    return s;
}

bool ImportSpecification::save(const QString& fileName, QString* error) const {
    QJsonArray map;
    for (const Mapping& m : mapping)
        map.append(QJsonObject{{"sourceColumn", m.sourceColumn}, {"field", m.field}});
    const QJsonObject o{{"format", Format},
                        {"version", 1},
                        {"sourceFile", sourceFile},
                        {"fieldSeparator", fieldSeparator},
                        {"quote", quote.isNull() ? QString() : QString(quote)},
                        {"captions", captions},
                        {"mapping", map}};
    return writeSpecificationDocument(fileName, o, error);
}

namespace AddressImport {

std::optional<QList<QStringList>> readSource(const QString& fileName, const ImportSpecification& spec,
                                             QString* error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    QString all = QString::fromUtf8(f.readAll());
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    const QString sep = spec.fieldSeparator.isEmpty() ? QStringLiteral(";") : spec.fieldSeparator;
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false; // the record has content
    const auto endRecord = [&] {
        if (any || !field.isEmpty()) {
            record << field;
            records << record;
        }
        record.clear();
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (quoted) {
            if (c == spec.quote && i + 1 < all.size() && all[i + 1] == spec.quote) {
                field += c;
                ++i;
            } else if (c == spec.quote) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (!spec.quote.isNull() && c == spec.quote && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (QStringView(all).sliced(i).startsWith(sep)) {
            record << field;
            field.clear();
            any = true;
            i += sep.size() - 1;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            endRecord();
        } else {
            field += c;
        }
    }
    endRecord();
    return records;
}

Result run(TfrmDatenModul& dm, const ImportSpecification& spec, const QList<QStringList>& records) {
    Result result;
    QSqlDatabase db = dm.UniConnection1();
    try {
        SqlRow row(dm, Table);
        QList<int> fields;
        for (const ImportSpecification::Mapping& m : spec.mapping) {
            const int i = row.fieldIndex(m.field);
            if (i < 0 || m.sourceColumn < 0) {
                result.message = text("Das Feld \"%1\" gibt es in der Adresstabelle nicht.").arg(m.field);
                return result;
            }
            fields << i;
        }
        if (fields.isEmpty()) {
            result.message = text("Keiner Spalte ist ein Feld zugeordnet.");
            return result;
        }
        if (!db.transaction())
            throw DatabaseError(db.lastError().text());
        const int first = spec.captions ? 1 : 0;
        const QStringList captions = spec.captions ? records.value(0) : QStringList();
        for (int r = first; r < records.size(); ++r) {
            SqlRow target(dm, Table);
            for (int k = 0; k < fields.size(); ++k) {
                const int column = spec.mapping[k].sourceColumn;
                QString problem;
                const QVariant v = convert(records[r].value(column), row.fields()[fields[k]], &problem);
                if (!problem.isEmpty()) {
                    db.rollback();
                    const QString name = captions.value(column);
                    result.message =
                        text("Datensatz %1, Spalte %2%3 (Feld %4): \"%5\" ist %6. Es wurde "
                             "nichts eingelesen.")
                            .arg(r - first + 1)
                            .arg(column + 1)
                            .arg(name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name))
                            .arg(row.fieldName(fields[k]), records[r].value(column), problem);
                    return result;
                }
                target.setValue(fields[k], v);
            }
            target.insert();
            ++result.imported;
        }
        if (!db.commit())
            throw DatabaseError(db.lastError().text());
    } catch (const DatabaseError& e) {
        db.rollback();
        result.imported = 0;
        result.message = text("Fehler beim Einlesen der Adressen, es wurde nichts eingelesen:") +
                         QStringLiteral("\r\n") + e.message();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace AddressImport
