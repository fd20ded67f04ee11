/*
 * Reads, inserts and updates single table rows through SqlRow on either a MySQL connection or an
 * SQLite file, quoting identifiers and binding values in each one's own way. Around it sit helpers
 * that copy field values between records, delete measurement rows in one transaction, and turn
 * stored values (texts, Julian day numbers, Unix seconds) back into dates and times.
 * storedValueProblem and fitsAsStored decide whether a stored value fits a column's type and size,
 * and refusedValueText words a refusal.
 */
#include "RecordCopy.h"

#include "DatabaseError.h"
#include "MessageText.h"
#include "SchemaSql.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <sqlite3.h>

#include <cmath>
#include <optional>

namespace {

// Every failing statement throws with the driver's error text followed, on the next line, by the
// SQL or a description of it, so the message shows what was run.
[[noreturn]] void sqlFailure(const QSqlQuery& q, const QString& sql) {
    throw DatabaseError(q.lastError().text().trimmed() + QStringLiteral("\n") + sql);
}

} // namespace

QList<TableField> sqliteTableFields(const QSqlDatabase& db, const QString& table) {
    QList<TableField> fields;
    QSqlQuery q(db);
    const QString name = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(name)))
        throw DatabaseError(q.lastError().text().trimmed());
    // table_info gives one row per column in declared order, with the name in column 1 and the
    // declared type in column 2; a missing table yields no rows and so an empty list.
    while (q.next())
        fields << fieldFromDeclaredType(q.value(1).toString(), q.value(2).toString());
    return fields;
}

SqlRow::SqlRow(TfrmDatenModul& dataModule, const QString& table)
    : SqlRow(dataModule.UniConnection1(), table, dataModule.providerName() == SchemaSql::ProviderMySQL,
             dataModule.tableFields(table)) {}

SqlRow::SqlRow(const QSqlDatabase& sqlite, const QString& table)
    : SqlRow(sqlite, table, false, sqliteTableFields(sqlite, table)) {}

SqlRow::SqlRow(const QSqlDatabase& db, const QString& table, bool mysql, QList<TableField> fields)
    : m_db(db), m_table(table), m_mysql(mysql), m_fields(std::move(fields)) {
    // An empty field list is how a missing table shows up from either source, so it is refused
    // before any statement is built.
    if (m_fields.isEmpty())
        throw DatabaseError(QStringLiteral("Table %1 not found").arg(table));
    // These three vectors run in step with m_fields: the auto-increment flag, the current value,
    // and whether the caller set it.
    m_auto.fill(false, m_fields.size());
    m_values.resize(m_fields.size());
    m_set.fill(false, m_fields.size());
    QSqlQuery q(m_db);
    if (m_mysql) {
        q.prepare(QStringLiteral(
            "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
            "AND TABLE_NAME = ? AND EXTRA LIKE '%auto_increment%'"));
        q.addBindValue(table);
    } else {
        // An INTEGER PRIMARY KEY column is the row id: SQLite gives it the next number when it is left unset.
        q.prepare(
            QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1 AND upper(type) = 'INTEGER' "
                           "AND (SELECT COUNT(*) FROM pragma_table_info(?) WHERE pk > 0) = 1"));
        q.addBindValue(table);
        q.addBindValue(table);
    }
    if (!q.exec())
        sqlFailure(q, QStringLiteral("auto-increment columns of ") + table);
    while (q.next()) {
        // Names the query returns that are not among the known fields are ignored.
        const int i = fieldIndex(q.value(0).toString());
        if (i >= 0)
            m_auto[i] = true;
    }
}

// Case-insensitive linear search over the fields; -1 when no field has the name.
int SqlRow::fieldIndex(QStringView name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (QStringView(m_fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void SqlRow::setValue(int index, const QVariant& value) {
    if (index < 0 || index >= m_fields.size())
        throw DatabaseError(QStringLiteral("%1: no field number %2").arg(m_table).arg(index));
    m_values[index] = value;
    // Only fields marked set take part in insert and update; an unset field gets the table's
    // default on insert and keeps its stored value on update.
    m_set[index] = true;
}

void SqlRow::setValue(QStringView name, const QVariant& value) {
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: field %2 not found").arg(m_table, name));
    setValue(i, value);
}

QString SqlRow::quoted(const QString& identifier) const {
    // A quote character inside the name is doubled, so the name stays one identifier; MySQL uses
    // backticks and SQLite double quotes.
    if (m_mysql)
        return u'`' + QString(identifier).replace(u'`', QStringLiteral("``")) + u'`';
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QVariant SqlRow::bindable(int index) const {
    const QVariant& v = m_values[index];
    // A missing or null value is bound as a null of the same type, so the driver still sees the
    // value's type.
    if (!v.isValid() || v.isNull())
        return QVariant(v.metaType());
    // MySQL takes the value as it is; SQLite gets the text and integer forms from
    // sqliteStoredForm.
    return m_mysql ? v : sqliteStoredForm(v);
}

namespace {
// "yyyy-MM-dd" and "HH:mm:ss" written digit by digit: bulk stores convert many values, and the format texts
// would be read anew for each. Years outside 0..9999 go through the format text.
void putDigits(char* at, int value, int digits) {
    // Digits are written from the right, one per position, so 7 with two digits gives "07"; digits
    // beyond the count are dropped, which is why years above 9999 take the format path.
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}
QString storedDateText(const QDate& d) {
    int y = 0;
    int m = 0;
    int day = 0;
    d.getDate(&y, &m, &day);
    if (y < 0 || y > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Fixed positions: four year digits, a dash, two month digits, a dash, two day digits.
    char text[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
    putDigits(text, y, 4);
    putDigits(text + 5, m, 2);
    putDigits(text + 8, day, 2);
    return QString::fromLatin1(text, 10);
}
QString storedTimeText(const QTime& t, bool withMs) {
    char text[12] = {0, 0, ':', 0, 0, ':', 0, 0, '.', 0, 0, 0};
    putDigits(text, t.hour(), 2);
    putDigits(text + 3, t.minute(), 2);
    putDigits(text + 6, t.second(), 2);
    putDigits(text + 9, t.msec(), 3);
    // The first 8 characters give "HH:mm:ss"; all 12 add a dot and three millisecond digits.
    return QString::fromLatin1(text, withMs ? 12 : 8);
}
} // namespace

QVariant sqliteStoredForm(const QVariant& v) {
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return storedDateText(v.toDate());
    case QMetaType::QTime:
        return storedTimeText(v.toTime(), false);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Milliseconds are written only when they are nonzero, so whole seconds keep the shorter
        // "yyyy-MM-dd HH:mm:ss" form.
        return storedDateText(dt.date()) + u' ' + storedTimeText(dt.time(), dt.time().msec() != 0);
    }
    case QMetaType::Bool:
        // Booleans are stored as the integers 1 and 0.
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

QString SqlRow::selectSql(const QString& tail) const {
    QStringList columns;
    for (const TableField& f : m_fields)
        columns << quoted(f.name);
    // Columns are listed in the order of m_fields, so take() can read each value by its field
    // index.
    return QStringLiteral("SELECT %1 FROM %2 ").arg(columns.join(QStringLiteral(", ")), quoted(m_table)) + tail;
}

void SqlRow::take(const QSqlQuery& q) {
    for (int i = 0; i < m_fields.size(); ++i) {
        m_values[i] = q.value(i);
        // A loaded value is not marked set, so an update after load writes only what the caller
        // changes afterwards.
        m_set[i] = false;
    }
}

bool SqlRow::load(const QString& keyColumn, const QVariant& key) {
    const QString sql = selectSql(QStringLiteral("WHERE %1 = ?").arg(quoted(keyColumn)));
    QSqlQuery q(m_db);
    q.prepare(sql);
    q.addBindValue(key);
    if (!q.exec())
        sqlFailure(q, sql);
    // When no row matches, the result is false and the earlier values stay as they were.
    if (!q.next())
        return false;
    take(q);
    return true;
}

QVariant SqlRow::insert() {
    QVariant key;
    int bound = 0;
    for (int i = 0; i < m_fields.size(); ++i) {
        // When the caller set an auto-increment column's value, that value is the key returned
        // instead of the server's last insert id.
        if (m_auto[i] && m_set[i])
            key = m_values[i];
        bound += m_set[i];
    }
    // A row that sets the same fields as the one before goes through the statement already prepared.
    PreparedInsert& p = *m_prepared;
    // The statement is rebuilt when none is cached yet or when a different set of fields is set
    // than last time; the set pattern alone decides the column list.
    if ((!p.query && !p.native) || p.set != m_set) {
        QStringList columns, marks;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!m_set[i])
                continue;
            columns << quoted(m_fields[i].name);
            marks << QStringLiteral("?");
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoted(m_table), columns.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", ")));
        p.query.reset();
        p.native.reset();
        if (m_mysql) {
            QSqlQuery q(m_db);
            // On MySQL an insert with no set fields is written with an empty column list and empty
            // VALUES.
            if (!q.prepare(columns.isEmpty() ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(quoted(m_table))
                                             : sql))
                sqlFailure(q, sql);
            p.query.emplace(std::move(q));
        } else {
            // On SQLite the statement goes through NativeStatement, which binds and runs it
            // directly.
            p.native = std::make_unique<NativeStatement>(m_db, sql);
        }
        p.sql = sql;
        p.set = m_set;
    }
    if (p.native) {
        // Here b counts bound markers while i walks the fields, and the loop ends after the last
        // set field, so markers 0..bound-1 follow field order as in the column list.
        for (int i = 0, b = 0; b < bound; ++i)
            if (m_set[i])
                p.native->bind(b++, bindable(i));
        try {
            p.native->run();
        } catch (const DatabaseError& e) {
            // The native error is rethrown with the statement text appended, as sqlFailure does on
            // the Qt path.
            throw DatabaseError(e.message() + QStringLiteral("\n") + p.sql);
        }
        return key.isValid() ? key : QVariant(p.native->lastInsertId());
    }
    QSqlQuery& q = *p.query;
    for (int i = 0, b = 0; b < bound; ++i)
        if (m_set[i])
            q.bindValue(b++, bindable(i));
    if (!q.exec())
        sqlFailure(q, p.sql);
    const QVariant id = q.lastInsertId();
    // finish() releases the executed statement's result, while the prepared query stays cached for
    // the next row.
    q.finish();
    return key.isValid() ? key : id;
}

void SqlRow::update(const QString& keyColumn, const QVariant& key) {
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_set[i])
            continue;
        sets << quoted(m_fields[i].name) + QStringLiteral(" = ?");
        binds << bindable(i);
    }
    // With nothing set no statement is run and the stored row is unchanged.
    if (sets.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(quoted(m_table), sets.join(QStringLiteral(", ")), quoted(keyColumn));
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    // The key is bound last, to match the marker of the WHERE clause at the end of the statement.
    q.addBindValue(key);
    if (!q.exec())
        sqlFailure(q, sql);
    // Clearing the set marks makes a repeated update with no new values run no statement at all,
    // instead of writing the same columns again.
    for (bool& s : m_set)
        s = false;
}

bool CopyFieldValues(const RecordAccess& source, RecordAccess& dest, const QStringList* mapping) {
    if (mapping) {
        // Each mapping line reads "destination=source". A line without '=' or naming an unknown
        // field on either side is skipped, and auto-increment fields are not left out on this
        // path.
        for (const QString& line : *mapping) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const int d = dest.fieldIndex(QStringView(line).left(eq));
            const int s = source.fieldIndex(QStringView(line).mid(eq + 1));
            if (d >= 0 && s >= 0)
                dest.setValue(d, source.value(s));
        }
        return true;
    }
    // Without a mapping every same-named field is copied except destination auto-increment fields;
    // both paths return true.
    FieldCopy(source, dest).copy(source, dest);
    return true;
}

// The pairs are worked out once by name, so copy() can be called for many records of the same two
// layouts without searching the names again.
FieldCopy::FieldCopy(const RecordAccess& source, const RecordAccess& dest) {
    for (int s = 0; s < source.fieldCount(); ++s) {
        const int d = dest.fieldIndex(source.fieldName(s));
        // Destination auto-increment fields are left out, so the destination table numbers its new
        // rows itself.
        if (d >= 0 && !dest.isAutoIncrement(d))
            m_pairs.append({s, d});
    }
}

void FieldCopy::copy(const RecordAccess& source, RecordAccess& dest) const {
    for (const auto& [s, d] : m_pairs)
        dest.setValue(d, source.value(s));
}

SqlRow newMeasurementRow(TfrmDatenModul& dataModule) {
    SqlRow row(dataModule, QStringLiteral("Data"));
    // With no device or no current device type, the Type column is set to an empty text rather
    // than left unset.
    const TVkxDeviceType* current = dataModule.Geraet ? dataModule.Geraet->AktGeraeteTyp : nullptr;
    row.setValue(u"Type", current ? current->Name_internal() : QString());
    return row;
}

int deleteMeasurementRows(TfrmDatenModul& dataModule, const QList<qint64>& intIncNos) {
    if (intIncNos.isEmpty())
        return 0;
    QSqlDatabase db = dataModule.UniConnection1();
    // All deletions run in one transaction, so a failure part way leaves every listed row in
    // place.
    if (!db.transaction())
        throw DatabaseError(db.lastError().text().trimmed());
    QSqlQuery q(db);
    // On a failed statement the error text is read first, then the query is finished and the
    // transaction rolled back, before the throw.
    const auto run = [&](const QString& sql, qint64 intIncNo) {
        q.prepare(sql);
        q.addBindValue(intIncNo);
        if (!q.exec()) {
            const QString error = q.lastError().text().trimmed();
            q.finish();
            db.rollback();
            throw DatabaseError(error + QStringLiteral("\n") + sql);
        }
    };
    int deleted = 0;
    for (const qint64 intIncNo : intIncNos) {
        // The Documents rows are removed first, matched on their IncNo column with the same
        // number.
        run(QStringLiteral("DELETE FROM Documents WHERE IncNo = ?"), intIncNo);
        run(QStringLiteral("DELETE FROM Data WHERE IntIncNo = ?"), intIncNo);
        // Another program on the same server database may have deleted it already.
        deleted += q.numRowsAffected() > 0;
    }
    q.finish();
    // A failed commit is rolled back and reported with the connection's error text.
    if (!db.commit()) {
        const QString error = db.lastError().text().trimmed();
        db.rollback();
        throw DatabaseError(error);
    }
    return deleted;
}

QVariant InsertCopy(TfrmDatenModul& dataModule, const QString& table, const QString& whereColumn,
                    const QVariant& whereValue) {
    SqlRow source(dataModule, table);
    if (!source.load(whereColumn, whereValue))
        throw DatabaseError(QStringLiteral("%1: no row to copy").arg(table));
    SqlRow copy(dataModule, table);
    // Every field is copied by position from the loaded row into a new row of the same table, and
    // insert()'s result is returned.
    for (int i = 0; i < source.fieldCount(); ++i)
        copy.setValue(i, source.value(i));
    return copy.insert();
}

QByteArray SystemTimeToStr8(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

QByteArray SystemDateToStr8(const QDate& date) {
    // Day, month and two-digit year, each zero-padded and separated by dots; year % 100 drops the
    // century.
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year() % 100, 2, 10, QChar(u'0'))
        .toLatin1();
}

namespace {
// The texts SQLite files hold in their usual forms ("yyyy-MM-dd", with " HH:mm:ss" or "THH:mm:ss" and ".zzz",
// or a time "HH:mm:ss", "HH:mm:ss.zzz", "HH:mm" alone), read digit by digit: an import reads many of them, and
// the format texts would be read anew for each. Nothing for any other text, which goes through the formats.
int digitsAt(QStringView s, qsizetype at, int count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}
std::optional<QTime> storedTextTime(QStringView s) {
    if ((s.size() != 5 && s.size() != 8 && s.size() != 12) || s[2] != u':' ||
        (s.size() > 5 && s[5] != u':') || (s.size() == 12 && s[8] != u'.'))
        return std::nullopt;
    // h, m, sec and ms are -1 for a non-digit; seconds and milliseconds are 0 for the shorter
    // forms, so "07:30" gives 7:30:00.000.
    const int h = digitsAt(s, 0, 2), m = digitsAt(s, 3, 2), sec = s.size() > 5 ? digitsAt(s, 6, 2) : 0,
              ms = s.size() == 12 ? digitsAt(s, 9, 3) : 0;
    if (h < 0 || m < 0 || sec < 0 || ms < 0 || !QTime::isValid(h, m, sec, ms))
        return std::nullopt;
    return QTime(h, m, sec, ms);
}
std::optional<QDateTime> storedTextDateTime(QStringView s) {
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') {
        if (const auto t = storedTextTime(s))
            return QDateTime(QDate(1899, 12, 30), *t, Qt::UTC);
        return std::nullopt;
    }
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return std::nullopt;
    if (s.size() == 10)
        return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
    // A time follows after a space or a "T"; the form with the "T" has no milliseconds.
    if ((s[10] != u' ' && s[10] != u'T') || (s[10] == u'T' && s.size() != 19) || s.size() < 19)
        return std::nullopt;
    const auto t = storedTextTime(s.mid(11));
    if (!t)
        return std::nullopt;
    return QDateTime(QDate(y, m, d), *t, Qt::UTC);
}
} // namespace

QDateTime storedDateTime(const QVariant& v) {
    // Every result is marked UTC with its date and time fields taken over unchanged, so no
    // time-zone shift is applied to what was stored.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // A floating value is a Julian day number, and 2440587.5 is the Julian day of the Unix
        // epoch: 2440588.0 gives 43200000 ms, noon of that day.
        const qint64 ms = qRound64((v.toDouble() - 2440587.5) * 86400000.0);
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // An integer is taken as seconds since the Unix epoch.
        return QDateTime::fromSecsSinceEpoch(v.toLongLong(), Qt::UTC);
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    // The fixed-position parser handles the usual forms; the format strings below only see texts
    // it refused.
    if (const std::optional<QDateTime> dt = storedTextDateTime(s))
        return *dt;
    for (const char* f :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    for (const char* f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid())
            return QDateTime(QDate(1899, 12, 30), t, Qt::UTC);
    }
    // When nothing matched the result is an invalid QDateTime, which the checks below take as no
    // date.
    return {};
}

namespace {
QString checkText(const char* source) {
    return QCoreApplication::translate("RecordCopy", source);
}
bool isBinary(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray;
}
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
} // namespace

namespace {
// What a column takes, as the value checks tell its types apart.
enum class ColumnKind { Integer, Real, DateTime, Binary, Text };
ColumnKind columnKind(TFieldType type) {
    using T = TFieldType;
    switch (type) {
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
    case T::ftLargeint:
    case T::ftLongWord:
    case T::ftShortint:
    case T::ftByte:
    case T::ftBoolean:
        return ColumnKind::Integer;
    case T::ftFloat:
    case T::ftCurrency:
    case T::ftBCD:
    case T::ftFMTBcd:
    case T::ftExtended:
    case T::ftSingle:
        return ColumnKind::Real;
    case T::ftDate:
    case T::ftTime:
    case T::ftDateTime:
    case T::ftTimeStamp:
        return ColumnKind::DateTime;
    case T::ftBlob:
    case T::ftGraphic:
    case T::ftBytes:
    case T::ftVarBytes:
    case T::ftTypedBinary:
    case T::ftOraBlob:
        return ColumnKind::Binary;
    default:
        return ColumnKind::Text;
    }
}
} // namespace

QString storedValueProblem(const QVariant& v, const TableField& column, int minimumTextSize) {
    // An empty result means the value fits, and anything else is a translated reason for refusing
    // it; a missing or null value always fits.
    if (!v.isValid() || v.isNull())
        return {};
    // An empty text stands for no value in every column (files written from in-memory tables hold them).
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return {};
    switch (columnKind(column.type)) {
    case ColumnKind::Integer: {
        if (isBinary(v))
            return checkText("keine ganze Zahl");
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            // A floating value fits an integer column only when it is whole and within about the
            // qint64 range: 3.0 fits and 3.5 does not.
            return d == std::floor(d) && std::abs(d) < 9.2e18 ? QString() : checkText("keine ganze Zahl");
        }
        if (isNumber(v))
            return {};
        bool ok = false;
        // A text fits when, after trimming, it parses as a 64-bit integer, so "12" fits and "12.0"
        // does not.
        v.toString().trimmed().toLongLong(&ok);
        return ok ? QString() : checkText("keine ganze Zahl");
    }
    case ColumnKind::Real: {
        if (isNumber(v))
            return {};
        bool ok = false;
        if (!isBinary(v))
            v.toString().trimmed().toDouble(&ok);
        return ok ? QString() : checkText("keine Zahl");
    }
    case ColumnKind::DateTime:
        // Dates, times and timestamps accept any value storedDateTime can read; the message names
        // the expected form by the column's exact type.
        if (isBinary(v) || !storedDateTime(v).isValid())
            return column.type == TFieldType::ftDate   ? checkText("kein Datum (JJJJ-MM-TT)")
                   : column.type == TFieldType::ftTime ? checkText("keine Uhrzeit (hh:mm:ss)")
                                                       : checkText("kein Zeitpunkt (JJJJ-MM-TT hh:mm:ss)");
        return {};
    case ColumnKind::Binary:
        // A binary column takes any value.
        return {};
    case ColumnKind::Text:
        break;
    }
    if (isBinary(v))
        return checkText("kein Text");
    // A declared size is raised to minimumTextSize when it is smaller: size 20 with a minimum of
    // 50 allows 50 characters. A size of 0 or less means no limit.
    const int size = column.size > 0 ? qMax(column.size, minimumTextSize) : 0;
    if (size > 0 && v.toString().size() > size)
        return checkText("länger als %1 Zeichen").arg(size);
    return {};
}

namespace {
// The length in UTF-16 units of well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF), or -1 for anything else.
qsizetype utf16Length(const unsigned char* s, qsizetype n) {
    qsizetype units = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = s[i];
        int more = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            ++units;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return -1;
        }
        // All of the lead byte's continuation bytes must lie inside the buffer, so i + more must
        // stay below n.
        if (i + more >= n)
            return -1;
        for (int k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Three-byte forms below U+0800 are overlong and D800..DFFF are surrogates; four-byte
        // forms must lie in U+10000..U+10FFFF. Two-byte overlong forms are already excluded
        // because lead bytes start at 0xC2.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return -1;
        i += more + 1;
        // A character above U+FFFF takes a surrogate pair, so it counts as two units, as it would
        // in a QString's length.
        units += more == 3 ? 2 : 1;
    }
    return units;
}
} // namespace

// Decides from the raw SQLite column value; texts are checked without building a QVariant, while
// numbers go through storedValueProblem.
bool fitsAsStored(sqlite3_stmt* statement, int column, const TableField& field) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return storedValueProblem(qint64(sqlite3_column_int64(statement, column)), field).isEmpty();
    case SQLITE_FLOAT:
        return storedValueProblem(sqlite3_column_double(statement, column), field).isEmpty();
    case SQLITE_BLOB:
        // A blob fits only a binary column.
        return columnKind(field.type) == ColumnKind::Binary;
    default:
        break;
    }
    const auto* text = sqlite3_column_text(statement, column);
    const qsizetype bytes = sqlite3_column_bytes(statement, column);
    switch (columnKind(field.type)) {
    case ColumnKind::Text: {
        const qsizetype units = utf16Length(text, bytes);
        // The limit is the declared size alone, without minimumTextSize, counted in UTF-16 units;
        // malformed UTF-8 never fits.
        return units >= 0 && (field.size <= 0 || units <= field.size);
    }
    case ColumnKind::DateTime: {
        // The stored forms are short and plain ASCII.
        constexpr qsizetype Longest = 24;
        char16_t wide[Longest];
        // A text longer than the longest usual stored form cannot be one, and any non-ASCII byte
        // refuses it, so each byte becomes exactly one UTF-16 unit.
        if (bytes > Longest)
            return false;
        for (qsizetype i = 0; i < bytes; ++i) {
            if (text[i] >= 0x80)
                return false;
            wide[i] = text[i];
        }
        return storedTextDateTime(QStringView(wide, bytes)).has_value();
    }
    default:
        // A text in a number or binary column does not fit on this path.
        return false;
    }
}

QString refusedValueText(const QString& record, const QString& column, const QVariant& value,
                         const QString& problem) {
    // Binary values are shown by their size in bytes instead of their content.
    const QString shown = isBinary(value) ? checkText("Binärdaten, %1 Bytes").arg(value.toByteArray().size())
                                          : u'"' + shownInMessage(value.toString()) + u'"';
    // The record's key and the column's name come from the file too.
    return checkText("Datensatz %1, Spalte %2: %3 ist %4.")
        .arg(shownInMessage(record, 80), shownInMessage(column), shown, problem);
}

QTime storedTime(const QVariant& v) {
    // A null value gives an invalid time or date; anything else is read through storedDateTime.
    return v.isNull() ? QTime() : storedDateTime(v).time();
}
QDate storedDate(const QVariant& v) {
    return v.isNull() ? QDate() : storedDateTime(v).date();
}
