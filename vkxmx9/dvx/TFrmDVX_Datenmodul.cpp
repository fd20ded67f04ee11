/*
 * Holds the DVX SQLite database and the device link for the DVX page. Opening goes SetDatabaseFile
 * or OpenDBConnection, then OpenDatabaseFile: a missing or empty file is created with its schema,
 * the connection is opened under a name unique to this object, damage is checked, UpdateSchema
 * runs pending steps, every table is probed and RefreshMeasList loads the measurement list into
 * m_uqMeas. The shared state is m_connectionName, m_databaseName, m_damaged and
 * m_currentDeviceType, which picks the grid file, the caption row and the list filter. The device,
 * menu and result writers each have an overload taking a database, so they can also write through
 * another connection.
 */
#include "TFrmDVX_Datenmodul.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "DatabaseHealth.h"
#include "DvxSharedRoutines.h"
#include "FieldCaptions.h"
#include "IniFile.h"
#include "MemTable.h"
#include "RecordCopy.h"
#include "SchemaSql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QUrl>

#include <array>
#include <cstring>

namespace {

// Section and key in SET.INI that hold the DVX database path.
const QString SectionDatabase = QStringLiteral("DATABASE_V3");
const QString KeyDatabase = QStringLiteral("DATABASE_LOCAL_DVX");

// Driver text trimmed, because it can end in whitespace.
QString sqlError(const QSqlError& e) {
    return e.text().trimmed();
}

// Any failure throws DatabaseError with the driver text, CR LF and the first 120 characters of the
// statement.
void exec(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        throw DatabaseError(sqlError(q.lastError()) + QStringLiteral("\r\nSQL: ") + sql.left(120));
}

// Callers append " WHERE …" to this text, so it must stay free of its own WHERE, GROUP BY or ORDER
// BY.
const QString MeasListSql = QStringLiteral(
    "SELECT Meas.ID, Meas.Start_Time, Meas.Start_Date, Meas.End_Time, Meas.End_Date, Meas.Soft_version, "
    "Meas.Menu_ID, Meas.Device_ID, Meas.Name, Meas.ExtraInfo, Meas.Street, Meas.HouseNo, Meas.Country, "
    "Meas.Inspector, Meas.Device_Typ, Meas.Serial, Meas.Postcode, Meas.District, Meas.DeviceMenu, "
    "Devices.Name AS DeviceName, Meas.City FROM Meas LEFT JOIN Devices ON Meas.Device_ID = Devices.ID "
    "LEFT JOIN Device_Menu ON Meas.Menu_ID = Device_Menu.ID");

// The list's columns by their names in the list (lower case: the database names them as the table declares
// them), with the expression that gives each (read from the list's own statement).
const QHash<QString, QString>& measListColumns() {
    // Parses the select list between "SELECT " (7 characters) and " FROM ": "Devices.Name AS
    // DeviceName" gives "devicename" → "Devices.Name", and "Meas.Name" gives "name" → "Meas.Name".
    // This depends on no expression holding a comma and on " AS " appearing only before an alias.
    static const QHash<QString, QString> columns = [] {
        QHash<QString, QString> map;
        const qsizetype from = MeasListSql.indexOf(QStringLiteral(" FROM "));
        for (const QString& item : MeasListSql.mid(7, from - 7).split(u',')) {
            const QStringList parts = item.trimmed().split(QStringLiteral(" AS "));
            const QString expression = parts.first();
            map.insert((parts.size() > 1 ? parts.last() : expression.section(u'.', 1)).toLower(), expression);
        }
        return map;
    }();
    return columns;
}

// A bound of a date or time range in its stored form; empty (below every value) when it is none.
QString storedBound(const QString& text, bool date) {
    // Accepted dates are "3.3.2025", "03.03.2025" and "2025-03-03", all giving "2025-03-03". Times
    // such as "9:05" give "09:05:00", matching the stored text forms, so plain text comparison
    // orders them correctly.
    const QString t = text.trimmed();
    if (date) {
        for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"})
            if (const QDate d = QDate::fromString(t, QLatin1String(format)); d.isValid())
                return d.toString(QStringLiteral("yyyy-MM-dd"));
        return {};
    }
    for (const char* format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"})
        if (const QTime v = QTime::fromString(t, QLatin1String(format)); v.isValid())
            return v.toString(QStringLiteral("HH:mm:ss"));
    return {};
}

} // namespace

// The connection name is "DVX_" plus this object's address in hexadecimal, so two modules never
// share a connection.
TFrmDVX_Datenmodul::TFrmDVX_Datenmodul(DvxDataUi* ui, QObject* parent)
    : QObject(parent), VKX_Link(new TVKX_DVX_Link(this)), VKX_COM_IR(new TVKX_DVX_COM(this)),
      VKX_COM_BT(new TVKX_DVX_COM(this)), VKX_DVX_Config(new TVKX_DVX_Config_Wrapper(this)), m_ui(ui),
      m_connectionName(QStringLiteral("DVX_%1").arg(quintptr(this), 0, 16)),
      m_uqMeas(std::make_unique<QSqlQueryModel>()) {
    // The link goes first when the module ends (children go in the order they were made), so it closes the
    // connections it was given while they still exist.
    VKX_Link->SetIRCom(VKX_COM_IR);
    VKX_Link->SetBTCom(VKX_COM_BT);
    // Entered as German text without a translation marker, unlike the table below.
    ConfigTexts.insert(QStringLiteral("service_date"), QStringLiteral("Servicedatum"));
    // The options and entries of the users' settings of the parametrisation files: named in the language
    // shown, not by their ids (the English ids in a German program). Each id tells apart its text in the
    // translations.
    struct SettingText {
        const char* german;
        const char* id;
    };
    // QT_TRANSLATE_NOOP3 expands to a {source, comment} pair, so each entry fills german with the
    // German text and id with the disambiguation used by ConfigText.
    static const SettingText settingTexts[] = {
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Alarm", "Alarm"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Anzeige", "Display"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Verborgen", "Hidden"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Grenzwert", "limit"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Helligkeit", "brightness"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Kontrast", "contrast"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Spannung", "voltage"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Besitzer", "owner"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Signalton", "beeper"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Einheit", "unit"),
        QT_TRANSLATE_NOOP3("TFrmDVX_Datenmodul", "Geheimzahl", "secret"),
    };
    // Keyed by id. ConfigText translates the German value when it is asked for.
    for (const SettingText& text : settingTexts)
        ConfigTexts.insert(QLatin1String(text.id), QString::fromUtf8(text.german));
    // The grid layout files are stored per device type in this folder (see GetIniGridPath).
    m_iniGridPath = GetPublicDirPath() + QStringLiteral("/Grids");
    AppFolders::makePrivatePath(m_iniGridPath);
    // Damage reports from the SQLite error watch reach onDamageReported, which checks the file
    // only once per opening.
    DatabaseHealth::watchSqliteErrors();
    connect(&DatabaseHealth::DamageReports::instance(), &DatabaseHealth::DamageReports::reported, this,
            &TFrmDVX_Datenmodul::onDamageReported);
}

void TFrmDVX_Datenmodul::reportDamage(const QString& problem) {
    // Adapter that forwards to m_ui when there is one. Without a UI, messages are dropped and
    // every yes/no question is answered no.
    struct Ui {
        DvxDataUi* ui;
        void showMessage(const QString& text) const {
            if (ui)
                ui->showMessage(text);
        }
        void showDetailedMessage(const QString& text, const QString& details) const {
            if (ui)
                ui->showDetailedMessage(text, details);
        }
        bool askYesNo(const QString& text) const { return ui && ui->askYesNo(text); }
    } ui{m_ui};
    DatabaseHealth::reportDamage(ui, AppFolders::settingsFolder(), m_databaseName, problem);
}

void TFrmDVX_Datenmodul::onDamageReported() {
    // m_damaged is cleared by CloseDBConnection, so each new opening is checked again.
    if (m_damaged || !isOpen())
        return;
    const QString problem = DatabaseHealth::check(connection());
    if (problem.isEmpty())
        return;
    m_damaged = true;
    // Kept open for reading what can be read; SQLite refuses every write on it from now on.
    QSqlQuery(connection()).exec(QStringLiteral("PRAGMA query_only = 1"));
    reportDamage(problem);
}

TFrmDVX_Datenmodul::~TFrmDVX_Datenmodul() {
    CloseDBConnection();
}

void TFrmDVX_Datenmodul::showMessage(const QString& text) const {
    // Without a UI the text goes to the warning log.
    if (m_ui)
        m_ui->showMessage(text);
    else
        qWarning().noquote() << text;
}

// ---- paths and settings ----

QString TFrmDVX_Datenmodul::GetPublicDirPath() const {
    // The folder is created, with private access, on every call.
    const QString path =
        GetKnownFolderPath(KnownFolder::PublicDocuments) + QStringLiteral("/ValmorGmbH/MX9_Version3");
    AppFolders::makePrivatePath(path);
    return path;
}

QString TFrmDVX_Datenmodul::GetIniDir() const {
    return AppFolders::settingsFolder() + u'/';
}

QString TFrmDVX_Datenmodul::GetIniPath() const {
    return GetIniDir() + QStringLiteral("SET.INI");
}

QString TFrmDVX_Datenmodul::GetDatabasePath() const {
    // Without an entry, the path currently set is returned.
    return IniFile(GetIniPath()).readString(SectionDatabase, KeyDatabase, m_databaseName);
}

// Gives 0 when the section or key is missing or the value is not a decimal number. ConnectLink
// takes 0 to mean the first link found.
std::uint64_t TFrmDVX_Datenmodul::GetLinkIDFromIni() const {
    const IniFile ini(GetIniPath());
    if (!ini.sectionExists(QStringLiteral("Link")))
        return 0;
    bool ok = false;
    const qulonglong id =
        ini.readString(QStringLiteral("Link"), QStringLiteral("current"), QStringLiteral("0"))
            .toULongLong(&ok, 10);
    return ok ? id : 0;
}

QString TFrmDVX_Datenmodul::GetIniGridPath() const {
    // Device type 100 gives "<public>/MX9_Version3/Grids/100.grid".
    return m_iniGridPath + u'/' + QString::number(m_currentDeviceType) + QStringLiteral(".grid");
}

QString TFrmDVX_Datenmodul::DvxDatabasePathFor(const QString& mainDatabaseFile) {
    // Only the final extension is replaced, so a name that holds the extension text twice keeps its first.
    const QFileInfo info(mainDatabaseFile);
    // "/data/Main.MX9" gives "/data/Main.DVX". For ".hidden" the dot is at index 0, so the whole
    // name is kept: ".hidden.DVX".
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    return QDir(info.path()).filePath(base + QStringLiteral(".DVX"));
}

QString TFrmDVX_Datenmodul::captionFolder() {
    return AppFolders::programFile(QStringLiteral("DVXCDT"));
}

void TFrmDVX_Datenmodul::SetProgrammlanguage(int SprachNr) {
    // The import object is given the same language number.
    m_language = SprachNr;
    MEAS_Import.SprachNr = SprachNr;
}

// ---- database ----

QSqlDatabase TFrmDVX_Datenmodul::connection() const {
    // Passing false looks the connection up without opening it. An unknown name gives an invalid
    // handle.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TFrmDVX_Datenmodul::isOpen() const {
    // contains is asked first, so an unregistered name gives false without a lookup.
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

void TFrmDVX_Datenmodul::SetDatabaseFile(const QString& path) {
    // Closed first, so the next opening uses the new path.
    CloseDBConnection();
    m_databaseName = path;
}

void TFrmDVX_Datenmodul::createDatabaseFile(const QString& path) {
    // A separate connection name keeps this temporary connection apart from the module's own,
    // which may be registered at the same time.
    const QString name = m_connectionName + QStringLiteral("_create");
    bool ok = false;
    QString error;
    // The file holds measured data with addresses: owner-only access, as the main database has. SQLite keeps
    // the mode of an existing file (and gives its journal the same), so the empty file is made first.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw DatabaseError(path + QStringLiteral(": ") + file.errorString());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // All schema statements run in one transaction, so a failure leaves no partial schema
        // behind.
        if (db.open() && db.transaction()) {
            QStringList sql;
            SchemaSql::GetCreateDVXDatabaseSQL(SchemaSql::ProviderSQLite, sql);
            try {
                QSqlQuery q(db);
                for (const QString& statement : sql)
                    exec(q, statement);
                ok = db.commit();
                if (!ok)
                    error = sqlError(db.lastError());
            } catch (const DatabaseError& e) {
                error = e.message();
            }
            if (!ok)
                db.rollback();
        } else {
            error = sqlError(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        // On any failure the file at path is removed before the error is thrown.
        QFile::remove(path);
        throw DatabaseError(path + QStringLiteral(": ") + error);
    }
}

void TFrmDVX_Datenmodul::CreateDatabase() {
    // The file is rebuilt with the connection closed. The connection is reopened only if it was
    // open before.
    const bool wasOpen = isOpen();
    CloseDBConnection();
    createDatabaseFile(m_databaseName);
    if (wasOpen)
        openConnection();
}

void TFrmDVX_Datenmodul::openConnection() {
    CloseDBConnection();
    openDatabaseFile(m_databaseName, m_connectionName);
}

QSqlDatabase TFrmDVX_Datenmodul::openDatabaseFile(const QString& path, const QString& connectionName) {
    // The caller gets the open handle. On failure the connection name is unregistered again and
    // DatabaseError is thrown.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // mode=rw: a missing file is an error rather than a new empty database.
    db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                       QStringLiteral("?mode=rw"));
    // A second connection waits for the other's write instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString error = sqlError(db.lastError());
        // The handle is dropped before removeDatabase, so no copy of the connection is still in
        // use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(path + QStringLiteral(": ") + error);
    }
    return db;
}

void TFrmDVX_Datenmodul::CloseDBConnection() {
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    // The list lets go of its query while the connection's driver still exists (a cleared list would keep a
    // result of that driver).
    m_uqMeas->setQuery(QSqlQuery());
    // Reset here, so the damage check runs again after the next opening.
    m_damaged = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TFrmDVX_Datenmodul::OpenDBConnection() {
    // Language comes from SET.INI ("Language"/"LangID", default 1) before the database path is
    // read from it.
    SetProgrammlanguage(
        IniFile(GetIniPath()).readInteger(QStringLiteral("Language"), QStringLiteral("LangID"), 1));
    OpenDatabaseFile(GetDatabasePath());
}

void TFrmDVX_Datenmodul::OpenDatabaseFile(const QString& path) {
    CloseDBConnection();
    m_databaseName = path;
    if (m_databaseName.isEmpty())
        throw DatabaseError(tr("Es ist keine DVX-Datenbank angegeben."));
    // A file named in SET.INI that is missing (deleted, on a drive not attached) is made anew with its
    // schema, rather than opened as an empty file that no table could be read from.
    const QFileInfo file(m_databaseName);
    // An empty file counts as missing. SQLite would otherwise open it as a database without
    // tables.
    if (!file.exists() || file.size() == 0) {
        createDatabaseFile(m_databaseName);
        // Called while the connection is still closed, so LoadTableFieldTitles opens and closes
        // one of its own to write the captions.
        LoadTableFieldTitles();
    }
    try {
        openConnection();
        if (DatabaseHealth::checkAtOpen(m_databaseName)) {
            const QString problem = DatabaseHealth::check(connection());
            if (!problem.isEmpty()) {
                // Nothing is written into it (no schema step, no template import); said with the way out.
                CloseDBConnection();
                reportDamage(problem);
                throw DatabaseDamaged(m_databaseName, problem);
            }
        }
        // 2 means at least one update step ran. The connection is then reopened before the tables
        // are probed.
        if (UpdateSchema() == 2)
            openConnection();
        QSqlQuery q(connection());
        // Each table is queried with WHERE 1=0, so a missing table fails here, at opening, and not
        // later in use.
        static const std::array<const char*, 11> tables = {
            "Meas",   "Devices",     "Meas_Data",  "Meas_Result", "Device_Menu", "Resultfields",
            "Design", "DVX_Reports", "DVX_Charts", "Version_MX9", "Meas"};
        for (const char* table : tables)
            exec(q, QStringLiteral("SELECT * FROM [%1] WHERE 1=0").arg(QLatin1String(table)));
        RefreshMeasList();
    } catch (...) {
        CloseDBConnection();
        throw;
    }
}

std::pair<int, int> TFrmDVX_Datenmodul::schemaVersion() const {
    QSqlQuery q(connection());
    exec(q, QStringLiteral("SELECT MajorVersion, MinorVersion FROM Version_MX9"));
    // A version table without a row is taken as version 1.0.
    if (!q.next())
        return {1, 0};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

void TFrmDVX_Datenmodul::runStep(const QStringList& statements, int major, int minor) {
    QSqlDatabase db = connection();
    // SQLite runs DDL inside transactions: a step either completes with its version row or leaves nothing, so
    // a step that failed runs again whole at the next opening.
    if (!db.transaction())
        throw DatabaseError(sqlError(db.lastError()));
    try {
        QSqlQuery q(db);
        for (const QString& sql : statements)
            exec(q, sql);
        // The table keeps a single row: the old one is deleted before the new version is inserted.
        exec(q, QStringLiteral("DELETE FROM Version_MX9"));
        q.prepare(QStringLiteral("INSERT INTO Version_MX9 (MajorVersion, MinorVersion) VALUES (?, ?)"));
        q.addBindValue(major);
        q.addBindValue(minor);
        if (!q.exec())
            throw DatabaseError(sqlError(q.lastError()));
        if (!db.commit())
            throw DatabaseError(sqlError(db.lastError()));
    } catch (const DatabaseError& e) {
        db.rollback();
        // The rollback happens before the error is rethrown with the target version in front, for
        // example "… auf Version 1.2 fehlgeschlagen: …".
        throw DatabaseError(
            tr("Aktualisierung der DVX-Datenbank auf Version %1.%2 fehlgeschlagen: ").arg(major).arg(minor) +
            e.message());
    }
}

int TFrmDVX_Datenmodul::UpdateSchema() {
    // 1 when nothing ran, 2 when at least one step ran.
    int result = 1;
    QSqlDatabase db = connection();
    {
        QSqlQuery q(db);
        // A file without a Meas table throws here, before anything is written into it.
        exec(q, QStringLiteral("SELECT * FROM Meas WHERE 1=0"));
        // Run directly rather than through exec, so a missing version table counts as a case to
        // handle, not as an error.
        if (!q.exec(QStringLiteral("SELECT MajorVersion, MinorVersion FROM Version_MX9"))) {
            // A file from before the version table: it is made and the file taken as version 1.0.
            runStep({SchemaSql::versionTableSql()}, 1, 0);
        }
    }
    using StepStatements = void (*)(const QString&, QStringList&);
    static const std::array<std::pair<int, StepStatements>, 3> steps = {
        {{1, SchemaSql::GetUpdateSQL_DVX_V1_1},
         {2, SchemaSql::GetUpdateSQL_DVX_V1_2},
         {3, SchemaSql::GetUpdateSQL_DVX_V1_3}}};
    // The version is read again before each step, so one call can run several steps in order. At
    // 1.1, the step to 1.1 is skipped and the steps to 1.2 and then 1.3 run. A file above major
    // version 1 gets no step.
    for (const auto& [target, statements] : steps) {
        const auto [major, minor] = schemaVersion();
        if (major <= 1 && minor == target - 1) {
            QStringList sql;
            statements(SchemaSql::ProviderSQLite, sql);
            runStep(sql, 1, target);
            // After each step the captions are loaded again; rows already present are kept.
            LoadTableFieldTitles();
            result = 2;
        }
    }
    return result;
}

// ---- column titles ----

bool TFrmDVX_Datenmodul::LoadTableFieldTitles() {
    const QDir dir(captionFolder());
    const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    bool found = false;
    const bool wasOpen = isOpen();
    if (!wasOpen)
        openConnection();
    try {
        QSqlDatabase db = connection();
        for (const QString& name : files) {
            if (!name.endsWith(QStringLiteral(".CDT"), Qt::CaseInsensitive))
                continue;
            found = true;
            const QString row = name.left(name.size() - 4) + QStringLiteral("_FIELDS");
            if (FieldCaptions::readRow(db, row))
                continue; // captions the user edited stay
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                throw DatabaseError(name + QStringLiteral(": ") + f.errorString());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO Design (ID, Name, Data) VALUES (?, ?, ?)"));
            // The Design row gets a new GUID as its ID.
            q.addBindValue(newGuid());
            q.addBindValue(row);
            // The file's lines are stored with CR LF line ends.
            q.addBindValue(FieldCaptions::withCrLfLines(f.readAll()));
            if (!q.exec())
                throw DatabaseError(sqlError(q.lastError()));
        }
    } catch (...) {
        if (!wasOpen)
            CloseDBConnection();
        throw;
    }
    if (!wasOpen)
        CloseDBConnection();
    return found;
}

QString TFrmDVX_Datenmodul::displayLabelRow(const QString& gridName) const {
    // Device type 100 with an empty grid name gives "100_FIELDS", the row that
    // LoadTableFieldTitles creates from "100.CDT".
    return QString::number(m_currentDeviceType) + gridName + QStringLiteral("_FIELDS");
}

// Field names match captions without regard to case. Keys keep the caller's spelling, and empty
// captions are skipped. Without the row the result is empty.
QHash<QString, QString> TFrmDVX_Datenmodul::DisplayLabels(const QStringList& fields,
                                                          const QString& gridName) const {
    QHash<QString, QString> labels;
    const QString row = displayLabelRow(gridName);
    const auto lines = FieldCaptions::readLines(connection(), row);
    if (!lines)
        return labels;
    for (const auto& [field, caption] : FieldCaptions::shownInLanguage(row, *lines)) {
        if (caption.isEmpty())
            continue;
        for (const QString& f : fields)
            if (f.compare(field, Qt::CaseInsensitive) == 0)
                labels.insert(f, caption);
    }
    return labels;
}

void TFrmDVX_Datenmodul::ApplyDisplaylabels(MemTable& table, const QString& gridName) const {
    // Only fields that have a caption get a label; the rest keep the one they had.
    QStringList fields;
    for (const FieldDef& f : table.fields())
        fields << f.name;
    const QHash<QString, QString> labels = DisplayLabels(fields, gridName);
    for (int i = 0; i < fields.size(); ++i)
        if (labels.contains(fields[i]))
            table.setDisplayLabel(i, labels.value(fields[i]));
}

void TFrmDVX_Datenmodul::ApplyDisplaylabels(QSqlQueryModel& model, const QString& gridName) const {
    const QSqlRecord record = model.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    const QHash<QString, QString> labels = DisplayLabels(fields, gridName);
    // Every column gets a header, its field name when it has no caption.
    for (int i = 0; i < fields.size(); ++i)
        model.setHeaderData(i, Qt::Horizontal, labels.value(fields[i], fields[i]));
}

// ---- devices and the measurement list ----

void TFrmDVX_Datenmodul::AddDevice(const QString& deviceName, const QString& serial, const QString& btMac,
                                   int deviceTyp) {
    AddDevice(connection(), deviceName, serial, btMac, deviceTyp);
}

void TFrmDVX_Datenmodul::AddDevice(const QSqlDatabase& db, const QString& deviceName, const QString& serial,
                                   const QString& btMac, int deviceTyp) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM Devices WHERE Serial = ?"));
    q.addBindValue(serial);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
    if (q.next())
        return;
    q.prepare(
        QStringLiteral("INSERT INTO Devices (ID, Name, Serial, Bt_mac, Device_Typ) VALUES (?, ?, ?, ?, ?)"));
    // A new device gets a new GUID as its ID.
    q.addBindValue(newGuid());
    q.addBindValue(deviceName);
    q.addBindValue(serial);
    q.addBindValue(btMac);
    q.addBindValue(deviceTyp);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
}

void TFrmDVX_Datenmodul::AddOrRenameDeviceMenu(int id, const QString& name) {
    AddOrRenameDeviceMenu(connection(), id, name);
}

void TFrmDVX_Datenmodul::AddOrRenameDeviceMenu(const QSqlDatabase& db, int id, const QString& name) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Name FROM Device_Menu WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
    const bool found = q.next();
    // An empty name never renames an existing menu. A missing menu is inserted even with an empty
    // name.
    if (found && (name.isEmpty() || q.value(0).toString() == name))
        return;
    // The read result is released before q is prepared again for the write.
    q.finish();
    q.prepare(found ? QStringLiteral("UPDATE Device_Menu SET Name = ? WHERE ID = ?")
                    : QStringLiteral("INSERT INTO Device_Menu (Name, ID) VALUES (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(id);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
}

void TFrmDVX_Datenmodul::AddOrRenameMeasResult(int resultId, const QString& name, int menuId) {
    AddOrRenameMeasResult(connection(), resultId, name, menuId);
}

// One row per result number and menu. An existing row keeps its GUID ID and only its name changes.
void TFrmDVX_Datenmodul::AddOrRenameMeasResult(const QSqlDatabase& db, int resultId, const QString& name,
                                               int menuId) {
    QSqlQuery q(db);
    // Result_ID is text in this table and a number in Resultfields: compared as numbers.
    q.prepare(QStringLiteral(
        "SELECT ID, Name FROM Meas_Result WHERE CAST(Result_ID AS INTEGER) = ? AND Menu_ID = ?"));
    q.addBindValue(resultId);
    q.addBindValue(menuId);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
    if (q.next()) {
        if (q.value(1).toString() == name)
            return;
        const QString id = q.value(0).toString();
        q.finish();
        q.prepare(QStringLiteral("UPDATE Meas_Result SET Name = ? WHERE ID = ?"));
        q.addBindValue(name);
        q.addBindValue(id);
    } else {
        q.finish();
        q.prepare(
            QStringLiteral("INSERT INTO Meas_Result (ID, Result_ID, Name, Menu_ID) VALUES (?, ?, ?, ?)"));
        q.addBindValue(newGuid());
        // Stored as text to match the column's type, as the comment above explains.
        q.addBindValue(QString::number(resultId));
        q.addBindValue(name);
        q.addBindValue(menuId);
    }
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
}

// Only types 100 and 110 have a name; any other type gives an empty string.
QString TFrmDVX_Datenmodul::GetDeviceName(int deviceType) {
    switch (deviceType) {
    case 100:
        return QStringLiteral("Lentaro quenda3");
    case 110:
        return QStringLiteral("KLV3");
    default:
        return {};
    }
}

// Switches the device-type filter on and reloads the list when the database is open.
void TFrmDVX_Datenmodul::SetCurrentDeviceType(int value) {
    m_currentDeviceType = value;
    // Only type 100 has a device name here.
    m_currentDeviceName = value == 100 ? QStringLiteral("quenda3") : QString();
    m_filterOn = true;
    if (isOpen())
        RefreshMeasList();
}

// A MemTable named "Messungen" holding the list row of one measurement: no row for an unknown ID.
// Columns whose names end in _Date or _Time become date or time fields, converted by storedDate
// and storedTime; null stays null.
std::shared_ptr<MemTable> TFrmDVX_Datenmodul::measListRow(const QString& measId) const {
    QSqlQuery q(connection());
    q.prepare(MeasListSql + QStringLiteral(" WHERE Meas.ID = ?"));
    q.addBindValue(measId);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
    auto table = std::make_shared<MemTable>(QStringLiteral("Messungen"));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        // Dates and times are stored as texts; the report shows them in its own form.
        table->addField(name, name.endsWith(QLatin1String("_Date"), Qt::CaseInsensitive) ? TFieldType::ftDate
                              : name.endsWith(QLatin1String("_Time"), Qt::CaseInsensitive)
                                  ? TFieldType::ftTime
                                  : TFieldType::ftVariant);
    }
    table->open();
    while (q.next()) {
        MemTable::Row row;
        for (int i = 0; i < rec.count(); ++i) {
            const TFieldType type = table->field(i).type;
            const QVariant v = q.value(i);
            row << (v.isNull()                   ? QVariant()
                    : type == TFieldType::ftDate ? QVariant(storedDate(v))
                    : type == TFieldType::ftTime ? QVariant(storedTime(v))
                                                 : v);
        }
        table->appendRecord(row);
    }
    ApplyDisplaylabels(*table, QString());
    return table;
}

void TFrmDVX_Datenmodul::SetMeasListFilters(const QHash<QString, QString>& filters) {
    m_measListFilters = filters;
    RefreshMeasList();
}

void TFrmDVX_Datenmodul::RefreshMeasList() {
    // Each condition is appended together with its values, so the placeholders and the bound
    // values stay in the same order.
    QStringList conditions;
    QVariantList values;
    if (m_filterOn) {
        conditions << QStringLiteral("Meas.Device_Typ = ?");
        values << m_currentDeviceType;
    }
    // Column names come from the list itself, the texts only as bound values.
    QStringList fields = m_measListFilters.keys();
    // Filters are applied in sorted field order, so the same filters always build the same
    // statement.
    fields.sort();
    for (const QString& field : std::as_const(fields)) {
        const QString text = m_measListFilters.value(field);
        const QString expression = measListColumns().value(field.toLower());
        // Filters with empty text, or whose names are not list columns, are ignored; only
        // expressions taken from the list reach the SQL.
        if (text.isEmpty() || expression.isEmpty())
            continue;
        const bool date = field.endsWith(QLatin1String("_Date"), Qt::CaseInsensitive);
        const bool time = field.endsWith(QLatin1String("_Time"), Qt::CaseInsensitive);
        const qsizetype dash = text.indexOf(QStringLiteral("--"));
        // A date or time range "a--b": Start_Date "1.3.2025--31.3.2025" gives "Meas.Start_Date
        // BETWEEN ? AND ?" with "2025-03-01" and "2025-03-31". An unreadable lower bound becomes
        // empty and so leaves the range open below.
        if (dash >= 0 && (date || time)) {
            conditions << expression + QStringLiteral(" BETWEEN ? AND ?");
            values << storedBound(text.left(dash), date) << storedBound(text.mid(dash + 2), date);
            continue;
        }
        QString pattern = text;
        // The '!' is escaped first; otherwise the '!' added for '%' and '_' would be doubled.
        // "50%_x" becomes "50!%!_x", and the "%" added below makes it a prefix match.
        pattern.replace(u'!', QStringLiteral("!!"))
            .replace(u'%', QStringLiteral("!%"))
            .replace(u'_', QStringLiteral("!_"));
        // CAST to text lets numeric columns be matched by prefix as well.
        conditions << QStringLiteral("CAST(%1 AS TEXT) LIKE ? ESCAPE '!'").arg(expression);
        values << pattern + u'%';
    }
    QSqlQuery q(connection());
    q.prepare(MeasListSql + (conditions.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))));
    for (const QVariant& v : std::as_const(values))
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
    // The model keeps the executed query and fetches its rows as the view needs them.
    m_uqMeas->setQuery(std::move(q));
    ApplyDisplaylabels(*m_uqMeas, QString());
}

QStringList TFrmDVX_Datenmodul::measListIds() const {
    // The model fetches rows lazily, so all of them are fetched first. Otherwise rowCount would
    // cover only the first batch.
    while (m_uqMeas->canFetchMore())
        m_uqMeas->fetchMore();
    QStringList ids;
    for (int row = 0; row < m_uqMeas->rowCount(); ++row)
        ids << m_uqMeas->record(row).value(0).toString();
    return ids;
}

// Result fields of one measurement joined with their result names for one menu. The executed query
// is returned positioned before its first row, for the caller to step through.
QSqlQuery TFrmDVX_Datenmodul::measResults(const QString& measId, int menuId) const {
    QSqlQuery q(connection());
    q.prepare(QStringLiteral(
        "SELECT rf.ID,Phase_ID,rf.Phase, rf.Time, rf.Date, rf.Result_ID, rf.Result_type, re.Name as "
        "Result,rf.Display_Value,rf.String_Value, rf.Integer_value, rf.Float_Value, "
        "rf.Datetime_value,rf.Blob_value,rf.Meas_ID,rf.Result_Unit,re.Menu_ID FROM Resultfields rf INNER "
        "JOIN "
        "Meas_Result re on rf.Result_ID = re.Result_ID WHERE rf.Meas_ID = ? AND re.Menu_ID = ?"));
    q.addBindValue(measId);
    q.addBindValue(menuId);
    if (!q.exec())
        throw DatabaseError(sqlError(q.lastError()));
    return q;
}

// Gives a GUID in braces with upper-case digits, "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}", where Y
// is 8, 9, A or B. The bytes are written in memory order.
QString TFrmDVX_Datenmodul::newGuid() {
    // A random (version 4) GUID from the program's generator, which the system's entropy seeded; asking the
    // system for every key would slow bulk stores down.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    unsigned char bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    // High nibble of byte 6 set to 4: the version field.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    // Top two bits of byte 8 set to 10: the variant field.
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    static const char hex[] = "0123456789ABCDEF";
    // 38 characters: 2 braces, 32 hexadecimal digits and 4 dashes.
    char text[38];
    int at = 0;
    text[at++] = '{';
    for (int i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = hex[bytes[i] >> 4];
        text[at++] = hex[bytes[i] & 0x0f];
    }
    text[at++] = '}';
    return QString::fromLatin1(text, at);
}

// ---- link adapter and device configuration ----

bool TFrmDVX_Datenmodul::ConnectLink() {
    if (VKX_Link->Connected())
        return true;
    const std::vector<TVKX_DVX_LinkDevice> links = TVKX_DVX_Link::GetLinkList();
    if (links.empty()) {
        showMessage(tr("Es konnte kein LINK gefunden werden!"));
        return false;
    }
    // 0 takes the first link in the list. A chosen number not in the list sets nothing, and the
    // Connected check below decides the result.
    const std::uint64_t chosen = GetLinkIDFromIni();
    try {
        if (chosen == 0) {
            VKX_Link->SetCpuNumber(links.front().CpuNumber);
        } else {
            for (const TVKX_DVX_LinkDevice& link : links) {
                if (link.CpuNumber == chosen) {
                    VKX_Link->SetCpuNumber(chosen);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        // A failure to set the link is only logged; the user is told by the message below.
        qWarning().noquote() << QString::fromUtf8(e.what());
    }
    if (VKX_Link->Connected())
        return true;
    showMessage(tr("Es konnte kein LINK verbunden werden. Bitte überprüfen sie die Einstellungen."));
    return false;
}

// Needs an active connection to a device. The config object is given the parameter file, the
// device's type, version and the allowed user, then opened with the options and device
// configuration read from the device. The result is false when either read fails.
bool TFrmDVX_Datenmodul::OpenConfig(const QString& allowedUser) {
    TVKX_DVX_COM* com = VKX_Link->GetActiveCom();
    if (!com || !com->ConnectedWithDevice())
        return false;
    VKX_DVX_Config->ParamFilePath = QFile::encodeName(ParamFile);
    VKX_DVX_Config->DeviceType = std::int32_t(com->DeviceType());
    VKX_DVX_Config->VersionNo = std::int32_t(com->Version());
    VKX_DVX_Config->AllowedUser = allowedUser;
    QByteArray options;
    QByteArray device;
    if (!com->GetOptions(options) || !com->GetDeviceConf(device))
        return false;
    return VKX_DVX_Config->open(options, device);
}

QString TFrmDVX_Datenmodul::ConfigText(const QString& textId) const {
    // An id not in ConfigTexts gives an empty string, which ConfigDisplayText replaces with a
    // readable form.
    const QString german = ConfigTexts.value(textId);
    if (german.isEmpty())
        return {};
    const QByteArray source = german.toUtf8();
    const QByteArray id = textId.toUtf8();
    // The same German source text and id pair as in the QT_TRANSLATE_NOOP3 table, so the lookup
    // finds those entries in the translations.
    return QCoreApplication::translate("TFrmDVX_Datenmodul", source.constData(), id.constData());
}

QString TFrmDVX_Datenmodul::ConfigDisplayText(const QString& textId) const {
    const QString text = ConfigText(textId);
    if (!text.isEmpty())
        return text;
    // Fallback for an id without text: "max_level" becomes "Max level".
    QString readable = QString(textId).replace(u'_', u' ').simplified();
    if (!readable.isEmpty())
        readable[0] = readable[0].toUpper();
    return readable;
}

bool TFrmDVX_Datenmodul::SaveConfig() {
    QByteArray stream;
    // The configuration is serialised before the device connection is checked; nothing is sent
    // when either step fails.
    if (!VKX_DVX_Config->SaveConfigToStream(stream))
        return false;
    TVKX_DVX_COM* com = VKX_Link->GetActiveCom();
    if (!com || !com->ConnectedWithDevice())
        return false;
    return com->SaveDeviceConf(stream);
}
