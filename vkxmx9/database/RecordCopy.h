#pragma once

#include "FieldTypes.h"
#include "MemTable.h"
#include "NativeSqlite.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class TfrmDatenModul;
struct sqlite3_stmt;

// Typed values in the form SQLite files keep them: dates as "YYYY-MM-DD", times as "HH:MM:SS", date-times as
// "YYYY-MM-DD HH:MM:SS" (with ".zzz" when there are milliseconds), Booleans as 0/1; other values unchanged.
QVariant sqliteStoredForm(const QVariant& value);
// A date or time column's value as a date-time: MySQL gives typed values; SQLite files hold texts, Julian-day
// reals or Unix-time integers. Invalid when the value is none of these.
QDateTime storedDateTime(const QVariant& value);
QDate storedDate(const QVariant& value);
QTime storedTime(const QVariant& value);

// Why a value read from a foreign SQLite file (an exchange file) does not fit the column it is to go to, in
// words for the user ("keine ganze Zahl", "länger als 50 Zeichen" …); empty when it fits. Nulls always fit;
// numbers must be numbers (or texts that read as one), dates and times in a stored form storedDateTime()
// reads, texts no longer than the column's size (or than minimumTextSize where the declared sizes are not
// limits the program keeps itself), binary data only in binary columns.
QString storedValueProblem(const QVariant& value, const TableField& column, int minimumTextSize = 0);
// The check of storedValueProblem() on a column of an SQLite statement's current row, true only where it is
// sure without reading the value into a QVariant: nulls; numbers that fit; binary data for binary columns;
// texts of well-formed UTF-8 within a text column's size, and the usual stored forms in date and time
// columns. False leaves the decision to storedValueProblem() on nativeColumnValue(). A value that fits here
// goes to its column unchanged.
bool fitsAsStored(sqlite3_stmt* statement, int column, const TableField& field);
// "Datensatz <record>, Spalte <column>: "<value>" ist <problem>." with long values, records and columns
// shortened (shownInMessage) and binary data described by its size: the refusal of an exchange file that holds a value its column cannot take.
QString refusedValueText(const QString& record, const QString& column, const QVariant& value,
                         const QString& problem);

// A current row with named fields: what the record copy reads and writes.
class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    // Index of a field by name (compared without case), -1 when absent.
    virtual int fieldIndex(QStringView name) const = 0;
    virtual QVariant value(int index) const = 0;
    virtual void setValue(int index, const QVariant& value) = 0;
    // True for a field whose values the table or the database numbers itself.
    virtual bool isAutoIncrement(int index) const = 0;
};

// The current row of an in-memory table (which must be in edit or insert state to be written).
class MemTableRecord : public RecordAccess {
public:
    explicit MemTableRecord(MemTable& table) : m_table(table) {}
    int fieldCount() const override { return m_table.fieldCount(); }
    QString fieldName(int index) const override { return m_table.field(index).name; }
    int fieldIndex(QStringView name) const override { return m_table.fieldIndex(name); }
    QVariant value(int index) const override { return m_table.value(index); }
    void setValue(int index, const QVariant& value) override { m_table.setValue(index, value); }
    bool isAutoIncrement(int index) const override {
        return m_table.field(index).type == TFieldType::ftAutoInc;
    }

private:
    MemTable& m_table;
};

// One row of a database table held in memory: loaded by key or started empty, changed field by field, then
// inserted or written back. Only fields that were set are written. Values are bound as parameters; dates,
// times and Booleans go to SQLite in the stored text and number forms.
class SqlRow : public RecordAccess {
public:
    // Columns and auto-numbered columns are read from the database's schema. DatabaseError when the table is
    // unknown.
    SqlRow(TfrmDatenModul& dataModule, const QString& table);
    // The same on any SQLite connection (used where no data module exists, as in the converter).
    SqlRow(const QSqlDatabase& sqlite, const QString& table);

    const QString& table() const { return m_table; }
    const QList<TableField>& fields() const { return m_fields; }

    // Loads the row whose keyColumn equals key; false when there is none.
    bool load(const QString& keyColumn, const QVariant& key);
    // "SELECT <the row's columns> FROM <table> " followed by tail, for reading many rows in one query.
    QString selectSql(const QString& tail) const;
    // Takes the current row of a query made from selectSql() as the loaded row.
    void take(const QSqlQuery& query);
    // Inserts the set fields as a new row and returns the key the database gave it (or the key column's
    // value).
    QVariant insert();
    // Writes the set fields back to the row whose keyColumn equals key.
    void update(const QString& keyColumn, const QVariant& key);

    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int index) const override { return m_fields.value(index).name; }
    int fieldIndex(QStringView name) const override;
    QVariant value(int index) const override { return m_values.value(index); }
    QVariant value(QStringView name) const { return value(fieldIndex(name)); }
    void setValue(int index, const QVariant& value) override;
    void setValue(QStringView name, const QVariant& value);
    bool isAutoIncrement(int index) const override { return m_auto.value(index); }

private:
    SqlRow(const QSqlDatabase& db, const QString& table, bool mysql, QList<TableField> fields);
    QVariant bindable(int index) const;
    QString quoted(const QString& identifier) const;

    QSqlDatabase m_db;
    QString m_table;
    bool m_mysql = false;
    QList<TableField> m_fields;
    QList<bool> m_auto;
    QList<QVariant> m_values;
    QList<bool> m_set;
    // The last INSERT prepared, shared by the copies of a row: many rows of one table are inserted through a
    // single prepared statement.
    // On SQLite the statement runs on the connection's own handle, without the Qt binding layer, which costs
    // more than the insert itself for rows of many columns.
    struct PreparedInsert {
        QString sql;
        QList<bool> set; // the fields the statement writes
        std::optional<QSqlQuery> query;
        std::unique_ptr<NativeStatement> native;
    };
    std::shared_ptr<PreparedInsert> m_prepared = std::make_shared<PreparedInsert>();
};

// Columns of a table of an SQLite connection, in table order. DatabaseError when the schema cannot be read.
QList<TableField> sqliteTableFields(const QSqlDatabase& db, const QString& table);

// Copies values of the source's current row into the destination's current row. With a mapping, each line
// "destination=source" whose two fields exist is copied, in list order. Without one, every source field that
// the destination also has is copied by name, in source order, except destination fields that are numbered
// automatically. Nulls copy as null. Always true.
bool CopyFieldValues(const RecordAccess& source, RecordAccess& dest, const QStringList* mapping = nullptr);

// The copy by name of CopyFieldValues without a mapping, its pairs of fields found once: for copying many rows
// between records of the same two layouts.
class FieldCopy {
public:
    FieldCopy(const RecordAccess& source, const RecordAccess& dest);
    void copy(const RecordAccess& source, RecordAccess& dest) const;
    // The pairs of field indexes (source, destination), in source order.
    const QList<std::pair<int, int>>& pairs() const { return m_pairs; }

private:
    QList<std::pair<int, int>> m_pairs;
};

// A new Data row whose Type is the current device key (empty before a device kind is chosen).
SqlRow newMeasurementRow(TfrmDatenModul& dataModule);

// Deletes Data rows together with their documents, all in one transaction. DatabaseError (nothing deleted) on
// failure. The one way measurements are deleted. Returns how many of the rows were there to delete (fewer when
// another program deleted some meanwhile).
int deleteMeasurementRows(TfrmDatenModul& dataModule, const QList<qint64>& intIncNos);

// The row's values read, a new row inserted with all of them (key fields included); returns the new row's key
// as the database reports it. Used on tables without a key of their own, such as Reports.
QVariant InsertCopy(TfrmDatenModul& dataModule, const QString& table, const QString& whereColumn,
                    const QVariant& whereValue);

// "hh:mm:ss" and "dd.mm.yy" (two-digit year) as 8-bit texts for the data loggers.
QByteArray SystemTimeToStr8(const QTime& time);
QByteArray SystemDateToStr8(const QDate& date);
