#include "ServerWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <QtDebug>

#include <mysql.h>

#include <cerrno>
#include <mutex>
#include <poll.h>

namespace ServerWaits {
namespace {

// What a watched connection needs for its second connection.
struct Watched {
    QByteArray host;
    QByteArray user;
    QByteArray password;
    QByteArray database;
    unsigned port = 0;
    unsigned long connectionId = 0;
    QByteArray mark;
    Limits limits;
};

// Watched connections by their socket (the client library names only the socket when it waits); the
// connections whose last wait ended in silence by their server-side id.
std::mutex registryMutex;
QHash<int, Watched> watchedBySocket;
QSet<unsigned long> silentConnections;
Presenter presenter;

enum class Statement { Runs, Idle, Gone, Unknown };

// Asks the server on a connection of its own whether the connection `id` still runs a statement.
Statement askServer(const Watched& w) {
    // Without its mark the connection cannot be told apart from another one that has its id after a restart.
    if (w.mark.isEmpty())
        return Statement::Unknown;
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        return Statement::Unknown;
    const unsigned seconds = unsigned(std::max(1, w.limits.askSeconds));
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    Statement result = Statement::Unknown;
    if (mysql_real_connect(m, w.host.constData(), w.user.constData(), w.password.constData(),
                           w.database.isEmpty() ? nullptr : w.database.constData(), w.port, nullptr, 0)) {
        // The connection asked about is the holder of its mark: after the server started again, the id may
        // belong to another installation, while the mark is gone with the old run. The mark is ours (letters,
        // digits and dashes). A connection sees its user's other connections.
        const QByteArray sql = "SELECT COMMAND FROM information_schema.PROCESSLIST WHERE ID = " +
                               QByteArray::number(quint64(w.connectionId)) + " AND ID <=> IS_USED_LOCK('" +
                               w.mark + "')";
        if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) == 0) {
            if (MYSQL_RES* rows = mysql_store_result(m)) {
                result = Statement::Gone;
                if (MYSQL_ROW row = mysql_fetch_row(rows); row && row[0])
                    result = QByteArray(row[0]) == "Sleep" ? Statement::Idle : Statement::Runs;
                mysql_free_result(rows);
            }
        }
    }
    mysql_close(m);
    return result;
}

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The client library's wait: until the socket is ready, or until the server has been silent and cannot say
// that it still works on the statement. The library's own time limit is replaced by that rule.
int waitForServer(my_socket socket, my_bool isRead, int libraryTimeoutMs) {
    Watched w;
    {
        const std::lock_guard lock(registryMutex);
        const auto it = watchedBySocket.constFind(socket);
        if (it == watchedBySocket.cend()) {
            pollfd p{socket, short(isRead ? POLLIN : POLLOUT), 0};
            return poll(&p, 1, libraryTimeoutMs);
        }
        w = *it;
    }
    const bool present = onWindowThread();
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer silent;
    silent.start();
    const qint64 silenceMs = qint64(std::max(1, w.limits.silenceSeconds)) * 1000;
    bool idleBefore = false;
    for (;;) {
        qint64 slice = silenceMs - silent.elapsed();
        if (present)
            slice = std::min<qint64>(slice, waited.elapsed() < PresentAfterMs ? PresentAfterMs - waited.elapsed()
                                                                                : 100);
        pollfd p{socket, short(isRead ? POLLIN : POLLOUT), 0};
        const int ready = poll(&p, 1, int(std::max<qint64>(slice, 0)));
        if (ready > 0)
            return ready;
        if (ready < 0 && errno != EINTR)
            return ready;
        if (present && waited.elapsed() >= PresentAfterMs) {
            Presenter shown;
            {
                const std::lock_guard lock(registryMutex);
                shown = presenter;
            }
            if (shown)
                shown(waited.elapsed());
        }
        if (silent.elapsed() < silenceMs)
            continue;
        // Idle: the server waits for the connection's next statement. Either it has not yet read this one (a
        // server busy after being held up) or its answer was lost; idle at two questions in a row is a lost
        // answer. A server that cannot be asked, or that has let the connection go, will not answer.
        const Statement statement = askServer(w);
        if (statement == Statement::Runs || (statement == Statement::Idle && !idleBefore)) {
            idleBefore = statement == Statement::Idle;
            silent.restart();
            continue;
        }
        qWarning().noquote() << "server connection" << w.connectionId << "silent for"
                             << waited.elapsed() / 1000 << "s";
        const std::lock_guard lock(registryMutex);
        silentConnections.insert(w.connectionId);
        return 0;
    }
}

MYSQL* handleOf(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver names the handle's type by the client library's structure.
    if (qstrcmp(v.typeName(), "MYSQL*") != 0 && qstrcmp(v.typeName(), "st_mysql*") != 0) {
        qWarning() << "server connection handle:" << v.typeName();
        return nullptr;
    }
    return *static_cast<MYSQL* const*>(v.data());
}

} // namespace

bool watch(const QSqlDatabase& db, const Limits& limits) {
    MYSQL* m = handleOf(db);
    if (!m)
        return false;
    // The connection's mark: a user lock with a name no other connection takes, held until the connection
    // ends. Taken at once (a wait of 0); a name of 64 characters at most.
    QByteArray mark = "mx9c-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(QLatin1String(mark))) || !q.next() ||
            q.value(0).toInt() != 1) {
            qWarning().noquote() << "server connection mark:" << q.lastError().text();
            mark.clear();
        }
    }
    Watched w;
    w.mark = mark;
    w.host = db.hostName().toUtf8();
    w.user = db.userName().toUtf8();
    w.password = db.password().toUtf8();
    w.database = db.databaseName().toUtf8();
    w.port = unsigned(std::max(0, db.port()));
    w.connectionId = mysql_thread_id(m);
    w.limits = limits;
    const my_socket socket = mysql_get_socket(m);
    if (socket < 0)
        return false;
    {
        const std::lock_guard lock(registryMutex);
        watchedBySocket.insert(socket, w);
    }
    int (*wait)(my_socket, my_bool, int) = &waitForServer;
    return mysql_optionsv(m, MARIADB_OPT_IO_WAIT, wait) == 0;
}

unsigned long connectionId(const QSqlDatabase& db) {
    MYSQL* m = handleOf(db);
    return m ? mysql_thread_id(m) : 0;
}

Connection connectionOf(const QSqlDatabase& db) {
    MYSQL* m = handleOf(db);
    if (!m)
        return {};
    Connection c{mysql_thread_id(m), {}};
    const my_socket socket = mysql_get_socket(m);
    const std::lock_guard lock(registryMutex);
    if (const auto it = watchedBySocket.constFind(socket);
        it != watchedBySocket.cend() && it->connectionId == c.id)
        c.mark = it->mark;
    return c;
}

bool fellSilent(const QSqlDatabase& db) {
    MYSQL* m = handleOf(db);
    if (!m)
        return false;
    const std::lock_guard lock(registryMutex);
    return silentConnections.remove(mysql_thread_id(m));
}

void presentWait() {
    if (!onWindowThread())
        return;
    Presenter shown;
    {
        const std::lock_guard lock(registryMutex);
        shown = presenter;
    }
    if (shown)
        shown(0);
}

void setPresenter(Presenter p) {
    const std::lock_guard lock(registryMutex);
    presenter = std::move(p);
}

} // namespace ServerWaits
