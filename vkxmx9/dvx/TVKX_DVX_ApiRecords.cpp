/*
 * Converts the web API's records to and from JSON text. Task records go both ways, through
 * CreateFromJSON and the three Get...JSON writers. Reader and writer share the enumeration name
 * tables, the member names and the UTC date helpers. The other records are only read: runner and
 * link records from JSON text, and the flash, version and CPU board records from an already parsed
 * object, with their dates turned to local time. Malformed text and unknown enumeration names
 * throw EApiJsonError; missing members read as empty, zero or invalid dates.
 */
#include "TVKX_DVX_ApiRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace {

// Each name's position is the value of the matching enumerator. enumFromName casts the index to
// the enum and the name functions index by the enum, so the order must follow EnumTaskType and
// EnumTaskState.
constexpr std::array TaskTypeNames = {"calibration", "meas2mail"};
constexpr std::array TaskStateNames = {"queued", "working", "success", "failure", "notAssigned"};

// A missing or null member keeps the fallback. Any other value is compared as text and case
// counts, so "Queued" throws. A number also throws, because toString gives an empty string, which
// is no name.
template <typename Enum, std::size_t N>
Enum enumFromName(const std::array<const char*, N>& names, const QJsonValue& value, Enum fallback) {
    if (value.isUndefined() || value.isNull())
        return fallback;
    const QString text = value.toString();
    for (std::size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i]))
            return Enum(i);
    throw EApiJsonError("Unknown enumeration value: " + text.toStdString());
}

// Valid JSON that is an array or a scalar also throws; the message then carries the parser's text
// for no error.
QJsonObject parseObject(const QString& strJSON) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(strJSON.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EApiJsonError("Not a JSON object: " + error.errorString().toStdString());
    return doc.object();
}

QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Dates of whole records travel as ISO 8601 in UTC.
QJsonValue utcDate(const QDateTime& t) {
    // An invalid date becomes a null value, which putPresent leaves out of the object.
    return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

// A missing or unparsable member gives an invalid QDateTime rather than an error.
QDateTime readUtcDate(const QJsonValue& v) {
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : QDateTime();
}

// JSON numbers are doubles. Values outside 0..4294967295 and non-numbers read as 0, and fractions
// are cut toward zero: 12.9 gives 12 and -1 gives 0.
std::uint32_t readUInt(const QJsonValue& v) {
    const double d = v.toDouble();
    return d >= 0 && d <= 4294967295.0 ? std::uint32_t(d) : 0;
}

// Output is absent unless the member is an object; an empty object still yields an output with
// empty strings.
std::optional<TVKX_DVX_TaskOutput> readOutput(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return TVKX_DVX_TaskOutput{o.value("msg").toString(), o.value("resource").toString()};
}

QJsonValue writeOutput(const std::optional<TVKX_DVX_TaskOutput>& output) {
    if (!output)
        return QJsonValue();
    return QJsonObject{{"msg", output->Msg}, {"resource", output->Resource}};
}

QJsonValue writeStatus(const std::optional<TVKX_DVX_TaskStatus>& status) {
    if (!status)
        return QJsonValue();
    return QJsonObject{{"msg", status->Msg}};
}

// A missing input leaves both strings empty, since toObject of a non-object is an empty object.
void readInput(const QJsonValue& v, TVKX_DVX_CalTaskInput& input) {
    const QJsonObject o = v.toObject();
    input.Resource = o.value("resource").toString();
    input.Msg = o.value("msg").toString();
}

// The stored list keeps the array as given, empty included, and non-string entries become empty
// strings. Only Mails() turns an empty list into one empty address.
void readInput(const QJsonValue& v, TVKX_DVX_Meas2MaiTaskInput& input) {
    const QJsonObject o = v.toObject();
    input.Resource = o.value("resource").toString();
    input.Msg = o.value("msg").toString();
    QStringList mails;
    for (const QJsonValue& m : o.value("mails").toArray())
        mails << m.toString();
    input.SetMails(mails);
}

QJsonObject writeInput(const TVKX_DVX_CalTaskInput& input) {
    return QJsonObject{{"resource", input.Resource}, {"msg", input.Msg}};
}

QJsonObject writeInput(const TVKX_DVX_Meas2MaiTaskInput& input) {
    // Writes StoredMails rather than Mails, so an empty list stays an empty array instead of
    // becoming [""].
    return QJsonObject{{"resource", input.Resource},
                       {"msg", input.Msg},
                       {"mails", QJsonArray::fromStringList(input.StoredMails())}};
}

// Adds a member only when it has a value, as the reader creates output and status only when present.
void putPresent(QJsonObject& o, const char* key, const QJsonValue& v) {
    if (!v.isNull() && !v.isUndefined())
        o.insert(QLatin1String(key), v);
}

} // namespace

// The enum value is used directly as the index into the name table.
QString TaskTypeName(EnumTaskType type) {
    return QLatin1String(TaskTypeNames[std::size_t(type)]);
}

QString TaskStateName(EnumTaskState state) {
    return QLatin1String(TaskStateNames[std::size_t(state)]);
}

// Used by the records filled key by key; unlike readUtcDate, the result is in local time.
QDateTime IsoToLocal(const QString& text) {
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

// Every member is read leniently except type and state, whose unknown names throw. A missing type
// or state keeps calibration or queued from the member defaults.
template <typename InputT>
TVKX_DVX_TaskOf<InputT> TVKX_DVX_TaskOf<InputT>::CreateFromJSON(const QString& strJSON) {
    const QJsonObject o = parseObject(strJSON);
    TVKX_DVX_TaskOf task;
    task.ID = readUInt(o.value("id"));
    task.Created = readUtcDate(o.value("created"));
    task.Updated = readUtcDate(o.value("updated"));
    task.TaskType = enumFromName(TaskTypeNames, o.value("type"), task.TaskType);
    task.State = enumFromName(TaskStateNames, o.value("state"), task.State);
    // Status is set only from an object, and only its msg key is read.
    if (o.value("status").isObject())
        task.Status = TVKX_DVX_TaskStatus{o.value("status").toObject().value("msg").toString()};
    task.DeviceType = readUInt(o.value("device"));
    task.Serial = readUInt(o.value("serialnumber"));
    task.Output = readOutput(o.value("output"));
    readInput(o.value("input"), task.Input);
    return task;
}

// ID, type, state, device, serial and input are always written; dates, status and output only when
// present, so the text carries no nulls.
template <typename InputT> QString TVKX_DVX_TaskOf<InputT>::GetJSON() const {
    QJsonObject o{{"id", qint64(ID)},
                  {"type", TaskTypeName(TaskType)},
                  {"state", TaskStateName(State)},
                  {"device", qint64(DeviceType)},
                  {"serialnumber", qint64(Serial)},
                  {"input", writeInput(Input)}};
    putPresent(o, "created", utcDate(Created));
    putPresent(o, "updated", utcDate(Updated));
    putPresent(o, "status", writeStatus(Status));
    putPresent(o, "output", writeOutput(Output));
    return compact(o);
}

// Only id and state are always present; output and status are added only when set.
template <typename InputT> QString TVKX_DVX_TaskOf<InputT>::GetStateJSON() const {
    QJsonObject o{{"id", qint64(ID)}, {"state", TaskStateName(State)}};
    putPresent(o, "output", writeOutput(Output));
    putPresent(o, "status", writeStatus(Status));
    return compact(o);
}

template <typename InputT> QString TVKX_DVX_TaskOf<InputT>::GetTypeAndInputJSON() const {
    return compact(QJsonObject{{"type", TaskTypeName(TaskType)}, {"input", writeInput(Input)}});
}

// The member templates are defined in this file, so these two input types are the ones other files
// can use.
template struct TVKX_DVX_TaskOf<TVKX_DVX_CalTaskInput>;
template struct TVKX_DVX_TaskOf<TVKX_DVX_Meas2MaiTaskInput>;

// Size reads as 0 when it is missing or not a number; a bad date gives an invalid QDateTime.
TVKX_DVX_Runner TVKX_DVX_Runner::CreateFromJSON(const QString& strJSON) {
    const QJsonObject o = parseObject(strJSON);
    return {o.value("file").toString(), o.value("name").toString(), readUtcDate(o.value("created")),
            o.value("size").toInt()};
}

TVKX_DVX_RunnerLink TVKX_DVX_RunnerLink::CreateFromJSON(const QString& strJSON) {
    const QJsonObject o = parseObject(strJSON);
    return {o.value("msg").toString(), o.value("type").toString(), o.value("filename").toString()};
}

TVKX_DVX_Meas2MailLink TVKX_DVX_Meas2MailLink::CreateFromJSON(const QString& strJSON) {
    const QJsonObject o = parseObject(strJSON);
    return {o.value("message").toString(), o.value("filename").toString()};
}

TVKX_DVX_Flash_Bootloader TVKX_DVX_Flash_Bootloader::FromJson(const QJsonObject& o) {
    TVKX_DVX_Flash_Bootloader b;
    // toVariant().toString() accepts type, version and CPU type as a number or a string, so 3
    // becomes "3"; plain toString would give an empty string for a number.
    b.BootloaderType = o.value("type").toVariant().toString();
    b.Version = o.value("version").toVariant().toString();
    b.Description = o.value("description").toString();
    b.Created = IsoToLocal(o.value("created").toString());
    b.FileUri = o.value("file").toString();
    b.CpuType = o.value("cpu_type").toVariant().toString();
    b.BootloaderLink = o.value("link").toString();
    return b;
}

TVKX_DVX_Flash_Device TVKX_DVX_Flash_Device::FromJson(const QJsonObject& o) {
    TVKX_DVX_Flash_Device d;
    d.Name = o.value("name").toString();
    // toInt gives 0 for a missing member or a non-integer number.
    d.DeviceType = o.value("number").toInt();
    d.Description = o.value("description").toString();
    d.Bootloader_Type = o.value("bootloader_type").toString();
    d.Device_Link = o.value("link").toString();
    return d;
}

TVKX_DVX_SoftwareVersion TVKX_DVX_SoftwareVersion::FromJson(const QJsonObject& o) {
    TVKX_DVX_SoftwareVersion v;
    v.Number = o.value("number").toInt();
    v.State = o.value("state").toString();
    v.Firmware = o.value("firmware").toVariant().toString();
    v.DateTesting = IsoToLocal(o.value("date_testing").toString());
    v.DateProduktion = IsoToLocal(o.value("date_produktion").toString());
    v.DateRejected = IsoToLocal(o.value("date_rejected").toString());
    v.DateFirmware = IsoToLocal(o.value("date_firmware").toString());
    v.Link = o.value("link").toString();
    return v;
}

TVKX_DVX_Firmware TVKX_DVX_Firmware::FromJson(const QJsonObject& o) {
    return {IsoToLocal(o.value("created").toString()), o.value("version").toVariant().toString()};
}

// Bootloader and hardware values come from nested objects. A missing object reads as empty, which
// leaves strings empty and numbers 0; BootloaderUrl stays untouched.
TVKX_DVX_CpuBoardInfo TVKX_DVX_CpuBoardInfo::FromJson(const QJsonObject& o) {
    TVKX_DVX_CpuBoardInfo c;
    c.CpuNo = o.value("cpunumber").toVariant().toString();
    const QJsonObject bootloader = o.value("bootloader").toObject();
    c.BootloaderType = bootloader.value("type").toVariant().toString();
    c.BootloaderVersion = bootloader.value("version").toVariant().toString();
    c.Created = IsoToLocal(o.value("created").toString());
    const QJsonObject hardware = o.value("hardware").toObject();
    c.DeviceType = hardware.value("device").toInt();
    c.Serial = hardware.value("serialnumber").toInt();
    return c;
}
