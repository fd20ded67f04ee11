#include "TVKX_Rest_Connection.h"

#include "DvxSharedRoutines.h"
#include "IniFile.h"
#include "MessageText.h"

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
#include <QTimer>

#include <msgpack.hpp>
#include <zlib.h>

#include <algorithm>
#include <vector>

// The maker's API host is set by the build.
#ifndef MX9_API_HOST
#define MX9_API_HOST "api.valmor.example"
#endif

namespace {

// An answer that stops arriving for this long ends the request; the caller waits on the user-interface
// thread.
constexpr int TransferTimeoutMs = 30000;

const QString ETagSection = QStringLiteral("ETAGS");

QString CancelledReason() {
    return QStringLiteral("Cancelled by the user");
}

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

// Downloaded files are the user's own data: readable by the user alone.
bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.write(bytes);
    return file.commit();
}

// Above this many bytes out, an answer that expands more than this many times is taken for a compression
// bomb, not for a file.
constexpr qint64 BombThreshold = qint64(10) << 20;
constexpr qint64 BombRatio = 40;

// The body of an answer as the server encoded it, decoded. The compressed stream must end properly: a body
// cut off where the connection closed is no answer, even though every byte that came decoded.
QByteArray decodedBody(const QByteArray& body, const QByteArray& encoding, qint64 maxAnswer) {
    const QByteArray coding = encoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity")
        return body;
    const bool gzip = coding == "gzip" || coding == "x-gzip";
    if (!gzip && coding != "deflate")
        throw std::runtime_error("Unsupported content encoding " +
                                 shownInMessage(QString::fromLatin1(coding)).toStdString());
    // "deflate" is meant with its zlib wrapper, but some servers send the bare stream.
    const std::vector<int> windows = gzip ? std::vector<int>{15 + 16} : std::vector<int>{15, -15};
    for (const int windowBits : windows) {
        z_stream z{};
        if (inflateInit2(&z, windowBits) != Z_OK)
            throw std::bad_alloc();
        QByteArray out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
        z.avail_in = static_cast<uInt>(body.size());
        int rc = Z_OK;
        char buffer[65536];
        while (true) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
            if (out.size() > maxAnswer ||
                (out.size() > BombThreshold && out.size() > BombRatio * body.size())) {
                inflateEnd(&z);
                throw std::runtime_error("the decoded answer is too large");
            }
            // Members of a gzip body follow one another.
            if (rc == Z_STREAM_END && gzip && z.avail_in > 0) {
                inflateReset(&z);
                continue;
            }
            if (rc != Z_OK)
                break;
            if (z.avail_in == 0 && z.avail_out != 0)
                break; // all input taken, and the stream has not ended
        }
        const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
        inflateEnd(&z);
        if (whole)
            return out;
    }
    throw std::runtime_error("the compressed answer ends before its end");
}

// A parametrisation file is one MessagePack map and nothing after it; a page of text (an error page sent with
// status 200) is not.
bool isParamFile(const QByteArray& bytes) {
    try {
        std::size_t offset = 0;
        // Bounded like the library's own reader of the file: no size read from the bytes allocates more than
        // the bytes can hold.
        const msgpack::object_handle root = msgpack::unpack(
            bytes.constData(), static_cast<std::size_t>(bytes.size()), offset, nullptr, nullptr,
            msgpack::unpack_limit(
                static_cast<std::size_t>(bytes.size()), static_cast<std::size_t>(bytes.size()),
                static_cast<std::size_t>(bytes.size()), static_cast<std::size_t>(bytes.size()),
                static_cast<std::size_t>(bytes.size()), 64));
        return offset == static_cast<std::size_t>(bytes.size()) && root.get().type == msgpack::type::MAP;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString TVKX_RestSettings::DefaultBaseUrl() {
    return QStringLiteral("https://" MX9_API_HOST "/dvx/1.0");
}

QString ApiSegment(const QString& text) {
    // "." and ".." would name another resource even when encoded.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        throw ERestError("Invalid path segment: " + shownInMessage(text).toStdString());
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

TVKX_Rest_Connection::TVKX_Rest_Connection(QObject* owner, TVKX_RestSettings settings)
    : TVKX_DVX_Base(owner), FBaseUrl(std::move(settings.baseUrl)),
      m_caCertificates(std::move(settings.caCertificates)),
      m_deadlineMs(std::max(1, settings.requestDeadlineMs)) {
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
                                                        const QByteArray& contentType, qint64 maxAnswer,
                                                        const QString& etag) {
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
    // The client decodes the body itself (Qt does not once the header is set), so that it can tell a
    // compressed stream that ended from one that was cut off.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setHeader(QNetworkRequest::UserAgentHeader, FUserAgent);
    // The token belongs to the API alone: an address elsewhere (taken from an answer) gets none.
    if (sameOrigin(target, QUrl(FBaseUrl)))
        request.setRawHeader("Authorization", "Bearer " + tok.toUtf8());
    if (!etag.isNull())
        request.setRawHeader("If-None-Match", ifNoneMatch(etag));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(std::min(TransferTimeoutMs, m_deadlineMs));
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
    m_reply = reply;
    m_abortReason.clear();
    Answer answer;
    // The answer is taken as it arrives, so that its size is known before it is all in memory.
    const auto endWith = [this, reply](const QString& reason) {
        if (m_abortReason.isEmpty())
            m_abortReason = reason;
        reply->abort();
    };
    const auto tooLarge = [maxAnswer](qint64 bytes) {
        return QStringLiteral("The answer is larger than %1 bytes (%2 bytes)").arg(maxAnswer).arg(bytes);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxAnswer, endWith, tooLarge] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maxAnswer)
            endWith(tooLarge(announced));
    });
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [this, reply, &answer, maxAnswer, endWith, tooLarge] {
            const QByteArray chunk = reply->read(maxAnswer + 1 - answer.body.size());
            answer.body += chunk;
            if (answer.body.size() > maxAnswer)
                endWith(tooLarge(answer.body.size() + reply->bytesAvailable()));
            else
                emit TransferProgress(answer.body.size(),
                                      reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [this, endWith] {
        endWith(QStringLiteral("No complete answer within %1 s").arg(m_deadlineMs / 1000.0));
    });
    deadline.start(m_deadlineMs);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    m_wait = &loop;
    while (!reply->isFinished())
        loop.exec(m_userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    m_wait = nullptr;
    m_reply = nullptr;
    deadline.stop();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError code = reply->error();
    // Some of Qt's texts end in an empty detail ("Decompression failed: ").
    static const QRegularExpression emptyDetail(QStringLiteral("[:\\s]+$"));
    QString error = m_abortReason.isEmpty() ? reply->errorString().remove(emptyDetail) : m_abortReason;
    if (m_abortReason.isEmpty() && code == QNetworkReply::NoError && reply->bytesAvailable() > 0) {
        answer.body += reply->read(maxAnswer + 1 - answer.body.size());
        if (answer.body.size() > maxAnswer)
            error = m_abortReason = tooLarge(answer.body.size());
    }
    answer.etag = reply->rawHeader("ETag");
    const QByteArray encoding = reply->rawHeader("Content-Encoding");
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    delete reply;
    // Qt checks neither the announced length of an encoded body nor the end of its compressed stream.
    bool whole = true;
    if (m_abortReason.isEmpty() && code == QNetworkReply::NoError) {
        if (announced.isValid() && announced.toLongLong() != answer.body.size() && verb != "HEAD" &&
            answer.status != 204 && answer.status != 304) {
            error = QStringLiteral("%1 of %2 bytes").arg(answer.body.size()).arg(announced.toLongLong());
            whole = false;
        } else {
            try {
                answer.body = decodedBody(answer.body, encoding, maxAnswer);
            } catch (const std::exception& e) {
                error = QStringLiteral("Decompression failed: ") + QString::fromUtf8(e.what());
                whole = false;
            }
        }
    }
    // No status: nothing came. A status that is no HTTP error with a failed transfer: the body was cut off,
    // could not be decoded, or the client ended it; what arrived is not the answer and is never used.
    const bool broken = !m_abortReason.isEmpty() || !whole ||
                        (code != QNetworkReply::NoError && (answer.status == 0 || answer.status < 400));
    if (broken) {
        const QString reason = answer.status == 0 || !m_abortReason.isEmpty()
                                   ? error
                                   : QStringLiteral("The answer (HTTP %1) did not arrive whole: %2")
                                         .arg(answer.status)
                                         .arg(error);
        LogMessage(
            QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(verb), target.toDisplayString(), reason),
            cslError);
        if (m_abortReason == CancelledReason())
            throw ERestCancelled(reason.toStdString());
        throw ERestTransportError(reason.toStdString());
    }
    return answer;
}

void TVKX_Rest_Connection::Cancel() {
    if (!m_reply)
        return;
    if (m_abortReason.isEmpty())
        m_abortReason = CancelledReason();
    m_reply->abort();
}

void TVKX_Rest_Connection::AllowUserInput(bool allow) {
    m_userInput = allow;
    // A wait under way takes the new setting at once.
    if (m_wait)
        m_wait->quit();
}

TVKX_Rest_Connection::Answer TVKX_Rest_Connection::Get(const QString& url, const QString& tok,
                                                       qint64 maxAnswer, const QString& etag) {
    Answer a = Send("GET", url, tok, {}, Contentype.toUtf8(), maxAnswer, etag);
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
    const Answer a = Get(url, tok, MaxFileAnswer, etag);
    stream.write(a.body);
    if (useETag && a.status == 200)
        WriteETag(resource, QString::fromUtf8(a.etag));
    return a.status == 200 || a.status == 201 || a.status == 304;
}

bool TVKX_Rest_Connection::Exchange(const QByteArray& verb, const QString& url, const QString& tok,
                                    const QByteArray& body, const QByteArray& contentType, QString& answer,
                                    std::initializer_list<int> success, bool failuresGiveFalse) {
    try {
        const Answer a = Send(verb, url, tok, body, contentType, MaxJsonAnswer);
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
    const Answer a = Get(url, tok, MaxJsonAnswer);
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
    const Answer a = Get(paramFile.FileUri, tok, MaxFileAnswer, etag);
    const bool ok = a.status == 200 || a.status == 201 || a.status == 304;
    if (ok && !a.body.isEmpty() && !isParamFile(a.body)) {
        // The old copy and its ETag stay: the next connection asks again.
        FResponseText = QStringLiteral("The answer is not a parametrisation file");
        LogMessage(FResponseText, cslError);
        return false;
    }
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
    const Answer a = Get(url, tok, MaxFileAnswer);
    stream.write(a.body);
    if (rewind)
        stream.seek(0);
    return a.status == 200 || a.status == 201 || a.status == 304;
}

bool TVKX_Rest_Connection::GetToFile(const QString& url, const QString& tok, const QString& path) {
    const Answer a = Get(url, tok, MaxFileAnswer);
    const bool ok = a.status == 200 || a.status == 201 || a.status == 304;
    if (ok && a.status != 304 && !writeFileAtomically(path, a.body))
        throw ERestError("Could not write " + path.toStdString());
    return ok;
}
