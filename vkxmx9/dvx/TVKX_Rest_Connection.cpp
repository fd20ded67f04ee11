#include "TVKX_Rest_Connection.h"

#include "DvxSharedRoutines.h"
#include "IniFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>

#include <algorithm>

// The maker's API host is set by the build.
#ifndef MX9_API_HOST
#define MX9_API_HOST "api.valmor.example"
#endif

namespace {

// An answer that stops arriving for this long ends the request; the caller waits on the user-interface
// thread.
constexpr int TransferTimeoutMs = 30000;

const QString ETagSection = QStringLiteral("ETAGS");

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

// The ETag as a header value: one already in its quoted form (strong or weak) goes as it came, a bare one is
// quoted.
QByteArray ifNoneMatch(const QString& etag) {
    const QByteArray e = etag.toUtf8();
    if ((e.startsWith('"') || e.startsWith("W/\"")) && e.endsWith('"') && e.size() >= 2)
        return e;
    return '"' + e + '"';
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

QString TVKX_RestSettings::DefaultBaseUrl() {
    return QStringLiteral("https://" MX9_API_HOST "/dvx/1.0");
}

QString ApiSegment(const QString& text) {
    // "." and ".." would name another resource even when encoded.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        throw ERestError("Invalid path segment: " + text.toStdString());
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

TVKX_Rest_Connection::TVKX_Rest_Connection(QObject* owner, TVKX_RestSettings settings)
    : TVKX_DVX_Base(owner), FBaseUrl(std::move(settings.baseUrl)),
      m_caCertificates(std::move(settings.caCertificates)) {
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    program.remove(QStringLiteral(".exe"));
    FUserAgent = program + u'/' + GetOwnFileVersion();
}

TVKX_Rest_Connection::TVKX_Rest_Connection(QObject* owner, const QString& token, bool LogActive,
                                           TVKX_RestSettings settings)
    : TVKX_Rest_Connection(owner, std::move(settings)) {
    LogEnabled = LogActive;
    m_secrets << token;
    QBuffer probe;
    probe.open(QIODevice::ReadWrite);
    FAccessible = IDHTTP1GetRequest(Api(QStringLiteral("/")), token, false, probe);
}

QString TVKX_Rest_Connection::ApiFolder() {
    return GetKnownFolderPath(KnownFolder::PublicDocuments) + QStringLiteral("/ValmorGmbH/Api");
}

QString TVKX_Rest_Connection::ETagFile() {
    return ApiFolder() + QStringLiteral("/SetIni.ini");
}

TVKX_DVX_ParamFile TVKX_Rest_Connection::DefaultParamFile() const {
    return {Api(QStringLiteral("/paramfiles/")), ApiFolder() + QStringLiteral("/param.zvq")};
}

QString TVKX_Rest_Connection::ReadETag(const QString& res) const {
    return IniFile(ETagFile()).readString(ETagSection, res);
}

void TVKX_Rest_Connection::WriteETag(const QString& res, const QString& etag) const {
    QDir().mkpath(ApiFolder());
    IniFile(ETagFile()).writeString(ETagSection, res, etag);
}

QString TVKX_Rest_Connection::Redacted(const QString& text) const {
    static const QRegularExpression tokenValue(QStringLiteral(R"(("token"\s*:\s*")[^"]*("))"));
    QString out = text;
    out.replace(tokenValue, QStringLiteral("\\1***\\2"));
    for (const QString& secret : m_secrets)
        if (!secret.isEmpty())
            out.replace(secret, QStringLiteral("***"));
    return out;
}

void TVKX_Rest_Connection::LogAnswer(int status, const QString& answer, bool ok) const {
    const QString text = Redacted(answer);
    LogMessage(QStringLiteral("Response : %1 %2").arg(status).arg(text), cslDefault);
    if (!ok)
        LogMessage(text, cslError);
}

TVKX_Rest_Connection::Answer TVKX_Rest_Connection::Send(const QByteArray& verb, const QString& url,
                                                        const QString& tok, const QByteArray& body,
                                                        const QByteArray& contentType, const QString& etag) {
    const QUrl target(url);
    if (!target.isValid() || target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        target.host().isEmpty())
        throw ERestTransportError("Only https addresses are requested: " +
                                  target.toDisplayString().toStdString());
    if (!tok.isEmpty() && !m_secrets.contains(tok))
        m_secrets << tok;

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept", Accept.toUtf8());
    request.setHeader(QNetworkRequest::UserAgentHeader, FUserAgent);
    // The token belongs to the API alone: an address elsewhere (taken from an answer) gets none.
    if (sameOrigin(target, QUrl(FBaseUrl)))
        request.setRawHeader("Authorization", "Bearer " + tok.toUtf8());
    if (!etag.isNull())
        request.setRawHeader("If-None-Match", ifNoneMatch(etag));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_caCertificates.isEmpty())
        ssl.addCaCertificates(m_caCertificates);
    request.setSslConfiguration(ssl);

    // A client of its own per request: nothing stays open between operations.
    QNetworkAccessManager network;
    QBuffer upload;
    upload.setData(body);
    upload.open(QIODevice::ReadOnly);
    QNetworkReply* reply = network.sendCustomRequest(request, verb, verb == "GET" ? nullptr : &upload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString error = reply->errorString();
    const bool failed = answer.status == 0;
    answer.body = reply->readAll();
    answer.etag = reply->rawHeader("ETag");
    delete reply;
    if (failed) {
        LogMessage(
            QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(verb), target.toDisplayString(), error),
            cslError);
        throw ERestTransportError(error.toStdString());
    }
    return answer;
}

TVKX_Rest_Connection::Answer TVKX_Rest_Connection::Get(const QString& url, const QString& tok,
                                                       const QString& etag) {
    Answer a = Send("GET", url, tok, {}, Contentype.toUtf8(), etag);
    FResponseCode = a.status;
    const bool ok = a.status == 200 || a.status == 201 || a.status == 304;
    if (!ok)
        FResponseText = QString::fromUtf8(a.body);
    return a;
}

bool TVKX_Rest_Connection::IDHTTP1GetRequest(const QString& url, const QString& tok, bool useETag,
                                             QIODevice& stream) {
    TVKX_DVX_MethodLog log(*this, Operation("IDHTTP1GetRequest"));
    QString etag;
    if (useETag) {
        etag = ReadETag(resource);
        if (etag.isEmpty())
            etag = QString();
    }
    const Answer a = Get(url, tok, etag);
    stream.write(a.body);
    if (useETag && a.status == 200)
        WriteETag(resource, QString::fromUtf8(a.etag));
    return a.status == 200 || a.status == 201 || a.status == 304;
}

bool TVKX_Rest_Connection::Exchange(const QByteArray& verb, const QString& url, const QString& tok,
                                    const QByteArray& body, const QByteArray& contentType, QString& answer,
                                    std::initializer_list<int> success, bool failuresGiveFalse) {
    try {
        const Answer a = Send(verb, url, tok, body, contentType);
        answer = QString::fromUtf8(a.body);
        const bool ok = std::find(success.begin(), success.end(), a.status) != success.end();
        LogAnswer(a.status, answer, ok);
        return ok;
    } catch (const std::exception& e) {
        LogMessage(Redacted(QString::fromUtf8(e.what())), cslError);
        if (!failuresGiveFalse)
            throw;
        return false;
    }
}

bool TVKX_Rest_Connection::PostDataToApi(const QString& url, const QString& tok, QString& answer,
                                         QIODevice& stream) {
    TVKX_DVX_MethodLog log(*this, Operation("PostDataToApi"));
    stream.seek(0);
    return Exchange("POST", url, tok, stream.readAll(), "application/octet-stream", answer, {200, 201}, true);
}

bool TVKX_Rest_Connection::PostDataToApi(const QString& url, const QString& tok, QString& answer,
                                         const QString& json) {
    TVKX_DVX_MethodLog log(*this, Operation("PostDataToApi"));
    return Exchange("POST", url, tok, json.toUtf8(), Contentype.toUtf8(), answer, {201}, true);
}

bool TVKX_Rest_Connection::UpdateDataOnApi(const QString& url, const QString& tok, QString& answer,
                                           const QString& json) {
    TVKX_DVX_MethodLog log(*this, Operation("UpdateDataOnApi"));
    return Exchange("PUT", url, tok, json.toUtf8(), Contentype.toUtf8(), answer, {201}, false);
}

std::optional<QJsonDocument> TVKX_Rest_Connection::GetJson(const QString& url, const QString& tok,
                                                           bool array) {
    const Answer a = Get(url, tok);
    if (a.status != 200 && a.status != 201 && a.status != 304)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(a.body);
    if (array ? doc.isObject() : doc.isArray())
        throw EApiJsonError("Invalid class typecast");
    if (array ? !doc.isArray() : !doc.isObject())
        return std::nullopt;
    return doc;
}

std::optional<QJsonArray> TVKX_Rest_Connection::GetDataArrayFromApi(const QString& url, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetDataArrayFromApi"));
    const std::optional<QJsonDocument> doc = GetJson(url, tok, true);
    return doc ? std::optional(doc->array()) : std::nullopt;
}

std::optional<QJsonObject> TVKX_Rest_Connection::GetDataObjectFromApi(const QString& url,
                                                                      const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetDataObjectFromApi"));
    const std::optional<QJsonDocument> doc = GetJson(url, tok, false);
    return doc ? std::optional(doc->object()) : std::nullopt;
}

bool TVKX_Rest_Connection::GetParamFile(const QString& tok, const TVKX_DVX_ParamFile& paramFile) {
    TVKX_DVX_MethodLog log(*this, Operation("GetParamFile"));
    resource = QStringLiteral("paramfiles/");
    // Revalidate only a copy that is there: with the file gone, a cached ETag would keep it away for ever.
    const QFileInfo local(paramFile.LocalPath);
    QString etag;
    if (local.exists() && local.size() > 0) {
        etag = ReadETag(resource);
        if (etag.isEmpty())
            etag = QString();
    }
    const Answer a = Get(paramFile.FileUri, tok, etag);
    const bool ok = a.status == 200 || a.status == 201 || a.status == 304;
    if (ok && !a.body.isEmpty()) {
        if (!writeFileAtomically(paramFile.LocalPath, a.body))
            throw ERestError("Could not write " + paramFile.LocalPath.toStdString());
        // The ETag names the copy now on disk.
        WriteETag(resource, QString::fromUtf8(a.etag));
    }
    return ok;
}

void TVKX_Rest_Connection::GetParamFile(const QString& tok, const QString& localPath) {
    if (!GetParamFile(tok, TVKX_DVX_ParamFile{Api(QStringLiteral("/paramfiles/")), localPath}))
        throw ERestError("Downlaod paramfile faild: " + FResponseText.toStdString());
}

bool TVKX_Rest_Connection::GetInto(const QString& url, const QString& tok, QIODevice& stream, bool rewind) {
    const Answer a = Get(url, tok);
    stream.write(a.body);
    if (rewind)
        stream.seek(0);
    return a.status == 200 || a.status == 201 || a.status == 304;
}

bool TVKX_Rest_Connection::GetToFile(const QString& url, const QString& tok, const QString& path) {
    const Answer a = Get(url, tok);
    const bool ok = a.status == 200 || a.status == 201 || a.status == 304;
    if (ok && a.status != 304 && !writeFileAtomically(path, a.body))
        throw ERestError("Could not write " + path.toStdString());
    return ok;
}
