#pragma once

#include "FieldSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <bit>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class MemTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An allocator whose value-initialisation leaves plain values uninitialised, for buffers that are written
// right after they grow.
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The stored rows of a memory table. Float, date-time and 64-bit integer fields keep 8-byte cells (the bits of
// the double, milliseconds since 1970 as wall clock without a zone, or the integer) with a null flag, other
// fields QVariants; both are
// laid out row after row, so a sample series costs no allocation per value and is read in memory order.
// value() gives the QVariant that MemTable::convert() makes for the field type (an invalid one for null).
class MemTableRows {
public:
    enum class Kind : quint8 { Real, Stamp, Whole, Variant };
    static Kind kindOf(TFieldType type);

    // Sets the fields' kinds and drops every row.
    void setKinds(const QList<TFieldType>& types);
    int size() const { return m_rows; }
    int fieldCount() const { return m_fieldCount; }
    Kind kind(int field) const { return m_slots[size_t(field)].kind; }
    void reserve(int rows);
    void clear();

    QVariant value(int row, int field) const {
        const Slot s = m_slots[size_t(field)];
        if (s.kind == Kind::Variant)
            return variant(row, s);
        const size_t i = size_t(row) * m_cellWidth + s.index;
        if (!m_present[i])
            return {};
        if (s.kind == Kind::Real)
            return QVariant(std::bit_cast<double>(m_cells[i]));
        if (s.kind == Kind::Whole)
            return QVariant(qlonglong(m_cells[i]));
        return QVariant(QDateTime::fromMSecsSinceEpoch(m_cells[i], Qt::UTC));
    }
    // Rows of values already converted to the fields' types, one per field.
    void append(const QList<QVariant>& converted);
    void set(int row, const QList<QVariant>& converted);
    void remove(int row);

    bool isNull(int row, int field) const {
        const Slot s = m_slots[size_t(field)];
        if (s.kind == Kind::Variant)
            return !variant(row, s).isValid();
        return !m_present[size_t(row) * m_cellWidth + s.index];
    }
    // The value as a double, 0 when it is null or no number (as QVariant::toDouble()).
    double real(int row, int field) const {
        const Slot s = m_slots[size_t(field)];
        if (s.kind == Kind::Real)
            return std::bit_cast<double>(m_cells[size_t(row) * m_cellWidth + s.index]);
        if (s.kind == Kind::Whole) {
            const size_t i = size_t(row) * m_cellWidth + s.index;
            return m_present[i] ? double(m_cells[i]) : 0.0;
        }
        return s.kind == Kind::Variant ? variant(row, s).toDouble() : 0.0;
    }
    // The value as a date-time, invalid when it is null or no date-time (as QVariant::toDateTime()).
    QDateTime dateTime(int row, int field) const;
    // The cell of a float, date-time or 64-bit integer field as kept (the stream codec).
    qint64 cell(int row, int field) const {
        return m_cells[size_t(row) * m_cellWidth + m_slots[size_t(field)].index];
    }
    // For tables of float and date-time fields only: appends n rows and gives where their cells and null
    // flags start (fieldCount() of each per row, in field order). They are left uninitialised: the caller
    // writes every cell and flag.
    struct Cells {
        qint64* cells;
        quint8* present;
    };
    Cells appendCells(int n);
    // Makes a variant field keep one value for every row, stored once: a column whose rows all share it (the
    // phase of a sample series). Only while there are no rows. Writing another value to a row gives the field
    // a value per row again.
    void shareValue(int field, const QVariant& converted);
    bool isShared(int field) const { return m_slots[size_t(field)].shared; }
    // Appends a row whose variant fields not shared are null and whose cells are left
    // uninitialised; gives where its cells, null flags and variants start (slot() tells a field's place among
    // them). The caller writes every cell and flag. For series of rows, without a QVariant per cell.
    struct Appended {
        qint64* cells;
        quint8* present;
        QVariant* variants;
    };
    Appended appendRow();
    // The place of a field among a row's cells (float, date-time and 64-bit integer fields) or its variants
    // (the others, not shared).
    int slot(int field) const { return int(m_slots[size_t(field)].index); }

private:
    struct Slot {
        Kind kind;
        bool shared = false; // a variant field whose value is kept once, in m_shared
        quint32 index;       // within the row's cells or variants, or within m_shared
    };
    const QVariant& variant(int row, Slot s) const {
        return s.shared ? m_shared[s.index] : m_variants[qsizetype(row) * m_variantWidth + s.index];
    }
    // Gives a shared field its value in every row again.
    void unshare(int field);
    std::vector<Slot> m_slots;
    int m_fieldCount = 0;
    size_t m_cellWidth = 0;
    qsizetype m_variantWidth = 0;
    int m_rows = 0;
    std::vector<qint64, UninitialisedAllocator<qint64>> m_cells;
    std::vector<quint8, UninitialisedAllocator<quint8>> m_present;
    QList<QVariant> m_variants;
    QList<QVariant> m_shared;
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
    // Replaces all rows by rows built for the current fields (their kinds must match): the fast path of
    // stream loading.
    void adoptRows(MemTableRows&& rows);
    // Gives the storage of the rows away (with its allocated memory, for a loader to fill and hand back with
    // adoptRows()) and leaves the table without rows.
    MemTableRows takeRows();

    int storedRowCount() const { return m_rows.size(); }
    QVariant storedValue(int storedRow, int field) const {
        if (storedRow < 0 || storedRow >= m_rows.size() || field < 0 || field >= m_rows.fieldCount())
            return {};
        return m_rows.value(storedRow, field);
    }
    // All values of a stored row in field order (no bounds check beyond an assertion).
    Row storedRow(int storedRow) const;
    // The stored rows as they are kept.
    const MemTableRows& rows() const { return m_rows; }

    // Visible rows.
    int recordCount() const { return m_useVisible ? m_visible.size() : m_rows.size(); }
    QVariant valueAt(int visibleRow, int field) const { return storedValue(storedIndex(visibleRow), field); }
    // Typed reads of a visible row's value that build no QVariant, for code that walks many samples (a
    // QVariant a value costs about as much as inflating the blob). Out of range counts as null; floatAt()
    // gives 0 and dateTimeAt() an invalid date-time for null values and values of other types.
    bool isNullAt(int visibleRow, int field) const {
        const int row = storedIndex(visibleRow);
        return row < 0 || field < 0 || field >= m_rows.fieldCount() || m_rows.isNull(row, field);
    }
    double floatAt(int visibleRow, int field) const {
        const int row = storedIndex(visibleRow);
        return row < 0 || field < 0 || field >= m_rows.fieldCount() ? 0.0 : m_rows.real(row, field);
    }
    QDateTime dateTimeAt(int visibleRow, int field) const {
        const int row = storedIndex(visibleRow);
        return row < 0 || field < 0 || field >= m_rows.fieldCount() ? QDateTime()
                                                                    : m_rows.dateTime(row, field);
    }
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
    void setKindsFromFields();

    QString m_name;
    QList<FieldDef> m_fields;
    MemTableRows m_rows;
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
