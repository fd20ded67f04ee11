#pragma once

// The database server as the program sees it through the network, taken away and brought back at will: a
// loopback relay (outage_proxy.py) in front of the MariaDB server of the tests. down() cuts every connection
// and resets new ones at once, as the host of a stopped server does; up() relays again; cutAfter() loses the
// answer to one statement. Each call returns once the relay has done it. The server itself keeps running for
// the other tests beside this one.

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace outagetest {

class OutageProxy {
public:
    OutageProxy(const QString& host, int port) {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(MX9_OUTAGE_PROXY), host, QString::number(port)});
        if (m_process.waitForStarted(10000) && waitForLine())
            m_port = m_line.trimmed().toInt();
    }
    ~OutageProxy() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    OutageProxy(const OutageProxy&) = delete;
    OutageProxy& operator=(const OutageProxy&) = delete;

    int port() const { return m_port; }
    bool down() { return command("down"); }
    bool up() { return command("up"); }
    // The next statement holding this text reaches the server, and its connection is cut before the server's
    // answer comes back: the program cannot know whether the server did it.
    bool cutAfter(const QByteArray& statementText) { return command("cutafter " + statementText); }
    // The same, and from that moment the server is away (as down()), so that the program cannot connect
    // again.
    bool downAfter(const QByteArray& statementText) { return command("downafter " + statementText); }
    // The next statement holding this text never reaches the server: the relay goes down (as down()) when
    // it comes, as a server stopped just before it.
    bool downBefore(const QByteArray& statementText) { return command("downbefore " + statementText); }

private:
    bool command(const QByteArray& c) {
        m_process.write(c + '\n');
        return waitForLine() && m_line.trimmed() == c;
    }
    bool waitForLine() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return false;
        m_line = m_process.readLine();
        return true;
    }

    QProcess m_process;
    QByteArray m_line;
    int m_port = 0;
};

} // namespace outagetest
