#pragma once

#include "FieldSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

class MemTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values of one field of a memory table, kept in the field's own form: float fields as contiguous doubles
// and date-time fields as contiguous milliseconds since 1970 (wall clock, no zone), each with a null flag, so
// that sample series cost no allocation per value; fields of other types keep QVariants. value() gives the
// QVariant that MemTable::convert() makes for the field type.
class MemTableColumn {
public:
    enum class Kind : quint8 { Real, Stamp, Variant };
    static Kind kindOf(TFieldType type);

    explicit MemTableColumn(Kind kind = Kind::Variant) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    qsizetype size() const { return m_kind == Kind::Variant ? m_variants.size() : qsizetype(m_present.size()); }
    void reserve(qsizetype rows);
    void clear();

    // Values already converted to the field's type (MemTable::convert); an invalid QVariant is null.
    QVariant value(qsizetype row) const {
        switch (m_kind) {
        case Kind::Real:
            return m_present[size_t(row)] ? QVariant(m_reals[size_t(row)]) : QVariant();
        case Kind::Stamp:
            return m_present[size_t(row)] ? QVariant(QDateTime::fromMSecsSinceEpoch(m_stamps[size_t(row)], Qt::UTC))
                                          : QVariant();
        case Kind::Variant:
            break;
        }
        return m_variants[row];
    }
    void append(const QVariant& converted);
    void set(qsizetype row, const QVariant& converted);
    void remove(qsizetype row);

    // Direct access for the Real and Stamp kinds (the stream codec).
    bool isNull(qsizetype row) const { return !m_present[size_t(row)]; }
    double real(qsizetype row) const { return m_reals[size_t(row)]; }
    qint64 stamp(qsizetype row) const { return m_stamps[size_t(row)]; }
    void appendNull() {
        m_present.push_back(0);
        if (m_kind == Kind::Real)
            m_reals.push_back(0);
        else
            m_stamps.push_back(0);
    }
    void appendReal(double v) {
        m_present.push_back(1);
        m_reals.push_back(v);
    }
    void appendStamp(qint64 msSinceEpoch) {
        m_present.push_back(1);
        m_stamps.push_back(msSinceEpoch);
    }

private:
    Kind m_kind;
    std::vector<quint8> m_present;
    std::vector<double> m_reals;
    std::vector<qint64> m_stamps;
    QList<QVariant> m_variants;
};

// An in-memory table: typed fields, rows, a current row, an optional row filter and the browse/edit/insert
// states of a dataset. Values are QVariants of the field's type (double, qint64, bool, QString, QByteArray,
// QDate, QTime, QDateTime); a null value is an invalid QVariant. Date-times are kept as plain wall-clock
// values (Qt::UTC serves only as a zone-free carrier), so that no local-time rule can shift or invalidate a
// sample.
//
// Rows are counted in two ways: stored rows (all of them) and visible rows (those the filter lets through);
// the current row, navigation and recordCount() work on visible rows.
class MemTable : public FieldSource {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Row = QList<QVariant>;
    // Decides whether a stored row is visible; it gets the table and the stored row index.
    using Filter = std::function<bool(const MemTable&, int storedRow)>;

    explicit MemTable(const QString& name = {}, QObject* parent = nullptr);

    QString name() const { return m_name; }

    // Field definitions. Changing them needs a closed table and drops all rows.
    int fieldCount() const { return m_fields.size(); }
    const QList<FieldDef>& fields() const override { return m_fields; }
    const FieldDef& field(int index) const;
    void addField(const QString& name, TFieldType type, int size = 0);
    void setFields(const QList<FieldDef>& fields);
    // Display attributes may change at any time.
    void setDisplayLabel(int index, const QString& label);
    void setDisplayFormat(int index, const QString& format);

    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    void open();
    // Closing cancels a pending edit; rows stay in memory.
    void close();

    // Removes every row, keeps the definitions.
    void emptyTable();
    // Appends one complete row (in field order) without touching the current row or the edit state; values
    // are converted to the field types. Used by loaders and by code that fills a table in bulk.
    void appendRecord(const Row& values);
    // Appends rows whose values already have their fields' representation (as convert() gives it), without
    // converting them again.
    void appendConvertedRows(QList<Row>&& rows);
    // Replaces all rows by columns built in the fields' representation, one per field with the kind of its
    // type and all of the same size: the fast path of stream loading.
    void adoptColumns(std::vector<MemTableColumn>&& columns);

    int storedRowCount() const { return m_rowCount; }
    QVariant storedValue(int storedRow, int field) const {
        if (storedRow < 0 || storedRow >= m_rowCount || field < 0 || field >= int(m_columns.size()))
            return {};
        return m_columns[size_t(field)].value(storedRow);
    }
    // All values of a stored row in field order (no bounds check beyond an assertion).
    Row storedRow(int storedRow) const;
    // The values of a field over all stored rows.
    const MemTableColumn& column(int field) const { return m_columns.at(size_t(field)); }

    // Visible rows.
    int recordCount() const { return m_useVisible ? m_visible.size() : m_rowCount; }
    QVariant valueAt(int visibleRow, int field) const { return storedValue(storedIndex(visibleRow), field); }
    int storedIndex(int visibleRow) const {
        if (visibleRow < 0 || visibleRow >= recordCount())
            return -1;
        return m_useVisible ? m_visible[visibleRow] : visibleRow;
    }

    // Current row (visible index, -1 when the table shows no row) and navigation in dataset style:
    // next() at the last row sets eof(), prior() at the first sets bof().
    int recNo() const { return m_current; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    // Makes a visible row current; false when out of range.
    bool moveTo(int visibleRow);

    // Values of the current row, or of the pending row while editing or inserting. Null when no row is
    // current.
    QVariant value(int field) const;
    QVariant value(QStringView fieldName) const;
    bool isNull(int field) const { return !value(field).isValid(); }
    // Needs edit or insert state; the value is converted to the field's type (MemTableError when it cannot
    // be).
    void setValue(int field, const QVariant& value);
    void setValue(QStringView fieldName, const QVariant& value);

    // Edit states. append() starts a new row at the end, edit() changes the current row; post() stores,
    // cancel() drops the pending row. Starting an edit while another is pending posts that one first.
    void append();
    void edit();
    void post();
    void cancel();
    // Deletes the current row; the next row (or the new last row) becomes current.
    void deleteRow();

    // Row filter: active only while filtered() is true.
    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Converts a value to the representation kept for a field type; throws MemTableError when impossible.
    static QVariant convert(TFieldType type, const QVariant& value);

signals:
    void opened();
    void closed();
    // Definitions or the set of visible rows changed as a whole.
    void reset();
    void rowInserted(int visibleRow);
    void rowChanged(int visibleRow);
    void rowRemoved(int visibleRow);
    void currentChanged();
    void afterInsert();
    void beforeDelete();

private:
    void requireOpen(const char* what) const;
    void checkBrowseMode();
    int requireField(QStringView name) const;
    void rebuildVisible();
    bool isVisible(int storedRow) const;
    void setCurrent(int visibleRow);
    void appendStoredRow(const Row& converted);
    void clearRows();

    QString m_name;
    QList<FieldDef> m_fields;
    std::vector<MemTableColumn> m_columns; // one per field
    int m_rowCount = 0;
    QList<int> m_visible; // stored indexes of visible rows; used only while a filter is active
    bool m_useVisible = false;
    Filter m_filter;
    bool m_filtered = false;
    State m_state = State::Inactive;
    Row m_buffer;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};
