// Database files of the main window on real files: creating and opening a main database with its DVX twin
// (SET.INI written), failures that keep the previous pair, compacting, the exchange entries, backup into a 7z
// archive checked with the 7z tool, restore from it and the refusal of malformed archives; the server paths
// against the MariaDB server that scripts/test starts.
#include "MainWindowTestSupport.h"

#include "AddressImportDialog.h"
#include "DataGrid.h"
#include "ExportWizard.h"
#include "FrameRules.h"
#include "IniFile.h"
#include "ProgramVersion.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TFrmDVX_Datenmodul.h"
#include "TFrm_BasePageControl.h"
#include "TVKX_ConnectButton.h"
#include "TemplateMenus.h"
#include "tests/ParadoxTables.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

const QString Section = QStringLiteral("DATABASE_V3");
const QString NotABackup = QStringLiteral("Die ausgewählte Datei ist keine Datensicherung der MX9!");
// The address import's message of the columns it left out, before their list.
const QString LeftOut = QStringLiteral("\r\nNicht eingelesen, da keinem Feld zugeordnet: ");
// The columns of the address files that the tests' maker writes, left out when only name and place are taken.
const QString MadeSourcesLeftOut =
    LeftOut + QStringLiteral("Spalte 3 \"Besuch\", Spalte 4 \"Saldo\", Spalte 5 \"Aktiv\", Spalte 6 \"Nr\"");

QString run(const QString& program, const QStringList& args, const QString& dir = {},
            int* exitCode = nullptr) {
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A 7z archive made by the 7z tool from files of a folder (paths as given, relative to the folder).
bool make7z(const QString& archive, const QString& folder, const QStringList& paths) {
    int code = -1;
    run(QStringLiteral("7z"), QStringList{QStringLiteral("a"), QStringLiteral("-t7z"), archive} + paths,
        folder, &code);
    return code == 0;
}

// The program with the DVX data module beside its main database, as main() builds it: the module outlives the
// window, whose DVX page closes the module's connections on the way.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<TFrmDVX_Datenmodul> dvx;
    std::unique_ptr<ProgramUnderTest> p;

    Program() {
        p = std::make_unique<ProgramUnderTest>(dir.path());
        dvx = std::make_unique<TFrmDVX_Datenmodul>();
        p->window->setDvxDataModule(dvx.get());
        dvx->SetDatabaseFile(TFrmDVX_Datenmodul::DvxDatabasePathFor(p->dm->DatabaseFileName));
        dvx->OpenDBConnection();
        p->ui.messages.clear();
    }
    TfrmMain& w() const { return *p->window; }
    FakeWindowUi& ui() const { return p->ui; }
    QString mainFile() const { return p->dm->DatabaseFileName; }
    QString dvxFile() const { return dvx->DatabaseName(); }
    QString ini(const QString& key) const {
        return IniFile(p->dm->IniDateiFileName).readString(Section, key, QStringLiteral("<none>"));
    }
    int rows(const QString& file, const QString& table) const {
        return uitest::sqlite3(file, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    // Both connections open, the measurement list usable.
    bool connected() const {
        return p->dm->UniConnection1().isOpen() && dvx->isOpen() && w().Daten() && w().Daten()->select();
    }
};

// A statement (or a script) run by the test server's own client on a database of it.
bool mariadb(const QString& database, const QString& statement, const QString& input = {},
             QString* out = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
    p.setProcessEnvironment(env);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    QStringList args = {"--no-defaults",
                        "-N",
                        "-B",
                        "-h",
                        qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                        "-P",
                        qEnvironmentVariable("MX9_TEST_MYSQL_PORT"),
                        "-u",
                        qEnvironmentVariable("MX9_TEST_MYSQL_USER")};
    if (!statement.isEmpty())
        args << "-e" << statement;
    if (!database.isEmpty())
        args << database;
    p.start(QStringLiteral("mariadb"), args);
    const bool done = p.waitForFinished(60000) && p.exitCode() == 0;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return done;
}

// A database of its own on the test server with the shipped schema, dropped at the end; settings folders
// below a data root of its own name it as the program's server database.
struct ServerDatabase {
    ServerDatabase()
        : name(
              QStringLiteral("mx9_files_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'))) {
        ok = mariadb({}, "CREATE DATABASE " + name) &&
             mariadb(name, {}, QStringLiteral(MX9_DATABASE_SOURCE_DIR "/sql/mariadb-schema.sql"));
    }
    ~ServerDatabase() { mariadb({}, "DROP DATABASE IF EXISTS " + name); }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    void writeSettings(const QString& dataRoot) const {
        const QString settings = dataRoot + "/ValmorGmbH/MX9_Version3";
        QDir().mkpath(settings);
        IniFile ini(settings + "/SET.INI");
        ini.writeBool(Section, "CS_CONNECTION", true);
        ini.writeString(Section, "SERVERIP", qEnvironmentVariable("MX9_TEST_MYSQL_HOST"));
        ini.writeString(Section, "SERVERPORT", qEnvironmentVariable("MX9_TEST_MYSQL_PORT"));
        ini.writeString(Section, "USERNAME", qEnvironmentVariable("MX9_TEST_MYSQL_USER"));
        ini.writeString(Section, "USERPSWD", qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
        ini.writeString(Section, "DATABASE_REMOTE", name);
    }
    QString sql(const QString& statement) const {
        QString out;
        mariadb(name, statement, {}, &out);
        return out;
    }

    QString name;
    bool ok = false;
};

} // namespace

class DatabaseFilesTest : public QObject {
    Q_OBJECT
private slots:
    void createAndOpenPairs();
    void failedOpenKeepsPreviousPair();
    void openedOlderDatabaseIsMigrated();
    void compactFreesPagesAndReopensAfterFailure();
    void exchangeEntriesFollowTheWorkArea();
    void dvxExchangeExportShowsItsProgressAndQuestionsCarryTheTitle();
    void exchangeFileByMail();
    void importKindFollowsTheChosenFilterEntry();
    void importAsksBeforeStoringMeasurementsTwice();
    void longImportPaintsShowsProgressAndCanBeCancelled();
    void listExport();
    void listExportsWriteDatesAndTimesAsValues();
    void addressImport();
    void addressImportOfAnsiTextKeepsItsMappingAndShowsTheRows();
    void addressImportMapsTheNextFileByItsCaptions();
    void addressImportOffersTheTablesOfWordAndAccessFiles();
    void addressImportReadsParadoxTablesAndRefusesDamagedOnes();
    void addressImportRunsOnlyByItsButtonAndNamesTheColumnsLeftOut();
    void backupWritesBothFilesInOrder();
    void backupKeepsExistingFileOnNo();
    void restoreRefusesMalformedArchives();
    void restoreRefusesForeignSchemasAndOversizedEntries();
    void restoreReplacesBothFiles();
    void serverDatabase();
    void serverDatabaseShowsTheCaptionsOfANewFile();
};

void DatabaseFilesTest::createAndOpenPairs() {
    Program prog;
    const QString original = prog.mainFile();
    const QString originalDvx = prog.dvxFile();
    QVERIFY(QDir().mkpath(prog.dir.filePath("other")));

    // A new name (with and without extension) creates the pair; declining the standard reports still creates.
    struct Case {
        QString main;
        QString dvx;
    };
    const QList<Case> cases = {
        {prog.dir.filePath("other/data.s3db"), prog.dir.filePath("other/data.DVX")},
        {prog.dir.filePath("other/plain"), prog.dir.filePath("other/plain.DVX")},
        {prog.dir.filePath("other/x.s3db.s3db"), prog.dir.filePath("other/x.s3db.DVX")}};
    for (const Case& c : cases) {
        prog.ui().saveFiles = {c.main};
        prog.ui().answers = {false};
        prog.w().neuenDatenbestandanlegen1->trigger();
        QVERIFY2(prog.ui().messages.isEmpty(), qPrintable(prog.ui().messages.join('\n')));
        QCOMPARE(prog.ui().questions.last(), QStringLiteral("Standard Berichte einlesen?"));
        QCOMPARE(prog.mainFile(), c.main);
        QCOMPARE(prog.dvxFile(), c.dvx);
        QCOMPARE(prog.ini("DATABASE_LOCAL"), c.main);
        QCOMPARE(prog.ini("DATABASE_LOCAL_DVX"), c.dvx);
        QCOMPARE(prog.ini("CS_CONNECTION"), QStringLiteral("0"));
        QCOMPARE(uitest::sqlite3(c.main, "pragma integrity_check"), QStringLiteral("ok"));
        QCOMPARE(uitest::sqlite3(c.dvx, "SELECT COUNT(*) FROM sqlite_master WHERE name='Devices'"),
                 QStringLiteral("1"));
        QCOMPARE(prog.w().Label2->text(), FrameRules::DateinameOhneEndung(c.main));
        QVERIFY(prog.connected());
    }

    // Agreeing to the standard reports loads the DVX ones into the new DVX database too.
    prog.ui().saveFiles = {prog.dir.filePath("other/reports.s3db")};
    prog.ui().answers = {true};
    prog.w().neuenDatenbestandanlegen1->trigger();
    QVERIFY2(prog.ui().messages.isEmpty(), qPrintable(prog.ui().messages.join('\n')));
    QCOMPARE(uitest::sqlite3(prog.dir.filePath("other/reports.DVX"),
                             "SELECT count(*) > 5 FROM DVX_Reports WHERE Text = 'SYS_PRUEFBERICHT'; SELECT "
                             "count(*) > 5 FROM DVX_Charts WHERE Text = 'SYS_VERLAUF'"),
             QStringLiteral("1\n1"));

    // Choosing an existing file opens it with its twin.
    prog.ui().saveFiles = {original};
    prog.w().neuenDatenbestandanlegen1->trigger();
    QCOMPARE(prog.ui().messages,
             QStringList{"Dieses Verzeichnis enthält Daten!\r\nVerzeichnis wird geöffnet."});
    QCOMPARE(prog.mainFile(), original);
    QCOMPARE(prog.dvxFile(), originalDvx);
    QCOMPARE(prog.ini("DATABASE_LOCAL"), original);
    QCOMPARE(prog.ini("DATABASE_LOCAL_DVX"), originalDvx);
    QVERIFY(prog.connected());
    // The dialog offered the folder of the database then current.
    QVERIFY(prog.ui().saveRequests.last().contains(
        QFileInfo(prog.dir.filePath("other/x.s3db.s3db")).absolutePath()));
}

void DatabaseFilesTest::failedOpenKeepsPreviousPair() {
    Program prog;
    const QString original = prog.mainFile();
    const QString originalDvx = prog.dvxFile();
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
    const QString junk = prog.dir.filePath("junk.s3db");
    writeFile(junk, "not a database at all");
    // A database of another program: SQLite, but without the tables.
    const QString foreign = prog.dir.filePath("foreign.s3db");
    uitest::sqlite3(foreign, "CREATE TABLE t (a)");
    // A main database whose DVX twin is no database.
    const QString twinBroken = prog.dir.filePath("twin.s3db");
    QVERIFY(QFile::copy(original, twinBroken));
    writeFile(prog.dir.filePath("twin.DVX"), "garbage");
    // A main file named like its own twin.
    const QString sameName = prog.dir.filePath("same.DVX");
    QVERIFY(QFile::copy(original, sameName));

    for (const QString& file : {junk, foreign, twinBroken, sameName}) {
        prog.ui().messages.clear();
        prog.ui().saveFiles = {file};
        prog.w().neuenDatenbestandanlegen1->trigger();
        QCOMPARE(prog.ui().messages.last(),
                 "Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: \r\n" + file);
        QCOMPARE(prog.mainFile(), original);
        QCOMPARE(prog.dvxFile(), originalDvx);
        QCOMPARE(prog.ini("DATABASE_LOCAL"), QStringLiteral("<none>"));
        QVERIFY(prog.connected());
        QCOMPARE(prog.rows(original, "Data"), 1);
    }
    QCOMPARE(bytes(prog.dir.filePath("twin.DVX")), QByteArray("garbage"));
}

void DatabaseFilesTest::openedOlderDatabaseIsMigrated() {
    Program prog;
    // A database of version 1.4 with the misspelt template name that the step to 1.5 corrects.
    const QString older = prog.dir.filePath("older.s3db");
    QVERIFY(QFile::copy(prog.mainFile(), older));
    uitest::sqlite3(older, "UPDATE Version_MX9 SET MajorVersion = 1, MinorVersion = 4; "
                           "INSERT INTO Reports (Text) VALUES ('SYS_DRUCKPRÜFUNG_BEDASTUNGSPRÜFUNG')");
    prog.ui().saveFiles = {older};
    prog.w().neuenDatenbestandanlegen1->trigger();
    QCOMPARE(prog.mainFile(), older);
    QCOMPARE(uitest::sqlite3(older, "SELECT MajorVersion || '.' || MinorVersion FROM Version_MX9"),
             QStringLiteral("1.5"));
    QCOMPARE(uitest::sqlite3(
                 older, "SELECT COUNT(*) FROM Reports WHERE Text = 'SYS_DRUCKPRÜFUNG_BELASTUNGSPRÜFUNG'"),
             QStringLiteral("1"));

    // A database of a later program's version opens as it is, its version row untouched.
    for (const char* version : {"1.6", "2.0"}) {
        const QString newer = prog.dir.filePath(QStringLiteral("newer%1.s3db").arg(QLatin1String(version)));
        QVERIFY(QFile::copy(older, newer));
        const QStringList parts = QString::fromLatin1(version).split(u'.');
        uitest::sqlite3(newer, QStringLiteral("UPDATE Version_MX9 SET MajorVersion = %1, MinorVersion = %2")
                                   .arg(parts[0], parts[1]));
        prog.ui().messages.clear();
        prog.ui().saveFiles = {newer};
        prog.w().neuenDatenbestandanlegen1->trigger();
        QCOMPARE(prog.mainFile(), newer);
        QVERIFY(prog.connected());
        QCOMPARE(uitest::sqlite3(newer, "SELECT MajorVersion || '.' || MinorVersion FROM Version_MX9"),
                 QLatin1String(version));
        QVERIFY2(!prog.ui().messages.join(u'\n').contains(QStringLiteral("nicht kennt")),
                 qPrintable(prog.ui().messages.join(u'\n')));
    }
}

void DatabaseFilesTest::compactFreesPagesAndReopensAfterFailure() {
    Program prog;
    const QString file = prog.mainFile();
    {
        QSqlQuery q(prog.p->dm->UniConnection1());
        QVERIFY(q.exec("CREATE TABLE Filler (x BLOB)"));
        for (int i = 0; i < 50; ++i)
            QVERIFY(q.exec("INSERT INTO Filler VALUES (zeroblob(20000))"));
        QVERIFY(q.exec("DROP TABLE Filler"));
    }
    QVERIFY(uitest::sqlite3(file, "pragma freelist_count").toInt() > 0);

    // Another reader holds the file: VACUUM fails, reported, and the tables are open again.
    {
        QSqlDatabase blocker =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blocker"));
        blocker.setDatabaseName(file);
        blocker.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(blocker.open());
        QSqlQuery hold(blocker);
        QVERIFY(hold.exec("BEGIN"));
        QVERIFY(hold.exec("SELECT * FROM Design"));
        QVERIFY(hold.next());
        prog.w().Datenbankkomprimieren1->trigger();
        QVERIFY(prog.ui().messages.first().startsWith(QStringLiteral("DatabaseError")));
        QVERIFY(prog.connected());
        hold.finish();
        blocker.rollback();
        blocker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("blocker"));
    QVERIFY(uitest::sqlite3(file, "pragma freelist_count").toInt() > 0);

    prog.ui().messages.clear();
    prog.w().Datenbankkomprimieren1->trigger();
    QVERIFY2(prog.ui().messages.isEmpty(), qPrintable(prog.ui().messages.join('\n')));
    QCOMPARE(uitest::sqlite3(file, "pragma freelist_count"), QStringLiteral("0"));
    QCOMPARE(uitest::sqlite3(file, "pragma integrity_check"), QStringLiteral("ok"));
    QVERIFY(prog.connected());
    QVERIFY(prog.w().currentFrame() == nullptr);
}

void DatabaseFilesTest::exchangeEntriesFollowTheWorkArea() {
    Program prog;
    for (int i = 0; i < 3; ++i)
        prog.p->addMeasurement(QStringLiteral("KLV"), QString::number(100 + i));
    prog.p->addMeasurement(QStringLiteral("Tollex"), QStringLiteral("9"));
    prog.p->click(TVkxDeviceType_general::dtKLV);

    // The device frame shown: the older devices' exchange file holds the rows the list shows.
    const QString file = prog.dir.filePath("out.MXE");
    prog.ui().saveFiles = {file};
    prog.ui().messages.clear();
    prog.w().Datenaustauschdateieistellen1->trigger();
    QCOMPARE(
        uitest::sqlite3(file, "SELECT group_concat(SerialNo) FROM (SELECT SerialNo FROM Data ORDER BY 1)"),
        QStringLiteral("100,101,102"));
    // The file written is named.
    QCOMPARE(prog.ui().messages, QStringList{"Datei geschrieben:\n" + file});
    prog.ui().files = {file};
    prog.ui().answers = {true}; // the rows are in the database already: store them again
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 7);
    QVERIFY(prog.w().currentFrame() == nullptr);
    QVERIFY(prog.ui().fileRequests.last().contains(QStringLiteral("(*.MXE)")));

    // The DVX page shown: the DVX data module's dialogs (".MXEN") are asked instead.
    prog.w().ZeigeDVXGeraete();
    QVERIFY(prog.w().IstDVXSeiteAktiv());
    prog.w().Datenaustauschdateieistellen1->trigger();
    QVERIFY(prog.ui().saveRequests.last().contains(QStringLiteral("MXEN")));
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QVERIFY(prog.ui().fileRequests.last().startsWith(QStringLiteral("Datenaustauschdatei einlesen|")));
    QVERIFY(prog.ui().fileRequests.last().contains(QStringLiteral("(*.MXEN)")));
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 7);
}

void DatabaseFilesTest::dvxExchangeExportShowsItsProgressAndQuestionsCarryTheTitle() {
    Program prog;
    for (int i = 0; i < 3; ++i)
        uitest::sqlite3(prog.dvxFile(),
                        QStringLiteral("INSERT INTO Meas (ID, Device_Typ, Start_Date) VALUES ('{m%1}', 100, "
                                       "'2025-03-0%1')")
                            .arg(i + 1));
    uitest::sqlite3(prog.dvxFile(), "INSERT INTO Devices (ID, Name, Serial, Device_Typ) VALUES ('{d1}', "
                                    "'Keller', '100/00077', 100)");
    prog.w().ZeigeDVXGeraete();
    QVERIFY(prog.w().IstDVXSeiteAktiv());

    // The exchange export moves the main window's progress bar over the measurements and hides it at the end.
    QList<std::pair<int, int>> steps;
    QProgressBar* bar = prog.w().ProgressBar1;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        steps << std::pair{value, bar->maximum()};
    });
    const QString file = prog.dir.filePath("dvx.MXEN");
    prog.ui().saveFiles = {file};
    prog.w().Datenaustauschdateieistellen1->trigger();
    QCOMPARE(uitest::sqlite3(file, "SELECT count(*) FROM Meas"), QStringLiteral("3"));
    QCOMPARE(steps, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    QVERIFY(bar->isHidden());

    // The question before a known device is removed carries the program's title.
    auto* page = prog.w().findChild<TFrm_BasePageControl*>();
    QVERIFY(page);
    page->buConnect->PopupMenu()->actions().at(1)->trigger();
    const QList<QAction*> entries = page->PomBTDevice->actions();
    QCOMPARE(entries.size(), 1);
    QString title;
    uitest::OnModal<QMessageBox> question([&](QMessageBox& box) {
        title = box.windowTitle();
        box.button(QMessageBox::No)->click();
    });
    entries[0]->trigger();
    QVERIFY(question.ran());
    QCOMPARE(title, ProgramVersion::applicationTitle());
    QCOMPARE(uitest::sqlite3(prog.dvxFile(), "SELECT count(*) FROM Devices"), QStringLiteral("1"));
}

void DatabaseFilesTest::importKindFollowsTheChosenFilterEntry() {
    Program prog;
    for (int i = 0; i < 3; ++i)
        prog.p->addMeasurement(QStringLiteral("KLV"), QString::number(200 + i));
    prog.p->click(TVkxDeviceType_general::dtKLV);
    const QString exported = prog.dir.filePath("out.MXE");
    prog.ui().saveFiles = {exported};
    prog.w().Datenaustauschdateieistellen1->trigger();
    QVERIFY(QFile::exists(exported));
    const auto clearData = [&] {
        prog.w().ClearOldFrame();
        uitest::sqlite3(prog.mainFile(), "DELETE FROM Data");
        QCOMPARE(prog.rows(prog.mainFile(), "Data"), 0);
    };

    // An exchange file under a legacy archive's name, chosen with the first filter entry: imported as an
    // exchange file (by its name it would have gone to the converter).
    clearData();
    const QString renamed = prog.dir.filePath("copy.VJK");
    QVERIFY(QFile::copy(exported, renamed));
    prog.ui().files = {renamed};
    prog.ui().filterEntries = {1};
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 3);

    // The file the program was started with (opened from the desktop): other arguments are passed over.
    clearData();
    prog.w().OeffneDateiArgumente({QStringLiteral("IUD"), prog.dir.filePath("missing.MXE"), exported});
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 3);
}

void DatabaseFilesTest::longImportPaintsShowsProgressAndCanBeCancelled() {
    Program prog;
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
    // An exchange file of 20 000 measurements.
    const QString file = prog.dir.filePath("many.MXE");
    QVERIFY(QFile::copy(prog.mainFile(), file));
    uitest::sqlite3(file,
                    "DELETE FROM Data; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                    "i < 20000) INSERT INTO Data (IntIncNo, Type, SerialNo, Name) SELECT i, 'KLV', 'S' || i, "
                    "'Kunde ' || i FROM n");
    prog.w().show();

    // The window keeps running its events (painting among them) while the rows go in, with the progress
    // shown.
    int eventsDuringImport = 0;
    int cancelAtEvent = -1;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
        if (!prog.w().ProgressBar1->isVisible())
            return;
        ++eventsDuringImport;
        if (eventsDuringImport == cancelAtEvent)
            if (auto* dialog = prog.w().findChild<QProgressDialog*>())
                dialog->cancel();
    });
    watch.start();
    prog.ui().files = {file};
    prog.ui().filterEntries = {1};
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QVERIFY2(eventsDuringImport > 0, "no event ran during the import");
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 20001);
    QVERIFY(!prog.w().ProgressBar1->isVisible());
    QVERIFY(!prog.w().findChild<QProgressDialog*>());

    // Cancelled on its way: nothing of the file is kept.
    uitest::sqlite3(prog.mainFile(), "DELETE FROM Data WHERE IntIncNo > 1");
    eventsDuringImport = 0;
    cancelAtEvent = 2;
    prog.ui().messages.clear();
    prog.ui().files = {file};
    prog.ui().filterEntries = {1};
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QVERIFY(eventsDuringImport >= 2);
    QVERIFY2(prog.ui().messages.contains(QString::fromUtf8("Abgebrochen. Es wurde nichts übertragen.")),
             qPrintable(prog.ui().messages.join(u'\n')));
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 1);
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "PRAGMA integrity_check"), QStringLiteral("ok"));
}

void DatabaseFilesTest::exchangeFileByMail() {
    Program prog;
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("100"));
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("101"));
    prog.p->click(TVkxDeviceType_general::dtKLV);

    // A stand-in mail program on PATH records the arguments it was started with.
    const QString bin = prog.dir.filePath("bin");
    const QString record = prog.dir.filePath("mail-args");
    QVERIFY(QDir().mkpath(bin));
    writeFile(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                      record.toUtf8() + ".tmp\"\nmv \"" + record.toUtf8() + ".tmp\" \"" +
                                      record.toUtf8() + "\"\n");
    QFile(bin + "/xdg-email").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + oldPath);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    prog.w().DatenaustauschdateiperMailversenden1->trigger();
    QVERIFY(prog.ui().saveRequests.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QString text = QString::fromUtf8(bytes(record));
    text.chop(1);
    const QStringList args = text.split(u'\n');
    const QString mailFile = prog.p->dm->IniDateiPfad + QStringLiteral("/MX9_Maildata.MXE");
    QCOMPARE(args.size(), 5);
    QCOMPARE(args[0], QStringLiteral("--utf8"));
    QCOMPARE(args[1], QStringLiteral("--subject"));
    QVERIFY2(args[2].startsWith(QStringLiteral("MX9 Mail ")), qPrintable(args[2]));
    const QDateTime sent = QDateTime::fromString(args[2].mid(9), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    QVERIFY2(sent >= before.addMSecs(-before.time().msec()) && sent <= QDateTime::currentDateTime(),
             qPrintable(args[2]));
    QCOMPARE(args.mid(3), (QStringList{QStringLiteral("--attach"), mailFile}));
    QCOMPARE(uitest::sqlite3(mailFile, "SELECT group_concat(IntIncNo || ':' || SerialNo) FROM Data"),
             QStringLiteral("1:100,2:101"));
}

// An exchange file read in closes the frame and leaves no family chosen in the device bar. Measurements the
// database holds already (same serial number, start date, start time and number) are stored again only after
// a Yes; No stores the others.
void DatabaseFilesTest::importAsksBeforeStoringMeasurementsTwice() {
    Program prog;
    QSqlQuery q(prog.p->dm->UniConnection1());
    QVERIFY(
        q.exec("INSERT INTO Data (Type, SerialNo, StartDateMeas, StartTimeMeas, SerNoMeas) VALUES "
               "('Sorik', 'S1', '2024-03-01', '08:00:00', 1), ('Sorik', 'S1', '2024-03-01', '09:00:00', 2)"));
    QToolButton* sorik = prog.w().buttonOf(TVkxDeviceType_general::dtSORIK);
    sorik->click();
    QVERIFY(sorik->isChecked());
    const QString file = prog.dir.filePath("sorik.MXE");
    prog.ui().saveFiles = {file};
    prog.w().Datenaustauschdateieistellen1->trigger();
    QCOMPARE(prog.rows(file, "Data"), 2);
    // A third measurement of the same day that the database does not hold, and one whose number differs.
    uitest::sqlite3(file,
                    "INSERT INTO Data (IntIncNo, Type, SerialNo, StartDateMeas, StartTimeMeas, SerNoMeas) "
                    "VALUES (3, 'Sorik', 'S1', '2024-03-01', '10:00:00', 3), "
                    "(4, 'Sorik', 'S1', '2024-03-01', '08:00:00', 7)");

    prog.ui().files = {file};
    prog.ui().answers = {false};
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QVERIFY(prog.w().currentFrame() == nullptr);
    QVERIFY(!sorik->isChecked());
    for (QToolButton* b : prog.w().findChildren<QToolButton*>())
        QVERIFY2(!b->isChecked(), qPrintable(b->text()));
    QCOMPARE(
        prog.ui().questions,
        QStringList{"2 von 4 Messungen dieser Datei wurden bereits gespeichert (gleiche Seriennummer, Datum, "
                    "Uhrzeit und Nummer). Möchten Sie diese Messungen noch einmal speichern?"});
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT group_concat(SerNoMeas) FROM "
                                              "(SELECT SerNoMeas FROM Data ORDER BY IntIncNo)"),
             QStringLiteral("1,2,3,7"));

    // The same file again: all four are stored now; Yes stores them a second time.
    prog.ui().files = {file};
    prog.ui().answers = {true};
    prog.w().Datenaustauschdateieinlesen1->trigger();
    QVERIFY(prog.ui().questions.last().startsWith("4 von 4 Messungen"));
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 8);
    sorik->click();
    QVERIFY(sorik->isChecked());
    QVERIFY(prog.w().currentFrame() != nullptr);
}

void DatabaseFilesTest::listExport() {
    Program prog;
    prog.w().Listeexportieren1->trigger();
    prog.w().ZeigeAdressen();
    prog.w().Listeexportieren1->trigger();
    QCOMPARE(prog.ui().messages, QStringList({"Kein Gerät gewählt!", "Kein Gerät gewählt!"}));

    // With an older device the export wizard runs on the list the device bar set: its shown columns in their
    // order, "Export.txt" of the settings folder proposed. Two columns, the serial number's first, go to an
    // Excel file, and the run is saved under a name.
    prog.ui().messages.clear();
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("4711"));
    prog.p->addMeasurement(QStringLiteral("Tollex"), QStringLiteral("9"));
    prog.p->click(TVkxDeviceType_general::dtKLV);
    auto* frame = qobject_cast<TFrame_all*>(prog.w().currentFrame());
    QVERIFY(frame);
    QStringList shown;
    QString serialCaption;
    const QAbstractItemModel* list = frame->DBGrid1->model();
    const QHeaderView* header = frame->DBGrid1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        shown << list->headerData(column, Qt::Horizontal).toString();
        if (list->data(list->index(0, column)).toString() == QLatin1String("4711"))
            serialCaption = shown.last();
    }
    QVERIFY(shown.size() > 2 && !serialCaption.isEmpty() && shown[0] != serialCaption);
    const QString excel = prog.dir.filePath("liste.xlsx");
    const auto choose = [](ExportWizard& d, ExportSpecification::Kind kind) {
        d.cobKind->setCurrentIndex(d.cobKind->findData(int(kind)));
    };
    const auto loadSpecification = [](ExportWizard& d, const QString& shownName) {
        const int entry = d.cobSpecification->findText(shownName);
        QVERIFY2(entry > 0, qPrintable(shownName));
        d.cobSpecification->setCurrentIndex(entry);
        d.specificationChosen();
    };
    const uitest::OnModal<ExportWizard> first([&](ExportWizard& d) {
        QCOMPARE(d.objectName(), QStringLiteral("SMEWizardDlgListe"));
        QCOMPARE(d.edFile->text(), prog.p->dm->IniDateiPfad + "/Export.txt");
        QStringList offered;
        for (int i = 0; i < d.lwColumns->count(); ++i) {
            offered << d.lwColumns->item(i)->text();
            const bool keep = offered.last() == shown[0] || offered.last() == serialCaption;
            d.lwColumns->item(i)->setCheckState(keep ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(offered, shown);
        d.lwColumns->setCurrentRow(int(shown.indexOf(serialCaption)));
        while (d.lwColumns->currentRow() > 0)
            d.buColumnUp->click();
        choose(d, ExportSpecification::Kind::Xlsx);
        d.edFile->setText(excel);
        d.edSpecificationName->setText("Kunden");
        d.buSaveSpecification->click();
        d.buExport->click();
    });
    prog.w().Listeexportieren1->trigger();
    QVERIFY(first.ran());
    QCOMPARE(prog.ui().messages,
             QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(excel) +
                         " wurde erfolgreich beendet."});
    prog.ui().messages.clear();
    const QString readBack = MX9_DATABASE_SOURCE_DIR "/tests/read_export.py";
    QStringList rows = run(MX9_PYTHON3, {readBack, "xlsx", excel}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3); // sheet name, captions, the KLV row
    QCOMPARE(rows[1], "'" + serialCaption + "' | '" + shown[0] + "'");
    QVERIFY2(rows[2].startsWith("'4711' | "), qPrintable(rows[2]));
    const std::optional<ExportSpecification> saved =
        ExportSpecification::load(prog.p->dm->IniDateiPfad + "/Kunden.EXP-Liste");
    QVERIFY(saved);
    QCOMPARE(saved->kind, ExportSpecification::Kind::Xlsx);
    QCOMPARE(saved->columns, QStringList({serialCaption, shown[0]}));

    // The device frame's "Neuer Export" offers the list's specification and loads it.
    frame->DBGrid1->setCurrentIndex(list->index(0, 0));
    const uitest::OnModal<ExportWizard> newExport([&](ExportWizard& d) {
        loadSpecification(d, "Kunden (Liste)");
        QCOMPARE(d.cobKind->currentData().toInt(), int(ExportSpecification::Kind::Xlsx));
        QCOMPARE(d.edFile->text(), excel);
        d.reject();
    });
    frame->Templates->EXP_FEST1->trigger();
    QVERIFY(newExport.ran());

    // The address frame's "Export": the same wizard on the addresses. The list's specification loads (its
    // columns are not the addresses', so all of these are offered); name and city go to an OpenDocument file.
    QVERIFY(QSqlQuery(prog.p->dm->UniConnection1())
                .exec("INSERT INTO Addresses (Name, City) VALUES ('Zander', 'Kiel'), ('Müller', 'Essen')"));
    prog.w().ZeigeAdressen();
    auto* addresses = qobject_cast<TFrame_Adressen*>(prog.w().currentFrame());
    QVERIFY(addresses);
    const QString ods = prog.dir.filePath("adressen.ods");
    const uitest::OnModal<ExportWizard> addressExport([&](ExportWizard& d) {
        QCOMPARE(d.objectName(), QStringLiteral("SMEWizardDlgListe"));
        loadSpecification(d, "Kunden (Liste)");
        QCOMPARE(d.cobKind->currentData().toInt(), int(ExportSpecification::Kind::Xlsx));
        QStringList offered;
        for (int i = 0; i < d.lwColumns->count(); ++i) {
            QListWidgetItem* item = d.lwColumns->item(i);
            offered << item->text();
            QCOMPARE(item->checkState(), Qt::Checked);
            item->setCheckState(item->text() == "Name" || item->text() == "Ort" ? Qt::Checked
                                                                                : Qt::Unchecked);
        }
        QVERIFY2(offered.contains("Name") && offered.contains("Ort"), qPrintable(offered.join(',')));
        choose(d, ExportSpecification::Kind::Ods);
        d.edFile->setText(ods);
        d.buExport->click();
    });
    addresses->SMDBNavigator1.at(TFrame_Adressen::NavExport)->click();
    QVERIFY(addressExport.ran());
    rows = run(MX9_PYTHON3, {readBack, "ods", ods}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[1], QStringLiteral("'Name' | 'Ort'"));
    QVERIFY2(rows.contains("'Zander' | 'Kiel'") && rows.contains("'Müller' | 'Essen'"),
             qPrintable(rows.join('\n')));
    QCOMPARE(prog.ui().messages, QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(ods) +
                                             " wurde erfolgreich beendet."});
}

// The list and the address list in English, each exported through its own control to Excel, OpenDocument and
// dBase: the independent readers find the start date as a date and the start time as a time (dBase, which has
// no time fields, as the time's text), numbers as numbers, the result name as the list shows it; the message
// names each written file.
void DatabaseFilesTest::listExportsWriteDatesAndTimesAsValues() {
    Program prog;
    QSqlQuery q(prog.p->dm->UniConnection1());
    QVERIFY(q.exec("INSERT INTO Data (Type, SerialNo, StartDateMeas, StartTimeMeas, MenuName) "
                   "VALUES ('Sorik', '4711', '2019-05-14', '08:25:00', 'ppm-Test')"));
    // A date field of the table editor's, as an address table may carry.
    QVERIFY(q.exec("ALTER TABLE Addresses ADD COLUMN Visit DATE"));
    QVERIFY(q.exec("INSERT INTO Addresses (Name, HouseNo, Visit) VALUES ('Zander', 12, '2024-03-01')"));
    prog.w().ChangeLanguage(3);
    prog.p->click(TVkxDeviceType_general::dtSORIK);
    auto* frame = qobject_cast<TFrame_all*>(prog.w().currentFrame());
    QVERIFY(frame);
    frame->DBGrid1->showFields({"SerialNo", "StartDateMeas", "StartTimeMeas", "MenuName"});
    const QAbstractItemModel* list = frame->DBGrid1->model();
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->data(list->index(0, 3)).toString(), QStringLiteral("ppm test"));
    QStringList captions;
    for (int c = 0; c < 4; ++c)
        captions << "'" + list->headerData(c, Qt::Horizontal).toString() + "'";

    using Kind = ExportSpecification::Kind;
    const QString readBack = MX9_DATABASE_SOURCE_DIR "/tests/read_export.py";
    // Exports every column to a file of each kind through the control; the rows the reader gives. dBase's
    // field names, which the captions shown do not fit, are said after the success (renamed).
    QHash<QString, QString> renamed;
    const auto exportAll = [&](const QString& name, const std::function<void()>& control) {
        QHash<QString, QStringList> read;
        renamed.clear();
        for (const Kind kind : {Kind::Xlsx, Kind::Ods, Kind::Dbf}) {
            const QString suffix = ExportSpecification::suffix(kind);
            const QString file = prog.dir.filePath(name + "." + suffix);
            prog.ui().messages.clear();
            const uitest::OnModal<ExportWizard> wizard([&](ExportWizard& d) {
                d.cobKind->setCurrentIndex(d.cobKind->findData(int(kind)));
                d.edFile->setText(file);
                d.buExport->click();
            });
            control();
            if (!wizard.ran())
                return read;
            // The message comes once the file is in place, in the shown language.
            const QString done =
                "The data export to the file " + QDir::toNativeSeparators(file) + " finished successfully.";
            if (prog.ui().messages.size() != 1 || !prog.ui().messages[0].startsWith(done) ||
                !QFileInfo::exists(file))
                return read;
            renamed.insert(suffix, prog.ui().messages[0].mid(done.size()));
            read.insert(suffix, run(MX9_PYTHON3, {readBack, suffix, file}).split('\n', Qt::SkipEmptyParts));
        }
        return read;
    };

    const QHash<QString, QStringList> lists =
        exportAll("liste", [&] { prog.w().Listeexportieren1->trigger(); });
    QCOMPARE(lists.size(), 3);
    QCOMPARE(renamed["xlsx"], QString());
    QCOMPARE(renamed["ods"], QString());
    QCOMPARE(renamed["dbf"],
             "\n\nColumn names this format cannot hold were written under a name it holds: column "
             "\"Serial number\" as \"SERIAL_NUM\"; column \"Start date\" as \"START_DATE\"; column "
             "\"Start time\" as \"START_TIME\".");
    QCOMPARE(lists["xlsx"], QStringList({"sheet Liste", captions.join(" | "),
                                         "'4711' | datetime.datetime(2019, 5, 14, 0, 0) | "
                                         "datetime.time(8, 25) | 'ppm test'"}));
    QCOMPARE(lists["ods"],
             QStringList({"sheet Liste", captions.join(" | "),
                          "'4711' | datetime.date(2019, 5, 14) | datetime.time(8, 25) | 'ppm test'"}));
    QCOMPARE(lists["dbf"].size(), 2);
    QVERIFY2(lists["dbf"][0].contains("'D'), ("), qPrintable(lists["dbf"][0]));
    QCOMPARE(lists["dbf"][1],
             QStringLiteral("'4711' | datetime.date(2019, 5, 14) | '08:25:00' | 'ppm test'"));

    prog.w().ZeigeAdressen();
    auto* addresses = qobject_cast<TFrame_Adressen*>(prog.w().currentFrame());
    QVERIFY(addresses);
    addresses->DBGrid1->showFields({"Name", "HouseNo", "Visit"});
    const QHash<QString, QStringList> shown =
        exportAll("adressen", [&] { addresses->SMDBNavigator1.at(TFrame_Adressen::NavExport)->click(); });
    QCOMPARE(shown.size(), 3);
    QCOMPARE(renamed["dbf"],
             QStringLiteral("\n\nColumn names this format cannot hold were written under a name it "
                            "holds: column \"House no.\" as \"HOUSE_NO_\"."));
    QCOMPARE(shown["xlsx"].value(2), QStringLiteral("'Zander' | 12 | datetime.datetime(2024, 3, 1, 0, 0)"));
    QCOMPARE(shown["ods"].value(2), QStringLiteral("'Zander' | 12.0 | datetime.date(2024, 3, 1)"));
    QCOMPARE(shown["dbf"].value(1), QStringLiteral("'Zander' | 12 | datetime.date(2024, 3, 1)"));
}

// The address import through its window: the file's columns shown, captions naming a field chosen at first,
// the rest mapped by hand, the import settings saved, the rows imported; then loaded back and deleted.
void DatabaseFilesTest::addressImport() {
    Program prog;
    const QString source = prog.dir.filePath("kunden.csv");
    writeFile(source, "Name;Ort;Hausnummer\r\nM\xC3\xBCller;Berlin;12\r\n\"Meier; Sohn\";Essen;\r\n");
    const QString specFile = prog.dir.filePath("kunden.SMI");
    const QStringList actions = [&] {
        QStringList names;
        const auto* menu = qobject_cast<QWidget*>(prog.w().Adressimport1->associatedObjects().value(0));
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            names << a->objectName();
        return names;
    }();
    QCOMPARE(actions.indexOf("Adressimport1"), actions.indexOf("Datenaustauschdateieinlesen1") + 1);
    QCOMPARE(prog.w().Adressimport1->text(), QStringLiteral("Adressimport"));

    const auto field = [](AddressImportDialog& d, int row) {
        return qobject_cast<QComboBox*>(d.columns->cellWidget(row, 2));
    };
    prog.ui().files = {source};
    prog.ui().saveFiles = {specFile};
    const uitest::OnModal<AddressImportDialog> first([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QCOMPARE(d.columns->rowCount(), 3);
        QCOMPARE(d.columns->item(1, 0)->text(), QStringLiteral("Ort"));
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Müller"));
        // The targets are the address fields' captions, never the key; a column titled with a caption
        // chooses its field.
        QStringList offered;
        for (int i = 0; i < field(d, 0)->count(); ++i)
            offered << field(d, 0)->itemText(i);
        QVERIFY(offered.contains("Straße") && offered.contains("Vorname"));
        QVERIFY(!offered.contains("Street") && !offered.contains("ID") && !offered.contains("Nr."));
        QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
        QCOMPARE(field(d, 2)->currentText(), QStringLiteral("Hausnummer"));
        d.saveButton->click();
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(first.ran());
    QVERIFY(prog.ui().saveRequests.last().contains(prog.p->dm->IniDateiPfad + "/SMImport.SMI"));
    QCOMPARE(prog.ui().messages, QStringList({"2 Adresse(n) eingelesen."}));
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT Name, City, quote(HouseNo) FROM Addresses ORDER BY ID"),
             QStringLiteral("Müller|Berlin|12\nMeier; Sohn|Essen|NULL"));

    prog.ui().files = {specFile, specFile};
    prog.ui().answers = {true};
    const uitest::OnModal<AddressImportDialog> second([&](AddressImportDialog& d) {
        d.loadButton->click();
        QCOMPARE(d.fileEdit->text(), source);
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
        QCOMPARE(field(d, 2)->currentText(), QStringLiteral("Hausnummer"));
        d.deleteButton->click();
        d.reject();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(second.ran());
    QVERIFY(!QFile::exists(specFile));
}

// A Windows-1252 file, as spreadsheet programs save CSV: read in the character set chosen; the wheel over a
// field box scrolls the long column list and leaves the field; after the import the address list on show
// has the new rows at once; the next import starts with this one's file, character set and mapping.
void DatabaseFilesTest::addressImportOfAnsiTextKeepsItsMappingAndShowsTheRows() {
    Program prog;
    prog.w().ZeigeAdressen();
    auto* list = prog.w().Panel2->findChild<TFrame_Adressen*>();
    QVERIFY(list);
    QCOMPARE(list->Adressen->rowCount(), 0);
    QByteArray header = "Name;Ort";
    QByteArray row = "J\xFCrgen M\xFCller;K\xF6ln";
    for (int i = 0; i < 40; ++i) {
        header += ";Extra" + QByteArray::number(i);
        row += ";x";
    }
    const QString source = prog.dir.filePath("ansi.csv");
    writeFile(source, header + "\r\n" + row + "\r\n");
    const auto field = [](AddressImportDialog& d, int r) {
        return qobject_cast<QComboBox*>(d.columns->cellWidget(r, 2));
    };
    prog.ui().files = {source};
    const uitest::OnModal<AddressImportDialog> first([&](AddressImportDialog& d) {
        d.resize(900, 500);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.chooseFileButton->click();
        QCOMPARE(d.columns->rowCount(), 42);
        QVERIFY(d.columns->item(0, 1)->text() != QStringLiteral("Jürgen Müller"));
        d.encodingBox->setCurrentIndex(d.encodingBox->findText("Windows-1252"));
        emit d.encodingBox->activated(d.encodingBox->currentIndex());
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Jürgen Müller"));
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
        // The wheel over the first field box: the list scrolls, the field stays.
        QScrollBar* bar = d.columns->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QComboBox* box = field(d, 0);
        const int chosen = box->currentIndex();
        const QPoint at(box->width() / 2, box->height() / 2);
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QVERIFY(bar->value() > 0);
        QCOMPARE(box->currentIndex(), chosen);
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(first.ran());
    // The forty columns without a field are said, the first ten by name.
    QString ansiLeftOut = LeftOut;
    for (int i = 0; i < 10; ++i)
        ansiLeftOut += QString("%1Spalte %2 \"Extra%3\"").arg(i ? ", " : "").arg(i + 3).arg(i);
    ansiLeftOut += " und 30 weitere";
    QCOMPARE(prog.ui().messages, QStringList({"1 Adresse(n) eingelesen." + ansiLeftOut}));
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT Name, City FROM Addresses"),
             QStringLiteral("Jürgen Müller|Köln"));
    QCOMPARE(list->Adressen->rowCount(), 1);
    QCOMPARE(list->Adressen->record(0).value("Name").toString(), QStringLiteral("Jürgen Müller"));

    const uitest::OnModal<AddressImportDialog> second([&](AddressImportDialog& d) {
        QCOMPARE(d.fileEdit->text(), source);
        QCOMPARE(d.encodingBox->currentText(), QStringLiteral("Windows-1252"));
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Jürgen Müller"));
        QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
        d.reject();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(second.ran());
}

// Two files of different column orders in a row: the second file's columns find their fields by their
// captions (the one the user mapped by hand by the caption it had in the first file), never by the places
// the first file's columns had; its values land in their fields.
void DatabaseFilesTest::addressImportMapsTheNextFileByItsCaptions() {
    Program prog;
    const QString first = prog.dir.filePath("erste.csv");
    const QString second = prog.dir.filePath("zweite.csv");
    writeFile(first, "Kd-Nr;Name;Ort\r\nK1;M\xC3\xBCller;Berlin\r\n");
    writeFile(second, "Name;Ort;Telefon;Kd-Nr;Hausnummer\r\nMeier;Essen;0201 123;K2;7\r\n");
    // The fields chosen, by name.
    const auto fields = [](AddressImportDialog& d) {
        QStringList shown;
        for (int r = 0; r < d.columns->rowCount(); ++r)
            shown << qobject_cast<QComboBox*>(d.columns->cellWidget(r, 2))->currentData().toString();
        return shown;
    };
    prog.ui().files = {first};
    const uitest::OnModal<AddressImportDialog> firstRun([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QCOMPARE(fields(d), QStringList({"", "Name", "City"}));
        auto* number = qobject_cast<QComboBox*>(d.columns->cellWidget(0, 2));
        number->setCurrentIndex(number->findData("AddressNo"));
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(firstRun.ran());
    QCOMPARE(prog.ui().messages, QStringList({"1 Adresse(n) eingelesen."}));

    prog.ui().files = {second};
    const uitest::OnModal<AddressImportDialog> secondRun([&](AddressImportDialog& d) {
        // The last import comes back as it was.
        QCOMPARE(d.fileEdit->text(), first);
        QCOMPARE(fields(d), QStringList({"AddressNo", "Name", "City"}));
        d.chooseFileButton->click();
        QCOMPARE(fields(d), QStringList({"Name", "City", "", "AddressNo", "HouseNo"}));
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(secondRun.ran());
    QCOMPARE(prog.ui().messages.last(), "1 Adresse(n) eingelesen." + LeftOut + "Spalte 3 \"Telefon\"");
    QCOMPARE(uitest::sqlite3(prog.mainFile(),
                             "SELECT AddressNo, Name, City, quote(HouseNo) FROM Addresses ORDER BY ID"),
             QStringLiteral("K1|Müller|Berlin|NULL\nK2|Meier|Essen|7"));
}

// A Word document and an Access database hold several tables: the window offers them, the columns shown are
// those of the table chosen, the choice is kept for the next import; an Access table names its columns.
void DatabaseFilesTest::addressImportOffersTheTablesOfWordAndAccessFiles() {
    Program prog;
    const auto made = [&](const char* kind) {
        const QString file = prog.dir.filePath(QStringLiteral("adressen.") + kind);
        int code = -1;
        run(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/make_address_sources.py", kind, file}, {}, &code);
        return code == 0 ? file : QString();
    };
    const QString word = made("docx");
    const QString access = made("mdb");
    QVERIFY(!word.isEmpty() && !access.isEmpty());
    const auto field = [](AddressImportDialog& d, int r) {
        return qobject_cast<QComboBox*>(d.columns->cellWidget(r, 2));
    };
    const auto offered = [](QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    };
    // Only name and place are taken: the other columns stay without a field.
    const auto nameAndPlace = [&](AddressImportDialog& d) {
        for (int r = 2; r < d.columns->rowCount(); ++r)
            field(d, r)->setCurrentIndex(0);
        QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
    };
    prog.ui().files = {word};
    const uitest::OnModal<AddressImportDialog> first([&](AddressImportDialog& d) {
        QVERIFY(!d.tableBox->isEnabled());
        d.chooseFileButton->click();
        QVERIFY(d.tableBox->isEnabled());
        QCOMPARE(offered(d.tableBox), QStringList({"1", "2"}));
        QCOMPARE(d.columns->rowCount(), 2);
        QCOMPARE(d.columns->item(0, 0)->text(), QStringLiteral("Stand"));
        d.tableBox->setCurrentIndex(1);
        emit d.tableBox->activated(1);
        QCOMPARE(d.columns->rowCount(), 6);
        QCOMPARE(d.columns->item(1, 0)->text(), QStringLiteral("Ort"));
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Müller"));
        nameAndPlace(d);
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(first.ran());
    QCOMPARE(prog.ui().messages, QStringList({"2 Adresse(n) eingelesen." + MadeSourcesLeftOut}));

    prog.ui().files = {access};
    const uitest::OnModal<AddressImportDialog> second([&](AddressImportDialog& d) {
        QCOMPARE(d.fileEdit->text(), word);
        QCOMPARE(d.tableBox->currentText(), QStringLiteral("2"));
        d.chooseFileButton->click();
        QCOMPARE(offered(d.tableBox), QStringList({"Adressen"}));
        QVERIFY(!d.captionsBox->isEnabled());
        QCOMPARE(d.columns->item(2, 0)->text(), QStringLiteral("Besuch"));
        QCOMPARE(d.columns->item(1, 1)->text(), QStringLiteral("Bad Weiß"));
        nameAndPlace(d);
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(second.ran());
    QCOMPARE(prog.ui().messages.last(), "2 Adresse(n) eingelesen." + MadeSourcesLeftOut);
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT Name, City FROM Addresses ORDER BY ID"),
             QStringLiteral("Müller|Bad Weiß\nMeier \"GmbH\"|Köln\nMüller|Bad Weiß\nMeier \"GmbH\"|Köln"));
}

// A Paradox table is offered by the file chooser and read with its field names as captions and its texts in
// the header's DOS code page; a damaged one shows the reason and the window stays open with nothing imported.
void DatabaseFilesTest::addressImportReadsParadoxTablesAndRefusesDamagedOnes() {
    Program prog;
    const QString table = prog.dir.filePath("adressen.db");
    QVERIFY(dbtest::writeParadoxTable(table));
    const QString damaged = prog.dir.filePath("kaputt.db");
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray claimsMore = dbtest::patched<quint32>(f.readAll(), dbtest::ParadoxRecordsAt, 3);
        writeFile(damaged, claimsMore);
    }
    const auto field = [](AddressImportDialog& d, int r) {
        return qobject_cast<QComboBox*>(d.columns->cellWidget(r, 2));
    };
    prog.ui().files = {damaged, table};
    const uitest::OnModal<AddressImportDialog> dialog([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QVERIFY(prog.ui().fileRequests.last().contains(QStringLiteral(" *.db ")));
        // The damaged table is said as soon as it is chosen; it shows no columns to import.
        QCOMPARE(prog.ui().messages.last(),
                 damaged + " ist beschädigt: Der Dateikopf zählt mehr Datensätze, als die Datei enthält.");
        QCOMPARE(d.columns->rowCount(), 0);
        d.runButton->click();
        QCOMPARE(prog.ui().messages.last(), QStringLiteral("Keiner Spalte ist ein Feld zugeordnet."));
        QVERIFY(d.isVisible());

        d.chooseFileButton->click();
        QVERIFY(!d.captionsBox->isEnabled());
        QVERIFY(d.captionsBox->isChecked());
        QCOMPARE(d.columns->rowCount(), 6);
        QCOMPARE(d.columns->item(1, 0)->text(), QStringLiteral("Ort"));
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Müller"));
        QCOMPARE(d.columns->item(1, 1)->text(), QStringLiteral("Bad Weiß"));
        QCOMPARE(d.columns->item(2, 1)->text(), QStringLiteral("01.03.2024"));
        for (int r = 2; r < d.columns->rowCount(); ++r)
            field(d, r)->setCurrentIndex(0);
        QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(dialog.ran());
    QCOMPARE(prog.ui().messages.last(), "2 Adresse(n) eingelesen." + MadeSourcesLeftOut);
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT Name, City FROM Addresses ORDER BY ID"),
             QStringLiteral("Müller|Bad Weiß\nMeier \"GmbH\"|Köln"));
}

// Return in the file field after typing a name shows the file's columns and stores nothing; only the import
// button imports. The columns that hold values but go to no field are named beside the list and, for the
// whole file, in the import's message; the fields are offered by the captions of the program's language, in
// which a German file's "Ort" matches no field of the English program.
void DatabaseFilesTest::addressImportRunsOnlyByItsButtonAndNamesTheColumnsLeftOut() {
    struct Case {
        int language;
        QStringList offered, notOffered;
        QString shownBefore;       // beside the list once the file is read
        QString shownAfterMapping; // after the user gave "Ort" its field
        QString message;
    };
    const Case cases[] = {
        {1,
         {"Vorname", "Ort"},
         {"First name", "City"},
         "Diese Spalten haben Werte, aber kein Feld, und werden nicht eingelesen: Spalte 3 \"Telefon\"",
         "Diese Spalten haben Werte, aber kein Feld, und werden nicht eingelesen: Spalte 3 \"Telefon\"",
         "150 Adresse(n) eingelesen.\r\nNicht eingelesen, da keinem Feld zugeordnet: Spalte 3 \"Telefon\", "
         "Spalte 5 \"Notiz\""},
        {3,
         {"First name", "City"},
         {"Vorname", "Ort"},
         "These columns have values but no field and are not imported: column 2 \"Ort\", column 3 "
         "\"Telefon\"",
         "These columns have values but no field and are not imported: column 3 \"Telefon\"",
         "150 addresses imported.\r\nNot imported, as they go to no field: column 3 \"Telefon\", column 5 "
         "\"Notiz\""},
    };
    for (const Case& c : cases) {
        Program prog;
        if (c.language != 1)
            prog.w().ChangeLanguage(c.language);
        prog.ui().messages.clear();
        // "Leer" holds nothing; "Notiz" holds a value only after the records shown.
        QByteArray text = "Name;Ort;Telefon;Leer;Notiz\r\n";
        for (int i = 1; i <= 150; ++i)
            text += "M\xC3\xBCller " + QByteArray::number(i) + ";Berlin;0201 " + QByteArray::number(i) +
                    ";;" + (i == 150 ? "zuletzt" : "") + "\r\n";
        const QString source = prog.dir.filePath("kunden.csv");
        writeFile(source, text);
        const auto field = [](AddressImportDialog& d, int row) {
            return qobject_cast<QComboBox*>(d.columns->cellWidget(row, 2));
        };
        const uitest::OnModal<AddressImportDialog> dialog([&](AddressImportDialog& d) {
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.fileEdit->setFocus();
            QTest::keyClicks(d.fileEdit, source);
            QTest::keyClick(d.fileEdit, Qt::Key_Return);
            QVERIFY(d.isVisible());
            QCOMPARE(prog.ui().messages, QStringList());
            QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT COUNT(*) FROM Addresses"), QStringLiteral("0"));
            QCOMPARE(d.columns->rowCount(), 5);
            QCOMPARE(d.columns->item(2, 1)->text(), QStringLiteral("0201 1"));
            QStringList offered;
            for (int i = 0; i < field(d, 0)->count(); ++i)
                offered << field(d, 0)->itemText(i);
            for (const QString& name : c.offered)
                QVERIFY2(offered.contains(name), qPrintable(offered.join(',')));
            for (const QString& name : c.notOffered)
                QVERIFY2(!offered.contains(name), qPrintable(offered.join(',')));
            QVERIFY(d.unusedLabel->isVisible());
            QCOMPARE(d.unusedLabel->text(), c.shownBefore);
            // Return again reads the file again; still nothing is stored.
            QTest::keyClick(d.fileEdit, Qt::Key_Return);
            QVERIFY(d.isVisible());
            QCOMPARE(uitest::sqlite3(prog.mainFile(), "SELECT COUNT(*) FROM Addresses"), QStringLiteral("0"));
            QCOMPARE(d.columns->rowCount(), 5);
            field(d, 1)->setCurrentIndex(field(d, 1)->findData("City"));
            QCOMPARE(d.unusedLabel->text(), c.shownAfterMapping);
            field(d, 2)->setCurrentIndex(field(d, 2)->findData("Memo"));
            QVERIFY(!d.unusedLabel->isVisible());
            field(d, 2)->setCurrentIndex(0);
            QVERIFY(d.unusedLabel->isVisible());
            d.runButton->click();
        });
        prog.w().Adressimport1->trigger();
        QVERIFY(dialog.ran());
        QCOMPARE(prog.ui().messages, QStringList{c.message});
        QCOMPARE(uitest::sqlite3(prog.mainFile(),
                                 "SELECT COUNT(*), MIN(City), MAX(City), COUNT(Memo) FROM Addresses"),
                 QStringLiteral("150|Berlin|Berlin|0"));
    }
}

void DatabaseFilesTest::backupWritesBothFilesInOrder() {
    Program prog;
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
    prog.w().now = [] { return QDateTime(QDate(2019, 3, 7), QTime(9, 5, 41)); };
    const QString archive = prog.dir.filePath("b.zdvx");
    prog.ui().saveFiles = {archive};
    // No progress is shown while the user still chooses the file.
    bool progressWhileAsking = true;
    prog.ui().whileAsking = [&] { progressWhileAsking = prog.w().ProgressBar1->isVisibleTo(&prog.w()); };
    prog.w().Datensicherung1->trigger();
    prog.ui().whileAsking = {};
    QVERIFY(!progressWhileAsking);
    QCOMPARE(prog.ui().messages, QStringList{"Datensicherung erfolgreich abgeschlossen!"});
    QVERIFY(prog.ui().saveRequests.last().contains(prog.p->dm->IniDateiPfad +
                                                   "/Backup/MX9_2019_03_07_09_05.zdvx"));
    QVERIFY(QFileInfo(prog.p->dm->IniDateiPfad + "/Backup").isDir());
    QVERIFY(!prog.w().ProgressBar1->isVisible());
    QVERIFY(prog.connected());

    int code = -1;
    const QString listing = run("7z", {"l", "-slt", archive}, {}, &code);
    QCOMPARE(code, 0);
    QStringList paths;
    for (const QString& line : listing.split('\n'))
        if (line.startsWith(QStringLiteral("Path = ")))
            paths << line.mid(7).trimmed();
    QCOMPARE(paths, QStringList({archive, "MX9_DVX.mxk", "MX9.mxk"}));
    QVERIFY(listing.contains(QStringLiteral("Type = 7z")));

    const QString out = prog.dir.filePath("x");
    run("7z", {"x", "-o" + out, archive}, {}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(bytes(out + "/MX9.mxk"), bytes(prog.mainFile()));
    QCOMPARE(bytes(out + "/MX9_DVX.mxk"), bytes(prog.dvxFile()));
}

void DatabaseFilesTest::backupKeepsExistingFileOnNo() {
    Program prog;
    const QString archive = prog.dir.filePath("old.zdvx");
    writeFile(archive, "an older backup");
    prog.ui().saveFiles = {archive};
    prog.ui().answers = {false};
    prog.w().Datensicherung1->trigger();
    QCOMPARE(prog.ui().messages, QStringList{"Datensicherung konnte nicht abgeschlossen werden!"});
    QCOMPARE(bytes(archive), QByteArray("an older backup"));
    QVERIFY(prog.connected());

    // Cancelled in the dialog: the same message.
    prog.ui().messages.clear();
    prog.w().Datensicherung1->trigger();
    QCOMPARE(prog.ui().messages, QStringList{"Datensicherung konnte nicht abgeschlossen werden!"});
}

void DatabaseFilesTest::restoreRefusesMalformedArchives() {
    Program prog;
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
    const QString src = prog.dir.filePath("src");
    QVERIFY(QDir().mkpath(src + "/sub"));
    // Closed copies of the working pair to build archives from.
    QVERIFY(QFile::copy(prog.mainFile(), src + "/MX9.mxk"));
    QVERIFY(QFile::copy(prog.dvxFile(), src + "/MX9_DVX.mxk"));
    QVERIFY(QFile::copy(prog.mainFile(), src + "/sub/MX9.mxk"));
    QVERIFY(QFile::copy(prog.dvxFile(), src + "/sub/MX9_DVX.mxk"));
    QVERIFY(QDir().mkpath(src + "/empty"));
    writeFile(src + "/empty/MX9.mxk", "");
    QVERIFY(QFile::copy(prog.dvxFile(), src + "/empty/MX9_DVX.mxk"));
    QVERIFY(QDir().mkpath(src + "/text"));
    writeFile(src + "/text/MX9.mxk", "SQLite format 3 but not really");
    QVERIFY(QFile::copy(prog.dvxFile(), src + "/text/MX9_DVX.mxk"));
    QVERIFY(QDir().mkpath(src + "/swapped"));
    QVERIFY(QFile::copy(prog.dvxFile(), src + "/swapped/MX9.mxk"));
    QVERIFY(QFile::copy(prog.mainFile(), src + "/swapped/MX9_DVX.mxk"));

    struct Case {
        const char* name;
        QString folder;
        QStringList paths;
    };
    const QList<Case> cases = {
        {"no DVX entry", src, {"MX9.mxk"}},
        {"no main entry", src, {"MX9_DVX.mxk"}},
        {"entries in a folder", src, {"sub/MX9_DVX.mxk", "sub/MX9.mxk"}},
        {"empty main entry", src + "/empty", {"MX9_DVX.mxk", "MX9.mxk"}},
        {"main entry no database", src + "/text", {"MX9_DVX.mxk", "MX9.mxk"}},
        {"entries swapped", src + "/swapped", {"MX9_DVX.mxk", "MX9.mxk"}},
    };
    const QByteArray mainBefore = bytes(prog.mainFile());
    const QByteArray dvxBefore = bytes(prog.dvxFile());
    int n = 0;
    for (const Case& c : cases) {
        const QString archive = prog.dir.filePath(QStringLiteral("bad%1.zdvx").arg(n++));
        QVERIFY2(make7z(archive, c.folder, c.paths), c.name);
        prog.ui().messages.clear();
        prog.ui().files = {archive};
        prog.w().Wiederherstellung1->trigger();
        QVERIFY2(prog.ui().messages.size() == 1 && prog.ui().messages.first().startsWith(NotABackup), c.name);
        QVERIFY2(prog.ui().questions.isEmpty(), c.name);
        QVERIFY2(prog.connected(), c.name);
    }
    // A legacy backup: refused at once, before any converter runs.
    const QString legacy = prog.dir.filePath("Alt.MX9");
    writeFile(legacy, "legacy backup");
    prog.ui().messages.clear();
    prog.ui().files = {legacy};
    prog.w().Wiederherstellung1->trigger();
    QCOMPARE(prog.ui().messages,
             QStringList{
                 "Datensicherungen älterer Programmversionen (.MX9) können nicht wiederhergestellt werden: "
                 "ihr Format ist nicht bekannt. Es wurde nichts geändert.\r\n" +
                 legacy});
    QVERIFY(prog.ui().questions.isEmpty());
    QVERIFY(prog.connected());
    QVERIFY(!QFileInfo::exists(prog.p->dm->IniDateiPfad + "/Temp/MX9_Backup.mxk"));
    // Not an archive at all, and a kind of file no restore takes.
    writeFile(prog.dir.filePath("text.ZDVX"), "plain text");
    writeFile(prog.dir.filePath("notes.txt"), "plain text");
    // 97 bytes whose header announces streams of 21 GiB each, which the archive library would allocate whole
    // before reading a byte of them.
    writeFile(
        prog.dir.filePath("huge.zdvx"),
        QByteArray::fromHex(
            "377abcaf271c0004fd293f5004000000000000003d00000000000000db5562744142434417060004090101010100070b"
            "010004010001000100140303011b0401030004010502000102060cf500000040f500000040f500000040f50000004000"
            "00"));
    for (const QString& f :
         {prog.dir.filePath("text.ZDVX"), prog.dir.filePath("notes.txt"), prog.dir.filePath("huge.zdvx")}) {
        prog.ui().messages.clear();
        prog.ui().files = {f};
        prog.w().Wiederherstellung1->trigger();
        QVERIFY(prog.ui().messages.first().startsWith(NotABackup));
    }
    QCOMPARE(bytes(prog.mainFile()), mainBefore);
    QCOMPARE(bytes(prog.dvxFile()), dvxBefore);
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "pragma integrity_check"), QStringLiteral("ok"));
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 1);
    QCOMPARE(uitest::sqlite3(prog.dvxFile(), "pragma integrity_check"), QStringLiteral("ok"));
    QVERIFY(!QFileInfo::exists(prog.mainFile() + ".before-restore"));
    // Nothing left behind beside the databases.
    QCOMPARE(QDir(QFileInfo(prog.mainFile()).path()).entryList({"MX9.*.*"}, QDir::Files), QStringList());
}

void DatabaseFilesTest::restoreRefusesForeignSchemasAndOversizedEntries() {
    Program prog;
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
    const QString src = prog.dir.filePath("src");
    struct Case {
        const char* name;
        const char* mainSql; // changes the copy of the main database
        const char* dvxSql;  // changes the copy of the DVX database
        const char* problem; // in the message
    };
    const Case cases[] = {
        {"trigger in main", "CREATE TRIGGER wipe AFTER INSERT ON Data BEGIN DELETE FROM Data; END", nullptr,
         "den Trigger wipe"},
        {"view in main", "CREATE VIEW v AS SELECT * FROM Data", nullptr, "die Sicht v"},
        {"foreign table in main", "CREATE TABLE Extra (a)", nullptr, "Tabelle Extra"},
        {"table missing in main", "DROP TABLE Company", nullptr, "Die Tabelle Company fehlt."},
        {"column missing in main", "ALTER TABLE Company DROP COLUMN Phone", nullptr,
         "In der Tabelle Company fehlt die Spalte Phone."},
        {"foreign column in main", "ALTER TABLE Reports ADD COLUMN Evil TEXT", nullptr, "Spalte Evil"},
        {"trigger in DVX", nullptr, "CREATE TRIGGER wipe AFTER INSERT ON Meas BEGIN DELETE FROM Meas; END",
         "den Trigger wipe"},
        {"table missing in DVX", nullptr, "DROP TABLE Resultfields", "Die Tabelle Resultfields fehlt."},
    };
    const QByteArray mainBefore = bytes(prog.mainFile());
    const QByteArray dvxBefore = bytes(prog.dvxFile());
    int n = 0;
    const auto restore = [&](const QString& folder) {
        const QString archive = prog.dir.filePath(QStringLiteral("foreign%1.zdvx").arg(n++));
        if (!make7z(archive, folder, {"MX9_DVX.mxk", "MX9.mxk"}))
            return QStringLiteral("no archive");
        prog.ui().messages.clear();
        prog.ui().files = {archive};
        prog.w().Wiederherstellung1->trigger();
        return prog.ui().messages.join(u'\n');
    };
    for (const Case& c : cases) {
        const QString folder = src + QStringLiteral("/%1").arg(n);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(prog.mainFile(), folder + "/MX9.mxk"));
        QVERIFY(QFile::copy(prog.dvxFile(), folder + "/MX9_DVX.mxk"));
        if (c.mainSql)
            uitest::sqlite3(folder + "/MX9.mxk", QString::fromUtf8(c.mainSql));
        if (c.dvxSql)
            uitest::sqlite3(folder + "/MX9_DVX.mxk", QString::fromUtf8(c.dvxSql));
        const QString message = restore(folder);
        QVERIFY2(message.startsWith(NotABackup) && message.contains(QString::fromUtf8(c.problem)),
                 qPrintable(QString::fromUtf8(c.name) + ": " + message));
        QVERIFY2(prog.ui().questions.isEmpty(), c.name);
        QVERIFY2(prog.connected(), c.name);
    }

    // An entry of 256 MiB of zeros packs into a few kilobytes: refused by the size its header states before
    // anything of it is read or written beside the database.
    const QString bomb = src + "/bomb";
    QVERIFY(QDir().mkpath(bomb));
    QVERIFY(QFile::copy(prog.dvxFile(), bomb + "/MX9_DVX.mxk"));
    {
        QFile f(bomb + "/MX9.mxk");
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(256) << 20));
    }
    const QString message = restore(bomb);
    QVERIFY2(message.startsWith(NotABackup) &&
                 message.contains("decoded size larger than an archive of this size can hold"),
             qPrintable(message));
    QVERIFY(QFileInfo(prog.dir.filePath(QStringLiteral("foreign%1.zdvx").arg(n - 1))).size() < (1 << 20));

    QCOMPARE(bytes(prog.mainFile()), mainBefore);
    QCOMPARE(bytes(prog.dvxFile()), dvxBefore);
    QCOMPARE(uitest::sqlite3(prog.mainFile(), "pragma integrity_check"), QStringLiteral("ok"));
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 1);
    QVERIFY(!QFileInfo::exists(prog.mainFile() + ".before-restore"));
    QCOMPARE(QDir(QFileInfo(prog.mainFile()).path()).entryList({"MX9.*.*"}, QDir::Files), QStringList());
}

void DatabaseFilesTest::restoreReplacesBothFiles() {
    Program prog;
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("1"));
    const QString archive = prog.dir.filePath("good.zdvx");
    prog.ui().saveFiles = {archive};
    prog.w().Datensicherung1->trigger();
    QCOMPARE(prog.ui().messages, QStringList{"Datensicherung erfolgreich abgeschlossen!"});
    const QByteArray savedMain = bytes(prog.mainFile());
    const QByteArray savedDvx = bytes(prog.dvxFile());
    prog.p->addMeasurement(QStringLiteral("KLV"), QStringLiteral("2"));
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 2);

    // The upper-case extension goes the archive way too; answered No nothing changes.
    const QString upper = prog.dir.filePath("GOOD.ZDVX");
    QVERIFY(QFile::copy(archive, upper));
    prog.ui().messages.clear();
    prog.ui().files = {upper};
    prog.ui().answers = {false};
    prog.w().Wiederherstellung1->trigger();
    QCOMPARE(prog.ui().questions.size(), 1);
    QVERIFY(prog.ui().questions.first().startsWith(
        "Warnung! Alle bestehenden Daten werden mit der Sicherung vom "));
    QVERIFY(prog.ui().messages.isEmpty());
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 2);
    QVERIFY(prog.connected());

    // A copy of the main database (".mxk", any case) goes the data module's way; declined, it stays open.
    const QString copy = prog.dir.filePath("COPY.MXK");
    QVERIFY(QFile::copy(prog.mainFile(), copy));
    prog.ui().questions.clear();
    prog.ui().files = {copy};
    prog.ui().answers = {false};
    prog.w().Wiederherstellung1->trigger();
    QCOMPARE(prog.ui().questions.size(), 1);
    QVERIFY(prog.ui().messages.isEmpty());
    QVERIFY(prog.connected());

    prog.w().show();
    prog.ui().files = {archive};
    prog.ui().answers = {true};
    prog.w().Wiederherstellung1->trigger();
    QCOMPARE(prog.ui().messages, QStringList{"Bitte Programm neu starten."});
    QVERIFY(!prog.w().isVisible());
    QCOMPARE(bytes(prog.mainFile()), savedMain);
    QCOMPARE(bytes(prog.dvxFile()), savedDvx);
    QCOMPARE(prog.rows(prog.mainFile(), "Data"), 1);
    QCOMPARE(prog.rows(prog.mainFile() + ".before-restore", "Data"), 2);
    QVERIFY(QFileInfo::exists(prog.dvxFile() + ".before-restore"));
}

void DatabaseFilesTest::serverDatabase() {
    if (!qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST"))
        QSKIP("no MariaDB test server (run through scripts/test)");
    ServerDatabase server;
    QVERIFY(server.ok);
    QTemporaryDir dir;
    server.writeSettings(dir.path());
    ProgramUnderTest p(dir.path());
    QVERIFY(p.dm->DB_is_ClientServer);
    QVERIFY(p.dm->UniConnection1().isOpen());
    p.ui.messages.clear();

    QVERIFY(!p.window->Datenbankkomprimieren1->isVisible());
    QVERIFY(!p.window->neuenDatenbestandanlegen1->isVisible());
    QVERIFY(p.window->Datensicherung1->isVisible());
    p.window->Datensicherung1->trigger();
    p.window->Wiederherstellung1->trigger();
    QCOMPARE(p.ui.messages, QStringList({"Datensicherung kann nur am Server durchgeführt werden.",
                                         "Wiederherstellung kann nur am Server durchgeführt werden."}));
    QVERIFY(p.ui.saveRequests.isEmpty());
    QVERIFY(p.ui.fileRequests.isEmpty());

    // The exchange file is written from the server database's list.
    p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("77"));
    p.click(TVkxDeviceType_general::dtKLV);
    const QString file = dir.filePath("server.MXE");
    p.ui.saveFiles = {file};
    p.window->Datenaustauschdateieistellen1->trigger();
    QCOMPARE(uitest::sqlite3(file, "SELECT SerialNo FROM Data"), QStringLiteral("77"));
    QVERIFY(p.dm->UniConnection1().isOpen());
}

// A new server database, made with the schema script, shows the column titles of a new local file: the list
// of a family and the address list, in German and in English. A second start adds no caption row again.
void DatabaseFilesTest::serverDatabaseShowsTheCaptionsOfANewFile() {
    if (!qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST"))
        QSKIP("no MariaDB test server (run through scripts/test)");
    // Language, list, field name and the title the list shows for it, for every column.
    const auto titles = [](ProgramUnderTest& p, QStringList& shown) {
        const auto add = [&](const QString& list, const QAbstractItemModel* model) {
            QVERIFY(model && model->columnCount() > 10);
            for (int c = 0; c < model->columnCount(); ++c)
                shown << list + " " + model->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() +
                             "=" + model->headerData(c, Qt::Horizontal).toString();
        };
        for (const int language : {1, 3}) {
            p.window->ChangeLanguage(language);
            for (const auto family :
                 {TVkxDeviceType_general::dtSORIK, TVkxDeviceType_general::dtZIMBA_handy}) {
                p.click(family);
                auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
                QVERIFY(frame);
                add(QString("%1 %2").arg(language).arg(int(family)), frame->DBGrid1->model());
            }
            p.window->ZeigeAdressen();
            auto* addresses = qobject_cast<TFrame_Adressen*>(p.window->currentFrame());
            QVERIFY(addresses);
            add(QString("%1 addresses").arg(language), addresses->DBGrid1->model());
        }
    };
    QTemporaryDir localRoot;
    QStringList local;
    {
        ProgramUnderTest p(localRoot.path());
        QVERIFY(!p.dm->DB_is_ClientServer);
        titles(p, local);
    }
    for (const char* title : {"1 4 SerNoMeas=Messung Nr.", "3 4 SerNoMeas=Measurement no.",
                              "1 addresses AddressNo=Adress-Nr.", "3 addresses FirstName=First name"})
        QVERIFY2(local.contains(title), qPrintable(local.join('\n')));

    ServerDatabase server;
    QVERIFY(server.ok);
    QTemporaryDir serverRoot;
    server.writeSettings(serverRoot.path());
    {
        ProgramUnderTest p(serverRoot.path());
        QVERIFY(p.dm->DB_is_ClientServer);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join('\n')));
        QStringList shown;
        titles(p, shown);
        QCOMPARE(shown, local);
    }
    const QString rows = server.sql("SELECT COUNT(*), COUNT(DISTINCT Name) FROM Design");
    QVERIFY2(rows.section('\t', 0, 0).toInt() >= 10, qPrintable(rows));
    {
        ProgramUnderTest again(serverRoot.path());
        QVERIFY2(again.ui.messages.isEmpty(), qPrintable(again.ui.messages.join('\n')));
    }
    QCOMPARE(server.sql("SELECT COUNT(*), COUNT(DISTINCT Name) FROM Design"), rows);
    QCOMPARE(rows.section('\t', 0, 0), rows.section('\t', 1, 1));
}

QTEST_MAIN(DatabaseFilesTest)
#include "qt_database_files.moc"
