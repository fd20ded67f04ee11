/*
 * Every cell is delegated to MemTableModel except the background role, which comes from the row
 * callback the window installs. refreshAll makes the views repaint after the colours change.
 * readoutGridFields builds the default column list.
 */
#include "ReadoutGridModel.h"

void ReadoutGridModel::refreshAll() {
    // On an empty table, index(-1, …) would not be a valid cell, so no signal is sent.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ReadoutGridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::BackgroundRole && m_background && index.isValid() && index.row() < rowCount())
        return m_background(index.row());
    return MemTableModel::data(index, role);
}

QStringList readoutGridFields() {
    QStringList fields = {QStringLiteral("SerNoMeas"),     QStringLiteral("StartDateMeas"),
                          QStringLiteral("StartTimeMeas"), QStringLiteral("SerialNo"),
                          QStringLiteral("MenuNumber"),    QStringLiteral("MenuName"),
                          QStringLiteral("StopDateMeas"),  QStringLiteral("StopTimeMeas"),
                          QStringLiteral("DurationMeas"),  QStringLiteral("DataStorageInterval"),
                          QStringLiteral("Barcode1"),      QStringLiteral("Barcode2"),
                          QStringLiteral("ServiceDate"),   QStringLiteral("SW_version")};
    // This adds ResultName1, Result1 … ResultName80, Result80 after the 14 fixed fields, for 174
    // columns in all.
    for (int n = 1; n <= 80; ++n)
        fields << QStringLiteral("ResultName%1").arg(n) << QStringLiteral("Result%1").arg(n);
    return fields;
}
