#pragma once

#include "TVKX_DVX_ApiRecords.h"
#include "TVKX_DVX_Com.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QEventLoop;
class QIODevice;
class QNetworkReply;

// A failed web API operation, with the operation's own message.
class ERestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No complete answer: no network, name resolution, a refused certificate, a time-out, an address that is not
// https, an answer cut off, one that cannot be decoded or is larger than the client takes. The message says
// which.
class ERestTransportError : public ERestError {
public:
    using ERestError::ERestError;
};

// The user cancelled the request.
class ERestCancelled : public ERestTransportError {
public:
    using ERestTransportError::ERestTransportError;
};

// Where the client finds the web API and which certificate authorities it trusts beside the system's own.
struct TVKX_RestSettings {
    QString baseUrl = DefaultBaseUrl();
    QList<QSslCertificate> caCertificates;
    // Longest time one request may take from its start to the last byte of its answer, whether or not
    // bytes keep coming.
    int requestDeadlineMs = 120000;

    // "https://<API host>/dvx/1.0"; the host is set by the build (MX9_API_HOST).
    static QString DefaultBaseUrl();
};

// Client of the maker's web API: blocking HTTPS requests with a bearer token, JSON bodies and answers, and a
// per-resource ETag cache in SetIni.ini. Certificates are always verified; the token goes only to the API's
// own scheme, host and port, and is never logged.
class TVKX_Rest_Connection : public TVKX_DVX_Base {
    Q_OBJECT
public:
    // Largest answer taken: JSON records, and files (parametrisation, bootloader, firmware languages, device
    // files). A larger answer, announced or counted while it arrives, ends the request.
    static constexpr qint64 MaxJsonAnswer = qint64(16) << 20;
    static constexpr qint64 MaxFileAnswer = qint64(64) << 20;

    // Without the probe request: never touches the network.
    explicit TVKX_Rest_Connection(QObject* owner = nullptr, TVKX_RestSettings settings = {});
    // With one probe request of the base address (transport failures raise); Accessible tells its outcome.
    TVKX_Rest_Connection(QObject* owner, const QString& token, bool LogActive,
                         TVKX_RestSettings settings = {});

    const QString& token() const { return FToken; }
    const QString& BaseUrl() const { return FBaseUrl; }
    void SetBaseUrl(const QString& url) { FBaseUrl = url; }
    QString resource;
    QString Contentype = QStringLiteral("application/json");
    QString Accept = QStringLiteral("application/json");
    const QString& UserAgent() const { return FUserAgent; }
    bool Accessible() const { return FAccessible; }
    int responseCode() const { return FResponseCode; }
    const QString& responseText() const { return FResponseText; }

    // Folder of the cache and of the parametrisation file: "<public documents>/ValmorGmbH/Api".
    static QString ApiFolder();
    static QString ETagFile();
    // The parametrisation file of this API and its local copy.
    TVKX_DVX_ParamFile DefaultParamFile() const;

    // ETag cache.
    QString ReadETag(const QString& res) const;
    void WriteETag(const QString& res, const QString& etag) const;

    // Request primitives. GET: success on 200, 201 and 304, the body appended to the stream; with useETag the
    // cached ETag of `resource` is sent when there is one, and a 200 answer's ETag is cached.
    bool IDHTTP1GetRequest(const QString& url, const QString& tok, bool useETag, QIODevice& stream);
    // POST of bytes (success on 200 and 201) and of JSON (success on 201); failures of any kind give false.
    bool PostDataToApi(const QString& url, const QString& tok, QString& answer, QIODevice& stream);
    bool PostDataToApi(const QString& url, const QString& tok, QString& answer, const QString& json);
    // PUT of JSON; success on 201.
    bool UpdateDataOnApi(const QString& url, const QString& tok, QString& answer, const QString& json);
    // GET of a JSON array or object; none on failure; an answer of the other kind raises EApiJsonError.
    std::optional<QJsonArray> GetDataArrayFromApi(const QString& url, const QString& tok);
    std::optional<QJsonObject> GetDataObjectFromApi(const QString& url, const QString& tok);

    // Parametrisation file, revalidated by ETag; replaced only by a complete new copy.
    bool GetParamFile(const QString& tok, const TVKX_DVX_ParamFile& paramFile);
    void GetParamFile(const QString& tok, const QString& localPath);

    // Device types and software.
    QList<TVKX_DVX_Flash_Device> GetDeviceList(const QString& tok);
    QString GetDeviceName(int DeviceType, const QString& tok);
    std::optional<QList<TVKX_DVX_SoftwareVersion>> GetSoftwareVersionsInfo(const QString& tok,
                                                                           int DeviceType);
    int GetSoftwareVersion(const QString& tok, int DeviceType, bool testing);
    bool GetLanguagesForDevice(const QString& DeviceToken, const QString& tok, int DeviceType,
                               QMap<QString, QByteArray>& languageList, const QStringList& languageCode,
                               int SoftVersion);
    std::optional<QList<TVKX_DVX_Flash_Bootloader>> GetBootloaderList(const QString& url, const QString& tok);
    std::optional<TVKX_DVX_Flash_Bootloader> GetBootloader(const QString& tok, TVKX_DVX_Flash_Device& Device);
    bool GetBootloaderFile(const QString& tok, const TVKX_DVX_Flash_Bootloader& bootloader);

    // Devices and CPU boards.
    QDateTime GetProductionDate(int DeviceType, int Serial, const QString& tok);
    std::optional<QList<TVKX_DVX_Firmware>> GetFirmware(int DeviceType, int Serial, const QString& tok);
    bool PostFirmware(int DeviceType, int Serial, const QString& tok, int Version);
    bool PostCpuBoard(int deviceTyp, const QString& CpuNo, const QString& buildingToken, QString& DeviceToken,
                      int& Serial);
    bool UpdateCpuBoard(int deviceTyp, int& Serial, const QString& CpuNo, const QString& buildingToken,
                        QString& DeviceToken);
    bool PostCpuNo(const QString& JsonString, const QString& tok, QString& RequestMessage);
    bool UpdateCpuNo(const QString& JsonString, const QString& tok, const QString& CpuNumber,
                     QString& RequestMessage);
    std::optional<TVKX_DVX_CpuBoardInfo> GetCpuBoard(const QString& bootloaderToken, const QString& CpuNo);
    bool GetSerial(const QString& url, const QString& tok, int& Serial);

    // Files of a device.
    bool GetCalibrations(int DeviceType, int Serial, const QString& tok, const QString& calID,
                         const QString& filePath);
    bool GetCalibrations(int DeviceType, int Serial, const QString& tok, const QString& calID,
                         QIODevice& dataStream);
    QString PostCalibrations(int DeviceType, int Serial, const QString& tok, QIODevice& dataStream);
    [[noreturn]] void GetCalibrationList();
    bool GetConfig(const QString& tok, int DeviceType, int Serial, const QString& configID,
                   QIODevice& configStream);
    bool PostConfig(const QString& tok, int DeviceType, int Serial, QIODevice& configStream);
    [[noreturn]] void GetConfigList();
    QList<TVKX_DVX_Runner> GetRunner(const QString& deviceTyp, const QString& Serial, const QString& tok);
    bool GetRunnerFile(const QString& tok, const QString& runnerFile, int DeviceType, int Serial,
                       QIODevice& runnerStream);
    std::optional<TVKX_DVX_RunnerLink> PostRunner(const QString& deviceTyp, const QString& Serial,
                                                  const QString& tok, QIODevice& dataStream);
    bool DeleteRunner(int DeviceType, int Serial, const QString& runnerFile, const QString& tok);
    bool DeleteRunner(const QString& path, const QString& tok);
    std::optional<QList<TVKX_DVX_Meas2Mail>> GetMeas(const QString& deviceTyp, const QString& Serial,
                                                     const QString& tok);
    bool GetMeas2MailFile(const QString& tok, const QString& meas2MailFile, int DeviceType, int Serial,
                          QIODevice& meas2MailStream);
    TVKX_DVX_Meas2MailLink PostMeas(const QString& deviceTyp, const QString& Serial, const QString& tok,
                                    QIODevice& dataStream);

    // Tasks.
    QMap<quint32, TVKX_DVX_CalTask> GetDeviceTasks(const QString& deviceTyp, const QString& Serial,
                                                   const QString& tok);
    int PostDeviceTask(const QString& deviceTyp, const QString& Serial, const QString& tok,
                       const QString& JsonString);
    std::optional<QMap<quint32, TVKX_DVX_CalTask>> GetTasks(const QString& tok, EnumTaskState state);
    std::optional<QMap<quint32, TVKX_DVX_Meas2MailTask>> GetMeas2MailTasks(const QString& tok,
                                                                           EnumTaskState state);
    bool UpdateTask(const QString& tok, const TVKX_DVX_CalTask& task);
    bool UpdateTask(const QString& tok, const TVKX_DVX_Meas2MailTask& task);

    // A request in flight, and its end at the user's wish: the request raises ERestCancelled.
    bool IsBusy() const { return m_reply != nullptr; }
    void Cancel();
    // While a request waits, user input is held back unless the caller allows it (a modal window of the
    // caller then keeps the rest of the program out of reach).
    void AllowUserInput(bool allow);

    // Generic.
    bool GetStreamFromApi(const QString& url, const QString& tok, QIODevice& dataStream);
    bool GetFileFromApi(const QString& pathPC, const QString& res, const QString& tok);

signals:
    // Bytes of the answer received so far, and its announced size (-1 when not known).
    void TransferProgress(qint64 received, qint64 total);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    // One request with its own network client, its answer at most maxAnswer bytes; transport failures, and
    // answers that did not arrive whole and decoded, raise ERestTransportError.
    Answer Send(const QByteArray& verb, const QString& url, const QString& tok, const QByteArray& body,
                const QByteArray& contentType, qint64 maxAnswer, const QString& etag = {});
    // GET that keeps status and failure text; the ETag, when given, goes into If-None-Match.
    Answer Get(const QString& url, const QString& tok, qint64 maxAnswer, const QString& etag = {});
    // A request with a body; success on the given statuses; with failuresGiveFalse a transport failure too
    // gives false (logged) instead of raising.
    bool Exchange(const QByteArray& verb, const QString& url, const QString& tok, const QByteArray& body,
                  const QByteArray& contentType, QString& answer, std::initializer_list<int> success,
                  bool failuresGiveFalse);
    std::optional<QJsonDocument> GetJson(const QString& url, const QString& tok, bool array);
    bool GetInto(const QString& url, const QString& tok, QIODevice& stream, bool rewind);
    bool GetToFile(const QString& url, const QString& tok, const QString& path);
    template <typename Task>
    std::optional<QMap<quint32, Task>> TasksByState(const QString& tok, EnumTaskState state);
    QString Api(const QString& path) const { return FBaseUrl + path; }
    void LogAnswer(int status, const QString& answer, bool ok) const;
    // Replaces secrets in a text that is about to be logged.
    QString Redacted(const QString& text) const;
    QString Operation(const char* name) const { return QString::fromLatin1(name); }

    QString FToken;
    QString FBaseUrl;
    QString FUserAgent;
    bool FAccessible = false;
    int FResponseCode = 0;
    QString FResponseText;
    QList<QSslCertificate> m_caCertificates;
    int m_deadlineMs = 0;
    QNetworkReply* m_reply = nullptr; // the request in flight
    QEventLoop* m_wait = nullptr;     // its wait
    QString m_abortReason;            // why the client ended it
    bool m_userInput = false;
    QStringList m_secrets; // tokens seen, masked in logs
};

// One path segment of an API address, percent-encoded so that it can never leave its place.
QString ApiSegment(const QString& text);
