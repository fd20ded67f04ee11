#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A statement prepared once on the SQLite handle of an open Qt connection and run many times: bulk reads and
// writes without the per-value overhead of the Qt layer. It takes part in the connection's transaction.
class NativeStatement {
public:
    // DatabaseError when the connection is no SQLite connection or the statement cannot be prepared.
    NativeStatement(const QSqlDatabase& db, const QString& sql);
    // True for an open connection whose handle is an SQLite one.
    static bool isSqlite(const QSqlDatabase& db);
    ~NativeStatement();
    NativeStatement(const NativeStatement&) = delete;
    NativeStatement& operator=(const NativeStatement&) = delete;

    // Binds parameter index (from 0): texts as UTF-8, byte arrays as blobs, integers, Booleans as 0/1, reals;
    // null and invalid values as NULL; other types as their text.
    void bind(int index, const QVariant& value);
    // Binds parameter index (from 0) to the value in column of another statement's current row as it stands,
    // its bytes copied.
    void bindColumn(int index, sqlite3_stmt* source, int column);
    // Runs the statement with its bound values and makes it ready for the next run. DatabaseError on failure.
    void run();
    // Steps a query to its next row: false after the last one. DatabaseError on failure.
    bool next();
    // The statement, for reading the current row's columns.
    sqlite3_stmt* handle() const { return m_statement; }
    // The row number SQLite gave the row the last insert on the connection added.
    qint64 lastInsertId() const;

private:
    static sqlite3* handleOf(const QSqlDatabase& db);
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::vector<QByteArray> m_kept; // texts and blobs bound until the next run
};

// A column of a statement's current row as Qt's SQLite driver reads it: a null text for null, qint64 for
// integers, double for reals, a byte array for binary data (null when empty), other values as text.
QVariant nativeColumnValue(sqlite3_stmt* statement, int column);
