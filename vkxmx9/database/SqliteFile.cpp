#include "SqliteFile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

SqliteFile::SqliteFile(const QString& fileName, Mode mode)
    : m_name(QStringLiteral("mx9_file_") + QUuid::createUuid().toString(QUuid::Id128)) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(fileName);
    // No waiting for locks: a file that is busy is reported at once.
    m_db.setConnectOptions(mode == Mode::ReadOnly
                               ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0")
                               : QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
}

SqliteFile::~SqliteFile() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteFile::open() {
    return m_db.open();
}

QString SqliteFile::error() const {
    return m_db.lastError().text().trimmed();
}

bool SqliteFile::hasTable(const QString& table) const {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

bool SqliteFile::isLockedByOther(const QString& fileName) {
    SqliteFile file(fileName, Mode::ReadWrite);
    if (!file.open())
        return false;
    // The exclusive lock is refused while any other connection reads or writes the file; a file that is no
    // database at all is not in use in this sense.
    QSqlQuery q(file.db());
    if (q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    const QString code = q.lastError().nativeErrorCode();
    return code == u"5" || code == u"6";
}
