#pragma once

#include "FieldTypes.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

#include <functional>

// A table of the database as the grid source of a long list. select() reads only the keys of the rows the
// filter lets through, in the list's order; the values of a row are read when something asks for them, a page
// of rows at a time, so showing, sorting and filtering a list of any length costs one pass over the keys and
// the page on screen. The filter and the sort order are part of the SQL statements; values that come from the
// user are bound, never written into the statement.
//
// Edits are kept in the model (new rows at the end) until submitAll() writes them in one transaction, as a
// table model with manual submission does. The table needs an integer primary key.
class PagedSqlModel : public QAbstractTableModel {
    Q_OBJECT
public:
    PagedSqlModel(QObject* parent, const QSqlDatabase& db);

    QSqlDatabase database() const { return m_db; }
    // Reads the table's fields; no row is listed until select().
    void setTable(const QString& tableName);
    QString tableName() const { return m_table; }
    // The fields without values, and one row with its values (an empty record out of range).
    QSqlRecord record() const { return m_record; }
    QSqlRecord record(int row) const;
    int fieldIndex(const QString& fieldName) const { return m_record.indexOf(fieldName); }

    // A condition in the database's SQL with a "?" for each value, which is bound in this order.
    void setFilter(const QString& condition, const QVariantList& values = {});
    QString filter() const { return m_filter; }
    QVariantList filterValues() const { return m_filterValues; }
    // Sorts by a field (ascending or descending); rows with equal values keep the order of their keys.
    void setSort(int column, Qt::SortOrder order);
    // Drops pending changes and reads the list's keys again; false (lastError() tells why) on a failure.
    bool select();
    // The failure of the last select() or submitAll(), else of the last read of a page.
    QSqlError lastError() const { return m_error.isValid() ? m_error : m_pageError; }

    // The keys of the stored rows in the list's order (new rows not yet written have none).
    const QList<qint64>& keys() const { return m_keys; }
    // The row holding the stored row with this key; -1 when the list does not hold it.
    int rowOfKey(qint64 key) const;
    // The row of the highest key in the list; -1 for an empty list.
    int rowOfNewestKey() const;

    // Display labels by field name (fields without one show their name).
    void setDisplayLabels(const QHash<QString, QString>& labels);
    QString displayLabel(const QString& fieldName) const { return m_labels.value(fieldName, fieldName); }
    // Declared types of the table's fields (see SqlGridModel::setFieldTypes()).
    void setFieldTypes(const QList<TableField>& fields);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Changes a value (see gridEditValue()); written by submitAll().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // New rows, at the end of the list only.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;

    bool isDirty() const { return !m_changed.isEmpty() || !m_inserted.isEmpty(); }
    // Writes the changed and the new rows in one transaction and reads the list again; false (lastError()
    // tells why, and the changes stay pending) when the database refused them.
    bool submitAll();
    void revertAll();
    // Drops the pending change of a row; a new row leaves the list.
    void revertRow(int row);

    // The text a field's stored values show as instead of the field type's form (a name stored in the
    // language of its read shown in the language of the moment).
    void setCellText(const QString& fieldName, std::function<QString(const QVariant& stored)> text) {
        m_cellTexts.insert(fieldName, std::move(text));
    }

private:
    using Values = QList<QVariant>;
    // A row's values with the fields an edit changed.
    struct Edit {
        Values values;
        QList<bool> changed;
    };
    static constexpr int PageRows = 128;
    static constexpr int KeptPages = 64;

    Values storedRow(int row) const;
    QList<Values> readPage(int page) const;
    QVariant value(int row, int column) const;
    QString quotedField(int column) const;
    bool write(const Edit& edit, const QVariant& key);
    void dropPages();

    QSqlDatabase m_db;
    QString m_table;
    QSqlRecord m_record;
    int m_keyColumn = -1;
    QString m_filter;
    QVariantList m_filterValues;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QSqlError m_error;
    QHash<QString, QString> m_labels;
    QList<TFieldType> m_columnTypes;
    QHash<QString, std::function<QString(const QVariant&)>> m_cellTexts;
    QHash<QString, TFieldType> m_types;

    // The stored rows' keys in the list's order, and the rows read so far by page.
    QList<qint64> m_keys;
    mutable QHash<int, QList<Values>> m_pages;
    mutable QSqlError m_pageError;
    QHash<int, Edit> m_changed;
    QList<Edit> m_inserted;
};
