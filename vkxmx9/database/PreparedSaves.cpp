#include "PreparedSaves.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>
#include <QtDebug>

#include <algorithm>
#include <mutex>

namespace PreparedSaves {
namespace {

const QByteArray Prefix = "mx9-";

struct Installation {
    QByteArray mark;  // 8 hexadecimal digits
    QByteArray host;  // the host's name, letters, digits, dots and dashes only
    QByteArray bqual; // the host and the settings folder as the ids carry them
};

// The most bytes the server keeps of either part of an id.
constexpr int IdPartLimit = 64;

std::mutex stateMutex;
// Installations by the name of their working connection: a program has one; tests run several side by side.
QHash<QString, Installation> installations;
QString workingConnection;
QSet<QByteArray> committed;

// Letters, digits, dots and dashes of text, at most `limit` of them: safe in a quoted XA id and in a message.
QByteArray plain(const QByteArray& text, int limit) {
    QByteArray out;
    for (const char c : text) {
        if (out.size() >= limit)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-')
            out += c;
    }
    return out;
}

Installation installationOf(const QSqlDatabase& db) {
    const std::lock_guard lock(stateMutex);
    return installations.value(db.connectionName());
}

// One prepared transaction as the server lists it; the parts of its id are checked against their lengths.
struct Listed {
    QByteArray gtrid;
    QByteArray bqual;
    int formatId = 0;
};

bool listPrepared(const QSqlDatabase& db, QList<Listed>* listed) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("XA RECOVER")))
        return false;
    while (q.next()) {
        const QByteArray data = q.value(3).toByteArray();
        const qlonglong g = q.value(1).toLongLong();
        const qlonglong b = q.value(2).toLongLong();
        if (g < 0 || b < 0 || g > 64 || b > 64 || g + b != data.size())
            continue;
        listed->append({data.left(int(g)), data.mid(int(g), int(b)), q.value(0).toInt()});
    }
    return true;
}

// The installation mark in an id of the current form, else empty.
QByteArray markOf(const QByteArray& gtrid) {
    const QList<QByteArray> parts = gtrid.split('-');
    if (parts.size() != 4 || parts[0] != "mx9" || parts[1].size() != 8)
        return {};
    return parts[1];
}

QString hex(const QByteArray& bytes) {
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

// The host's name in a bqual: up to its first colon (all of it in ids of earlier versions).
QByteArray hostOf(const QByteArray& bqual) {
    const qsizetype colon = bqual.indexOf(':');
    return colon < 0 ? bqual : bqual.left(colon);
}

// The settings folder in a bqual, as text that can be shown: only printable characters.
QString folderOf(const QByteArray& bqual) {
    const qsizetype colon = bqual.indexOf(':');
    QString folder;
    if (colon < 0)
        return folder;
    for (const QChar c : QString::fromUtf8(bqual.mid(colon + 1)))
        if (c.isPrint() && c != QChar::ReplacementCharacter)
            folder += c;
    return folder;
}

// host:folder within the server's limit; a folder too long keeps its end, which names it best, after "…".
QByteArray bqualOf(const QByteArray& host, const QString& folder) {
    QByteArray out = host + ':';
    const QByteArray path = folder.toUtf8();
    if (out.size() + path.size() <= IdPartLimit)
        return out + path;
    const QByteArray ellipsis = QStringLiteral("\u2026").toUtf8();
    const qsizetype room = IdPartLimit - out.size() - ellipsis.size();
    if (room <= 0)
        return host;
    qsizetype from = path.size() - room;
    // Not in the middle of a character.
    while (from < path.size() && (uchar(path.at(from)) & 0xC0) == 0x80)
        ++from;
    return out + ellipsis + path.mid(from);
}

} // namespace

QString Xid::sql() const {
    return hex(gtrid) + u',' + hex(bqual);
}

void setInstallation(const QString& connectionName, const QString& settingsFolder) {
    setInstallation(connectionName, settingsFolder, QSysInfo::machineUniqueId(), QSysInfo::machineHostName());
}

void setInstallation(const QString& connectionName, const QString& settingsFolder,
                     const QByteArray& machineId, const QString& hostName) {
    // The machine and the settings folder: two users, or two folders, on one machine are two installations.
    const QString folder = QDir(settingsFolder).absolutePath();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(machineId);
    hash.addData(QByteArrayView("\n"));
    hash.addData(folder.toUtf8());
    const QByteArray host = plain(hostName.toUtf8(), 40);
    Installation i{hash.result().toHex().left(8), host, bqualOf(host, folder)};
    const std::lock_guard lock(stateMutex);
    installations.insert(connectionName, i);
    workingConnection = connectionName;
}

Xid newXid(const QSqlDatabase& db, const QString& key) {
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,20}$"));
    const Installation i = installationOf(db);
    const QByteArray random =
        QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    const QByteArray mark = i.mark.isEmpty() ? QByteArray("00000000") : i.mark;
    return {Prefix + mark + '-' + (number.match(key).hasMatch() ? key.toLatin1() : QByteArray()) + '-' +
                random,
            i.bqual};
}

QStringList settleOwn(const QSqlDatabase& db) {
    const Installation own = installationOf(db);
    QList<Listed> listed;
    if (own.mark.isEmpty() || db.driverName() != QLatin1String("QMYSQL") || !listPrepared(db, &listed))
        return {};
    QStringList keys;
    for (const Listed& x : std::as_const(listed)) {
        // The host too: a clone of this machine (same machine id, same settings folder) is another
        // installation.
        if (x.formatId != 1 || markOf(x.gtrid) != own.mark || hostOf(x.bqual) != own.host)
            continue;
        // A save whose connection still holds it is refused here (unknown to this connection): its
        // connection's end leaves it to the next settling.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("XA COMMIT %1,%2").arg(hex(x.gtrid), hex(x.bqual))))
            continue;
        {
            const std::lock_guard lock(stateMutex);
            committed.insert(x.gtrid);
        }
        // The key as this program writes it, a plain number; anything else in an id is not shown.
        static const QRegularExpression number(QStringLiteral("^[0-9]{1,20}$"));
        const QString key = QString::fromLatin1(x.gtrid.split('-').value(2));
        keys << (number.match(key).hasMatch() ? key : QString());
        qWarning().noquote() << "interrupted save committed:" << x.gtrid;
    }
    return keys;
}

bool committedHere(const QByteArray& gtrid) {
    const std::lock_guard lock(stateMutex);
    return committed.contains(gtrid);
}

QList<Leftover> othersLeftovers(const QSqlDatabase& db, int olderThanSeconds) {
    QList<Leftover> found;
    QList<Listed> listed;
    if (db.driverName() != QLatin1String("QMYSQL") || !listPrepared(db, &listed))
        return found;
    const Installation own = installationOf(db);
    QList<Listed> others;
    for (const Listed& x : std::as_const(listed))
        if (x.gtrid.startsWith(Prefix) &&
            (own.mark.isEmpty() || markOf(x.gtrid) != own.mark || hostOf(x.bqual) != own.host))
            others << x;
    if (others.isEmpty())
        return found;
    // The server keeps no age with an id; a prepared transaction that no connection holds is listed with its
    // start among the engine's transactions. The oldest of them says since when a record has been held.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MIN(trx_started), MIN(trx_started) <= NOW() - INTERVAL %1 SECOND "
                               "FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = 0")
                    .arg(std::max(0, olderThanSeconds))) ||
        !q.next() || q.value(0).isNull() || !q.value(1).toBool())
        return found;
    const QDateTime since = q.value(0).toDateTime();
    for (const Listed& x : std::as_const(others))
        found.append({QString::fromLatin1(plain(hostOf(x.bqual), IdPartLimit)), folderOf(x.bqual), since,
                      QStringLiteral("%1,%2,%3").arg(hex(x.gtrid), hex(x.bqual)).arg(x.formatId)});
    return found;
}

QString takenOverText(const QStringList& keys) {
    QStringList named;
    for (const QString& key : keys)
        if (!key.isEmpty())
            named << key;
    QString text = QCoreApplication::translate(
        "PreparedSaves", "Eine unterbrochene Speicherung dieses Arbeitsplatzes wurde jetzt abgeschlossen.");
    if (!named.isEmpty())
        text += QStringLiteral("\r\n") +
                QCoreApplication::translate("PreparedSaves", "Gespeichert ist die Adresse Nr. %1.")
                    .arg(named.join(QStringLiteral(", ")));
    return text;
}

QString lockedText(const QSqlDatabase& db) {
    const QString crlf = QStringLiteral("\r\n");
    QString text =
        QCoreApplication::translate(
            "PreparedSaves",
            "Der Datensatz ist gesperrt: ein anderer Arbeitsplatz bearbeitet ihn gerade, oder eine "
            "unterbrochene Speicherung hält ihn fest.") +
        crlf +
        QCoreApplication::translate(
            "PreparedSaves", "Die Änderung wurde nicht gespeichert. Bitte in einem Moment erneut versuchen.");
    // No connection holds it any more, and it has outlived the moments in which a program that still runs
    // settles its own when it connects again.
    const QList<Leftover> leftovers =
        db.isValid() && db.isOpen() ? othersLeftovers(db, 10) : QList<Leftover>{};
    for (const Leftover& l : leftovers) {
        QString who =
            l.installation.isEmpty()
                ? QCoreApplication::translate("PreparedSaves",
                                              "eines Arbeitsplatzes mit einer früheren Programmversion")
                : QCoreApplication::translate("PreparedSaves", "des Arbeitsplatzes %1").arg(l.installation);
        if (!l.installation.isEmpty() && !l.folder.isEmpty())
            who =
                QCoreApplication::translate("PreparedSaves", "des Arbeitsplatzes %1 (Einstellungsordner %2)")
                    .arg(l.installation, l.folder);
        text += crlf + crlf +
                QCoreApplication::translate("PreparedSaves",
                                            "Eine unterbrochene Speicherung %1 hält Datensätze seit %2 fest.")
                    .arg(who, QLocale().toString(l.since, QLocale::ShortFormat)) +
                crlf +
                QCoreApplication::translate(
                    "PreparedSaves",
                    "Sie wird abgeschlossen, sobald das Programm an diesem Arbeitsplatz wieder startet. Ein "
                    "Administrator kann sie auch auf dem Datenbankserver übernehmen (XA COMMIT %1) oder "
                    "verwerfen (XA ROLLBACK %1), aber nur, wenn das Programm an diesem Arbeitsplatz beendet "
                    "ist oder seine Verbindung zum Server endgültig verloren hat.")
                    .arg(l.xid);
    }
    return text;
}

bool isLockRefusal(const QString& nativeErrorCode, const QString& text) {
    // 1205: a lock wait ran out; 1213: a deadlock the server ended by undoing this statement's transaction.
    if (nativeErrorCode == QLatin1String("1205") || nativeErrorCode == QLatin1String("1213"))
        return true;
    return nativeErrorCode.isEmpty() && isLockRefusal(text);
}

bool isLockRefusal(const QString& text) {
    return text.contains(QLatin1String("Lock wait timeout exceeded")) ||
           text.contains(QLatin1String("Deadlock found when trying to get lock"));
}

QString lockedTextOfWorkingConnection() {
    QString name;
    {
        const std::lock_guard lock(stateMutex);
        name = workingConnection;
    }
    return lockedText(QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase());
}

QString shownError(const QString& text) {
    return isLockRefusal(text) ? lockedTextOfWorkingConnection() : text;
}

} // namespace PreparedSaves
