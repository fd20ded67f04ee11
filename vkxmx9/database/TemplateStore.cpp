/*
 * Reads and writes report and chart templates in table Reports through the data module's
 * connection. Templates are JSON documents stamped with a format name, version and type;
 * TemplateDocument::fromBlob also accepts older templates by converting them, and ChartTemplate
 * maps a chart document to series specs and back. TemplateStore selects rows by a Type derived
 * from the device key, finds a name among them in C++, then reaches the row by SQLite's rowid or,
 * on MySQL, by Type and Text. TemplateRules decide what menus offer, and SystemTemplates imports
 * shipped template files inside transactions.
 */
#include "TemplateStore.h"

#include "AtomicFile.h"
#include "AppFolders.h"
#include "DatabaseError.h"
#include "IniFile.h"
#include "OlderTemplates.h"
#include "SchemaSql.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDir>
#include "RegularFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Written into every document under key "format"; fromBlob treats a JSON blob without exactly this
// value as foreign.
const QString FormatName = QStringLiteral("MX9-Template");
// Charts share table Reports with reports and are kept apart by this suffix on the Type column,
// e.g. device key "K" gives "K_CHART".
const QString ChartSuffix = QStringLiteral("_CHART");

QString typeName(TemplateDocument::Type t) {
    return t == TemplateDocument::Type::Chart ? QStringLiteral("chart") : QStringLiteral("report");
}

// The server gave up a transaction to let another one through (two installations putting the system templates
// in place at the same moment); running it again sees what the other wrote.
struct DeadlockOnServer : DatabaseError {
    using DatabaseError::DatabaseError;
};

[[noreturn]] void fail(const QSqlQuery& q) {
    const QString text = QStringLiteral("Reports: ") + q.lastError().text().trimmed();
    // Native code 1213 is MySQL's deadlock error; it gets its own type so import() can run the
    // whole transaction again instead of giving up.
    if (q.lastError().nativeErrorCode() == QLatin1String("1213"))
        throw DeadlockOnServer(text);
    throw DatabaseError(text);
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        fail(q);
}

} // namespace

// --- document format -------------------------------------------------------------------------------------

TemplateDocument TemplateDocument::fromBlob(const QByteArray& blob) {
    // An empty blob returns the default document at once; any other blob counts as Foreign until a
    // known format is recognised.
    TemplateDocument doc;
    if (blob.isEmpty())
        return doc;
    doc.kind = Kind::Foreign;
    // An older template that converts becomes an Own document at the current version, stamped with
    // format, version and type as toBlob would, and flagged converted with the list of what was
    // not carried over; a failed conversion leaves it Foreign.
    if (OlderTemplates::isOlderTemplate(blob)) {
        std::optional<OlderTemplates::Converted> c = OlderTemplates::convert(blob);
        if (!c)
            return doc;
        doc.kind = Kind::Own;
        doc.type = c->chart ? Type::Chart : Type::Report;
        doc.version = CurrentVersion;
        doc.body = c->body;
        doc.body.insert(QStringLiteral("format"), FormatName);
        doc.body.insert(QStringLiteral("version"), CurrentVersion);
        doc.body.insert(QStringLiteral("type"), typeName(doc.type));
        doc.converted = true;
        doc.notCarried = c->notCarried;
        return doc;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(blob, &error);
    // Text that is not a JSON object is Foreign too, not an error.
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return doc;
    const QJsonObject o = json.object();
    const int version = o.value(QStringLiteral("version")).toInt(0);
    const QString type = o.value(QStringLiteral("type")).toString();
    // Only the matching format, a version from 1 to CurrentVersion and type "report" or "chart"
    // make the document Own; a missing version reads as 0 and fails, and a version newer than this
    // program is Foreign.
    if (o.value(QStringLiteral("format")).toString() != FormatName || version < 1 ||
        version > CurrentVersion || (type != typeName(Type::Report) && type != typeName(Type::Chart)))
        return doc;
    doc.kind = Kind::Own;
    doc.type = type == typeName(Type::Chart) ? Type::Chart : Type::Report;
    doc.version = version;
    doc.body = o;
    return doc;
}

QByteArray TemplateDocument::toBlob(Type type, const QJsonObject& content) {
    // The stamp keys are inserted last, so any format, version or type already in content is
    // overwritten.
    QJsonObject o = content;
    o.insert(QStringLiteral("format"), FormatName);
    o.insert(QStringLiteral("version"), CurrentVersion);
    o.insert(QStringLiteral("type"), typeName(type));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void ChartTemplate::translateSystemTexts() {
    // Only title, value axis title and series titles go through translation; the time axis title
    // stays as stored.
    title = SystemTemplates::shownText(title);
    valueAxisTitle = SystemTemplates::shownText(valueAxisTitle);
    for (ChartSeriesSpec& s : series)
        s.title = SystemTemplates::shownText(s.title);
}

std::optional<ChartTemplate> ChartTemplate::fromBlob(const QByteArray& blob) {
    const TemplateDocument doc = TemplateDocument::fromBlob(blob);
    if (!doc.isOwn() || doc.type != TemplateDocument::Type::Chart)
        return std::nullopt;
    ChartTemplate t;
    t.title = doc.body.value(QStringLiteral("title")).toString();
    t.valueAxisTitle = doc.body.value(QStringLiteral("valueAxisTitle")).toString();
    t.timeAxisTitle = doc.body.value(QStringLiteral("timeAxisTitle")).toString();
    t.notCarried = doc.notCarried;
    // Each series entry is read leniently: missing keys take defaults, and the field defaults to
    // "AD0".
    for (const QJsonValue& v : doc.body.value(QStringLiteral("series")).toArray()) {
        const QJsonObject s = v.toObject();
        ChartSeriesSpec spec;
        spec.table = s.value(QStringLiteral("table")).toInt(0);
        // Tables outside 0 to 4 drop just that series, e.g. table 7 is skipped while the rest of
        // the template loads.
        if (spec.table < 0 || spec.table > 4)
            continue;
        spec.dataset = s.value(QStringLiteral("dataset")).toString();
        spec.field = s.value(QStringLiteral("field")).toString(QStringLiteral("AD0"));
        spec.title = s.value(QStringLiteral("title")).toString();
        spec.color = s.value(QStringLiteral("color")).toString();
        const QString kind = s.value(QStringLiteral("kind")).toString();
        // Any kind other than "point" or "area" leaves the spec's default kind.
        if (kind == u"point" || kind == u"area")
            spec.kind = kind;
        t.series << spec;
    }
    return t;
}

QByteArray ChartTemplate::toBlob() const {
    QJsonArray list;
    for (const ChartSeriesSpec& s : series) {
        QJsonObject o{{QStringLiteral("table"), s.table}, {QStringLiteral("field"), s.field}};
        // Empty dataset, title and colour and the kind "line" are not written; table and field
        // always are.
        if (!s.dataset.isEmpty())
            o.insert(QStringLiteral("dataset"), s.dataset);
        if (!s.title.isEmpty())
            o.insert(QStringLiteral("title"), s.title);
        if (!s.color.isEmpty())
            o.insert(QStringLiteral("color"), s.color);
        if (s.kind != u"line")
            o.insert(QStringLiteral("kind"), s.kind);
        list << o;
    }
    // The chart title is written even when empty; the axis titles only when set.
    QJsonObject o{{QStringLiteral("title"), title}, {QStringLiteral("series"), list}};
    if (!valueAxisTitle.isEmpty())
        o.insert(QStringLiteral("valueAxisTitle"), valueAxisTitle);
    if (!timeAxisTitle.isEmpty())
        o.insert(QStringLiteral("timeAxisTitle"), timeAxisTitle);
    return TemplateDocument::toBlob(TemplateDocument::Type::Chart, o);
}

ChartTemplate ChartTemplate::designTime() {
    ChartTemplate t;
    // One series per table 0 to 4, titled "Messdaten0" to "Messdaten4", each with the spec's
    // default field and kind.
    for (int i = 0; i < 5; ++i) {
        ChartSeriesSpec s;
        s.table = i;
        s.title = QStringLiteral("Messdaten%1").arg(i);
        t.series << s;
    }
    return t;
}

// --- store -----------------------------------------------------------------------------------------------

TemplateStore::TemplateStore(TfrmDatenModul& dataModule, QString deviceKey, Kind kind)
    : m_dm(dataModule), m_key(std::move(deviceKey)), m_kind(kind) {}

QString TemplateStore::type() const {
    return m_kind == Kind::Chart ? m_key + ChartSuffix : m_key;
}

bool TemplateStore::isMySql() const {
    return m_dm.providerName() == SchemaSql::ProviderMySQL;
}

// With withBlob false the Report column is selected as NULL, so listing names does not transfer
// template blobs.
QList<TemplateStore::Stored> TemplateStore::rows(bool withBlob) const {
    QSqlQuery q(m_dm.UniConnection1());
    // SQLite rows are later addressed by rowid; on MySQL the handle is NULL and rows are addressed
    // by Type and Text instead (see whereHandle).
    const QString handle = isMySql() ? QStringLiteral("NULL") : QStringLiteral("rowid");
    const QString blob = withBlob ? QStringLiteral("Report") : QStringLiteral("NULL");
    // Type matches without case; only SQLite orders by rowid, so on MySQL the order of names is
    // whatever the server returns.
    q.prepare(QStringLiteral("SELECT %1, Type, Text, Info, %2 FROM Reports WHERE UPPER(Type) = UPPER(?)%3")
                  .arg(handle, blob, isMySql() ? QString() : QStringLiteral(" ORDER BY rowid")));
    q.addBindValue(type());
    exec(q);
    QList<Stored> list;
    while (q.next()) {
        Stored s;
        s.handle = q.value(0);
        s.type = q.value(1).toString();
        s.row.text = q.value(2).toString();
        s.row.info = q.value(3).toString();
        s.row.report = q.value(4).toByteArray();
        list << s;
    }
    return list;
}

std::optional<TemplateStore::Stored> TemplateStore::stored(const QString& name) const {
    // Names compare exactly, with case, and the first matching row wins; the blob is fetched
    // afterwards for that row alone.
    for (const Stored& s : rows(false))
        if (s.row.text == name) {
            // Read the blob of this row only.
            QSqlQuery q(m_dm.UniConnection1());
            q.prepare(QStringLiteral("SELECT Report FROM Reports WHERE ") + whereHandle());
            bindHandle(q, s);
            exec(q);
            Stored found = s;
            // Should the row be gone by then, found keeps the null report from the listing.
            if (q.next())
                found.row.report = q.value(0).toByteArray();
            return found;
        }
    return std::nullopt;
}

QString TemplateStore::whereHandle() const {
    // On MySQL the row's stored Type and Text identify it, bound by bindHandle in this same order;
    // the stored Type is used rather than type() because the lookup matched it without case.
    return isMySql() ? QStringLiteral("Type = ? AND Text = ?") : QStringLiteral("rowid = ?");
}

void TemplateStore::bindHandle(QSqlQuery& q, const Stored& s) const {
    if (isMySql()) {
        q.addBindValue(s.type);
        q.addBindValue(s.row.text);
    } else {
        q.addBindValue(s.handle);
    }
}

QStringList TemplateStore::names() const {
    QStringList list;
    for (const Stored& s : rows(false))
        list << s.row.text;
    return list;
}

std::optional<TemplateStore::Row> TemplateStore::find(const QString& name) const {
    const std::optional<Stored> s = stored(name);
    if (!s)
        return std::nullopt;
    return s->row;
}

TemplateStore::NameCheck TemplateStore::checkNewName(const QString& name) const {
    if (name.isEmpty())
        return NameCheck::Empty;
    // Only what the program would lock as a system template is reserved: a report whose first three
    // characters are "SYS" as written, a chart beginning with "SYS" in any case (the chart window does not
    // edit those).
    if (m_kind == Kind::Chart ? !TemplateRules::chartEditable(name) : TemplateRules::isSystemName(name))
        return NameCheck::Reserved;
    // Names already stored count as taken in any case, e.g. "Daily" blocks "DAILY".
    for (const QString& n : names())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return NameCheck::Exists;
    return NameCheck::Ok;
}

void TemplateStore::add(const QString& name, const QByteArray& report, const QString& info) {
    QSqlQuery q(m_dm.UniConnection1());
    q.prepare(QStringLiteral("INSERT INTO Reports (Type, Text, Info, Report) VALUES (?, ?, ?, ?)"));
    q.addBindValue(type());
    q.addBindValue(name);
    // An empty info and a null report are stored as SQL NULL; an empty but non-null report is
    // stored as an empty blob.
    q.addBindValue(info.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(info));
    q.addBindValue(report.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(report));
    exec(q);
}

bool TemplateStore::copy(const QString& sourceName, const QString& newName) {
    const std::optional<Stored> s = stored(sourceName);
    if (!s)
        return false;
    QSqlQuery q(m_dm.UniConnection1());
    q.prepare(QStringLiteral("INSERT INTO Reports (Type, Text, Info, Report) VALUES (?, ?, ?, ?)"));
    // The copy keeps the source's Type as stored and its Info and blob, NULL where the source had
    // NULL.
    q.addBindValue(s->type);
    q.addBindValue(newName);
    q.addBindValue(s->row.info.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s->row.info));
    q.addBindValue(s->row.report.isNull() ? QVariant(QMetaType(QMetaType::QByteArray))
                                          : QVariant(s->row.report));
    exec(q);
    return true;
}

void TemplateStore::setReport(const QString& name, const QByteArray& report) {
    const std::optional<Stored> s = stored(name);
    // A missing template throws with its name after "Reports: ", while remove and copy return
    // false instead.
    if (!s)
        throw DatabaseError(QStringLiteral("Reports: ") + name);
    QSqlQuery q(m_dm.UniConnection1());
    q.prepare(QStringLiteral("UPDATE Reports SET Report = ? WHERE ") + whereHandle());
    q.addBindValue(report);
    bindHandle(q, *s);
    exec(q);
}

bool TemplateStore::remove(const QString& name) {
    const std::optional<Stored> s = stored(name);
    if (!s)
        return false;
    QSqlQuery q(m_dm.UniConnection1());
    q.prepare(QStringLiteral("DELETE FROM Reports WHERE ") + whereHandle());
    bindHandle(q, *s);
    exec(q);
    return true;
}

bool TemplateStore::exportTo(const QString& name, const QString& fileName, QString* error) const {
    const std::optional<Stored> s = stored(name);
    if (!s) {
        if (error)
            *error = name;
        return false;
    }
    return AtomicFile::write(fileName, s->row.report, error);
}

bool TemplateStore::importFrom(const QString& fileName, const QString& name, QString* error) {
    // Templates with their pictures stay far below this; a device or pipe named by the user is refused.
    constexpr qint64 MaxTemplateFile = qint64(64) << 20;
    const std::optional<QByteArray> bytes = RegularFile::read(fileName, MaxTemplateFile, error);
    if (!bytes)
        return false;
    // The bytes are stored as read, with no check that they form a template.
    add(name, *bytes);
    return true;
}

// --- rules -----------------------------------------------------------------------------------------------

namespace TemplateRules {

bool isSystemName(const QString& name) {
    // Case-sensitive: "SYSreport" is a system name, "sysreport" is not.
    return name.startsWith(QLatin1String("SYS"));
}

bool offersEdit(const QString& name, bool reportEditor) {
    // Names shorter than three characters are never offered for editing; system names only when
    // running as report editor, e.g. "SYS1" with reportEditor true.
    return name.size() > 2 && (!isSystemName(name) || reportEditor);
}

bool chartDeletable(const QString& name) {
    // Only the exact prefix "SYS_" protects a chart from deletion, while chartEditable refuses a
    // "sys" prefix in any case, so "sysA" cannot be edited but can be deleted.
    return !name.startsWith(QLatin1String("SYS_"));
}

bool chartEditable(const QString& name) {
    return !name.left(3).toUpper().startsWith(QLatin1String("SYS"));
}

QString defaultPrintKey(const QString& deviceKey, int menuNumber) {
    return deviceKey + u'_' + QString::number(menuNumber);
}

QString defaultReportName(const QString& iniFileName, const QString& deviceKey, int menuNumber) {
    const IniFile ini(iniFileName);
    const QString section = QStringLiteral("DefaultPrint");
    // Lookup order in section DefaultPrint: the menu's own key such as "K_3", then the device
    // key's entry, then "NOREPORT".
    const QString family = ini.readString(section, deviceKey, QStringLiteral("NOREPORT"));
    return ini.readString(section, defaultPrintKey(deviceKey, menuNumber), family);
}

QString defaultChartKey(const QString& type, int menuNumber) {
    // No separator, unlike defaultPrintKey: type "K_CHART" and menu 2 give "K_CHART2".
    return type + QString::number(menuNumber);
}

bool runsAsReportEditor() {
    // value(1) is empty without a first argument; the comparison is case-sensitive.
    return QCoreApplication::arguments().value(1) == QLatin1String("REPORTEDITOR");
}

} // namespace TemplateRules

QStringList exportSpecifications(const QString& folder, const QString& deviceKey) {
    // E.g. key "K" finds "Daily.exp-k" (suffix compared without case) and lists "Daily"; a file
    // named only the suffix is skipped, and the order is the directory's.
    const QString suffix = QStringLiteral(".EXP-") + deviceKey;
    QStringList names;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& f : files)
        if (f.endsWith(suffix, Qt::CaseInsensitive) && f.size() > suffix.size())
            names << f.left(f.size() - suffix.size());
    return names;
}

TemplateMenuEntries TemplateMenuEntries::build(const QStringList& reports, const QStringList& charts,
                                               const QString& exportFolder, const QString& deviceKey,
                                               bool reportEditor) {
    TemplateMenuEntries e;
    // Every report goes into each list except edit, which offersEdit filters; charts and export
    // specifications are taken whole.
    for (const QString& name : reports) {
        e.exportTo << name;
        e.copy << name;
        e.print << name;
        if (TemplateRules::offersEdit(name, reportEditor))
            e.edit << name;
        e.setDefault << name;
        e.remove << name;
    }
    e.charts = charts;
    e.exportSpecs = exportSpecifications(exportFolder, deviceKey);
    return e;
}

// --- system templates ------------------------------------------------------------------------------------

namespace SystemTemplates {

QString shownText(const QString& text) {
    // Bracketed parts, e.g. "[Date]", are ignored when deciding whether the text holds words.
    static const QRegularExpression expressions(QStringLiteral(R"(\[[^\]]*\])"));
    QString words = text;
    words.remove(expressions);
    bool anyLetter = false;
    for (const QChar c : words)
        anyLetter = anyLetter || c.isLetter();
    // Text without a letter outside brackets, e.g. "[Page] / [Pages]", is returned untranslated.
    if (!anyLetter)
        return text;
    // The full original text, brackets included, is the translation key in context
    // "SystemTemplates".
    return QCoreApplication::translate("SystemTemplates", text.toUtf8().constData());
}

// Expected form TYPE#TEXT##INFO.ext, e.g. "K#Daily##3.FRIM": first '#' at 1, "##" at 7, first '.'
// at 10, giving type "K", text "DAILY" and info 3.
FileName FileName::parse(const QString& fileName) {
    FileName f;
    const int hash = fileName.indexOf(u'#');
    const int twoHashes = fileName.indexOf(QLatin1String("##"));
    const int dot = fileName.indexOf(u'.');
    f.type = fileName.left(hash < 0 ? 0 : hash);
    if (hash >= 0 && twoHashes >= hash)
        f.text = fileName.mid(hash + 1, twoHashes - hash - 1).toUpper();
    const int start = twoHashes < 0 ? 0 : twoHashes + 2;
    // The number runs from after "##" to the first dot in the whole name, so a dot earlier in type
    // or text leaves it empty and parsing fails.
    const QString number = dot < start ? QString() : fileName.mid(start, dot - start);
    bool ok = false;
    f.info = number.toInt(&ok);
    // A missing '#' or "##" or a number that is no integer throws with class name EConvertError,
    // which ends the import of that whole kind.
    if (twoHashes < 0 || hash < 0 || !ok)
        throw DatabaseError(QCoreApplication::translate("TemplateStore", "'%1' ist kein gültiger Integerwert").arg(number),
                            QStringLiteral("EConvertError"));
    return f;
}

namespace {

// Writes each file of one kind within the caller's transaction; any throw leaves the earlier
// writes for the caller to roll back.
void importKind(TfrmDatenModul& dm, const QStringList& files, const QString& folder) {
    QSqlDatabase db = dm.UniConnection1();
    const bool mysql = dm.providerName() == SchemaSql::ProviderMySQL;
    for (const QString& file : files) {
        const FileName name = FileName::parse(file);
        QFile in(folder + u'/' + file);
        if (!in.open(QIODevice::ReadOnly))
            throw DatabaseError(in.fileName() + QStringLiteral(": ") + in.errorString());
        const QByteArray bytes = in.readAll();

        // Look-up without case on both Type and Text, in C++ so that both servers compare alike.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT %1, Type, Text, Info FROM Reports WHERE UPPER(Type) = UPPER(?)")
                      .arg(mysql ? QStringLiteral("NULL") : QStringLiteral("rowid")));
        q.addBindValue(name.type);
        exec(q);
        std::optional<QVariantList> found;
        // name.text is already upper case, so this finds the stored text in any case; the first
        // match is used.
        while (q.next())
            if (q.value(2).toString().toUpper() == name.text) {
                found = QVariantList{q.value(0), q.value(1), q.value(2), q.value(3)};
                break;
            }
        QSqlQuery w(db);
        if (!found) {
            // Another installation on the same server may be putting the same template in place right now:
            // what it wrote first stays, without an error.
            w.prepare(QStringLiteral("INSERT INTO Reports (Type, Text, Info, Report) VALUES (?, ?, ?, ?)") +
                      (mysql ? QStringLiteral(" ON DUPLICATE KEY UPDATE Type = Type") : QString()));
        } else {
            bool ok = false;
            // Info holds the template's number as text; a non-number counts as 0, so any file
            // number above 0 replaces it.
            int storedInfo = found->at(3).toString().trimmed().toInt(&ok);
            if (!ok)
                storedInfo = 0;
            // Only a newer number replaces a stored template, e.g. with stored "3", file ##4 is
            // written and file ##3 skipped.
            if (storedInfo >= name.info)
                continue;
            // The update also rewrites Type and Text with the file's, so the stored text becomes
            // upper case.
            w.prepare(QStringLiteral("UPDATE Reports SET Type = ?, Text = ?, Info = ?, Report = ? WHERE ") +
                      (mysql ? QStringLiteral("Type = ? AND Text = ?") : QStringLiteral("rowid = ?")));
        }
        w.addBindValue(name.type);
        w.addBindValue(name.text);
        w.addBindValue(QString::number(name.info));
        w.addBindValue(bytes);
        if (found) {
            if (mysql) {
                w.addBindValue(found->at(1));
                w.addBindValue(found->at(2));
            } else {
                w.addBindValue(found->at(0));
            }
        }
        exec(w);
    }
}

} // namespace

// Imports *.FRIM files, then *.FCIM files, each kind in name order in a transaction of its own,
// and returns how many kinds failed, 0 to 2.
int import(TfrmDatenModul& dm, const QString& folder) {
    int failed = 0;
    for (const char* pattern : {"*.FRIM", "*.FCIM"}) {
        const QStringList files = QDir(folder).entryList(
            {QLatin1String(pattern)}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (files.isEmpty())
            continue;
        QSqlDatabase db = dm.UniConnection1();
        // A deadlock rolls back and runs the whole kind again, five attempts in all; every other
        // failure, a failed start or commit included, shows a message, counts once and moves on to
        // the next kind.
        for (int attempt = 1;; ++attempt) {
            if (!db.transaction()) {
                dm.showMessage(TfrmDatenModul::writeFailedMessage(QStringLiteral("Reports"),
                                                                  QStringLiteral("DatabaseError"),
                                                                  db.lastError().text().trimmed()));
                ++failed;
                break;
            }
            try {
                importKind(dm, files, folder);
                if (!db.commit())
                    throw DatabaseError(db.lastError().text().trimmed());
                break;
            } catch (const DeadlockOnServer& e) {
                db.rollback();
                if (attempt < 5)
                    continue;
                dm.showMessage(
                    TfrmDatenModul::writeFailedMessage(QStringLiteral("Reports"), e.className(), e.message()));
                ++failed;
                break;
            } catch (const DatabaseError& e) {
                db.rollback();
                dm.showMessage(
                    TfrmDatenModul::writeFailedMessage(QStringLiteral("Reports"), e.className(), e.message()));
                ++failed;
                break;
            }
        }
    }
    return failed;
}

void CheckNewSystemReports(TfrmDatenModul& dm, bool force) {
    // Runs only when forced or when the first program argument is "IUD" in any case; the failure
    // count is not used here.
    if (!force && QCoreApplication::arguments().value(1).toUpper() != QLatin1String("IUD"))
        return;
    import(dm, AppFolders::programFile(QStringLiteral("SysReports")));
}

} // namespace SystemTemplates
