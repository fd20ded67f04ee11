#pragma once
// Data-aware line edit, check box and value combo box on a field of a memory table (the editors of the menu
// windows beside the spin edits): they show the current row's value and write what the user changes into it.
#include "FieldLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    FieldLink* link() const { return m_link; }
    void bind(MemTable* table, const QString& field) {
        m_link->setDataField(field);
        m_link->setDataSource(table);
    }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    FieldLink* m_link;
    bool m_loading = false;
};

// Checked for 1, unchecked for 0.
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(const QString& text, QWidget* parent = nullptr);
    void bind(MemTable* table, const QString& field) {
        m_link->setDataField(field);
        m_link->setDataSource(table);
    }

private:
    FieldLink* m_link;
    bool m_loading = false;
};

// Items with values; the field holds the chosen item's value.
class TDBValueComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBValueComboBox(QWidget* parent = nullptr);
    void bind(MemTable* table, const QString& field) {
        m_link->setDataField(field);
        m_link->setDataSource(table);
    }

private:
    FieldLink* m_link;
    bool m_loading = false;
};
