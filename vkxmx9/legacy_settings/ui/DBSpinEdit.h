#pragma once
// A data-aware integer spin edit: shows a field of the current row of a memory table; typing or stepping puts
// the table into edit state and writes the field, leaving the control posts the row (the focus stays when the
// table refuses it). The range is the spin box's.
#include "FieldLink.h"

#include <QSpinBox>

class TDBSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TDBSpinEdit(QWidget* parent = nullptr);

    MemTable* DataSource() const { return fDataLink->DataSource(); }
    void setDataSource(MemTable* table) { fDataLink->setDataSource(table); }
    QString DataField() const { return fDataLink->DataField(); }
    void setDataField(const QString& field) { fDataLink->setDataField(field); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dataChange();
    FieldLink* fDataLink;
    bool m_loading = false;
};

// A spin edit on a field of table with the given range.
TDBSpinEdit* boundSpinEdit(MemTable& table, const char* field, int min, int max);
