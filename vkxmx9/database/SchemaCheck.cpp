#include "SchemaCheck.h"

#include "SchemaSql.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <initializer_list>
#include <utility>

namespace SchemaCheck {

namespace {

QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}

// Tables (by lower-case name) with their columns (lower-case) and the names as written.
struct Shape {
    QHash<QString, QSet<QString>> columns;
    QHash<QString, QString> tableName;
    QHash<QString, QString> columnName; // "table.column" in lower case -> column as written
};

QString lower(const QString& s) {
    return s.toLower();
}

bool readColumns(const QSqlDatabase& db, const QString& table, Shape& shape) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)")))
        return false;
    q.addBindValue(table);
    if (!q.exec())
        return false;
    QSet<QString>& set = shape.columns[lower(table)];
    shape.tableName.insert(lower(table), table);
    while (q.next()) {
        const QString column = q.value(0).toString();
        set.insert(lower(column));
        shape.columnName.insert(lower(table) + u'.' + lower(column), column);
    }
    return true;
}

// The schema a list of create statements makes, built in a private in-memory database.
Shape referenceShape(const QStringList& statements) {
    Shape shape;
    const QString name = QStringLiteral("schema-reference-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString& sql : statements)
                q.exec(sql);
            QStringList tables;
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite\\_%' ESCAPE '\\'"));
            while (q.next())
                tables << q.value(0).toString();
            q.finish();
            for (const QString& t : tables)
                readColumns(db, t, shape);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return shape;
}

// Columns that migration steps add ("table.column", lower case): a file older than such a step lacks them.
void addedColumns(const QStringList& steps, QSet<QString>& into) {
    static const QRegularExpression add(
        QStringLiteral("ALTER\\s+TABLE\\s+[\\[`\"]?(\\w+)[\\]`\"]?\\s+ADD\\s+(?:COLUMN\\s+)?(?:IF\\s+NOT\\s+"
                       "EXISTS\\s+)?[\\[`\"]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& sql : steps) {
        const QRegularExpressionMatch m = add.match(sql);
        if (m.hasMatch())
            into.insert(lower(m.captured(1)) + u'.' + lower(m.captured(2)));
    }
}

QString compare(const QSqlDatabase& file, const Shape& reference, const QSet<QString>& optionalTables,
                const QSet<QString>& optionalColumns, const QSet<QString>& extendable) {
    QSqlQuery q(file);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master")))
        return q.lastError().text().trimmed();
    QList<QString> tables;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        if (type == u"table") {
            if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive))
                continue; // SQLite's own: the sequence of auto-numbered keys, statistics
            if (!reference.columns.contains(lower(name)))
                return dmText("Die Datenbank enthält die Tabelle %1, die dieses Programm nicht anlegt.")
                    .arg(name);
            tables << name;
        } else if (type == u"index") {
            if (!reference.columns.contains(lower(q.value(2).toString())))
                return dmText("Die Datenbank enthält den Index %1, den dieses Programm nicht anlegt.").arg(name);
        } else {
            // Triggers and views run or are read with the program's rights; the program makes none.
            if (type == u"trigger")
                return dmText("Die Datenbank enthält den Trigger %1, den dieses Programm nicht anlegt.").arg(name);
            if (type == u"view")
                return dmText("Die Datenbank enthält die Sicht %1, die dieses Programm nicht anlegt.").arg(name);
            return dmText("Die Datenbank enthält das Element %1 (%2), das dieses Programm nicht anlegt.")
                .arg(name, type);
        }
    }
    q.finish();
    Shape own;
    for (const QString& t : std::as_const(tables))
        if (!readColumns(file, t, own))
            return dmText("Die Tabelle %1 kann nicht gelesen werden.").arg(t);
    for (auto it = reference.columns.begin(); it != reference.columns.end(); ++it) {
        const QString& table = it.key();
        const QString shown = reference.tableName.value(table);
        if (!own.columns.contains(table)) {
            if (optionalTables.contains(table))
                continue;
            return dmText("Die Tabelle %1 fehlt.").arg(shown);
        }
        const QSet<QString>& has = own.columns.value(table);
        for (const QString& column : it.value())
            if (!has.contains(column) && !optionalColumns.contains(table + u'.' + column))
                return dmText("In der Tabelle %1 fehlt die Spalte %2.")
                    .arg(shown, reference.columnName.value(table + u'.' + column));
        if (extendable.contains(table))
            continue;
        for (const QString& column : has)
            if (!it.value().contains(column))
                return dmText("Die Tabelle %1 enthält die Spalte %2, die dieses Programm nicht anlegt.")
                    .arg(shown, own.columnName.value(table + u'.' + column));
    }
    return {};
}

using Step = void (*)(const QString&, QStringList&);

// The columns that the steps after version minor add: a file of that version may still lack them.
QSet<QString> addedAfter(std::initializer_list<std::pair<int, Step>> steps, int minor) {
    QSet<QString> optional;
    for (const auto& [target, step] : steps)
        if (minor < target) {
            QStringList sql;
            step(SchemaSql::ProviderSQLite, sql);
            addedColumns(sql, optional);
        }
    return optional;
}

} // namespace

QString mainDatabase(const QSqlDatabase& file, int major, int minor) {
    static const Shape reference = referenceShape(SchemaSql::baseStatements());
    // Steps after the file's version add columns it may still lack; they are added when it is opened.
    const int at = major == 0 ? 0 : minor;
    QSet<QString> optional = addedAfter({{2, SchemaSql::GetUpdateSQL_V1_2},
                                         {3, SchemaSql::GetUpdateSQL_V1_3},
                                         {4, SchemaSql::GetUpdateSQL_V1_4},
                                         {5, SchemaSql::GetUpdateSQL_V1_5}},
                                        at);
    // Before 1.4 the documents had no key of their own; that step rebuilds the table with one.
    if (at < 4)
        optional.insert(QStringLiteral("documents.id"));
    return compare(file, reference, {}, optional, {QStringLiteral("data"), QStringLiteral("addresses")});
}

QString dvxDatabase(const QSqlDatabase& file) {
    static const Shape reference = [] {
        QStringList sql;
        SchemaSql::GetCreateDVXDatabaseSQL(SchemaSql::ProviderSQLite, sql);
        return referenceShape(sql);
    }();
    int minor = 0; // a file from before the version table is version 1.0
    {
        QSqlQuery q(file);
        if (q.exec(QStringLiteral("SELECT MajorVersion, MinorVersion FROM Version_MX9")) && q.next()) {
            if (q.value(0).toInt() != 1)
                return dmText("Die Datenbank hat die Version %1.%2, die dieses Programm nicht kennt.")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toInt());
            minor = q.value(1).toInt();
        }
    }
    const QSet<QString> optional = addedAfter({{1, SchemaSql::GetUpdateSQL_DVX_V1_1},
                                               {2, SchemaSql::GetUpdateSQL_DVX_V1_2},
                                               {3, SchemaSql::GetUpdateSQL_DVX_V1_3}},
                                              minor);
    return compare(file, reference, {QStringLiteral("version_mx9")}, optional, {});
}

} // namespace SchemaCheck
