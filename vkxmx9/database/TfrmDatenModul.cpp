#include "TfrmDatenModul.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "DatabaseHealth.h"
#include "FieldCaptions.h"
#include "IniFile.h"
#include "MemTableStream.h"
#include "PreparedSaves.h"
#include "RecordCopy.h"
#include "RestoreJournal.h"
#include "SchemaSql.h"
#include "ServerWaits.h"
#include "ShownLanguage.h"
#include "SourceProcess.h"
#include "TemplateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTranslator>
#include <QUrl>
#include <QtDebug>

#include <array>

namespace {

const QString IniSectionLanguage = QStringLiteral("Language");
const QString IniSectionDatabase = QStringLiteral("DATABASE_V3");

const QStringList DeviceKeysForUserColumns = {
    QStringLiteral("KLV"), QStringLiteral("Quenda"), QStringLiteral("Tollex"), QStringLiteral("Sorik"),
    QStringLiteral("QV"),  QStringLiteral("Mirva"),  QStringLiteral("Vortan"), QStringLiteral("Pelkin")};

QString sqlError(const QSqlError& e) {
    return e.text().trimmed();
}

// Removes what a creation of this database left behind when the program was ended in the middle of it: the
// half-built temporary file (named as in ErstelleNeueDatenbank) and SQLite's files beside it.
void removeStaleCreationFiles(const QString& fileName) {
    const QFileInfo target(fileName);
    const QRegularExpression pattern(QStringLiteral("^\\.") + QRegularExpression::escape(target.fileName()) +
                                     QStringLiteral("\\.[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    const QDir dir = target.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (pattern.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

} // namespace

TfrmDatenModul::TfrmDatenModul(DatabaseUi* ui, QObject* parent)
    : QObject(parent), Geraet(std::make_unique<TVkxGeraete>()), m_ui(ui) {
    const QString id = QString::number(reinterpret_cast<quintptr>(this), 16);
    m_mainName = QStringLiteral("mx9_main_") + id;
    m_impExpName = QStringLiteral("mx9_impexp_") + id;
    // Damage that SQLite meets anywhere is reported, not only what the check at opening finds.
    DatabaseHealth::watchSqliteErrors();
    connect(&DatabaseHealth::DamageReports::instance(), &DatabaseHealth::DamageReports::reported, this,
            &TfrmDatenModul::onDamageReported);
}

TfrmDatenModul::~TfrmDatenModul() {
    DataModuleDestroy();
    if (QCoreApplication::instance())
        for (const auto& t : m_translators)
            QCoreApplication::removeTranslator(t.get());
}

void TfrmDatenModul::showMessage(const QString& text) const {
    if (m_ui)
        m_ui->showMessage(text);
    else
        qWarning().noquote() << text;
}

QSqlDatabase TfrmDatenModul::UniConnection1() const {
    return QSqlDatabase::database(m_mainName, false);
}

QSqlDatabase TfrmDatenModul::UniConnection_ImpExp() const {
    return QSqlDatabase::database(m_impExpName, false);
}

QString TfrmDatenModul::providerName() const {
    const QSqlDatabase db = UniConnection1();
    if (db.isValid() && db.driverName() == QLatin1String("QMYSQL"))
        return SchemaSql::ProviderMySQL;
    if (db.isValid())
        return SchemaSql::ProviderSQLite;
    return DB_is_ClientServer ? SchemaSql::ProviderMySQL : SchemaSql::ProviderSQLite;
}

void TfrmDatenModul::DataModuleCreate() {
    IniDateiPfad = AppFolders::settingsFolder();
    IniGridPfad = IniDateiPfad + QStringLiteral("/Grids");
    IniDateiFileName = IniDateiPfad + QStringLiteral("/SET.INI");
    if (!AppFolders::ensureSettingsFolder())
        showMessage(tr("Fehler! Ordner konnte nicht erstellt werden. ") + u'\r' + IniDateiPfad);
    DatabaseHealth::beginRun(IniDateiPfad);
    // A restore that a crash interrupted is finished or rolled back before any database is opened.
    if (const QString restored = RestoreJournal::recover(IniDateiPfad); !restored.isEmpty())
        showMessage(restored);
    copySetIniTemplate();

    try {
        if (OpenMX9_Database(false)) {
            // New system templates; a (nearly) empty template table gets them whatever the command line says.
            QSqlQuery q(UniConnection1());
            const bool few = q.exec(QStringLiteral("SELECT COUNT(*) FROM Reports")) && q.next() &&
                             q.value(0).toLongLong() <= 9;
            SystemTemplates::CheckNewSystemReports(*this, few);
        }
    } catch (const DatabaseError& e) {
        // Start-up goes on without a database so the main window can still come up and let the user choose
        // another one.
        showMessage(tr("Fehler: ") + QStringLiteral(" \r\n") + exceptionText(e));
    }

    Readout.MakeMemoryTables();
    ReportStream.clear();
    MyCodeSkriptStream.clear();
}

void TfrmDatenModul::DataModuleDestroy() {
    CloseMX9_Database();
    DatabaseHealth::endRun();
    if (QSqlDatabase::contains(m_impExpName))
        QSqlDatabase::removeDatabase(m_impExpName);
}

void TfrmDatenModul::copySetIniTemplate() {
    const QString templateFile = AppFolders::programFile(QStringLiteral("SET.INI"));
    if (QFileInfo::exists(IniDateiFileName) || !QFileInfo::exists(templateFile))
        return;
    QFile src(templateFile);
    if (!src.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = src.readAll();
    // NewOnly: an existing file (also one that appeared meanwhile) is never overwritten. The file may come to
    // hold the database password, hence owner-only access.
    QFile dst(IniDateiFileName);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    if (dst.write(bytes) != bytes.size()) {
        dst.close();
        dst.remove();
    }
}

namespace {
// Language codes of the ten language numbers; number 1 is German, the source language.
QString languageCode(int SprachNr) {
    static const std::array<const char*, 10> codes = {"de", "nl", "en", "cs", "zh",
                                                      "it", "pl", "tr", "es", "de_AT"};
    if (SprachNr < 1 || SprachNr > static_cast<int>(codes.size()))
        return QStringLiteral("de");
    return QLatin1String(codes[static_cast<std::size_t>(SprachNr - 1)]);
}
} // namespace

QStringList TfrmDatenModul::translationFiles(int SprachNr) {
    // German is the source language. Every part of the program ships its texts of a language as
    // "<part>_<language>.qm" in the translations folder; a missing file or text falls back to German.
    if (SprachNr <= 1 || SprachNr > 10)
        return {};
    const QDir dir(AppFolders::programFile(QStringLiteral("translations")));
    const QString suffix = u'_' + languageCode(SprachNr) + QStringLiteral(".qm");
    QStringList files;
    for (const QString& file : dir.entryList({u'*' + suffix}, QDir::Files, QDir::Name))
        files.append(dir.filePath(file));
    return files;
}

void TfrmDatenModul::SetProgrammlanguage(int SprachNr) {
    if (SprachNr < 1 || SprachNr > 10)
        SprachNr = 1;
    m_language = SprachNr;
    if (!QCoreApplication::instance())
        return;
    for (const auto& t : m_translators)
        QCoreApplication::removeTranslator(t.get());
    m_translators.clear();
    // Qt's texts follow the language actually shown: German unless texts of the chosen language were found.
    QString shown = QStringLiteral("de");
    QStringList loaded;
    for (const QString& file : translationFiles(SprachNr)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(file) && QCoreApplication::installTranslator(translator.get())) {
            m_translators.push_back(std::move(translator));
            shown = languageCode(SprachNr);
            loaded << file;
        }
    }
    // The reader of address sources says its refusals in the same language.
    SourceProcess::setTranslationFiles(loaded);
    FieldCaptions::setLanguage(shown);
    setShownLanguage(shown);
    // Qt's own texts (standard buttons such as Yes and No, its dialogs) in the language the program shows.
    auto qtTexts = std::make_unique<QTranslator>();
    if (qtTexts->load(QLocale(shown), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(qtTexts.get()))
        m_translators.push_back(std::move(qtTexts));
}

// A server connection waits for its server through ServerWaits: the window shows at once that it waits, and
// a statement fails only when the server stays silent for the silence limit ([DATABASE_V3] SERVERSILENCE,
// seconds) and a second connection cannot learn from it that the statement still runs (a stopped server, a
// network that drops packets), instead of after the minutes TCP waits. A statement the server works on,
// however long, is waited for. Until a connection is watched (while it is opened) the client library's own
// limits hold: 10 s to connect, ServerOpenSilenceSeconds of silence while reading or writing. Waits for another
// installation's lock end after ServerLockWaitSeconds with the server's own message.
static constexpr int ServerOpenSilenceSeconds = 30;
static constexpr int ServerLockWaitSeconds = 20;

// The connect options of a server connection: how long it waits for the server to accept, to answer and to
// take what is sent before the statement fails, while the connection is opened.
// CLIENT_FOUND_ROWS: an UPDATE counts the rows it found, as SQLite does, not only those whose values it
// changed, so that a save is told a record that is gone from one saved unchanged.
static QString serverConnectOptions() {
    return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1;"
                          "CLIENT_FOUND_ROWS")
        .arg(ServerOpenSilenceSeconds);
}

// Lets the server end a wait for another installation's lock before the connection's own limit cuts it, and
// lets every later wait of the connection pass through ServerWaits.
static void limitServerWaits(const QSqlDatabase& db, const ServerWaits::Limits& limits) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1, lock_wait_timeout = %1")
                    .arg(ServerLockWaitSeconds)))
        qWarning().noquote() << "server lock waits:" << sqlError(q.lastError());
    if (!ServerWaits::watch(db, limits))
        qWarning().noquote() << "server waits are not watched";
}

bool TfrmDatenModul::OpenMX9_Database(bool /*Repair*/) {
    const IniFile ini(IniDateiFileName);
    SetProgrammlanguage(ini.readInteger(IniSectionLanguage, QStringLiteral("LangID"), 1));
    DB_is_ClientServer = ini.readBool(IniSectionDatabase, QStringLiteral("CS_CONNECTION"), false);
    CloseMX9_Database();
    DBConnection_ok = false;

    if (DB_is_ClientServer) {
        const QString server = ini.readString(IniSectionDatabase, QStringLiteral("SERVERIP"));
        const int port = ini.readInteger(IniSectionDatabase, QStringLiteral("SERVERPORT"), 3306);
        const QString user = ini.readString(IniSectionDatabase, QStringLiteral("USERNAME"));
        const QString password = ini.readString(IniSectionDatabase, QStringLiteral("USERPSWD"));
        const QString database = ini.readString(IniSectionDatabase, QStringLiteral("DATABASE_REMOTE"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_mainName);
            db.setHostName(server);
            db.setPort(port);
            db.setUserName(user);
            db.setPassword(password);
            db.setDatabaseName(database);
            db.setConnectOptions(serverConnectOptions());
            if (!db.open()) {
                // Without a server there is nothing to migrate or open; the device bar stays inert.
                const QString error = sqlError(db.lastError());
                showMessage(tr("Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: ") +
                            QStringLiteral("%1@%2:%3/%4\r\n").arg(user, server).arg(port).arg(database) +
                            error);
                return false;
            }
        }
        m_serverLimits.silenceSeconds =
            std::max(1, ini.readInteger(IniSectionDatabase, QStringLiteral("SERVERSILENCE"), 30));
        limitServerWaits(UniConnection1(), m_serverLimits);
        PreparedSaves::setInstallation(m_mainName, IniDateiPfad);
        settleInterruptedSaves();
        DBConnection_ok = true;
    } else {
        DatabaseFileName = ini.readString(IniSectionDatabase, QStringLiteral("DATABASE_LOCAL"),
                                          IniDateiPfad + QStringLiteral("/MX9.s3db"));
        removeStaleCreationFiles(DatabaseFileName);
        if (!QFileInfo::exists(DatabaseFileName)) {
            showMessage(tr("Datenbank existiert nicht: ") + QStringLiteral("\r\n") + DatabaseFileName +
                        QStringLiteral("\r\r\n") + tr("Wird erstellt."));
            ErstelleNeueDatenbank(DatabaseFileName);
        }
        try {
            openSQLite();
            checkOpenedFile();
        } catch (const DatabaseDamaged&) {
            // Said with the way out; the program comes up without a database so that a backup can be
            // restored.
            return false;
        } catch (const DatabaseError& e) {
            CloseMX9_Database();
            showMessage(tr("Datenbank kann nicht geöffnet werden!") + QStringLiteral("\r\n\r\n") +
                        tr("Fehler: ") + QStringLiteral(" \r\n") + exceptionText(e));
            TerminateRequested = true;
            return false;
        }
        DBConnection_ok = true;
    }

    migrateAndCheck();
    if (DB_is_ClientServer)
        addServerCaptionRows();
    return UniConnection1().isOpen();
}

void TfrmDatenModul::OpenLocalDatabase(const QString& fileName) {
    CloseMX9_Database();
    DBConnection_ok = false;
    DatabaseFileName = fileName;
    DB_is_ClientServer = false;
    try {
        openSQLite();
        checkOpenedFile();
    } catch (...) {
        CloseMX9_Database();
        throw;
    }
    DBConnection_ok = true;
    migrateAndCheck();
}

void TfrmDatenModul::checkOpenedFile() {
    if (!DatabaseHealth::checkAtOpen(DatabaseFileName))
        return;
    const QString problem = DatabaseHealth::check(UniConnection1());
    if (problem.isEmpty())
        return;
    // Nothing is written into it: no migration, no template import.
    CloseMX9_Database();
    DBConnection_ok = false;
    reportDamage(DatabaseFileName, problem);
    throw DatabaseDamaged(DatabaseFileName, problem);
}

void TfrmDatenModul::reportDamage(const QString& fileName, const QString& problem) {
    struct Ui {
        const TfrmDatenModul& dm;
        void showMessage(const QString& text) const { dm.showMessage(text); }
        void showDetailedMessage(const QString& text, const QString& details) const {
            if (dm.m_ui)
                dm.m_ui->showDetailedMessage(text, details);
            else
                qWarning().noquote() << text << details;
        }
        bool askYesNo(const QString& text) const { return dm.m_ui && dm.m_ui->askYesNo(text); }
    } ui{*this};
    DatabaseHealth::reportDamage(ui, IniDateiPfad, fileName, problem);
}

void TfrmDatenModul::onDamageReported() {
    if (m_damaged || DB_is_ClientServer || !QSqlDatabase::contains(m_mainName))
        return;
    QSqlDatabase db = UniConnection1();
    if (!db.isOpen())
        return;
    const QString problem = DatabaseHealth::check(db);
    if (problem.isEmpty())
        return; // damage in another file (one being checked before a restore or an import)
    m_damaged = true;
    // The connection stays for reading what can be read; SQLite refuses every write on it from now on.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = 1"));
    reportDamage(DatabaseFileName, problem);
    emit databaseDamaged();
}

void TfrmDatenModul::migrateAndCheck() {
    try {
        if (CheckTabellenVersionen() == 2) {
            QSqlDatabase db = UniConnection1();
            db.close();
            if (!db.open())
                throw DatabaseError(sqlError(db.lastError()));
            // The new server connection waits as the first did.
            if (providerName() == SchemaSql::ProviderMySQL)
                limitServerWaits(db, m_serverLimits);
        }
        checkTables();
    } catch (...) {
        // A database that could not be brought to the current schema is not worked with.
        CloseMX9_Database();
        DBConnection_ok = false;
        throw;
    }
}

void TfrmDatenModul::openSQLite() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_mainName);
    // mode=rw: a missing file is an error here instead of silently becoming a new empty database.
    db.setDatabaseName(
        QUrl::fromLocalFile(QFileInfo(DatabaseFileName).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open())
        throw DatabaseError(sqlError(db.lastError()));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM [Reports] WHERE 1=0")))
        throw DatabaseError(sqlError(q.lastError()));
}

TfrmDatenModul::ServerState TfrmDatenModul::checkServer() {
    if (!DB_is_ClientServer || !QSqlDatabase::contains(m_mainName))
        return ServerState::Connected;
    QSqlDatabase db = UniConnection1();
    if (ServerWaits::fellSilent(db)) {
        // The server neither answered nor could say that it works on the statement: connecting again now
        // would only wait once more. The next action connects again.
        db.close();
        return ServerState::Away;
    }
    if (DBConnection_ok && db.isOpen()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT 1")))
            return ServerState::Connected;
        if (ServerWaits::fellSilent(db)) {
            db.close();
            return ServerState::Away;
        }
    }
    if (!DBConnection_ok)
        return ServerState::Away; // never connected in this run: the tables were not checked
    // Once, with the settings the connection keeps; every view of the tables shares this connection and
    // reads through it again. Connecting may wait for the server's limit before the connection is watched:
    // the wait is shown from the start.
    db.close();
    ServerWaits::presentWait();
    if (db.open()) {
        limitServerWaits(db, m_serverLimits);
        settleInterruptedSaves();
        return ServerState::Reconnected;
    }
    qWarning().noquote() << "server connection:" << sqlError(db.lastError());
    return ServerState::Away;
}

QString TfrmDatenModul::serverUnreachableText() {
    return tr("Der Datenbankserver ist nicht erreichbar, die Verbindung wurde unterbrochen.") +
           QStringLiteral("\r\n") +
           tr("Bitte das Netzwerk und den Server prüfen und es dann erneut versuchen.");
}

QString TfrmDatenModul::serverConnectionFailedText() {
    return tr("Die Verbindung zum Datenbankserver ist beim Programmstart fehlgeschlagen.") +
           QStringLiteral("\r\n") +
           tr("Bitte die Anmeldedaten, das Netzwerk und den Server prüfen und das Programm neu starten.");
}

void TfrmDatenModul::CloseMX9_Database() {
    Readout.closeSampleTables();
    m_damaged = false;
    if (!QSqlDatabase::contains(m_mainName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_mainName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_mainName);
}

void TfrmDatenModul::checkTables() {
    QSqlDatabase db = UniConnection1();
    static const std::array<const char*, 10> order = {"Design",  "Addresses", "Data",    "Data",
                                                      "Reports", "Documents", "Reports", "DropList",
                                                      "Company", "TestGases"};
    for (const char* table : order) {
        QSqlQuery q(db);
        const QString name = db.driver()->escapeIdentifier(QLatin1String(table), QSqlDriver::TableName);
        if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(name)))
            throw DatabaseError(QLatin1String(table) + QStringLiteral(": ") + sqlError(q.lastError()));
    }
}

void TfrmDatenModul::settleInterruptedSaves() {
    if (const QStringList keys = PreparedSaves::settleOwn(UniConnection1()); !keys.isEmpty())
        showMessage(PreparedSaves::takenOverText(keys));
}

QString TfrmDatenModul::errorText(const QString& className, const QString& message) {
    if (PreparedSaves::isLockRefusal(message))
        return PreparedSaves::lockedTextOfWorkingConnection();
    return exceptionText(className, message);
}

QString TfrmDatenModul::writeFailedMessage(const QString& table, const QString& className,
                                           const QString& message) {
    const QString crlf = QStringLiteral("\r\n");
    if (PreparedSaves::isLockRefusal(message))
        return tr("Fehler beim Beschreiben der MX9-Tabelle: ") + crlf + table + crlf + crlf +
               PreparedSaves::lockedTextOfWorkingConnection();
    return tr("Fehler beim Beschreiben der MX9-Tabelle: ") + crlf + table + crlf + crlf +
           tr("Änderungen wurden rückgängig gemacht.") + crlf + crlf + tr("Fehler: ") + QStringLiteral(" ") +
           crlf + exceptionText(className, message);
}

QString TfrmDatenModul::tableOfComponent(const QString& componentName) {
    static const std::array<std::pair<const char*, const char*>, 9> map = {{{"Daten", "Data"},
                                                                            {"DatenFind", "Data"},
                                                                            {"Adressen", "Addresses"},
                                                                            {"Dokumente", "Documents"},
                                                                            {"Firma", "Company"},
                                                                            {"Testgase", "TestGases"},
                                                                            {"VersionMX9", "Version_MX9"},
                                                                            {"Charts", "Reports"},
                                                                            {"Reports", "Reports"}}};
    for (const auto& [component, table] : map)
        if (componentName == QLatin1String(component))
            return QLatin1String(table);
    return componentName;
}

QList<TableField> TfrmDatenModul::tableFields(const QString& tableName) const {
    QSqlDatabase db = UniConnection1();
    QList<TableField> fields;
    QSqlQuery q(db);
    if (providerName() == SchemaSql::ProviderMySQL) {
        q.prepare(
            QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                           "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"));
        q.addBindValue(tableName);
        if (!q.exec())
            throw DatabaseError(sqlError(q.lastError()));
        while (q.next())
            fields << fieldFromDeclaredType(q.value(0).toString(), q.value(1).toString());
        return fields;
    }
    return sqliteTableFields(db, tableName);
}

bool TfrmDatenModul::CheckFieldTyp(const QString& FeldName, const QString& GTyp) {
    return FeldName.contains(QStringLiteral("_all_")) || FeldName.contains(u'_' + GTyp + u'_');
}

QString TfrmDatenModul::GetCreateTableSQLite(const QString& tableName, const QString& ExceptFieldName,
                                             const QString& NewFieldName) const {
    QString text;
    qsizetype skip = 0;
    if (tableName == QLatin1String("Data")) {
        text = SchemaSql::createDataSql();
        skip = SchemaSql::DataFixedFieldCount;
    } else if (tableName == QLatin1String("Addresses")) {
        text = SchemaSql::createAddressesSql();
        skip = SchemaSql::AddressesFixedFieldCount;
    } else {
        return {};
    }
    const QList<TableField> fields = tableFields(tableName);
    for (qsizetype i = skip; i < fields.size(); ++i) {
        const TableField& f = fields[i];
        const bool tagged = std::any_of(DeviceKeysForUserColumns.begin(), DeviceKeysForUserColumns.end(),
                                        [&f](const QString& key) { return CheckFieldTyp(f.name, key); });
        if (!tagged)
            continue;
        QString name = f.name;
        if (f.name == ExceptFieldName) {
            if (NewFieldName.isEmpty())
                continue;
            name = NewFieldName;
        }
        const QString typeName = SQLiteGetFieldTypeName(f.type);
        QString piece = typeName == QLatin1String("VARCHAR")
                            ? QStringLiteral(",[%1] VARCHAR(%2) ").arg(name).arg(f.size)
                            : QStringLiteral(",[%1] %2 ").arg(name, typeName);
        piece += QStringLiteral(" NULL   ");
        text.insert(text.indexOf(QStringLiteral(");")), piece);
    }
    return text;
}

bool TfrmDatenModul::runCreateStatement(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    showMessage(tr("Fehler: ") + QStringLiteral(" SQL: ") + sql.left(30) + QStringLiteral("\r\n\r") +
                exceptionText(QStringLiteral("DatabaseError"), sqlError(q.lastError())));
    return false;
}

void TfrmDatenModul::importCaptionFiles(QSqlDatabase& db) {
    for (const auto& [name, data] : FieldCaptions::shippedRows(AppFolders::programFolder())) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX([ID]), 0) + 1 FROM [Design]")) || !q.next())
            throw DatabaseError(sqlError(q.lastError()));
        const qlonglong id = q.value(0).toLongLong();
        q.finish();
        q.prepare(QStringLiteral("INSERT INTO [Design] ([ID], [Name], [Data]) VALUES (?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(name);
        q.addBindValue(data);
        if (!q.exec())
            throw DatabaseError(sqlError(q.lastError()));
    }
}

void TfrmDatenModul::addServerCaptionRows() {
    try {
        FieldCaptions::addMissingServerRows(UniConnection1(), AppFolders::programFolder());
    } catch (const DatabaseError& e) {
        // The program works on without them; the lists then show the field names.
        showMessage(writeFailedMessage(QStringLiteral("Design"), e.className(), e.message()));
    }
}

bool TfrmDatenModul::ErstelleNeueDatenbank(const QString& fileName) {
    const QFileInfo target(fileName);
    if (target.exists() && target.size() > 0) {
        showMessage(tr("Fehler: ") + u' ' + tr("Die Datei existiert bereits und wird nicht überschrieben: ") +
                    fileName);
        return false;
    }
    // Built under a temporary name beside the target, so a failure never leaves a half-made database there.
    QTemporaryFile tmp(target.absolutePath() + u'/' + u'.' + target.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        showMessage(tr("Fehler: ") + u' ' + fileName + QStringLiteral("\r\n") + tmp.errorString());
        return false;
    }
    const QString tmpName = tmp.fileName();
    tmp.close();

    static const std::array<const char*, 5> gasNames = {
        QT_TR_NOOP("Valmor 4-Komponentengas"), QT_TR_NOOP("Valmor 5-Komponentengas"),
        QT_TR_NOOP("Prüfgas 10ppm-Test"), QT_TR_NOOP("4K-Prüfgas Konfiguration 2017"),
        QT_TR_NOOP("5K-Prüfgas Konfiguration 2017")};

    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_impExpName);
        db.setDatabaseName(tmpName);
        if (db.open() && db.transaction()) {
            ok = true;
            for (const QString& sql : SchemaSql::baseStatements())
                if (ok && !runCreateStatement(db, sql))
                    ok = false;
            for (int n = 1; ok && n <= 5; ++n)
                if (!runCreateStatement(db, SchemaSql::GetTestGasInsertSQL(n, tr(gasNames[n - 1]))))
                    ok = false;
            if (ok) {
                try {
                    importCaptionFiles(db);
                } catch (const DatabaseError& e) {
                    showMessage(tr("Fehler: ") + QStringLiteral(" \r\n") + exceptionText(e));
                    ok = false;
                }
            }
            if (ok && !db.commit()) {
                showMessage(tr("Fehler: ") + QStringLiteral(" \r\n") +
                            exceptionText(QStringLiteral("DatabaseError"), sqlError(db.lastError())));
                ok = false;
            }
            if (!ok)
                db.rollback();
        } else {
            showMessage(tr("Fehler: ") + QStringLiteral(" \r\n") +
                        exceptionText(QStringLiteral("DatabaseError"), sqlError(db.lastError())));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_impExpName);

    if (ok) {
        if (target.exists())
            QFile::remove(fileName); // an empty placeholder file
        ok = QFile::rename(tmpName, fileName);
        if (!ok)
            showMessage(tr("Fehler: ") + u' ' + fileName);
    }
    if (!ok)
        QFile::remove(tmpName);
    return ok;
}

void TfrmDatenModul::readVersion(int& major, int& minor) const {
    QSqlQuery q(UniConnection1());
    if (!q.exec(QStringLiteral("SELECT MajorVersion, MinorVersion FROM Version_MX9")))
        throw DatabaseError(QStringLiteral("Version_MX9: ") + sqlError(q.lastError()));
    if (!q.next())
        throw DatabaseError(tr("Die Datenbank enthält keine Versionsangabe."));
    major = q.value(0).toInt();
    minor = q.value(1).toInt();
}

void TfrmDatenModul::runStep(const QStringList& statements, int major, int minor) {
    QSqlDatabase db = UniConnection1();
    // SQLite runs DDL inside transactions: a step either completes with its version row or leaves nothing
    // behind. MySQL commits DDL at once; its step texts can therefore run again after a failure.
    const bool transactional = providerName() == SchemaSql::ProviderSQLite;
    if (transactional && !db.transaction())
        throw DatabaseError(sqlError(db.lastError()));
    try {
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                throw DatabaseError(tr("Aktualisierung der Datenbank auf Version %1.%2 fehlgeschlagen: ")
                                        .arg(major)
                                        .arg(minor) +
                                    sqlError(q.lastError()) + QStringLiteral("\r\nSQL: ") + sql.left(80));
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE Version_MX9 SET MajorVersion = ?, MinorVersion = ?"));
        q.addBindValue(major);
        q.addBindValue(minor);
        if (!q.exec())
            throw DatabaseError(sqlError(q.lastError()));
        if (transactional && !db.commit())
            throw DatabaseError(sqlError(db.lastError()));
    } catch (...) {
        if (transactional)
            db.rollback();
        throw;
    }
}

int TfrmDatenModul::CheckTabellenVersionen() {
    int result = 1;
    int major = 0;
    int minor = 0;
    readVersion(major, minor);

    // A database of a newer version is opened as it is: no step of this program touches it.
    if (major >= 2 || (major == 1 && minor > SchemaSql::CurrentMinorVersion))
        return result;
    static const std::array<std::pair<int, int>, 8> known = {
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}};
    if (std::find(known.begin(), known.end(), std::pair{major, minor}) == known.end())
        throw DatabaseError(
            tr("Die Datenbank hat die Version %1.%2, die dieses Programm nicht kennt. Sie wird "
               "weder geöffnet noch verändert.")
                .arg(major)
                .arg(minor));

    if (!(major == 1 && minor == 1) && major < 2 && minor < 2) {
        try {
            runStep({}, 1, 1);
        } catch (const DatabaseError&) {
            showMessage(tr("Update nicht möglich. Zu viele Nutzer online."));
            return result;
        }
    }

    // Each step raises the version by one minor number; every test reads the version the last step wrote.
    using StepStatements = void (*)(const QString&, QStringList&);
    static const std::array<std::pair<int, StepStatements>, 4> steps = {{{2, SchemaSql::GetUpdateSQL_V1_2},
                                                                         {3, SchemaSql::GetUpdateSQL_V1_3},
                                                                         {4, SchemaSql::GetUpdateSQL_V1_4},
                                                                         {5, SchemaSql::GetUpdateSQL_V1_5}}};
    const QString provider = providerName();
    for (const auto& [target, statements] : steps) {
        readVersion(major, minor);
        if (major == 1 && minor == target - 1) {
            QStringList sql;
            statements(provider, sql);
            runStep(sql, 1, target);
            result = 2;
        }
    }
    return result;
}

void TfrmDatenModul::CompressStream(QIODevice& in, QIODevice& out) {
    // The program's one pair of zlib routines is the measured-data blob's.
    in.seek(0);
    QByteArray packed;
    try {
        packed = compressBlob(in.readAll());
    } catch (const StreamFormatError& e) {
        throw DatabaseError(QStringLiteral("zlib: ") + QString::fromStdString(e.what()));
    }
    if (out.write(packed) != packed.size())
        throw DatabaseError(QStringLiteral("zlib: ") + out.errorString());
}

void TfrmDatenModul::DecompressStream(QIODevice& in, QIODevice& out) {
    const QByteArray data = in.readAll();
    if (!data.isEmpty()) {
        QByteArray plain;
        try {
            plain = inflateBlob(data);
        } catch (const StreamFormatError& e) {
            throw DatabaseError(QStringLiteral("zlib: ") + QString::fromStdString(e.what()));
        }
        if (out.write(plain) != plain.size())
            throw DatabaseError(QStringLiteral("zlib: ") + out.errorString());
    }
    out.seek(0);
}
