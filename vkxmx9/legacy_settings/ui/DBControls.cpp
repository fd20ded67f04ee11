/*
 * Builds three data-aware editors on a FieldLink. Each one gives the link a callback that reloads
 * the control from the current row and enables it only while the link is active, and each sends
 * user changes back through setField. While the callback fills the control, m_loading is raised,
 * so the change signal this causes is not written back as an edit. The line edit posts on
 * focus-out and keeps the focus when the table refuses the post. The check box and the combo box
 * post as soon as setField succeeds.
 */
#include "DBControls.h"

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    m_link = new FieldLink(
        [this] {
            m_loading = true;
            setText(m_link->fieldValue().toString());
            setEnabled(m_link->active());
            m_loading = false;
        },
        this);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_link->setField(text);
    });
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A refused post takes the focus back, so the user has to correct the text before leaving the
    // edit.
    if (!m_link->updateRecord())
        setFocus();
}

TDBCheckBox::TDBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    m_link = new FieldLink(
        [this] {
            m_loading = true;
            setChecked(m_link->fieldValue().toInt() == 1);
            setEnabled(m_link->active());
            m_loading = false;
        },
        this);
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_link->setField(on ? 1 : 0))
            m_link->updateRecord();
    });
}

TDBValueComboBox::TDBValueComboBox(QWidget* parent) : QComboBox(parent) {
    m_link = new FieldLink(
        [this] {
            m_loading = true;
            // When no item carries the field's value, findData gives -1 and the combo box shows no
            // selection.
            setCurrentIndex(findData(m_link->fieldValue().toInt()));
            setEnabled(m_link->active());
            m_loading = false;
        },
        this);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The index -1 is skipped, so a cleared selection never writes an invalid value.
        if (!m_loading && index >= 0 && m_link->setField(itemData(index)))
            m_link->updateRecord();
    });
}
