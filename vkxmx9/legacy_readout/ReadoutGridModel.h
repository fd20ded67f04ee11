#pragma once
// Messungen as the read-out grid shows it: the in-memory table model with a background colour per row chosen
// by the window.
#include <MemTableModel.h>

#include <QColor>

#include <QStringList>

#include <functional>

class ReadoutGridModel : public MemTableModel {
    Q_OBJECT
public:
    using MemTableModel::MemTableModel;

    // Colour of a row's cells (visible row index).
    void setRowBackground(std::function<QColor(int row)> background) { m_background = std::move(background); }
    // Tells the views that every cell may look different (colours).
    void refreshAll();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::function<QColor(int)> m_background;
};

// The columns the read-out grid shows while no saved layout names its own: what identifies a measurement
// (number, start, device, menu), its other readable facts, then the results as name and value pairs. The
// sample blobs and the decoder's own bookkeeping (memory addresses, result count, channel mask, storage
// mode, header dump) are left to the service view.
QStringList readoutGridFields();
