// The export into a table of an ODBC data source (MeasuredDataExport::writeDataSource), through Qt's ODBC
// driver and the data source's own driver.

#include "MeasuredDataExport.h"

#include "MemTable.h"
#include "SourceProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include <sql.h>
#include <sqlext.h>

namespace MeasuredDataExport {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("TfrmDatenModul", source);
}

QString driverMessage(const QSqlError& e) {
    const QString database = e.databaseText().trimmed();
    return database.isEmpty() ? e.driverText().trimmed() : database;
}

// The driver's connection handle; null when the driver gives none.
SQLHANDLE connectionHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // A void pointer, named SQLHANDLE by other Qt versions.
    if (!handle.isValid() ||
        (handle.typeId() != QMetaType::VoidStar && qstrcmp(handle.typeName(), "SQLHANDLE") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.data());
}

// A text the data source tells about itself (SQLGetInfo); empty when it does not say.
QString info(const QSqlDatabase& db, SQLUSMALLINT kind) {
    SQLHANDLE connection = connectionHandle(db);
    SQLCHAR value[256] = {};
    SQLSMALLINT length = 0;
    if (!connection || !SQL_SUCCEEDED(SQLGetInfo(connection, kind, value, sizeof value - 1, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

// The database system behind the connection, as its driver names it ("MySQL", "PostgreSQL", "SQLite",
// "Microsoft SQL Server"); empty when the driver does not say.
QString systemName(const QSqlDatabase& db) {
    return info(db, SQL_DBMS_NAME);
}

// The mark the data source puts around a name so that it is taken whole, whatever it holds (a blank when it
// knows none; the standard double quote when the driver does not say).
QString identifierQuote(const QSqlDatabase& db) {
    const QString mark = info(db, SQL_IDENTIFIER_QUOTE_CHAR);
    return mark.isEmpty() ? QStringLiteral("\"") : mark;
}

// A table's or column's name as the data source takes it whole: in its quotes, each quote inside doubled
// (Qt's own quoting would split a caption such as "Adress-Nr." at its dot). Empty for a name no statement
// can carry: none, only blanks, a control character, or one not a plain name where the data source knows
// no quotes. What else the database does not take, it refuses itself, with its message.
QString quoted(const QString& name, const QString& quote) {
    if (name.trimmed().isEmpty() ||
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return {};
    if (quote.trimmed().isEmpty()) {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        return plain.match(name).hasMatch() ? name : QString();
    }
    return quote + QString(name).replace(quote, quote + quote) + quote;
}

// Names compared as a person reads them: the same letters, whatever their case and however their accents
// are composed.
QString comparable(const QString& name) {
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

bool isMysql(const QString& system) {
    return system.contains(u"MySQL", Qt::CaseInsensitive) || system.contains(u"MariaDB", Qt::CaseInsensitive);
}

// The column type of a new table for a list column's kind, in the database's own words. A text column
// takes a text of any length the list can hold (a memo longer than MySQL's TEXT of 64 KiB) and any character.
QString columnType(TFieldType type, const QString& system) {
    const bool mysql = isMysql(system);
    const bool sqlServer = system.contains(u"SQL Server", Qt::CaseInsensitive);
    switch (type) {
    case TFieldType::ftLargeint:
        return QStringLiteral("BIGINT");
    case TFieldType::ftFloat:
        return sqlServer ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE PRECISION");
    case TFieldType::ftCurrency:
        return QStringLiteral("DECIMAL(19,4)");
    case TFieldType::ftBoolean:
        return QStringLiteral("SMALLINT");
    case TFieldType::ftDate:
        return QStringLiteral("DATE");
    case TFieldType::ftTime:
        return QStringLiteral("TIME");
    case TFieldType::ftDateTime:
        return mysql       ? QStringLiteral("DATETIME")
               : sqlServer ? QStringLiteral("DATETIME2")
                           : QStringLiteral("TIMESTAMP");
    default:
        return sqlServer ? QStringLiteral("NVARCHAR(MAX)")
               : mysql   ? QStringLiteral("LONGTEXT CHARACTER SET utf8mb4")
                         : QStringLiteral("TEXT");
    }
}

// A null of the column's kind, so that the driver binds it as such.
QVariant nullOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean:
        return QVariant(QMetaType::fromType<qlonglong>());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return QVariant(QMetaType::fromType<double>());
    case TFieldType::ftDate:
        return QVariant(QMetaType::fromType<QDate>());
    case TFieldType::ftTime:
        return QVariant(QMetaType::fromType<QTime>());
    case TFieldType::ftDateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

// The value bound for a cell of a column of that kind: the kind's value, Booleans as 0 and 1; a value not
// of the kind as its text. Texts go as UTF-8 bytes where the driver would end a text bound as such with a
// null character of its own (MariaDB's, through Qt's driver).
QVariant bound(TFieldType type, const QVariant& stored, bool utf8Bytes) {
    const bool texts = type == TFieldType::ftWideString || type == TFieldType::ftUnknown;
    const std::optional<QVariant> v = texts ? std::optional<QVariant>() : listColumnValue(type, stored);
    if (v && v->isNull())
        return nullOf(type);
    if (v)
        return v->typeId() == QMetaType::Bool ? QVariant(qlonglong(v->toBool())) : *v;
    if (!stored.isValid() || stored.isNull())
        return nullOf(TFieldType::ftWideString);
    return utf8Bytes ? QVariant(stored.toString().toUtf8()) : QVariant(stored.toString());
}

// A value as the list holds it, short enough for a message.
QString shownValue(const QVariant& stored) {
    const QString t = stored.toString();
    return t.size() > 40 ? t.left(39) + QChar(0x2026) : t;
}

// A whole number written as digits with an optional sign and blanks around, as its sign and magnitude;
// empty for anything else or a magnitude beyond 64 bits.
std::optional<std::pair<bool, quint64>> wholeNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return std::pair(v.toLongLong() < 0,
                         v.toLongLong() < 0 ? 0 - quint64(v.toLongLong()) : quint64(v.toLongLong()));
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) >= 18446744073709551616.0)
            return std::nullopt;
        return std::pair(d < 0, quint64(std::abs(d)));
    }
    case QMetaType::QString: {
        static const QRegularExpression digits(QStringLiteral("^\\s*([+-]?)([0-9]+)\\s*$"));
        const QRegularExpressionMatch m = digits.match(v.toString());
        if (!m.hasMatch())
            return std::nullopt;
        bool ok = false;
        const quint64 magnitude = m.captured(2).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return std::pair(m.captured(1) == u"-" && magnitude != 0, magnitude);
    }
    default:
        return std::nullopt;
    }
}

// A number, from a number or from its text in the database's form; empty for anything else.
std::optional<double> number(const QVariant& v) {
    bool ok = false;
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        d = v.toDouble(&ok);
        break;
    case QMetaType::QString:
        d = v.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Why a value (as it is bound) cannot go into a column of an existing table, as the data source describes
// the column: a whole-number column takes whole numbers of its range, a number column numbers (a decimal one
// as many places before the point as it has), a character column of a set length (where the database keeps
// it) texts of that many characters. Empty where it fits, and where only the database can tell (dates, long
// texts, nulls).
QString misfit(const QVariant& value, const QSqlField& column, bool sqlite) {
    if (!value.isValid() || value.isNull() || !column.isValid())
        return {};
    const int kind = column.typeID();
    const QString shown = QStringLiteral("\"%1\"").arg(shownValue(value));
    switch (kind) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
        // The range of the column's size, signed or unsigned as the driver says; a tiny integer, which the
        // driver gives as unsigned either way, may be either. SQLite keeps every whole number in 64 bits.
        const int bits = sqlite                 ? 64
                         : kind == SQL_TINYINT  ? 8
                         : kind == SQL_SMALLINT ? 16
                         : kind == SQL_INTEGER  ? 32
                                                : 64;
        const QMetaType::Type t = QMetaType::Type(column.metaType().id());
        const bool unsignedOnly =
            !sqlite && kind != SQL_TINYINT &&
            (t == QMetaType::UInt || t == QMetaType::UShort || t == QMetaType::ULongLong);
        const bool signedOnly = sqlite || (kind != SQL_TINYINT && !unsignedOnly);
        const quint64 negative = unsignedOnly ? 0 : quint64(1) << (bits - 1);
        const quint64 positive = signedOnly   ? (quint64(1) << (bits - 1)) - 1
                                 : bits == 64 ? ~quint64(0)
                                              : (quint64(1) << bits) - 1;
        const std::optional<std::pair<bool, quint64>> n = wholeNumber(value);
        if (n && (n->first ? n->second <= negative : n->second <= positive))
            return {};
        return text("%1 ist keine ganze Zahl von %2 bis %3")
            .arg(shown, negative == 0 ? QStringLiteral("0") : u'-' + QString::number(negative),
                 QString::number(positive));
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: {
        const std::optional<double> d = number(value);
        if (!d)
            return text("%1 ist keine Zahl").arg(shown);
        const int places = column.length() - std::max(column.precision(), 0);
        if ((kind == SQL_DECIMAL || kind == SQL_NUMERIC) && column.length() > 0 && places >= 0 &&
            std::abs(*d) >= std::pow(10.0, places))
            return text("%1 hat mehr als die %2 Stellen vor dem Komma, die die Spalte fasst")
                .arg(shown)
                .arg(places);
        return {};
    }
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR: {
        // SQLite keeps texts of any length whatever the column's declared size.
        if (sqlite || column.length() <= 0 || value.typeId() != QMetaType::QString)
            return {};
        const QString t = value.toString();
        const qsizetype characters =
            t.size() - std::count_if(t.cbegin(), t.cend(), [](QChar c) { return c.isLowSurrogate(); });
        if (characters <= column.length())
            return {};
        return text("der Text ist länger als die %1 Zeichen, die die Spalte fasst").arg(column.length());
    }
    default:
        return {};
    }
}

// The connection of one export, removed with it.
class Connection {
public:
    Connection() : m_name(QStringLiteral("mx9-odbc-export-%1").arg(++s_count)) {}
    ~Connection() {
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    QSqlDatabase open(const SourceProcess::DataSource& source) const {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        if (db.isValid()) {
            db.setDatabaseName(SourceProcess::connectionText(source));
            db.open();
        }
        return db;
    }

private:
    static inline std::atomic<int> s_count = 0;
    QString m_name;
};

} // namespace

bool writeDataSource(const MemTable& table, const ExportSpecification& spec, const QList<int>& fields,
                     const std::function<bool(int, int)>& progress, QString* error) {
    const QString shown = SourceProcess::withoutPassword(spec.dataSource.trimmed());
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (shown.isEmpty())
        return failed(text("Keine Datenquelle gewählt."));
    const Connection connection;
    QSqlDatabase db = connection.open({spec.dataSource.trimmed(), spec.user, spec.password});
    if (!db.isValid())
        return failed(
            text("Die Datenquelle %1 konnte nicht geöffnet werden: %2")
                .arg(shown, text("der ODBC-Treiber von Qt (libqt6sql6-odbc) ist nicht installiert.")));
    if (!db.isOpen())
        return failed(text("Die Datenquelle %1 konnte nicht geöffnet werden: %2")
                          .arg(shown, driverMessage(db.lastError())));

    // The table: one of that name (whatever its case) takes the rows, else it is made.
    const QString quote = identifierQuote(db);
    QString target = spec.table.trimmed();
    bool exists = false;
    const QStringList existing = db.tables(QSql::Tables);
    for (const QString& t : existing)
        if (!exists && comparable(t) == comparable(target)) {
            target = t;
            exists = true;
        }
    const QString quotedTable = quoted(target, quote);
    if (quotedTable.isEmpty())
        return failed(target.isEmpty() ? text("Keine Tabelle gewählt.")
                                       : text("Der Tabellenname %1 wird nicht unterstützt.").arg(target));
    // A table the list of tables names otherwise than it was made (some drivers give names in another
    // encoding) is found by its name.
    const auto takes = [&db](const QString& statement) { return QSqlQuery(db).exec(statement); };
    if (!exists)
        exists = takes(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quotedTable));

    // Each column's kind and its name in the table.
    struct Column {
        int field;
        TFieldType type;
        QString quotedName;
        QSqlField described; // an existing table's column as its data source describes it
    };
    QList<Column> columns;
    // The columns of an existing table as a query gives them, for names the database itself does not match.
    QSqlRecord present;
    if (exists) {
        QSqlQuery columnsOf(db);
        if (!columnsOf.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quotedTable)))
            return failed(text("Die Tabelle %1 der Datenquelle %2 konnte nicht gelesen werden: %3")
                              .arg(target, shown, driverMessage(columnsOf.lastError())));
        present = columnsOf.record();
    }
    // Whether the existing table has a column of that quoted name, as the database matches names: a table
    // made by an export is found again by the names that made it, whatever its driver gives back for them.
    // The name is asked for with its table's (SQLite takes an unknown name alone in double quotes for a
    // text).
    const auto hasColumn = [&](const QString& quotedName) {
        return takes(QStringLiteral("SELECT %1.%2 FROM %1 WHERE 1 = 0").arg(quotedTable, quotedName));
    };
    for (int f : fields) {
        const QString name = table.field(f).name;
        TFieldType type = listColumnType(table.field(f).type);
        QString q = quoted(name, quote);
        QSqlField described;
        if (q.isEmpty())
            return failed(text("Der Spaltenname %1 wird nicht unterstützt.").arg(name));
        if (exists && hasColumn(q)) {
            // Its description: the column of that very name, else the one the database matched.
            for (int i = 0; !described.isValid() && i < present.count(); ++i)
                if (present.fieldName(i) == name)
                    described = present.field(i);
            for (int i = 0; !described.isValid() && i < present.count(); ++i)
                if (comparable(present.fieldName(i)) == comparable(name))
                    described = present.field(i);
        } else if (exists) {
            // A column of the same letters in another case or composition, as the driver gives its name.
            q.clear();
            for (int i = 0; q.isEmpty() && i < present.count(); ++i)
                if (comparable(present.fieldName(i)) == comparable(name)) {
                    const QString other = quoted(present.fieldName(i), quote);
                    if (!other.isEmpty() && hasColumn(other)) {
                        q = other;
                        described = present.field(i);
                    }
                }
            if (q.isEmpty())
                return failed(text("Die Tabelle %1 der Datenquelle %2 hat keine Spalte %3. Es wurde nichts "
                                   "geschrieben.")
                                  .arg(target, shown, name));
        } else if (!exists && type != TFieldType::ftWideString && type != TFieldType::ftUnknown) {
            // A column holding a value not of its kind is made a text column.
            for (int r = 0; r < table.recordCount(); ++r)
                if (!listColumnValue(type, table.valueAt(r, f))) {
                    type = TFieldType::ftWideString;
                    break;
                }
        }
        columns.append({f, type, q, described});
    }

    const QString system = systemName(db);
    const bool mysql = isMysql(system);
    // An existing table takes no row when a value of the list cannot go into its column: the database would
    // refuse it half-way (and one whose tables keep no transaction would keep the rows before it), or change
    // it without a word.
    if (exists) {
        const bool sqlite = system.contains(u"SQLite", Qt::CaseInsensitive);
        constexpr int shownPlaces = 10;
        QStringList places;
        int more = 0;
        for (int r = 0; r < table.recordCount(); ++r)
            for (const Column& c : std::as_const(columns)) {
                const QVariant stored = table.valueAt(r, c.field);
                const QString why = misfit(bound(c.type, stored, false), c.described, sqlite);
                if (why.isEmpty())
                    continue;
                if (places.size() < shownPlaces)
                    places << text("Zeile %1, Spalte \"%2\": %3.")
                                  .arg(r + 1)
                                  .arg(table.field(c.field).name, why);
                else
                    ++more;
            }
        if (more > 0)
            places << text("… und %1 weitere.").arg(more);
        if (!places.isEmpty())
            return failed(text("Nicht jeder Wert der Liste passt in die Tabelle %1 der Datenquelle %2, es "
                               "wurde nichts geschrieben:")
                              .arg(target, shown) +
                          u'\n' + places.join(u'\n'));
    }
    if (!exists) {
        QStringList definitions;
        for (const Column& c : std::as_const(columns))
            definitions << c.quotedName + u' ' + columnType(c.type, system);
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, definitions.join(u", "))))
            return failed(text("Die Tabelle %1 konnte in der Datenquelle %2 nicht angelegt werden: %3")
                              .arg(target, shown, driverMessage(create.lastError())));
    }
    // The rows the table holds, as the database counts them; empty when it does not say.
    const auto rowCount = [&]() -> std::optional<qlonglong> {
        QSqlQuery count(db);
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable) || !count.next())
            return std::nullopt;
        bool ok = false;
        const qlonglong n = count.value(0).toLongLong(&ok);
        return ok ? std::optional<qlonglong>(n) : std::nullopt;
    };
    // Whether a refused export left rows is told by what the table then holds: a table whose engine keeps
    // no transaction (MySQL's MyISAM) keeps the rows written before the refusal, whatever the driver says
    // of its transactions.
    const std::optional<qlonglong> before = exists ? rowCount() : std::optional<qlonglong>(0);
    // Undoes what can be undone once the first `written` rows of the list went in, and says what the table
    // then holds of them; empty when nothing of the list stayed. A table made here is removed again (some
    // databases commit the making of a table at once).
    const auto undo = [&](int written) -> QString {
        db.rollback();
        QStringList said;
        if (!exists) {
            QSqlQuery drop(db);
            if (drop.exec(QStringLiteral("DROP TABLE ") + quotedTable))
                return {};
            said << text("Die angelegte Tabelle %1 konnte nicht wieder entfernt werden: %2")
                        .arg(target, driverMessage(drop.lastError()));
        }
        if (written == 0) // no row went in
            return said.join(u'\n');
        const std::optional<qlonglong> after = rowCount();
        if (!before || !after)
            said << text("Ob die Zeilen 1 bis %1 der Liste in der Tabelle geblieben sind, konnte nicht "
                         "geprüft werden.")
                        .arg(written);
        else if (*after - *before == written && written == 1)
            said << text("Das Zurücknehmen wirkt nicht auf diese Tabelle (sie hält keine Transaktionen): die "
                         "Zeile 1 der Liste ist in ihr geblieben.");
        else if (*after - *before == written && written > 1)
            said << text("Das Zurücknehmen wirkt nicht auf diese Tabelle (sie hält keine Transaktionen): die "
                         "Zeilen 1 bis %1 der Liste sind in ihr geblieben.")
                        .arg(written);
        else if (*after != *before)
            said << text("Die Tabelle hält jetzt %1 Zeilen, vor dem Export waren es %2; von der Liste waren "
                         "bis dahin %3 Zeilen geschrieben.")
                        .arg(*after)
                        .arg(*before)
                        .arg(written);
        return said.join(u'\n');
    };
    // A refusal's reason, with what stayed after it where something did.
    const auto withWhatStayed = [](const QString& reason, const QString& stayed) {
        return stayed.isEmpty() ? reason : reason + QStringLiteral("\n\n") + stayed;
    };
    if (!db.transaction()) {
        const QString why = driverMessage(db.lastError());
        return failed(withWhatStayed(
            text("Die Datenquelle %1 konnte keine Transaktion beginnen: %2").arg(shown, why), undo(0)));
    }
    QStringList names, marks;
    for (const Column& c : std::as_const(columns)) {
        names << c.quotedName;
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quotedTable, names.join(u", "), marks.join(u", ")))) {
        const QString why = driverMessage(insert.lastError());
        return failed(
            withWhatStayed(text("Die Tabelle %1 der Datenquelle %2 konnte nicht beschrieben werden: %3")
                               .arg(target, shown, why),
                           undo(0)));
    }
    const int rows = table.recordCount();
    for (int r = 0; r < rows; ++r) {
        if (progress && r % 500 == 0 && !progress(r, rows))
            return failed(withWhatStayed(text("Datenexport wurde vom Benutzer abgebrochen."), undo(r)));
        for (int k = 0; k < columns.size(); ++k)
            insert.bindValue(k, bound(columns[k].type, table.valueAt(r, columns[k].field), mysql));
        if (!insert.exec()) {
            const QString why = driverMessage(insert.lastError());
            const QString stayed = undo(r);
            if (stayed.isEmpty())
                return failed(
                    text("Die Zeile %1 konnte nicht in die Tabelle %2 der Datenquelle %3 geschrieben werden, "
                         "es wurde nichts geschrieben: %4")
                        .arg(r + 1)
                        .arg(target, shown, why));
            return failed(withWhatStayed(
                text("Die Zeile %1 konnte nicht in die Tabelle %2 der Datenquelle %3 geschrieben "
                     "werden: %4")
                    .arg(r + 1)
                    .arg(target, shown, why),
                stayed));
        }
    }
    if (!db.commit()) {
        const QString why = driverMessage(db.lastError());
        return failed(
            withWhatStayed(text("Die Tabelle %1 der Datenquelle %2 konnte nicht beschrieben werden: %3")
                               .arg(target, shown, why),
                           undo(rows)));
    }
    if (progress)
        progress(rows, rows);
    return true;
}

} // namespace MeasuredDataExport
