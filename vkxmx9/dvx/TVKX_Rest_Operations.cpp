// The operations of the web API client beyond the parametrisation file: device types and software, devices
// and CPU boards, files of a device, and tasks.
#include "TVKX_Rest_Connection.h"

#include "DvxSharedRoutines.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// Turns a JSON value back into compact text for the record types whose CreateFromJSON reads text.
// A value that is neither array nor object, such as 5 or null, becomes "{}" because toObject gives
// an empty object.
QString compact(const QJsonValue& v) {
    return v.isArray() ? QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))
                       : QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> objectOf(const QString& text) {
    // Any answer that is not a JSON object gives none here: an array, an empty text, or text that
    // does not parse.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// A number given as text, as the address and the records need it.
quint32 numberOf(const QString& text) {
    bool ok = false;
    // Surrounding blanks are cut first, so " 42\n" gives 42. toUInt takes no sign, no fraction and
    // no value above 4294967295, so "-1", "4.2" and "" all end in ERestError.
    const quint32 n = text.trimmed().toUInt(&ok);
    if (!ok)
        throw ERestError("'" + text.toStdString() + "' is not a valid integer value");
    return n;
}

QString jsonText(const QJsonValue& v) {
    // A string keeps its text and other values go through QVariant, so the number 42 gives "42".
    // This lets fields that arrive either as string or as number be read alike.
    return v.isString() ? v.toString() : v.toVariant().toString();
}

} // namespace

// ---- device types and software
// ------------------------------------------------------------------------------

QList<TVKX_DVX_Flash_Device> TVKX_Rest_Connection::GetDeviceList(const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetDeviceList"));
    const std::optional<QJsonArray> answer = GetDataArrayFromApi(Api(QStringLiteral("/devices/")), tok);
    // A failed request raises here, carrying FResponseText as the failed request left it, whereas
    // the list getters further down return none instead.
    if (!answer)
        throw ERestError("Load devicelist from Api faild: " + FResponseText.toStdString());
    QList<TVKX_DVX_Flash_Device> list;
    // Each element is read as an object; an element of another kind becomes an empty object before
    // FromJson.
    for (const QJsonValue& v : *answer)
        list << TVKX_DVX_Flash_Device::FromJson(v.toObject());
    LogMessage(QStringLiteral("List size: %1").arg(list.size()), cslDefault);
    return list;
}

QString TVKX_Rest_Connection::GetDeviceName(int DeviceType, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetDeviceName"));
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // A failed GET raises. The answer is then read from the buffer's whole content, which does not
    // depend on where its read position stands.
    if (!GetInto(Api(QStringLiteral("/devices/%1/").arg(DeviceType)), tok, stream, true))
        throw ERestError("Get device name faild: " + FResponseText.toStdString());
    const std::optional<QJsonObject> o = objectOf(QString::fromUtf8(stream.data()));
    // A non-object answer and an object without "name" both raise. A name sent as a number still
    // comes back as its digits through jsonText.
    if (!o || !o->contains(QLatin1String("name")))
        throw ERestError("Get device name faild: Could not found name in json string");
    return jsonText(o->value(QLatin1String("name")));
}

std::optional<QList<TVKX_DVX_SoftwareVersion>>
TVKX_Rest_Connection::GetSoftwareVersionsInfo(const QString& tok, int DeviceType) {
    TVKX_DVX_MethodLog log(*this, Operation("GetSoftwareVersionsInfo"));
    const std::optional<QJsonArray> answer =
        GetDataArrayFromApi(Api(QStringLiteral("/devices/%1/versions/").arg(DeviceType)), tok);
    if (!answer)
        return std::nullopt;
    QList<TVKX_DVX_SoftwareVersion> list;
    for (const QJsonValue& v : *answer)
        list << TVKX_DVX_SoftwareVersion::FromJson(v.toObject());
    LogMessage(QStringLiteral("List size: %1").arg(list.size()), cslDefault);
    return list;
}

int TVKX_Rest_Connection::GetSoftwareVersion(const QString& tok, int DeviceType, bool testing) {
    TVKX_DVX_MethodLog log(*this, Operation("GetSoftwareVersion"));
    const std::optional<QJsonArray> answer =
        GetDataArrayFromApi(Api(QStringLiteral("/devices/%1/versions/").arg(DeviceType)), tok);
    if (!answer)
        throw ERestError("Es konnte keine Softwareversion ermittelt werden!");
    const QString wanted = testing ? QStringLiteral("TESTING") : QStringLiteral("PRODUCTION");
    // The first version in the API's order whose state equals the wanted text wins; the compare is
    // exact, so a lowercase "production" would not match.
    for (const QJsonValue& v : *answer) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("state")).toString() == wanted)
            return o.value(QLatin1String("number")).toInt();
    }
    // 0 results when no version has the wanted state, and also when the matching entry's "number"
    // is not an integer, since toInt gives 0 then.
    return 0;
}

bool TVKX_Rest_Connection::GetLanguagesForDevice(const QString& DeviceToken, const QString& tok,
                                                 int DeviceType, QMap<QString, QByteArray>& languageList,
                                                 const QStringList& languageCode, int SoftVersion) {
    TVKX_DVX_MethodLog log(*this, Operation("GetLanguagesForDevice"));
    const std::optional<QJsonArray> answer =
        GetDataArrayFromApi(Api(QStringLiteral("/devices/%1/versions/").arg(DeviceType)), DeviceToken);
    if (!answer)
        return false;
    for (const QJsonValue& v : *answer) {
        const QJsonObject version = v.toObject();
        // Every version whose number equals SoftVersion is scanned, not only the first one.
        if (version.value(QLatin1String("number")).toInt() != SoftVersion)
            continue;
        for (const QJsonValue& t : version.value(QLatin1String("translations")).toArray()) {
            const QJsonObject translation = t.toObject();
            const QString code = jsonText(translation.value(QLatin1String("code")));
            // Codes are matched exactly against languageCode, so "de" and "DE" differ.
            if (!languageCode.contains(code))
                continue;
            QBuffer file;
            file.open(QIODevice::ReadWrite);
            // The file address is taken from the record as given, not joined to the base address.
            // A failed or empty download is skipped without ending the loop, so one missing
            // language does not drop the others.
            if (GetInto(translation.value(QLatin1String("file")).toString(), tok, file, true) &&
                !file.data().isEmpty())
                languageList.insert(code, file.data());
        }
    }
    // languageList is not cleared here, so entries the caller put in before the call also make the
    // result true. A code found twice keeps the last file fetched.
    return !languageList.isEmpty();
}

std::optional<QList<TVKX_DVX_Flash_Bootloader>> TVKX_Rest_Connection::GetBootloaderList(const QString& url,
                                                                                        const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetBootloaderList"));
    // url is used whole; GetBootloader passes the device record's Bootloader_Type as this address.
    const std::optional<QJsonArray> answer = GetDataArrayFromApi(url, tok);
    if (!answer)
        return std::nullopt;
    QList<TVKX_DVX_Flash_Bootloader> list;
    for (const QJsonValue& v : *answer)
        list << TVKX_DVX_Flash_Bootloader::FromJson(v.toObject());
    LogMessage(QStringLiteral("List size: %1").arg(list.size()), cslDefault);
    return list;
}

std::optional<TVKX_DVX_Flash_Bootloader> TVKX_Rest_Connection::GetBootloader(const QString& tok,
                                                                             TVKX_DVX_Flash_Device& Device) {
    TVKX_DVX_MethodLog log(*this, Operation("GetBootloader"));
    const std::optional<QList<TVKX_DVX_Flash_Bootloader>> list =
        GetBootloaderList(Device.Bootloader_Type, tok);
    if (!list)
        return std::nullopt;
    // The device record receives the list, even an empty one, before the empty case raises.
    Device.BootloaderList = *list;
    if (list->isEmpty())
        throw ERestError("List index out of bounds (0)");
    const TVKX_DVX_Flash_Bootloader& first = list->first();
    // Only the first bootloader is downloaded, and only when IsCachedInTemp reports no copy of its
    // FileUri yet. The entry is returned whatever GetBootloaderFile gives.
    if (!IsCachedInTemp(first.FileUri))
        GetBootloaderFile(tok, first);
    return first;
}

bool TVKX_Rest_Connection::GetBootloaderFile(const QString& tok,
                                             const TVKX_DVX_Flash_Bootloader& bootloader) {
    TVKX_DVX_MethodLog log(*this, Operation("GetBootloaderFile"));
    const QString path = CachedFilePath(bootloader.FileUri);
    // CachedFilePath maps the file address to a local path. An empty path raises rather than
    // giving false.
    if (path.isEmpty())
        throw ERestError("No private cache folder for the bootloader file");
    return GetToFile(bootloader.FileUri, tok, path);
}

// ---- devices and CPU boards
// ---------------------------------------------------------------------------------

QDateTime TVKX_Rest_Connection::GetProductionDate(int DeviceType, int Serial, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetProductionDate"));
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // For type 12 and serial 345 the address ends in "/hardwares/12/345/"; a failed GET raises.
    if (!GetInto(Api(QStringLiteral("/hardwares/%1/%2/").arg(DeviceType).arg(Serial)), tok, stream, true))
        throw ERestError("Get production date faild!");
    const std::optional<QJsonObject> o = objectOf(QString::fromUtf8(stream.data()));
    // An answer that is not an object gives an invalid QDateTime, whereas an object lacking
    // "created" raises, so callers meet both outcomes.
    if (!o)
        return {};
    if (!o->contains(QLatin1String("created")))
        throw ERestError("Get production Date faild: Could not find created value!");
    // IsoToLocal turns the ISO text of "created" into local time.
    return IsoToLocal(o->value(QLatin1String("created")).toString());
}

std::optional<QList<TVKX_DVX_Firmware>> TVKX_Rest_Connection::GetFirmware(int DeviceType, int Serial,
                                                                          const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetFirmware"));
    const std::optional<QJsonArray> answer = GetDataArrayFromApi(
        Api(QStringLiteral("/hardwares/%1/%2/firmwares/").arg(DeviceType).arg(Serial)), tok);
    if (!answer)
        return std::nullopt;
    QList<TVKX_DVX_Firmware> list;
    for (const QJsonValue& v : *answer)
        list << TVKX_DVX_Firmware::FromJson(v.toObject());
    LogMessage(QStringLiteral("List size: %1").arg(list.size()), cslDefault);
    return list;
}

bool TVKX_Rest_Connection::PostFirmware(int DeviceType, int Serial, const QString& tok, int Version) {
    TVKX_DVX_MethodLog log(*this, Operation("PostFirmware"));
    // Version 7 gives the body {"version":7}. The server's answer lands in FResponseText, readable
    // through responseText(), and a JSON POST counts as success only on 201.
    return PostDataToApi(Api(QStringLiteral("/hardwares/%1/%2/firmwares/").arg(DeviceType).arg(Serial)), tok,
                         FResponseText, QStringLiteral("{\"version\":%1}").arg(Version));
}

namespace {

QString cpuNumberJson(const QString& CpuNo) {
    // Built through QJsonObject so the CPU number is escaped: A"1 becomes {"cpunumber":"A\"1"},
    // which keeps the body valid JSON whatever the text holds.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("cpunumber"), CpuNo}}).toJson(QJsonDocument::Compact));
}

// The answer to a registration: the device's token and serial number, both required.
bool readRegistration(const QString& answer, QString& DeviceToken, int& Serial) {
    const std::optional<QJsonObject> o = objectOf(answer);
    // Both fields must be present; if either is missing the result is false and neither output is
    // touched.
    if (!o || !o->contains(QLatin1String("token")) || !o->contains(QLatin1String("serialnumber")))
        return false;
    // DeviceToken is written before the serial is parsed, so a serial that numberOf rejects raises
    // with DeviceToken already overwritten.
    DeviceToken = o->value(QLatin1String("token")).toString();
    // The serial may arrive as number or as text: 17 and "17" both give 17.
    Serial = int(numberOf(jsonText(o->value(QLatin1String("serialnumber")))));
    return true;
}

} // namespace

bool TVKX_Rest_Connection::PostCpuBoard(int deviceTyp, const QString& CpuNo, const QString& buildingToken,
                                        QString& DeviceToken, int& Serial) {
    TVKX_DVX_MethodLog log(*this, Operation("PostCpuBoard"));
    QString answer;
    // The registration is sent with the building token. The new device's own token comes back in
    // the answer.
    if (!PostDataToApi(Api(QStringLiteral("/hardwares/%1/").arg(deviceTyp)), buildingToken, answer,
                       cpuNumberJson(CpuNo)))
        return false;
    const bool ok = readRegistration(answer, DeviceToken, Serial);
    // A received device token joins m_secrets so that Redacted masks it in any later log text.
    if (ok)
        m_secrets << DeviceToken;
    return ok;
}

bool TVKX_Rest_Connection::UpdateCpuBoard(int deviceTyp, int& Serial, const QString& CpuNo,
                                          const QString& buildingToken, QString& DeviceToken) {
    TVKX_DVX_MethodLog log(*this, Operation("UpdateCpuBoard"));
    QString answer;
    // Serial names the record to update and is then replaced by the serial in the answer. A PUT
    // counts as success only on 201.
    if (!UpdateDataOnApi(Api(QStringLiteral("/hardwares/%1/%2/").arg(deviceTyp).arg(Serial)), buildingToken,
                         answer, cpuNumberJson(CpuNo)))
        return false;
    const bool ok = readRegistration(answer, DeviceToken, Serial);
    if (ok)
        m_secrets << DeviceToken;
    return ok;
}

bool TVKX_Rest_Connection::PostCpuNo(const QString& JsonString, const QString& tok, QString& RequestMessage) {
    TVKX_DVX_MethodLog log(*this, Operation("PostCpuNo"));
    // JsonString is sent unchanged; the server's answer or failure text goes to RequestMessage.
    return PostDataToApi(Api(QStringLiteral("/cpuboards/")), tok, RequestMessage, JsonString);
}

bool TVKX_Rest_Connection::UpdateCpuNo(const QString& JsonString, const QString& tok,
                                       const QString& CpuNumber, QString& RequestMessage) {
    TVKX_DVX_MethodLog log(*this, Operation("UpdateCpuNo"));
    // ApiSegment encodes the CPU number, so a slash in it cannot add a path level.
    return UpdateDataOnApi(Api(QStringLiteral("/cpuboards/%1/").arg(ApiSegment(CpuNumber))), tok,
                           RequestMessage, JsonString);
}

std::optional<TVKX_DVX_CpuBoardInfo> TVKX_Rest_Connection::GetCpuBoard(const QString& bootloaderToken,
                                                                       const QString& CpuNo) {
    TVKX_DVX_MethodLog log(*this, Operation("GetCpuBoard"));
    // The request is sent with the bootloader token. An array answer raises rather than giving
    // none.
    const std::optional<QJsonObject> o =
        GetDataObjectFromApi(Api(QStringLiteral("/cpuboards/%1/").arg(ApiSegment(CpuNo))), bootloaderToken);
    if (!o)
        return std::nullopt;
    return TVKX_DVX_CpuBoardInfo::FromJson(*o);
}

bool TVKX_Rest_Connection::GetSerial(const QString& url, const QString& tok, int& Serial) {
    TVKX_DVX_MethodLog log(*this, Operation("GetSerial"));
    const std::optional<QJsonObject> o = GetDataObjectFromApi(url, tok);
    // url is used whole. A missing "serialnumber" gives false and leaves Serial unchanged, while a
    // value that is not a whole number raises.
    if (!o || !o->contains(QLatin1String("serialnumber")))
        return false;
    Serial = int(numberOf(jsonText(o->value(QLatin1String("serialnumber")))));
    return true;
}

// ---- files of a device
// --------------------------------------------------------------------------------------

namespace {

QString hardware(int DeviceType, int Serial) {
    // Type 12 and serial 345 give "/hardwares/12/345/"; callers append the rest of the path after
    // the trailing slash.
    return QStringLiteral("/hardwares/%1/%2/").arg(DeviceType).arg(Serial);
}

QString hardware(const QString& DeviceType, const QString& Serial) {
    // Both texts are percent-encoded. The two-argument arg fills %1 and %2 in one pass, so a "%2"
    // inside DeviceType is not replaced again.
    return QStringLiteral("/hardwares/%1/%2/").arg(ApiSegment(DeviceType), ApiSegment(Serial));
}

} // namespace

bool TVKX_Rest_Connection::GetCalibrations(int DeviceType, int Serial, const QString& tok,
                                           const QString& calID, const QString& filePath) {
    TVKX_DVX_MethodLog log(*this, Operation("GetCalibrations"));
    // The address ends in "files/cal/<calID>/", with calID encoded as one segment; GetToFile
    // writes the answer to filePath.
    return GetToFile(
        Api(hardware(DeviceType, Serial) + QStringLiteral("files/cal/%1/").arg(ApiSegment(calID))), tok,
        filePath);
}

bool TVKX_Rest_Connection::GetCalibrations(int DeviceType, int Serial, const QString& tok,
                                           const QString& calID, QIODevice& dataStream) {
    TVKX_DVX_MethodLog log(*this, Operation("GetCalibrations"));
    // Same address as the file overload, but the answer goes into dataStream.
    return GetInto(Api(hardware(DeviceType, Serial) + QStringLiteral("files/cal/%1/").arg(ApiSegment(calID))),
                   tok, dataStream, true);
}

QString TVKX_Rest_Connection::PostCalibrations(int DeviceType, int Serial, const QString& tok,
                                               QIODevice& dataStream) {
    TVKX_DVX_MethodLog log(*this, Operation("PostCalibrations"));
    QString answer;
    // A byte POST counts as success on 200 and 201.
    if (!PostDataToApi(Api(hardware(DeviceType, Serial) + QStringLiteral("files/cal/")), tok, answer,
                       dataStream))
        return {};
    const std::optional<QJsonObject> o = objectOf(answer);
    // The stored file's name comes from the answer. An empty text means the POST failed or the
    // answer was not an object.
    return o ? jsonText(o->value(QLatin1String("filename"))) : QString();
}

void TVKX_Rest_Connection::GetCalibrationList() {
    throw ERestError("Methode noch nicht Implementiert");
}

bool TVKX_Rest_Connection::GetConfig(const QString& tok, int DeviceType, int Serial, const QString& configID,
                                     QIODevice& configStream) {
    TVKX_DVX_MethodLog log(*this, Operation("GetConfig"));
    // The address is joined by concatenation instead of arg, giving "files/config/<configID>/"
    // after the device part.
    return GetInto(
        Api(hardware(DeviceType, Serial) + QStringLiteral("files/config/") + ApiSegment(configID) + u'/'),
        tok, configStream, true);
}

bool TVKX_Rest_Connection::PostConfig(const QString& tok, int DeviceType, int Serial,
                                      QIODevice& configStream) {
    TVKX_DVX_MethodLog log(*this, Operation("PostConfig"));
    // The server's answer overwrites FResponseText.
    return PostDataToApi(Api(hardware(DeviceType, Serial) + QStringLiteral("files/config/")), tok,
                         FResponseText, configStream);
}

void TVKX_Rest_Connection::GetConfigList() {
    throw ERestError("Methode noch nicht Implementiert");
}

QList<TVKX_DVX_Runner> TVKX_Rest_Connection::GetRunner(const QString& deviceTyp, const QString& Serial,
                                                       const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetRunner"));
    QList<TVKX_DVX_Runner> list;
    const std::optional<QJsonArray> answer =
        GetDataArrayFromApi(Api(hardware(deviceTyp, Serial) + QStringLiteral("files/runner/")), tok);
    // A failed request leaves the list empty, the same result as an empty array from the API.
    if (answer)
        for (const QJsonValue& v : *answer)
            list << TVKX_DVX_Runner::CreateFromJSON(compact(v));
    LogMessage(QStringLiteral("List size: %1").arg(list.size()), cslDefault);
    return list;
}

bool TVKX_Rest_Connection::GetRunnerFile(const QString& tok, const QString& runnerFile, int DeviceType,
                                         int Serial, QIODevice& runnerStream) {
    TVKX_DVX_MethodLog log(*this, Operation("GetRunnerFile"));
    return GetInto(
        Api(hardware(DeviceType, Serial) + QStringLiteral("files/runner/%1/").arg(ApiSegment(runnerFile))),
        tok, runnerStream, true);
}

std::optional<TVKX_DVX_RunnerLink> TVKX_Rest_Connection::PostRunner(const QString& deviceTyp,
                                                                    const QString& Serial, const QString& tok,
                                                                    QIODevice& dataStream) {
    TVKX_DVX_MethodLog log(*this, Operation("PostRunner"));
    QString answer;
    if (!PostDataToApi(Api(hardware(deviceTyp, Serial) + QStringLiteral("files/runner/")), tok, answer,
                       dataStream))
        return std::nullopt;
    // The link record is built from the raw answer text.
    return TVKX_DVX_RunnerLink::CreateFromJSON(answer);
}

bool TVKX_Rest_Connection::DeleteRunner(int DeviceType, int Serial, const QString& runnerFile,
                                        const QString& tok) {
    // Builds the runner's address and hands it to the path overload, which holds the method log
    // and sends the DELETE.
    const bool ok = DeleteRunner(
        Api(hardware(DeviceType, Serial) + QStringLiteral("files/runner/%1/").arg(ApiSegment(runnerFile))),
        tok);
    return ok;
}

bool TVKX_Rest_Connection::DeleteRunner(const QString& path, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("DeleteRunner"));
    // A DELETE with an empty body counts as success only on 204. With failuresGiveFalse, a
    // transport failure is logged and gives false instead of raising. The answer goes into
    // FResponseText.
    return Exchange("DELETE", path, tok, {}, Contentype.toUtf8(), FResponseText, {204}, true);
}

std::optional<QList<TVKX_DVX_Meas2Mail>>
TVKX_Rest_Connection::GetMeas(const QString& deviceTyp, const QString& Serial, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetMeas"));
    const std::optional<QJsonArray> answer =
        GetDataArrayFromApi(Api(hardware(deviceTyp, Serial) + QStringLiteral("files/meas/")), tok);
    // Unlike GetRunner, a failed request gives none here, so a failure can be told apart from an
    // empty list.
    if (!answer)
        return std::nullopt;
    QList<TVKX_DVX_Meas2Mail> list;
    for (const QJsonValue& v : *answer)
        list << TVKX_DVX_Meas2Mail::CreateFromJSON(compact(v));
    LogMessage(QStringLiteral("List size: %1").arg(list.size()), cslDefault);
    return list;
}

bool TVKX_Rest_Connection::GetMeas2MailFile(const QString& tok, const QString& meas2MailFile, int DeviceType,
                                            int Serial, QIODevice& meas2MailStream) {
    TVKX_DVX_MethodLog log(*this, Operation("GetMeas2MailFile"));
    return GetInto(
        Api(hardware(DeviceType, Serial) + QStringLiteral("files/meas/%1/").arg(ApiSegment(meas2MailFile))),
        tok, meas2MailStream, true);
}

TVKX_DVX_Meas2MailLink TVKX_Rest_Connection::PostMeas(const QString& deviceTyp, const QString& Serial,
                                                      const QString& tok, QIODevice& dataStream) {
    TVKX_DVX_MethodLog log(*this, Operation("PostMeas"));
    QString answer;
    if (!PostDataToApi(Api(hardware(deviceTyp, Serial) + QStringLiteral("files/meas/")), tok, answer,
                       dataStream)) {
        // The answer is copied into FResponseText before raising, so responseText() shows the
        // server's text after the exception.
        FResponseText = answer;
        throw ERestError("Post mes2mail faild: " + FResponseText.toStdString());
    }
    return TVKX_DVX_Meas2MailLink::CreateFromJSON(answer);
}

// ---- tasks
// --------------------------------------------------------------------------------------------------

QMap<quint32, TVKX_DVX_CalTask>
TVKX_Rest_Connection::GetDeviceTasks(const QString& deviceTyp, const QString& Serial, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetDeviceTasks"));
    // Records tok as the connection's token, visible through token() afterwards.
    FToken = tok;
    QMap<quint32, TVKX_DVX_CalTask> tasks;
    const std::optional<QJsonArray> answer =
        GetDataArrayFromApi(Api(hardware(deviceTyp, Serial) + QStringLiteral("tasks/")), tok);
    if (answer) {
        for (const QJsonValue& v : *answer) {
            TVKX_DVX_CalTask task = TVKX_DVX_CalTask::CreateFromJSON(compact(v));
            // Type and serial come from the address texts, so "12" gives 12. A text that is not an
            // unsigned integer raises, but only when at least one task arrived.
            task.DeviceType = numberOf(deviceTyp);
            task.Serial = numberOf(Serial);
            // A task whose ID is already present replaces the earlier one, unlike TasksByState,
            // which raises on a repeated ID.
            tasks.insert(task.ID, task);
        }
    }
    LogMessage(QStringLiteral("List size: %1").arg(tasks.size()), cslDefault);
    return tasks;
}

int TVKX_Rest_Connection::PostDeviceTask(const QString& deviceTyp, const QString& Serial, const QString& tok,
                                         const QString& JsonString) {
    TVKX_DVX_MethodLog log(*this, Operation("PostDeviceTask"));
    QString answer;
    if (!PostDataToApi(Api(hardware(deviceTyp, Serial) + QStringLiteral("tasks/")), tok, answer, JsonString))
        return 0;
    const std::optional<QJsonObject> o = objectOf(answer);
    return o ? o->value(QLatin1String("id")).toInt() : 0;
}

template <typename Task>
std::optional<QMap<quint32, Task>> TVKX_Rest_Connection::TasksByState(const QString& tok,
                                                                      EnumTaskState state) {
    // notAssigned asks for all tasks with no filter; any other state adds "?state=" followed by
    // TaskStateName of that state.
    const QString path = state == EnumTaskState::notAssigned
                             ? QStringLiteral("/tasks/")
                             : QStringLiteral("/tasks/?state=%1").arg(TaskStateName(state));
    const std::optional<QJsonArray> answer = GetDataArrayFromApi(Api(path), tok);
    if (!answer)
        return std::nullopt;
    QMap<quint32, Task> tasks;
    for (const QJsonValue& v : *answer) {
        Task task = Task::CreateFromJSON(compact(v));
        // A repeated ID ends the whole call with ERestError, so no partial map is returned.
        if (tasks.contains(task.ID))
            throw ERestError("Duplicates not allowed");
        tasks.insert(task.ID, task);
    }
    // QMap keeps the tasks ordered by ID, not in the API's order.
    LogMessage(QStringLiteral("List size: %1").arg(tasks.size()), cslDefault);
    return tasks;
}

std::optional<QMap<quint32, TVKX_DVX_CalTask>> TVKX_Rest_Connection::GetTasks(const QString& tok,
                                                                              EnumTaskState state) {
    TVKX_DVX_MethodLog log(*this, Operation("GetTasks"));
    // TVKX_DVX_CalTask and TVKX_DVX_Meas2MailTask share one request path; only the record type
    // that parses each element differs.
    return TasksByState<TVKX_DVX_CalTask>(tok, state);
}

std::optional<QMap<quint32, TVKX_DVX_Meas2MailTask>>
TVKX_Rest_Connection::GetMeas2MailTasks(const QString& tok, EnumTaskState state) {
    TVKX_DVX_MethodLog log(*this, Operation("GetMeas2MailTasks"));
    return TasksByState<TVKX_DVX_Meas2MailTask>(tok, state);
}

bool TVKX_Rest_Connection::UpdateTask(const QString& tok, const TVKX_DVX_CalTask& task) {
    TVKX_DVX_MethodLog log(*this, Operation("UpdateTask"));
    // The task's ID names the address and only its GetStateJSON text is sent. The answer goes to
    // FResponseText, and a PUT succeeds only on 201.
    return UpdateDataOnApi(Api(QStringLiteral("/tasks/%1/").arg(task.ID)), tok, FResponseText,
                           task.GetStateJSON());
}

bool TVKX_Rest_Connection::UpdateTask(const QString& tok, const TVKX_DVX_Meas2MailTask& task) {
    TVKX_DVX_MethodLog log(*this, Operation("UpdateTask"));
    return UpdateDataOnApi(Api(QStringLiteral("/tasks/%1/").arg(task.ID)), tok, FResponseText,
                           task.GetStateJSON());
}

// ---- generic
// ------------------------------------------------------------------------------------------------

bool TVKX_Rest_Connection::GetStreamFromApi(const QString& url, const QString& tok, QIODevice& dataStream) {
    TVKX_DVX_MethodLog log(*this, Operation("GetStreamFromApi"));
    // rewind true is passed, as in every GetInto call of this file.
    return GetInto(url, tok, dataStream, true);
}

bool TVKX_Rest_Connection::GetFileFromApi(const QString& pathPC, const QString& res, const QString& tok) {
    TVKX_DVX_MethodLog log(*this, Operation("GetFileFromApi"));
    FToken = tok;
    // res is appended to the base address as it stands, without ApiSegment, so it must bring its
    // own leading slash, as the paths given to Api here do. tok also becomes the connection's
    // token.
    return GetToFile(FBaseUrl + res, tok, pathPC);
}
