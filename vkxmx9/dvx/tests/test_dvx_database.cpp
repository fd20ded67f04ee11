// The DVX database on real SQLite files, checked with the sqlite3 tool: location, creation, step-wise
// migration, column titles, devices and the device-type filter.
#include "DatabaseError.h"
#include "DatabaseHealth.h"
#include "DvxTestSupport.h"
#include "IniFile.h"

#include <QFileInfo>
#include <QSqlQueryModel>

using dvxtest::DvxFixture;
using dvxtest::runSql;

// Each case keeps the folder and the name up to its last dot and puts ".DVX" there instead. A name
// with two ".s3db" loses only the last one, a name without a dot gets ".DVX" added, and a dot in a
// folder name is not taken for the extension.
TEST(DvxDatabase, PathBesideTheMainDatabaseReplacesOnlyTheFinalExtension) {
    const struct {
        const char* main;
        const char* dvx;
    } cases[] = {{"/d/MX9.s3db", "/d/MX9.DVX"},
                 {"/d/site.s3db.backup.s3db", "/d/site.s3db.backup.DVX"},
                 {"/d/Daten", "/d/Daten.DVX"},
                 {"/d.x/MX9.s3db", "/d.x/MX9.DVX"}};
    for (const auto& c : cases)
        EXPECT_EQ(TFrmDVX_Datenmodul::DvxDatabasePathFor(QString::fromUtf8(c.main)),
                  QString::fromUtf8(c.dvx));
}

// sqlite3 prints the columns of a row joined by "|", so "1|3" is the version row with major 1 and
// minor 3. The ten Design rows are the same five caption files for each of the device types 100
// and 110.
TEST(DvxDatabase, NewFileHasTheWholeSchemaAtVersion13AndTheColumnTitles) {
    DvxFixture f;
    EXPECT_EQ(f.sql("SELECT * FROM Version_MX9"), "1|3");
    EXPECT_EQ(f.sql("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(
        f.sql("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
              "ORDER BY name)"),
        "DVX_Charts,DVX_Reports,Design,Device_Menu,Devices,Meas,Meas_Data,Meas_Result,Resultfields,"
        "Version_MX9");
    // Every shipped caption file has its row, named after the file.
    EXPECT_EQ(f.sql("SELECT group_concat(Name, ',') FROM (SELECT Name FROM Design ORDER BY Name)"),
              "100Devices_FIELDS,100MeasTemp_FIELDS,100ResultsTemp_FIELDS,100Results_FIELDS,100_FIELDS,"
              "110Devices_FIELDS,110MeasTemp_FIELDS,110ResultsTemp_FIELDS,110Results_FIELDS,110_FIELDS");
    // Every Design ID fills the 38 characters that the ID columns are declared with.
    EXPECT_EQ(f.sql("SELECT length(ID) FROM Design LIMIT 1"), "38");

    // Loading the caption files again adds nothing and keeps a caption the user changed.
    f.sql("UPDATE Design SET Data = X'53657269616C3D4E722E0D0A' WHERE Name = '100_FIELDS'");
    // Reloading must match the existing rows by name. It must neither add a row, since the count
    // stays 10, nor overwrite the caption changed just before.
    EXPECT_TRUE(f.dm->LoadTableFieldTitles());
    EXPECT_EQ(f.sql("SELECT count(*) FROM Design"), "10");
    // Choosing type 100 makes the measurement list take its titles from the 100 captions, so
    // header 15 shows the changed text.
    f.dm->SetCurrentDeviceType(100);
    EXPECT_EQ(f.dm->UQMeas()->headerData(15, Qt::Horizontal).toString(), "Nr.");
    // The Design row for a table is named after the current device type plus the table name and
    // "_FIELDS"; an empty table name gives the type's own row.
    EXPECT_EQ(f.dm->displayLabelRow(QStringLiteral("Devices")), "100Devices_FIELDS");
    EXPECT_EQ(f.dm->displayLabelRow(QString()), "100_FIELDS");
}

// The path from SetDatabaseFile is only a default: the DATABASE_LOCAL_DVX key, when it is set,
// names the file actually opened.
TEST(DvxDatabase, IniKeyWinsAndAMissingFileItNamesIsCreatedWithItsSchema) {
    dbtest::SettingsRoot root;
    dbtest::ensureApp();
    TFrmDVX_Datenmodul dm;
    const QString computed =
        TFrmDVX_Datenmodul::DvxDatabasePathFor(root.root() + QStringLiteral("/MX9.s3db"));
    const QString other = root.root() + QStringLiteral("/moved/elsewhere.DVX");
    // The key's folder is made beforehand, so only the file itself is missing when the database
    // opens.
    QDir().mkpath(QFileInfo(other).path());
    // The key is written before opening, because it is read at OpenDBConnection.
    IniFile(dm.GetIniPath())
        .writeString(QStringLiteral("DATABASE_V3"), QStringLiteral("DATABASE_LOCAL_DVX"), other);
    dm.SetDatabaseFile(computed);
    dm.OpenDBConnection();
    EXPECT_EQ(dm.DatabaseName(), other);
    EXPECT_EQ(runSql(other, "SELECT * FROM Version_MX9"), "1|3");
    EXPECT_EQ(runSql(other, "SELECT count(*) FROM Design"), "10");
    // No stray file where the key's file is not used.
    EXPECT_FALSE(QFileInfo::exists(computed));
    // Only its owner reads and writes it, as the main database.
    EXPECT_EQ(int(QFileInfo(other).permissions() & 0x7077),
              int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // An empty file (left by a failed copy) is given its schema too.
    dm.CloseDBConnection();
    // Truncated only after closing, so the next opening sees a zero-length file and must treat it
    // as new.
    QFile::resize(other, 0);
    dm.OpenDBConnection();
    EXPECT_EQ(runSql(other, "SELECT * FROM Version_MX9"), "1|3");
}

namespace {

// A DVX file as version 1.0 wrote it: Meas without the device and menu columns, version row 1.0.
void writeVersion10(const QString& file, bool versionTable) {
    // Meas here lacks Serial, Device_Typ and DeviceMenu. The device {D1} and menu 1007 are linked
    // to measurement {M1} so that the migration has values to copy into those columns.
    QString sql = QStringLiteral(
        "CREATE TABLE [Design] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Name] VARCHAR(50) NULL, [Data] BLOB NULL);"
        "CREATE TABLE [DVX_Reports] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Device_Type] INTEGER, [Text] "
        "VARCHAR(50), [MeasMenu_ID] INTEGER, [Report] BLOB, [Info] INTEGER);"
        "CREATE TABLE [DVX_Charts] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Device_Type] INTEGER, [Text] "
        "VARCHAR(50), "
        "[MeasMenu_ID] INTEGER, [Chart] BLOB, [Info] INTEGER);"
        "CREATE TABLE [Device_Menu] ([ID] INTEGER UNIQUE NOT NULL, [Name] VARCHAR(50) NULL);"
        "CREATE TABLE [Devices] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Name] VARCHAR(50), [Device_Typ] INTEGER, "
        "[Serial] VARCHAR (9), [Bt_mac] VARCHAR(15), [Software_version] INTEGER);"
        "CREATE TABLE [Meas] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Start_Time] TIME, [Start_Date] DATE, "
        "[End_Time] "
        "TIME, [End_Date] DATE, [Soft_Version] INTEGER, [Menu_ID] INTEGER, [Device_ID] VARCHAR(38), [Name] "
        "VARCHAR(50), [FirstName] VARCHAR, [ExtraInfo] VARCHAR(50), [Street] VARCHAR(50), [HouseNo] "
        "VARCHAR(10), "
        "[Country] VARCHAR (50), [Postcode] VARCHAR(10), [District] VARCHAR(50), [City] VARCHAR(50), "
        "[Inspector] "
        "VARCHAR(50));"
        "CREATE TABLE [Meas_Data] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Data] BLOB, [Meas_ID] VARCHAR(40));"
        "CREATE TABLE [Meas_Result] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Result_ID] VARCHAR(38), [Name] "
        "VARCHAR(50), [Menu_ID] INTEGER);"
        "CREATE TABLE [Resultfields] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Phase_ID] INTEGER, [Phase] "
        "VARCHAR(40), "
        "[Time] TIME, [Date] DATE, [Result_ID] INTEGER, [Result_Type] VARCHAR(10), [Meas_ID] VARCHAR(40), "
        "[Integer_Value] INTEGER, [Display_Value] VARCHAR(50), [Datetime_Value] TIMESTAMP, [Float_Value] "
        "FLOAT, "
        "[Blob_Value] BLOB, [String_Value] VARCHAR(50), [Result_Unit] VARCHAR(10));"
        "INSERT INTO Devices VALUES ('{D1}', 'Quenda3', 100, '100/00042', '', 123);"
        "INSERT INTO Device_Menu VALUES (1007, 'Dichtheit');"
        "INSERT INTO Meas (ID, Start_Time, Start_Date, Menu_ID, Device_ID) VALUES ('{M1}', '10:00:00', "
        "'2024-05-01', 1007, '{D1}');");
    // Without the version table, the file must be recognised as 1.0 from its tables alone.
    if (versionTable)
        sql += QStringLiteral(
            "CREATE TABLE [Version_MX9] ([MajorVersion] INTEGER DEFAULT 1 NOT NULL PRIMARY KEY, "
            "[MinorVersion] INTEGER NULL); INSERT INTO Version_MX9 VALUES (1, 0);");
    // The whole script goes to sqlite3 in one call, so the file exists before the module ever sees
    // it.
    runSql(file, sql);
}

} // namespace

// Both kinds of 1.0 file must pass every step from 1.0 to 1.3 within a single OpenDBConnection.
TEST(DvxDatabase, Version10FileReaches13InOneOpening) {
    for (const bool versionTable : {true, false}) {
        SCOPED_TRACE(versionTable);
        dbtest::SettingsRoot root;
        dbtest::ensureApp();
        const QString file = root.root() + QStringLiteral("/MX9.DVX");
        writeVersion10(file, versionTable);
        TFrmDVX_Datenmodul dm;
        dm.SetDatabaseFile(file);
        dm.OpenDBConnection();
        EXPECT_EQ(runSql(file, "SELECT * FROM Version_MX9"), "1|3");
        // The new columns hold the serial and type of the device {D1} and the name of menu 1007,
        // taken from the rows the measurement points to.
        EXPECT_EQ(runSql(file, "SELECT Serial, Device_Typ, DeviceMenu FROM Meas"), "100/00042|100|Dichtheit");
        // No device type is chosen, so the list is unfiltered and shows the one measurement.
        EXPECT_EQ(dm.UQMeas()->rowCount(), 1);
    }
}

// The trigger aborts every UPDATE on Meas, so the step to 1.1 adds its columns and then fails
// while filling them.
TEST(DvxDatabase, AFailedMigrationStepLeavesAFileThatMigratesOnTheNextOpening) {
    dbtest::SettingsRoot root;
    dbtest::ensureApp();
    const QString file = root.root() + QStringLiteral("/MX9.DVX");
    writeVersion10(file, true);
    // The step to 1.1 adds two columns, then fills them; the filling fails.
    runSql(file, "CREATE TRIGGER injected BEFORE UPDATE ON Meas BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    TFrmDVX_Datenmodul dm;
    dm.SetDatabaseFile(file);
    EXPECT_THROW(dm.OpenDBConnection(), DatabaseError);
    EXPECT_FALSE(dm.isOpen());
    // The version row still says 1.0 and neither column exists, so the failed step was undone as a
    // whole rather than half kept.
    EXPECT_EQ(runSql(file, "SELECT * FROM Version_MX9"), "1|0");
    EXPECT_EQ(
        runSql(file, "SELECT count(*) FROM pragma_table_info('Meas') WHERE name IN ('Serial', 'Device_Typ')"),
        "0");

    // With the trigger gone, the same module object opens the file again and runs every step from
    // 1.0.
    runSql(file, "DROP TRIGGER injected;");
    dm.OpenDBConnection();
    EXPECT_EQ(runSql(file, "SELECT * FROM Version_MX9"), "1|3");
    EXPECT_EQ(runSql(file, "SELECT Serial, Device_Typ, DeviceMenu FROM Meas"), "100/00042|100|Dichtheit");
}

// A second AddDevice with a known serial changes nothing, even with another name and type.
TEST(DvxDatabase, DevicesAreAddedOnceAndTheListShowsTheCurrentTypeOnly) {
    DvxFixture f;
    f.dm->AddDevice(QStringLiteral("Other"), QStringLiteral("100/00042"), QString(), 110);
    EXPECT_EQ(f.sql("SELECT Name, Device_Typ FROM Devices"), "Quenda3|100");
    // One measurement of type 100 and two of type 110 let each filter be told apart by its IDs.
    f.sql("INSERT INTO Meas (ID, Device_Typ) VALUES ('{A}', 100), ('{B}', 110), ('{C}', 110);");

    f.dm->RefreshMeasList();
    EXPECT_EQ(f.dm->UQMeas()->rowCount(), 3); // no type chosen yet: no filter
    f.dm->SetCurrentDeviceType(110);
    // No device of type 110 is registered, so there is no current name.
    EXPECT_EQ(f.dm->CurrentDeviceName(), "");
    EXPECT_EQ(f.dm->measListIds(), QStringList({"{B}", "{C}"}));
    f.dm->SetCurrentDeviceType(100);
    // The registered name "Quenda3" comes back in lower case.
    EXPECT_EQ(f.dm->CurrentDeviceName(), "quenda3");
    EXPECT_EQ(f.dm->measListIds(), QStringList({"{A}"}));
    // Type 0 filters out every row instead of switching the filter off.
    f.dm->SetCurrentDeviceType(0);
    EXPECT_TRUE(f.dm->measListIds().isEmpty());

    // These names come from a fixed table by type, not from the Devices rows; type 120 is unknown
    // and gives an empty name.
    EXPECT_EQ(TFrmDVX_Datenmodul::GetDeviceName(100), "Lentaro quenda3");
    EXPECT_EQ(TFrmDVX_Datenmodul::GetDeviceName(110), "KLV3");
    EXPECT_EQ(TFrmDVX_Datenmodul::GetDeviceName(120), "");
}

// Without a key the link number is 0. It is read as an unsigned 64-bit value: 2^64−1 and 2^63+1
// both come back whole, with no sign and no clipping.
TEST(DvxDatabase, LinkNumberFromSetIni) {
    DvxFixture f;
    EXPECT_EQ(f.dm->GetLinkIDFromIni(), 0u);
    IniFile ini(f.dm->GetIniPath());
    ini.writeString(QStringLiteral("Link"), QStringLiteral("current"),
                    QStringLiteral("18446744073709551615"));
    EXPECT_EQ(f.dm->GetLinkIDFromIni(), 18446744073709551615u);
    ini.writeString(QStringLiteral("Link"), QStringLiteral("current"), QStringLiteral("9223372036854775809"));
    EXPECT_EQ(f.dm->GetLinkIDFromIni(), 9223372036854775809u);
    EXPECT_EQ(f.dm->GetIniGridPath(), f.dm->IniGridPath() + QStringLiteral("/0.grid"));
    EXPECT_TRUE(QFileInfo(f.dm->IniGridPath()).isDir());
}

// 3000 rows make the autoindex of Meas span at least six pages, so damage can hit its middle pages
// and leave the table pages untouched.
TEST(DvxDatabase, DamagedFileIsSaidWithTheWayOutAndNeverWritten) {
    DvxFixture f;
    f.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO Meas (ID, Start_Date, Menu_ID, Name) SELECT printf('{%036d}', i), '2024-05-01', 1, "
          "'Kunde ' || i FROM n");
    f.dm->CloseDBConnection();
    const QList<qint64> index = dbtest::pagesOf(f.file, "sqlite_autoindex_Meas_1");
    ASSERT_GE(index.size(), 6);
    // With 6 index pages, size / 2 − 2 = 1, so pages 1 to 4 of the list are damaged and the first
    // and last are left intact.
    dbtest::damagePages(f.file, index.mid(index.size() / 2 - 2, 4), 11);
    // The bytes are kept to prove afterwards that the failed opening wrote nothing.
    const QByteArray before = dbtest::fileBytes(f.file);

    f.ui.messages.clear();
    // The single queued answer is No to the salvage question, so no copy is made on this opening.
    f.ui.answers = {false};
    EXPECT_THROW(f.dm->OpenDBConnection(), DatabaseDamaged);
    EXPECT_FALSE(f.dm->isOpen());
    ASSERT_EQ(f.ui.messages.size(), 1) << f.ui.messages.join("\n").toStdString();
    EXPECT_TRUE(f.ui.messages[0].startsWith(QString::fromUtf8("Die Datenbank ist beschädigt:\r\n") + f.file))
        << f.ui.messages[0].toStdString();
    EXPECT_TRUE(f.ui.messages[0].contains(QStringLiteral("Datensicherung wieder")));
    EXPECT_EQ(f.ui.questions, QStringList{DatabaseHealth::salvageQuestion()});
    EXPECT_EQ(dbtest::fileBytes(f.file), before) << "neither a schema step nor anything else is written";
    // No rollback journal is left behind either, so no write was even started.
    EXPECT_FALSE(QFileInfo::exists(f.file + "-journal"));

    // The copy of what can be read holds every measurement.
    f.ui.answers = {true};
    // Answering Yes still fails the opening, but it first writes a copy of what can be read into
    // the Backup folder of the settings root.
    EXPECT_THROW(f.dm->OpenDBConnection(), DatabaseDamaged);
    const QDir backup(f.root.settings() + "/Backup");
    const QStringList copies = backup.entryList({"MX9_*.DVX"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << f.ui.messages.join("\n").toStdString();
    EXPECT_EQ(runSql(backup.filePath(copies[0]), "PRAGMA integrity_check"), "ok");
    // All 3000 measurements survive in the copy, because only index pages were damaged.
    EXPECT_EQ(runSql(backup.filePath(copies[0]), "SELECT count(*) FROM Meas"), "3000");
    EXPECT_EQ(dbtest::fileBytes(f.file), before);
}
