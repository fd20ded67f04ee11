#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>

// The records the web API exchanges. Records converted as whole objects write their fields under the field
// name with a lower-case first letter, enumerations by the names of their values and dates as ISO 8601 text
// in UTC; records filled key by key take what the answer has and convert its dates to local time.

// A JSON text that is not the record it should be, or an enumeration value with an unknown name.
class EApiJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class EnumTaskType { calibration, meas2mail };
enum class EnumTaskState { queued, working, success, failure, notAssigned };

QString TaskTypeName(EnumTaskType type);
QString TaskStateName(EnumTaskState state);

// ISO 8601 text of an answer as local time; an invalid date time when the text is not one.
QDateTime IsoToLocal(const QString& text);

struct TVKX_DVX_TaskStatus {
    QString Msg;
};

struct TVKX_DVX_TaskOutput {
    QString Msg;
    QString Resource;
};
using TVKX_DVX_CalTaskOutput = TVKX_DVX_TaskOutput;
using TVKX_DVX_Meas2MailTaskOutput = TVKX_DVX_TaskOutput;

struct TVKX_DVX_CalTaskInput {
    QString Resource;
    QString Msg;
};

struct TVKX_DVX_Meas2MaiTaskInput {
    QString Resource;
    QString Msg;
    // An empty list reads as one empty address.
    QStringList Mails() const { return m_mails.isEmpty() ? QStringList{QString()} : m_mails; }
    void SetMails(const QStringList& mails) { m_mails = mails; }
    const QStringList& StoredMails() const { return m_mails; }

private:
    QStringList m_mails;
};

// A task of the web API with its input; output and status are there when the server gave them.
template <typename InputT> struct TVKX_DVX_TaskOf {
    std::uint32_t ID = 0;
    QDateTime Created;
    QDateTime Updated;
    EnumTaskType TaskType = EnumTaskType::calibration;
    EnumTaskState State = EnumTaskState::queued;
    std::optional<TVKX_DVX_TaskStatus> Status;
    std::uint32_t DeviceType = 0;
    std::uint32_t Serial = 0;
    std::optional<TVKX_DVX_TaskOutput> Output;
    InputT Input;

    static TVKX_DVX_TaskOf CreateFromJSON(const QString& strJSON);
    // The whole task.
    QString GetJSON() const;
    // Id, state, output and status: what the program reports back.
    QString GetStateJSON() const;
    // Type and input: what a new task is posted with.
    QString GetTypeAndInputJSON() const;
};
using TVKX_DVX_CalTask = TVKX_DVX_TaskOf<TVKX_DVX_CalTaskInput>;
using TVKX_DVX_Meas2MailTask = TVKX_DVX_TaskOf<TVKX_DVX_Meas2MaiTaskInput>;

// A runner file of a device, and the answer to an upload of one.
struct TVKX_DVX_Runner {
    QString RunnerFile;
    QString Name;
    QDateTime Created;
    std::int32_t Size = 0;
    static TVKX_DVX_Runner CreateFromJSON(const QString& strJSON);
};

struct TVKX_DVX_RunnerLink {
    QString Msg;
    QString FileType;
    QString FileName;
    static TVKX_DVX_RunnerLink CreateFromJSON(const QString& strJSON);
};

// A measurement file for mailing has the fields of a runner file.
using TVKX_DVX_Meas2Mail = TVKX_DVX_Runner;

// The answer to an upload of a measurement file for mailing.
struct TVKX_DVX_Meas2MailLink {
    QString Msg;
    QString FileName;
    static TVKX_DVX_Meas2MailLink CreateFromJSON(const QString& strJSON);
};

// Records filled key by key.
struct TVKX_DVX_Flash_Bootloader {
    QString BootloaderType;
    QString Version;
    QString Description;
    QDateTime Created;
    QString FileUri;
    QString CpuType;
    QString BootloaderLink;
    static TVKX_DVX_Flash_Bootloader FromJson(const QJsonObject& o);
};

struct TVKX_DVX_Device {
    QString Name;
    int DeviceType = 0;
};

struct TVKX_DVX_Flash_Device : TVKX_DVX_Device {
    QString Description;
    QString Bootloader_Type; // address of the device type's bootloader list
    QString Device_Link;
    QList<TVKX_DVX_Flash_Bootloader> BootloaderList;
    bool IsApiDevice = true;
    static TVKX_DVX_Flash_Device FromJson(const QJsonObject& o);
};

struct TVKX_DVX_SoftwareVersion {
    int Number = 0;
    QString State;
    QString Firmware;
    QDateTime DateTesting;
    QDateTime DateProduktion;
    QDateTime DateRejected;
    QDateTime DateFirmware;
    QString Link;
    static TVKX_DVX_SoftwareVersion FromJson(const QJsonObject& o);
};

struct TVKX_DVX_Firmware {
    QDateTime Created;
    QString Version;
    static TVKX_DVX_Firmware FromJson(const QJsonObject& o);
};

struct TVKX_DVX_CpuBoardInfo {
    QString CpuNo;
    QString BootloaderType;
    QString BootloaderVersion;
    QDateTime Created;
    int DeviceType = 0;
    int Serial = 0;
    QString BootloaderUrl; // not filled from the answer
    static TVKX_DVX_CpuBoardInfo FromJson(const QJsonObject& o);
};

// The parametrisation file: where it is fetched from and where it is kept.
struct TVKX_DVX_ParamFile {
    QString FileUri;
    QString LocalPath;
};
