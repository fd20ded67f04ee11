/*
 * Stores DVX report and chart templates in SQL tables, keyed by device type and measuring menu,
 * and builds the report datasets of one decoded measurement. It also provides the report script
 * function and the points of a chart series. Each Table method runs one prepared statement on its
 * connection and turns a failed exec into DatabaseError. loadSystemFiles parses each system file
 * name with FileName::parse, then uses Table lookups and inserts inside one transaction on the
 * same connection. DvxReportDatasets hands out aliasing shared pointers into the decoded
 * measurement, so its tables stay valid in any ReportData built from them. LoadMessTableDVX has to
 * run before reportData can offer the measurement's tables.
 */
#include "DvxReports.h"

#include "DatabaseError.h"
#include "IniFile.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_DVX_MEAS_Import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace DvxTemplates {

namespace {

// Runs the prepared statement; the driver's trimmed message becomes the DatabaseError text, so
// every Table method reports failures the same way.
void check(QSqlQuery& q) {
    if (!q.exec())
        throw DatabaseError(q.lastError().text().trimmed());
}

// Sets *ok and returns 0 on failure. The limit of nine digits keeps toInt within int: "123456789"
// parses, while a ten-digit text is rejected.
int number(const QString& text, bool* ok) {
    // Decimal digits only (an optional minus): "0x10" or " 3" are no numbers of a file name.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,9}$"));
    *ok = digits.match(text).hasMatch();
    return *ok ? text.toInt() : 0;
}

} // namespace

QString tableName(Kind kind) {
    return kind == Kind::Report ? QStringLiteral("DVX_Reports") : QStringLiteral("DVX_Charts");
}

QString blobField(Kind kind) {
    return kind == Kind::Report ? QStringLiteral("Report") : QStringLiteral("Chart");
}

QString folderName(Kind kind) {
    return kind == Kind::Report ? QStringLiteral("SysReportsDVX") : QStringLiteral("SysChartsDVX");
}

QString extension(Kind kind) {
    return kind == Kind::Report ? QStringLiteral("FRM") : QStringLiteral("TEE");
}

bool isSystemName(const QString& name) {
    return name.startsWith(QLatin1String("SYS_"));
}

// On any failure returns nullopt and, when error is not null, writes "<fileName>: <reason>" to it.
std::optional<FileName> FileName::parse(const QString& fileName, QString* error) {
    const auto failed = [&](const QString& why) -> std::optional<FileName> {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, why);
        return std::nullopt;
    };
    // Each marker is found at its first occurrence, and the parts lie between them. Trace of
    // "12#SYS_A##3###5.FRM": h1=2, h2=8, h3=11, dot=15 give type "12", name "SYS_A", version "3"
    // and menu "5".
    const qsizetype h1 = fileName.indexOf(u'#');
    const qsizetype h2 = fileName.indexOf(QLatin1String("##"));
    const qsizetype h3 = fileName.indexOf(QLatin1String("###"));
    // Only the first dot counts, so a dot before the hashes makes the order check fail.
    const qsizetype dot = fileName.indexOf(u'.');
    if (h1 < 0 || h2 < 0 || h3 < 0 || dot < 0 || !(h1 <= h2 && h2 <= h3 && h3 < dot))
        return failed(QCoreApplication::translate("TFrmDVX_Datenmodul", "kein Name der Form Typ#Name##Version###Menü.Endung"));
    FileName f;
    bool ok = false;
    f.deviceType = number(fileName.left(h1), &ok);
    if (!ok)
        return failed(QCoreApplication::translate("TFrmDVX_Datenmodul", "der Gerätetyp ist keine Zahl"));
    // Upper-casing maps "sys_a" and "SYS_A" in file names to the same template name.
    f.name = fileName.mid(h1 + 1, h2 - h1 - 1).toUpper();
    if (f.name.isEmpty())
        return failed(QCoreApplication::translate("TFrmDVX_Datenmodul", "der Name ist leer"));
    f.version = number(fileName.mid(h2 + 2, h3 - h2 - 2), &ok);
    if (!ok)
        return failed(QCoreApplication::translate("TFrmDVX_Datenmodul", "die Version ist keine Zahl"));
    f.menuId = number(fileName.mid(h3 + 3, dot - h3 - 3), &ok);
    if (!ok)
        return failed(QCoreApplication::translate("TFrmDVX_Datenmodul", "die Menünummer ist keine Zahl"));
    return f;
}

Table::Table(QSqlDatabase db, Kind kind, int deviceType, int menuId)
    : m_db(std::move(db)), m_kind(kind), m_deviceType(deviceType), m_menuId(menuId) {}

// where is appended after the two fixed conditions and may hold one placeholder, bound to value;
// an empty where binds nothing. Table and blob column names come from kind alone. The SELECT's
// column order matches the field order of Row.
QList<Row> Table::select(const QString& where, const QVariant& value) const {
    QSqlQuery q(m_db);
    q.prepare(
        QStringLiteral("SELECT ID, Device_Type, Text, MeasMenu_ID, Info, %1 FROM %2 WHERE Device_Type = ? "
                       "AND MeasMenu_ID = ?%3 ORDER BY rowid")
            .arg(blobField(m_kind), tableName(m_kind), where));
    q.addBindValue(m_deviceType);
    q.addBindValue(m_menuId);
    if (!where.isEmpty())
        q.addBindValue(value);
    check(q);
    QList<Row> rows;
    while (q.next())
        rows << Row{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
                    q.value(3).toInt(),    q.value(4).toInt(), q.value(5).toByteArray()};
    return rows;
}

QList<Row> Table::rows() const {
    return select({}, {});
}

QStringList Table::names() const {
    QStringList names;
    for (const Row& r : rows())
        names << r.text;
    return names;
}

std::optional<Row> Table::find(const QString& text) const {
    const QList<Row> found = select(QStringLiteral(" AND Text = ? COLLATE NOCASE"), text);
    // When several rows share the text, ignoring case, the first in rowid order is returned.
    return found.isEmpty() ? std::nullopt : std::optional<Row>(found.first());
}

std::optional<Row> Table::findId(const QString& id) const {
    const QList<Row> found = select(QStringLiteral(" AND ID = ?"), id);
    return found.isEmpty() ? std::nullopt : std::optional<Row>(found.first());
}

// The row always gets Info 1; loadSystemFiles then overwrites Info with the file's version.
QString Table::add(const QByteArray& blob, const QString& name) {
    const QString id = TFrmDVX_Datenmodul::newGuid();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
                  "INSERT INTO %1 (ID, Device_Type, Text, MeasMenu_ID, Info, %2) VALUES (?, ?, ?, ?, 1, ?)")
                  .arg(tableName(m_kind), blobField(m_kind)));
    q.addBindValue(id);
    q.addBindValue(m_deviceType);
    q.addBindValue(name);
    q.addBindValue(m_menuId);
    q.addBindValue(blob);
    check(q);
    return id;
}

bool Table::replace(const QString& id, const QByteArray& blob) {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(tableName(m_kind), blobField(m_kind)));
    q.addBindValue(blob);
    q.addBindValue(id);
    check(q);
    // False when no row has this ID, even though the statement itself succeeded; remove reports
    // the same way.
    return q.numRowsAffected() > 0;
}

bool Table::remove(const QString& id) {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(tableName(m_kind)));
    q.addBindValue(id);
    check(q);
    return q.numRowsAffected() > 0;
}

LoadResult loadSystemFiles(QSqlDatabase db, Kind kind, const QString& folder) {
    LoadResult result;
    const QDir dir(folder);
    // Sorted by name. A later file sees the rows added earlier in the same transaction, so of two
    // files for the same template the higher version ends up stored, and on equal versions the
    // first one stays.
    const QStringList files =
        dir.entryList({QStringLiteral("*.") + extension(kind)}, QDir::Files, QDir::Name);
    // Without matching files, no transaction is opened and the result is all zeros.
    if (files.isEmpty())
        return result;
    if (!db.transaction())
        throw DatabaseError(db.lastError().text().trimmed());
    try {
        for (const QString& file : files) {
            QString why;
            const std::optional<FileName> name = FileName::parse(file, &why);
            // Unparsable names and unreadable files are collected with their reason and never
            // abort the load; only database errors do.
            if (!name) {
                result.skipped << why;
                continue;
            }
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) {
                result.skipped << QStringLiteral("%1: %2").arg(file, f.errorString());
                continue;
            }
            const QByteArray blob = f.readAll();
            // The Table uses the same connection and so runs inside this transaction.
            Table table(db, kind, name->deviceType, name->menuId);
            if (const std::optional<Row> row = table.find(name->name)) {
                // Equal or newer rows stay untouched and are counted nowhere: neither as added,
                // replaced nor skipped.
                if (row->info >= name->version)
                    continue;
                QSqlQuery q(db);
                // Text is rewritten too, because find matched without case: a row "sys_a" becomes
                // "SYS_A".
                q.prepare(
                    QStringLiteral("UPDATE %1 SET Text = ?, Device_Type = ?, Info = ?, %2 = ? WHERE ID = ?")
                        .arg(tableName(kind), blobField(kind)));
                q.addBindValue(name->name);
                q.addBindValue(name->deviceType);
                q.addBindValue(name->version);
                q.addBindValue(blob);
                q.addBindValue(row->id);
                check(q);
                ++result.replaced;
            } else {
                // Needs two statements because add always writes Info 1; the second sets Info to
                // the file's version, for example 3 for "12#SYS_A##3###5.FRM".
                const QString id = table.add(blob, name->name);
                QSqlQuery q(db);
                q.prepare(QStringLiteral("UPDATE %1 SET Info = ? WHERE ID = ?").arg(tableName(kind)));
                q.addBindValue(name->version);
                q.addBindValue(id);
                check(q);
                ++result.added;
            }
        }
        if (!db.commit())
            throw DatabaseError(db.lastError().text().trimmed());
    } catch (...) {
        db.rollback();
        throw;
    }
    return result;
}

QString standardReportKey(int deviceType, int menuId) {
    // Type 12 and menu 5 give "12_5".
    return QStringLiteral("%1_%2").arg(deviceType).arg(menuId);
}

} // namespace DvxTemplates

// Drops this object's references. Tables already handed to a ReportData keep the measurement alive
// through their aliasing pointers until those are released.
void DvxReportDatasets::ClearMeasDatasets() {
    m_datasets.clear();
    m_meas.reset();
}

void DvxReportDatasets::LoadMessTableDVX(TVKX_DVX_MEAS_Import& reader, const QByteArray& file,
                                         std::shared_ptr<MemTable> messungen) {
    // Cleared first, so a throw from LoadFromBytes leaves no stale datasets; the members are set
    // only after all datasets are built.
    ClearMeasDatasets();
    reader.LoadFromBytes(file, false);
    // The shared pointer owns what takeMeas returns; a null result leaves the datasets empty
    // without an error.
    std::shared_ptr<TVKX_DVX_MEAS> meas(reader.takeMeas());
    if (!meas)
        return;
    QList<Dataset> sets;
    // Aliasing constructor: each channel, result, event and text table shares ownership of the
    // whole measurement, so a table handed out keeps its measurement alive. The header table is
    // built apart and owns itself.
    const auto shared = [&meas](MemTable* t) { return std::shared_ptr<MemTable>(meas, t); };
    auto header = std::make_shared<MemTable>(QStringLiteral("tbl_DVX_Header"));
    TVKX_DVX_MEAS::SetVTHeader(*header);
    meas->FillVTHeader(*header);
    sets << Dataset{QStringLiteral("frx_tbl_DVX_Header"), QStringLiteral("Header"), header};
    for (MemTable* t : meas->GetVTMeasData())
        sets << Dataset{QStringLiteral("frx_") + t->name(), t->name(), shared(t)};
    int n = 0;
    // Numbered from 0 in the order the measurement lists them: "Resultdata0", "Resultdata1", and
    // so on; event tables likewise.
    for (MemTable* t : meas->GetVTResultData()) {
        sets << Dataset{QStringLiteral("frx_tbl_DVX_ResultData%1").arg(n),
                        QStringLiteral("Resultdata%1").arg(n), shared(t)};
        ++n;
    }
    n = 0;
    for (MemTable* t : meas->GetVTEventData()) {
        sets << Dataset{QStringLiteral("frx_tbl_DVX_EventData%1").arg(n),
                        QStringLiteral("Eventdata%1").arg(n), shared(t)};
        ++n;
    }
    sets << Dataset{QStringLiteral("frx_tbl_DVX_MeasTexte"), QStringLiteral("DVXMeasTexte"),
                    shared(meas->vtDoc())};
    // Without a messungen table, the report data has no "Messungen" dataset.
    if (messungen)
        sets << Dataset{QStringLiteral("frxDB_Messungen"), QStringLiteral("Messungen"), std::move(messungen)};
    m_meas = std::move(meas);
    m_datasets = std::move(sets);
}

// Matches either name without case and returns the first match in list order. The pointer refers
// into m_datasets, so a later load, clear or addSubstitute can invalidate it.
const DvxReportDatasets::Dataset* DvxReportDatasets::find(const QString& userName) const {
    for (const Dataset& d : m_datasets)
        if (d.userName.compare(userName, Qt::CaseInsensitive) == 0 ||
            d.name.compare(userName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

std::shared_ptr<MemTable> DvxReportDatasets::CreateEmptyMeasDataset(const QString& name) {
    QList<FieldDef> fields = TVKX_DVX_MEAS::ChannelDataFields();
    // The first entry of the first phase's VTMeasList supplies the fields, so a substitute has the
    // columns of real channel data. With no measurement, no phases or no channel tables, the fixed
    // channel-data fields are used.
    if (m_meas && !m_meas->Phases.empty() && !m_meas->Phases.front()->VTMeasList.empty())
        fields = m_meas->Phases.front()->VTMeasList.begin()->second->fields();
    auto table = std::make_shared<MemTable>(name);
    table->setFields(fields);
    table->open();
    return table;
}

void DvxReportDatasets::addSubstitute(const QString& name, const QString& userName,
                                      std::shared_ptr<MemTable> table) {
    // Appended without a duplicate check; find then returns whichever dataset of that name comes
    // first.
    m_datasets << Dataset{name, userName, std::move(table)};
}

ReportData DvxReportDatasets::reportData() const {
    ReportData data;
    for (const Dataset& d : m_datasets)
        data.addTable(d.userName, d.table, d.name);
    // Script calls are routed to DvxReportScript::call.
    data.setScriptFunctions(&DvxReportScript::call);
    return data;
}

namespace DvxReportScript {

// Scans every row in order; both sides are compared as report texts, exactly and with case.
QString LookupFieldValue(const ReportData& data, const QString& dataset, const QString& searchField,
                         const QString& searchValue, const QString& resultField) {
    const QString unknown = QStringLiteral("UNBEKANNT");
    const MemTable* t = data.namedTable(dataset);
    if (!t)
        return unknown;
    const int search = t->fieldIndex(searchField), result = t->fieldIndex(resultField);
    if (search < 0 || result < 0)
        return unknown;
    for (int r = 0; r < t->recordCount(); ++r)
        if (reportText(t->valueAt(r, search)) == searchValue)
            return reportText(t->valueAt(r, result));
    return unknown;
}

std::optional<QVariant> call(const ReportData& data, const QString& name, const QList<QVariant>& args) {
    // Other names and calls with fewer than four arguments yield nullopt, meaning not handled
    // here; arguments beyond the fourth are ignored.
    if (name.compare(QLatin1String("LookupFieldValue"), Qt::CaseInsensitive) != 0 || args.size() < 4)
        return std::nullopt;
    return LookupFieldValue(data, reportText(args[0]), reportText(args[1]), reportText(args[2]),
                            reportText(args[3]));
}

} // namespace DvxReportScript

QList<QPointF> dvxChannelPoints(const MemTable& table, const QString& field) {
    QList<QPointF> points;
    // A table lacking Timestamp or field yields no points.
    const int x = table.fieldIndex(u"Timestamp"), y = table.fieldIndex(field);
    if (x < 0 || y < 0)
        return points;
    for (int r = 0; r < table.recordCount(); ++r) {
        // Rows with a null timestamp or value are left out, not plotted.
        if (table.isNullAt(r, x) || table.isNullAt(r, y))
            continue;
        points << QPointF(double(table.dateTimeAt(r, x).toMSecsSinceEpoch()), table.floatAt(r, y));
    }
    return points;
}
