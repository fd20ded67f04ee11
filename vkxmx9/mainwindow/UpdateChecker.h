#pragma once

#include "ProgramUpdate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the update server over HTTPS whether a newer version of the program exists. The server's certificate
// is verified (a failure ends the check with an error); only an answer whose version is above the program's
// own is reported. Nothing is downloaded beyond the answer.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    UpdateChecker(QUrl url, QString softwareName, QObject* parent = nullptr);

    // The program's own version number; the check is not started while it is unknown.
    void setCurrentVersion(std::optional<int> version) { m_current = version; }
    // Tells whether the system is online; offline, a check ends at once and asks nothing.
    void setOnlineTest(std::function<bool()> test) { m_online = std::move(test); }
    // Certificate authorities trusted beside the system's own.
    void addCaCertificates(const QList<QSslCertificate>& certificates) { m_extraCas += certificates; }

    // Starts one check in the background (a running check is left to finish); the result arrives by signal.
    // Offline or without the program's own version nothing is asked.
    void checkForUpdate();
    bool isRunning() const { return !m_reply.isNull(); }

    // The program's own version, exactly as one build sets it.
    static std::optional<int> ownVersion();
    // The server and key name this program asks by default.
    static QUrl defaultUrl();
    static QString defaultSoftwareName();
    // The maker's news page.
    static QUrl newsUrl();

signals:
    void newUpdateAvailable(const ProgramUpdate::UpdateOffer& offer);
    // The check failed: transport or certificate error, an HTTP status other than 200, or an unusable answer.
    void failed(const QString& text);
    // The server's certificate was not accepted (unknown authority, wrong host, expired): nothing was asked.
    void certificateRefused(const QString& text);
    // Ends every check, after one of the two signals above or none (no newer version).
    void finished();

private:
    void onFinished();

    QUrl m_url;
    QString m_softwareName;
    std::optional<int> m_current;
    QList<QSslCertificate> m_extraCas;
    std::function<bool()> m_online;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
};
