#pragma once

#include "DataGrid.h"
#include "PreparedSaves.h"
#include "ServerWaits.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlRecord>

// A table as a grid source whose new rows get their keys before they are written (the address list): a save
// repeated after an insert whose answer was lost (the connection broke off after the statement went out) does
// not store the row twice, nor take another installation's row for it. On a server each insert is a
// two-phase transaction with an id of its own, and the repeated save asks the server what became of that id;
// elsewhere (or for a server user who may not ask) the row is looked for by its key and the values written.
// Found stored, it is updated to the values of now instead.
class RepeatSafeGridModel : public SqlGridModel {
    Q_OBJECT
public:
    using SqlGridModel::SqlGridModel;

protected:
    bool insertRowIntoTable(const QSqlRecord& values) override;
    bool updateRowInTable(int row, const QSqlRecord& values) override;
    bool deleteRowFromTable(int row) override;

private:
    // An insert whose answer was lost: the values written, the server's id of the connection that sent it,
    // and on a server its transaction id and whether it was prepared before the loss.
    struct Unsure {
        QSqlRecord values;
        ServerWaits::Connection connection;
        PreparedSaves::Xid xid;
        bool prepared = false;
    };

    bool insertFresh(const QSqlRecord& values);
    bool execFresh(QSqlDriver::StatementType type, const QSqlRecord& values, const QSqlRecord& where);
    bool insertMarked(const QSqlRecord& values, const QString& keyText,
                      const ServerWaits::Connection& connection);
    bool wasStored(const Unsure& unsure, const QString& keyField, const QVariant& key, bool* stored,
                   QSqlError* error);
    bool updateByKey(const QString& keyField, const QSqlRecord& values);

    // Inserts whose answer was lost, by the text of their key.
    QHash<QString, Unsure> m_unsureInserts;
};
