/*
 * Connects the spin edit to its FieldLink. dataChange copies the field into the box whenever the
 * link reports a change, valueChanged writes back only when the change did not come from
 * dataChange, and leaving the control posts the row.
 */
#include "DBSpinEdit.h"

#include <QFocusEvent>

#include <algorithm>
#include <limits>

TDBSpinEdit::TDBSpinEdit(QWidget* parent)
    : QSpinBox(parent), fDataLink(new FieldLink([this] { dataChange(); }, this)) {
    // Starts with the full int range. boundSpinEdit sets the real range before it binds, so the
    // first dataChange already clamps to that range.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    connect(this, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_loading)
            fDataLink->setField(v);
    });
}

void TDBSpinEdit::dataChange() {
    m_loading = true;
    const QVariant v = fDataLink->fieldValue();
    // The field's value as the control shows it (limits apply; a float field is shown as a whole number).
    setValue(v.isValid() ? int(std::clamp<qint64>(qRound64(v.toDouble()), minimum(), maximum())) : minimum());
    setEnabled(fDataLink->active());
    m_loading = false;
}

void TDBSpinEdit::focusOutEvent(QFocusEvent* event) {
    QSpinBox::focusOutEvent(event);
    if (!fDataLink->updateRecord())
        setFocus();
}

TDBSpinEdit* boundSpinEdit(MemTable& table, const char* field, int min, int max) {
    auto* s = new TDBSpinEdit;
    s->setRange(min, max);
    s->setDataSource(&table);
    s->setDataField(QString::fromLatin1(field));
    return s;
}
