/*
 * Builds field definitions from the data module's column list for one table and keeps their
 * display labels, which caption lines read from the database can replace; each change emits
 * fieldsChanged so bound controls can refresh.
 */
#include "TableFieldSource.h"

#include "DatabaseError.h"
#include "TfrmDatenModul.h"
#include "WindowsText.h"

TableFieldSource::TableFieldSource(TfrmDatenModul& dataModule, const QString& table, QObject* parent)
    : FieldSource(parent), m_dm(dataModule), m_table(table) {
    reload();
}

void TableFieldSource::reload() {
    m_fields.clear();
    // Labels start as FieldCaptions::defaultLabel of the column name; no caption row is applied
    // here.
    for (const TableField& column : m_dm.tableFields(m_table)) {
        FieldDef f(column.name, column.type, column.size);
        f.displayLabel = FieldCaptions::defaultLabel(column.name);
        if (column.type == TFieldType::ftFloat)
            f.displayFormat = QStringLiteral("0.00");
        m_fields.append(f);
    }
    emit fieldsChanged();
}

void TableFieldSource::resetDisplayLabels() {
    for (FieldDef& f : m_fields)
        f.displayLabel = FieldCaptions::defaultLabel(f.name);
    emit fieldsChanged();
}

void TableFieldSource::setDisplayLabel(QStringView fieldName, const QString& label) {
    const int i = fieldIndex(fieldName);
    if (i < 0)
        return;
    m_fields[i].displayLabel = label;
    emit fieldsChanged();
}

void TableFieldSource::setCaptions(const QList<FieldCaptions::Entry>& lines) {
    QStringList names;
    for (const FieldDef& f : m_fields)
        names << f.name;
    // Names are collected first so displayLabels can match lines to the fields that exist; a field
    // missing from the result keeps its own name.
    const QHash<QString, QString> labels = FieldCaptions::displayLabels(lines, names);
    for (FieldDef& f : m_fields)
        f.displayLabel = labels.value(f.name, f.name);
    emit fieldsChanged();
}

bool TableFieldSource::applyCaptionRow(const QString& designName) {
    const std::optional<QList<FieldCaptions::Entry>> lines =
        FieldCaptions::readLines(m_dm.UniConnection1(), designName);
    // A missing row still resets the labels, through an empty line list, before false is returned.
    setCaptions(FieldCaptions::shownInLanguage(designName, lines.value_or(QList<FieldCaptions::Entry>())));
    return lines.has_value();
}

void TableFieldSource::AdressenAfterOpen() {
    applyCaptionRow(QStringLiteral("Adressen_FIELDS"));
}

QString decodeCaptionText(const QByteArray& bytes) {
    QString text = decodeUtf8OrAnsi(bytes);
    // Windows line ends become single LF characters after decoding.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}
