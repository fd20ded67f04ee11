#pragma once

#include "DataGrid.h"
#include "PreparedSaves.h"
#include "ServerWaits.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlRecord>

// A table as a grid source whose new rows get their keys before they are written (the address list): a save
// repeated after an insert whose answer was lost (the connection broke off after the statement went out) does
// not store the row twice, nor take another installation's row for it. On a server each insert is a
// two-phase transaction with an id of its own, and the repeated save asks the server what became of that id;
// elsewhere (or for a server user who may not ask) the row is looked for by its key and the values written.
// Found stored, it is updated to the values of now instead.
//
// What the server lists is not the whole story: an administrator, or another installation, may have
// committed or rolled back a prepared insert whose connection was gone, and another installation may have
// stored a row of its own under the key since. A save whose id is no longer listed is therefore decided by
// the row its key holds: this save's values, it is stored; missing or other values, it is not, and it is
// inserted anew (under the next free key when the key is taken); the row under the key is never updated.
class RepeatSafeGridModel : public SqlGridModel {
    Q_OBJECT
public:
    using SqlGridModel::SqlGridModel;

    // Whether the earlier save of the new row with this key, whose end was not seen, was found not stored, so
    // that the row was written anew; asking forgets it.
    bool takeFoundNotStored(const QString& keyText) { return m_foundNotStored.remove(keyText); }

protected:
    bool insertRowIntoTable(const QSqlRecord& values) override;

private:
    // An insert whose answer was lost: the values written, the server's id of the connection that sent it,
    // on a server its transaction id and whether it was prepared before the loss, and whether the insert
    // itself may have reached the server (not when the transaction could not even begin).
    struct Unsure {
        QSqlRecord values;
        ServerWaits::Connection connection;
        PreparedSaves::Xid xid;
        bool prepared = false;
        bool sent = true;
    };

    bool insertFresh(const QSqlRecord& values);
    bool insertMarked(const QSqlRecord& values, const QString& keyText,
                      const ServerWaits::Connection& connection);
    bool wasStored(const Unsure& unsure, const QString& keyField, const QVariant& key, bool* stored,
                   QSqlError* error);
    bool updateByKey(const QString& keyField, const QSqlRecord& values);

    // Inserts whose answer was lost, by the text of their key.
    QHash<QString, Unsure> m_unsureInserts;
    QSet<QString> m_foundNotStored;
};
