#pragma once

// One USB link adapter as the device library sees it: listing the adapters, opening one by its CPU number and
// handing it to the connections held for infrared, Bluetooth and the Modbus bus, connecting and disconnecting
// devices over each, the Bluetooth connect through infrared on a worker thread, the Modbus bus scan and
// renaming.
//
// Threads: the object lives on the user-interface thread. The Bluetooth connect through infrared runs on a
// worker thread that only posts to that thread; closing the adapter waits for the worker first, so it never
// outlives the adapter handle.

#include "TVKX_DVX_Com.h"

#include <libDVX.h>

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// One listed adapter.
struct TVKX_DVX_LinkDevice {
    std::uint64_t CpuNumber = 0;
    std::uint32_t HardwareType = 0;
    std::uint32_t FirmwareVersion = 0;
    QString Name;
    // An adapter with the RS485 channel for the Modbus bus.
    bool IsModbusDevice() const { return HardwareType == 2; }
};

// The library could not drop the adapter's Bluetooth connection.
class EBTDisconnectException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVKX_DVX_Link;

// The Bluetooth connect through infrared: reaches the device over infrared, reads its Bluetooth address
// (optionally puts it into the service reset) and connects over Bluetooth; without an address or when that
// fails the link's own infrared connection is opened instead. Created, ended and freed on the link object's
// thread; its temporary infrared connection lives there too and is driven from the worker.
class TThread_BTConnect_IR {
public:
    TThread_BTConnect_IR(TVKX_DVX_Link* link, bool withServiceReset, std::chrono::milliseconds irWait);
    // Asks the worker to end and waits for it.
    ~TThread_BTConnect_IR();
    TThread_BTConnect_IR(const TThread_BTConnect_IR&) = delete;
    TThread_BTConnect_IR& operator=(const TThread_BTConnect_IR&) = delete;

    void Start();
    bool Finished() const { return m_finished.load(); }

private:
    void Execute();
    // Waits for the device's infrared connect; false on time-out or when asked to end.
    bool WaitForInfrared();
    void Proceed();
    bool Interrupted();

    TVKX_DVX_Link* m_link;
    bool m_withServiceReset;
    std::chrono::milliseconds m_irWait;
    TVKX_DVX_COM m_com;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_interrupted = false;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

class TVKX_DVX_Link : public TVKX_DVX_Base {
    Q_OBJECT
public:
    explicit TVKX_DVX_Link(QObject* parent = nullptr);
    // Closes an open adapter; the connections are not freed (they are not owned).
    ~TVKX_DVX_Link() override;
    TVKX_DVX_Link(const TVKX_DVX_Link&) = delete;
    TVKX_DVX_Link& operator=(const TVKX_DVX_Link&) = delete;

    // ---- adapters ----
    // The adapters that are not open anywhere, in the library's order.
    static std::vector<TVKX_DVX_LinkDevice> GetLinkList();
    bool Connected() const { return m_linkHandle != nullptr; }
    // Opens the adapter with this CPU number and hands it to the connections; throws std::runtime_error
    // "Link not connected!" when it is missing or open elsewhere.
    void SetCpuNumber(std::uint64_t cpu);
    std::uint64_t CpuNumber() const { return m_cpuNumber; }
    std::uint32_t HardwareType() const { return m_hardwareType; }
    std::uint32_t FirmwareVersion() const { return m_firmwareVersion; }
    // The Bluetooth address the connect through infrared read.
    QByteArray Mac() const;
    // Opens the adapter unless one is open; its listed values are taken over.
    void OpenLink(std::uint64_t cpuNo);
    // Ends the Bluetooth connect thread, closes every connection, then the adapter. Closing continues when
    // one connection fails; the first failure is thrown afterwards.
    void CloseLink();
    // Renames the adapter; a closed one is opened for it and closed again.
    bool SetLinkName(std::uint64_t cpuNo, const QByteArray& newName);

    // ---- connections (not owned) ----
    TVKX_DVX_COM* IRCom() const { return m_irCom; }
    TVKX_DVX_COM* BTCom() const { return m_btCom; }
    TVKX_DVX_COM* MODCom() const { return m_modCom; }
    void SetIRCom(TVKX_DVX_COM* com);
    void SetBTCom(TVKX_DVX_COM* com);
    void SetMODCom(TVKX_DVX_COM* com);
    // Modbus connections by device serial.
    const std::map<std::uint32_t, TVKX_DVX_COM*>& ModList() const { return m_modList; }

    void ConnectIR();
    void DisconnectIR();
    // Connects the Bluetooth module to the address, then BTCom; false (logged) when the module cannot
    // connect.
    bool ConnectBT(const QByteArray& mac);
    bool ConnectBT(const char* mac) { return ConnectBT(QByteArray(mac)); }
    // With infrared open: to the address the device reports. Otherwise starts the connect through infrared on
    // a worker thread and returns at once; refused (logged) while such a connect still runs.
    void ConnectBT(bool withServiceReset);
    // The module connect, tried twice.
    bool OpenBT(const QByteArray& mac);
    // Throws EBTDisconnectException when the library cannot drop the Bluetooth connection.
    void CloseBT();
    void DisconnectBT();
    // Throws std::runtime_error without a Modbus connection object.
    void ConnectMOD(const TVKX_DVX_MOD_Device& modDevice);
    void ReConnectMOD();
    void DisconnectMOD(std::uint32_t serial);
    // The first open connection of BTCom, IRCom, MODCom; null when none is open.
    TVKX_DVX_COM* GetActiveCom() const;
    // A Bluetooth connect through infrared is running.
    bool GetBTConnectRun() const;
    // Scans the Modbus bus (up to 20 devices whatever count says; once per opened adapter).
    std::vector<TVKX_DVX_MOD_Device> DiscoverMODDevices(int count);

    // How long the connect through infrared waits for the device's infrared answer.
    std::chrono::milliseconds IRConnectWait{10000};

private:
    friend class TThread_BTConnect_IR;

    void SetCom(QPointer<TVKX_DVX_COM>& field, TVKX_DVX_COM* com);
    // A connection reopened the adapter: every connection takes the new handle.
    void LinkHandleChanged(TVKX_DVX_COM* sender, dvx_link_handle_t* link);
    void HandOut(TVKX_DVX_COM* com) const;
    void StopBTConnect();
    void SetMac(const QByteArray& mac);

    dvx_link_handle_t* m_linkHandle = nullptr;
    QPointer<TVKX_DVX_COM> m_irCom;
    QPointer<TVKX_DVX_COM> m_modCom;
    QPointer<TVKX_DVX_COM> m_btCom;
    std::uint64_t m_linkCpuNo = 0;
    std::uint32_t m_hardwareType = 0;
    std::uint64_t m_cpuNumber = 0;
    std::uint32_t m_firmwareVersion = 0;
    mutable std::mutex m_macLock;
    QByteArray m_mac;
    std::map<std::uint32_t, TVKX_DVX_COM*> m_modList;
    std::unique_ptr<TThread_BTConnect_IR> m_btConnect;
};
