#pragma once
// An in-memory table as a read-only item model for the data grids: one column per field, the field
// descriptions in the header roles the grids read, Boolean fields as check boxes, and a background colour
// per row chosen by the owner.
#include <QAbstractTableModel>
#include <QColor>

#include <functional>

class MemTable;

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable& table, QObject* parent = nullptr);

    MemTable& table() const { return m_table; }
    // Colour of a row's cells (visible row index); none: the grid's own.
    void setRowBackground(std::function<QColor(int row)> background) { m_background = std::move(background); }
    // Tells the views that every cell may look different (colours).
    void refreshAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void reload();

    MemTable& m_table;
    std::function<QColor(int)> m_background;
};
