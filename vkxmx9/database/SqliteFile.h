#pragma once

#include <QSqlDatabase>
#include <QString>

// A connection of its own to one SQLite file for the length of one operation; closed and removed again when
// the object ends.
class SqliteFile {
public:
    enum class Mode { ReadOnly, ReadWrite };
    SqliteFile(const QString& fileName, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Opens the file (ReadWrite creates a missing one); false with error() set when it cannot be opened.
    bool open();
    QSqlDatabase& db() { return m_db; }
    QString error() const;

    // Whether the file has a table of this name (compared without case).
    bool hasTable(const QString& table) const;

    // True when another connection or program holds a lock on the SQLite file, so it is in use.
    static bool isLockedByOther(const QString& fileName);

private:
    QString m_name;
    QSqlDatabase m_db;
};
