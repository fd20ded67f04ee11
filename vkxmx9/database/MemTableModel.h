#pragma once

#include "MemTable.h"

#include <QAbstractTableModel>
#include <QPointer>

// A number in a display format of the form "0", "0.0", "0.00", ...: that many decimals, local decimal
// separator. Values that are no numbers, and other formats, are returned unchanged.
QVariant formatDisplayNumber(const QVariant& value, const QString& format);

// A result field (Result1, Result2, ...) holding -1000, the devices' "no value": lists show it empty.
bool isNoValueResult(QStringView fieldName, const QVariant& value);
// What a grid shows of a binary value (a document, a picture, a sample blob): its size, never its bytes;
// nothing for null.
QVariant binaryCellText(const QVariant& value);

// An in-memory table as an item model for grids: one column per field, the visible rows of the open table,
// titles from the display labels, values shown with the fields' display formats. Edits go through the table's
// edit and post.
class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable& table, QObject* parent = nullptr);

    MemTable* table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QPointer<MemTable> m_table;
};
