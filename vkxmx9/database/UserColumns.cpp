/*
 * Creates, renames and drops user-defined columns of the Data and Addresses tables, and keeps the
 * DropList table in step with them; DropList holds one row per such text column together with its
 * drop-down text. Checks (checkAdd, requireUserColumn, the base-name rule) run before any
 * statement. All SQL goes through exec and execBound, which turn a failed prepare or exec into a
 * DatabaseError carrying the SQL. A schema change paired with a DropList change goes through
 * runInTransaction, and every MySQL schema statement runs inside a LooseRowSizeCheck.
 */
#include "UserColumns.h"

#include "DatabaseError.h"
#include "SchemaSql.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

const QString DataTable = QStringLiteral("Data");
const QString AddressesTable = QStringLiteral("Addresses");
constexpr int MaxBaseNameLength = 50;
constexpr int MaxTextLength = 250;

// Accepts only ASCII letters and digits, at most 50 of them, so a base name never brings its own
// '_' or quote signs; an empty string passes here, so callers test emptiness first.
bool isPlainBaseName(const QString& base) {
    return base.size() <= MaxBaseNameLength && std::all_of(base.begin(), base.end(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
           });
}

// The four string field types; refreshDropList writes DropList rows only for columns of these
// types.
bool isTextColumn(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftWideString || t == TFieldType::ftFixedChar ||
           t == TFieldType::ftFixedWideChar;
}

// Runs sql directly; on failure it throws DatabaseError with the driver message, then the SQL on a
// second line.
void exec(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text().trimmed() + QStringLiteral("\n") + sql);
}

// Binds values to the positional '?' placeholders in list order; one query object can serve
// several calls, because each prepare replaces its previous statement.
void execBound(QSqlQuery& q, const QString& sql, const QVariantList& binds) {
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text().trimmed() + QStringLiteral("\n") + sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(q.lastError().text().trimmed() + QStringLiteral("\n") + sql);
}

// Data has over 200 columns: its largest possible row exceeds what InnoDB's strict check allows although real
// rows stay far below the page limit, so a schema change of it runs with that check off (as the schema script
// does), and the session's setting comes back afterwards.
class LooseRowSizeCheck {
public:
    // Strict mode is switched off only when reading the current value succeeded; otherwise m_saved
    // stays empty and the destructor leaves the session alone.
    explicit LooseRowSizeCheck(QSqlDatabase db) : m_query(db) {
        if (m_query.exec(QStringLiteral("SELECT @@SESSION.innodb_strict_mode")) && m_query.next()) {
            m_saved = m_query.value(0).toString();
            m_query.exec(QStringLiteral("SET SESSION innodb_strict_mode = OFF"));
        }
    }
    // Writes the saved value back as 1 or 0; the result of this exec is not checked.
    ~LooseRowSizeCheck() {
        if (!m_saved.isEmpty())
            m_query.exec(QStringLiteral("SET SESSION innodb_strict_mode = %1").arg(m_saved.toInt() ? 1 : 0));
    }

private:
    // Uses the same connection as the schema statement, since the setting belongs to the session.
    QSqlQuery m_query;
    QString m_saved;
};

void execSchemaChange(QSqlDatabase db, bool mysql, const QString& sql) {
    // The guard exists only for MySQL and lives until return, so strict mode is off exactly while
    // sql runs and comes back even when exec throws.
    std::optional<LooseRowSizeCheck> loose;
    if (mysql)
        loose.emplace(db);
    QSqlQuery q(db);
    exec(q, sql);
}

// Fills %1 with the length only for Text, the only templates with a placeholder; for example, kind
// Text with length 40 turns " VARCHAR(%1) NULL" into " VARCHAR(40) NULL".
QString sizedType(const char* text, int kindIndex, int length) {
    const QString type = QString::fromLatin1(text);
    return kindIndex == UserColumns::Text ? type.arg(length) : type;
}

} // namespace

// Positions match enum Kind, and addColumn's type arrays are indexed by the same positions.
const QStringList& UserColumns::kindItems() {
    static const QStringList items = {QStringLiteral("Zeichenkette"), QStringLiteral("Zahl"),
                                      QStringLiteral("Dezimalzahl"), QStringLiteral("CheckBox"),
                                      QStringLiteral("Langtext")};
    return items;
}

// Index 0 is "all"; newColumnName takes the tag for an index above 0 from this list.
const QStringList& UserColumns::deviceTypeItems() {
    static const QStringList items = {
        QStringLiteral("all"),    QStringLiteral("KLV"),    QStringLiteral("Quenda"),
        QStringLiteral("Tollex"), QStringLiteral("Sorik"),  QStringLiteral("QV"),
        QStringLiteral("Mirva"),  QStringLiteral("Vortan"), QStringLiteral("Pelkin")};
    return items;
}

// An id not in the table comes back unchanged.
QString UserColumns::messageText(const QString& id) {
    static const std::pair<const char*, const char*> texts[] = {
        {"IDS_0", "Bitte Feldnamen eintragen."},
        {"IDS_1", "Sonderzeichen in Feldnamen nicht erlaubt!"},
        {"IDS_2", "Bitte Gerätetyp wählen."},
        {"IDS_11", "Max. 250 Zeichen erlaubt."},
        {"IDS_23", "wird in allen Modulen mit allen Daten gelöscht!"},
        {"IDS_27", "Spalte umbenennen"},
        {"IDS_28", "Bitte Tabelle auswählen."},
        {"IDS_029", "Bitte Feldtyp auswählen."},
        {"IDS_030", "Feld"},
        {"IDS_031", "Bitte einen einzigartigen Feldnamen vergeben."},
        {"IDS_996", "Änderungen wurden rückgängig gemacht."},
        {"IDS_997", "Fehler: "},
        {"IDS_998", "Fehler beim Beschreiben der MX9-Tabelle: "},
    };
    for (const auto& [key, text] : texts)
        if (id == QLatin1String(key))
            return QCoreApplication::translate("TfrmRestTables", text);
    return id;
}

UserColumns::UserColumns(TfrmDatenModul& dataModule) : m_dm(dataModule) {}

// Number of leading built-in columns; user columns are the fields after them in tableFields order.
// Any other table throws, which also stops LoadFieldList and requireUserColumn.
int UserColumns::fixedFieldCount(const QString& table) const {
    if (table == DataTable)
        return SchemaSql::DataFixedFieldCount;
    if (table == AddressesTable)
        return SchemaSql::AddressesFixedFieldCount;
    throw DatabaseError(QStringLiteral("Table %1 has no user-defined columns").arg(table));
}

// Doubles the quote character inside the name: backticks on MySQL, double quotes otherwise, so a`b
// becomes `a``b` on MySQL.
QString UserColumns::quoted(const QString& identifier) const {
    if (m_dm.providerName() == SchemaSql::ProviderMySQL)
        return u'`' + QString(identifier).replace(u'`', QStringLiteral("``")) + u'`';
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QStringList UserColumns::LoadFieldList(const QString& table, const QString& deviceKey) const {
    const QList<TableField> fields = m_dm.tableFields(table);
    // With an empty key the prefix is just "_", so every user column starting with "_" is listed.
    const QString prefix = u'_' + deviceKey;
    QStringList list;
    for (qsizetype i = fixedFieldCount(table); i < fields.size(); ++i)
        if (fields[i].name.startsWith(prefix))
            list << fields[i].name;
    return list;
}

// Addresses columns, index 0 and "nothing chosen" (-1) all get tag "all"; for example, Data, index
// 0 and base "Ort" give "_all_Ort". An index past the list yields an empty tag, so checkAdd tests
// the range first.
QString UserColumns::newColumnName(const QString& table, int deviceTypeIndex, const QString& baseName) {
    const QString tag = table == AddressesTable || deviceTypeIndex <= 0
                            ? QStringLiteral("all")
                            : deviceTypeItems().value(deviceTypeIndex);
    return u'_' + tag + u'_' + baseName;
}

QString UserColumns::checkAdd(const QString& table, int deviceTypeIndex, const QString& baseName,
                              int kindIndex, const QString& lengthText) const {
    if (baseName.isEmpty())
        return QStringLiteral("IDS_0");
    if (!isPlainBaseName(baseName))
        return QStringLiteral("IDS_1");
    if (table != DataTable && table != AddressesTable)
        return QStringLiteral("IDS_28");
    // Address columns belong to every device type, whichever the box shows.
    if (table != AddressesTable && (deviceTypeIndex < 0 || deviceTypeIndex >= deviceTypeItems().size()))
        return QStringLiteral("IDS_2");
    if (kindIndex < 0 || kindIndex >= kindItems().size())
        return QStringLiteral("IDS_029");
    // Column names compare without case in both databases, so any existing column blocks the name.
    const QString name = newColumnName(table, deviceTypeIndex, baseName);
    // Scans all fields, fixed ones included.
    for (const TableField& f : m_dm.tableFields(table))
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("IDS_031");
    if (kindIndex == Text) {
        bool ok = false;
        // Surrounding blanks are allowed; "abc", "0" and "251" all fail.
        const int length = lengthText.trimmed().toInt(&ok);
        if (!ok || length > MaxTextLength || length < 1)
            return QStringLiteral("IDS_11");
    }
    return {};
}

QString UserColumns::addColumn(const QString& table, int deviceTypeIndex, const QString& baseName,
                               int kindIndex, const QString& lengthText) {
    // The same checks run again, so a failed one returns its id before any SQL runs.
    const QString failed = checkAdd(table, deviceTypeIndex, baseName, kindIndex, lengthText);
    if (!failed.isEmpty())
        return failed;
    const QString name = newColumnName(table, deviceTypeIndex, baseName);
    // checkAdd has proven this a number from 1 to 250 for Text; other kinds ignore it.
    const int length = lengthText.trimmed().toInt();
    // The table name goes in unquoted; checkAdd has limited it to Data or Addresses.
    QString sql = QStringLiteral("ALTER TABLE ") + table;
    if (m_dm.providerName() == SchemaSql::ProviderMySQL) {
        // Nullable like on SQLite: rows saved without the column must stay possible in strict mode. Texts
        // take the table's character set; decimals are 8-byte like every other decimal column.
        static const char* types[] = {" VARCHAR(%1) NULL", " int(11) NULL", " double NULL",
                                      " tinyint(1) NULL", " text NULL"};
        // kindIndex is in range here because checkAdd bounds it by kindItems().
        sql += QStringLiteral(" ADD ") + quoted(name) + sizedType(types[kindIndex], kindIndex, length);
    } else {
        static const char* types[] = {"] VARCHAR(%1) NULL", "] INTEGER NULL", "] FLOAT NULL",
                                      "] BOOLEAN NULL", "] TEXT NULL"};
        // On SQLite the name sits in square brackets; each template opens with the closing
        // bracket.
        sql += QStringLiteral(" ADD [") + name + sizedType(types[kindIndex], kindIndex, length);
    }
    // No DropList row is written here; refreshDropList is what adds them for text columns.
    execSchemaChange(m_dm.UniConnection1(), m_dm.providerName() == SchemaSql::ProviderMySQL, sql);
    return {};
}

// Compares exactly and case-sensitively, and only against columns after the fixed ones, so
// deleteColumn and renameColumn can never touch a built-in column.
void UserColumns::requireUserColumn(const QString& table, const QString& column) const {
    const QList<TableField> fields = m_dm.tableFields(table);
    for (qsizetype i = fixedFieldCount(table); i < fields.size(); ++i)
        if (fields[i].name == column)
            return;
    throw DatabaseError(QStringLiteral("%1 is no user-defined column of %2").arg(column, table));
}

void UserColumns::runInTransaction(const QString& statement, const QString& undoStatement,
                                   const QString& dropListSql, const QVariantList& binds) {
    QSqlDatabase db = m_dm.UniConnection1();
    const bool sqlite = m_dm.providerName() == SchemaSql::ProviderSQLite;
    QSqlQuery q(db);
    if (sqlite) {
        // SQLite changes its schema inside a transaction, so schema and DropList change succeed or fail
        // together.
        if (!db.transaction())
            throw DatabaseError(db.lastError().text().trimmed());
        try {
            exec(q, statement);
            execBound(q, dropListSql, binds);
            // Ends the statement before commit or rollback, so no active query is left on the
            // connection.
            q.finish();
            if (!db.commit())
                throw DatabaseError(db.lastError().text().trimmed());
        } catch (...) {
            q.finish();
            db.rollback();
            // Rethrows the original error once the rollback has restored schema and DropList.
            throw;
        }
        return;
    }
    // A MySQL server commits each schema statement by itself (atomically); when the DropList change fails
    // afterwards, the schema change is undone by its reverse statement.
    execSchemaChange(db, true, statement);
    try {
        execBound(q, dropListSql, binds);
    } catch (...) {
        // deleteColumn passes no undo statement, so on MySQL its drop stays.
        if (!undoStatement.isEmpty()) {
            try {
                execSchemaChange(db, true, undoStatement);
            } catch (const DatabaseError&) {
                // The DropList error below is the one to report.
            }
        }
        // The DropList error is rethrown after the undo attempt, whatever that attempt did.
        throw;
    }
}

void UserColumns::deleteColumn(const QString& table, const QString& column) {
    // Throws before any SQL when the column is built-in, unknown or in another table.
    requireUserColumn(table, column);
    // A DropList row left behind by a failed delete on MySQL does no harm, so there is nothing to undo.
    runInTransaction(QStringLiteral("ALTER TABLE ") + quoted(table) + QStringLiteral(" DROP COLUMN ") +
                         quoted(column),
                     {}, QStringLiteral("DELETE FROM DropList WHERE DropList = ?"), {column});
}

QString UserColumns::renameColumn(const QString& table, const QString& column, const QString& newBaseName) {
    requireUserColumn(table, column);
    if (newBaseName.isEmpty())
        return QStringLiteral("IDS_0");
    if (!isPlainBaseName(newBaseName))
        return QStringLiteral("IDS_1");
    // The tag ends at the first '_' after the leading one, so "_all_Ort" gives tagEnd 4 and prefix
    // "_all_". A name without a second '_' (-1) or with an empty tag ("__x" gives 1) fails the
    // test below.
    const qsizetype tagEnd = column.indexOf(u'_', 1);
    if (!column.startsWith(u'_') || tagEnd < 2)
        throw DatabaseError(QStringLiteral("%1 carries no device tag").arg(column));
    const QString newName = column.left(tagEnd + 1) + newBaseName;
    // The column's own current name counts too, so renaming to the same name or a case variant of
    // it returns IDS_031.
    for (const TableField& f : m_dm.tableFields(table))
        if (f.name.compare(newName, Qt::CaseInsensitive) == 0)
            return QStringLiteral("IDS_031");
    // The undo is the same template with both names swapped.
    const QString rename =
        QStringLiteral("ALTER TABLE ") + quoted(table) + QStringLiteral(" RENAME COLUMN %1 TO %2");
    // Bind order follows the placeholders: new name for SET, old name for WHERE.
    runInTransaction(rename.arg(quoted(column), quoted(newName)), rename.arg(quoted(newName), quoted(column)),
                     QStringLiteral("UPDATE DropList SET DropList = ? WHERE DropList = ?"),
                     {newName, column});
    return {};
}

QString UserColumns::refreshDropList() {
    QSqlDatabase db = m_dm.UniConnection1();
    // Data is done first; a failure returns at once, leaving Data's committed rows when Addresses
    // fails and skipping Addresses when Data fails.
    for (const QString& table : {DataTable, AddressesTable}) {
        if (!db.transaction())
            return messageText(QStringLiteral("IDS_998")) + QStringLiteral("\r\nDropList\r\n\r\n") +
                   db.lastError().text();
        try {
            QSqlQuery q(db);
            for (const TableField& f : m_dm.tableFields(table)) {
                if (!isTextColumn(f.type) || !f.name.startsWith(u'_'))
                    continue;
                // Columns that already have a row are skipped, so repeated calls add no
                // duplicates.
                execBound(q, QStringLiteral("SELECT COUNT(*) FROM DropList WHERE DropList = ?"), {f.name});
                if (q.next() && q.value(0).toInt() > 0)
                    continue;
                // The largest ID + 1: the table has no order of its own, so "the last row" is no safe source.
                // On a server the read locks the table's keys until the commit, so that another installation
                // doing the same waits and then reads the key written here.
                exec(q, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM DropList") +
                            (m_dm.providerName() == SchemaSql::ProviderMySQL ? QStringLiteral(" FOR UPDATE")
                                                                              : QString()));
                // On an empty DropList COALESCE gives 0 + 1 = 1; the fallback 1 only covers a
                // result with no row.
                const qint64 id = q.next() ? q.value(0).toLongLong() : 1;
                execBound(q, QStringLiteral("INSERT INTO DropList (ID, DropList) VALUES (?, ?)"),
                          {id, f.name});
            }
            q.finish();
            if (!db.commit())
                throw DatabaseError(db.lastError().text().trimmed());
        } catch (const DatabaseError& e) {
            db.rollback();
            return messageText(QStringLiteral("IDS_998")) + QStringLiteral("\r\nDropList\r\n\r\n") +
                   messageText(QStringLiteral("IDS_996")) + QStringLiteral("\r\n\r\n") +
                   messageText(QStringLiteral("IDS_997")) + QStringLiteral(" \r\n") +
                   TfrmDatenModul::errorText(e.className(), e.message());
        }
    }
    return {};
}

// Exact name comparison; for example, fields A, B, C without B give "A, C ", and an empty list
// gives " ".
QString UserColumns::GetColNames(const QList<TableField>& fields, const QString& exceptFieldName) {
    QStringList names;
    for (const TableField& f : fields)
        if (f.name != exceptFieldName)
            names << f.name;
    return names.join(QStringLiteral(", ")) + u' ';
}

// Rows with empty Text are left out; when a column has several rows, the last one read wins.
QHash<QString, QString> UserColumns::dropListTexts() const {
    QHash<QString, QString> texts;
    QSqlQuery q(m_dm.UniConnection1());
    exec(q, QStringLiteral("SELECT DropList, Text FROM DropList"));
    while (q.next())
        if (!q.value(1).toString().isEmpty())
            texts.insert(q.value(0).toString(), q.value(1).toString());
    return texts;
}

// Anything up to ' ' counts as a blank, control characters included. For example, a, "b ""c""",d
// gives a, b "c" and d, "a b" gives a and b, and "a,,b" gives a, an empty entry and b. An unclosed
// quote runs to the end of the text.
QStringList UserColumns::parseCommaText(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && text[i] <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] > u' ' && text[i] != u',')
                item += text[i++];
        }
        items << item;
        skipBlanks();
        // At most one comma is consumed per entry, so two commas in a row produce the empty entry.
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

// With no row the result is a null QString; only the first row is read.
QString UserColumns::dropListText(const QString& column) const {
    QSqlQuery q(m_dm.UniConnection1());
    execBound(q, QStringLiteral("SELECT Text FROM DropList WHERE DropList = ?"), {column});
    return q.next() ? q.value(0).toString() : QString();
}

// A column without a DropList row changes nothing and raises no error.
void UserColumns::setDropListText(const QString& column, const QString& text) {
    QSqlQuery q(m_dm.UniConnection1());
    execBound(q, QStringLiteral("UPDATE DropList SET Text = ? WHERE DropList = ?"), {text, column});
}
