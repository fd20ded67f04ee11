/*
 * Helpers shared by the converter tests. They run external programs with a one-minute limit: the
 * python3 fixture writers and the sqlite3 tool. They also build the fixture folder once per test
 * program, copy folders, and create empty SQLite targets from the schema statements. Every
 * fixture() path rests on fixtureDir(), a static temporary folder that two python3 scripts fill on
 * first use and that lives until the program ends. makeTarget opens its own named connection and
 * removes it once the database handle has left its scope.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Fixtures come from the python3 writers under tests/converter/, written once per test program.
inline QString runProgram(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    // With an exitCode pointer the caller judges the exit code itself; without one, any nonzero
    // exit is a test failure that carries the program's stderr.
    if (exitCode)
        *exitCode = p.exitCode();
    else if (p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString python(const QString& script, const QStringList& args) {
    return runProgram(QStringLiteral(MX9_PYTHON3),
                      QStringList{QStringLiteral(MX9_SOURCE_DIR "/") + script} + args);
}

inline const QString& fixtureDir() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>();
        // A failing writer is reported by runProgram as a non-fatal failure, and the folder is
        // returned either way.
        python(QStringLiteral("tests/converter/zlb_writer.py"), {d->filePath(QStringLiteral("zlb"))});
        python(QStringLiteral("tests/converter/legacy_tables.py"), {d->filePath(QStringLiteral("tables"))});
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

inline QString fixture(const QString& relative) {
    return fixtureDir() + u'/' + relative;
}

// Runs the sqlite3 tool on a database file and returns its output (one line per row, "|" between columns).
inline QString sqlite3(const QString& file, const QString& sql) {
    return runProgram(QStringLiteral("sqlite3"), {file, sql}).trimmed();
}

inline void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + f, to + u'/' + f);
}

#include "SchemaSql.h"

// A target as the main program prepares it: the full schema (backup) or only Data (exchange file), each with
// user-defined columns of Data, empty.
inline void makeTarget(const QString& file, bool dataOnly, const QStringList& userColumns = {}) {
    const QString name = QStringLiteral("make-target");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        const QStringList statements =
            dataOnly ? QStringList{SchemaSql::createDataSql()} + SchemaSql::dataIndexSql()
                     : SchemaSql::baseStatements();
        for (const QString& sql : statements)
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << sql.toStdString();
        for (const QString& c : userColumns)
            ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE Data ADD COLUMN \"%1\" VARCHAR(50)").arg(c)));
        db.close();
    }
    // removeDatabase comes after the inner scope ends, so no QSqlDatabase copy of the connection
    // is still alive when it runs.
    QSqlDatabase::removeDatabase(name);
}

// Lets gtest print QString values as quoted UTF-8 text in failure messages; it sits in Qt's
// namespace so that argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
