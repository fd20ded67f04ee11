#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "ServerWaits.h"

// A row written by a statement whose answer never came (the connection broke off after the statement went
// out): the server may have done it or not. Before it is written again, it is looked for by its key and the
// values written, so that a save repeated after such a loss does not store the row twice.
namespace UnsureWrite {

// Whether a failed statement's connection broke off, so that the server may have done it.
bool connectionLost(const QSqlError& error);

// Ends the server connection `sender` that sent an unsure write, if it still lives, and waits until the
// server has let it go (a statement it had received is then done or undone for good), so that what isStored
// finds is final. Only a connection that is certainly the sender is ended: the holder of the sender's mark in
// this server run. Once the server has started again, the sender is gone with its work, and its id may belong
// to another installation, which is left alone. True at once for a local database, an id 0, or a sender
// without a mark (it cannot be told apart and is left alone); false with *error when the server cannot be
// asked or keeps the connection.
bool settle(const QSqlDatabase& db, const ServerWaits::Connection& sender, QSqlError* error);

// Whether the table's row with this key holds the values written into these fields (compared by the database,
// the values bound as they were written, a null matching a null). False with *error when the database cannot
// be asked.
bool isStored(const QSqlDatabase& db, const QString& table, const QString& keyField, const QVariant& key,
              const QStringList& fields, const QVariantList& values, bool* stored, QSqlError* error);

// The failure of an UPDATE or DELETE of a record that found no row (counted as rows found, not rows
// changed): the record is gone, or was changed elsewhere where its row is found by its values. Its text is
// said to the user as it is; the form keeps what was typed.
QSqlError rowNotFound();
bool isRowNotFound(const QSqlError& error);

} // namespace UnsureWrite
