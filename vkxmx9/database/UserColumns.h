#pragma once

#include "FieldTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TfrmDatenModul;

// User-defined columns of Data and Addresses: the schema work behind the dialog "Benutzerdefinierte Felder".
// A column is named "_" + tag + "_" + base name, the tag being "all" or one of the eight device keys that may
// carry columns of their own. Every change runs as one unit: on SQLite in one transaction together with its
// DropList change, rolled back on any error; on MySQL as one schema statement, which the server applies
// atomically, undone again when the DropList change after it fails.
// Every other column, all rows and all indexes stay.
class UserColumns {
public:
    // Items of the field-type box, in this order.
    enum Kind { Text, Integer, Decimal, CheckBox, LongText };
    static const QStringList& kindItems();
    // Items of the device-type box: "all" and the eight keys.
    static const QStringList& deviceTypeItems();

    explicit UserColumns(TfrmDatenModul& dataModule);

    // User columns listed for a table and device key (all columns after the fixed ones beginning with "_" +
    // key; with an empty key every such column beginning with "_").
    QStringList LoadFieldList(const QString& table, const QString& deviceKey) const;

    // The checks of an add, in order; returns the message id of the first failing one, empty when all pass.
    // deviceTypeIndex and kindIndex are box indexes (-1: nothing chosen); table is "Data", "Addresses" or
    // empty.
    QString checkAdd(const QString& table, int deviceTypeIndex, const QString& baseName, int kindIndex,
                     const QString& lengthText) const;
    // Column name an add would create.
    static QString newColumnName(const QString& table, int deviceTypeIndex, const QString& baseName);
    // Adds the column after checkAdd(); returns the message id of a failed check (nothing changed) or empty.
    // A failing statement throws DatabaseError.
    QString addColumn(const QString& table, int deviceTypeIndex, const QString& baseName, int kindIndex,
                      const QString& lengthText);

    // Drops a user column and its DropList row. DatabaseError when the column is no user column of the table
    // or a statement fails (the table is then as before).
    void deleteColumn(const QString& table, const QString& column);

    // Gives a user column the new base name (its tag is kept) and moves its DropList row along. Returns the
    // message id of a failed check ("IDS_0", "IDS_1", "IDS_031") or empty; DatabaseError as for deleteColumn.
    QString renameColumn(const QString& table, const QString& column, const QString& newBaseName);

    // Appends a DropList row for every text column beginning with "_" of Data and then of Addresses that has
    // none, one transaction per table. On an error that table's rows are rolled back and the returned text
    // describes it for the user; empty on success.
    QString refreshDropList();

    // Field names in order joined by ", " without exceptFieldName, with one blank at the end.
    static QString GetColNames(const QList<TableField>& fields, const QString& exceptFieldName);

    // Drop-down entries of every column that has a DropList row with a non-empty Text: column name -> Text.
    QHash<QString, QString> dropListTexts() const;
    // Entries of a comma text: separated by commas or blanks; double quotes group an entry ("" is one quote).
    static QStringList parseCommaText(const QString& text);

    // German text of a message id of the dialog (translated through the dialog's context).
    static QString messageText(const QString& id);

private:
    QString quoted(const QString& identifier) const;
    int fixedFieldCount(const QString& table) const;
    void requireUserColumn(const QString& table, const QString& column) const;
    void runInTransaction(const QString& statement, const QString& undoStatement, const QString& dropListSql,
                          const QVariantList& binds);

    TfrmDatenModul& m_dm;
};
