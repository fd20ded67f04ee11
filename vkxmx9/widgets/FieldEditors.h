#pragma once

#include <QDateEdit>
#include <QStyledItemDelegate>
#include <QVariant>

class QDataWidgetMapper;

// Editor of a DATE field that may be empty: a calendar drop-down; the empty date shows as a blank field.
// Its value is a QDate, or a null value for the empty date; stored values in text form (YYYY-MM-DD, also
// with a time) are read as well.
class DateFieldEdit : public QDateEdit {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    explicit DateFieldEdit(QWidget* parent = nullptr);

    QVariant value() const;
    void setValue(const QVariant& value);
    bool isEmpty() const { return date() == minimumDate(); }
    void clearDate() { setDate(minimumDate()); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Delegate of the data-aware editors: writes an editor's value only when it differs from what the editor was
// given, so that submitting every editor of a row leaves the fields the user did not touch as they were (an
// empty Boolean field stays empty instead of becoming false).
class FieldEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An empty field empties the editor (whatever it showed before).
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Empties the data-aware editors below root (while no row is current).
void clearFieldEditors(QWidget* root);

// A mapper for data-aware editors: writes when an editor loses the focus or on submit(), through
// FieldEditorDelegate.
QDataWidgetMapper* newFieldMapper(QObject* parent);
