#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A statement prepared once on the SQLite handle of an open Qt connection and run many times: bulk writes
// without the per-value overhead of the Qt binding layer. It takes part in the connection's transaction.
class NativeStatement {
public:
    // DatabaseError when the connection is no SQLite connection or the statement cannot be prepared.
    NativeStatement(const QSqlDatabase& db, const QString& sql);
    ~NativeStatement();
    NativeStatement(const NativeStatement&) = delete;
    NativeStatement& operator=(const NativeStatement&) = delete;

    // Binds parameter index (from 0): texts as UTF-8, byte arrays as blobs, integers, Booleans as 0/1, reals;
    // null and invalid values as NULL; other types as their text.
    void bind(int index, const QVariant& value);
    // Runs the statement with its bound values and makes it ready for the next run. DatabaseError on failure.
    void run();
    // The row number SQLite gave the row the last insert on the connection added.
    qint64 lastInsertId() const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::vector<QByteArray> m_kept; // texts and blobs bound until the next run
};
