/*
 * Presents a MemTable to Qt views as a flat, read-only table model. Structural signals of the
 * table (reset, open, close, field changes, row inserts and removals) each reset the whole model,
 * while a single changed row only repaints its own cells. data() turns each stored value into
 * display text by its variant type and field type, and headerData() gives the grids the field's
 * name, display name, alignment and width through their own roles. Row colours come from the
 * owner's callback, and views see new colours only after refreshAll().
 */
#include "MemTableModel.h"

#include <DataGrid.h>
#include <MemTable.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

MemTableModel::MemTableModel(MemTable& table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {
    for (auto signal : {&MemTable::reset, &MemTable::opened, &MemTable::closed})
        connect(&m_table, signal, this, &MemTableModel::reload);
    connect(&m_table, &FieldSource::fieldsChanged, this, &MemTableModel::reload);
    connect(&m_table, &MemTable::rowInserted, this, &MemTableModel::reload);
    connect(&m_table, &MemTable::rowRemoved, this, &MemTableModel::reload);
    // The row count does not change here, so repainting the row's cells is enough and no reset is
    // needed.
    connect(&m_table, &MemTable::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// An empty begin/end pair is enough: the model keeps no copy of the data, so the views ask the
// table again for counts and cells afterwards.
void MemTableModel::reload() {
    beginResetModel();
    endResetModel();
}

void MemTableModel::refreshAll() {
    // Without rows or columns, index(0, 0) would be invalid, so nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    // A closed table shows no rows even though its fields still give the column count.
    return parent.isValid() || !m_table.isOpen() ? 0 : m_table.recordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.fieldCount();
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const FieldDef& field = m_table.field(index.column());
    const QVariant v = m_table.valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Boolean values are shown only as check boxes through CheckStateRole, and blobs never as
        // text.
        if (!v.isValid() || field.type == TFieldType::ftBoolean || field.type == TFieldType::ftBlob)
            return {};
        // The display format "0.00" gives two decimals in the user's locale (3.14159 becomes
        // "3.14"); any other format uses QLocale's default of six significant digits.
        if (v.typeId() == QMetaType::Double)
            return field.displayFormat == QLatin1String("0.00") ? QLocale().toString(v.toDouble(), 'f', 2)
                                                                 : QLocale().toString(v.toDouble());
        if (v.typeId() == QMetaType::QDate)
            return QLocale().toString(v.toDate(), QLocale::ShortFormat);
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        // Dates follow the locale's short format, while times and date-times use fixed 24-hour
        // patterns whatever the locale.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        return v;
    case Qt::CheckStateRole:
        if (field.type == TFieldType::ftBoolean)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (m_background)
            return m_background(index.row());
        return {};
    case Qt::TextAlignmentRole:
        // Cell alignment follows the value's variant type, so only Double and LongLong values are
        // right-aligned, whereas the header alignment below follows the field type.
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    default:
        return {};
    }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections outside the fields keep the base class's behaviour.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const FieldDef& field = m_table.field(section);
    switch (role) {
    case Qt::DisplayRole:
        return field.displayName();
    case GridRoles::FieldName:
        return field.name;
    case GridRoles::FieldAlignment:
        return field.type == TFieldType::ftFloat || field.type == TFieldType::ftInteger ||
                       field.type == TFieldType::ftLargeint
                   ? GridAlignRight
                   : GridAlignLeft;
    case GridRoles::FieldDisplayWidth:
        // A field without a positive size gets a display width of 10.
        return field.size > 0 ? field.size : 10;
    default:
        return {};
    }
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    // Without ItemIsEditable or ItemIsUserCheckable, views open no editors and the check boxes
    // cannot be toggled.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
