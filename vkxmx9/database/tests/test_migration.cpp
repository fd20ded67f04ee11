/*
 * Runs the start-up upgrade of the local SQLite file against databases left by older versions and
 * checks the result. Each test builds a fixture by creating a current database and then undoing
 * later schema changes, stamps it with an older version, and starts the data module on it through
 * the settings file that SetUp writes. Afterwards it compares the rows and the schema with a
 * freshly created database. Failed steps, newer versions and unknown versions are checked as well.
 */
#include "IniFile.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QDir>

using dbtest::sqlite3;

namespace {

// Everything that describes a schema: tables with their columns and indexes with their columns.
QString schemaOf(const QString& file) {
    // Yields one line per table column (type, table, cid, name, declared type, notnull, default,
    // pk) and one per indexed column; the ORDER BY sorts the whole union, so two files compare
    // equal however their objects were created.
    return sqlite3(
        file, "SELECT m.type||' '||m.name||' '||p.cid||' '||p.name||' '||p.type||' '||p.\"notnull\"||' '||"
              "coalesce(p.dflt_value,'')||' '||p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
              "WHERE m.type='table' UNION ALL "
              "SELECT m.type||' '||m.name||' '||m.tbl_name||' '||i.seqno||' '||i.name FROM sqlite_master m, "
              "pragma_index_info(m.name) i WHERE m.type='index' ORDER BY 1");
}

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::ensureApp();
        ASSERT_TRUE(QDir().mkpath(root.settings()));
        // SetUp points DATABASE_LOCAL at the test file, so every start() opens exactly that file.
        IniFile(root.settings() + "/SET.INI").writeString("DATABASE_V3", "DATABASE_LOCAL", file);
    }

    // A database as the given older version left it, with some rows in every table the steps touch.
    void makeFixture(int major, int minor) {
        // The fixture starts as a current-version database and is then taken back step by step to
        // the requested version.
        TfrmDatenModul maker(&ui);
        ASSERT_TRUE(maker.ErstelleNeueDatenbank(file));
        QString sql =
            "BEGIN;"
            "INSERT INTO Data (IntIncNo, Name, Type, SerialNo, StartDateMeas, Result1, MeasuredData0) "
            "VALUES (7, 'Müller', 'Vortan', '25-001', '2021-03-05', 12.5, x'789C030000000001');"
            "INSERT INTO Data (IntIncNo, Name, Type) VALUES (9, 'O''Neil', 'KLV');"
            "INSERT INTO Addresses (Name, City) VALUES ('Schmidt', 'Köln');"
            "INSERT INTO Reports VALUES ('Tollex', 'SYS_DRUCKPRÜFUNG_BEDASTUNGSPRÜFUNG', '3', x'0102');"
            "INSERT INTO Reports VALUES ('Tollex', 'Eigener Bericht', '1', x'03');";
        // Holds for every 0.x version as well as 1.0 to 1.3. For example, 1.3 rebuilds Documents,
        // while 1.4 keeps the current table.
        if (major < 1 || minor < 4) {
            // Documents before 1.4: no key column of their own.
            sql += "DROP TABLE Documents;"
                   "CREATE TABLE [Documents] ([IncNo] INTEGER DEFAULT '1' NOT NULL, [Description] "
                   "VARCHAR(50) NULL, "
                   "[Info] TEXT NULL, [Document] BLOB NULL);"
                   "CREATE INDEX [IDX_DOCUMENTS_INCNO] ON [Documents] ([IncNo]  ASC);";
        }
        // Both Documents rows are inserted after any rebuild, so expectRowsKept finds IDs 1 and 2
        // whether the migration assigned them or the table already had them.
        sql += "INSERT INTO Documents (IncNo, Description, Info, Document) VALUES (7, 'Foto', 'Keller', "
               "x'FFD8FF');"
               "INSERT INTO Documents (IncNo, Description, Info, Document) VALUES (7, 'Plan', NULL, NULL);";
        // Removes groups 10 to 12 with four columns each, which is the twelve columns that step
        // 1.3 adds back.
        if (major < 1 || minor < 3) {
            // Test gases before 1.3: nine groups.
            for (int n = 10; n <= 12; ++n)
                for (const char* c :
                     {"GasSensor", "Concentration", "Tolerance_Value_min", "Tolerance_Value_max"})
                    sql += QString("ALTER TABLE TestGases DROP COLUMN %1%2;").arg(c).arg(n);
        }
        if (major < 1 || minor < 2) {
            sql += "DROP INDEX IDX_REPORTS_TYPE_TEXT; CREATE INDEX [IDX_REPORTS_TEXT] ON [Reports] ([Text] "
                   "ASC);";
        }
        // The version stamp is written inside the same transaction, so a fixture either has all of
        // its changes or none of them.
        sql +=
            QString("UPDATE Version_MX9 SET MajorVersion=%1, MinorVersion=%2; COMMIT;").arg(major).arg(minor);
        sqlite3(file, sql);
        ASSERT_EQ(version(), QString("%1.%2").arg(major).arg(minor));
    }

    QString version() const {
        return sqlite3(file, "SELECT MajorVersion||'.'||MinorVersion FROM Version_MX9");
    }

    bool start() {
        // Clearing first lets each test check only the messages from this start.
        ui.messages.clear();
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        return dm.DBConnection_ok;
    }

    // The rows every fixture holds, as they must look after the migration.
    void expectRowsKept() {
        EXPECT_EQ(sqlite3(file, "SELECT IntIncNo||'|'||Name||'|'||Type||'|'||coalesce(Result1,'')||'|'||"
                                "coalesce(hex(MeasuredData0),'') FROM Data ORDER BY IntIncNo"),
                  "7|Müller|Vortan|12.5|789C030000000001\n9|O'Neil|KLV||");
        EXPECT_EQ(sqlite3(file, "SELECT Name||'|'||City FROM Addresses"), "Schmidt|Köln");
        EXPECT_EQ(sqlite3(file, "SELECT ID||'|'||IncNo||'|'||Description||'|'||coalesce(Info,'')||'|'||"
                                "coalesce(hex(Document),'') FROM Documents ORDER BY ID"),
                  "1|7|Foto|Keller|FFD8FF\n2|7|Plan||");
        // The fixture adds no TestGases rows, so these five rows and 17.5 come from the newly
        // created database.
        EXPECT_EQ(sqlite3(file, "SELECT count(*)||'|'||max(Concentration8) FROM TestGases"), "5|17.5");
        // The expected report text differs from the inserted one in a single letter, so the
        // migration must rewrite that row.
        EXPECT_EQ(sqlite3(file, "SELECT Text FROM Reports WHERE Text <> 'SYS_STANDARD' ORDER BY Text"),
                  "Eigener Bericht\nSYS_DRUCKPRÜFUNG_BELASTUNGSPRÜFUNG");
    }

    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
    // This member must stay after root, because members are initialised in declaration order and
    // this path is built from root.
    const QString file = root.root() + "/alt.s3db";
};

class MigrationFromVersion : public MigrationTest,
                             public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MigrationFromVersion, ReachesTheCurrentSchemaWithAllRows) {
    const auto [major, minor] = GetParam();
    makeFixture(major, minor);
    ASSERT_TRUE(start()) << ui.messages.join("\n").toStdString();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    EXPECT_EQ(version(), "1.5");
    expectRowsKept();
    EXPECT_EQ(sqlite3(file, "PRAGMA integrity_check"), "ok");

    // The migrated file has exactly the schema of a database created now.
    const QString fresh = root.root() + "/frisch.s3db";
    TfrmDatenModul maker(&ui);
    ASSERT_TRUE(maker.ErstelleNeueDatenbank(fresh));
    // The fresh file is brought to the same MinorVersion as the migrated one before the two
    // schemas are compared.
    sqlite3(fresh, "UPDATE Version_MX9 SET MinorVersion=5");
    EXPECT_EQ(schemaOf(file), schemaOf(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    KnownVersions, MigrationFromVersion,
    ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}, std::pair{1, 2},
                      std::pair{1, 3}, std::pair{1, 4}),
    [](const auto& info) {
        // Names each case from its pair, for example {1, 2} becomes V1_2.
        return QString("V%1_%2").arg(info.param.first).arg(info.param.second).toStdString();
    });

TEST_F(MigrationTest, FailedStepLeavesThePreviousVersionAndIsRetried) {
    struct Case {
        int minor;            // version of the fixture: 1.minor
        const char* obstacle; // makes the next step fail half-way
        const char* removal;  // clears the way again
    };
    const Case cases[] = {
        // 1.2 -> 1.3: one of the twelve columns it adds is already there.
        {2, "ALTER TABLE TestGases ADD Concentration11 FLOAT NULL",
         "ALTER TABLE TestGases DROP COLUMN Concentration11"},
        // 1.3 -> 1.4: the name Documents is to be renamed to is taken.
        {3, "CREATE TABLE Documents_alt (x INTEGER)", "DROP TABLE Documents_alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obstacle);
        // Each case removes the previous case's file, so makeFixture starts from nothing.
        QFile::remove(file);
        makeFixture(1, c.minor);
        sqlite3(file, c.obstacle);
        const QString before = schemaOf(file);
        EXPECT_FALSE(start());
        ASSERT_EQ(ui.messages.size(), 1);
        // The single message must name the target version: minor 2 gives "1.3".
        EXPECT_TRUE(ui.messages[0].contains(QString("1.%1").arg(c.minor + 1)))
            << ui.messages[0].toStdString();
        EXPECT_EQ(version(), QString("1.%1").arg(c.minor));
        EXPECT_EQ(schemaOf(file), before) << "nothing of the failed step is left behind";
        EXPECT_EQ(sqlite3(file, "SELECT count(*) FROM Documents"), "2");
        EXPECT_EQ(sqlite3(file, "PRAGMA integrity_check"), "ok");

        // Once the obstacle is gone, the same file must complete every remaining step to 1.5 on
        // the next start.
        sqlite3(file, c.removal);
        EXPECT_TRUE(start());
        EXPECT_EQ(version(), "1.5");
        expectRowsKept();
    }
}

TEST_F(MigrationTest, NewerVersionsOpenUntouchedAndUnknownOnesAreRefused) {
    // Versions above 1.5 must open without messages and keep their version stamp.
    for (const auto& [major, minor] : {std::pair{1, 6}, std::pair{2, 0}}) {
        QFile::remove(file);
        makeFixture(major, minor);
        EXPECT_TRUE(start()) << major << "." << minor;
        EXPECT_EQ(ui.messages, QStringList());
        EXPECT_EQ(version(), QString("%1.%2").arg(major).arg(minor));
    }
    QFile::remove(file);
    // Version 0.2 is not a known version. With major below 1, makeFixture applies every downgrade
    // before stamping it.
    makeFixture(0, 2);
    // Comparing raw bytes catches any write to the file at all, not just schema changes.
    const QByteArray before = dbtest::fileBytes(file);
    EXPECT_FALSE(start());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("0.2")) << ui.messages[0].toStdString();
    EXPECT_EQ(dbtest::fileBytes(file), before);
}

} // namespace
