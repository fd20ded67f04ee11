/*
 * Keeps a named table in memory: typed fields, rows packed by MemTableRows, a cursor with browse,
 * edit and insert states, and an optional filter. Every value passes through convert() before it
 * is stored, and a bad value throws MemTableError. Floats, currencies, date-times and large
 * integers sit in 64-bit cells with presence flags; all other fields are QVariants, and a field
 * may hold one value shared by all rows. Field definitions change only while the table is closed,
 * and cursor calls need it open. Edits collect in a buffer until post(). When filtering is on,
 * m_visible maps visible rows to stored rows; otherwise the two indexes are the same.
 */
#include "MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>
#include <utility>

// Float and currency kinds become Real (the double's bits in a cell), date-time and timestamp
// become Stamp (UTC milliseconds), Largeint becomes Whole; everything else, including smaller
// integers, dates and times, stays a QVariant.
MemTableRows::Kind MemTableRows::kindOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return Kind::Real;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return Kind::Stamp;
    case TFieldType::ftLargeint:
        return Kind::Whole;
    default:
        return Kind::Variant;
    }
}

// Cell kinds and variant kinds are numbered in separate sequences. Example: Float, String,
// Largeint, Date give cell 0, variant 0, cell 1, variant 1, so both widths are 2. Calling this
// drops every stored row and shared value.
void MemTableRows::setKinds(const QList<TFieldType>& types) {
    clear();
    m_slots.clear();
    m_shared.clear();
    m_cellWidth = 0;
    m_variantWidth = 0;
    for (TFieldType type : types) {
        const Kind kind = kindOf(type);
        m_slots.push_back({kind, false, quint32(kind == Kind::Variant ? m_variantWidth++ : m_cellWidth++)});
    }
    m_fieldCount = int(m_slots.size());
}

// A Real or Whole field, or an absent cell, gives an invalid QDateTime.
QDateTime MemTableRows::dateTime(int row, int field) const {
    const Slot s = m_slots[size_t(field)];
    if (s.kind == Kind::Variant)
        return variant(row, s).toDateTime();
    const size_t i = size_t(row) * m_cellWidth + s.index;
    if (s.kind != Kind::Stamp || !m_present[i])
        return {};
    return QDateTime::fromMSecsSinceEpoch(m_cells[i], Qt::UTC);
}

void MemTableRows::reserve(int rows) {
    m_cells.reserve(size_t(rows) * m_cellWidth);
    m_present.reserve(size_t(rows) * m_cellWidth);
    m_variants.reserve(qsizetype(rows) * m_variantWidth);
}

void MemTableRows::clear() {
    m_cells.clear();
    m_present.clear();
    m_variants.clear();
    m_rows = 0;
}

// Only for tables without per-row variants. The caller fills n rows through the returned pointers.
// New flags start at zero, so a cell is absent until it is marked. A later resize invalidates the
// pointers.
MemTableRows::Cells MemTableRows::appendCells(int n) {
    Q_ASSERT(m_variantWidth == 0);
    const size_t from = m_cells.size();
    m_cells.resize(from + size_t(n) * m_cellWidth);
    m_present.resize(m_cells.size());
    m_rows += n;
    return {m_cells.data() + from, m_present.data() + from};
}

// Only before the first row: a variant field keeps one value for all rows instead of a per-row
// column. Calling again replaces the value. Example: variant slots A 0, B 1, C 2; sharing B leaves
// C at 1 and the width at 2.
void MemTableRows::shareValue(int field, const QVariant& converted) {
    Q_ASSERT(m_rows == 0);
    Slot& s = m_slots[size_t(field)];
    if (s.kind != Kind::Variant)
        return;
    if (s.shared) {
        m_shared[s.index] = converted;
        return;
    }
    // The variant slots after this one move down by one.
    for (Slot& other : m_slots)
        if (other.kind == Kind::Variant && !other.shared && other.index > s.index)
            --other.index;
    --m_variantWidth;
    s.shared = true;
    s.index = quint32(m_shared.size());
    m_shared.append(converted);
}

// Gives a shared field its own column again, appended last, with the shared value copied into
// every row. Example: 3 rows of width 2 become 3 rows of width 3. The m_shared entry is emptied
// but not removed, so the indexes of other shared fields stay valid.
void MemTableRows::unshare(int field) {
    Slot& s = m_slots[size_t(field)];
    const QVariant value = std::exchange(m_shared[s.index], QVariant());
    const qsizetype width = m_variantWidth + 1;
    QList<QVariant> variants;
    variants.reserve(qsizetype(m_rows) * width);
    for (qsizetype r = 0; r < m_rows; ++r) {
        for (qsizetype i = 0; i < m_variantWidth; ++i)
            variants.append(std::move(m_variants[r * m_variantWidth + i]));
        variants.append(value);
    }
    m_variants = std::move(variants);
    s.shared = false;
    s.index = quint32(m_variantWidth);
    m_variantWidth = width;
}

// Grows the storage by one default row and returns pointers for the caller to fill.
MemTableRows::Appended MemTableRows::appendRow() {
    const size_t cellsFrom = m_cells.size();
    m_cells.resize(cellsFrom + m_cellWidth);
    m_present.resize(m_cells.size());
    const qsizetype variantsFrom = m_variants.size();
    m_variants.resize(variantsFrom + m_variantWidth);
    ++m_rows;
    return {m_cells.data() + cellsFrom, m_present.data() + cellsFrom, m_variants.data() + variantsFrom};
}

// The row must exist before set() writes into it.
void MemTableRows::append(const QList<QVariant>& converted) {
    Q_ASSERT(converted.size() == fieldCount());
    m_cells.resize(m_cells.size() + m_cellWidth);
    m_present.resize(m_cells.size());
    m_variants.resize(m_variants.size() + m_variantWidth);
    ++m_rows;
    set(m_rows - 1, converted);
}

// A different value in a shared field unshares it first, so every other row keeps the old value.
void MemTableRows::set(int row, const QList<QVariant>& converted) {
    Q_ASSERT(converted.size() == fieldCount());
    for (int f = 0; f < fieldCount(); ++f) {
        const Slot s = m_slots[size_t(f)];
        const QVariant& v = converted[f];
        if (s.kind == Kind::Variant) {
            if (s.shared) {
                const QVariant& shared = m_shared[s.index];
                if (v.metaType() == shared.metaType() && v == shared)
                    continue;
                unshare(f);
            }
            // The index is read again from m_slots because s is a copy taken before unshare()
            // moved the field to the last column.
            m_variants[qsizetype(row) * m_variantWidth + m_slots[size_t(f)].index] = v;
            continue;
        }
        const size_t i = size_t(row) * m_cellWidth + s.index;
        m_present[i] = v.isValid();
        if (!v.isValid())
            m_cells[i] = 0;
        else if (s.kind == Kind::Real)
            m_cells[i] = std::bit_cast<qint64>(v.toDouble());
        else if (s.kind == Kind::Whole)
            m_cells[i] = v.toLongLong();
        else
            m_cells[i] = v.toDateTime().toMSecsSinceEpoch();
    }
}

// Later rows shift down one place, so any stored index above the removed row becomes one smaller.
void MemTableRows::remove(int row) {
    const auto cells = m_cells.begin() + std::ptrdiff_t(size_t(row) * m_cellWidth);
    m_cells.erase(cells, cells + std::ptrdiff_t(m_cellWidth));
    const auto present = m_present.begin() + std::ptrdiff_t(size_t(row) * m_cellWidth);
    m_present.erase(present, present + std::ptrdiff_t(m_cellWidth));
    m_variants.remove(qsizetype(row) * m_variantWidth, m_variantWidth);
    --m_rows;
}

MemTable::MemTable(const QString& name, QObject* parent) : FieldSource(parent), m_name(name) {}

// Throws for an index outside the fields.
const FieldDef& MemTable::field(int index) const {
    if (index < 0 || index >= m_fields.size())
        throw MemTableError(QStringLiteral("%1: no field number %2").arg(m_name).arg(index).toStdString());
    return m_fields[index];
}

int MemTable::requireField(QStringView name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw MemTableError(QStringLiteral("%1: field '%2' not found").arg(m_name, name).toStdString());
    return i;
}

// Goes through setFields(), so the same checks apply and all stored rows are dropped.
void MemTable::addField(const QString& name, TFieldType type, int size) {
    QList<FieldDef> fields = m_fields;
    fields.append(FieldDef(name, type, size));
    setFields(fields);
}

void MemTable::setKindsFromFields() {
    QList<TFieldType> types;
    for (const FieldDef& f : m_fields)
        types.append(f.type);
    m_rows.setKinds(types);
}

// Throws while open, on an empty name, or on names that differ only in case. All rows and the
// cursor are dropped, because setKinds() clears the storage.
void MemTable::setFields(const QList<FieldDef>& fields) {
    if (isOpen())
        throw MemTableError(
            QStringLiteral("%1: field definitions change only while closed").arg(m_name).toStdString());
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.isEmpty())
            throw MemTableError(QStringLiteral("%1: field without a name").arg(m_name).toStdString());
        for (int j = 0; j < i; ++j)
            if (fields[j].name.compare(fields[i].name, Qt::CaseInsensitive) == 0)
                throw MemTableError(QStringLiteral("%1: duplicate field name '%2'")
                                        .arg(m_name, fields[i].name)
                                        .toStdString());
    }
    m_fields = fields;
    setKindsFromFields();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
    emit fieldsChanged();
}

void MemTable::setDisplayLabel(int index, const QString& label) {
    // Validates the index (throws) before the assignment.
    field(index);
    m_fields[index].displayLabel = label;
    emit fieldsChanged();
}

void MemTable::setDisplayFormat(int index, const QString& format) {
    field(index);
    m_fields[index].displayFormat = format;
    emit fieldsChanged();
}

void MemTable::requireOpen(const char* what) const {
    if (!isOpen())
        throw MemTableError(
            QStringLiteral("%1: %2 needs an open table").arg(m_name, QLatin1String(what)).toStdString());
}

// Builds the visible list and moves to the first row, or to none when the table is empty.
void MemTable::open() {
    if (isOpen())
        return;
    m_state = State::Browse;
    rebuildVisible();
    first();
    emit opened();
}

// A pending edit is dropped, not posted; the rows stay.
void MemTable::close() {
    if (!isOpen())
        return;
    m_buffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    emit closed();
}

void MemTable::emptyTable() {
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    m_rows.clear();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
    if (isOpen())
        emit currentChanged();
}

// Missing trailing values become nulls. Each value is converted before anything is stored, so a
// conversion error leaves the table unchanged. A row the filter hides is stored but not signalled.
// The cursor moves only when the table is open and had no current row.
void MemTable::appendRecord(const Row& values) {
    if (values.size() > m_fields.size())
        throw MemTableError(QStringLiteral("%1: row has more values than fields").arg(m_name).toStdString());
    Row row;
    row.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        row.append(i < values.size() ? convert(m_fields[i].type, values[i]) : QVariant());
    m_rows.append(row);
    const int stored = m_rows.size() - 1;
    if (m_useVisible) {
        if (!isVisible(stored))
            return;
        m_visible.append(stored);
    }
    emit rowInserted(recordCount() - 1);
    if (isOpen() && m_current < 0)
        setCurrent(0);
}

// Rows must already be converted and of full width. All rows are checked before any is appended,
// so a mismatch changes nothing. Rebuilding the visible list moves the cursor to the first row.
void MemTable::appendConvertedRows(QList<Row>&& rows) {
    for (const Row& row : rows)
        if (row.size() != m_fields.size())
            throw MemTableError(
                QStringLiteral("%1: row does not match the fields").arg(m_name).toStdString());
    m_rows.reserve(m_rows.size() + int(rows.size()));
    for (const Row& row : rows)
        m_rows.append(row);
    rebuildVisible();
}

// Hands out the stored rows and leaves an empty store with the same kinds; a pending edit is
// cancelled.
MemTableRows MemTable::takeRows() {
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    MemTableRows taken = std::move(m_rows);
    m_rows = MemTableRows();
    setKindsFromFields();
    rebuildVisible();
    return taken;
}

// Only the field count and the storage kind of each field are compared, so Float rows fit a
// Currency field (both Real).
void MemTable::adoptRows(MemTableRows&& rows) {
    bool fits = rows.fieldCount() == m_rows.fieldCount();
    for (int f = 0; fits && f < rows.fieldCount(); ++f)
        fits = rows.kind(f) == m_rows.kind(f);
    if (!fits)
        throw MemTableError(QStringLiteral("%1: rows do not match the fields").arg(m_name).toStdString());
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    m_rows = std::move(rows);
    rebuildVisible();
}

// Takes a stored index, not a visible one.
MemTable::Row MemTable::storedRow(int storedRow) const {
    Q_ASSERT(storedRow >= 0 && storedRow < m_rows.size());
    Row row;
    row.reserve(m_rows.fieldCount());
    for (int f = 0; f < m_rows.fieldCount(); ++f)
        row.append(m_rows.value(storedRow, f));
    return row;
}

void MemTable::setCurrent(int visibleRow) {
    m_current = visibleRow;
    emit currentChanged();
}

// Every move posts a pending edit first. On an empty table eof is true and there is no current
// row.
void MemTable::first() {
    requireOpen("first");
    checkBrowseMode();
    m_bof = true;
    m_eof = recordCount() == 0;
    setCurrent(m_eof ? -1 : 0);
}

void MemTable::last() {
    requireOpen("last");
    checkBrowseMode();
    m_eof = true;
    m_bof = recordCount() == 0;
    setCurrent(recordCount() - 1);
}

// At the last row only eof is set; the cursor stays.
void MemTable::next() {
    requireOpen("next");
    checkBrowseMode();
    if (m_current + 1 < recordCount()) {
        m_bof = m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void MemTable::prior() {
    requireOpen("prior");
    checkBrowseMode();
    if (m_current > 0) {
        m_bof = m_eof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

// An out-of-range row returns false without posting a pending edit.
bool MemTable::moveTo(int visibleRow) {
    requireOpen("moveTo");
    if (visibleRow < 0 || visibleRow >= recordCount())
        return false;
    checkBrowseMode();
    m_bof = m_eof = false;
    setCurrent(visibleRow);
    return true;
}

// While editing or inserting, the unposted buffer value is returned.
QVariant MemTable::value(int field) const {
    requireOpen("value");
    this->field(field);
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[field];
    return valueAt(m_current, field);
}

QVariant MemTable::value(QStringView fieldName) const {
    return value(requireField(fieldName));
}

// Converts immediately, so a bad value throws here rather than at post().
void MemTable::setValue(int field, const QVariant& value) {
    if (m_state != State::Edit && m_state != State::Insert)
        throw MemTableError(QStringLiteral("%1: not in edit or insert state").arg(m_name).toStdString());
    m_buffer[field] = convert(this->field(field).type, value);
}

void MemTable::setValue(QStringView fieldName, const QVariant& value) {
    setValue(requireField(fieldName), value);
}

void MemTable::checkBrowseMode() {
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// The buffer starts as all nulls; nothing is stored until post().
void MemTable::append() {
    requireOpen("append");
    checkBrowseMode();
    m_buffer = Row(m_fields.size());
    m_state = State::Insert;
    emit afterInsert();
}

// Copies the current stored row into the buffer. Calling it again while editing or inserting does
// nothing.
void MemTable::edit() {
    requireOpen("edit");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw MemTableError(QStringLiteral("%1: no current row to edit").arg(m_name).toStdString());
    m_buffer = storedRow(storedIndex(m_current));
    m_state = State::Edit;
}

// An inserted row goes to the end of storage. If the filter hides it, it is stored silently and
// the cursor stays.
void MemTable::post() {
    if (m_state == State::Insert) {
        m_state = State::Browse;
        m_rows.append(m_buffer);
        m_buffer.clear();
        const int stored = m_rows.size() - 1;
        if (m_useVisible && !isVisible(stored))
            return;
        if (m_useVisible)
            m_visible.append(stored);
        const int visible = recordCount() - 1;
        emit rowInserted(visible);
        m_bof = m_eof = false;
        setCurrent(visible);
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        const int stored = storedIndex(m_current);
        m_rows.set(stored, m_buffer);
        m_buffer.clear();
        if (m_useVisible && !isVisible(stored)) {
            // The changed row no longer passes the filter.
            const int removed = m_current;
            m_visible.removeAt(removed);
            emit rowRemoved(removed);
            // Example: 5 visible rows, row 4 filtered out leaves 4, so the current row becomes 3.
            setCurrent(recordCount() == 0 ? -1 : qMin(removed, recordCount() - 1));
            return;
        }
        emit rowChanged(m_current);
    }
}

void MemTable::cancel() {
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer.clear();
    }
}

// Visible entries above the removed stored row are lowered to follow the shifted storage. Example:
// visible [1,3,6], deleting current 1 (stored 3) leaves [1,5].
void MemTable::deleteRow() {
    requireOpen("deleteRow");
    cancel();
    if (m_current < 0)
        throw MemTableError(QStringLiteral("%1: no current row to delete").arg(m_name).toStdString());
    emit beforeDelete();
    const int removed = m_current;
    const int stored = storedIndex(removed);
    m_rows.remove(stored);
    if (m_useVisible) {
        m_visible.removeAt(removed);
        for (int& s : m_visible)
            if (s > stored)
                --s;
    }
    emit rowRemoved(removed);
    m_eof = recordCount() == 0;
    setCurrent(recordCount() == 0 ? -1 : qMin(removed, recordCount() - 1));
}

// Takes effect at once only while filtering is on.
void MemTable::setFilter(Filter filter) {
    m_filter = std::move(filter);
    if (m_filtered)
        rebuildVisible();
}

void MemTable::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    // Rebuilding moves the cursor, so a pending edit is posted first.
    checkBrowseMode();
    m_filtered = on;
    rebuildVisible();
}

// With no filter set, every stored row is visible.
bool MemTable::isVisible(int storedRow) const {
    return !m_filter || m_filter(*this, storedRow);
}

// m_visible is used only when filtering is on and a filter is set; otherwise visible and stored
// indexes are equal. When open, first() also posts any pending edit.
void MemTable::rebuildVisible() {
    m_useVisible = m_filtered && m_filter;
    m_visible.clear();
    if (m_useVisible)
        for (int i = 0; i < m_rows.size(); ++i)
            if (isVisible(i))
                m_visible.append(i);
    emit reset();
    if (isOpen())
        first();
}

namespace {

[[noreturn]] void conversionError(TFieldType type, const QVariant& value) {
    throw MemTableError(QStringLiteral("value '%1' does not fit a field of type %2")
                            .arg(value.toString())
                            .arg(static_cast<int>(type))
                            .toStdString());
}

// Doubles are range-checked and then rounded half away from zero, so 2.5 becomes 3 for a Smallint
// and 40000.0 throws. NaN fails because d == d is false. Booleans become 1 or 0. Anything else
// must parse as a whole number.
QVariant toInteger(TFieldType type, const QVariant& value, qint64 min, qint64 max) {
    bool ok = false;
    qint64 n = 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        ok = d >= double(min) && d <= double(max) && d == d;
        n = ok ? qint64(std::llround(d)) : 0;
    } else if (value.typeId() == QMetaType::Bool) {
        ok = true;
        n = value.toBool() ? 1 : 0;
    } else {
        n = value.toLongLong(&ok);
    }
    if (!ok || n < min || n > max)
        conversionError(type, value);
    return QVariant(n);
}

// Date and time are taken as UTC, matching the UTC milliseconds that dateTime() reads back, so no
// local offset is applied.
QDateTime zoneFree(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

// Null or invalid input gives an invalid QVariant, which is stored as absent. Types not listed
// here are stored unchanged.
QVariant MemTable::convert(TFieldType type, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            conversionError(type, value);
        return QVariant(d);
    }
    case TFieldType::ftSmallint:
        return toInteger(type, value, -32768, 32767);
    case TFieldType::ftWord:
        return toInteger(type, value, 0, 65535);
    case TFieldType::ftShortint:
        return toInteger(type, value, -128, 127);
    case TFieldType::ftByte:
        return toInteger(type, value, 0, 255);
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return toInteger(type, value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case TFieldType::ftLongWord:
        return toInteger(type, value, 0, std::numeric_limits<quint32>::max());
    case TFieldType::ftLargeint:
        return toInteger(type, value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case TFieldType::ftBoolean:
        if (!value.canConvert<bool>())
            conversionError(type, value);
        return QVariant(value.toBool());
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
        return QVariant(value.toString());
    case TFieldType::ftBlob:
        return QVariant(value.toByteArray());
    case TFieldType::ftDate: {
        // A date-time given to a date field keeps only its date.
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid())
            conversionError(type, value);
        return QVariant(d);
    }
    case TFieldType::ftTime: {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid())
            conversionError(type, value);
        return QVariant(t);
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: {
        QDateTime dt;
        // A plain date becomes midnight.
        if (value.typeId() == QMetaType::QDate)
            dt = zoneFree(value.toDate(), QTime(0, 0));
        else
            dt = zoneFree(value.toDateTime().date(), value.toDateTime().time());
        if (!dt.isValid())
            conversionError(type, value);
        return QVariant(dt);
    }
    default:
        break;
    }
    return value;
}
