#include "SourceCells.h"

#include "AddressSources.h"
#include "ZipParts.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>

namespace SourceCells {

namespace {
QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}
} // namespace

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
    return text("%1 ist zu groß: entpackt mehr als %2 MB.").arg(fileName).arg(AddressSources::MaxUnpackedBytes >> 20);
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
    return QString::number(v, 'g', 15).replace(u'.', u',');
}

QString dateText(const QDate& day, const QTime& time) {
    const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
    return !time.isValid() || time == QTime(0, 0) ? d : d + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

QString booleanText(bool v) {
    return v ? QStringLiteral("Wahr (True)") : QStringLiteral("Falsch (False)");
}

bool Collector::set(qint64 row, qint64 column, const QString& value) {
    if (row < 0 || column < 0 || column >= AddressSources::MaxColumns || value.isEmpty())
        return true;
    const auto existing = m_rows.constFind(row);
    const qint64 held = existing == m_rows.cend() ? 0 : existing->size();
    const qint64 made = std::max<qint64>(0, column + 1 - held);
    if (!fits(made))
        return false;
    m_cells += made;
    QStringList& r = m_rows[row];
    if (r.size() <= column)
        r.resize(column + 1);
    r[column] = value;
    return true;
}

bool Collector::fits(qint64 cells) const {
    return m_cells + cells <= AddressSources::MaxCells;
}

Records Collector::records() const {
    return m_rows.values();
}

namespace {
QString zipRefusal(ZipParts::PartError why, const QString& fileName, const QString& detail) {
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

std::optional<QByteArray> zipPart(const QByteArray& bytes, const QString& fileName, const QString& name,
                                  QString* error) {
    ZipParts::PartError why = ZipParts::PartError::None;
    QString detail;
    std::optional<QByteArray> part =
        ZipParts::part(bytes, name, AddressSources::MaxUnpackedBytes, &why, &detail);
    if (!part)
        failed(error, zipRefusal(why, fileName, detail));
    return part;
}

std::optional<QString> markupRefusal(const MarkupScan::Counts& c, const QString& fileName,
                                     int maxAttributes) {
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

QString elementText(QXmlStreamReader& x) {
    QString out;
    for (int depth = 1; depth > 0 && !x.atEnd();) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            out += x.text();
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace SourceCells
