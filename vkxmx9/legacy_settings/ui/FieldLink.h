#pragma once
// The link of a data-aware control to one field of a memory table: tells the control when the current row's
// value may have changed, and puts the table into edit state and writes the field for it.
#include <MemTable.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(std::function<void()> recordChanged, QObject* parent = nullptr);

    MemTable* DataSource() const { return m_table; }
    void setDataSource(MemTable* table);
    QString DataField() const { return m_field; }
    void setDataField(const QString& field);

    // The table is open and has the field.
    bool active() const;
    // A row is current or pending and the field exists.
    bool canModify() const;
    // The bound field's value in the current (or pending) row; null when unbound.
    QVariant fieldValue() const;
    // Puts the table into edit state when it is browsing and marks the link modified.
    void beginEdit();
    // Writes the field (beginEdit first); false when the table cannot take it.
    bool setField(const QVariant& value);
    // Posts a pending edit of the table; false when the table refused the values.
    bool updateRecord();
    bool modified() const { return m_modified; }

private:
    void notify();

    std::function<void()> m_recordChanged;
    QPointer<MemTable> m_table;
    QString m_field;
    QList<QMetaObject::Connection> m_connections;
    bool m_modified = false;
};
