/*
 * Presents a MemTable to Qt item views as a flat table model and provides the helpers that turn
 * stored values into grid text. The model keeps no copy of the data: each call reads the table
 * through a guarded pointer. Each structural change the table signals becomes a model reset, a
 * changed row becomes a row-wide dataChanged, and a field change becomes a header update. View
 * edits run through the table's move, edit, set and post cycle.
 */
#include "MemTableModel.h"

#include "DisplayText.h"
#include "GridLayout.h"

namespace {

// Field types whose columns align right in grids; every other type aligns left.
bool isNumber(TFieldType t) {
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariant formatDisplayNumber(const QVariant& value, const QString& format) {
    if (format.isEmpty() || !value.isValid() || value.isNull())
        return value;
    bool ok = false;
    const double v = value.toDouble(&ok);
    const qsizetype dot = format.indexOf(u'.');
    // Only formats made of zeros and at most one dot pass. For "0.00" the size is 4, the dot is at
    // 1, and three zeros equal 4 − 1, so the value gets 4 − 1 − 1 = 2 decimals. A second dot or
    // any other character fails the count and leaves the value unchanged.
    if (!ok || format.count(u'0') != format.size() - (dot < 0 ? 0 : 1))
        return value;
    // The format has no thousands separator.
    return DisplayText::number(v, dot < 0 ? 0 : static_cast<int>(format.size() - dot - 1));
}

QVariant binaryCellText(const QVariant& value) {
    return value.isNull() ? QVariant()
                          : QVariant(QStringLiteral("(BLOB %1)").arg(value.toByteArray().size()));
}

bool isNoValueResult(QStringView fieldName, const QVariant& value) {
    constexpr QLatin1StringView prefix("Result");
    // The prefix may be in any case but must be followed only by digits: "result12" passes, while
    // "Result" and "Result1a" do not. The value must then read as the number −1000.
    if (!fieldName.startsWith(prefix, Qt::CaseInsensitive) || fieldName.size() == prefix.size() ||
        value.isNull())
        return false;
    for (const QChar c : fieldName.mid(prefix.size()))
        if (!c.isDigit())
            return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && v == -1000.0;
}

MemTableModel::MemTableModel(MemTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(&table) {
    // The table reports changes after making them; a reset tells the views to read it again.
    const auto reread = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(&table, &MemTable::opened, this, reread);
    connect(&table, &MemTable::closed, this, reread);
    connect(&table, &MemTable::reset, this, reread);
    connect(&table, &MemTable::rowInserted, this, reread);
    connect(&table, &MemTable::rowRemoved, this, reread);
    // The table's destruction also resets; rowCount and columnCount check the guarded pointer for
    // null.
    connect(&table, &MemTable::destroyed, this, reread);
    connect(&table, &MemTable::rowChanged, this, [this](int row) {
        // With no fields there is no valid column range, so nothing is sent.
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(&table, &FieldSource::fieldsChanged, this, [this] {
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_table || !m_table->isOpen() ? 0 : m_table->recordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_table ? 0 : m_table->fieldCount();
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    // rowCount() is 0 for a closed or missing table, so this test covers those too; valueAt() maps
    // the visible row to a stored one.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const QVariant v = m_table->valueAt(index.row(), index.column());
    // Display text is chosen in the order below; any role other than edit or display gets nothing.
    if (role == Qt::EditRole)
        return v;
    if (role == Qt::DisplayRole) {
        const FieldDef& f = m_table->field(index.column());
        if (isBinaryFieldType(f.type))
            return binaryCellText(v);
        if (isNoValueResult(f.name, v))
            return {};
        // With a format set, a value that is not a number, or that doesn't fit a zero-only format,
        // is shown as stored rather than through DisplayText.
        if (!f.displayFormat.isEmpty())
            return formatDisplayNumber(v, f.displayFormat);
        return v.isNull() ? v : QVariant(DisplayText::value(v));
    }
    return {};
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical || !m_table || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const FieldDef& f = m_table->field(section);
    switch (role) {
    case Qt::DisplayRole:
        return f.displayName();
    case GridRoles::FieldName:
        return f.name;
    case GridRoles::FieldAlignment:
        return isNumber(f.type) ? GridAlignRight : GridAlignLeft;
    case GridRoles::FieldDisplayWidth:
        // A field without a size gets a display width of 10.
        return f.size > 0 ? f.size : 10;
    case GridRoles::FieldType:
        return int(f.type);
    default:
        return {};
    }
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return false;
    // edit() posts any pending edit first, and setValue throws MemTableError for a value that
    // cannot be converted. cancel() then drops the pending row so no half-edited row stays
    // pending.
    try {
        m_table->moveTo(index.row());
        m_table->edit();
        m_table->setValue(index.column(), value);
        m_table->post();
    } catch (const MemTableError&) {
        m_table->cancel();
        return false;
    }
    return true;
}
