#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Saves on a server database that are two-phase transactions (a new address): the server keeps a prepared one
// under its id whatever happens to its connection, and its locks with it, until someone commits or rolls it
// back. A program that ends between the prepare and the commit leaves such a transaction behind, and it holds
// the record for every installation. Each installation's ids carry a mark of the installation, so that it
// settles its own leftovers (they are complete: a prepare follows the whole insert) and leaves those of
// others alone, and a readable name of its host, so that a leftover can be named to an administrator.
//
// Ids: gtrid "mx9-<installation>-<key>-<random>", bqual "<host>:<settings folder>" (the folder's end where
// the whole does not fit). An installation is its mark and its host's name together: a cloned machine with
// the same machine id and settings folder has another host name, and never takes the original's saves for its
// own. Earlier versions used "mx9-<random>" without a bqual, or the host's name alone as bqual: the first
// kind is another's (or unknown) and never settled here.
namespace PreparedSaves {

// The id of one two-phase save, as written in XA statements.
struct Xid {
    QByteArray gtrid;
    QByteArray bqual;
    // X'gtrid',X'bqual' for an XA statement.
    QString sql() const;
};

// The installation that works through the connection of this name: the settings folder it runs from on this
// machine. Set when the connection is made, before the first save; the last one set is the working connection
// for lockedTextOfWorkingConnection.
void setInstallation(const QString& connectionName, const QString& settingsFolder);
// The same for a given machine id and host name (setInstallation takes this machine's).
void setInstallation(const QString& connectionName, const QString& settingsFolder,
                     const QByteArray& machineId, const QString& hostName);
// A fresh id for saving the record with this key on db (a key that is not a plain number is left out of the
// id).
Xid newXid(const QSqlDatabase& db, const QString& key);

// Commits this installation's prepared saves that no connection holds any more (a program of this
// installation ended, or its connection broke off, between the prepare and the commit). Returns the keys of
// the records so stored ("" for one whose id names none). A save whose connection still holds it is left to
// that connection's end.
QStringList settleOwn(const QSqlDatabase& db);
// Whether settleOwn committed the save with this id in this program run.
bool committedHere(const QByteArray& gtrid);

// A prepared save of another installation that no connection holds and that is older than any save takes.
struct Leftover {
    QString installation; // the host's name from the id, or empty for an id that names none
    QString folder;       // its settings folder (or the folder's end) from the id, or empty
    QDateTime since;      // when the server began it (the oldest such transaction's start), local time
    QString xid;          // the id as an administrator writes it in XA COMMIT / XA ROLLBACK
};
QList<Leftover> othersLeftovers(const QSqlDatabase& db, int olderThanSeconds);

// The message for records taken over by settleOwn.
QString takenOverText(const QStringList& keys);
// The message for a statement that waited in vain for a lock (or was chosen to give way in a deadlock): what
// holds the record, named when a leftover of another installation is found on db, and what can be done.
QString lockedText(const QSqlDatabase& db);

// Whether a server error is a refused lock: a lock wait that ran out, or a deadlock the server ended. By the
// server's error number where it is known, else by its text.
bool isLockRefusal(const QString& nativeErrorCode, const QString& text);
bool isLockRefusal(const QString& text);

// lockedText on the working connection, for places that have only an error text at hand.
QString lockedTextOfWorkingConnection();
// A server's error text as shown to the user: lockedTextOfWorkingConnection for a refused lock, else the
// text.
QString shownError(const QString& text);

} // namespace PreparedSaves
