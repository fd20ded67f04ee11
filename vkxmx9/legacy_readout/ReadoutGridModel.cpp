#include "ReadoutGridModel.h"

void ReadoutGridModel::refreshAll() {
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ReadoutGridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::BackgroundRole && m_background && index.isValid() && index.row() < rowCount())
        return m_background(index.row());
    return MemTableModel::data(index, role);
}
