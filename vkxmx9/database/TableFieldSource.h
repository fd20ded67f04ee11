#pragma once

#include "FieldSource.h"

class TfrmDatenModul;

// The columns of a database table as a field source for data-aware controls, with display labels that come
// from the caption rows of table Design (lines "field=caption"). Float fields show "0.00".
class TableFieldSource : public FieldSource {
    Q_OBJECT
public:
    TableFieldSource(TfrmDatenModul& dataModule, const QString& table, QObject* parent = nullptr);

    const QString& table() const { return m_table; }
    const QList<FieldDef>& fields() const override { return m_fields; }

    // Reads the columns again (after user-defined columns changed); every display label becomes the field
    // name.
    void reload();
    // Every display label becomes the field name.
    void resetDisplayLabels();
    void setDisplayLabel(QStringView fieldName, const QString& label);
    // Lines of field name, "=", caption: each named field that exists gets its caption unless that is empty.
    void applyCaptions(const QString& lines);
    // Applies the Design row of that name (e.g. "Adressen_FIELDS"); false when there is none.
    bool applyCaptionRow(const QString& designName);

    // Open event of the address table: labels reset to the field names, then the row "Adressen_FIELDS".
    void AdressenAfterOpen();

private:
    TfrmDatenModul& m_dm;
    QString m_table;
    QList<FieldDef> m_fields;
};

// Text of a caption blob: UTF-8 (with or without byte-order mark), otherwise the Windows Western code page.
QString decodeCaptionText(const QByteArray& bytes);
