#pragma once

// The program's connection to one DVX device over the device library's C interface: opening over a link
// adapter's infrared or Bluetooth channel or over a serial port, the device's identity and clock on connect,
// the device files (read, write, delete, list, properties; files below "/sdcard/" travel wrapped as one
// MessagePack bin value), transfers on worker threads with byte-count progress, firmware upload, formatting,
// the typed device values and the measurement directory.
//
// Threads: the library calls back on its own threads, transfers run on worker threads; both only post to the
// thread this object lives on (the user-interface thread), where every signal is emitted. Nothing here waits
// for that thread, so it may wait for a transfer without deadlock. The synchronous operations may be called
// from any thread; the commands of one connection run one at a time, and closing waits until the command
// under way has ended, so no command ever reaches a closed handle.

#include "TVKX_DVX_MeasInfo.h"

#include <libDVX.h>

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// The kind of a diagnostic line.
enum TCodeSiteTypes {
    cslError = 0,
    cslDefault = 1,
    cslEnterMethod = 2,
    cslExitMethod = 3,
    cslNote = 4,
    cslWarning = 5
};

// Base of the DVX service classes: diagnostic lines, written only while LogEnabled is set.
class TVKX_DVX_Base : public QObject {
    Q_OBJECT
public:
    explicit TVKX_DVX_Base(QObject* parent = nullptr) : QObject(parent) {}
    bool LogEnabled = false;
    static void LogCdMessage(const QString& msg, TCodeSiteTypes msgType);
    void LogMessage(const QString& msg, TCodeSiteTypes msgType) const;
};

// Logs the entry of an operation at construction and its exit at destruction.
class TVKX_DVX_MethodLog {
public:
    TVKX_DVX_MethodLog(const TVKX_DVX_Base& owner, QString name) : m_owner(owner), m_name(std::move(name)) {
        m_owner.LogMessage(m_name, cslEnterMethod);
    }
    ~TVKX_DVX_MethodLog() { m_owner.LogMessage(m_name, cslExitMethod); }
    TVKX_DVX_MethodLog(const TVKX_DVX_MethodLog&) = delete;
    TVKX_DVX_MethodLog& operator=(const TVKX_DVX_MethodLog&) = delete;

private:
    const TVKX_DVX_Base& m_owner;
    QString m_name;
};

// Milliseconds to whole seconds, to the nearest one; exactly halfway goes to the even one.
template <typename T> T MillisecondsToSeconds(T ms) {
    T seconds = ms / 1000;
    const T rest = ms % 1000;
    if (rest > 500 || (rest == 500 && seconds % 2 != 0)) {
        ++seconds;
    }
    return seconds;
}

// The library's interface version is not the one this program was built for.
class EInvalideLibHeader : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The channel of a connection; the order differs from the library's dvx_link_type_t.
enum TDVXConnectionType { LINK_TYPE_BT = 0, LINK_TYPE_IR = 1, LINK_TYPE_MOD = 2 };

// The battery state of "/battery"; a missing key leaves 0 or an empty text.
struct TVKX_DVX_Battery {
    std::int32_t Current = 0;
    std::uint32_t Soc = 0;
    std::uint32_t Voltage = 0;
    std::uint16_t Bq27741Flags = 0;
    std::uint32_t RemCap = 0;
    std::uint16_t Bq27741Status = 0;
    std::uint32_t FullCap = 0;
    QString ChgState;
};

// One Bluetooth device an inquiry found.
struct TVKX_DVX_BT_Device {
    std::uint32_t device = 0; // device type
    std::uint32_t serialnumber = 0;
    std::int32_t rssi = 0; // signal strength
    QByteArray Mac;        // Bluetooth address
};

// One device a scan of the Modbus bus found.
struct TVKX_DVX_MOD_Device {
    std::uint32_t device = 0; // device type
    std::uint32_t serialnumber = 0;
    std::uint8_t address = 0; // bus address
    std::uint64_t cpunumber = 0;
};

class TVKX_DVX_COM : public TVKX_DVX_Base {
    Q_OBJECT
public:
    static constexpr int RequiredLibVersion = 16;
    // Device modes the program writes.
    static constexpr int DEV_MODE_RESET = 2;
    static constexpr int DEV_MODE_SERVICE = 4;
    static constexpr int DEV_MODE_DATAMODE = 6;
    static constexpr int DEV_MODE_SERVICE_RESET = 8;

    // Throws EInvalideLibHeader when the library's interface version is not RequiredLibVersion.
    explicit TVKX_DVX_COM(QObject* parent = nullptr);
    // Waits for running transfers, then closes the connection.
    ~TVKX_DVX_COM() override;
    TVKX_DVX_COM(const TVKX_DVX_COM&) = delete;
    TVKX_DVX_COM& operator=(const TVKX_DVX_COM&) = delete;

    // Throws EInvalideLibHeader for any version other than RequiredLibVersion.
    static void CheckLibVersion(int version);

    // ---- opening and closing ----
    // Over the link adapter's channel of ConnectionType; throws std::runtime_error when no handle comes back.
    void OpenCom();
    // Over the link adapter's Modbus bus to the device at this address (after the bus was scanned); sets
    // ConnectionType to LINK_TYPE_MOD. Throws std::runtime_error when no handle comes back.
    void OpenComMod(std::uint8_t address);
    std::uint8_t modAddress() const { return m_modAddress; }
    // Over a serial port (a device path); a failed open leaves the connection closed (GetComState tells).
    void OpenComWithSerialPort(const QByteArray& port);
    // Closes an open connection: OnDisconnect, then the finish buzzer, when a receiver is connected.
    void CloseCom();
    bool GetComState() const;
    // Register or remove this object's callback record once more on the open connection.
    void AddCallBacks();
    void RemoveCallBacks();
    // Re-initialises a Modbus connection; false for other connections and when closed.
    bool ReinitMOD();
    // Puts the device into mode 2 (reset) or 8 (service reset), reopens the connection (over Bluetooth after
    // reconnecting the module; over Modbus the device is re-initialised once it went away) and waits up to
    // ResetWait for the device to connect again; OnConnect and OnDisconnect stay silent meanwhile. Throws for
    // any other mode and when the Bluetooth module cannot be dropped or reconnected or the Modbus connection
    // not re-initialised. The wait does not need this object's thread, so it may be called there.
    bool Reset(int mode);
    // The Modbus reset after formatting: the device is reset, the link adapter closed and reopened (reported
    // through OnLinkHandleChanged), the bus scanned for one device and the connection reopened to it.
    bool ResetModAfterMkfs(int mode);
    std::chrono::milliseconds ResetWait{10000};

    void SetConnectionType(TDVXConnectionType type);
    TDVXConnectionType ConnectionType() const { return m_connectionType; }
    // Stores a link adapter handle; null is ignored.
    void SetLinkHandle(dvx_link_handle_t* link);
    // Forgets the link adapter handle when it is this one (the adapter was closed).
    void ReleaseLinkHandle(dvx_link_handle_t* link);
    dvx_link_handle_t* LinkHandle() const { return m_link; }
    void SetLinkCpuNo(std::uint64_t cpu) { m_linkCpuNo = cpu; }
    std::uint64_t linkCpuNo() const { return m_linkCpuNo; }
    void SetMac(const QByteArray& mac) { m_mac = mac; }
    bool SilentMode = false;
    void BuzzerOnOff(dvx_link_buzzer_mode_t state);
    void LEDOnOff(dvx_link_led_mode_t ir, dvx_link_led_mode_t bt);
    // The connect and finish buzzer of the adapter, unless SilentMode.
    void LinkBuzzerConnect();
    void LinkBuzzerDisconnect();
    // Emits OnBtIrTimeOUT on this object's thread; may be called from any thread.
    void PostBtIrTimeOut(const QString& text);
    // Bluetooth inquiry over this connection's adapter (up to 20 s), in the library's order.
    std::vector<TVKX_DVX_BT_Device> DiscoverBtDevices();
    // Sets up the adapter's Modbus bus and scans it for at most `count` devices (once per adapter handle).
    std::vector<TVKX_DVX_MOD_Device> DiscoverMODDevices(int count);
    // The same on any adapter handle.
    static std::vector<TVKX_DVX_MOD_Device> DiscoverModbus(dvx_link_handle_t* link, int count);
    void SetLogLevel(const QByteArray& level);
    void SetLogFile(const QByteArray& file);

    // ---- identity (of the last connect; zero when the identity query failed) ----
    std::uint32_t DeviceType() const;
    std::uint32_t Serial() const;
    std::uint32_t Version() const;
    std::uint64_t CPU_Number() const;
    // Device type with at least three digits, "/", serial number with at least five (100/00042).
    QString GetDVXSeriealNo() const;
    bool ConnectedWithDevice() const { return m_connected.load(); }
    std::uint32_t DLLVersion() const { return m_dllVersion; }

    // ---- device files ----
    // The device file, unwrapped below "/sdcard/" and "/display", appended to `result`. False for an empty
    // or failed answer, and for a wrapped file whose answer is not one bin or text value.
    bool read_file_to_stream(const QByteArray& filename, QByteArray& result);
    // The bytes as they stand; false for an empty stream or a failed write.
    bool write_stream_to_DVX(const QByteArray& stream, const QByteArray& filenameDVX);
    bool delete_file_from_DVX(const QByteArray& filenameDVX);
    // Names of a device folder; false when the listing failed.
    bool ls(const QByteArray& path, QStringList& list);
    bool FileInfo(const QByteArray& path, dvx_com_fs_t& info);
    // The file read as one MessagePack value, re-encoded; false (stream empty) on failure.
    bool GetFileAsStream(const QByteArray& filename, QByteArray& stream);
    bool CheckSDCard();
    // Replaces the bytes by one MessagePack bin value holding them.
    static void TransStreamToMSG(QByteArray& stream);

    bool GetDeviceConf(QByteArray& stream);
    bool GetOptions(QByteArray& stream);
    bool GetMDEConf(QByteArray& stream);
    // These wrap the caller's stream in place and write it.
    bool SaveDeviceConf(QByteArray& stream);
    bool SaveFactoryCal(QByteArray& stream);
    bool SaveMDECFG(QByteArray& stream);
    bool SaveTranslation(QByteArray& stream, const QByteArray& langKey);

    // Formats the device storage and polls "/mkfs" every 2 s until it reads false. False when a poll fails,
    // the device disconnects or MkfsTimeLimit passes.
    bool Mkfs();
    std::chrono::milliseconds MkfsTimeLimit{std::chrono::minutes(10)};

    // Synchronous firmware upload: the wrapped image to "/sdcard/UPDATE.BIN", then an empty marker.
    bool FirmwareUpdate(QByteArray& image);

    // ---- asynchronous transfers: each returns at once; the end arrives as a signal ----
    void GetStreamFromFile(const QByteArray& filename);                                        // OnDataReaded
    void save_file_to_DVX(const QString& source, const QByteArray& dest, bool transformToMsg); // OnDataPosted
    void save_Stream_To_DVX(const QByteArray& stream, const QByteArray& dest);                 // OnDataPosted
    void UpdateFirmware(const QByteArray& image); // OnUpdateReady
    void UpdateFirmware(const QString& filename); // OnUpdateReady
    // True while a transfer runs.
    bool ByteCountActiv() const { return m_transfers.load() > 0; }

    // ---- device values ----
    bool GetDVXTime(QDateTime& time);
    bool SetDVXTime(const QDateTime& time);
    bool GetDevMode(int& mode);
    bool SetDevMode(int mode);
    bool SetDVXSerialNo(std::uint32_t serial);
    bool GetMac(QByteArray& mac);
    bool GetDeviceToken(QByteArray& token);
    bool SetDeviceToken(const QByteArray& token);
    std::unique_ptr<TVKX_DVX_Battery> GetBatteryInfo();
    // The battery values as one MessagePack value, packed anew; empty when the read fails, none on an error.
    std::optional<QByteArray> GetBatteryInfoStream();
    bool GetDVXAd(QMap<double, double>& values);
    bool GetDVXAd(QStringList& channels);
    bool GetDVXAd(QMap<double, double>& values, QStringList& channels);
    bool GetDVXMeas(QMap<double, double>& values);
    bool GetDVXState(QStringList& states);
    bool SetDVXState(const QStringList& states);
    bool SetDVXCalSet(std::uint32_t channelId, double offset, double gain, const std::vector<double>& cx,
                      const std::vector<double>& px);
    // The measurement directory in the device's order; throws for entries that are not [name, size] or names
    // that are no date or time.
    std::vector<TVKX_DVX_MeasInfo> GetMeasDir();
    // Removes the measurement folders the directory lists without files; only names of eight digits.
    bool DeleteEmptyDirectories();

signals:
    void OnConnect(TVKX_DVX_COM* sender, quint64 cpu);
    void OnDisconnect(TVKX_DVX_COM* sender);
    void OnError(TVKX_DVX_COM* sender, int code);
    void OnDataReaded(TVKX_DVX_COM* sender, bool success, const QByteArray& stream);
    void OnDataPosted(TVKX_DVX_COM* sender, bool success);
    void OnUpdateReady(TVKX_DVX_COM* sender, bool success);
    // Bytes sent and received in the exchange under way, about every 200 ms while a transfer runs.
    void OnByteCountSync(TVKX_DVX_COM* sender, qint64 sending, qint64 receiving);
    // The Bluetooth connect through infrared got no infrared answer in time.
    void OnBtIrTimeOUT(QObject* sender, const QString& text);
    // This object closed and reopened the link adapter; the new handle replaces the old one everywhere.
    void OnLinkHandleChanged(TVKX_DVX_COM* sender, dvx_link_handle_t* link);
    // An exception that a library callback caught, for the user.
    void OnException(TVKX_DVX_COM* sender, const QString& className, const QString& message);

private slots:
    void RunPosted();

private:
    struct Identity {
        std::uint32_t device = 0, version = 0, serial = 0;
        std::uint64_t cpu = 0;
    };

    static void ComConnectCallback(void* context, std::uint64_t cpu);
    static void ComDisconnectCallback(void* context);
    static void ComErrorCallback(void* context, dvx_com_error_type_t code);
    void CallBack_Connect(std::uint64_t cpu);
    void CallBack_Disconnect();
    void CallBack_Error(int code);
    void GetDeviceInfo();
    // Waits up to ResetWait for the reconnect of a reset (or the disconnect before it).
    bool WaitForReset(bool connect);
    struct ResetScope;
    // Closes the connection without a disconnect report or buzzer.
    void DropHandleQuietly();
    dvx_com_callback_t MakeCallback();
    // Closes, then opens with `open` over the adapter; throws when there is no adapter or no handle.
    void OpenOverLink(const std::function<dvx_com_handle_t*(dvx_link_handle_t*)>& open);
    void Post(std::function<void()> work);

    // Runs `command` with the open handle, one command of this connection at a time; false when closed.
    template <typename F> bool WithHandle(F&& command);
    // The raw answer of a read; false when the library gave none.
    bool read_raw(const QByteArray& filename, QByteArray& raw);
    bool write_raw(const QByteArray& filename, const QByteArray& bytes);
    bool read_file_to_MsgPack(const QByteArray& filename, QByteArray& raw);
    // Runs `body`; an exception inside is logged and gives `failed`.
    template <typename R, typename F> R Guarded(R failed, F&& body);
    // Hands the first MessagePack value of a device file to `use` and gives its result; `none` when the file
    // gave no value.
    template <typename R, typename F> R WithValue(const QByteArray& path, R none, F&& use);
    // The sensor map "/sense/<name>": numeric values by channel (NaN left out) and the channels, sorted.
    bool ReadSensorMap(const QByteArray& name, QMap<double, double>* values, QStringList* channels);
    // Starts `work` on a worker thread with byte counting; `done` then runs on this object's thread.
    void StartTransfer(std::function<bool(QByteArray&)> work,
                       std::function<void(bool, const QByteArray&)> done);
    void ReapTransfers();
    bool SendFile(const QString& source, const QByteArray& dest, bool transformToMsg);
    void FirmwarePosted(bool success);

    mutable std::shared_mutex m_handleLock; // shared: a call on the handle; exclusive: opening and closing
    std::mutex m_commandLock;               // one command of this connection at a time
    dvx_com_handle_t* m_handle = nullptr;
    std::atomic<dvx_link_handle_t*> m_link{nullptr};
    std::uint64_t m_linkCpuNo = 0;
    std::uint8_t m_modAddress = 0;
    dvx_link_type_t m_interfaceType = DVX_LINK_TYPE_IR;
    TDVXConnectionType m_connectionType = LINK_TYPE_IR;
    QByteArray m_mac;
    std::uint32_t m_dllVersion = 0;
    mutable std::mutex m_identityLock;
    Identity m_identity;
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_transfers{0};
    std::atomic<int> m_generation{
        0}; // changes with every open and close; late reports of another are dropped
    std::atomic<bool> m_serial{false};
    QByteArray m_port; // serial port of the last serial open
    // Work posted from other threads, run on this object's thread: handed over under a plain mutex and woken
    // through an event descriptor, so no event object of the framework is made on one thread and freed on
    // another (which thread checkers cannot follow into an uninstrumented framework).
    std::mutex m_postLock;
    std::vector<std::function<void()>> m_posted;
    int m_wakeFd = -1;
    QSocketNotifier* m_wake = nullptr;
    // A reset under way: connects are counted here instead of being signalled.
    std::mutex m_resetLock;
    std::condition_variable m_resetWake;
    bool m_resetting = false;
    bool m_resetConnected = false;
    bool m_resetDisconnected = false;

    struct Transfer {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::mutex m_transferListLock;
    std::list<Transfer> m_transferList;
};
