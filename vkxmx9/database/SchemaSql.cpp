/*
 * Builds the SQL texts that create this program's main and DVX databases and that move older
 * schemas forward. Each table function assembles one CREATE TABLE statement: autoIdColumn gives
 * the autoincrement key, and nullableColumns formats the name/type pairs. baseStatements builds,
 * on its first call, the tables, then the indexes, then the version row 1.4, and keeps the result;
 * createAddressesSql, createDataSql and dataIndexSql cache parts of the same texts. The DVX and
 * update functions fill a list the caller passes in and leave it empty for a provider they do not
 * handle. GetTestGasInsertSQL turns the static gas-group tables into positional INSERT rows for
 * TestGases.
 */
#include "SchemaSql.h"

#include <QLocale>

#include <array>
#include <cassert>
#include <optional>
#include <utility>

namespace SchemaSql {
namespace {

// Every "DEFAULT %0:s" of the texts is filled with this quoted value.
const QString Default1 = QStringLiteral("'1'");

using Column = std::pair<const char*, const char*>;

// "[name] type NULL" for each column, separated by ", ".
QString nullableColumns(std::initializer_list<Column> cols) {
    // Names and types go into the text without escaping, so only literals from this file may be
    // passed, as every caller here does. The pairs keep the order of the initializer list, which
    // is the column order of the table.
    QStringList parts;
    for (const auto& [name, type] : cols)
        parts << QStringLiteral("[%1] %2 NULL").arg(QLatin1String(name), QLatin1String(type));
    return parts.join(QStringLiteral(", "));
}

QString autoIdColumn() {
    // This is the first column of Addresses, Company, Design, Documents and TestGases. The %1
    // takes Default1, so the text reads DEFAULT '1' next to PRIMARY KEY AUTOINCREMENT.
    return QStringLiteral("[ID] INTEGER DEFAULT %1 PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE").arg(Default1);
}

QString addressesSql() {
    return QStringLiteral("CREATE TABLE [Addresses] (") + autoIdColumn() + QStringLiteral(", ") +
           nullableColumns({{"AddressNo", "VARCHAR(20)"},
                            {"Name", "VARCHAR(50)"},
                            {"FirstName", "VARCHAR(50)"},
                            {"ExtraInfo", "VARCHAR(50)"},
                            {"Street", "VARCHAR(50)"},
                            {"HouseNo", "INTEGER"},
                            {"HouseNoSuffix", "VARCHAR(10)"},
                            {"Country", "VARCHAR(50)"},
                            {"PostCode", "VARCHAR(10)"},
                            {"District", "VARCHAR(50)"},
                            {"City", "VARCHAR(50)"},
                            {"Memo", "TEXT"}}) +
           QStringLiteral(");");
}

QString companySql() {
    return QStringLiteral("CREATE TABLE [Company] (") + autoIdColumn() + QStringLiteral(", ") +
           nullableColumns({{"Type", "VARCHAR(20)"},
                            {"Company", "VARCHAR(50)"},
                            {"Department", "VARCHAR(50)"},
                            {"Name", "VARCHAR(50)"},
                            {"FirstName", "VARCHAR(50)"},
                            {"ExtraInfo1", "VARCHAR(50)"},
                            {"ExtraInfo2", "VARCHAR(50)"},
                            {"ExtraInfo3", "VARCHAR(50)"},
                            {"Street", "VARCHAR(50)"},
                            {"PostCode", "VARCHAR(10)"},
                            {"City", "VARCHAR(50)"},
                            {"Phone", "VARCHAR(50)"},
                            {"Fax", "VARCHAR(50)"},
                            {"Email", "VARCHAR(50)"},
                            {"Homepage", "VARCHAR(50)"},
                            {"Logo", "BLOB"}}) +
           QStringLiteral(");");
}

QString dataSql() {
    QStringList cols;
    // Unlike the tables built with autoIdColumn, the Data key IntIncNo is a plain primary key
    // without AUTOINCREMENT.
    cols << QStringLiteral("[IntIncNo] INTEGER DEFAULT %1 PRIMARY KEY NOT NULL UNIQUE").arg(Default1);
    auto add = [&cols](const QString& name, const char* type) {
        cols << QStringLiteral("[%1] %2 NULL").arg(name, QLatin1String(type));
    };
    // The array size must equal the number of initializers. In total, the steps of this function
    // add 1 + 26 + 160 + 5 + 2 + 3 + 6 + 2 + 1 + 4 + 1 + 2 = 213 columns, and the assert below
    // compares that count with DataFixedFieldCount.
    const std::array<Column, 26> head = {
        {{"AddressNo", "VARCHAR(20)"},     {"Name", "VARCHAR(50)"},    {"FirstName", "VARCHAR(50)"},
         {"ExtraInfo", "VARCHAR(50)"},     {"Street", "VARCHAR(50)"},  {"HouseNo", "INTEGER"},
         {"HouseNoSuffix", "VARCHAR(10)"}, {"Country", "VARCHAR(50)"}, {"PostCode", "VARCHAR(50)"},
         {"District", "VARCHAR(50)"},      {"City", "VARCHAR(50)"},    {"Memo", "TEXT"},
         {"Type", "VARCHAR(20)"},          {"SerNoMeas", "INTEGER"},   {"SerialNo", "VARCHAR(30)"},
         {"SW_version", "VARCHAR(50)"},    {"StartTimeMeas", "TIME"},  {"StartDateMeas", "DATE"},
         {"StopTimeMeas", "TIME"},         {"StopDateMeas", "DATE"},   {"DataStorageInterval", "INTEGER"},
         {"AD_channel", "INTEGER"},        {"MenuNumber", "INTEGER"},  {"MenuName", "VARCHAR(50)"},
         {"DurationMeas", "VARCHAR(10)"},  {"MeasuredData0", "BLOB"}}};
    for (const auto& [name, type] : head)
        add(QLatin1String(name), type);
    // For each n the name column comes before its value column, giving ResultName1, Result1,
    // ResultName2 and so on: 160 columns in this order.
    for (int n = 1; n <= 80; ++n) {
        add(QStringLiteral("ResultName%1").arg(n), "VARCHAR(50)");
        add(QStringLiteral("Result%1").arg(n), "FLOAT");
    }
    for (int n = 1; n <= 5; ++n)
        add(QStringLiteral("CB%1").arg(n), "BOOLEAN");
    add(QStringLiteral("FDate1"), "DATE");
    add(QStringLiteral("FDate2"), "DATE");
    for (int n = 1; n <= 3; ++n)
        add(QStringLiteral("Remark%1").arg(n), "VARCHAR(255)");
    for (int n = 1; n <= 6; ++n)
        add(QStringLiteral("FreeText%1").arg(n), "VARCHAR(50)");
    add(QStringLiteral("Barcode1"), "VARCHAR(20)");
    add(QStringLiteral("Barcode2"), "VARCHAR(20)");
    add(QStringLiteral("StorageMode"), "INTEGER");
    for (int n = 1; n <= 4; ++n)
        add(QStringLiteral("MeasuredData%1").arg(n), "BLOB");
    add(QStringLiteral("ServiceDate"), "DATE");
    add(QStringLiteral("BarcodePC1"), "VARCHAR(20)");
    add(QStringLiteral("BarcodePC2"), "VARCHAR(20)");
    // The count check runs only when NDEBUG is not defined. A release build would create the table
    // even if the two numbers differed.
    assert(cols.size() == DataFixedFieldCount);
    return QStringLiteral("CREATE TABLE [Data] (") + cols.join(QStringLiteral(", ")) + QStringLiteral(");");
}

QString designSql() {
    return QStringLiteral("CREATE TABLE [Design] (") + autoIdColumn() + QStringLiteral(", ") +
           nullableColumns({{"Name", "VARCHAR(50)"}, {"Data", "BLOB"}}) + QStringLiteral(");");
}

QString documentsSql() {
    // Documents gets its own autoincrement ID in front of IncNo. GetUpdateSQL_V1_4 reuses this
    // text to rebuild an existing Documents table with that key.
    return QStringLiteral("CREATE TABLE[Documents](") + autoIdColumn() +
           QStringLiteral(", [IncNo] INTEGER DEFAULT %1 NOT NULL, ").arg(Default1) +
           nullableColumns({{"Description", "VARCHAR(50)"}, {"Info", "TEXT"}, {"Document", "BLOB"}}) +
           QStringLiteral(");");
}

QString dropListSql() {
    // The DropList ID is unique and required but is neither a primary key nor autoincrement, so
    // inserts must supply it or take the default 1.
    return QStringLiteral("CREATE TABLE [DropList] ([ID] INTEGER DEFAULT %1 UNIQUE NOT NULL, ")
               .arg(Default1) +
           nullableColumns({{"DropList", "VARCHAR(100)"}, {"Text", "TEXT"}}) + QStringLiteral(");");
}

QString reportsSql() {
    // Reports has no key column, only these four nullable columns.
    return QStringLiteral("CREATE TABLE [Reports] (") +
           nullableColumns({{"Type", "VARCHAR(20)"},
                            {"Text", "VARCHAR(50)"},
                            {"Info", "VARCHAR(4)"},
                            {"Report", "BLOB"}}) +
           QStringLiteral(");");
}

QString testGasesSql() {
    QStringList cols;
    // ID and Name come first, then 12 groups of four columns each: 2 + 48 = 50 columns.
    // GetTestGasInsertSQL asserts this same count for its positional values.
    cols << autoIdColumn() << QStringLiteral("[Name] VARCHAR(50) NULL");
    for (int n = 1; n <= 12; ++n) {
        cols << QStringLiteral("[GasSensor%1] VARCHAR(20) NULL").arg(n)
             << QStringLiteral("[Concentration%1] FLOAT NULL").arg(n)
             << QStringLiteral("[Tolerance_Value_min%1] FLOAT NULL").arg(n)
             << QStringLiteral("[Tolerance_Value_max%1] FLOAT NULL").arg(n);
    }
    return QStringLiteral("CREATE TABLE [TestGases] (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(");");
}

QString versionSql() {
    // MajorVersion is the primary key, so the table holds at most one row per major version.
    return QStringLiteral(
               "CREATE TABLE [Version_MX9] ([MajorVersion] INTEGER DEFAULT %1 NOT NULL PRIMARY KEY, "
               "[MinorVersion] INTEGER NULL);")
        .arg(Default1);
}

// The first seven entries are the indexes on Data. dataIndexSql takes exactly those by position,
// so any entry added or moved here must keep them at the front.
const QStringList indexSql = {
    QStringLiteral("CREATE INDEX [IDX_DATA_TYPE] ON [Data] ([Type] ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DATA_NAME] ON [Data] ([Name] ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DATA_PLACE] ON [Data] ([City]  ASC, [Street]  ASC, [HouseNo]  ASC, "
                   "[ExtraInfo]  ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DATA_DATE] ON [Data] ([StartDateMeas] ASC, [StartTimeMeas] ASC)"),
    QStringLiteral("CREATE INDEX [IDX_DATA_MENUNAME] ON [Data] ([MenuName] ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DATA_STARTTIMEMEAS] ON [Data] ([StartTimeMeas]  ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DATA_STARTDATEMEAS] ON [Data] ([StartDateMeas]  ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DESIGN_NAME] ON [Design] ([Name] ASC);"),
    QStringLiteral("CREATE INDEX [IDX_DOCUMENTS_INCNO] ON [Documents] ([IncNo]  ASC);"),
    QStringLiteral("CREATE INDEX [IDX_REPORTS_TYPE_TEXT] ON [Reports] ([Text]  ASC, [Type]  ASC);"),
};

// One test-gas group: sensor text (absent = NULL), concentration, lower and upper tolerance.
struct GasGroup {
    // This is the 1-based TestGases group (1 to 12) whose four columns the fields fill. A group
    // not listed for a gas gets NULL in all four columns.
    int group;
    // The sensor text is written as a quoted string literal, while the three numeric fields are
    // written unquoted. A null pointer becomes NULL.
    const char* sensor;
    const char* concentration;
    const char* min;
    const char* max;
};

// Groups of the default test gases 1 to 4; gas 5 is gas 4 with the groups of gas5Changes.
const std::array<std::vector<GasGroup>, 4> testGasGroups = {{
    {{1, nullptr, "0", nullptr, nullptr},
     {2, "2,2 % vol. Methan", "50", "48", "52"},
     {3, nullptr, "0", nullptr, nullptr},
     {4, "2,0 % vol. CO2", "2", "1.9", "2.1"},
     {6, "150 ppm CO", "150", "147", "153"},
     {8, "17,5 % vol. O2", "17.5", "17.4", "17.6"}},
    {{2, "33 % UEG", "33", "31", "35"},
     {4, "2,5 % vol. CO2", "2.5", "2.4", "2.6"},
     {6, "60 ppm CO", "60", "57", "63"},
     {7, "20 ppm H2S", "20", "19", "21"},
     {8, "15 % vol. O2", "15", "14.8", "15.2"}},
    {{9, "10 ppm CH4", "30", "28", "32"}},
    {{1, nullptr, "0", nullptr, nullptr},
     {2, "2,2 % vol. Methan", "50", "48", "52"},
     {3, nullptr, "0", nullptr, nullptr},
     {4, "2,5 % vol. CO2", "2.5", "2.4", "2.6"},
     {6, "150 ppm CO", "150", "147", "153"},
     {8, "15 % vol. O2", "15", "14.9", "15.1"}},
}};
// For gas 5 these entries win over gas 4's. Example: group 6 becomes "50 ppm CO" with 150/147/153,
// group 7 (absent in gas 4) is added, and group 8 still comes from gas 4.
const std::vector<GasGroup> gas5Changes = {{6, "50 ppm CO", "150", "147", "153"},
                                           {7, "25 ppm H2S", "25", "24", "26"}};

// A linear search that returns the first entry with this group, or nullptr. The pointer points
// into a static vector and stays valid.
const GasGroup* findGroup(const std::vector<GasGroup>& groups, int group) {
    for (const GasGroup& g : groups)
        if (g.group == group)
            return &g;
    return nullptr;
}

// Quoted values are read as UTF-8 and escaped through quotedLiteral. Unquoted values are copied as
// they are, so they must already be valid SQL numbers written with a dot.
QString literalOrNull(const char* v, bool quoted) {
    if (!v)
        return QStringLiteral("NULL");
    return quoted ? quotedLiteral(QString::fromUtf8(v)) : QString::fromLatin1(v);
}

QStringList buildBase() {
    // The order matters: the tables come first because the indexes refer to them, and the version
    // row comes last.
    QStringList l;
    l << addressesSql() << companySql() << dataSql() << designSql() << documentsSql() << dropListSql()
      << reportsSql() << testGasesSql() << versionSql();
    l << indexSql;
    // A newly created main database records schema version 1.4.
    l << QStringLiteral("INSERT INTO \"Version_MX9\" VALUES (1, 4);");
    return l;
}

bool isSQLite(const QString& provider) {
    // The comparison ignores case, so any capitalisation of the provider name matches.
    return provider.compare(ProviderSQLite, Qt::CaseInsensitive) == 0;
}
bool isMySQL(const QString& provider) {
    return provider.compare(ProviderMySQL, Qt::CaseInsensitive) == 0;
}

} // namespace

// Doubling single quotes is the SQL escape inside a literal. Example: O'Neil becomes 'O''Neil'.
QString quotedLiteral(const QString& text) {
    QString t = text;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

const QStringList& baseStatements() {
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe in C++11. The reference stays valid until the program ends.
    static const QStringList base = buildBase();
    return base;
}

const QString& createAddressesSql() {
    static const QString s = addressesSql();
    return s;
}

const QString& createDataSql() {
    static const QString s = dataSql();
    return s;
}

const QStringList& dataIndexSql() {
    // This takes the first seven indexSql entries by position, which are the indexes on Data.
    static const QStringList s = indexSql.mid(0, 7);
    return s;
}

// n becomes the row ID and gasName the Name column. Example: n = 3 uses only group 9, which
// becomes the quoted sensor text followed by 30, 28 and 32, while the other 11 groups each give
// four NULLs.
QString GetTestGasInsertSQL(int n, const QString& gasName) {
    assert(n >= 1 && n <= 5);
    QStringList values;
    values << QString::number(n) << quotedLiteral(gasName);
    // Gas 5 starts from gas 4's groups (index 3); gases 1 to 4 use index n − 1.
    const auto& groups = testGasGroups[static_cast<std::size_t>(n == 5 ? 3 : n - 1)];
    for (int g = 1; g <= 12; ++g) {
        // For gas 5, gas5Changes is searched first, so its entries replace gas 4's group of the
        // same number.
        const GasGroup* found = n == 5 ? findGroup(gas5Changes, g) : nullptr;
        if (!found)
            found = findGroup(groups, g);
        if (!found) {
            values << QStringLiteral("NULL") << QStringLiteral("NULL") << QStringLiteral("NULL")
                   << QStringLiteral("NULL");
            continue;
        }
        values << literalOrNull(found->sensor, true) << literalOrNull(found->concentration, false)
               << literalOrNull(found->min, false) << literalOrNull(found->max, false);
    }
    // 2 + 12 × 4 = 50 values, one for each TestGases column in the order set by testGasesSql,
    // because the INSERT names no columns.
    assert(values.size() == 50);
    return QStringLiteral("INSERT INTO \"TestGases\" VALUES (") + values.join(QStringLiteral(", ")) +
           QStringLiteral(");");
}

QString versionTableSql() {
    // Gives code outside this file the Version_MX9 text that the base and DVX statements also use.
    return versionSql();
}

void GetCreateDVXTablesSQL(const QString& providerName, QStringList& sql) {
    // This function appends to sql without clearing it, which lets GetCreateDVXDatabaseSQL add its
    // own tables first. For a provider other than SQLite, sql stays unchanged.
    if (!isSQLite(providerName))
        return;
    // The Meas text already contains Serial, Device_Typ and DeviceMenu, the columns that the DVX
    // 1.1 and 1.2 updates add, and the version row written last is 1.3.
    sql << QStringLiteral(
               "CREATE TABLE [Device_Menu] ([ID] INTEGER UNIQUE NOT NULL, [Name] VARCHAR(50) NULL);")
        << QStringLiteral("CREATE TABLE [Devices] ([ID] VARCHAR(38) UNIQUE NOT NULL, ") +
               nullableColumns({{"Name", "VARCHAR(50)"},
                                {"Device_Typ", "INTEGER"},
                                {"Serial", "VARCHAR (9)"},
                                {"Bt_mac", "VARCHAR(15)"},
                                {"Software_version", "INTEGER"}}) +
               QStringLiteral(");")
        << QStringLiteral("CREATE TABLE [Meas] ([ID] VARCHAR(38) UNIQUE NOT NULL, ") +
               nullableColumns({{"Start_Time", "TIME"},
                                {"Start_Date", "DATE"},
                                {"End_Time", "TIME"},
                                {"End_Date", "DATE"}}) +
               QStringLiteral(", [Soft_Version] INTEGER, [Menu_ID] INTEGER, ") +
               nullableColumns({{"Device_ID", "VARCHAR(38)"},
                                {"Name", "VARCHAR(50)"},
                                {"FirstName", "VARCHAR"},
                                {"ExtraInfo", "VARCHAR(50)"},
                                {"Street", "VARCHAR(50)"},
                                {"HouseNo", "VARCHAR(10)"},
                                {"Country", "VARCHAR (50)"},
                                {"Postcode", "VARCHAR(10)"},
                                {"District", "VARCHAR(50)"},
                                {"City", "VARCHAR(50)"},
                                {"Inspector", "VARCHAR(50)"},
                                {"Serial", "VARCHAR (10)"},
                                {"Device_Typ", "INTEGER"},
                                {"DeviceMenu", "VARCHAR(80)"}}) +
               QStringLiteral(");")
        << QStringLiteral("CREATE TABLE [Meas_Data] ([ID] VARCHAR(38) UNIQUE NOT NULL, ") +
               nullableColumns({{"Data", "BLOB"}, {"Meas_ID", "VARCHAR(40)"}}) + QStringLiteral(");")
        << QStringLiteral("CREATE TABLE [Meas_Result] ([ID] VARCHAR(38) UNIQUE NOT NULL, ") +
               nullableColumns(
                   {{"Result_ID", "VARCHAR(38)"}, {"Name", "VARCHAR(50)"}, {"Menu_ID", "INTEGER"}}) +
               QStringLiteral(");")
        << QStringLiteral("CREATE TABLE [Resultfields] ([ID] VARCHAR(38) UNIQUE NOT NULL, ") +
               nullableColumns({{"Phase_ID", "INTEGER"},
                                {"Phase", "VARCHAR(40)"},
                                {"Time", "TIME"},
                                {"Date", "DATE"},
                                {"Result_ID", "INTEGER"},
                                {"Result_Type", "VARCHAR(10)"},
                                {"Meas_ID", "VARCHAR(40)"},
                                {"Integer_Value", "INTEGER"},
                                {"Display_Value", "VARCHAR(50)"},
                                {"Datetime_Value", "TIMESTAMP"},
                                {"Float_Value", "FLOAT"},
                                {"Blob_Value", "BLOB"},
                                {"String_Value", "VARCHAR(50)"},
                                {"Result_Unit", "VARCHAR(10)"}}) +
               QStringLiteral(");")
        << versionSql() << QStringLiteral("INSERT INTO \"Version_MX9\" VALUES (1, 3);");
}

void GetCreateDVXDatabaseSQL(const QString& providerName, QStringList& sql) {
    // The list is cleared first, so a provider other than SQLite gets an empty list. For SQLite it
    // gets Design, DVX_Reports and DVX_Charts, followed by the tables appended below.
    sql.clear();
    if (!isSQLite(providerName))
        return;
    // %1 names the blob column: Report for DVX_Reports and Chart for DVX_Charts. Apart from that
    // the two tables are identical.
    const QString reportColumns = QStringLiteral(
        "[ID] VARCHAR(38) UNIQUE NOT NULL, [Device_Type] INTEGER NULL, [Text] VARCHAR(50) NULL, "
        "[MeasMenu_ID] INTEGER NULL, [%1] BLOB NULL, [Info] INTEGER NULL");
    sql << QStringLiteral("CREATE TABLE [Design] ([ID] VARCHAR(38) UNIQUE NOT NULL, [Name] VARCHAR(50) NULL, "
                          "[Data] BLOB NULL);")
        << QStringLiteral("CREATE TABLE [DVX_Reports] (") + reportColumns.arg(QStringLiteral("Report")) +
               QStringLiteral(");")
        << QStringLiteral("CREATE TABLE [DVX_Charts] (") + reportColumns.arg(QStringLiteral("Chart")) +
               QStringLiteral(");");
    GetCreateDVXTablesSQL(providerName, sql);
}

// Adds the two Meas columns, then copies them from the Devices row with the same ID as
// Meas.Device_ID. A Meas row without a matching device gets NULL.
void GetUpdateSQL_DVX_V1_1(const QString& providerName, QStringList& sql) {
    sql.clear();
    if (!isSQLite(providerName))
        return;
    sql << QStringLiteral("ALTER TABLE Meas ADD [Serial] VARCHAR(10) NULL;")
        << QStringLiteral("ALTER TABLE Meas ADD [Device_Typ] Integer NULL;")
        << QStringLiteral("UPDATE [Meas] SET Serial = (Select Serial from Devices where meas.Device_ID = "
                          "Devices.ID), Device_Typ = (Select Device_Typ from Devices where meas.Device_ID = "
                          "Devices.ID);");
}

// Adds DeviceMenu and fills it with the name of the Device_Menu row whose ID equals Meas.Menu_ID.
void GetUpdateSQL_DVX_V1_2(const QString& providerName, QStringList& sql) {
    sql.clear();
    if (!isSQLite(providerName))
        return;
    sql << QStringLiteral("ALTER TABLE Meas ADD [DeviceMenu] VARCHAR(80) NULL;")
        << QStringLiteral("UPDATE [Meas] SET DeviceMenu = (Select Name from Device_Menu where meas.Menu_ID = "
                          "Device_Menu.ID);");
}

// Fills only rows where DeviceMenu is still NULL, so values already set stay untouched and running
// it again changes nothing further.
void GetUpdateSQL_DVX_V1_3(const QString& providerName, QStringList& sql) {
    sql.clear();
    if (!isSQLite(providerName))
        return;
    sql << QStringLiteral("UPDATE [Meas] SET DeviceMenu = (Select Name from Device_Menu where meas.Menu_ID = "
                          "Device_Menu.ID) where DeviceMenu IS NULL;");
}

// The MySQL texts name no schema (the connection's database is meant), use MariaDB's IF [NOT] EXISTS so that
// a step cut short by a failure can run again (MySQL commits every DDL statement at once), and add new
// columns as nullable like the SQLite texts do, so that inserts that leave them unset keep working in strict
// mode.
void GetUpdateSQL_V1_2(const QString& providerName, QStringList& sql) {
    // A provider that is neither SQLite nor MySQL gets an empty list.
    sql.clear();
    if (isSQLite(providerName)) {
        // Drops the old single-column index if it exists, then creates the two-column index that a
        // new database gets from indexSql.
        sql << QStringLiteral("DROP INDEX IF EXISTS IDX_REPORTS_TEXT;")
            << QStringLiteral(
                   "CREATE INDEX [IDX_REPORTS_TYPE_TEXT] ON [Reports] ([Text]  ASC, [Type]  ASC);");
    } else if (isMySQL(providerName)) {
        // In one statement, this replaces the index named Text with a unique index on (Type,
        // Text).
        sql << QStringLiteral("ALTER TABLE `Reports` DROP INDEX IF EXISTS `Text`, "
                              "ADD UNIQUE INDEX IF NOT EXISTS `Type_Text` (`Type`, `Text`);");
    }
}

void GetUpdateSQL_V1_3(const QString& providerName, QStringList& sql) {
    sql.clear();
    // Adds groups 10 to 12, four columns each, so 12 statements. Example: n = 10 adds GasSensor10,
    // Concentration10, Tolerance_Value_min10 and Tolerance_Value_max10.
    for (int n = 10; n <= 12; ++n) {
        if (isSQLite(providerName)) {
            sql << QStringLiteral("ALTER TABLE TestGases ADD [GasSensor%1] VARCHAR(20) NULL;").arg(n)
                << QStringLiteral("ALTER TABLE TestGases ADD [Concentration%1] FLOAT NULL;").arg(n)
                << QStringLiteral("ALTER TABLE TestGases ADD [Tolerance_Value_min%1] FLOAT NULL;").arg(n)
                << QStringLiteral("ALTER TABLE TestGases ADD [Tolerance_Value_max%1] FLOAT NULL;").arg(n);
        } else if (isMySQL(providerName)) {
            // The MySQL texts use DOUBLE where the SQLite texts use FLOAT.
            sql << QStringLiteral(
                       "ALTER TABLE `TestGases` ADD COLUMN IF NOT EXISTS `GasSensor%1` VARCHAR(20) NULL;")
                       .arg(n)
                << QStringLiteral(
                       "ALTER TABLE `TestGases` ADD COLUMN IF NOT EXISTS `Concentration%1` DOUBLE NULL;")
                       .arg(n)
                << QStringLiteral("ALTER TABLE `TestGases` ADD COLUMN IF NOT EXISTS `Tolerance_Value_min%1` "
                                  "DOUBLE NULL;")
                       .arg(n)
                << QStringLiteral("ALTER TABLE `TestGases` ADD COLUMN IF NOT EXISTS `Tolerance_Value_max%1` "
                                  "DOUBLE NULL;")
                       .arg(n);
        }
    }
}

void GetUpdateSQL_V1_4(const QString& providerName, QStringList& sql) {
    sql.clear();
    // SQLite's ALTER TABLE cannot add an autoincrement primary key, so the table is renamed,
    // recreated, refilled and the old copy dropped. SELECT * requires the old table to have
    // exactly IncNo, Description, Info and Document in that order, and each copied row gets a
    // fresh ID.
    if (isSQLite(providerName)) {
        // The renamed table takes its index along when it is dropped; the last statement gives the new table
        // the index a newly created database has.
        sql << QStringLiteral("ALTER TABLE [Documents] RENAME TO [Documents_alt];") << documentsSql()
            << QStringLiteral("INSERT INTO [Documents] (IncNo, Description, Info, Document) SELECT * FROM "
                              "[Documents_alt];")
            << QStringLiteral("DROP TABLE IF EXISTS [Documents_alt];")
            << QStringLiteral(
                   "CREATE INDEX IF NOT EXISTS [IDX_DOCUMENTS_INCNO] ON [Documents] ([IncNo]  ASC);");
    } else if (isMySQL(providerName)) {
        // MySQL adds ID as the first column in place, numbering the existing rows. The old IncNo
        // index is dropped, and the next statement recreates it under the name SQLite uses.
        sql << QStringLiteral("ALTER TABLE `Documents` DROP INDEX IF EXISTS `IncNo`, "
                              "ADD COLUMN IF NOT EXISTS `ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY FIRST;")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS `IDX_DOCUMENTS_INCNO` ON `Documents` (`IncNo`);");
    }
}

// Only SQLite gets a statement here; for any other provider the list stays empty.
void GetUpdateSQL_V1_5(const QString& providerName, QStringList& sql) {
    sql.clear();
    if (isSQLite(providerName)) {
        // Changes only rows whose Text equals the old spelling exactly, so running it a second
        // time finds nothing more to change.
        sql << QStringLiteral("UPDATE Reports SET Text = \"SYS_DRUCKPRÜFUNG_BELASTUNGSPRÜFUNG\" WHERE Text = "
                              "\"SYS_DRUCKPRÜFUNG_BEDASTUNGSPRÜFUNG\";");
    }
}

} // namespace SchemaSql
