// Storing read-out measurements, deleting stored ones, and exchange files (".MXEN").
#include "TFrmDVX_Datenmodul.h"

#include "AtomicFile.h"
#include "DatabaseError.h"
#include "MemTable.h"
#include "MessageText.h"
#include "NativeSqlite.h"
#include "RecordCopy.h"
#include "SchemaSql.h"
#include "SendMail.h"
#include "SqliteFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

const QString Attached = QStringLiteral("xchg");

// The tables of an exchange file, in the order an import copies them.
const std::array<const char*, 6> ExchangeTables = {"Devices",     "Meas",        "Meas_Data",
                                                   "Device_Menu", "Meas_Result", "Resultfields"};

QString sqlError(const QSqlError& e) {
    return e.text().trimmed();
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()) + QStringLiteral("\r\nSQL: ") + q.lastQuery().left(120));
}

void exec(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        throw DatabaseError(sqlError(q.lastError()) + QStringLiteral("\r\nSQL: ") + sql.left(120));
}

void prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql))
        throw DatabaseError(sqlError(q.lastError()) + QStringLiteral("\r\nSQL: ") + sql.left(120));
}

// Column names of a table in a schema ("main" or the attached file), from the database's own description.
QStringList columnsOf(const QSqlDatabase& db, const QString& schema, const QString& table) {
    QSqlQuery q(db);
    exec(q, QStringLiteral("PRAGMA %1.table_info(%2)")
                .arg(schema, db.driver()->escapeIdentifier(table, QSqlDriver::TableName)));
    QStringList columns;
    while (q.next())
        columns << q.value(1).toString();
    return columns;
}

// The columns both tables have (names compared without case), quoted, as one list for INSERT and SELECT.
QString commonColumns(const QSqlDatabase& db, const QString& table) {
    const QStringList source = columnsOf(db, QStringLiteral("main"), table);
    const QStringList dest = columnsOf(db, Attached, table);
    QStringList common;
    for (const QString& c : source)
        if (dest.contains(c, Qt::CaseInsensitive))
            common << db.driver()->escapeIdentifier(c, QSqlDriver::FieldName);
    if (common.isEmpty())
        throw DatabaseError(table + QStringLiteral(": no columns"));
    return common.join(QStringLiteral(", "));
}

// The exchange file attached to the DVX connection for the length of one export or import.
class Attachment {
public:
    Attachment(QSqlDatabase db, const QString& fileName, bool readOnly) : m_db(std::move(db)) {
        QSqlQuery q(m_db);
        // Nothing the file's own schema defines (views, triggers) runs with this program's rights.
        exec(q, QStringLiteral("PRAGMA trusted_schema = OFF"));
        prepare(q, QStringLiteral("ATTACH DATABASE ? AS ") + Attached);
        QUrl url = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
        url.setQuery(readOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
        q.addBindValue(url.toString(QUrl::FullyEncoded));
        exec(q);
    }
    ~Attachment() {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("DETACH DATABASE ") + Attached);
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    QSqlDatabase m_db;
};

// A transaction rolled back unless committed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) {
        if (!m_db.transaction())
            throw DatabaseError(sqlError(m_db.lastError()));
    }
    ~Transaction() {
        if (!m_done)
            m_db.rollback();
    }
    void commit() {
        if (!m_db.commit())
            throw DatabaseError(sqlError(m_db.lastError()));
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// An INSERT of the in-memory fields the database table has too, prepared once.
struct RowInsert {
    QList<int> memFields;
    std::unique_ptr<NativeStatement> statement;

    RowInsert(const QSqlDatabase& db, const QString& table, const MemTable& source) {
        const QList<TableField> dbFields = sqliteTableFields(db, table);
        QStringList names;
        for (const TableField& f : dbFields) {
            const int index = source.fieldIndex(f.name);
            if (index < 0)
                continue;
            memFields << index;
            names << db.driver()->escapeIdentifier(f.name, QSqlDriver::FieldName);
        }
        statement = std::make_unique<NativeStatement>(
            db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName),
                         names.join(QStringLiteral(", ")),
                         QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    }
    void insert(const MemTable& source, int storedRow) {
        for (int i = 0; i < memFields.size(); ++i) {
            const QVariant value = source.storedValue(storedRow, memFields[i]);
            switch (value.typeId()) {
            case QMetaType::QDate:
            case QMetaType::QTime:
            case QMetaType::QDateTime:
            case QMetaType::Bool:
                statement->bind(i, sqliteStoredForm(value));
                break;
            default: // kept as it is
                statement->bind(i, value);
            }
        }
        statement->run();
    }
};

// Stored rows of an in-memory table by the text of one of its fields.
QHash<QString, QList<int>> rowsByField(const MemTable& table, const QString& field) {
    QHash<QString, QList<int>> rows;
    rows.reserve(table.storedRowCount());
    const int index = table.fieldIndex(field);
    if (index < 0)
        return rows;
    for (int row = 0; row < table.storedRowCount(); ++row)
        rows[table.storedValue(row, index).toString()] << row;
    return rows;
}

// The declared text sizes of the DVX tables are not limits the stored device data keeps (a Bluetooth address
// has 17 characters in a column of 15): a text of an exchange file is refused only above this length.
constexpr int MinimumTextSize = 255;

// A value of an exchange file that its column cannot take: the import is refused whole.
struct ValueRefused {
    QString text;
};

void dropImportTable(const QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.import_meas"));
}

} // namespace

// ---- storing and deleting ----

void TFrmDVX_Datenmodul::SaveMeasAtDB(MemTable& dataSetMeas, MemTable& dataSetMeasData,
                                      MemTable& resultData) {
    const int saveField = dataSetMeas.fieldIndex(u"Save");
    const int idField = dataSetMeas.fieldIndex(u"ID");
    QList<int> stored; // visible rows of dataSetMeas stored and committed
    QString failure;
    if (saveField >= 0 && idField >= 0) {
        QSqlDatabase db = connection();
        RowInsert meas(db, QStringLiteral("Meas"), dataSetMeas);
        RowInsert results(db, QStringLiteral("Resultfields"), resultData);
        NativeStatement file(db,
                             QStringLiteral("INSERT INTO Meas_Data (ID, Data, Meas_ID) VALUES (?, ?, ?)"));
        const int dataField = dataSetMeasData.fieldIndex(u"Data");
        const QHash<QString, QList<int>> files = rowsByField(dataSetMeasData, QStringLiteral("Meas_ID"));
        const QHash<QString, QList<int>> resultRows = rowsByField(resultData, QStringLiteral("Meas_ID"));

        QList<int> ticked; // visible rows to store
        for (int row = 0; row < dataSetMeas.recordCount(); ++row)
            if (dataSetMeas.valueAt(row, saveField).toBool())
                ticked << row;
        auto storeOne = [&](int row) {
            const int storedRow = dataSetMeas.storedIndex(row);
            const QString id = dataSetMeas.storedValue(storedRow, idField).toString();
            meas.insert(dataSetMeas, storedRow);
            const QList<int> fileRows = files.value(id);
            if (!fileRows.isEmpty() && dataField >= 0) {
                file.bind(0, newGuid());
                file.bind(1, dataSetMeasData.storedValue(fileRows.first(), dataField).toByteArray());
                file.bind(2, id);
                file.run();
            }
            for (const int r : resultRows.value(id))
                results.insert(resultData, r);
        };
        // All measurements in one transaction, so the file is synchronised once. A measurement that fails
        // takes the whole transaction back; the ones before it are then stored again on their own, so each
        // measurement is stored whole or not at all and those before a failure stay stored.
        qsizetype count = ticked.size();
        for (int attempt = 0; attempt < 2 && count > 0; ++attempt) {
            Transaction transaction(db);
            qsizetype i = 0;
            try {
                for (; i < count; ++i)
                    storeOne(ticked[i]);
            } catch (const DatabaseError& e) {
                if (failure.isEmpty())
                    failure = e.message();
                count = attempt == 0 ? i : 0;
                continue;
            }
            transaction.commit();
            stored = ticked.mid(0, count);
            break;
        }
    }
    // Stored rows leave the read-out area, last first so the visible row numbers stay valid.
    std::sort(stored.begin(), stored.end(), std::greater<>());
    for (const int row : stored)
        if (dataSetMeas.moveTo(row))
            dataSetMeas.deleteRow();
    RefreshMeasList();
    if (!failure.isEmpty())
        throw DatabaseError(failure);
}

void TFrmDVX_Datenmodul::DeleteMeasData(const QString& measId) {
    QSqlDatabase db = connection();
    Transaction transaction(db);
    QSqlQuery q(db);
    for (const char* sql : {"DELETE FROM Meas WHERE ID = ?", "DELETE FROM Resultfields WHERE Meas_ID = ?",
                            "DELETE FROM Meas_Data WHERE Meas_ID = ?"}) {
        prepare(q, QLatin1String(sql));
        q.addBindValue(measId);
        exec(q);
    }
    transaction.commit();
    RefreshMeasList();
}

// ---- exchange files ----

QString TFrmDVX_Datenmodul::mailFileName() const {
    return GetIniDir() + QStringLiteral("MX9_Maildata.MXEN");
}

QString TFrmDVX_Datenmodul::exportFilter() {
    return QStringLiteral("Datenaustauschdatei *.MXEN (*.MXEN)");
}

QString TFrmDVX_Datenmodul::importFilter() {
    return QStringLiteral("Datenaustauschdatei (*.MXEN)");
}

bool TFrmDVX_Datenmodul::ExportMeas(const QString& exportCaption, bool ByMail, TMAPIMail* mail) {
    const QString fileName =
        ByMail
            ? mailFileName()
            : (m_ui ? m_ui->saveFileName(exportCaption, exportFilter(), QStringLiteral("MXEN")) : QString());
    if (fileName.isEmpty())
        return false;
    if (QFileInfo::exists(fileName)) {
        if (!ByMail && !(m_ui && m_ui->askYesNo(tr("Exportdatei ist bereits vorhanden!") + u'\r' +
                                                tr("Soll die Datei überschrieben werden?"))))
            return false;
        // The old file goes only when the new one is complete; here it is only checked that it can go.
        if (!QFileInfo(QFileInfo(fileName).absolutePath()).isWritable()) {
            showMessage(tr("Überschreiben der Exportdatei fehlgeschlagen!"));
            return false;
        }
    }
    if (!writeExchangeFile(fileName))
        return false;
    if (ByMail) {
        TMAPIMail ownMail;
        TMAPIMail& m = mail ? *mail : ownMail;
        m.Attachments = {fileName};
        const QLocale locale;
        const QDateTime now = QDateTime::currentDateTime();
        m.Subject = QStringLiteral("MX9 Mail ") + locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                    locale.toString(now.time(), QLocale::ShortFormat);
        if (!m.Send()) {
            showMessage(
                tr("Die Exportdatei wurde geschrieben, konnte aber nicht an das Mailprogramm übergeben "
                   "werden:") +
                u' ' + fileName);
            return false;
        }
    }
    showMessage(tr("Export abgeschlossen!"));
    return true;
}

bool TFrmDVX_Datenmodul::writeExchangeFile(const QString& fileName) {
    // Written under a name of its own beside the target and put in its place when complete: a failure never
    // leaves a partial exchange file, and an old file stays until the new one replaces it.
    AtomicFile::Replacement replacement(fileName);
    QString error;
    if (!replacement.create(&error)) {
        showMessage(tr("Die Exportdatei konnte nicht geschrieben werden!") + QStringLiteral("\r\n") + error);
        return false;
    }
    const QString tmpName = replacement.path();

    const QStringList ids = measListIds();
    struct ProgressEnd {
        DvxDataUi* ui;
        ~ProgressEnd() {
            if (ui)
                ui->hideProgress();
        }
    } progressEnd{m_ui};
    try {
        {
            SqliteFile file(tmpName, SqliteFile::Mode::ReadWrite);
            if (!file.open())
                throw DatabaseError(file.error());
            Transaction transaction(file.db());
            QStringList sql;
            SchemaSql::GetCreateDVXTablesSQL(SchemaSql::ProviderSQLite, sql);
            QSqlQuery q(file.db());
            for (const QString& statement : sql)
                exec(q, statement);
            transaction.commit();
        }
        QSqlDatabase db = connection();
        Attachment attachment(db, tmpName, false);
        Transaction transaction(db);
        auto copyStatement = [&](const char* table, const QString& where) {
            const QString name = QLatin1String(table);
            const QString columns = commonColumns(db, name);
            auto q = std::make_unique<QSqlQuery>(db);
            prepare(*q, QStringLiteral("INSERT INTO %1.[%2] (%3) SELECT %3 FROM main.[%2] s WHERE ")
                                .arg(Attached, name, columns) +
                            where);
            return q;
        };
        auto meas = copyStatement("Meas", QStringLiteral("s.ID = ?"));
        auto device = copyStatement(
            "Devices", QStringLiteral("s.ID = (SELECT Device_ID FROM main.Meas WHERE ID = ?) AND NOT EXISTS "
                                      "(SELECT 1 FROM xchg.Devices x WHERE x.ID = s.ID)"));
        auto file = copyStatement("Meas_Data", QStringLiteral("s.Meas_ID = ?"));
        auto menu =
            copyStatement("Device_Menu",
                          QStringLiteral("s.ID = (SELECT Menu_ID FROM main.Meas WHERE ID = ?) AND NOT EXISTS "
                                         "(SELECT 1 FROM xchg.Device_Menu x WHERE x.ID = s.ID)"));
        // Result names of the measurement's menu for the results it has; Result_ID is text here and a number
        // in Resultfields, so they are compared as numbers.
        auto names = copyStatement(
            "Meas_Result",
            QStringLiteral("s.Menu_ID = (SELECT Menu_ID FROM main.Meas WHERE ID = ?) AND CAST(s.Result_ID AS "
                           "INTEGER) IN (SELECT Result_ID FROM main.Resultfields WHERE Meas_ID = ?) AND NOT "
                           "EXISTS (SELECT 1 FROM xchg.Meas_Result x WHERE x.Result_ID = s.Result_ID AND "
                           "x.Menu_ID = s.Menu_ID)"));
        auto results = copyStatement("Resultfields", QStringLiteral("s.Meas_ID = ?"));
        for (int i = 0; i < ids.size(); ++i) {
            for (QSqlQuery* q : {meas.get(), device.get(), file.get(), menu.get(), results.get()}) {
                q->bindValue(0, ids[i]);
                exec(*q);
            }
            names->bindValue(0, ids[i]);
            names->bindValue(1, ids[i]);
            exec(*names);
            if (m_ui)
                m_ui->showProgress(i + 1, ids.size());
        }
        transaction.commit();
    } catch (const DatabaseError& e) {
        showMessage(tr("Die Exportdatei konnte nicht geschrieben werden!") + QStringLiteral("\r\n") +
                    e.message());
        return false;
    }
    // The new file takes the old one's place in one step: there is never a moment without either.
    if (!replacement.commit()) {
        showMessage(tr("Überschreiben der Exportdatei fehlgeschlagen!"));
        return false;
    }
    return true;
}

bool TFrmDVX_Datenmodul::ImportMeas(const QString& impCaption, const std::function<void()>& clearWorkArea) {
    const QString fileName = m_ui ? m_ui->openFileName(impCaption, importFilter()) : QString();
    if (fileName.isEmpty())
        return false;
    if (clearWorkArea)
        clearWorkArea();
    return importExchangeFile(fileName);
}

bool TFrmDVX_Datenmodul::importExchangeFile(const QString& fileName) {
    // The file comes from outside: it is checked read-only before anything of it is copied.
    {
        SqliteFile file(fileName, SqliteFile::Mode::ReadOnly);
        QString problem;
        if (!file.open()) {
            problem = file.error();
        } else {
            QSqlQuery q(file.db());
            if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() ||
                q.value(0).toString() != QStringLiteral("ok"))
                problem = tr("Die Datei ist beschädigt.");
            for (const char* table : ExchangeTables)
                if (problem.isEmpty() && !file.hasTable(QLatin1String(table)))
                    problem = tr("Die Tabelle %1 fehlt.").arg(QLatin1String(table));
        }
        if (!problem.isEmpty()) {
            showMessage(tr("Es ist ein Fehler beim Importieren der Daten aufgetreten!") +
                        QStringLiteral("\r\n") + problem);
            return false;
        }
    }
    QSqlDatabase db = connection();
    int leftOut = 0;
    try {
        std::unique_ptr<Attachment> attachment;
        try {
            attachment = std::make_unique<Attachment>(db, fileName, true);
        } catch (const DatabaseError& e) {
            showMessage(tr("Es ist ein Fehler beim Importieren der Daten aufgetreten!") +
                        QStringLiteral("\r\n") + e.message());
            return false;
        }
        // All tables and the menu names in one transaction: an import is taken whole or not at all.
        Transaction transaction(db);
        QSqlQuery q(db);
        // Only measurements the file brings that are not here yet are taken, and of the other tables only the
        // rows that belong to them: a file can neither add results or files to a stored measurement nor
        // change what is already here.
        exec(q, QStringLiteral("DROP TABLE IF EXISTS temp.import_meas"));
        exec(q, QStringLiteral("CREATE TEMP TABLE import_meas (ID PRIMARY KEY) WITHOUT ROWID"));
        exec(q, QStringLiteral("INSERT OR IGNORE INTO temp.import_meas SELECT s.ID FROM %1.Meas s WHERE s.ID IS "
                               "NOT NULL AND NOT EXISTS (SELECT 1 FROM main.Meas d WHERE d.ID = s.ID)")
                    .arg(Attached));
        const QString ofNew = QStringLiteral("(SELECT ID FROM temp.import_meas)");
        const QString newMeas = QStringLiteral("(SELECT %2 FROM %1.Meas WHERE ID IN %3)").arg(Attached);
        const QHash<QString, QString> belongs = {
            {QStringLiteral("Meas"), QStringLiteral("s.ID IN ") + ofNew},
            {QStringLiteral("Devices"),
             QStringLiteral("s.ID IN ") + newMeas.arg(QStringLiteral("Device_ID"), ofNew)},
            {QStringLiteral("Meas_Data"), QStringLiteral("s.Meas_ID IN ") + ofNew},
            {QStringLiteral("Device_Menu"),
             QStringLiteral("s.ID IN ") + newMeas.arg(QStringLiteral("Menu_ID"), ofNew)},
            // A result name belongs to a new measurement through the measurement's menu and one of its own
            // results; a result that already has its name here (or a second row for the same result in the
            // file) brings none, so no stored measurement ever shows two names for one result.
            {QStringLiteral("Meas_Result"),
             QStringLiteral("s.Menu_ID IN ") + newMeas.arg(QStringLiteral("Menu_ID"), ofNew) +
                 QStringLiteral(
                     " AND CAST(s.Result_ID AS INTEGER) IN (SELECT CAST(r.Result_ID AS INTEGER) FROM "
                     "%1.Resultfields r JOIN %1.Meas m ON m.ID = r.Meas_ID WHERE r.Meas_ID IN %2 AND "
                     "m.Menu_ID = s.Menu_ID) AND NOT EXISTS (SELECT 1 FROM main.Meas_Result d WHERE "
                     "d.Menu_ID = s.Menu_ID AND CAST(d.Result_ID AS INTEGER) = CAST(s.Result_ID AS "
                     "INTEGER)) AND s.ID = (SELECT min(x.ID) FROM %1.Meas_Result x WHERE x.Menu_ID = "
                     "s.Menu_ID AND CAST(x.Result_ID AS INTEGER) = CAST(s.Result_ID AS INTEGER))")
                     .arg(Attached, ofNew)},
            {QStringLiteral("Resultfields"), QStringLiteral("s.Meas_ID IN ") + ofNew}};
        const auto where = [&](const QString& name) {
            return QStringLiteral(" WHERE ") + belongs.value(name) +
                   QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM main.[%1] d WHERE d.ID = s.ID)").arg(name);
        };
        // Every value is checked against its column here before anything is written.
        for (const char* table : ExchangeTables) {
            const QString name = QLatin1String(table);
            const QList<TableField> fields = sqliteTableFields(db, name);
            QStringList names;
            QList<TableField> checked;
            const QStringList fileColumns = columnsOf(db, Attached, name);
            for (const TableField& f : fields)
                if (fileColumns.contains(f.name, Qt::CaseInsensitive)) {
                    names << db.driver()->escapeIdentifier(f.name, QSqlDriver::FieldName);
                    checked << f;
                }
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            exec(rows, QStringLiteral("SELECT s.ID, %1 FROM %2.[%3] s").arg(names.join(QStringLiteral(", ")),
                                                                                 Attached, name) +
                           where(name));
            while (rows.next())
                for (int i = 0; i < checked.size(); ++i) {
                    const QString problem = storedValueProblem(rows.value(i + 1), checked[i], MinimumTextSize);
                    if (!problem.isEmpty())
                        throw ValueRefused{
                            refusedValueText(name + u' ' + shownInMessage(rows.value(0).toString()),
                                             checked[i].name, rows.value(i + 1), problem)};
                }
        }
        for (const char* table : ExchangeTables) {
            const QString name = QLatin1String(table);
            const QString columns = commonColumns(db, name);
            exec(q, QStringLiteral("SELECT COUNT(*) FROM %1.[%2]").arg(Attached, name));
            const int inFile = q.next() ? q.value(0).toInt() : 0;
            exec(q, QStringLiteral("INSERT INTO main.[%1] (%2) SELECT %2 FROM %3.[%1] s").arg(name, columns, Attached) +
                        where(name));
            leftOut += inFile - q.numRowsAffected();
        }
        exec(q, QStringLiteral("DROP TABLE temp.import_meas"));
        QStringList sql;
        SchemaSql::GetUpdateSQL_DVX_V1_3(SchemaSql::ProviderSQLite, sql);
        for (const QString& statement : sql)
            exec(q, statement);
        transaction.commit();
    } catch (const ValueRefused& e) {
        showMessage(tr("Es ist ein Fehler beim Importieren der Daten aufgetreten!") + QStringLiteral("\r\n") +
                    e.text + QStringLiteral("\r\n") + tr("Es wurde nichts eingelesen."));
        dropImportTable(db);
        RefreshMeasList();
        return false;
    } catch (const DatabaseError& e) {
        showMessage(tr("Fehler beim Beschreiben der MX9-Tabelle!") + QStringLiteral("\r\n") + e.message());
        dropImportTable(db);
        RefreshMeasList();
        return false;
    }
    RefreshMeasList();
    QString message = tr("Import erfolgreich abgeschlossen!");
    if (leftOut > 0)
        message += QStringLiteral("\r\n") +
                   tr("%1 Zeilen der Datei gehören zu keiner neuen Messung oder sind schon vorhanden; sie wurden "
                      "nicht übernommen.")
                       .arg(leftOut);
    showMessage(message);
    return true;
}
