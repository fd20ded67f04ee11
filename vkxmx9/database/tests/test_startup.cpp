/*
 * Exercises start-up of the data module against a private settings root. On a first start it
 * creates the settings folder, SET.INI and the main database at version 1.5. It also covers reuse
 * of a database named in an existing SET.INI, the language setting, and the ways start-up ends
 * when the database or the folder cannot be had. The tests inspect results through the sqlite3
 * helper, file modes and bytes, and the messages the module shows through FakeUi. Further tests
 * cover ErstelleNeueDatenbank, which creates a file at 1.4 and refuses to overwrite one, and the
 * removal of leftovers from an interrupted creation.
 */
#include "AppFolders.h"
#include "IniFile.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using dbtest::sqlite3;

namespace {

// root gives each test its own settings tree, and dbFile is the default database path inside it.
// column splits multi-row sqlite3 output into one list entry per row.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { dbtest::ensureApp(); }
    QString dbFile() const { return root.settings() + "/MX9.s3db"; }
    QStringList column(const QString& sql) const { return sqlite3(dbFile(), sql).split('\n'); }

    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
};

// Columns as the sqlite3 tool reports them: name|declared type|not null|default|primary key.
QStringList tableInfo(const QString& file, const QString& table) {
    // notnull is quoted because NOTNULL is an SQL keyword. coalesce turns a missing default into
    // an empty field, so every row has five fields.
    return sqlite3(file,
                   QStringLiteral(
                       "SELECT name||'|'||type||'|'||\"notnull\"||'|'||coalesce(dflt_value,'')||'|'||pk "
                       "FROM pragma_table_info('%1')")
                       .arg(table))
        .split('\n');
}

// The text before the first space becomes the name and the rest the declared type. For example
// "HouseNo INTEGER" gives "HouseNo|INTEGER|0||0": nullable, no default, not part of the key.
QStringList nullable(std::initializer_list<const char*> cols) {
    QStringList out;
    for (const char* c : cols) {
        const QString s = QString::fromLatin1(c);
        out << s.section(' ', 0, 0) + '|' + s.section(' ', 1) + "|0||0";
    }
    return out;
}

const QString AutoId = "ID|INTEGER|1|'1'|1";

// First start on an empty root.
TEST_F(StartupTest, FirstStartCreatesFolderSettingsAndCurrentDatabase) {
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_TRUE(dm.DBConnection_ok);
        EXPECT_FALSE(dm.TerminateRequested);
        EXPECT_EQ(dm.IniDateiPfad, root.settings());
        EXPECT_EQ(dm.IniGridPfad, root.settings() + "/Grids");
        EXPECT_EQ(dm.DatabaseFileName, dbFile());
        EXPECT_EQ(dm.providerName(), "SQLite");
        // The only message is the notice that the database is created. Its text is compared with
        // its "\r\n" and "\r\r\n" breaks exactly as written.
        ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join("\n").toStdString();
        EXPECT_EQ(ui.messages[0],
                  QString::fromUtf8("Datenbank existiert nicht: \r\n") + dbFile() + "\r\r\nWird erstellt.");
        EXPECT_EQ(dm.CheckTabellenVersionen(), 1) << "already current";
    }
    // These checks run after dm has gone out of scope. The settings folder and the folder above it
    // must be owner-only (0700). SET.INI must be a byte copy of the program folder's template with
    // mode 0600.
    EXPECT_EQ(dbtest::fileMode(root.settings()), 0700);
    EXPECT_EQ(dbtest::fileMode(root.root() + "/ValmorGmbH"), 0700);
    const QString ini = root.settings() + "/SET.INI";
    EXPECT_EQ(dbtest::fileBytes(ini), dbtest::fileBytes(AppFolders::programFile("SET.INI")));
    EXPECT_EQ(dbtest::fileMode(ini), 0600);

    // What the sqlite3 tool sees in the new file.
    EXPECT_EQ(sqlite3(dbFile(), "SELECT MajorVersion||'.'||MinorVersion FROM Version_MX9"), "1.5");
    EXPECT_EQ(
        column(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
        QStringList({"Addresses", "Company", "Data", "Design", "Documents", "DropList", "Reports",
                     "TestGases", "Version_MX9"}));
    EXPECT_EQ(column("SELECT name||':'||(SELECT group_concat(name) FROM pragma_index_info(m.name)) FROM "
                     "sqlite_master m "
                     "WHERE type='index' AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
              QStringList({"IDX_DATA_DATE:StartDateMeas,StartTimeMeas", "IDX_DATA_MENUNAME:MenuName",
                           "IDX_DATA_NAME:Name", "IDX_DATA_PLACE:City,Street,HouseNo,ExtraInfo",
                           "IDX_DATA_STARTDATEMEAS:StartDateMeas", "IDX_DATA_STARTTIMEMEAS:StartTimeMeas",
                           "IDX_DATA_TYPE:Type", "IDX_DESIGN_NAME:Name", "IDX_DOCUMENTS_INCNO:IncNo",
                           "IDX_REPORTS_TYPE_TEXT:Text,Type"}));

    // Differences between the tables show here. DropList's ID is NOT NULL with default '1' but no
    // primary key. Reports has no ID at all. In Version_MX9, MajorVersion is the key.
    EXPECT_EQ(tableInfo(dbFile(), "Addresses"),
              QStringList{AutoId} +
                  nullable({"AddressNo VARCHAR(20)", "Name VARCHAR(50)", "FirstName VARCHAR(50)",
                            "ExtraInfo VARCHAR(50)", "Street VARCHAR(50)", "HouseNo INTEGER",
                            "HouseNoSuffix VARCHAR(10)", "Country VARCHAR(50)", "PostCode VARCHAR(10)",
                            "District VARCHAR(50)", "City VARCHAR(50)", "Memo TEXT"}));
    EXPECT_EQ(tableInfo(dbFile(), "Company"),
              QStringList{AutoId} +
                  nullable({"Type VARCHAR(20)", "Company VARCHAR(50)", "Department VARCHAR(50)",
                            "Name VARCHAR(50)", "FirstName VARCHAR(50)", "ExtraInfo1 VARCHAR(50)",
                            "ExtraInfo2 VARCHAR(50)", "ExtraInfo3 VARCHAR(50)", "Street VARCHAR(50)",
                            "PostCode VARCHAR(10)", "City VARCHAR(50)", "Phone VARCHAR(50)",
                            "Fax VARCHAR(50)", "Email VARCHAR(50)", "Homepage VARCHAR(50)", "Logo BLOB"}));
    EXPECT_EQ(tableInfo(dbFile(), "Design"),
              QStringList{AutoId} + nullable({"Name VARCHAR(50)", "Data BLOB"}));
    EXPECT_EQ(tableInfo(dbFile(), "Documents"),
              QStringList({AutoId, "IncNo|INTEGER|1|'1'|0"}) +
                  nullable({"Description VARCHAR(50)", "Info TEXT", "Document BLOB"}));
    EXPECT_EQ(tableInfo(dbFile(), "DropList"),
              QStringList{"ID|INTEGER|1|'1'|0"} + nullable({"DropList VARCHAR(100)", "Text TEXT"}));
    EXPECT_EQ(tableInfo(dbFile(), "Reports"),
              nullable({"Type VARCHAR(20)", "Text VARCHAR(50)", "Info VARCHAR(4)", "Report BLOB"}));
    EXPECT_EQ(tableInfo(dbFile(), "Version_MX9"),
              QStringList({"MajorVersion|INTEGER|1|'1'|1", "MinorVersion|INTEGER|0||0"}));

    // TestGases has ID and Name, then twelve groups of four sensor columns: 50 columns in all.
    QStringList gases{AutoId, "Name|VARCHAR(50)|0||0"};
    for (int n = 1; n <= 12; ++n)
        gases << QString("GasSensor%1|VARCHAR(20)|0||0").arg(n)
              << QString("Concentration%1|FLOAT|0||0").arg(n)
              << QString("Tolerance_Value_min%1|FLOAT|0||0").arg(n)
              << QString("Tolerance_Value_max%1|FLOAT|0||0").arg(n);
    EXPECT_EQ(tableInfo(dbFile(), "TestGases"), gases);

    // Data has 213 columns. The positions below are 1-based, hence data[pos - 1].
    const QStringList data = tableInfo(dbFile(), "Data");
    ASSERT_EQ(data.size(), 213);
    const std::pair<int, const char*> positions[] = {{1, "IntIncNo|INTEGER|1|'1'|1"},
                                                     {10, "PostCode|VARCHAR(50)|0||0"},
                                                     {13, "Memo|TEXT|0||0"},
                                                     {14, "Type|VARCHAR(20)|0||0"},
                                                     {18, "StartTimeMeas|TIME|0||0"},
                                                     {19, "StartDateMeas|DATE|0||0"},
                                                     {27, "MeasuredData0|BLOB|0||0"},
                                                     {28, "ResultName1|VARCHAR(50)|0||0"},
                                                     {29, "Result1|FLOAT|0||0"},
                                                     {186, "ResultName80|VARCHAR(50)|0||0"},
                                                     {187, "Result80|FLOAT|0||0"},
                                                     {188, "CB1|BOOLEAN|0||0"},
                                                     {192, "CB5|BOOLEAN|0||0"},
                                                     {193, "FDate1|DATE|0||0"},
                                                     {197, "Remark3|VARCHAR(255)|0||0"},
                                                     {203, "FreeText6|VARCHAR(50)|0||0"},
                                                     {206, "StorageMode|INTEGER|0||0"},
                                                     {207, "MeasuredData1|BLOB|0||0"},
                                                     {210, "MeasuredData4|BLOB|0||0"},
                                                     {211, "ServiceDate|DATE|0||0"},
                                                     {213, "BarcodePC2|VARCHAR(20)|0||0"}};
    for (const auto& [pos, expected] : positions)
        EXPECT_EQ(data[pos - 1], expected) << "position " << pos;
    // The 80 result pairs fill positions 28 to 187. Pair n sits at 26 + 2n for the name and 27 +
    // 2n for the value, so n = 1 gives 28 and 29 and n = 80 gives 186 and 187; the "- 1" turns
    // positions into list indices.
    for (int n = 1; n <= 80; ++n) {
        EXPECT_EQ(data[26 + 2 * n - 1], QString("ResultName%1|VARCHAR(50)|0||0").arg(n));
        EXPECT_EQ(data[27 + 2 * n - 1], QString("Result%1|FLOAT|0||0").arg(n));
    }

    // Default test gases, spot checks of the rows.
    EXPECT_EQ(column("SELECT ID||'|'||Name FROM TestGases ORDER BY ID"),
              QStringList({"1|Valmor 4-Komponentengas", "2|Valmor 5-Komponentengas", "3|Prüfgas 10ppm-Test",
                           "4|4K-Prüfgas Konfiguration 2017", "5|5K-Prüfgas Konfiguration 2017"}));
    // Unset sensor names are NULL, yet Concentration1 reads 0.0 rather than NULL. The sensor label
    // keeps a comma decimal while the numeric columns use points.
    EXPECT_EQ(sqlite3(dbFile(), "SELECT quote(GasSensor1),Concentration1,quote(Tolerance_Value_min1),"
                                "quote(GasSensor3),GasSensor8,Concentration8,Tolerance_Value_min8,"
                                "Tolerance_Value_max8,quote(GasSensor12) FROM TestGases WHERE ID=1"),
              "NULL|0.0|NULL|NULL|17,5 % vol. O2|17.5|17.4|17.6|NULL");
    EXPECT_EQ(sqlite3(dbFile(), "SELECT GasSensor7,Concentration7,Tolerance_Value_min7,Tolerance_Value_max7,"
                                "quote(GasSensor1) FROM TestGases WHERE ID=2"),
              "20 ppm H2S|20.0|19.0|21.0|NULL");
    EXPECT_EQ(sqlite3(dbFile(),
                      "SELECT GasSensor6,Concentration6,GasSensor7,Tolerance_Value_max8 FROM TestGases "
                      "WHERE ID=5"),
              "50 ppm CO|150.0|25 ppm H2S|15.1");

    // One caption row per *.CDT file of the program folder, numbered in name order, with the file's bytes.
    QStringList cdt = QDir(AppFolders::programFolder()).entryList({"*.CDT"}, QDir::Files);
    // entryList order is not relied on. The list is sorted case-insensitively so that row IDs,
    // counted from 1, follow the file names. Each row's Name is the file name without ".CDT" plus
    // "_FIELDS". At least two files are required so that the numbering is really tested.
    std::sort(cdt.begin(), cdt.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    ASSERT_GE(cdt.size(), 2);
    QStringList expectedDesign;
    for (int i = 0; i < cdt.size(); ++i)
        expectedDesign << QString("%1|%2_FIELDS").arg(i + 1).arg(cdt[i].chopped(4));
    EXPECT_EQ(column("SELECT ID||'|'||Name FROM Design ORDER BY ID"), expectedDesign);
    // SQLite's hex() gives uppercase digits, so the file bytes are turned into uppercase hex for
    // the comparison.
    EXPECT_EQ(
        sqlite3(dbFile(), "SELECT hex(Data) FROM Design WHERE Name='Adressen_FIELDS'"),
        QString::fromLatin1(dbtest::fileBytes(AppFolders::programFile("Adressen.CDT")).toHex().toUpper()));
}

// SET.INI is written with CRLF line ends and points DATABASE_LOCAL to a path containing a space.
// Both starts must use that path: the first creates the database and shows the one message, the
// second only opens it. The INI must stay byte-identical, and the default MX9.s3db must never
// appear.
TEST_F(StartupTest, ExistingSettingsAreKeptAndNamedDatabaseIsUsed) {
    ASSERT_TRUE(QDir().mkpath(root.settings()));
    const QString ini = root.settings() + "/SET.INI";
    const QString other = root.root() + "/Daten/Kunde A.s3db";
    ASSERT_TRUE(QDir().mkpath(root.root() + "/Daten"));
    const QByteArray content =
        "[Language]\r\nLangID=1\r\n[DATABASE_V3]\r\nDATABASE_LOCAL=" + other.toUtf8() + "\r\n";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    for (int start = 0; start < 2; ++start) {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_TRUE(dm.DBConnection_ok);
        EXPECT_EQ(dm.DatabaseFileName, other);
    }
    EXPECT_EQ(dbtest::fileBytes(ini), content);
    EXPECT_EQ(ui.messages.size(), 1) << "only the first start creates the database";
    EXPECT_EQ(sqlite3(other, "SELECT MajorVersion||'.'||MinorVersion FROM Version_MX9"), "1.5");
    EXPECT_FALSE(QFile::exists(dbFile()));
}

// LangID 3 switches both the creation message and the default test-gas names to English.
TEST_F(StartupTest, LanguageThreeIsEnglish) {
    ASSERT_TRUE(QDir().mkpath(root.settings()));
    IniFile(root.settings() + "/SET.INI").writeInteger("Language", "LangID", 3);
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_EQ(dm.programLanguage(), 3);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.messages[0], "Database does not exist: \r\n" + dbFile() + "\r\r\nIt is being created.");
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name FROM TestGases WHERE ID = 1"), "Valmor 4-component gas");
}

// Each path gets a fresh data module. The start must fail without an open connection and must ask
// to terminate.
TEST_F(StartupTest, UnusableDatabaseFileEndsStartUp) {
    ASSERT_TRUE(QDir().mkpath(root.settings()));
    // Case 1: a file that is no database; case 2: a folder where creation cannot happen.
    const QString garbage = root.root() + "/kaputt.s3db";
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' have no database header.
        f.write(QByteArray(4096, 'x'));
    }
    const QString unreachable = root.root() + "/fehlt/MX9.s3db";
    for (const QString& path : {garbage, unreachable}) {
        SCOPED_TRACE(path.toStdString());
        IniFile(root.settings() + "/SET.INI").writeString("DATABASE_V3", "DATABASE_LOCAL", path);
        // Messages are cleared for each path, so last() belongs to this attempt.
        ui.messages.clear();
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_FALSE(dm.DBConnection_ok);
        EXPECT_TRUE(dm.TerminateRequested);
        EXPECT_FALSE(dm.UniConnection1().isOpen());
        ASSERT_FALSE(ui.messages.isEmpty());
        EXPECT_TRUE(
            ui.messages.last().startsWith(QString::fromUtf8("Datenbank kann nicht geöffnet werden!\r\n\r\n"
                                                            "Fehler:  \r\nException class name = ")))
            << ui.messages.last().toStdString();
    }
    // A failed start must neither alter the unusable file nor create the missing folder.
    EXPECT_EQ(dbtest::fileBytes(garbage), QByteArray(4096, 'x'));
    EXPECT_FALSE(QFileInfo::exists(root.root() + "/fehlt"));
}

// A plain file under the name of the folder above the settings folder makes creating the settings
// folder fail. That error must be the first message.
TEST_F(StartupTest, SettingsFolderThatCannotBeCreatedIsReported) {
    // A file stands where the folder should be created.
    {
        QFile f(root.root() + "/ValmorGmbH");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TfrmDatenModul dm(&ui);
    dm.DataModuleCreate();
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_EQ(ui.messages[0], "Fehler! Ordner konnte nicht erstellt werden. \r" + root.settings());
    EXPECT_FALSE(dm.DBConnection_ok);
    EXPECT_TRUE(dm.TerminateRequested) << "without a folder there is no database to open";
}

// ErstelleNeueDatenbank is called on a module without DataModuleCreate. The listing includes
// hidden files, so a dot-named temporary file left behind would show. A second call on the
// existing path must return false, leave the bytes unchanged and show exactly one message.
TEST_F(StartupTest, NewDatabaseIsBornAtOneFourAndNeverReplacesAFile) {
    TfrmDatenModul dm(&ui);
    const QString path = root.root() + "/neu.s3db";
    ASSERT_TRUE(dm.ErstelleNeueDatenbank(path));
    EXPECT_EQ(sqlite3(path, "SELECT MajorVersion||'.'||MinorVersion FROM Version_MX9"), "1.4");
    EXPECT_EQ(sqlite3(path, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(QDir(root.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"neu.s3db"})
        << "no temporary file left behind";

    const QByteArray before = dbtest::fileBytes(path);
    EXPECT_FALSE(dm.ErstelleNeueDatenbank(path));
    EXPECT_EQ(dbtest::fileBytes(path), before);
    EXPECT_EQ(ui.messages.size(), 1);
}

// makePrivatePath creates the settings folder before the watch starts. FolderWatch then records
// the files that appear in it and those reported as changed. SET.INI must appear and must never
// show among the changed entries, even after the later language write through IniFile.
TEST_F(StartupTest, FirstStartWritesSettingsOwnerOnlyFromTheStart) {
    ASSERT_TRUE(AppFolders::makePrivatePath(root.settings()));
    dbtest::FolderWatch watch(root.settings());
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.DBConnection_ok);
        IniFile(root.settings() + "/SET.INI").writeInteger("Language", "LangID", 3);
    }
    watch.collect();
    EXPECT_TRUE(watch.appeared().contains("SET.INI"));
    EXPECT_EQ(watch.changed().filter(QRegularExpression("^SET\\.INI")), QStringList())
        << "a file whose mode is changed existed with another mode first";
    EXPECT_EQ(dbtest::fileMode(root.settings() + "/SET.INI"), 0600);
}

// The stale names are a dot, the database file name and a suffix, plus the same with "-journal".
// kept holds near misses: another suffix, another database's name, and a name without the leading
// dot. Only the stale names may be removed.
TEST_F(StartupTest, WhatAnInterruptedCreationLeftIsRemovedAtTheNextStart) {
    ASSERT_TRUE(AppFolders::makePrivatePath(root.settings()));
    const QDir dir(root.settings());
    const auto put = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a database");
    };
    const QStringList stale = {".MX9.s3db.Ab12Cd", ".MX9.s3db.Ab12Cd-journal"};
    const QStringList kept = {".MX9.s3db.keep", ".other.s3db.Ab12Cd", "MX9.s3db.Ab12Cd"};
    for (const QString& name : stale + kept)
        put(name);
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_TRUE(dm.DBConnection_ok);
    }
    for (const QString& name : stale)
        EXPECT_FALSE(dir.exists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(dir.exists(name)) << name.toStdString();

    // Also when the database itself exists by then.
    put(stale[0]);
    {
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        EXPECT_TRUE(dm.DBConnection_ok);
    }
    EXPECT_FALSE(dir.exists(stale[0]));
    EXPECT_EQ(sqlite3(dbFile(), "PRAGMA quick_check"), "ok");
}

} // namespace
