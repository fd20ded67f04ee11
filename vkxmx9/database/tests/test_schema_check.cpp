// The schema check of files from outside (backups being restored): the whole schema the program makes for the
// file's version, column definitions, constraints and indexes included, and nothing more.
#include "DatabaseFiles.h"
#include "SchemaSql.h"
#include "TfrmDatenModul.h"
#include "UserColumns.h"

#include "tests/DatabaseTestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using dbtest::sqlite3;

namespace {

class SchemaCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::ensureApp();
        TfrmDatenModul dm(&ui);
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.DBConnection_ok);
        // A user-defined column, as the program adds them, belongs to the schema.
        UserColumns cols(dm);
        ASSERT_EQ(cols.addColumn("Data", 1, "Zaehler", UserColumns::Integer, ""), "");
        main = dm.DatabaseFileName;
    }
    // A copy of the main database changed by statements run with the schema writable.
    QString changedCopy(const QString& statements) {
        const QString copy = root.root() + QStringLiteral("/copy%1.mxk").arg(++copies);
        EXPECT_TRUE(QFile::copy(main, copy));
        sqlite3(copy, "PRAGMA writable_schema = ON; " + statements);
        return copy;
    }

    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
    QString main;
    int copies = 0;
};

TEST_F(SchemaCheckTest, OnlyTheProgramsOwnSchemaPasses) {
    EXPECT_EQ(DatabaseFiles::checkDatabaseFile(changedCopy("SELECT 1")), "");
    const struct {
        const char* what;
        const char* sql;
        const char* problem;
    } cases[] = {
        {"check on the measurement table",
         "UPDATE sqlite_master SET sql = substr(rtrim(sql, ' ;'), 1, length(rtrim(sql, ' ;')) - 1) || ', "
         "CHECK (0))' "
         "WHERE name = 'Data'",
         "Die Tabelle Data enthält eine Angabe (CHECK)"},
        {"check on an added column", "ALTER TABLE Data ADD COLUMN Wert_all_ INTEGER CHECK (Wert_all_ > 0)",
         "Die Tabelle Data enthält eine Angabe (CHECK)"},
        {"collation on an added column",
         "ALTER TABLE Addresses ADD COLUMN Ort_all_ VARCHAR(20) COLLATE NOCASE",
         "Die Tabelle Addresses enthält eine Angabe (COLLATE)"},
        {"foreign unique index", "CREATE UNIQUE INDEX one_per_type ON Data (Type)",
         "Die Tabelle Data hat einen Index, den dieses Programm nicht anlegt: unique=1"},
        {"foreign plain index", "CREATE INDEX by_serial ON Data (SerialNo)",
         "Die Tabelle Data hat einen Index, den dieses Programm nicht anlegt: unique=0"},
        {"partial index",
         "DROP INDEX IDX_DATA_NAME; CREATE INDEX IDX_DATA_NAME ON Data (Name) WHERE Name > ''",
         "Die Tabelle Data hat einen Index, den dieses Programm nicht anlegt: unique=0 origin=c partial=1"},
        {"index missing", "DROP INDEX IDX_DATA_NAME", "In der Tabelle Data fehlt ein Index"},
        {"column type",
         "UPDATE sqlite_master SET sql = replace(sql, '[Phone] VARCHAR(50)', '[Phone] INTEGER') "
         "WHERE name = 'Company'",
         "In der Tabelle Company ist die Spalte Phone anders angelegt (INTEGER|0|<none>|0)"},
        {"column not null",
         "UPDATE sqlite_master SET sql = replace(sql, '[Name] VARCHAR(50) NULL', "
         "'[Name] VARCHAR(50) NOT NULL DEFAULT ''''') WHERE name = 'TestGases'",
         "In der Tabelle TestGases ist die Spalte Name anders angelegt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString copy = changedCopy(QString::fromUtf8(c.sql));
        const QString problem = DatabaseFiles::checkDatabaseFile(copy);
        EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.problem))) << problem.toStdString();
    }
}

TEST_F(SchemaCheckTest, DvxFileWithAForeignIndexOrClauseIsRefused) {
    const QString dvx = root.root() + "/MX9.DVX";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "dvx");
        db.setDatabaseName(dvx);
        ASSERT_TRUE(db.open());
        QStringList sql;
        SchemaSql::GetCreateDVXDatabaseSQL(SchemaSql::ProviderSQLite, sql);
        QSqlQuery q(db);
        for (const QString& s : sql)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("dvx");
    EXPECT_EQ(DatabaseFiles::checkDvxDatabaseFile(dvx), "");
    const struct {
        const char* sql;
        const char* problem;
    } cases[] = {
        {"CREATE UNIQUE INDEX one_name ON Meas (Name)", "Die Tabelle Meas hat einen Index"},
        {"ALTER TABLE Meas ADD COLUMN Extra INTEGER", "Die Tabelle Meas enthält die Spalte Extra"},
        {"UPDATE sqlite_master SET sql = replace(sql, '[Name] VARCHAR(50) NULL', '[Name] VARCHAR(50) "
         "NULL REFERENCES Devices (ID)') WHERE name = 'Meas'",
         "Die Tabelle Meas enthält eine Angabe (REFERENCES)"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString copy = root.root() + QStringLiteral("/dvx%1.DVX").arg(++n);
        ASSERT_TRUE(QFile::copy(dvx, copy));
        sqlite3(copy, QStringLiteral("PRAGMA writable_schema = ON; ") + QString::fromUtf8(c.sql));
        const QString problem = DatabaseFiles::checkDvxDatabaseFile(copy);
        EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.problem))) << problem.toStdString();
    }
}

} // namespace
