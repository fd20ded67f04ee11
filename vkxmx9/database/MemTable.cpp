#include "MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

MemTableColumn::Kind MemTableColumn::kindOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return Kind::Real;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return Kind::Stamp;
    default:
        return Kind::Variant;
    }
}

void MemTableColumn::reserve(qsizetype rows) {
    switch (m_kind) {
    case Kind::Real:
        m_reals.reserve(size_t(rows));
        break;
    case Kind::Stamp:
        m_stamps.reserve(size_t(rows));
        break;
    case Kind::Variant:
        m_variants.reserve(rows);
        return;
    }
    m_present.reserve(size_t(rows));
}

void MemTableColumn::clear() {
    m_present.clear();
    m_reals.clear();
    m_stamps.clear();
    m_variants.clear();
}

void MemTableColumn::append(const QVariant& converted) {
    if (m_kind == Kind::Variant) {
        m_variants.append(converted);
        return;
    }
    appendNull();
    set(size() - 1, converted);
}

void MemTableColumn::set(qsizetype row, const QVariant& converted) {
    const auto i = size_t(row);
    switch (m_kind) {
    case Kind::Real:
        m_present[i] = converted.isValid();
        m_reals[i] = converted.isValid() ? converted.toDouble() : 0;
        break;
    case Kind::Stamp:
        m_present[i] = converted.isValid();
        m_stamps[i] = converted.isValid() ? converted.toDateTime().toMSecsSinceEpoch() : 0;
        break;
    case Kind::Variant:
        m_variants[row] = converted;
        break;
    }
}

void MemTableColumn::remove(qsizetype row) {
    if (m_kind == Kind::Variant) {
        m_variants.removeAt(row);
        return;
    }
    m_present.erase(m_present.begin() + row);
    if (m_kind == Kind::Real)
        m_reals.erase(m_reals.begin() + row);
    else
        m_stamps.erase(m_stamps.begin() + row);
}

MemTable::MemTable(const QString& name, QObject* parent) : FieldSource(parent), m_name(name) {}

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

void MemTable::addField(const QString& name, TFieldType type, int size) {
    QList<FieldDef> fields = m_fields;
    fields.append(FieldDef(name, type, size));
    setFields(fields);
}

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
    m_columns.clear();
    m_columns.reserve(size_t(fields.size()));
    for (const FieldDef& f : fields)
        m_columns.emplace_back(MemTableColumn::kindOf(f.type));
    m_rowCount = 0;
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
    emit fieldsChanged();
}

void MemTable::setDisplayLabel(int index, const QString& label) {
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

void MemTable::open() {
    if (isOpen())
        return;
    m_state = State::Browse;
    rebuildVisible();
    first();
    emit opened();
}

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
    clearRows();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
    if (isOpen())
        emit currentChanged();
}

void MemTable::appendRecord(const Row& values) {
    if (values.size() > m_fields.size())
        throw MemTableError(QStringLiteral("%1: row has more values than fields").arg(m_name).toStdString());
    Row row;
    row.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        row.append(i < values.size() ? convert(m_fields[i].type, values[i]) : QVariant());
    appendStoredRow(row);
    const int stored = m_rowCount - 1;
    if (m_useVisible) {
        if (!isVisible(stored))
            return;
        m_visible.append(stored);
    }
    emit rowInserted(recordCount() - 1);
    if (isOpen() && m_current < 0)
        setCurrent(0);
}

void MemTable::appendConvertedRows(QList<Row>&& rows) {
    for (const Row& row : rows)
        if (row.size() != m_fields.size())
            throw MemTableError(
                QStringLiteral("%1: row does not match the fields").arg(m_name).toStdString());
    for (MemTableColumn& c : m_columns)
        c.reserve(m_rowCount + rows.size());
    for (const Row& row : rows)
        appendStoredRow(row);
    rebuildVisible();
}

void MemTable::adoptColumns(std::vector<MemTableColumn>&& columns) {
    bool fits = columns.size() == m_columns.size();
    for (size_t i = 0; fits && i < columns.size(); ++i)
        fits = columns[i].kind() == m_columns[i].kind() && columns[i].size() == columns[0].size();
    if (!fits)
        throw MemTableError(QStringLiteral("%1: columns do not match the fields").arg(m_name).toStdString());
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    m_rowCount = columns.empty() ? 0 : int(columns[0].size());
    m_columns = std::move(columns);
    rebuildVisible();
}

void MemTable::appendStoredRow(const Row& converted) {
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].append(converted[qsizetype(i)]);
    ++m_rowCount;
}

void MemTable::clearRows() {
    for (MemTableColumn& c : m_columns)
        c.clear();
    m_rowCount = 0;
    m_visible.clear();
}

MemTable::Row MemTable::storedRow(int storedRow) const {
    Q_ASSERT(storedRow >= 0 && storedRow < m_rowCount);
    Row row;
    row.reserve(qsizetype(m_columns.size()));
    for (const MemTableColumn& c : m_columns)
        row.append(c.value(storedRow));
    return row;
}

void MemTable::setCurrent(int visibleRow) {
    m_current = visibleRow;
    emit currentChanged();
}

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

bool MemTable::moveTo(int visibleRow) {
    requireOpen("moveTo");
    if (visibleRow < 0 || visibleRow >= recordCount())
        return false;
    checkBrowseMode();
    m_bof = m_eof = false;
    setCurrent(visibleRow);
    return true;
}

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

void MemTable::append() {
    requireOpen("append");
    checkBrowseMode();
    m_buffer = Row(m_fields.size());
    m_state = State::Insert;
    emit afterInsert();
}

void MemTable::edit() {
    requireOpen("edit");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw MemTableError(QStringLiteral("%1: no current row to edit").arg(m_name).toStdString());
    m_buffer = storedRow(storedIndex(m_current));
    m_state = State::Edit;
}

void MemTable::post() {
    if (m_state == State::Insert) {
        m_state = State::Browse;
        appendStoredRow(m_buffer);
        m_buffer.clear();
        const int stored = m_rowCount - 1;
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
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i].set(stored, m_buffer[qsizetype(i)]);
        m_buffer.clear();
        if (m_useVisible && !isVisible(stored)) {
            // The changed row no longer passes the filter.
            const int removed = m_current;
            m_visible.removeAt(removed);
            emit rowRemoved(removed);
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

void MemTable::deleteRow() {
    requireOpen("deleteRow");
    cancel();
    if (m_current < 0)
        throw MemTableError(QStringLiteral("%1: no current row to delete").arg(m_name).toStdString());
    emit beforeDelete();
    const int removed = m_current;
    const int stored = storedIndex(removed);
    for (MemTableColumn& c : m_columns)
        c.remove(stored);
    --m_rowCount;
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

void MemTable::setFilter(Filter filter) {
    m_filter = std::move(filter);
    if (m_filtered)
        rebuildVisible();
}

void MemTable::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    checkBrowseMode();
    m_filtered = on;
    rebuildVisible();
}

bool MemTable::isVisible(int storedRow) const {
    return !m_filter || m_filter(*this, storedRow);
}

void MemTable::rebuildVisible() {
    m_useVisible = m_filtered && m_filter;
    m_visible.clear();
    if (m_useVisible)
        for (int i = 0; i < m_rowCount; ++i)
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

QDateTime zoneFree(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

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
