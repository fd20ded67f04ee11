#include "TableFieldSource.h"

#include "DatabaseError.h"
#include "TfrmDatenModul.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

TableFieldSource::TableFieldSource(TfrmDatenModul& dataModule, const QString& table, QObject* parent)
    : FieldSource(parent), m_dm(dataModule), m_table(table) {
    reload();
}

void TableFieldSource::reload() {
    m_fields.clear();
    for (const TableField& column : m_dm.tableFields(m_table)) {
        FieldDef f(column.name, column.type, column.size);
        if (column.type == TFieldType::ftFloat)
            f.displayFormat = QStringLiteral("0.00");
        m_fields.append(f);
    }
    emit fieldsChanged();
}

void TableFieldSource::resetDisplayLabels() {
    for (FieldDef& f : m_fields)
        f.displayLabel = f.name;
    emit fieldsChanged();
}

void TableFieldSource::setDisplayLabel(QStringView fieldName, const QString& label) {
    const int i = fieldIndex(fieldName);
    if (i < 0)
        return;
    m_fields[i].displayLabel = label;
    emit fieldsChanged();
}

void TableFieldSource::applyCaptions(const QString& lines) {
    for (QStringView line : QStringView(lines).split(u'\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString caption = line.mid(eq + 1).toString();
        const int i = fieldIndex(line.left(eq));
        if (i >= 0 && !caption.isEmpty())
            m_fields[i].displayLabel = caption;
    }
    emit fieldsChanged();
}

bool TableFieldSource::applyCaptionRow(const QString& designName) {
    QSqlQuery q(m_dm.UniConnection1());
    q.prepare(QStringLiteral("SELECT Data FROM Design WHERE Name = ?"));
    q.addBindValue(designName);
    if (!q.exec())
        throw DatabaseError(q.lastError().text().trimmed());
    if (!q.next())
        return false;
    applyCaptions(decodeCaptionText(q.value(0).toByteArray()));
    return true;
}

void TableFieldSource::AdressenAfterOpen() {
    resetDisplayLabels();
    applyCaptionRow(QStringLiteral("Adressen_FIELDS"));
}

QString decodeCaptionText(const QByteArray& bytes) {
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        QStringDecoder ansi("windows-1252");
        text = ansi.isValid() ? ansi.decode(body) : QString::fromLatin1(body);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}
