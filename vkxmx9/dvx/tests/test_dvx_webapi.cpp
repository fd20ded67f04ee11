// The web API client against a local HTTPS service (tests/tls/tls_server.py with a test authority made by the
// openssl tool, bound to 127.0.0.1): headers, success codes, the ETag revalidation of the parametrisation
// file, certificate checks, where the token goes, and every operation of the catalogue once. Every test logs
// the client's lines into a file of its own and checks that the token appears in none of the files written.
#include "DvxSharedRoutines.h"
#include "TVKX_Rest_Connection.h"

#include "DatabaseTestSupport.h"
#include "IniFile.h"
#include "TlsTestServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimeZone>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A fixed bearer value. TearDown fails the test if it shows up, as UTF-8, in any file written
// during the test.
const QString Token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.ZGV2aWNl.c2VjcmV0LXRva2Vu");
// The value that the CPU board answers return as token. The language downloads are sent with it,
// and it is checked against the written files like Token.
const QString DeviceToken = QStringLiteral("dev1ce-t0ken-from-answer");

// Target of logToFile; it is null outside a test, and messages are then dropped.
QFile* g_log = nullptr;

// Message handler installed by SetUp. It writes each message as one UTF-8 line to g_log and
// ignores the message's type and context.
void logToFile(QtMsgType, const QMessageLogContext&, const QString& msg) {
    if (g_log)
        g_log->write(msg.toUtf8() + '\n');
}

// The service records an Authorization header only as "sha256:" plus the hex SHA-256 of its value.
// The expectations therefore compare hashes, and the service's request log never holds a token.
QString hashOf(const QString& authorization) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(authorization.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Reads a whole file; a file that cannot be opened reads as empty, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small parametrisation file: one MessagePack map {"v": text}.
QByteArray paramBytes(const QByteArray& text) {
    // The length is the single byte after the four fixed bytes, so the texts used here stay short.
    return QByteArray("\x81\xa1v\xd9", 4) + char(text.size()) + text;
}

// The service records each request body base64-encoded under body_b64.
QByteArray bodyOf(const QJsonObject& request) {
    return QByteArray::fromBase64(request.value("body_b64").toString().toLatin1());
}

// Header names are looked up in lower case, the form in which the service records them.
QString header(const QJsonObject& request, const char* name) {
    return request.value("headers").toObject().value(QLatin1String(name)).toString();
}

// Each test gets a fresh settings root, temporary folder, log file and client, while all tests
// share one service.
class WebApi : public ::testing::Test {
protected:
    // One TLS service for the whole suite; SetUp clears its answers and records before each test.
    static void SetUpTestSuite() {
        dbtest::ensureApp();
        s_server = new tlstest::TlsServer(true);
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    // Order matters. The temporary and cache folders point into m_tmp before the client exists, so
    // whatever it writes there lies where TearDown searches. The log and handler are in place
    // before the client is made, so its first lines are kept.
    void SetUp() override {
        ASSERT_TRUE(s_server->ok());
        ASSERT_TRUE(m_tmp.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_tmp.path().toLocal8Bit());
        s_server->clearAnswers();
        s_server->clearRequests();
        m_log.setFileName(m_root.root() + QStringLiteral("/client.log"));
        ASSERT_TRUE(m_log.open(QIODevice::WriteOnly));
        g_log = &m_log;
        m_oldHandler = qInstallMessageHandler(logToFile);
        // Turns on the client's debug category; TearDown requires the log to be non-empty.
        QLoggingCategory::setFilterRules(QStringLiteral("mx9.dvx.com.debug=true"));
        m_client = std::make_unique<TVKX_Rest_Connection>(nullptr, settings());
        m_client->LogEnabled = true;
    }

    // The client goes first, so anything it logs while ending still reaches the file; the handler,
    // filter rules and environment are then put back.
    void TearDown() override {
        m_client.reset();
        qInstallMessageHandler(m_oldHandler);
        g_log = nullptr;
        m_log.close();
        QLoggingCategory::setFilterRules(QString());
        qputenv("TMPDIR", m_oldTmp);
        qputenv("XDG_CACHE_HOME", m_oldCache);
        // The client logged, but never a token: neither in its log, nor in the cache, nor in the service's
        // record of the requests.
        EXPECT_GT(QFileInfo(m_log.fileName()).size(), 0);
        // Collects every file that might hold a token: the service's own log and each file under
        // the settings root and the temporary folder, subfolders included.
        QStringList files = {s_server->logFile()};
        for (const QString& folder : {m_root.root(), m_tmp.path()}) {
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        for (const QString& file : files)
            for (const QString& secret : {Token, DeviceToken})
                EXPECT_FALSE(fileBytes(file).contains(secret.toUtf8())) << file.toStdString();
    }

    // The base address with the API prefix, and the test authority whose certificates the client
    // accepts.
    TVKX_RestSettings settings() const {
        return {s_server->origin() + QStringLiteral("/dvx/1.0"), s_server->authority()};
    }
    static QString api(const QString& path) { return QStringLiteral("/dvx/1.0") + path; }
    QString url(const QString& path) const { return s_server->origin() + api(path); }
    // Answers are keyed by method and full path, for example "GET /dvx/1.0/probe/"; a later answer
    // for the same key replaces the earlier one.
    void answer(const char* method, const QString& path, int status, const QByteArray& body = {},
                const QJsonObject& headers = {}, bool gzip = false, const QJsonObject& misbehaviour = {}) {
        s_server->answer(QLatin1String(method) + u' ' + api(path), status, body, headers, gzip, misbehaviour);
    }
    QList<QJsonObject> requests() const { return s_server->requests(); }

    static tlstest::TlsServer* s_server;
    dbtest::SettingsRoot m_root;
    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;
    QByteArray m_oldCache;
    QFile m_log;
    QtMessageHandler m_oldHandler = nullptr;
    std::unique_ptr<TVKX_Rest_Connection> m_client;
};

tlstest::TlsServer* WebApi::s_server = nullptr;

// Headers of every verb, and which statuses count as success for which.
TEST_F(WebApi, HeadersAndSuccessCodesPerVerb) {
    struct Case {
        const char* method;
        int status;
        bool ok;
    };
    // Success per verb: GET takes 200, 201 and 304; a binary POST takes 200 and 201; a JSON POST
    // and a PUT take only 201; DELETE takes only 204. Every other status, 204 on GET included, is
    // a failure.
    const Case cases[] = {
        {"GET", 200, true},      {"GET", 201, true},      {"GET", 304, true},     {"GET", 204, false},
        {"GET", 401, false},     {"GET", 500, false},     {"POSTBIN", 200, true}, {"POSTBIN", 201, true},
        {"POSTBIN", 204, false}, {"POSTBIN", 400, false}, {"POST", 201, true},    {"POST", 200, false},
        {"POST", 409, false},    {"PUT", 201, true},      {"PUT", 200, false},    {"PUT", 404, false},
        {"DELETE", 204, true},   {"DELETE", 200, false},  {"DELETE", 404, false},
    };
    for (const Case& c : cases) {
        const QString method = QString::fromLatin1(c.method);
        // POSTBIN is this table's name for a POST of a byte stream; on the wire it is a plain
        // POST.
        const char* verb = method == QLatin1String("POSTBIN") ? "POST" : c.method;
        SCOPED_TRACE(method.toStdString() + " " + std::to_string(c.status));
        // Cleared for each case, so the one request recorded belongs to this case.
        s_server->clearRequests();
        // 204 and 304 answers have no body.
        const QByteArray body = c.status == 304 || c.status == 204 ? QByteArray() : "{\"a\":1}";
        answer(verb, QStringLiteral("/probe/"), c.status, body);
        QString answerText;
        bool ok = false;
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        if (method == QLatin1String("GET")) {
            // For GET the client also keeps the status, which is checked for failures as well as
            // successes.
            ok = m_client->IDHTTP1GetRequest(url("/probe/"), Token, false, stream);
            EXPECT_EQ(m_client->responseCode(), c.status);
        } else if (method == QLatin1String("POSTBIN")) {
            // Three bytes including 0x00 and 0xff. The stream is left at its end, yet the whole
            // buffer is expected as the body, so the client sends the stream from its start.
            stream.write("\x00\x01\xff", 3);
            ok = m_client->PostDataToApi(url("/probe/"), Token, answerText, stream);
        } else if (method == QLatin1String("POST")) {
            ok = m_client->PostDataToApi(url("/probe/"), Token, answerText,
                                         QStringLiteral("{\"n\":\"Straße\"}"));
        } else if (method == QLatin1String("PUT")) {
            ok = m_client->UpdateDataOnApi(url("/probe/"), Token, answerText,
                                           QStringLiteral("{\"n\":\"Straße\"}"));
        } else {
            ok = m_client->DeleteRunner(url("/probe/"), Token);
        }
        EXPECT_EQ(ok, c.ok);
        const QList<QJsonObject> seen = requests();
        // Each call makes exactly one request; a failure is not retried.
        ASSERT_EQ(seen.size(), 1);
        const QJsonObject r = seen.first();
        EXPECT_EQ(r.value("method").toString(), QLatin1String(verb));
        EXPECT_EQ(r.value("path").toString(), api("/probe/"));
        // The token goes as a Bearer Authorization header with every verb.
        EXPECT_EQ(header(r, "authorization"), hashOf(QStringLiteral("Bearer ") + Token));
        EXPECT_EQ(header(r, "accept"), QStringLiteral("application/json"));
        EXPECT_EQ(header(r, "user-agent"), m_client->UserAgent());
        // The user agent ends in a slash plus the program's four-part version and carries no .exe
        // suffix.
        EXPECT_TRUE(m_client->UserAgent().endsWith(u'/' + GetOwnFileVersion()));
        EXPECT_FALSE(m_client->UserAgent().contains(QStringLiteral(".exe")));
        // These requests carry no If-None-Match header.
        EXPECT_TRUE(header(r, "if-none-match").isEmpty());
        if (method == QLatin1String("POSTBIN")) {
            EXPECT_EQ(header(r, "content-type"), QStringLiteral("application/octet-stream"));
            EXPECT_EQ(bodyOf(r), QByteArray("\x00\x01\xff", 3));
        } else if (method == QLatin1String("POST") || method == QLatin1String("PUT")) {
            EXPECT_EQ(header(r, "content-type"), QStringLiteral("application/json"));
            // JSON goes as UTF-8: no character is lost.
            EXPECT_EQ(QString::fromUtf8(bodyOf(r)), QStringLiteral("{\"n\":\"Straße\"}"));
        }
        if (method == QLatin1String("GET")) {
            // GET offers gzip, and on failure responseText holds the answer body as text.
            EXPECT_TRUE(header(r, "accept-encoding").contains(QStringLiteral("gzip")));
            if (!c.ok) {
                EXPECT_EQ(m_client->responseText(), QString::fromUtf8(body));
            }
        }
    }
}

// The parametrisation file: downloaded, then revalidated by its ETag; a 304 or a failure leaves the copy as
// it is; a lost copy is fetched again whatever the cache says.
TEST_F(WebApi, ParamFileRevalidatedByETag) {
    // The default file is the paramfiles address under the base, saved as param.zvq under the
    // settings root. Its ETag is cached in SetIni.ini, section ETAGS, key paramfiles/.
    const TVKX_DVX_ParamFile param = m_client->DefaultParamFile();
    EXPECT_EQ(param.FileUri, url("/paramfiles/"));
    EXPECT_EQ(param.LocalPath, m_root.root() + QStringLiteral("/ValmorGmbH/Api/param.zvq"));
    const QString etags = m_root.root() + QStringLiteral("/ValmorGmbH/Api/SetIni.ini");

    struct Step {
        const char* name;
        bool removeFileFirst;
        int status;
        QByteArray body;
        QString etag; // sent by the service
        bool gzip;
        bool ok;
        QString ifNoneMatch; // expected; empty: no header
        QByteArray fileAfter;
        QString cachedAfter;
    };
    // Traced: the first download sends no If-None-Match and caches "v1"; a 304 or a 401 keeps the
    // copy and the cache. A new weak ETag is cached exactly as sent. Once the copy is gone, the
    // cached W/"v2" is not sent. A bare v3 is cached bare but sent quoted, and a 304 without an
    // ETag keeps v3.
    const Step steps[] = {
        {"first download",
         false,
         200,
         paramBytes("PARAM-1"),
         QStringLiteral("\"v1\""),
         false,
         true,
         {},
         paramBytes("PARAM-1"),
         QStringLiteral("\"v1\"")},
        {"unchanged",
         false,
         304,
         {},
         QStringLiteral("\"v1\""),
         false,
         true,
         QStringLiteral("\"v1\""),
         paramBytes("PARAM-1"),
         QStringLiteral("\"v1\"")},
        {"refused",
         false,
         401,
         "{\"detail\":\"bad token\"}",
         {},
         false,
         false,
         QStringLiteral("\"v1\""),
         paramBytes("PARAM-1"),
         QStringLiteral("\"v1\"")},
        {"new version, gzip", false, 200, paramBytes("PARAM-2 ü"), QStringLiteral("W/\"v2\""), true, true,
         QStringLiteral("\"v1\""), paramBytes("PARAM-2 ü"), QStringLiteral("W/\"v2\"")},
        {"copy lost",
         true,
         200,
         paramBytes("PARAM-3"),
         QStringLiteral("v3"),
         false,
         true,
         {},
         paramBytes("PARAM-3"),
         QStringLiteral("v3")},
        {"bare ETag quoted",
         false,
         304,
         {},
         {},
         false,
         true,
         QStringLiteral("\"v3\""),
         paramBytes("PARAM-3"),
         QStringLiteral("v3")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Removes the copy, so the client must fetch it in full.
        if (s.removeFileFirst)
            QFile::remove(param.LocalPath);
        s_server->clearRequests();
        QJsonObject headers;
        // The service sends an ETag header only where the step gives one.
        if (!s.etag.isEmpty())
            headers.insert("ETag", s.etag);
        answer("GET", QStringLiteral("/paramfiles/"), s.status, s.body, headers, s.gzip);
        // The form taking the record returns false on a refused answer instead of raising.
        EXPECT_EQ(m_client->GetParamFile(Token, param), s.ok);
        const QList<QJsonObject> seen = requests();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(header(seen.first(), "if-none-match"), s.ifNoneMatch);
        EXPECT_EQ(fileBytes(param.LocalPath), s.fileAfter);
        EXPECT_EQ(IniFile(etags).readString(QStringLiteral("ETAGS"), QStringLiteral("paramfiles/")),
                  s.cachedAfter);
        // ReadETag reads the same cached entry that the ini file holds.
        EXPECT_EQ(m_client->ReadETag(QStringLiteral("paramfiles/")), s.cachedAfter);
        if (!s.ok) {
            EXPECT_EQ(m_client->responseText(), QString::fromUtf8(s.body));
        }
        // Nothing half-written is left beside the copy.
        EXPECT_EQ(QDir(QFileInfo(param.LocalPath).path()).entryList(QDir::Files).size(), 2);
    }
    // The form that takes a path raises on failure with the service's text.
    answer("GET", QStringLiteral("/paramfiles/"), 403, "forbidden");
    // The overload taking a path raises ERestError with a fixed prefix and the answer text, and
    // keeps the copy from before.
    try {
        m_client->GetParamFile(Token, param.LocalPath);
        ADD_FAILURE() << "no exception";
    } catch (const ERestError& e) {
        EXPECT_STREQ(e.what(), "Downlaod paramfile faild: forbidden");
    }
    EXPECT_EQ(fileBytes(param.LocalPath), paramBytes("PARAM-3"));
    // The copy and the cache are the user's alone.
    for (const QString& file : {param.LocalPath, etags}) {
        // Both the copy and the ETag cache carry mode 0600: read and write for the owner, nothing
        // for group and others.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString();
    }
}

// A service whose certificate comes from an authority the client does not know is not asked anything; a
// redirect is not followed, so the token never travels to the other host; an address on another host gets no
// token at all, and an address that is not https is refused.
TEST_F(WebApi, CertificatesRedirectsAndForeignHosts) {
    // Answered, but never asked: the handshake fails before any request is recorded.
    answer("GET", QStringLiteral("/paramfiles/"), 200, "PARAM");
    // No authority is given, so the client does not accept the service's certificate. GetParamFile
    // raises a transport error, writes no file, and the service records nothing.
    TVKX_Rest_Connection stranger(nullptr, TVKX_RestSettings{url(QString()), {}});
    const TVKX_DVX_ParamFile param = stranger.DefaultParamFile();
    EXPECT_THROW(stranger.GetParamFile(Token, param), ERestTransportError);
    EXPECT_FALSE(QFile::exists(param.LocalPath));
    EXPECT_TRUE(requests().isEmpty());
    // The probing constructor raises likewise.
    EXPECT_THROW(TVKX_Rest_Connection(nullptr, Token, true, TVKX_RestSettings{url(QString()), {}}),
                 ERestTransportError);

    const QString elsewhere = s_server->origin(QStringLiteral("localhost")) + QStringLiteral("/elsewhere/");
    s_server->answer(QStringLiteral("GET /elsewhere/"), 200, "[1]");
    // A 302 towards that host makes GetDeviceList raise. Only the first request is recorded, so
    // the redirect was not followed.
    answer("GET", QStringLiteral("/devices/"), 302, {}, QJsonObject{{"Location", elsewhere}});
    EXPECT_THROW(m_client->GetDeviceList(Token), ERestError);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().value("path").toString(), api("/devices/"));

    s_server->clearRequests();
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // Asked directly, the other host answers, but the request carries no Authorization header at
    // all.
    EXPECT_TRUE(m_client->GetStreamFromApi(elsewhere, Token, stream));
    EXPECT_EQ(stream.data(), QByteArray("[1]"));
    ASSERT_EQ(requests().size(), 1);
    EXPECT_FALSE(requests().first().value("headers").toObject().contains("authorization"));

    // A plain http address is refused with a transport error, and a file address makes
    // DeleteRunner return false.
    EXPECT_THROW(m_client->GetStreamFromApi(QStringLiteral("http://127.0.0.1:%1/x").arg(s_server->port()),
                                            Token, stream),
                 ERestTransportError);
    EXPECT_FALSE(m_client->DeleteRunner(QStringLiteral("file:///etc/passwd"), Token));

    // The probe of the first constructor asks the base address.
    s_server->clearRequests();
    answer("GET", QStringLiteral("/"), 200, "{}");
    // This constructor asks the base address once and reports the outcome through Accessible; the
    // constructor without a token asks nothing and reports false.
    TVKX_Rest_Connection probing(nullptr, Token, true, settings());
    EXPECT_TRUE(probing.Accessible());
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().value("path").toString(), api("/"));
    EXPECT_FALSE(TVKX_Rest_Connection(nullptr, settings()).Accessible());
}

// Every operation once: the request it makes, and what it gives for the service's answer.
TEST_F(WebApi, CatalogueOfOperations) {
    // The bootloader list address and the file it points to. A downloaded bootloader is kept under
    // the cache folder as VKXMX9/<MD5 of its URL>.bin.
    const QString blList = url("/devices/100/bootloaders/");
    const QString blFile = url("/bootloaders/1.bin");
    const QString cached =
        m_tmp.path() + QStringLiteral("/VKXMX9/") + MD5HexOfText(blFile) + QStringLiteral(".bin");
    // Reads the whole buffer, whatever its position.
    auto text = [](const QIODevice& d) { return QString::fromUtf8(static_cast<const QBuffer&>(d).data()); };
    // Parsed from JSON, then set to success, so the update-task operation sends the parsed id and
    // output with that state.
    TVKX_DVX_CalTask task = TVKX_DVX_CalTask::CreateFromJSON(QStringLiteral(
        R"({"id":12,"type":"calibration","state":"working","input":{"resource":"r","msg":"m"},)"
        R"("output":{"msg":"done","resource":"o"}})"));
    task.State = EnumTaskState::success;
    // Only id, type and status are set. Its update body shows the starting state as queued and the
    // status under msg.
    TVKX_DVX_Meas2MailTask mailTask;
    mailTask.ID = 13;
    mailTask.TaskType = EnumTaskType::meas2mail;
    mailTask.Status = TVKX_DVX_TaskStatus{QStringLiteral("sent")};

    // A null method means the call must make no request at all; morePaths lists the requests
    // expected after the first.
    struct Op {
        const char* name;
        const char* method;
        QString path; // of the request (the answer is set for it)
        int status;
        QByteArray answer;
        std::function<QString()> call; // the result as text, or the exception's message
        QByteArray body;               // expected request body; "-" for none checked
        QString result;
        QStringList morePaths = {}; // further requests expected after the first
    };
    QBuffer stream;
    // An empty buffer, open at position 0.
    auto fresh = [&stream]() -> QBuffer& {
        stream.close();
        stream.setData(QByteArray());
        stream.open(QIODevice::ReadWrite);
        return stream;
    };
    // A buffer holding BYTES and left at its end. The upload bodies still read BYTES, so uploads
    // send from the start.
    auto upload = [&stream]() -> QBuffer& {
        stream.close();
        stream.setData("BYTES");
        stream.open(QIODevice::ReadWrite);
        stream.seek(5);
        return stream;
    };
    // GetBootloader reads its list from this address and stores the whole list in the record.
    TVKX_DVX_Flash_Device device;
    device.Bootloader_Type = blList;
    QMap<QString, QByteArray> languages;
    int serial = 0;
    QString devToken;
    QString message;
    // Dates come back converted to local time; localIso is the same instant written in local time.
    const QString iso = QStringLiteral("2025-03-03T13:05:00Z");
    const QString localIso = QDateTime::fromString(iso, Qt::ISODate).toLocalTime().toString(Qt::ISODate);
    auto& c = *m_client;
    const QString T = Token;

    // Failures take one of four forms, fixed per operation: an exception whose message names the
    // operation, often with the answer text; an empty optional; false; or an empty list. For the
    // version number, the first PRODUCTION entry in list order wins. With the testing flag a
    // TESTING entry is needed, and 0 means none was found.
    const std::vector<Op> ops = {
        {"device list", "GET", "/devices/", 200,
         R"([{"name":"Quenda3","number":100,"description":"Gerät","bootloader_type":"b","link":"l"}])",
         [&] {
             // Name, number (as DeviceType) and description come from each element of the array.
             const auto l = c.GetDeviceList(T);
             return QStringLiteral("%1 %2 %3 %4")
                 .arg(l.size())
                 .arg(l[0].Name)
                 .arg(l[0].DeviceType)
                 .arg(l[0].Description);
         },
         "", "1 Quenda3 100 Gerät"},
        {"device list fails", "GET", "/devices/", 503, "down",
         [&] {
             // A refused answer raises; the message is the operation's prefix plus the answer
             // text.
             c.GetDeviceList(T);
             return QString();
         },
         "", "Load devicelist from Api faild: down"},
        {"device name", "GET", "/devices/110/", 200, R"({"name":"KLV3"})",
         [&] { return c.GetDeviceName(110, T); }, "", "KLV3"},
        {"device name missing", "GET", "/devices/110/", 200, R"({"n":1})",
         [&] { return c.GetDeviceName(110, T); }, "",
         "Get device name faild: Could not found name in json string"},
        {"device name fails", "GET", "/devices/110/", 404, "no such type",
         [&] { return c.GetDeviceName(110, T); }, "", "Get device name faild: no such type"},
        {"versions info", "GET", "/devices/100/versions/", 200,
         R"([{"number":7,"state":"PRODUCTION","firmware":"1.7","date_testing":"2025-03-03T13:05:00Z"}])",
         [&] {
             // The list is optional and stays empty when the answer is refused, as the next
             // operation shows.
             const auto l = c.GetSoftwareVersionsInfo(T, 100);
             return QStringLiteral("%1 %2 %3")
                 .arg(l->at(0).Number)
                 .arg(l->at(0).State, l->at(0).DateTesting.toString(Qt::ISODate));
         },
         "", "7 PRODUCTION " + localIso},
        {"versions info fails", "GET", "/devices/100/versions/", 500, "",
         [&] { return QString::number(c.GetSoftwareVersionsInfo(T, 100).has_value()); }, "", "0"},
        {"production version, first in order", "GET", "/devices/100/versions/", 200,
         R"([{"number":5,"state":"TESTING"},{"number":6,"state":"PRODUCTION"},{"number":7,"state":"PRODUCTION"}])",
         [&] { return QString::number(c.GetSoftwareVersion(T, 100, false)); }, "", "6"},
        {"testing version none", "GET", "/devices/100/versions/", 200,
         R"([{"number":6,"state":"PRODUCTION"}])",
         [&] { return QString::number(c.GetSoftwareVersion(T, 100, true)); }, "", "0"},
        {"software version fails", "GET", "/devices/100/versions/", 401, "",
         [&] { return QString::number(c.GetSoftwareVersion(T, 100, true)); }, "",
         "Es konnte keine Softwareversion ermittelt werden!"},
        {"languages",
         "GET",
         "/devices/100/versions/",
         200,
         QStringLiteral(
             R"([{"number":7,"translations":[{"code":"de","file":"%1"},{"code":"en","file":"%2"}]}])")
             .arg(url("/lang/de/"), url("/lang/en/"))
             .toUtf8(),
         [&] {
             // Asked with the device's token, for the codes in the filter and version 7. Only
             // offered languages that are in the filter are fetched, one further request each, so
             // the map holds en alone.
             languages.clear();
             const bool ok =
                 c.GetLanguagesForDevice(DeviceToken, T, 100, languages, {QStringLiteral("en")}, 7);
             return QStringLiteral("%1 %2").arg(ok).arg(QStringList(languages.keys()).join(u','));
         },
         "",
         "1 en",
         {api("/lang/en/")}},
        {"languages none offered", "GET", "/devices/100/versions/", 200,
         R"([{"number":7,"translations":[{"code":"de","file":"x"}]}])",
         [&] {
             languages.clear();
             // No offered language is in the filter: the call returns false, the map stays empty,
             // and no further request is made.
             const bool ok =
                 c.GetLanguagesForDevice(DeviceToken, T, 100, languages, {QStringLiteral("fr")}, 7);
             return QStringLiteral("%1 %2").arg(ok).arg(languages.size());
         },
         "", "0 0"},
        {"bootloader, downloaded",
         "GET",
         "/devices/100/bootloaders/",
         200,
         QStringLiteral(R"([{"type":"A","version":"1.2","file":"%1","cpu_type":"M4"},{"type":"B"}])")
             .arg(blFile)
             .toUtf8(),
         [&] {
             // Returns the first list entry, keeps both entries in device.BootloaderList and
             // downloads the file to the cache path. The next operation finds that copy in place
             // and makes no second download, so the two must stay in this order.
             const auto b = c.GetBootloader(T, device);
             return QStringLiteral("%1 %2 %3 %4")
                 .arg(b->BootloaderType, b->Version)
                 .arg(device.BootloaderList.size())
                 .arg(QString::fromUtf8(fileBytes(cached)));
         },
         "",
         "A 1.2 2 BOOT",
         {api("/bootloaders/1.bin")}},
        {"bootloader, cached", "GET", "/devices/100/bootloaders/", 200,
         QStringLiteral(R"([{"type":"A","file":"%1"}])").arg(blFile).toUtf8(),
         [&] { return c.GetBootloader(T, device)->FileUri == blFile ? QStringLiteral("cached") : QString(); },
         "", "cached"},
        {"bootloader list empty", "GET", "/devices/100/bootloaders/", 200, "[]",
         [&] {
             // An empty list raises an index error instead of giving an empty result.
             c.GetBootloader(T, device);
             return QString();
         },
         "", "List index out of bounds (0)"},
        {"bootloader list fails", "GET", "/devices/100/bootloaders/", 500, "",
         [&] { return QString::number(c.GetBootloaderList(blList, T).has_value()); }, "", "0"},
        {"production date", "GET", "/hardwares/100/5/", 200,
         QStringLiteral(R"({"created":"%1"})").arg(iso).toUtf8(),
         [&] { return c.GetProductionDate(100, 5, T).toString(Qt::ISODate); }, "", localIso},
        {"production date missing", "GET", "/hardwares/100/5/", 200, "{}",
         [&] { return c.GetProductionDate(100, 5, T).toString(); }, "",
         "Get production Date faild: Could not find created value!"},
        {"production date not JSON", "GET", "/hardwares/100/5/", 200, "<html>",
         [&] { return QString::number(c.GetProductionDate(100, 5, T).isValid()); }, "", "0"},
        {"production date fails", "GET", "/hardwares/100/5/", 404, "",
         [&] { return c.GetProductionDate(100, 5, T).toString(); }, "", "Get production date faild!"},
        {"firmware", "GET", "/hardwares/100/5/firmwares/", 200, R"([{"version":"1.0"},{"version":"1.1"}])",
         [&] { return c.GetFirmware(100, 5, T)->at(1).Version; }, "", "1.1"},
        {"post firmware", "POST", "/hardwares/100/5/firmwares/", 201, "{\"ok\":1}",
         [&] { return QStringLiteral("%1 %2").arg(c.PostFirmware(100, 5, T, 42)).arg(c.responseText()); },
         "{\"version\":42}", "1 {\"ok\":1}"},
        {"post CPU board", "POST", "/hardwares/100/", 201,
         QStringLiteral(R"({"token":"%1","serialnumber":77})").arg(DeviceToken).toUtf8(),
         [&] {
             // A 201 answer fills the device token and the serial from the answer; when the answer
             // has no token, the call returns false.
             const bool ok = c.PostCpuBoard(100, QStringLiteral("CPU-1"), T, devToken, serial);
             return QStringLiteral("%1 %2 %3").arg(ok).arg(devToken == DeviceToken).arg(serial);
         },
         "{\"cpunumber\":\"CPU-1\"}", "1 1 77"},
        {"post CPU board without token", "POST", "/hardwares/100/", 201, R"({"serialnumber":77})",
         [&] { return QString::number(c.PostCpuBoard(100, QStringLiteral("CPU-1"), T, devToken, serial)); },
         "{\"cpunumber\":\"CPU-1\"}", "0"},
        {"update CPU board", "PUT", "/hardwares/100/77/", 201,
         QStringLiteral(R"({"token":"%1","serialnumber":78})").arg(DeviceToken).toUtf8(),
         [&] {
             // The serial addresses the board in the path (77) and is then overwritten from the
             // answer (78).
             serial = 77;
             const bool ok = c.UpdateCpuBoard(100, serial, QStringLiteral("CPU-1"), T, devToken);
             return QStringLiteral("%1 %2").arg(ok).arg(serial);
         },
         "{\"cpunumber\":\"CPU-1\"}", "1 78"},
        {"post CPU number", "POST", "/cpuboards/", 201, "created",
         [&] {
             // The JSON text is sent unchanged, and the answer text goes to message.
             return QStringLiteral("%1 %2")
                 .arg(c.PostCpuNo(QStringLiteral("{\"a\":1}"), T, message))
                 .arg(message);
         },
         "{\"a\":1}", "1 created"},
        {"update CPU number", "PUT", "/cpuboards/CPU%201%2F2/", 201, "updated",
         [&] {
             // The CPU number is sent as one path segment: the space becomes %20 and the slash
             // %2F.
             return QStringLiteral("%1 %2")
                 .arg(c.UpdateCpuNo(QStringLiteral("{\"b\":2}"), T, QStringLiteral("CPU 1/2"), message))
                 .arg(message);
         },
         "{\"b\":2}", "1 updated"},
        {"CPU board", "GET", "/cpuboards/CPU-1/", 200,
         R"({"cpunumber":"CPU-1","bootloader":{"type":"A","version":"2"},"hardware":{"device":100,"serialnumber":5}})",
         [&] {
             // Fills the board's CPU number, the nested bootloader type and version, and the
             // nested hardware's device and serial number.
             const auto b = c.GetCpuBoard(T, QStringLiteral("CPU-1"));
             return QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(b->CpuNo, b->BootloaderType, b->BootloaderVersion)
                 .arg(b->DeviceType)
                 .arg(b->Serial);
         },
         "", "CPU-1 A 2 100 5"},
        {"CPU board fails", "GET", "/cpuboards/CPU-1/", 404, "",
         [&] { return QString::number(c.GetCpuBoard(T, QStringLiteral("CPU-1")).has_value()); }, "", "0"},
        {"serial", "GET", "/hardwares/100/5/", 200, R"({"serialnumber":5})",
         [&] {
             // Takes a full address rather than type and serial, and reads serialnumber from the
             // answer.
             return QStringLiteral("%1 %2").arg(c.GetSerial(url("/hardwares/100/5/"), T, serial)).arg(serial);
         },
         "", "1 5"},
        {"calibration to file", "GET", "/hardwares/100/5/files/cal/c%3F1/", 200, "CAL",
         [&] {
             // The name c?1 is sent encoded as c%3F1, and the answer is written to the given path.
             const QString path = m_tmp.path() + QStringLiteral("/cal.bin");
             return QStringLiteral("%1 %2")
                 .arg(c.GetCalibrations(100, 5, T, QStringLiteral("c?1"), path))
                 .arg(QString::fromUtf8(fileBytes(path)));
         },
         "", "1 CAL"},
        {"calibration fails, no file", "GET", "/hardwares/100/5/files/cal/c2/", 404, "gone",
         [&] {
             // A refused download leaves no file at the path.
             const QString path = m_tmp.path() + QStringLiteral("/cal2.bin");
             return QStringLiteral("%1 %2")
                 .arg(c.GetCalibrations(100, 5, T, QStringLiteral("c2"), path))
                 .arg(QFile::exists(path));
         },
         "", "0 0"},
        {"calibration to stream", "GET", "/hardwares/100/5/files/cal/c1/", 200, "CAL",
         [&] {
             // The stream form rewinds the stream to 0 after writing the answer into it.
             QBuffer& s = fresh();
             const bool ok = c.GetCalibrations(100, 5, T, QStringLiteral("c1"), s);
             return QStringLiteral("%1 %2 %3").arg(ok).arg(s.pos()).arg(text(s));
         },
         "", "1 0 CAL"},
        {"post calibration", "POST", "/hardwares/100/5/files/cal/", 201, R"({"filename":"cal_1.bin"})",
         [&] { return c.PostCalibrations(100, 5, T, upload()); }, "BYTES", "cal_1.bin"},
        {"post calibration fails", "POST", "/hardwares/100/5/files/cal/", 500, R"({"filename":"x"})",
         [&] { return c.PostCalibrations(100, 5, T, upload()); }, "BYTES", ""},
        {"calibration list", nullptr, "", 0, "",
         [&] {
             // These two operations raise at once and make no request.
             c.GetCalibrationList();
             return QString();
         },
         "", "Methode noch nicht Implementiert"},
        {"config list", nullptr, "", 0, "",
         [&] {
             c.GetConfigList();
             return QString();
         },
         "", "Methode noch nicht Implementiert"},
        {"config", "GET", "/hardwares/100/5/files/config/cfg%201/", 200, "CFG",
         [&] {
             // Unlike GetCalibrations, this call takes the token first; the space in the name is
             // sent as %20. The binary config upload after it counts 200 as success, as binary
             // POSTs do.
             QBuffer& s = fresh();
             const bool ok = c.GetConfig(T, 100, 5, QStringLiteral("cfg 1"), s);
             return QStringLiteral("%1 %2").arg(ok).arg(text(s));
         },
         "", "1 CFG"},
        {"post config", "POST", "/hardwares/100/5/files/config/", 200, "stored",
         [&] { return QStringLiteral("%1 %2").arg(c.PostConfig(T, 100, 5, upload())).arg(c.responseText()); },
         "BYTES", "1 stored"},
        {"runners", "GET", "/hardwares/100/5/files/runner/", 200,
         QStringLiteral(R"([{"file":"f1","name":"n1","created":"%1","size":3}])").arg(iso).toUtf8(),
         [&] {
             // Type and serial go as text. The created time equals the sent instant once turned
             // back to UTC.
             const auto l = c.GetRunner(QStringLiteral("100"), QStringLiteral("5"), T);
             return QStringLiteral("%1 %2 %3 %4")
                 .arg(l[0].RunnerFile, l[0].Name)
                 .arg(l[0].Size)
                 .arg(l[0].Created.toUTC().toString(Qt::ISODate));
         },
         "", "f1 n1 3 2025-03-03T13:05:00Z"},
        {"runners fail", "GET", "/hardwares/100/5/files/runner/", 500, "",
         [&] { return QString::number(c.GetRunner(QStringLiteral("100"), QStringLiteral("5"), T).size()); },
         "", "0"},
        {"runners, serial as one segment", "GET", "/hardwares/100/5%2F..%2F6/files/runner/", 200, "[]",
         [&] {
             // A serial holding slashes and dots is encoded as a single segment and never resolved
             // as a path.
             return QString::number(c.GetRunner(QStringLiteral("100"), QStringLiteral("5/../6"), T).size());
         },
         "", "0"},
        {"runner file", "GET", "/hardwares/100/5/files/runner/a%2Fb%3Fc%23d/", 200, "LUA",
         [&] {
             // The slash, question mark and hash in the name are all percent-encoded, so none of
             // them ends the segment.
             QBuffer& s = fresh();
             const bool ok = c.GetRunnerFile(T, QStringLiteral("a/b?c#d"), 100, 5, s);
             return QStringLiteral("%1 %2").arg(ok).arg(text(s));
         },
         "", "1 LUA"},
        {"runner file, dot segment", nullptr, "", 0, "",
         [&] {
             // A name that is exactly .. is refused before any request is made.
             c.GetRunnerFile(T, QStringLiteral(".."), 100, 5, fresh());
             return QString();
         },
         "", "Invalid path segment: .."},
        {"post runner", "POST", "/hardwares/100/5/files/runner/", 201,
         R"({"msg":"ok","type":"runner","filename":"r.lua"})",
         [&] {
             // The answer's msg, type and filename fill the returned record.
             const auto l = c.PostRunner(QStringLiteral("100"), QStringLiteral("5"), T, upload());
             return QStringLiteral("%1 %2 %3").arg(l->Msg, l->FileType, l->FileName);
         },
         "BYTES", "ok runner r.lua"},
        {"post runner fails", "POST", "/hardwares/100/5/files/runner/", 413, "",
         [&] {
             // An answer other than a success gives an empty optional, here for a 413.
             return QString::number(
                 c.PostRunner(QStringLiteral("100"), QStringLiteral("5"), T, upload()).has_value());
         },
         "BYTES", "0"},
        {"delete runner", "DELETE", "/hardwares/100/5/files/runner/r.lua/", 204, "",
         [&] { return QString::number(c.DeleteRunner(100, 5, QStringLiteral("r.lua"), T)); }, "", "1"},
        {"delete runner fails", "DELETE", "/hardwares/100/5/files/runner/r.lua/", 404, "missing",
         [&] {
             // On failure, responseText keeps the answer text.
             return QStringLiteral("%1 %2")
                 .arg(c.DeleteRunner(100, 5, QStringLiteral("r.lua"), T))
                 .arg(c.responseText());
         },
         "", "0 missing"},
        {"measurements", "GET", "/hardwares/100/5/files/meas/", 200,
         R"([{"file":"m1","name":"Messung","size":9}])",
         [&] {
             // Each entry's file goes to the RunnerFile field, as with runners.
             const auto l = c.GetMeas(QStringLiteral("100"), QStringLiteral("5"), T);
             return QStringLiteral("%1 %2 %3").arg(l->at(0).RunnerFile, l->at(0).Name).arg(l->at(0).Size);
         },
         "", "m1 Messung 9"},
        {"measurements fail", "GET", "/hardwares/100/5/files/meas/", 500, "",
         [&] {
             return QString::number(c.GetMeas(QStringLiteral("100"), QStringLiteral("5"), T).has_value());
         },
         "", "0"},
        {"measurement file", "GET", "/hardwares/100/5/files/meas/m1/", 200, "MEAS",
         [&] {
             // Reads the named measurement from the device's meas folder.
             QBuffer& s = fresh();
             const bool ok = c.GetMeas2MailFile(T, QStringLiteral("m1"), 100, 5, s);
             return QStringLiteral("%1 %2").arg(ok).arg(text(s));
         },
         "", "1 MEAS"},
        {"post measurement", "POST", "/hardwares/100/5/files/meas/", 201,
         R"({"message":"queued","filename":"m.kjw"})",
         [&] {
             // Returns the record directly; a refused upload raises instead, with the answer text.
             const auto l = c.PostMeas(QStringLiteral("100"), QStringLiteral("5"), T, upload());
             return l.Msg + u' ' + l.FileName;
         },
         "BYTES", "queued m.kjw"},
        {"post measurement fails", "POST", "/hardwares/100/5/files/meas/", 400, "too big",
         [&] {
             c.PostMeas(QStringLiteral("100"), QStringLiteral("5"), T, upload());
             return QString();
         },
         "BYTES", "Post mes2mail faild: too big"},
        {"device tasks", "GET", "/hardwares/100/5/tasks/", 200,
         R"([{"id":1,"type":"calibration","state":"queued","input":{"resource":"a"}},)"
         R"({"id":1,"type":"calibration","state":"working","input":{"resource":"b"}},{"id":2,"state":"failure"}])",
         [&] {
             // Tasks are keyed by id: the second entry with id 1 replaces the first, leaving two.
             // Entries carry no device or serial, so they take those of the request, 100 and 5.
             const auto m = c.GetDeviceTasks(QStringLiteral("100"), QStringLiteral("5"), T);
             return QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(m.size())
                 .arg(m[1].Input.Resource, TaskStateName(m[1].State))
                 .arg(m[2].DeviceType)
                 .arg(m[2].Serial);
         },
         "", "2 b working 100 5"},
        {"device tasks, serial not a number", "GET", "/hardwares/100/5x/tasks/", 200, R"([{"id":1}])",
         [&] {
             // The request is still made; the serial text then fails to convert to a number and
             // the call raises.
             c.GetDeviceTasks(QStringLiteral("100"), QStringLiteral("5x"), T);
             return QString();
         },
         "", "'5x' is not a valid integer value"},
        {"post device task", "POST", "/hardwares/100/5/tasks/", 201, R"({"id":12})",
         [&] {
             // The body is the task's type and input with sorted keys, and the new id comes from
             // the answer.
             return QString::number(
                 c.PostDeviceTask(QStringLiteral("100"), QStringLiteral("5"), T, task.GetTypeAndInputJSON()));
         },
         R"({"input":{"msg":"m","resource":"r"},"type":"calibration"})", "12"},
        {"post device task fails", "POST", "/hardwares/100/5/tasks/", 200, R"({"id":12})",
         [&] {
             // A POST answered with 200 is no success, and 0 stands for no id.
             return QString::number(
                 c.PostDeviceTask(QStringLiteral("100"), QStringLiteral("5"), T, QStringLiteral("{}")));
         },
         "{}", "0"},
        {"tasks not assigned", "GET", "/tasks/", 200,
         R"([{"id":3,"type":"calibration","state":"notAssigned"}])",
         [&] { return QString::number(c.GetTasks(T, EnumTaskState::notAssigned)->first().ID); }, "", "3"},
        {"tasks working", "GET", "/tasks/?state=working", 200, R"([{"id":4,"state":"working"}])",
         [&] { return QString::number(c.GetTasks(T, EnumTaskState::working)->firstKey()); }, "", "4"},
        {"tasks twice the same id", "GET", "/tasks/?state=queued", 200, R"([{"id":4},{"id":4}])",
         [&] {
             // notAssigned is asked as plain /tasks/, every other state as ?state=<name>; a list
             // with the same id twice raises.
             c.GetTasks(T, EnumTaskState::queued);
             return QString();
         },
         "", "Duplicates not allowed"},
        {"tasks fail", "GET", "/tasks/?state=failure", 500, "",
         [&] { return QString::number(c.GetTasks(T, EnumTaskState::failure).has_value()); }, "", "0"},
        {"mail tasks", "GET", "/tasks/?state=success", 200,
         R"([{"id":5,"type":"meas2mail","state":"success","input":{"mails":["a@example.org","b@example.org"]}}])",
         [&] { return c.GetMeas2MailTasks(T, EnumTaskState::success)->value(5).Input.Mails().join(u','); },
         "", "a@example.org,b@example.org"},
        {"update task", "PUT", "/tasks/12/", 201, "ok",
         [&] { return QStringLiteral("%1 %2").arg(c.UpdateTask(T, task)).arg(c.responseText()); },
         R"({"id":12,"output":{"msg":"done","resource":"o"},"state":"success"})", "1 ok"},
        {"update mail task", "PUT", "/tasks/13/", 200, "",
         [&] { return QString::number(c.UpdateTask(T, mailTask)); },
         R"({"id":13,"state":"queued","status":{"msg":"sent"}})", "0"},
        {"stream", "GET", "/files/x/", 200, "DATA",
         [&] {
             // As with the other stream reads, the stream is rewound to 0 after the download.
             QBuffer& s = fresh();
             const bool ok = c.GetStreamFromApi(url("/files/x/"), T, s);
             return QStringLiteral("%1 %2 %3").arg(ok).arg(s.pos()).arg(text(s));
         },
         "", "1 0 DATA"},
        {"file", "GET", "/paramfiles/", 200, "PARAM",
         [&] {
             // Takes a path relative to the base address and writes the answer to the file;
             // token() afterwards equals the token passed.
             const QString path = m_tmp.path() + QStringLiteral("/p.zvq");
             const bool ok = c.GetFileFromApi(path, QStringLiteral("/paramfiles/"), T);
             return QStringLiteral("%1 %2 %3")
                 .arg(ok)
                 .arg(QString::fromUtf8(fileBytes(path)))
                 .arg(c.token() == T);
         },
         "", "1 PARAM 1"},
    };
    // Further downloads, answered once for the whole loop; no operation sets its own answer for
    // these keys.
    s_server->answer(QStringLiteral("GET ") + api("/lang/en/"), 200, "EN-TEXT");
    s_server->answer(QStringLiteral("GET ") + api("/bootloaders/1.bin"), 200, "BOOT");
    // For each operation: set its answer, run it, then check the result, the number of requests,
    // the method, the path and the body.
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        s_server->clearRequests();
        if (op.method)
            answer(op.method, op.path, op.status, op.answer);
        QString result;
        // An exception becomes its message, so raising and returning operations are compared the
        // same way.
        try {
            result = op.call();
        } catch (const std::exception& e) {
            result = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(result, op.result);
        const QList<QJsonObject> seen = requests();
        // One request when a method is given, plus each expected further request; an operation
        // without a method must send nothing.
        ASSERT_EQ(seen.size(), (op.method ? 1 : 0) + op.morePaths.size());
        if (!op.method)
            continue;
        const QJsonObject& r = seen.first();
        EXPECT_EQ(r.value("method").toString(), QLatin1String(op.method));
        EXPECT_EQ(r.value("path").toString(), api(op.path));
        // Bodies compare exactly, so a request without a body must send an empty one.
        EXPECT_EQ(bodyOf(r), op.body);
        for (int i = 0; i < op.morePaths.size(); ++i) {
            EXPECT_EQ(seen[i + 1].value("path").toString(), op.morePaths[i]);
            // Addresses on the API's own host carry the token.
            EXPECT_EQ(header(seen[i + 1], "authorization"), hashOf(QStringLiteral("Bearer ") + Token));
        }
        // The language list is asked with the device's token.
        if (QLatin1String(op.name).startsWith(QLatin1String("languages"))) {
            EXPECT_EQ(header(r, "authorization"), hashOf(QStringLiteral("Bearer ") + DeviceToken));
        }
    }
}

// Answers are read as UTF-8, gzip-encoded or not; the other kind of JSON value is refused.
TEST_F(WebApi, AnswersAreUtf8AndGzipDecoded) {
    // The same answer, plain and gzip-encoded: the non-ASCII characters survive both ways.
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        answer("GET", QStringLiteral("/devices/"), 200, R"([{"name":"Straße €","number":100}])", {}, gzip);
        const std::optional<QJsonArray> a = m_client->GetDataArrayFromApi(url("/devices/"), Token);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->at(0).toObject().value("name").toString(), QStringLiteral("Straße €"));
    }
    // The array answer still stands, so the object form refuses it. Then an object answer is
    // refused by the array form and accepted by the object form.
    EXPECT_THROW(m_client->GetDataObjectFromApi(url("/devices/"), Token), EApiJsonError);
    answer("GET", QStringLiteral("/devices/"), 200, R"({"a":1})");
    EXPECT_THROW(m_client->GetDataArrayFromApi(url("/devices/"), Token), EApiJsonError);
    EXPECT_TRUE(m_client->GetDataObjectFromApi(url("/devices/"), Token));
}

// Answers that do not arrive whole, or not decoded, or that would never end or never fit: each is a failure
// with its reason, leaves the parametrisation file and its ETag as they were, and ends within the deadline.
TEST_F(WebApi, BrokenAnswersLeaveTheParamFileAsItWas) {
    // A client of its own with a 15 s deadline. It first gets a good copy, PARAM-1 with ETag "v1",
    // the state every case must leave unchanged.
    TVKX_RestSettings s = settings();
    s.requestDeadlineMs = 15000;
    TVKX_Rest_Connection client(nullptr, s);
    client.LogEnabled = true;
    const TVKX_DVX_ParamFile param = client.DefaultParamFile();
    const QString etags = m_root.root() + QStringLiteral("/ValmorGmbH/Api/SetIni.ini");
    answer("GET", QStringLiteral("/paramfiles/"), 200, paramBytes("PARAM-1"),
           QJsonObject{{"ETag", "\"v1\""}});
    ASSERT_TRUE(client.GetParamFile(Token, param));

    struct Case {
        const char* name;
        bool gzip;
        QJsonObject misbehaviour;
        const char* reason; // part of the failure's message
        int deadlineMs = 120000; // only the trickle is about the deadline: a busy machine never reaches this one
    };
    const qint64 GiB = qint64(1) << 30;
    // Each case pairs a misbehaviour of the service with text that the failure message must
    // contain.
    const Case cases[] = {
        {"cut off", false, {{"zeros", 100000}, {"length", 100000}, {"cut", 5000}}, "closed"},
        {"gzip of 64 MiB refused",
         true,
         {{"zeros", 64 << 20}},
         "(HTTP 200) did not arrive whole: Decompression failed"},
        {"gzip of 1 GiB refused",
         true,
         {{"zeros", GiB}},
         "(HTTP 200) did not arrive whole: Decompression failed"},
        {"trickling", false, {{"zeros", 100}, {"trickle", 1}}, "within 15 s", 15000},
        {"announced too large", false, {{"zeros", GiB + GiB / 2}, {"length", GiB + GiB / 2}}, "larger than"},
        {"counted too large",
         false,
         {{"zeros", TVKX_Rest_Connection::MaxFileAnswer + 1}, {"no_length", true}},
         "larger than"},
        // Without a length the connection's end is the body's end: only the compressed stream tells.
        {"gzip cut off, no length",
         true,
         {{"noise", 200000}, {"no_length", true}, {"cut", 50000}},
         "(HTTP 200) did not arrive whole: Decompression failed"},
        {"gzip cut off, length announced",
         true,
         {{"noise", 200000}, {"length", 300000}, {"cut", 50000}},
         "(HTTP 200) did not arrive whole"},
        {"gzip cut off at the stream's end",
         true,
         {{"noise", 200000}, {"no_length", true}, {"cut_end", 4}},
         "(HTTP 200) did not arrive whole: Decompression failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case announces ETag "v2", which must never reach the cache.
        answer("GET", QStringLiteral("/paramfiles/"), 200, {}, QJsonObject{{"ETag", "\"v2\""}}, c.gzip,
               c.misbehaviour);
        TVKX_RestSettings caseSettings = s;
        caseSettings.requestDeadlineMs = c.deadlineMs;
        // A fresh client per case with that case's deadline: the trickle case has 15 s and the
        // others 120 s.
        TVKX_Rest_Connection caseClient(nullptr, caseSettings);
        caseClient.LogEnabled = true;
        QElapsedTimer clock;
        clock.start();
        try {
            // Only ERestTransportError is caught; any other exception escapes the test body and
            // fails it.
            caseClient.GetParamFile(Token, param);
            ADD_FAILURE() << "no failure";
        } catch (const ERestTransportError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.reason))) << e.what();
        }
        // The deadline, and the time the client takes to give up once it has passed.
        EXPECT_LT(clock.elapsed(), c.deadlineMs + 10000);
        // The copy, the cached ETag and the number of files in the folder stay as they were, so no
        // partial file is left.
        EXPECT_EQ(fileBytes(param.LocalPath), paramBytes("PARAM-1"));
        EXPECT_EQ(IniFile(etags).readString(QStringLiteral("ETAGS"), QStringLiteral("paramfiles/")),
                  QStringLiteral("\"v1\""));
        EXPECT_EQ(QDir(QFileInfo(param.LocalPath).path()).entryList(QDir::Files).size(), 2);
    }
    // An answer that is no parametrisation file (a page of the server's) is no copy either.
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        answer("GET", QStringLiteral("/paramfiles/"), 200, "<!DOCTYPE html><html><body>Wartung</body></html>",
               QJsonObject{{"ETag", "\"v2\""}}, gzip);
        // A page is refused by the form returning false, not by raising, and responseText carries
        // this fixed text.
        EXPECT_FALSE(client.GetParamFile(Token, param));
        EXPECT_EQ(client.responseText(), QStringLiteral("The answer is not a parametrisation file"));
        EXPECT_EQ(fileBytes(param.LocalPath), paramBytes("PARAM-1"));
        EXPECT_EQ(IniFile(etags).readString(QStringLiteral("ETAGS"), QStringLiteral("paramfiles/")),
                  QStringLiteral("\"v1\""));
    }
    // A map followed by anything else is not one either.
    answer("GET", QStringLiteral("/paramfiles/"), 200, paramBytes("PARAM-2") + "<html>",
           QJsonObject{{"ETag", "\"v2\""}});
    // A valid map with bytes after it is refused just the same.
    EXPECT_FALSE(client.GetParamFile(Token, param));
    EXPECT_EQ(fileBytes(param.LocalPath), paramBytes("PARAM-1"));
    // The client still works: a good answer replaces the copy.
    answer("GET", QStringLiteral("/paramfiles/"), 200, paramBytes("PARAM-2"), QJsonObject{{"ETag", "\"v2\""}},
           true);
    // The client is still usable after the failures: a good gzip answer replaces the copy.
    EXPECT_TRUE(client.GetParamFile(Token, param));
    EXPECT_EQ(fileBytes(param.LocalPath), paramBytes("PARAM-2"));
}

// A JSON answer larger than any record list is refused too, and the user can end a request that takes long.
TEST_F(WebApi, LargeJsonRefusedAndCancel) {
    // A JSON answer one byte over MaxJsonAnswer fails as a transport error.
    answer("GET", QStringLiteral("/devices/"), 200, {}, {}, false,
           QJsonObject{{"zeros", TVKX_Rest_Connection::MaxJsonAnswer + 1}});
    EXPECT_THROW(m_client->GetDeviceList(Token), ERestTransportError);

    // 100 bytes sent slowly, so the progress signal fires while the request runs.
    answer("GET", QStringLiteral("/paramfiles/"), 200, {}, {}, false,
           QJsonObject{{"zeros", 100}, {"trickle", 1}});
    const TVKX_DVX_ParamFile param = m_client->DefaultParamFile();
    qint64 received = 0;
    // With the client as context, the connection ends with the client. The lambda cancels once 2
    // bytes have arrived, and total is the announced 100.
    QObject::connect(m_client.get(), &TVKX_Rest_Connection::TransferProgress, m_client.get(),
                     [&](qint64 bytes, qint64 total) {
                         received = bytes;
                         EXPECT_EQ(total, 100);
                         if (bytes >= 2)
                             m_client->Cancel();
                     });
    // Not busy before the request, and not busy after the cancelled one.
    EXPECT_FALSE(m_client->IsBusy());
    // Cancelling raises ERestCancelled. No progress is reported after it, so received stays 2, and
    // no copy is written.
    EXPECT_THROW(m_client->GetParamFile(Token, param), ERestCancelled);
    EXPECT_EQ(received, 2);
    EXPECT_FALSE(m_client->IsBusy());
    EXPECT_FALSE(QFile::exists(param.LocalPath));
}

// Tasks as whole JSON objects: keys, enumeration names, UTC dates; output and status only when given.
TEST(WebApiRecords, TaskJsonRoundTrip) {
    // Keys appear in alphabetical order and the date has milliseconds and Z, the form that GetJSON
    // writes back exactly.
    const QString json =
        QStringLiteral(R"({"created":"2025-03-03T13:05:00.000Z","device":100,"id":7,)"
                       R"("input":{"mails":[],"msg":"m","resource":"r"},"serialnumber":5,"state":"failure",)"
                       R"("status":{"msg":"no mail server"},"type":"meas2mail"})");
    const TVKX_DVX_Meas2MailTask task = TVKX_DVX_Meas2MailTask::CreateFromJSON(json);
    EXPECT_EQ(task.ID, 7u);
    EXPECT_EQ(task.State, EnumTaskState::failure);
    EXPECT_EQ(task.TaskType, EnumTaskType::meas2mail);
    EXPECT_EQ(task.Created, QDateTime(QDate(2025, 3, 3), QTime(13, 5), QTimeZone::utc()));
    // With no output in the JSON, Output stays empty and GetJSON leaves it out.
    EXPECT_FALSE(task.Output);
    EXPECT_EQ(task.Input.Mails(), QStringList{QString()});
    EXPECT_EQ(task.GetJSON(), json);
    // The state form holds only id, state and status; the type-and-input form holds input and
    // type.
    EXPECT_EQ(task.GetStateJSON(),
              QStringLiteral(R"({"id":7,"state":"failure","status":{"msg":"no mail server"}})"));
    EXPECT_EQ(task.GetTypeAndInputJSON(),
              QStringLiteral(R"({"input":{"mails":[],"msg":"m","resource":"r"},"type":"meas2mail"})"));
    // An unknown state name and a JSON value that is not an object both raise EApiJsonError.
    EXPECT_THROW(TVKX_DVX_CalTask::CreateFromJSON(QStringLiteral(R"({"state":"lost"})")), EApiJsonError);
    EXPECT_THROW(TVKX_DVX_CalTask::CreateFromJSON(QStringLiteral("[1]")), EApiJsonError);
}

} // namespace
