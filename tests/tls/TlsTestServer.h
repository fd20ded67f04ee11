#pragma once

// The HTTPS server of the web-client tests (tls_server.py) on a loopback port, with a certificate for
// 127.0.0.1 and localhost signed by a test authority made at test time by the openssl tool. Files put into
// its folder are served; in web-service mode it answers from a table and records every request.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>
#include <QtDebug>

namespace tlstest {

inline bool runTool(const QString& program, const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << program << args.join(u' ') << p.readAllStandardError();
        return false;
    }
    return true;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes a test authority and a server certificate signed by it in the folder: ca.pem, server.pem, server.key.
inline bool makeCertificates(const QString& d) {
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    return writeBytes(QDir(d).filePath("server.ext"), "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                                      "extendedKeyUsage=serverAuth\n"
                                                      "subjectAltName=IP:127.0.0.1,DNS:localhost\n") &&
           runTool("openssl",
                   QStringList{"req", "-x509"} + ec +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                   "/CN=MX9 test authority", "-addext", "basicConstraints=critical,CA:TRUE",
                                   "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   d) &&
           runTool("openssl",
                   QStringList{"req"} + ec +
                       QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                   d) &&
           runTool("openssl",
                   {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                   d);
}

class TlsServer {
public:
    // webService: answer from the table set with answer() and record the requests.
    explicit TlsServer(bool webService = false) {
        const QString d = m_dir.path();
        m_ok = makeCertificates(d) && QDir(d).mkdir("www") && writeBytes(answersFile(), "{}") &&
               writeBytes(logFile(), {});
        if (!m_ok)
            return;
        QStringList args = {QStringLiteral(MX9_TLS_SERVER), QDir(d).filePath("www"),
                            QDir(d).filePath("server.pem"), QDir(d).filePath("server.key")};
        if (webService)
            args << answersFile() << logFile();
        m_server.start(QStringLiteral("/usr/bin/python3"), args);
        m_ok = m_server.waitForStarted(10000) && m_server.waitForReadyRead(10000);
        m_port = m_ok ? m_server.readLine().trimmed().toInt() : 0;
        m_ok = m_port > 0;
    }
    ~TlsServer() {
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    QUrl url(const QString& file) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(file));
    }
    QString origin(const QString& host = QStringLiteral("127.0.0.1")) const {
        return QStringLiteral("https://%1:%2").arg(host).arg(m_port);
    }
    void serve(const QString& file, const QByteArray& content) const {
        writeBytes(QDir(m_dir.path()).filePath(QStringLiteral("www/") + file), content);
    }
    QList<QSslCertificate> authority() const {
        return QSslCertificate::fromPath(QDir(m_dir.path()).filePath("ca.pem"));
    }
    QString folder() const { return m_dir.path(); }

    // Web-service mode: the answer to "METHOD /path?query"; `misbehaviour` adds the keys of a broken answer
    // ("zeros", "length", "no_length", "cut", "trickle": see tls_server.py).
    void answer(const QString& request, int status, const QByteArray& body = {},
                const QJsonObject& headers = {}, bool gzip = false, const QJsonObject& misbehaviour = {}) {
        QJsonObject entry{{"status", status},
                          {"body_b64", QString::fromLatin1(body.toBase64())},
                          {"headers", headers},
                          {"gzip", gzip}};
        for (auto it = misbehaviour.begin(); it != misbehaviour.end(); ++it)
            entry.insert(it.key(), it.value());
        m_answers.insert(request, entry);
        writeBytes(answersFile(), QJsonDocument(m_answers).toJson());
    }
    void clearAnswers() {
        m_answers = {};
        writeBytes(answersFile(), "{}");
    }
    // The requests recorded so far, oldest first; clearRequests() starts a new record.
    QList<QJsonObject> requests() const {
        QFile f(logFile());
        QList<QJsonObject> list;
        if (!f.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                list << QJsonDocument::fromJson(line).object();
        return list;
    }
    void clearRequests() const { writeBytes(logFile(), {}); }
    QString answersFile() const { return QDir(m_dir.path()).filePath("answers.json"); }
    QString logFile() const { return QDir(m_dir.path()).filePath("requests.jsonl"); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QJsonObject m_answers;
    int m_port = 0;
    bool m_ok = false;
};

} // namespace tlstest
