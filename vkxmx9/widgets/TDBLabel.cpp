/*
 * Keeps a plain-text label's caption in step with the display name of its bound field. A change of
 * source or field name, each fieldsChanged of the source and each repaint look the field up again
 * through Field() and put its name into the label.
 */
#include "TDBLabel.h"

TDBLabel::TDBLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TDBLabel::setDataSource(FieldSource* source) {
    // Only the fieldsChanged connection is kept in m_changed, so only that one is dropped when the
    // source is replaced.
    if (m_source)
        disconnect(m_changed);
    m_source = source;
    if (source)
        m_changed = connect(source, &FieldSource::fieldsChanged, this, &TDBLabel::refresh);
    // When the source goes away, the QPointer becomes null and the label shows nothing.
    if (source)
        connect(source, &QObject::destroyed, this, &TDBLabel::refresh, Qt::QueuedConnection);
    refresh();
}

void TDBLabel::setDataField(const QString& field) {
    m_field = field;
    refresh();
}

const FieldDef* TDBLabel::Field() const {
    if (!m_source || m_field.isEmpty())
        return nullptr;
    const int i = m_source->fieldIndex(m_field);
    return i < 0 ? nullptr : &m_source->fields()[i];
}

QString TDBLabel::labelText() const {
    const FieldDef* f = Field();
    return f ? f->displayName() : QString();
}

void TDBLabel::refresh() {
    const QString text = labelText();
    // Setting the text only when it differs means the refresh that every paint runs leaves an
    // unchanged label alone.
    if (text != QLabel::text())
        setText(text);
}

void TDBLabel::paintEvent(QPaintEvent* event) {
    refresh();
    QLabel::paintEvent(event);
}
