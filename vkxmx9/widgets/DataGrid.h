#pragma once

#include "FieldTypes.h"
#include "GridLayout.h"

#include <QAbstractProxyModel>
#include <QColor>
#include <QHash>
#include <QSqlDriver>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTableView>

#include <functional>
#include <optional>

class WindowUi;

// Colour of a GridColor on this desktop (system colours from the application palette) and back.
QColor gridQColor(GridColor c);
GridColor gridColorOf(const QColor& c);

// Shows the source model through the grid's column collection: the columns' fields in their order, with
// their titles, alignments, colours and fonts. Without persistent columns every field of the source is shown.
class GridColumnsProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    void setSourceModel(QAbstractItemModel* source) override;
    void setColumns(const QList<GridColumn>& columns, bool persistent);
    const QList<GridColumn>& columns() const { return m_columns; }
    bool persistent() const { return m_persistent; }
    // Source column of a field name; -1 when the source has no such field.
    int sourceColumnOf(const QString& fieldName) const;
    QList<GridField> sourceFields() const;
    // Default columns (titles and alignments from the fields) for these fields, in this order.
    QList<GridColumn> defaultColumnsFor(const QStringList& fieldNames) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    QList<GridColumn> defaultColumns() const;

    QList<GridColumn> m_columns;
    QList<int> m_sourceColumns;
    bool m_persistent = false;
    // The source's field titles as last seen: a column whose title is still the field's own follows it when
    // the source's titles change (another language).
    QHash<QString, QString> m_fieldTitles;
};

// A read-only data grid with a column collection that the column set-up dialog edits and ".grid" files keep.
// Rows can be marked (multi-selection); a click on a column title reports the column's field.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const { return m_proxy->sourceModel(); }
    GridColumnsProxy* columnsProxy() const { return m_proxy; }

    // The columns shown: the persistent ones, or one per field while there are none.
    QList<GridColumn> columns() const { return m_proxy->columns(); }
    bool hasPersistentColumns() const { return m_proxy->persistent(); }
    // Makes these the persistent columns (those whose field the data set lacks are left out).
    void setColumns(const QList<GridColumn>& columns);
    // Back to one default column per field.
    void clearColumns();
    // Persistent default columns for these fields, in this order (fields the data set lacks are left out).
    void showFields(const QStringList& fieldNames);
    // The data set's fields.
    QList<GridField> fields() const { return m_proxy->sourceFields(); }
    // Colour of the column titles.
    GridColor fixedColor() const { return gridSystemColor(GridSysColor::ButtonFace); }

    bool saveLayout(const QString& path, QString* error = nullptr) const;
    // Loads persistent columns from a layout file; false (and the columns unchanged) when it is missing or
    // unreadable.
    bool loadLayout(const QString& path);

    // Source rows of the marked rows, in ascending order.
    QList<int> markedSourceRows() const;
    // Source row of the current row; -1 when there is none.
    int currentSourceRow() const;

    // The first row from fromRow on that shows text (regardless of case) in one of its visible columns; -1
    // when none does. Rows not yet fetched are fetched first.
    int findRow(const QString& text, int fromRow) const;
    // The list as shown (visible columns in their order with their titles, every row) as an HTML document
    // under a heading.
    QString toHtml(const QString& heading) const;
    // Prints the list as shown through the print dialog; false when the user cancelled it.
    bool printList(const QString& heading);
    // The navigator's search: asks for a text (the last one offered) and returns the first row that shows it,
    // or, asked again for the same text, the next such row after the current one. -1 when cancelled or when
    // no further row shows it (which the user is told).
    int askAndFind(WindowUi& ui);

signals:
    void titleClicked(const QString& fieldName);

private:
    void applyWidths();
    void restoreRows(int current, const QList<int>& marked);

    GridColumnsProxy* m_proxy;
    QString m_lastSearch;
};

// What a grid source of a database table gives for a field's title in a header role (invalid for other
// roles).
QVariant gridFieldHeader(const QSqlField& field, const QString& label, int role);
// What a grid source gives for a stored value in the edit, display and check-box roles: Boolean fields as
// check boxes, float fields with two decimals, date fields as dates, the devices' "no value" results empty.
QVariant gridCellData(const QSqlField& field, TFieldType declared, const QVariant& stored, int role);
// The value an edit stores for a field that holds `stored`: dates in the file's stored form; an empty text
// empties a number or date field; nothing (std::nullopt) when an empty text meets an empty field.
std::optional<QVariant> gridEditValue(const QSqlDatabase& db, const QSqlField& field, const QVariant& stored,
                                      const QVariant& value);

// A query's rows as a grid source: its columns are known by their field names whatever titles they show, so a
// grid's columns stay when the query runs again and its titles are set anew.
class SqlQueryGridModel : public QSqlQueryModel {
    Q_OBJECT
public:
    using QSqlQueryModel::QSqlQueryModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// A table of the database as a grid source: field names, display labels, alignments (numbers right) and
// display widths (declared text size, else 10) for the grid and its set-up dialog.
class SqlGridModel : public QSqlTableModel {
    Q_OBJECT
public:
    using QSqlTableModel::QSqlTableModel;

    // Display labels by field name (fields without one show their name).
    void setDisplayLabels(const QHash<QString, QString>& labels);
    QString displayLabel(const QString& fieldName) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Boolean fields show as check boxes.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An empty text leaves an empty field unchanged and empties a field that holds no text.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Shows only rows whose fields contain the given texts (by field name; unknown fields are ignored) and
    // reads the table again.
    bool setColumnFilters(const QHash<QString, QString>& filters);
    // Declared types of the table's fields: float fields show with two decimals ("0.00") and date fields as
    // dates, in the local short form the date editors use, whatever form the file stores them in.
    void setFieldTypes(const QList<TableField>& fields);
    void setTable(const QString& tableName) override;
    // The text a field's stored values show as (a stored document as its file and size) instead of the
    // field type's form.
    void setCellText(const QString& fieldName, std::function<QString(const QVariant& stored)> text);

protected:
    // An update or delete that finds no row fails (UnsureWrite::rowNotFound()): the record is gone, or was
    // changed elsewhere.
    bool updateRowInTable(int row, const QSqlRecord& values) override;
    bool deleteRowFromTable(int row) override;
    // Runs one statement of the model on the connection of now (a statement the model kept from before the
    // connection was made again would fail as a lost connection). An UPDATE or DELETE that finds no row
    // fails as UnsureWrite::rowNotFound().
    bool execStatement(QSqlDriver::StatementType type, const QSqlRecord& values, const QSqlRecord& where);

private:
    void mapFieldTypes();

    QHash<QString, std::function<QString(const QVariant&)>> m_cellTexts;

    QHash<QString, QString> m_labels;
    QHash<QString, TFieldType> m_types;
    QList<TFieldType> m_columnTypes;
};
