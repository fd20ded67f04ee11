/*
 * Ties one control to one field of a MemTable. setDataSource connects the table's open, close,
 * reset, current-row and row-change signals to notify, which calls the control's callback unless
 * the link's own edit is still pending. setField puts a browsing table into edit state and writes
 * the value, and updateRecord posts an edit or insert. Both turn a MemTableError into false. The
 * table is held through a QPointer, so a deleted table reads as unbound.
 */
#include "FieldLink.h"

FieldLink::FieldLink(std::function<void()> recordChanged, QObject* parent)
    : QObject(parent), m_recordChanged(std::move(recordChanged)) {}

void FieldLink::setDataSource(MemTable* table) {
    // Dropping the old connections keeps a rebind from notifying twice or from the former table.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_table = table;
    if (table) {
        for (auto signal :
             {&MemTable::opened, &MemTable::closed, &MemTable::reset, &MemTable::currentChanged})
            m_connections << connect(table, signal, this, &FieldLink::notify);
        m_connections << connect(table, &MemTable::rowChanged, this, &FieldLink::notify);
    }
    // Notifies at once, so the control shows the new table's value, or its disabled empty state,
    // right after binding.
    notify();
}

void FieldLink::setDataField(const QString& field) {
    m_field = field;
    notify();
}

bool FieldLink::active() const {
    return m_table && m_table->isOpen() && m_table->fieldIndex(m_field) >= 0;
}

bool FieldLink::canModify() const {
    // While browsing with no current row (recNo below 0) nothing can be changed. In edit or insert
    // state the pending row counts.
    return active() && (m_table->state() != MemTable::State::Browse || m_table->recNo() >= 0);
}

QVariant FieldLink::fieldValue() const {
    if (!active())
        return {};
    return m_table->value(m_field);
}

void FieldLink::beginEdit() {
    if (!canModify())
        return;
    if (m_table->state() == MemTable::State::Browse)
        m_table->edit();
    m_modified = true;
}

bool FieldLink::setField(const QVariant& value) {
    if (!canModify())
        return false;
    beginEdit();
    try {
        m_table->setValue(m_field, value);
    } catch (const MemTableError&) {
        return false;
    }
    return true;
}

bool FieldLink::updateRecord() {
    // The flag is cleared before posting, so after a refused post later notifications refresh the
    // control from the table's pending row again.
    m_modified = false;
    if (!m_table ||
        (m_table->state() != MemTable::State::Edit && m_table->state() != MemTable::State::Insert))
        return true;
    try {
        m_table->post();
    } catch (const MemTableError&) {
        return false;
    }
    return true;
}

void FieldLink::notify() {
    // While this link's own edit is pending the control keeps what the user typed.
    if (m_table && m_table->state() != MemTable::State::Browse && m_modified)
        return;
    m_modified = false;
    if (m_recordChanged)
        m_recordChanged();
}
