/*
 * Asks an https update address for the current offer and compares it with the program's own
 * version. checkForUpdate starts one GET at a time, and onFinished sorts the reply into
 * certificateRefused, failed or newUpdateAvailable. finished follows every check except one
 * skipped because a request is already running.
 */
#include "UpdateChecker.h"

#include "DvxSharedRoutines.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

// The maker's addresses are set by the build (MX9_UPDATE_URL, MX9_NEWS_URL).
#ifndef MX9_UPDATE_URL
#define MX9_UPDATE_URL "https://update.valmor.example/mx9/update.json"
#endif
#ifndef MX9_NEWS_URL
#define MX9_NEWS_URL "https://www.valmor.example/news"
#endif

namespace {
// Upper bound of an answer; a real one is a few hundred bytes.
constexpr qint64 MaxAnswer = 64 * 1024;
} // namespace

// m_current is fixed at construction. m_online may be empty, and then checks skip the connectivity
// test.
UpdateChecker::UpdateChecker(QUrl url, QString softwareName, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_softwareName(std::move(softwareName)),
      m_current(ownVersion()), m_online(IsInternetConnected), m_network(new QNetworkAccessManager(this)) {}

std::optional<int> UpdateChecker::ownVersion() {
    return ProgramUpdate::versionNumber(ProgramUpdate::programVersion());
}

QUrl UpdateChecker::defaultUrl() {
    return QUrl(QStringLiteral(MX9_UPDATE_URL));
}

QString UpdateChecker::defaultSoftwareName() {
    return QStringLiteral("MX9");
}

QUrl UpdateChecker::newsUrl() {
    return QUrl(QStringLiteral(MX9_NEWS_URL));
}

void UpdateChecker::checkForUpdate() {
    if (isRunning())
        return;
    // With no usable own version or no connection, the check ends at once with finished but
    // without a failure.
    if (!m_current || *m_current <= 0 || (m_online && !m_online())) {
        emit finished();
        return;
    }
    if (m_url.scheme() != QLatin1String("https")) {
        emit failed(tr("Die Update-Adresse ist keine https-Adresse: ") + m_url.toDisplayString());
        emit finished();
        return;
    }
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("VKXMX9"));
    // Redirects are followed only when they do not move from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extraCas.isEmpty())
        ssl.addCaCertificates(m_extraCas);
    request.setSslConfiguration(ssl);
    m_reply = m_network->get(request);
    // An answer that grows past MaxAnswer is aborted. The abort still ends in onFinished, which
    // reports it as a failure.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > MaxAnswer && m_reply)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
}

void UpdateChecker::onFinished() {
    // m_reply is cleared here, so a second finished for the same reply returns early and emits
    // nothing.
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    reply->deleteLater();
    m_reply.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        emit certificateRefused(reply->errorString());
    } else if (status != 0 && status != 200) {
        emit failed(QString::number(status) + u' ' +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() != QNetworkReply::NoError || status == 0) {
        emit failed(reply->errorString());
    } else {
        // One byte more than the limit is read so that an oversized body is recognised: 65537
        // bytes exceeds 65536 and counts as unreadable.
        const QByteArray answer = reply->read(MaxAnswer + 1);
        const std::optional<ProgramUpdate::UpdateOffer> offer =
            answer.size() > MaxAnswer ? std::nullopt
                                      : ProgramUpdate::parseUpdateAnswer(answer, m_softwareName);
        // An oversized or unparsable answer fails. Only a strictly higher offered version is
        // announced, and an equal or lower one ends silently.
        if (!offer)
            emit failed(tr("Die Antwort des Update-Servers ist nicht lesbar."));
        else if (m_current && *m_current < offer->version)
            emit newUpdateAvailable(*offer);
    }
    emit finished();
}
