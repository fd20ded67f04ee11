#pragma once

#include <QString>
#include <QStringList>

// Statement texts of the main database and the DVX database. Provider names are "SQLite" and "MySQL".
namespace SchemaSql {

inline const QString ProviderSQLite = QStringLiteral("SQLite");
inline const QString ProviderMySQL = QStringLiteral("MySQL");

inline constexpr int DataFixedFieldCount = 213;
inline constexpr int AddressesFixedFieldCount = 13;
inline constexpr int CurrentMajorVersion = 1;
inline constexpr int CurrentMinorVersion = 5;

// The 20 statements that create a main database at schema 1.4: nine tables, ten indexes, the version row.
const QStringList& baseStatements();

const QString& createAddressesSql();
const QString& createDataSql();
// The seven indexes of table Data that every rebuild and copy of Data creates again.
const QStringList& dataIndexSql();

// INSERT of default test gas n (1..5) with the given (translated) name.
QString GetTestGasInsertSQL(int n, const QString& gasName);

// Quotes a text as an SQL string literal (single quotes doubled).
QString quotedLiteral(const QString& text);

// The statement that creates the version table Version_MX9 (run where a database lacks it).
QString versionTableSql();

// DVX database.
void GetCreateDVXDatabaseSQL(const QString& providerName, QStringList& sql);
void GetCreateDVXTablesSQL(const QString& providerName, QStringList& sql);
void GetUpdateSQL_DVX_V1_1(const QString& providerName, QStringList& sql);
void GetUpdateSQL_DVX_V1_2(const QString& providerName, QStringList& sql);
void GetUpdateSQL_DVX_V1_3(const QString& providerName, QStringList& sql);

// Migration steps of the main database (each clears the list first).
void GetUpdateSQL_V1_2(const QString& providerName, QStringList& sql);
void GetUpdateSQL_V1_3(const QString& providerName, QStringList& sql);
void GetUpdateSQL_V1_4(const QString& providerName, QStringList& sql);
void GetUpdateSQL_V1_5(const QString& providerName, QStringList& sql);

} // namespace SchemaSql
