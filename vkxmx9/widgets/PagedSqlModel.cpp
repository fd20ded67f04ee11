/*
 * Lists a database table by its keys alone and reads full rows only when a view asks for them.
 * select() builds one keyed, filtered and ordered query and keeps the key list. storedRow() and
 * readPage() fetch rows by page of PageRows keys into a bounded cache. Edits of stored rows
 * (m_changed, by row) and new rows appended after them (m_inserted) shadow the cache until
 * submitAll() writes them in one transaction and calls select() again. setTable() must come before
 * select(), and setFilter() and setSort() only take effect at the next select().
 */
#include "PagedSqlModel.h"

#include "DataGrid.h"
#include "GridLayout.h"
#include "UnsureWrite.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>

#include <algorithm>

PagedSqlModel::PagedSqlModel(QObject* parent, const QSqlDatabase& db) : QAbstractTableModel(parent), m_db(db) {}

void PagedSqlModel::setTable(const QString& tableName) {
    beginResetModel();
    m_table = tableName;
    m_record = m_db.record(tableName);
    const QSqlIndex primary = m_db.primaryIndex(tableName);
    // Only a primary key of exactly one field is used; a compound key leaves -1, so select() then
    // refuses to list rows.
    m_keyColumn = primary.count() == 1 ? m_record.indexOf(primary.fieldName(0)) : -1;
    m_sortColumn = -1;
    m_keys.clear();
    m_changed.clear();
    m_inserted.clear();
    dropPages();
    // Empty types rebuild m_columnTypes for the new columns with every entry ftUnknown.
    setFieldTypes({});
    endResetModel();
}

void PagedSqlModel::setFilter(const QString& condition, const QVariantList& values) {
    m_filter = condition;
    m_filterValues = values;
}

void PagedSqlModel::setSort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
}

QString PagedSqlModel::quotedField(int column) const {
    return m_db.driver()->escapeIdentifier(m_record.fieldName(column), QSqlDriver::FieldName);
}

bool PagedSqlModel::select() {
    beginResetModel();
    m_changed.clear();
    m_inserted.clear();
    m_keys.clear();
    dropPages();
    m_error = QSqlError();
    m_pageError = QSqlError();
    // The reset is still ended, so views see an empty list rather than a half-reset model.
    if (m_keyColumn < 0) {
        m_error = QSqlError(QStringLiteral("%1 has no key").arg(m_table), QString(), QSqlError::StatementError);
        endResetModel();
        return false;
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(quotedField(m_keyColumn),
                           m_db.driver()->escapeIdentifier(m_table, QSqlDriver::TableName));
    if (!m_filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_filter;
    sql += QStringLiteral(" ORDER BY ");
    // The key always closes the ordering as a tie-breaker. Example: sort column 2 descending with
    // key column 0 gives "ORDER BY c2 DESC, c0 ASC". Sorting by the key itself gives "ORDER BY key
    // DESC" or "ASC". An out-of-range sort column is ignored.
    if (m_sortColumn >= 0 && m_sortColumn < m_record.count() && m_sortColumn != m_keyColumn)
        sql += quotedField(m_sortColumn) +
               (m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ASC, ") : QStringLiteral(" DESC, "));
    sql += quotedField(m_keyColumn) + (m_sortColumn == m_keyColumn && m_sortOrder == Qt::DescendingOrder
                                           ? QStringLiteral(" DESC")
                                           : QStringLiteral(" ASC"));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    // Values are bound in list order, one for each "?" in the filter text.
    for (const QVariant& v : std::as_const(m_filterValues))
        q.addBindValue(v);
    ok = ok && q.exec();
    if (ok)
        while (q.next())
            m_keys << q.value(0).toLongLong();
    else
        m_error = q.lastError();
    endResetModel();
    return ok;
}

int PagedSqlModel::rowOfKey(qint64 key) const {
    // A linear search; rows added by insertRows() have no key and are never found.
    return int(m_keys.indexOf(key));
}

int PagedSqlModel::rowOfNewestKey() const {
    // std::max_element gives the first of equal highest keys.
    const auto newest = std::max_element(m_keys.cbegin(), m_keys.cend());
    return newest == m_keys.cend() ? -1 : int(newest - m_keys.cbegin());
}

void PagedSqlModel::dropPages() {
    m_pages.clear();
}

QList<PagedSqlModel::Values> PagedSqlModel::readPage(int page) const {
    // Example: with 300 keys, page 2 covers rows 256 to 299, so 44 placeholders are bound.
    const int first = page * PageRows;
    const int last = std::min(int(m_keys.size()), first + PageRows);
    QStringList marks;
    for (int r = first; r < last; ++r)
        marks << QStringLiteral("?");
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok = q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)")
                            .arg(m_db.driver()->escapeIdentifier(m_table, QSqlDriver::TableName),
                                 quotedField(m_keyColumn), marks.join(u',')));
    for (int r = first; r < last; ++r)
        q.addBindValue(m_keys[r]);
    ok = ok && q.exec();
    // An IN query returns rows in no set order, so rows are matched back to their keys through
    // this hash.
    QHash<qint64, Values> byKey;
    const int columns = m_record.count();
    while (ok && q.next()) {
        Values values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values << q.value(c);
        byKey.insert(values.value(m_keyColumn).toLongLong(), values);
    }
    // Only m_pageError records a failed read; every row of the page then shows empty.
    if (!ok)
        m_pageError = q.lastError();
    // A row deleted meanwhile shows empty.
    QList<Values> rows;
    rows.reserve(last - first);
    for (int r = first; r < last; ++r)
        rows << byKey.value(m_keys[r], Values(columns));
    return rows;
}

PagedSqlModel::Values PagedSqlModel::storedRow(int row) const {
    const int page = row / PageRows;
    auto it = m_pages.constFind(page);
    if (it == m_pages.cend()) {
        // At KeptPages cached pages the whole cache is dropped, not just the oldest page, before
        // one more page is read.
        if (m_pages.size() >= KeptPages)
            m_pages.clear();
        it = m_pages.insert(page, readPage(page));
    }
    // Example: row 300 is page 2, offset 44.
    return it->value(row - page * PageRows);
}

QVariant PagedSqlModel::value(int row, int column) const {
    const int stored = int(m_keys.size());
    // New rows follow the stored ones. Example: with 500 keys, row 502 reads m_inserted[2].
    if (row >= stored)
        return m_inserted.value(row - stored).values.value(column);
    const auto changed = m_changed.constFind(row);
    // A pending edit overrides both the page cache and the database.
    if (changed != m_changed.cend())
        return changed->values.value(column);
    return storedRow(row).value(column);
}

QSqlRecord PagedSqlModel::record(int row) const {
    QSqlRecord r = m_record;
    if (row < 0 || row >= rowCount())
        return r;
    for (int c = 0; c < r.count(); ++c)
        r.setValue(c, value(row, c));
    return r;
}

void PagedSqlModel::setDisplayLabels(const QHash<QString, QString>& labels) {
    m_labels = labels;
    // All column headers are announced as changed, because any label may differ.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void PagedSqlModel::setFieldTypes(const QList<TableField>& fields) {
    m_types.clear();
    for (const TableField& f : fields)
        m_types.insert(f.name, f.type);
    m_columnTypes.clear();
    for (int c = 0; c < m_record.count(); ++c)
        m_columnTypes << m_types.value(m_record.fieldName(c), TFieldType::ftUnknown);
}

int PagedSqlModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_keys.size() + m_inserted.size());
}

int PagedSqlModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_record.count();
}

QVariant PagedSqlModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole))
        return {};
    // The cell-text function applies to the display role only, and a null value passes through
    // unchanged so the cell stays empty.
    if (role == Qt::DisplayRole && !m_cellTexts.isEmpty())
        if (const auto text = m_cellTexts.constFind(m_record.fieldName(index.column())); text != m_cellTexts.cend()) {
            const QVariant stored = value(index.row(), index.column());
            return stored.isNull() ? stored : QVariant((*text)(stored));
        }
    return gridCellData(m_record.field(index.column()), m_columnTypes.value(index.column(), TFieldType::ftUnknown),
                        value(index.row(), index.column()), role);
}

QVariant PagedSqlModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Views read the column's declared type as an int through this custom role.
    if (role == GridRoles::FieldType)
        return int(m_columnTypes.value(section, TFieldType::ftUnknown));
    const QSqlField field = m_record.field(section);
    return gridFieldHeader(field, displayLabel(field.name()), role);
}

Qt::ItemFlags PagedSqlModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool PagedSqlModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    const int row = index.row();
    const int column = index.column();
    const std::optional<QVariant> stored =
        gridEditValue(m_db, m_record.field(column), this->value(row, column), value);
    // When gridEditValue() yields no value, nothing is recorded, yet the edit still counts as
    // accepted.
    if (!stored)
        return true;
    const int storedRows = int(m_keys.size());
    Edit* edit = nullptr;
    if (row >= storedRows) {
        edit = &m_inserted[row - storedRows];
    } else {
        auto it = m_changed.find(row);
        // The first edit of a stored row copies its whole row, so the edit still holds every value
        // after the page cache is dropped.
        if (it == m_changed.end())
            it = m_changed.insert(row, Edit{storedRow(row), QList<bool>(columnCount(), false)});
        edit = &*it;
    }
    edit->values[column] = *stored;
    edit->changed[column] = true;
    emit dataChanged(index, index);
    return true;
}

bool PagedSqlModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row != rowCount() || count < 1)
        return false;
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_inserted << Edit{Values(columnCount()), QList<bool>(columnCount(), false)};
    endInsertRows();
    return true;
}

bool PagedSqlModel::write(const Edit& edit, const QVariant& key) {
    QStringList fields;
    QVariantList values;
    // Only the flagged columns are written. Example: a and b changed gives "UPDATE t SET a = ?, b
    // = ? WHERE key = ?", bound as a, b, key.
    for (int c = 0; c < edit.changed.size(); ++c)
        if (edit.changed[c]) {
            fields << quotedField(c);
            values << edit.values[c];
        }
    const QString table = m_db.driver()->escapeIdentifier(m_table, QSqlDriver::TableName);
    QString sql;
    if (key.isValid()) {
        if (fields.isEmpty())
            return true;
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(table, fields.join(QStringLiteral(" = ?, ")), quotedField(m_keyColumn));
        values << key;
    } else {
        // A new row without values still gets its key from the database.
        if (fields.isEmpty()) {
            fields << quotedField(m_keyColumn);
            values << QVariant();
        }
        // Example: three fields give "VALUES (?,?,?)", that is "?" followed by ",?" repeated
        // twice.
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                  .arg(table, fields.join(u','), QStringLiteral(",?").repeated(fields.size() - 1));
    }
    QSqlQuery q(m_db);
    if (q.prepare(sql)) {
        for (const QVariant& v : std::as_const(values))
            q.addBindValue(v);
        if (q.exec()) {
            // Rows found, not rows changed (see UnsureWrite::rowNotFound()): a row saved unchanged is found.
            if (!key.isValid() || q.numRowsAffected() != 0)
                return true;
            m_error = UnsureWrite::rowNotFound();
            return false;
        }
    }
    m_error = q.lastError();
    return false;
}

bool PagedSqlModel::submitAll() {
    if (!isDirty())
        return true;
    // Commit and rollback happen only when this call opened the transaction. Otherwise they are
    // left to whoever holds it.
    const bool own = m_db.transaction();
    bool ok = true;
    // The loop stops at the first failed write, and the inserts below are then skipped by the
    // short-circuit.
    for (auto it = m_changed.cbegin(); ok && it != m_changed.cend(); ++it)
        ok = write(it.value(), m_keys.value(it.key()));
    for (const Edit& edit : std::as_const(m_inserted))
        ok = ok && write(edit, QVariant());
    if (ok && own && !m_db.commit()) {
        m_error = m_db.lastError();
        ok = false;
    }
    if (!ok) {
        if (own)
            m_db.rollback();
        // Pending edits are kept on failure so the user can retry or revert.
        return false;
    }
    // After a successful write, select() drops the edits and rereads the keys, so new rows take
    // their sorted places.
    return select();
}

void PagedSqlModel::revertRow(int row) {
    const int stored = int(m_keys.size());
    if (row >= stored && row < rowCount()) {
        beginRemoveRows({}, row, row);
        m_inserted.removeAt(row - stored);
        endRemoveRows();
    } else if (m_changed.remove(row) && columnCount() > 0) {
        // The whole row is refreshed, because its values now come from the page cache again.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void PagedSqlModel::revertAll() {
    // New rows are removed from the last one backwards, so the indexes of those still waiting stay
    // valid.
    for (int row = rowCount() - 1; row >= int(m_keys.size()); --row)
        revertRow(row);
    // The keys are copied first, because revertRow() removes entries from m_changed.
    const QList<int> changed = m_changed.keys();
    for (int row : changed)
        revertRow(row);
}
