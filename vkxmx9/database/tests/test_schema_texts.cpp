/*
 * Checks the fixed SQL texts and lookup tables behind the schema: the base statement list, the
 * test-gas insert, field type names, the tagged user-column test, the device registry, the DVX
 * creation and update scripts, and the rebuilt CREATE TABLE text for tables with user columns.
 * Most tests run the produced SQL through the sqlite3 helper against a temporary file and compare
 * what SQLite reports, so each text is checked for its wording and for being valid.
 * RebuildTextTest first adds user columns to a live main database, which GetCreateTableSQLite must
 * then reproduce.
 */
#include "SchemaSql.h"
#include "TfrmDatenModul.h"
#include "VkxMX9Types.h"

#include "tests/DatabaseTestSupport.h"

#include <QRegularExpression>

using dbtest::sqlite3;

namespace {

// Twenty statements are nine CREATE TABLE, ten CREATE INDEX and the closing version insert. The
// positions assume the nine table statements come first, so base[9 + 3] is the fourth index
// statement and mid(9, 7) is the seven index statements right after the tables, which must equal
// dataIndexSql exactly.
TEST(SchemaTexts, BaseListCreatesNineTablesTenIndexesAndVersionOneFour) {
    const QStringList& base = SchemaSql::baseStatements();
    ASSERT_EQ(base.size(), 20);
    EXPECT_EQ(base.filter(QRegularExpression("^CREATE TABLE")).size(), 9);
    EXPECT_EQ(base.filter(QRegularExpression("^CREATE INDEX")).size(), 10);
    EXPECT_EQ(base.last(), "INSERT INTO \"Version_MX9\" VALUES (1, 4);");
    EXPECT_TRUE(base[9 + 3].endsWith("[StartTimeMeas] ASC)"))
        << "the date index is written without semicolon";
    EXPECT_EQ(SchemaSql::dataIndexSql(), base.mid(9, 7));
}

// base[7] serves as the TestGases CREATE TABLE. The insert must double each single quote, as an
// SQL literal needs, and leave double quotes alone; the stored row then gives the name back
// unchanged. For ID 3 the insert also fills sensor 9 with "10 ppm CH4" at 30.0, while sensor 1
// stays NULL.
TEST(SchemaTexts, TestGasNameWithQuoteIsStoredAsTyped) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/g.s3db";
    const QString create = SchemaSql::baseStatements()[7];
    const QString insert = SchemaSql::GetTestGasInsertSQL(3, "O'Brien's \"Gas\"");
    EXPECT_TRUE(insert.contains("'O''Brien''s \"Gas\"'"));
    sqlite3(file, create + insert);
    EXPECT_EQ(sqlite3(file,
                      "SELECT ID||'|'||Name||'|'||GasSensor9||'|'||Concentration9||'|'||quote(GasSensor1) "
                      "FROM TestGases"),
              "3|O'Brien's \"Gas\"|10 ppm CH4|30.0|NULL");
}

// Both values outside the table (-1 and 52) and 0 give "?UNKNOWN?". Several ordinals share a name:
// 1 and 24 give VARCHAR, 11 and 36 TIMESTAMP, 16 and 39 TEXT, 6 and 51 FLOAT.
TEST(SchemaTexts, FieldTypeNames) {
    const std::pair<int, const char*> cases[] = {{0, "?UNKNOWN?"},
                                                 {1, "VARCHAR"},
                                                 {3, "INTEGER"},
                                                 {5, "BOOLEAN"},
                                                 {6, "FLOAT"},
                                                 {8, "BCD"},
                                                 {9, "DATE"},
                                                 {11, "TIMESTAMP"},
                                                 {14, "AUTOINCREMENT"},
                                                 {15, "BLOB"},
                                                 {16, "TEXT"},
                                                 {23, "FIXEDCHAR"},
                                                 {24, "VARCHAR"},
                                                 {32, "FTVARIANT"},
                                                 {36, "TIMESTAMP"},
                                                 {39, "TEXT"},
                                                 {49, "FTTIMESTAMPOFFSET"},
                                                 {50, "IDISPATCH"},
                                                 {51, "FLOAT"},
                                                 {52, "?UNKNOWN?"},
                                                 {-1, "?UNKNOWN?"}};
    for (const auto& [ordinal, name] : cases)
        EXPECT_EQ(SQLiteGetFieldTypeName(ordinal), name) << ordinal;
}

// A name matches when it contains the key between two underscores, or the literal "_all_" for any
// key, compared case-sensitively. A lowercased key fails, and so does "_All_". A key followed by
// extra letters before its closing underscore fails, as does one without the leading underscore.
TEST(SchemaTexts, CheckFieldTypIsCaseSensitiveSubstringTest) {
    const std::tuple<const char*, const char*, bool> cases[] = {{"_Vortan_Pruefer", "Vortan", true},
                                                                {"_vortan_Pruefer", "Vortan", false},
                                                                {"x_all_y", "KLV", true},
                                                                {"_All_y", "KLV", false},
                                                                {"_KLVx_a", "KLV", false},
                                                                {"Vortan_a", "Vortan", false}};
    for (const auto& [name, key, expected] : cases)
        EXPECT_EQ(TfrmDatenModul::CheckFieldTyp(name, key), expected) << name << " " << key;
}

// A default-constructed registry points its current type at the unknown entry, whose internal name
// is empty. entry(type) must return the member object itself, checked by address rather than by
// value, for each of the ten ordinals 0 to 9.
TEST(SchemaTexts, DeviceRegistry) {
    const TVkxGeraete g;
    EXPECT_EQ(g.AktGeraeteTyp->DeviceType(), TVkxDeviceType_general::dtUnknown);
    EXPECT_TRUE(g.AktGeraeteTyp->Name_internal().isEmpty());
    const std::tuple<int, const char*, const char*> rows[] = {{0, "", ""},
                                                              {1, "KLV", "KLV"},
                                                              {2, "Quenda", "Lentaro Quenda"},
                                                              {3, "Tollex", "Nurevan Tollex"},
                                                              {4, "Sorik", "Lentaro Sorik"},
                                                              {5, "QV", "Drucklogger"},
                                                              {6, "Mirva", "Mirva Zevir-Uvov"},
                                                              {7, "Vortan", "Vortan"},
                                                              {8, "Pelkin", "Pelkin"},
                                                              {9, "ZimbaHANDY", "Zimba handy plus"}};
    // members is indexed by ordinal, so its order must follow both rows and the enum values.
    const TVkxDeviceType* members[] = {&g.Vkx_Unknown, &g.Vkx_KLV,  &g.Vkx_Quenda, &g.Vkx_Tollex,
                                       &g.Vkx_Sorik,   &g.Vkx_QV,   &g.Vkx_Mirva,  &g.Vkx_Vortan,
                                       &g.Vkx_Pelkin,  &g.Vkx_Zimba};
    for (const auto& [ordinal, key, name] : rows) {
        const auto type = static_cast<TVkxDeviceType_general>(ordinal);
        const TVkxDeviceType& e = g.entry(type);
        EXPECT_EQ(&e, members[ordinal]);
        EXPECT_EQ(e.DeviceType(), type);
        EXPECT_EQ(e.Name_internal(), key);
        EXPECT_EQ(e.Name_public(), name);
    }
}

TEST(SchemaTexts, DvxDatabaseAndItsMigrations) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/dvx.s3db";
    QStringList sql{"left over"};
    // sql starts with a stray entry to show that the call replaces the list instead of appending
    // to it; otherwise that text would be part of the script run below.
    SchemaSql::GetCreateDVXDatabaseSQL("SQLite", sql);
    sqlite3(file, sql.join('\n'));
    EXPECT_EQ(sqlite3(file,
                      "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='table' "
                      "ORDER BY name)"),
              "DVX_Charts,DVX_Reports,Design,Device_Menu,Devices,Meas,Meas_Data,Meas_Result,Resultfields,"
              "Version_MX9");
    EXPECT_EQ(sqlite3(file, "SELECT MajorVersion||'.'||MinorVersion FROM Version_MX9"), "1.3");
    // cid counts from 0, so a fresh Meas has exactly these three columns from position 19 on.
    // These are the columns the migrations below must add back.
    EXPECT_EQ(sqlite3(file, "SELECT group_concat(name) FROM pragma_table_info('Meas') WHERE cid >= 18"),
              "Serial,Device_Typ,DeviceMenu");
    EXPECT_EQ(
        sqlite3(file, "SELECT group_concat(name||' '||type) FROM pragma_table_info('DVX_Charts')"),
        "ID VARCHAR(38),Device_Type INTEGER,Text VARCHAR(50),MeasMenu_ID INTEGER,Chart BLOB,Info INTEGER");

    // A DVX file from before 1.1: Meas without the copied device and menu columns.
    sqlite3(file, "ALTER TABLE Meas DROP COLUMN Serial; ALTER TABLE Meas DROP COLUMN Device_Typ;"
                  "ALTER TABLE Meas DROP COLUMN DeviceMenu;"
                  "INSERT INTO Devices (ID, Serial, Device_Typ) VALUES ('d1', 'ARBC-0042', 17);"
                  "INSERT INTO Device_Menu VALUES (4, 'Dichtheit');"
                  "INSERT INTO Meas (ID, Device_ID, Menu_ID) VALUES ('m1', 'd1', 4), ('m2', 'd1', 5);");
    // The file has been put back into a pre-1.1 shape with one device and two measurements; menu 4
    // has a row and menu 5 has none. Each step runs in order on the same file. Every step is
    // generated for SQLite and applied, then generated again for MySQL, which must leave the list
    // empty.
    for (auto step : {SchemaSql::GetUpdateSQL_DVX_V1_1, SchemaSql::GetUpdateSQL_DVX_V1_2,
                      SchemaSql::GetUpdateSQL_DVX_V1_3}) {
        step("SQLite", sql);
        sqlite3(file, sql.join('\n'));
        step("MySQL", sql);
        EXPECT_TRUE(sql.isEmpty());
    }
    // m1 gets the serial and type copied from its device and the menu text from row 4. m2's menu 5
    // has no row, so DeviceMenu stays NULL and coalesce shows it as '-'.
    EXPECT_EQ(sqlite3(file,
                      "SELECT ID||'|'||Serial||'|'||Device_Typ||'|'||coalesce(DeviceMenu,'-') FROM Meas "
                      "ORDER BY ID"),
              "m1|ARBC-0042|17|Dichtheit\nm2|ARBC-0042|17|-");
}

// SetUp adds columns straight through sqlite3, bypassing the data module: five on Data and one
// tagged column on Addresses. Only three of the Data columns appear in the expected texts below:
// Fremd has no tag, and _ZimbaHANDY_Wert is not expected either.
class RebuildTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::ensureApp();
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.DBConnection_ok);
        sqlite3(dm.DatabaseFileName, "ALTER TABLE Data ADD [_Vortan_Pruefer] VARCHAR(30) NULL;"
                                     "ALTER TABLE Data ADD [Fremd] TEXT NULL;"
                                     "ALTER TABLE Data ADD [_all_Termin] DATE NULL;"
                                     "ALTER TABLE Data ADD [_ZimbaHANDY_Wert] INTEGER NULL;"
                                     "ALTER TABLE Data ADD [_KLV_Wert] FLOAT NULL;"
                                     "ALTER TABLE Addresses ADD [_all_Kundennummer] INTEGER NULL;");
    }
    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
    // Members are built in declaration order, so root and ui exist before dm is constructed with
    // &ui.
    TfrmDatenModul dm{&ui};
};

// Each case gives the column to leave out, a new name for it, and the columns expected in the
// text. The expected text is the base CREATE TABLE with those columns spliced in before its
// closing ");". With an empty exception nothing is dropped. With only an exception the column
// disappears. With a new name it stays in its old place under that name with its type, so renaming
// the first tagged column keeps it first. The spacing "  NULL   " belongs to the generated text
// and is compared exactly.
TEST_F(RebuildTextTest, KeepsTaggedUserColumnsInFieldOrder) {
    const QString base = SchemaSql::createDataSql();
    const QString pruefer = ",[_Vortan_Pruefer] VARCHAR(30)  NULL   ";
    const QString termin = ",[_all_Termin] DATE  NULL   ";
    const QString cases[][3] = {
        {"", "", pruefer + termin + ",[_KLV_Wert] FLOAT  NULL   "},
        {"_KLV_Wert", "", pruefer + termin},
        {"_KLV_Wert", "_KLV_Neu", pruefer + termin + ",[_KLV_Neu] FLOAT  NULL   "},
        {"_Vortan_Pruefer", "_Vortan_Name",
         ",[_Vortan_Name] VARCHAR(30)  NULL   " + termin + ",[_KLV_Wert] FLOAT  NULL   "},
    };
    for (const auto& [except, renamed, columns] : cases) {
        QString expected = base;
        expected.insert(expected.indexOf(");"), columns);
        EXPECT_EQ(dm.GetCreateTableSQLite("Data", except, renamed), expected) << except.toStdString();
    }
    QString addresses = SchemaSql::createAddressesSql();
    addresses.insert(addresses.indexOf(");"), ",[_all_Kundennummer] INTEGER  NULL   ");
    EXPECT_EQ(dm.GetCreateTableSQLite("Addresses", "", ""), addresses);
    EXPECT_EQ(dm.GetCreateTableSQLite("Reports", "", ""), "");

    // The text is a valid statement that gives the kept columns with their types.
    QTemporaryDir dir;
    // The rebuilt text must run as a real statement. cid counts from 0, so cid >= 213 selects the
    // columns after Data's 213 base columns.
    sqlite3(dir.path() + "/r.s3db", dm.GetCreateTableSQLite("Data", "_KLV_Wert", "_KLV_Neu"));
    EXPECT_EQ(sqlite3(dir.path() + "/r.s3db",
                      "SELECT group_concat(name||' '||type) FROM pragma_table_info('Data') WHERE cid >= 213"),
              "_Vortan_Pruefer VARCHAR(30),_all_Termin DATE,_KLV_Neu FLOAT");
}

} // namespace
