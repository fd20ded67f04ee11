#pragma once

#include "FieldCaptions.h"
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
    // Display labels from caption lines (field name, caption): the field names, then for each field its first
    // line's caption unless that is empty.
    void setCaptions(const QList<FieldCaptions::Entry>& lines);
    // Display labels from the Design row with exactly that name (e.g. "Adressen_FIELDS"); without such a row
    // the field names. False when there is none; failures throw DatabaseError.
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
