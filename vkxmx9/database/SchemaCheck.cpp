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

// Tables (by lower-case name) with their columns (lower-case) and the names as written; per column what
// SQLite keeps of its definition, per table its indexes and its definition text.
struct Shape {
    QHash<QString, QSet<QString>> columns;
    QHash<QString, QString> tableName;
    QHash<QString, QString> columnName; // "table.column" in lower case -> column as written
    QHash<QString, QString> definition; // "table.column" -> declared type, NOT NULL, default, key position
    QHash<QString, QStringList> indexes; // table -> index signatures, sorted
    QHash<QString, QString> sql;         // table -> its CREATE TABLE text
};

// A column's definition as compared: the declared type without blanks and case, NOT NULL, the default as
// written and its place in the primary key.
QString columnDefinition(const QString& type, bool notNull, const QVariant& dflt, int pk) {
    QString t = type.toUpper();
    t.remove(u' ');
    return t + u'|' + (notNull ? u'1' : u'0') + u'|' +
           (dflt.isNull() ? QStringLiteral("<none>") : dflt.toString()) + u'|' + QString::number(pk);
}

// What an index does, whatever its name: unique or not, made by CREATE INDEX or by a constraint, partial or
// not, and its key columns with their order and collation.
bool readIndexes(const QSqlDatabase& db, const QString& table, Shape& shape) {
    QSqlQuery list(db);
    list.setForwardOnly(true);
    if (!list.prepare(QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)")))
        return false;
    list.addBindValue(table);
    if (!list.exec())
        return false;
    QList<QStringList> found;
    while (list.next())
        found << QStringList{list.value(0).toString(), list.value(1).toString(), list.value(2).toString(),
                             list.value(3).toString()};
    list.finish();
    QStringList signatures;
    for (const QStringList& index : std::as_const(found)) {
        QSqlQuery cols(db);
        cols.setForwardOnly(true);
        if (!cols.prepare(
                QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 "
                               "ORDER BY seqno")))
            return false;
        cols.addBindValue(index[0]);
        if (!cols.exec())
            return false;
        QStringList keys;
        while (cols.next())
            keys << cols.value(0).toString().toLower() + u':' + cols.value(1).toString() + u':' +
                        cols.value(2).toString().toUpper();
        signatures << QStringLiteral("unique=%1 origin=%2 partial=%3 (%4)")
                          .arg(index[1], index[2], index[3], keys.join(QStringLiteral(", ")));
    }
    signatures.sort();
    shape.indexes.insert(table.toLower(), signatures);
    return true;
}

// Words of a table definition that the program's own never hold: constraints that refuse rows or tie
// tables together, collations that change comparisons, generated columns and table options.
QString foreignClause(const QString& sql) {
    static const QSet<QString> foreign = {QStringLiteral("CHECK"),      QStringLiteral("REFERENCES"),
                                          QStringLiteral("COLLATE"),    QStringLiteral("GENERATED"),
                                          QStringLiteral("AS"),         QStringLiteral("FOREIGN"),
                                          QStringLiteral("CONSTRAINT"), QStringLiteral("CONFLICT"),
                                          QStringLiteral("WITHOUT"),    QStringLiteral("STRICT")};
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // Quoted names and texts are skipped whole.
        const QChar close = c == u'\''  ? u'\''
                            : c == u'"' ? u'"'
                            : c == u'`' ? u'`'
                            : c == u'[' ? u']'
                                        : QChar();
        if (!close.isNull()) {
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                return sql.mid(i);
            i = end + 1;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype end = i + 1;
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == u'_' || sql[end] == u'$'))
                ++end;
            const QString word = sql.mid(i, end - i).toUpper();
            if (foreign.contains(word))
                return word;
            i = end;
            continue;
        }
        ++i;
    }
    return {};
}

QString lower(const QString& s) {
    return s.toLower();
}

bool readColumns(const QSqlDatabase& db, const QString& table, Shape& shape) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(
            QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)")))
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
        shape.definition.insert(
            lower(table) + u'.' + lower(column),
            columnDefinition(q.value(1).toString(), q.value(2).toInt() != 0, q.value(3), q.value(4).toInt()));
    }
    q.finish();
    QSqlQuery def(db);
    def.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
    def.addBindValue(table);
    if (def.exec() && def.next())
        shape.sql.insert(lower(table), def.value(0).toString());
    def.finish();
    return readIndexes(db, table, shape);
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

// The file's indexes on a table against those the program makes there. Loose: a file of an older version,
// whose indexes the program's steps change, may differ by plain indexes; a unique or partial index must still
// be one of the program's.
QString compareIndexes(const QString& shown, const QStringList& own, const QStringList& wanted, bool loose) {
    for (const QString& index : own)
        if (!wanted.contains(index) &&
            (!loose || !index.startsWith(QStringLiteral("unique=0 origin=c partial=0"))))
            return dmText("Die Tabelle %1 hat einen Index, den dieses Programm nicht anlegt: %2")
                .arg(shown, index);
    if (!loose)
        for (const QString& index : wanted)
            if (!own.contains(index))
                return dmText("In der Tabelle %1 fehlt ein Index: %2").arg(shown, index);
    return {};
}

QString compare(const QSqlDatabase& file, const Shape& reference, const QSet<QString>& optionalTables,
                const QSet<QString>& optionalColumns, const QSet<QString>& extendable,
                const QSet<QString>& looseTables = {}) {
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
        // A constraint, collation or option the program never writes changes what the table takes.
        if (const QString clause = foreignClause(own.sql.value(table)); !clause.isEmpty())
            return dmText("Die Tabelle %1 enthält eine Angabe (%2), die dieses Programm nicht anlegt.")
                .arg(shown, clause);
        const bool loose = looseTables.contains(table);
        const QSet<QString>& has = own.columns.value(table);
        for (const QString& column : it.value()) {
            const QString key = table + u'.' + column;
            if (!has.contains(column)) {
                if (!optionalColumns.contains(key))
                    return dmText("In der Tabelle %1 fehlt die Spalte %2.")
                        .arg(shown, reference.columnName.value(key));
                continue;
            }
            if (!loose && own.definition.value(key) != reference.definition.value(key))
                return dmText("In der Tabelle %1 ist die Spalte %2 anders angelegt (%3) als von diesem "
                              "Programm (%4).")
                    .arg(shown, own.columnName.value(key), own.definition.value(key),
                         reference.definition.value(key));
        }
        for (const QString& column : has) {
            if (it.value().contains(column))
                continue;
            const QString key = table + u'.' + column;
            if (!extendable.contains(table))
                return dmText("Die Tabelle %1 enthält die Spalte %2, die dieses Programm nicht anlegt.")
                    .arg(shown, own.columnName.value(key));
            // A user-defined column is nullable (or has a default) and no key: rows that leave it out are
            // taken.
            const QStringList parts = own.definition.value(key).split(u'|');
            if (parts.size() != 4 || parts[3] != u"0" || (parts[1] == u"1" && parts[2] == u"<none>"))
                return dmText("In der Tabelle %1 ist die Spalte %2 anders angelegt (%3) als von diesem "
                              "Programm (%4).")
                    .arg(shown, own.columnName.value(key), own.definition.value(key), QStringLiteral("NULL"));
        }
        if (const QString problem =
                compareIndexes(shown, own.indexes.value(table), reference.indexes.value(table), loose);
            !problem.isEmpty())
            return problem;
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
    // Before 1.4 the program's steps still change the documents table and the template indexes.
    const QSet<QString> loose =
        at < 4 ? QSet<QString>{QStringLiteral("documents"), QStringLiteral("reports")} : QSet<QString>{};
    return compare(file, reference, {}, optional, {QStringLiteral("data"), QStringLiteral("addresses")},
                   loose);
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
