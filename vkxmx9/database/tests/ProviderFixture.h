/*
 * Sets up one data module per test parameter (the provider name), which SetUp compares with
 * SchemaSql::ProviderMySQL. For MySQL it first creates a database through the mariadb command-line
 * client, loads the schema script into it and writes the connection settings into SET.INI. Only
 * then is the data module made, and it must report a working connection of the expected provider.
 * The sql, scalar and index helpers run on that module's connection. TearDown releases the module
 * before the database it used is dropped.
 */
#pragma once

// A data module connected to a fresh main database, either a new SQLite file or a new database on the MariaDB
// server that scripts/test starts (MX9_TEST_MYSQL_*); without that server the MySQL variant skips.
#include "IniFile.h"
#include "SchemaSql.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace dbtest {

class ProviderFixture : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override {
        ensureApp();
        if (GetParam() == SchemaSql::ProviderMySQL) {
            if (!qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST"))
                GTEST_SKIP() << "no MariaDB test server (run through scripts/test)";
            // A 32-bit random number as eight zero-padded hex digits, e.g. 0x1a2b gives
            // mx9_cols_00001a2b; the name is only letters, digits and underscores, so it stands
            // unquoted in CREATE and DROP.
            m_mysqlName =
                QStringLiteral("mx9_cols_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
            ASSERT_TRUE(mariadb({}, QStringLiteral("CREATE DATABASE %1").arg(m_mysqlName)));
            ASSERT_TRUE(mariadbScript(m_mysqlName,
                                      QStringLiteral(MX9_DATABASE_SOURCE_DIR "/sql/mariadb-schema.sql")));
            // These settings are written before the data module below is made.
            ASSERT_TRUE(QDir().mkpath(root.settings()));
            IniFile ini(root.settings() + QStringLiteral("/SET.INI"));
            const QString s = QStringLiteral("DATABASE_V3");
            ini.writeBool(s, QStringLiteral("CS_CONNECTION"), true);
            ini.writeString(s, QStringLiteral("SERVERIP"), qEnvironmentVariable("MX9_TEST_MYSQL_HOST"));
            ini.writeString(s, QStringLiteral("SERVERPORT"), qEnvironmentVariable("MX9_TEST_MYSQL_PORT"));
            ini.writeString(s, QStringLiteral("USERNAME"), qEnvironmentVariable("MX9_TEST_MYSQL_USER"));
            ini.writeString(s, QStringLiteral("USERPSWD"), qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
            ini.writeString(s, QStringLiteral("DATABASE_REMOTE"), m_mysqlName);
        }
        dm = std::make_unique<TfrmDatenModul>(&ui);
        dm->DataModuleCreate();
        // The module's failures arrive as FakeUi messages; they are joined into the failure text.
        ASSERT_TRUE(dm->DBConnection_ok) << ui.messages.join('\n').toStdString();
        ASSERT_EQ(dm->providerName(), GetParam());
    }

    void TearDown() override {
        // The module goes first, so its connection is gone before the drop. The name stays empty
        // for SQLite or a skipped run, and then nothing is dropped.
        dm.reset();
        if (!m_mysqlName.isEmpty())
            mariadb({}, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_mysqlName));
    }

    bool isMySql() const { return GetParam() == SchemaSql::ProviderMySQL; }

    // Runs a statement on the working connection; fails the test when it fails.
    QSqlQuery sql(const QString& text, const QVariantList& binds = {}) {
        QSqlQuery q(dm->UniConnection1());
        q.prepare(text);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        // EXPECT rather than ASSERT lets the test go on; a failed query is returned inactive, so
        // scalar then gives an invalid QVariant.
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << text.toStdString();
        return q;
    }
    QVariant scalar(const QString& text, const QVariantList& binds = {}) {
        QSqlQuery q = sql(text, binds);
        // First column of the first row, or an invalid QVariant when there is no row.
        return q.next() ? q.value(0) : QVariant();
    }
    QStringList columnNames(const QString& table) {
        QStringList names;
        for (const TableField& f : dm->tableFields(table))
            names << f.name;
        return names;
    }
    // Index names of a table (without automatic ones).
    QStringList indexNames(const QString& table) {
        // MySQL's primary key index and SQLite's sqlite_autoindex entries are left out; both lists
        // are sorted by name.
        QSqlQuery q =
            isMySql()
                ? sql(QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND INDEX_NAME <> "
                                     "'PRIMARY' ORDER BY 1"),
                      {table})
                : sql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                     "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY 1"),
                      {table});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    SettingsRoot root;
    FakeUi ui;
    std::unique_ptr<TfrmDatenModul> dm;

private:
    static bool mariadb(const QString& database, const QString& statement, const QString& inputFile = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes through MYSQL_PWD, not the argument list, and --no-defaults keeps
        // option files out.
        env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
        p.setProcessEnvironment(env);
        if (!inputFile.isEmpty())
            p.setStandardInputFile(inputFile);
        QStringList args = {QStringLiteral("--no-defaults"),
                            QStringLiteral("-h"),
                            qEnvironmentVariable("MX9_TEST_MYSQL_HOST"),
                            QStringLiteral("-P"),
                            qEnvironmentVariable("MX9_TEST_MYSQL_PORT"),
                            QStringLiteral("-u"),
                            qEnvironmentVariable("MX9_TEST_MYSQL_USER")};
        // With no statement, the client reads the script from standard input; the database name,
        // when given, comes last as the positional argument.
        if (!statement.isEmpty())
            args << QStringLiteral("-e") << statement;
        if (!database.isEmpty())
            args << database;
        p.start(QStringLiteral("mariadb"), args);
        // A run longer than 60 seconds or a nonzero exit adds a test failure with the client's
        // error output and returns false.
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << p.readAllStandardError().toStdString();
        return ok;
    }
    static bool mariadbScript(const QString& database, const QString& file) {
        return mariadb(database, {}, file);
    }

    QString m_mysqlName;
};

// Names each instantiated test after its provider parameter, e.g. "SQLite".
inline std::string providerName(const ::testing::TestParamInfo<QString>& info) {
    return info.param.toStdString();
}

} // namespace dbtest
