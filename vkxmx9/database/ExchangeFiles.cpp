#include "ExchangeFiles.h"

#include "AtomicFile.h"
#include "DatabaseError.h"
#include "DatabaseFiles.h"
#include "NativeSqlite.h"
#include "OperationUi.h"
#include "RecordCopy.h"
#include "SchemaSql.h"
#include "SendMail.h"
#include "SqliteFile.h"
#include "TfrmDatenModul.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}

const QString CrLf = QStringLiteral("\r\n");

[[noreturn]] void fail(const QSqlQuery& q) {
    throw DatabaseError(q.lastError().text().trimmed() + QStringLiteral("\n") + q.lastQuery());
}

// A query run once and read forward. DatabaseError when it fails.
QSqlQuery forwardQuery(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        fail(q);
    return q;
}

bool isInteger(const QVariant& v) {
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt;
}

// The keys a source's documents belong to, read once so that only measurements with documents are looked up.
// Integer keys are compared as numbers; where any key of either side is of another type, every measurement is
// looked up.
struct DocumentOwners {
    QSet<qint64> keys;
    bool other = false;
    bool mayOwn(const QVariant& key) const {
        return other || !isInteger(key) || keys.contains(key.toLongLong());
    }
};
DocumentOwners documentOwners(const QSqlDatabase& db) {
    QSqlQuery q =
        forwardQuery(db, QStringLiteral("SELECT DISTINCT IncNo FROM Documents WHERE IncNo IS NOT NULL"));
    DocumentOwners owners;
    while (q.next()) {
        if (isInteger(q.value(0)))
            owners.keys.insert(q.value(0).toLongLong());
        else
            owners.other = true;
    }
    return owners;
}

bool hasTable(const QSqlDatabase& db, const QString& table) {
    for (const QString& t : db.tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Keys (in key order) of the source's Data rows and, apart, those of them that the destination already holds:
// a row with the same serial number, start date, start time and measurement number. Dates and times are
// compared as values, whatever form either file stores them in. Rows without a serial number are never
// counted as stored. Throws DatabaseError when either table cannot be read.
struct StoredRows {
    QList<qint64> all;
    QList<qint64> stored;
};
StoredRows rowsAlreadyStored(const QSqlDatabase& source, const QSqlDatabase& dest) {
    struct Start {
        QDate date;
        QTime time;
        QVariant number;
        bool operator==(const Start&) const = default;
    };
    const auto number = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toLongLong()); };
    const auto startOf = [&number](const QSqlQuery& q, int from) {
        return Start{storedDate(q.value(from)), storedTime(q.value(from + 1)), number(q.value(from + 2))};
    };
    StoredRows rows;
    // The file's rows with a serial number, then the destination's rows of those serial numbers, read in
    // one pass (no index serves a lookup by serial number).
    struct FileRow {
        qint64 key;
        QString serial;
        Start start;
    };
    QList<FileRow> withSerial;
    QHash<QString, QList<Start>> destBySerial;
    QSqlQuery q =
        forwardQuery(source, QStringLiteral("SELECT IntIncNo, SerialNo, StartDateMeas, StartTimeMeas, "
                                            "SerNoMeas FROM Data ORDER BY IntIncNo"));
    while (q.next()) {
        const qint64 key = q.value(0).toLongLong();
        rows.all << key;
        if (q.value(1).isNull())
            continue;
        withSerial.append({key, q.value(1).toString(), startOf(q, 2)});
        destBySerial.insert(withSerial.last().serial, {});
    }
    if (withSerial.isEmpty())
        return rows;
    QSqlQuery d =
        forwardQuery(dest, QStringLiteral("SELECT SerialNo, StartDateMeas, StartTimeMeas, SerNoMeas "
                                          "FROM Data WHERE SerialNo IS NOT NULL"));
    while (d.next()) {
        const auto it = destBySerial.find(d.value(0).toString()); // exact, whatever the server's collation
        if (it != destBySerial.end())
            it->append(startOf(d, 1));
    }
    for (const FileRow& row : std::as_const(withSerial))
        if (destBySerial.value(row.serial).contains(row.start))
            rows.stored << row.key;
    return rows;
}

} // namespace

QString ExchangeFiles::importFilter() {
    return dmText(
        "Datenaustauschdatei|*.MXE|Alte Datenaustauschdatei|*.VJK|Tollex 2005 Exportdatei|*.tqx|Quenda 3 "
        "Exportdatei|*.qdx|QV3 Exportdatei|*.qvy");
}

ExchangeFiles::ExchangeFiles(TfrmDatenModul& dataModule, OperationUi& ui, DatabaseFiles& files)
    : m_dm(dataModule), m_ui(ui), m_files(files) {}

QString ExchangeFiles::mailFileName() const {
    return m_dm.IniDateiPfad + QStringLiteral("/MX9_Maildata.MXE");
}

bool ExchangeFiles::ExportiereMessungen(const QString& fileName, const QList<qint64>& intIncNos, bool ByMail) {
    const QString file = ByMail ? mailFileName() : fileName;
    if (file.isEmpty())
        return false;
    if (!ByMail && QFileInfo::exists(file) &&
        !m_ui.askYesNo(dmText("Exportdatei ist bereits vorhanden!") + u'\r' +
                       dmText("Soll die Datei überschrieben werden?")))
        return false;
    // User-defined columns of this device kind may be missing in the database that reads the file.
    const QString key =
        m_dm.Geraet && m_dm.Geraet->AktGeraeteTyp ? m_dm.Geraet->AktGeraeteTyp->Name_internal() : QString();
    try {
        for (const TableField& f : m_dm.tableFields(QStringLiteral("Data")))
            if (TfrmDatenModul::CheckFieldTyp(f.name, key)) {
                if (!m_ui.askOkCancel(dmText("Achtung! Beim Importieren der Daten kann es aufgrund der "
                                             "benutzerdefinierten Felder zu Datenverlusten kommen.")))
                    return false;
                break;
            }
    } catch (const DatabaseError& e) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf +
                         TfrmDatenModul::errorText(e.className(), e.message()));
        return false;
    }
    // Built beside the file and put in its place when complete: a full disk or a failure on the way leaves an
    // existing file as it was.
    AtomicFile::Replacement replacement(file);
    QString error;
    if (!replacement.create(&error)) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
        return false;
    }
    if (!m_files.ErstelleLeereDatenbankKopie(replacement.path(), false, false, true))
        return false;

    int rows = -1;
    {
        SqliteFile target(replacement.path(), SqliteFile::Mode::ReadWrite);
        if (!target.open()) {
            m_ui.showMessage(
                dmText("Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: ") + CrLf +
                file);
            return false;
        }
        rows = Transfer({m_dm.UniConnection1(), true}, QStringLiteral("UniConnection1"), &intIncNos,
                        {target.db(), false}, false);
    }
    if (rows <= 0)
        return false;
    if (!replacement.commit(&error)) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
        return false;
    }
    // Said once the file has its name; a file the user chose is named, the mail's file goes to the mail
    // program.
    m_ui.showMessage(ByMail ? dmText("Fertig!") : dmText("Datei geschrieben:") + u'\n' + file);
    if (ByMail) {
        // The mail program's compose window takes it from here; whether it started is not reported.
        TMAPIMail mail;
        const QDateTime now = QDateTime::currentDateTime();
        mail.Attachments = QStringList{file};
        mail.Subject = QStringLiteral("MX9 Mail ") + now.toString(QStringLiteral("dd.MM.yyyy")) + u' ' +
                       now.toString(QStringLiteral("HH:mm:ss"));
        mail.Send();
    }
    return true;
}

bool ExchangeFiles::ImportiereMessungen(const QString& fileName, int filterEntry) {
    switch (filterEntry) {
    case ExchangeFile:
        return importFile(fileName);
    case LegacyArchive: {
        const QString target = m_dm.IniDateiPfad + QStringLiteral("/Temp/MX9_DataExchangeFile.MXE");
        if (!m_files.ErstelleLeereDatenbankKopie(target, true, false, true))
            return false;
        // Only a conversion that ended well is read; a failed one was reported and leaves nothing to import.
        if (!m_files.runConverter(fileName))
            return false;
        return importFile(target);
    }
    default:
        m_ui.showMessage(dmText("Datenformat wird nicht mehr unterstützt!"));
        return false;
    }
}

bool ExchangeFiles::importFile(const QString& fileName) {
    m_ui.setBusy(true);
    SqliteFile source(fileName, SqliteFile::Mode::ReadOnly);
    QSqlQuery test(source.db());
    if (!source.open() || !test.exec(QStringLiteral("SELECT * FROM Data WHERE 1=0"))) {
        m_ui.setBusy(false);
        m_ui.showMessage(
            dmText("Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: ") + CrLf +
            fileName);
        return false;
    }
    test.finish();
    // Measurements the database already holds are imported again only when the user says so, as a read-out
    // asks before it stores a measurement a second time.
    std::optional<QList<qint64>> keys;
    try {
        StoredRows rows = rowsAlreadyStored(source.db(), m_dm.UniConnection1());
        if (!rows.stored.isEmpty() &&
            !m_ui.askYesNo(dmText("%1 von %2 Messungen dieser Datei wurden bereits gespeichert (gleiche "
                                  "Seriennummer, Datum, Uhrzeit und Nummer). Möchten Sie diese Messungen noch "
                                  "einmal speichern?")
                               .arg(rows.stored.size())
                               .arg(rows.all.size()))) {
            const QSet<qint64> stored(rows.stored.cbegin(), rows.stored.cend());
            keys.emplace();
            for (const qint64 key : std::as_const(rows.all))
                if (!stored.contains(key))
                    keys->append(key);
        }
    } catch (const DatabaseError&) {
        // a file whose rows cannot be compared is left to the transfer, which reports what it cannot read
    }
    const int rows = Transfer({source.db(), false}, QStringLiteral("UniConnection_ImpExp"), keys ? &*keys : nullptr,
                              {m_dm.UniConnection1(), true});
    m_ui.setBusy(false);
    return rows > 0;
}

namespace {
// A value of a file that its column in the working database cannot take: the import is refused whole.
struct ValueRefused {
    QString text;
};

// The user cancelled the transfer.
struct TransferCancelled {};

// Checks the set values of a row read from a file against the destination's columns.
void checkValues(const SqlRow& row, const QString& record) {
    for (int i = 0; i < row.fieldCount(); ++i) {
        const QString problem = storedValueProblem(row.value(i), row.fields()[i]);
        if (!problem.isEmpty())
            throw ValueRefused{refusedValueText(record, row.fieldName(i), row.value(i), problem)};
    }
}

// The Data rows of an exchange file, in key order (only those of the keys given, when there are), going into
// the working SQLite database: read and written straight through SQLite, each value checked against its
// column and, once it passed, bound as the file holds it. Only values whose check needs one are read into
// Qt's value types. An insert names the columns the row holds values for (and those with a default, which a
// null must override), through one statement per such set of columns: a sparse row costs no more than its
// values.
class FileRows {
public:
    FileRows(const QSqlDatabase& source, const SqlRow& from, const QSqlDatabase& dest, const SqlRow& blank,
             const FieldCopy& pairs, const QList<qint64>* keys)
        : m_dest(dest), m_blank(blank), m_pairs(pairs.pairs()),
          m_read(source, from.selectSql(QStringLiteral("ORDER BY IntIncNo"))) {
        m_fromKey = from.fieldIndex(u"IntIncNo");
        m_key = blank.fieldIndex(u"IntIncNo");
        m_keyPaired =
            std::any_of(m_pairs.cbegin(), m_pairs.cend(), [this](auto p) { return p.second == m_key; });
        if (keys)
            m_keys.emplace(keys->cbegin(), keys->cend());
        m_hasDefault.fill(false, blank.fieldCount());
        QSqlQuery q(dest);
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE dflt_value IS NOT NULL"));
        q.addBindValue(blank.table());
        if (!q.exec())
            fail(q);
        while (q.next())
            if (const int i = blank.fieldIndex(q.value(0).toString()); i >= 0)
                m_hasDefault[i] = true;
        m_fallback.resize(m_pairs.size());
    }

    // Moves to the next row; false after the last.
    bool next() {
        while (m_read.next())
            if (!m_keys || m_keys->contains(key().toLongLong()))
                return true;
        return false;
    }
    // The file's key of the current row.
    QVariant key() const {
        return m_fromKey < 0 ? QVariant() : nativeColumnValue(m_read.handle(), m_fromKey);
    }

    // Inserts the current row under the new key. ValueRefused (nothing inserted) when a value does not fit.
    void insert(qint64 newKey) {
        sqlite3_stmt* row = m_read.handle();
        m_columns.assign(m_pairs.size(), '0');
        for (qsizetype p = 0; p < m_pairs.size(); ++p) {
            const auto [s, d] = m_pairs[p];
            m_fallback[p].reset();
            const bool null = sqlite3_column_type(row, s) == SQLITE_NULL;
            if (!null || m_hasDefault[d] || d == m_key)
                m_columns[p] = '1';
            if (null || fitsAsStored(row, s, m_blank.fields()[d]))
                continue;
            QVariant v = nativeColumnValue(row, s);
            const QString problem = storedValueProblem(v, m_blank.fields()[d]);
            if (!problem.isEmpty())
                throw ValueRefused{refusedValueText(key().toString(), m_blank.fieldName(d), v, problem)};
            m_fallback[p].emplace(std::move(v));
        }
        NativeStatement& insert = statement();
        int b = 0;
        if (!m_keyPaired)
            insert.bind(b++, newKey);
        for (qsizetype p = 0; p < m_pairs.size(); ++p) {
            if (m_columns[p] == '0')
                continue;
            const auto [s, d] = m_pairs[p];
            if (d == m_key)
                insert.bind(b, newKey);
            else if (m_fallback[p])
                insert.bind(b, *m_fallback[p]);
            else if (sqlite3_column_type(row, s) != SQLITE_NULL)
                insert.bindColumn(b, row, s);
            ++b; // a null stays unbound: null
        }
        try {
            insert.run();
        } catch (const DatabaseError& e) {
            throw DatabaseError(e.message() + QStringLiteral("\n") + insertSql());
        }
    }

private:
    // The insert of the columns of m_columns, prepared once per set of columns (a few sets are usual; should
    // a file bring very many, the older statements go).
    NativeStatement& statement() {
        auto it = m_statements.find(m_columns);
        if (it != m_statements.end())
            return *it->second;
        constexpr std::size_t Kept = 64;
        if (m_statements.size() >= Kept)
            m_statements.clear();
        return *m_statements.emplace(m_columns, std::make_unique<NativeStatement>(m_dest, insertSql()))
                    .first->second;
    }
    QString insertSql() const {
        const auto quoted = [](QString name) {
            return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
        };
        QStringList columns;
        if (!m_keyPaired)
            columns << quoted(m_blank.fieldName(m_key));
        for (qsizetype p = 0; p < m_pairs.size(); ++p)
            if (m_columns[p] == '1')
                columns << quoted(m_blank.fieldName(m_pairs[p].second));
        const QStringList marks(columns.size(), QStringLiteral("?"));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(m_blank.table()), columns.join(QStringLiteral(", ")),
                 marks.join(QStringLiteral(", ")));
    }

    QSqlDatabase m_dest;
    const SqlRow& m_blank;
    const QList<std::pair<int, int>> m_pairs;
    NativeStatement m_read;
    int m_fromKey = -1;
    int m_key = -1;
    bool m_keyPaired = false;
    std::optional<QSet<qint64>> m_keys;
    QList<bool> m_hasDefault;
    std::string m_columns;                     // per pair: '1' where the insert names its column
    QList<std::optional<QVariant>> m_fallback; // values read through Qt's types for their check
    std::unordered_map<std::string, std::unique_ptr<NativeStatement>> m_statements;
};
} // namespace

int ExchangeFiles::Transfer(const End& source, const QString& sourceComponent, const QList<qint64>* keys,
                            const End& dest, bool sayDone) {
    if (!hasTable(source.db, QStringLiteral("Data"))) {
        m_ui.showMessage(sourceComponent + QStringLiteral(": ") + dmText("Datentabelle existiert nicht."));
        return -1;
    }
    const auto tableRow = [this](const End& end, const QString& table) {
        return end.working ? SqlRow(m_dm, table) : SqlRow(end.db, table);
    };
    // A file from outside is checked: its keys link documents to measurements, so each must be unique, and
    // every value must fit its column here.
    const bool fromFile = !source.working;
    if (fromFile) {
        QSqlQuery dup(source.db);
        if (dup.exec(QStringLiteral(
                "SELECT IntIncNo FROM Data GROUP BY IntIncNo HAVING COUNT(*) > 1 ORDER BY IntIncNo LIMIT 1")) &&
            dup.next()) {
            m_ui.showMessage(dmText("Die Datei enthält die Messung %1 mehrfach. Es wurde nichts eingelesen.")
                                 .arg(dup.value(0).toString()));
            return -1;
        }
    }
    QSqlDatabase db = dest.db;
    if (!db.transaction()) {
        m_ui.showMessage(TfrmDatenModul::writeFailedMessage(
            QStringLiteral("Data"), QStringLiteral("DatabaseError"), db.lastError().text().trimmed()));
        return -1;
    }
    QString table = QStringLiteral("Data");
    int count = 0;
    // A transfer keeps nothing until it is complete, so the user may cancel it while it runs.
    m_ui.setCancellable(true);
    const auto notCancellable = qScopeGuard([this] { m_ui.setCancellable(false); });
    try {
        // Keys of a file are given here: one more than the largest key, whatever order the rows are shown in.
        // A server database gives them itself, so that another program importing or saving at the same moment
        // never gets the same one.
        const bool serverKeys = !NativeStatement::isSqlite(db);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(IntIncNo), 0) FROM Data")) || !q.next())
            fail(q);
        qint64 nextKey = q.value(0).toLongLong() + 1;
        q.finish();

        const bool sourceDocuments = hasTable(source.db, QStringLiteral("Documents"));
        bool destDocuments = hasTable(db, QStringLiteral("Documents"));
        SqlRow from = tableRow(source, QStringLiteral("Data"));
        const SqlRow blank = tableRow(dest, QStringLiteral("Data"));
        std::optional<SqlRow> docFrom;
        std::optional<SqlRow> docBlank;
        const FieldCopy copyData(from, blank);
        const int keyIndex = blank.fieldIndex(u"IntIncNo");
        const int fromKeyIndex = from.fieldIndex(u"IntIncNo");

        // A file's rows going into an SQLite database are read and written straight through SQLite; other
        // rows are those of the given keys one by one, or all of the source in key order in one query.
        std::optional<FileRows> fileRows;
        if (fromFile && NativeStatement::isSqlite(db))
            fileRows.emplace(source.db, from, db, blank, copyData, keys);
        qsizetype total = 0;
        QSqlQuery all(source.db);
        all.setForwardOnly(true);
        if (keys) {
            total = keys->size();
        } else {
            if (!all.exec(QStringLiteral("SELECT COUNT(*) FROM Data")) || !all.next())
                fail(all);
            total = all.value(0).toLongLong();
            if (!fileRows && !all.exec(from.selectSql(QStringLiteral("ORDER BY IntIncNo"))))
                fail(all);
        }
        // Documents are looked up only for the keys that have any.
        QSqlQuery documentKeys(source.db);
        documentKeys.setForwardOnly(true);
        DocumentOwners owners;
        if (sourceDocuments) {
            owners = documentOwners(source.db);
            if (!documentKeys.prepare(QStringLiteral("SELECT ID FROM Documents WHERE IncNo = ? ORDER BY ID")))
                fail(documentKeys);
        }
        for (qsizetype i = 0;; ++i) {
            table = QStringLiteral("Data");
            if (fileRows) {
                if (!fileRows->next())
                    break;
            } else if (keys) {
                if (i >= keys->size())
                    break;
                if (!from.load(QStringLiteral("IntIncNo"), (*keys)[i]))
                    continue; // deleted meanwhile
            } else {
                if (!all.next())
                    break;
                from.take(all);
            }
            m_ui.showProgress(static_cast<int>(qMin(i, total - 1)), static_cast<int>(total) - 1);
            if (m_ui.cancelRequested())
                throw TransferCancelled{};
            const QVariant sourceKey = fileRows ? fileRows->key() : from.value(fromKeyIndex);
            if (fileRows) {
                fileRows->insert(nextKey);
            } else {
                SqlRow row = blank;
                copyData.copy(from, row);
                if (fromFile)
                    checkValues(row, sourceKey.toString());
                if (serverKeys) {
                    nextKey = row.insert().toLongLong(); // the key column is never copied
                } else {
                    row.setValue(keyIndex, nextKey);
                    row.insert();
                }
            }
            ++count;

            if (sourceDocuments && !sourceKey.isNull() && owners.mayOwn(sourceKey)) {
                table = QStringLiteral("Documents");
                documentKeys.addBindValue(sourceKey);
                if (!documentKeys.exec())
                    fail(documentKeys);
                QList<qint64> documents;
                while (documentKeys.next())
                    documents << documentKeys.value(0).toLongLong();
                documentKeys.finish();
                if (!documents.isEmpty() && !destDocuments) {
                    // An exchange file gets the documents table only when a measurement brings documents.
                    for (const QString& sql : SchemaSql::baseStatements())
                        if (sql.contains(QStringLiteral("[Documents]")) && !q.exec(sql))
                            fail(q);
                    destDocuments = true;
                }
                for (const qint64 id : documents) {
                    if (!docFrom) {
                        docFrom.emplace(tableRow(source, QStringLiteral("Documents")));
                        docBlank.emplace(tableRow(dest, QStringLiteral("Documents")));
                    }
                    if (!docFrom->load(QStringLiteral("ID"), id))
                        continue;
                    SqlRow doc = *docBlank;
                    CopyFieldValues(*docFrom, doc); // a new ID from the database
                    if (fromFile)
                        checkValues(doc, sourceKey.toString());
                    doc.setValue(u"IncNo", nextKey);
                    doc.insert();
                }
            }
            ++nextKey;
        }
        if (!db.commit())
            throw DatabaseError(db.lastError().text().trimmed());
    } catch (const TransferCancelled&) {
        db.rollback();
        m_ui.hideProgress();
        m_ui.showMessage(dmText("Abgebrochen. Es wurde nichts übertragen."));
        return -1;
    } catch (const ValueRefused& e) {
        db.rollback();
        m_ui.hideProgress();
        m_ui.showMessage(dmText("Die Datei enthält einen Wert, der nicht in seine Spalte passt:") + CrLf + e.text +
                         CrLf + dmText("Es wurde nichts eingelesen."));
        return -1;
    } catch (const DatabaseError& e) {
        db.rollback();
        m_ui.hideProgress();
        m_ui.showMessage(TfrmDatenModul::writeFailedMessage(table, e.className(), e.message()));
        return -1;
    } catch (const std::exception& e) {
        db.rollback();
        m_ui.hideProgress();
        m_ui.showMessage(TfrmDatenModul::writeFailedMessage(table, QStringLiteral("std::exception"),
                                                            QString::fromLocal8Bit(e.what())));
        return -1;
    }
    m_ui.hideProgress();
    if (count == 0)
        m_ui.showMessage(dmText("Es wurden keine Messungen übertragen."));
    else if (sayDone)
        m_ui.showMessage(dmText("Fertig!"));
    return count;
}
