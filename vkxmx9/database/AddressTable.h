#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// What the address frame does to table Addresses, without its window.
namespace AddressTable {

// Key for a new address: one more than the largest ID in the table (1 when it is empty), whatever order the
// list is sorted in. Failures throw DatabaseError.
qlonglong nextKey(const QSqlDatabase& db);

// Deletes the addresses with these IDs in one transaction and returns how many of them were found (others
// were deleted elsewhere meanwhile). On a failure every row stays (rolled back) and DatabaseError carries the
// database's message. An empty list does nothing.
int deleteRows(const QSqlDatabase& db, const QList<qlonglong>& ids);

// The message shown when deleting addresses failed (the changes were rolled back).
QString deleteFailedMessage(const QString& className, const QString& message);

} // namespace AddressTable
