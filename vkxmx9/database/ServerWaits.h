#pragma once

#include <QSqlDatabase>

#include <functional>

// Every wait of a server connection for its server (for an answer, or to send) passes through here: the
// client library calls back into this module whenever a watched connection would block on its socket. That
// gives one place for two things every statement needs, whoever runs it:
//
// - The user sees at once that the program waits: on the program's window thread, a wait that lasts longer
//   than a moment is handed to the wait presenter (a wait cursor and a notice, painted before the wait goes
//   on), which also learns how long it has waited so far.
// - A statement is not cut because it takes long. After silenceSeconds without a byte, a second connection
//   asks the server whether the watched connection's statement still runs; while it does, the wait goes on
//   (a long rollback, a table rebuilt for a user column, a lock the server ends itself). Only a server that
//   cannot be asked (within askSeconds), that has let the connection go, or that waits idle for the
//   connection's next statement at two questions in a row (the answer was lost) ends the wait: the statement
//   then fails as a lost connection, and fellSilent() says so.
namespace ServerWaits {

// How long a watched connection waits in silence before it asks the server (and again after each answer
// that the statement still runs), and how long that question may take to be connected and answered.
struct Limits {
    int silenceSeconds = 30;
    int askSeconds = 5;
};

// A server connection as it can be recognised later from another connection: its id, and a mark of its own
// (the name of a user lock it holds from its start). Ids are counted from 1 again when the server starts
// again and then belong to whoever connects; the lock dies with the connection and with the server run. So a
// connection is certainly the one named here only while the server says that the mark's holder has this id.
struct Connection {
    unsigned long id = 0;
    QByteArray mark;
};

// Watches the open server connection db (a QMYSQL connection): from now on its waits pass through here, and
// it holds a mark of its own. The second connection uses db's host, port, user, password and database. False
// when db has no client handle.
bool watch(const QSqlDatabase& db, const Limits& limits);

// Whether a wait of the connection db ended because its server neither answered nor could be asked; reading
// it clears it.
bool fellSilent(const QSqlDatabase& db);

// The server's id of the connection db (0 for a connection that is no server connection).
unsigned long connectionId(const QSqlDatabase& db);
// The connection db with its mark (an empty mark for a connection that is not watched or could not take one).
Connection connectionOf(const QSqlDatabase& db);

// Called on the program's window thread while a watched connection waits longer than a moment, with the time
// waited so far (milliseconds), again about every tenth of a second while the wait lasts. It must not run the
// event loop (the connection is in the middle of a statement): painting and flushing its own widgets is all.
using Presenter = std::function<void(qint64 waitedMs)>;
void setPresenter(Presenter presenter);
// Hands a wait that cannot be watched (connecting) to the presenter at once, when on the window's thread.
void presentWait();

// How long a wait lasts before it is handed to the presenter.
constexpr int PresentAfterMs = 200;

} // namespace ServerWaits
