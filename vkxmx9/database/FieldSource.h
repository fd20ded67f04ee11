#pragma once

#include "FieldTypes.h"

#include <QObject>
#include <QString>

// A field of a dataset as the program describes it: name, type, size and the attributes the user interface
// shows (display label, display format).
struct FieldDef {
    FieldDef() = default;
    FieldDef(QString name, TFieldType type, int size = 0) : name(std::move(name)), type(type), size(size) {}

    QString name;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0; // characters of a text field, else 0
    int precision = 0;
    QString displayLabel;  // caption shown for the field; empty: the name
    QString displayFormat; // e.g. "0.00" for float fields

    QString displayName() const { return displayLabel.isEmpty() ? name : displayLabel; }
};

// What data-aware controls bind to: the fields of a dataset (an in-memory table or a database table) with
// their display labels. fieldsChanged() tells bound controls that definitions or labels changed.
class FieldSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const QList<FieldDef>& fields() const = 0;
    // Field index by name, compared without case; -1 when there is no such field.
    int fieldIndex(QStringView name) const;

signals:
    void fieldsChanged();
};
