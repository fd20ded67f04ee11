// The export into a table of an ODBC data source (MeasuredDataExport::writeDataSource), through Qt's ODBC
// driver and the data source's own driver.

#include "MeasuredDataExport.h"

#include "MemTable.h"
#include "SourceProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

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

// The name in the driver's quotes; empty when the driver would not quote it whole (it splits names at "." and
// leaves a name that begins or ends with its quote as it is).
QString quoted(const QSqlDatabase& db, const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > 128 ||
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return {};
    const QString q = db.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
    const QChar mark = q.isEmpty() ? QChar() : q.front();
    if (q.size() != name.size() + 2 || q.back() != mark || (mark != u'"' && mark != u'`' && mark != u'[') ||
        q.mid(1, name.size()) != name || name.contains(mark) || (mark == u'[' && name.contains(u']')))
        return {};
    return q;
}

// The database system behind the connection, as its driver names it ("MySQL", "PostgreSQL", "SQLite",
// "Microsoft SQL Server"); empty when the driver does not say.
QString systemName(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // The driver's connection handle (a void pointer, named SQLHANDLE by other Qt versions).
    if (!handle.isValid() ||
        (handle.typeId() != QMetaType::VoidStar && qstrcmp(handle.typeName(), "SQLHANDLE") != 0))
        return {};
    SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.data());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

bool isMysql(const QString& system) {
    return system.contains(u"MySQL", Qt::CaseInsensitive) || system.contains(u"MariaDB", Qt::CaseInsensitive);
}

// The column type of a new table for a list column's kind, in the database's own words.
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
               : mysql   ? QStringLiteral("TEXT CHARACTER SET utf8mb4")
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
    QString target = spec.table.trimmed();
    const QStringList existing = db.tables(QSql::Tables);
    for (const QString& t : existing)
        if (t.compare(target, Qt::CaseInsensitive) == 0)
            target = t;
    const bool exists = existing.contains(target);
    const QString quotedTable = quoted(db, target);
    if (quotedTable.isEmpty())
        return failed(target.isEmpty() ? text("Keine Tabelle gewählt.")
                                       : text("Der Tabellenname %1 wird nicht unterstützt.").arg(target));

    // Each column's kind and its name in the table.
    struct Column {
        int field;
        TFieldType type;
        QString quotedName;
    };
    QList<Column> columns;
    // The columns of an existing table as a query gives them (the drivers' catalogue calls differ in how they
    // take a name's case and catalogue).
    QSqlRecord present;
    if (exists) {
        QSqlQuery columnsOf(db);
        if (!columnsOf.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quotedTable)))
            return failed(text("Die Tabelle %1 der Datenquelle %2 konnte nicht gelesen werden: %3")
                              .arg(target, shown, driverMessage(columnsOf.lastError())));
        present = columnsOf.record();
    }
    for (int f : fields) {
        QString name = table.field(f).name;
        TFieldType type = listColumnType(table.field(f).type);
        if (exists) {
            int at = present.indexOf(name);
            for (int i = 0; at < 0 && i < present.count(); ++i)
                if (present.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0)
                return failed(text("Die Tabelle %1 der Datenquelle %2 hat keine Spalte %3. Es wurde nichts "
                                   "geschrieben.")
                                  .arg(target, shown, name));
            name = present.fieldName(at);
        } else if (type != TFieldType::ftWideString && type != TFieldType::ftUnknown) {
            // A column holding a value not of its kind is made a text column.
            for (int r = 0; r < table.recordCount(); ++r)
                if (!listColumnValue(type, table.valueAt(r, f))) {
                    type = TFieldType::ftWideString;
                    break;
                }
        }
        const QString q = quoted(db, name);
        if (q.isEmpty())
            return failed(text("Der Spaltenname %1 wird nicht unterstützt.").arg(name));
        columns.append({f, type, q});
    }

    const QString system = systemName(db);
    if (!exists) {
        QStringList definitions;
        for (const Column& c : std::as_const(columns))
            definitions << c.quotedName + u' ' + columnType(c.type, system);
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, definitions.join(u", "))))
            return failed(text("Die Tabelle %1 konnte in der Datenquelle %2 nicht angelegt werden: %3")
                              .arg(target, shown, driverMessage(create.lastError())));
    }
    // A table made here is removed again when the rows cannot all be written (some databases commit the
    // making of a table at once).
    const auto undo = [&] {
        db.rollback();
        if (!exists)
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE ") + quotedTable);
    };
    if (!db.transaction()) {
        const QString why = driverMessage(db.lastError());
        undo();
        return failed(text("Die Datenquelle %1 konnte keine Transaktion beginnen: %2").arg(shown, why));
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
        undo();
        return failed(text("Die Tabelle %1 der Datenquelle %2 konnte nicht beschrieben werden: %3")
                          .arg(target, shown, why));
    }
    const int rows = table.recordCount();
    for (int r = 0; r < rows; ++r) {
        if (progress && r % 500 == 0 && !progress(r, rows)) {
            undo();
            return failed(text("Datenexport wurde vom Benutzer abgebrochen."));
        }
        for (int k = 0; k < columns.size(); ++k)
            insert.bindValue(k, bound(columns[k].type, table.valueAt(r, columns[k].field), isMysql(system)));
        if (!insert.exec()) {
            const QString why = driverMessage(insert.lastError());
            undo();
            return failed(
                text("Die Zeile %1 konnte nicht in die Tabelle %2 der Datenquelle %3 geschrieben werden, "
                     "es wurde nichts geschrieben: %4")
                    .arg(r + 1)
                    .arg(target, shown, why));
        }
    }
    if (!db.commit()) {
        const QString why = driverMessage(db.lastError());
        undo();
        return failed(text("Die Tabelle %1 der Datenquelle %2 konnte nicht beschrieben werden: %3")
                          .arg(target, shown, why));
    }
    if (progress)
        progress(rows, rows);
    return true;
}

} // namespace MeasuredDataExport
