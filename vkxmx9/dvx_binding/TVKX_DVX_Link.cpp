/*
 * Owns the adapter handle opened through the dvx_link_* functions and hands it, together with the
 * CPU number, to the infrared, Bluetooth and Modbus connections and to every registered Modbus
 * device. The adapter must be opened, through SetCpuNumber or OpenLink, before any connection can
 * use it, and CloseLink stops the Bluetooth worker before closing the connections and then the
 * adapter. TThread_BTConnect_IR runs on its own thread with a private infrared connection on the
 * same handle. It waits for the device, reads the device's Bluetooth MAC and may request a service
 * reset. It then asks the link to connect over Bluetooth and falls back to the link's infrared
 * connection. The MAC is shared between both threads under m_macLock.
 */
#include "TVKX_DVX_Link.h"

#include <cstring>
#include <exception>

using namespace std::chrono_literals;

namespace {
const char* const LinkNotConnected = "Link not connected!";
const char* const NoModbusConnection = "Reconnect not possible, communication-layer not assigned!";
} // namespace

// ---- the Bluetooth connect through infrared
// -----------------------------------------------------------------

TThread_BTConnect_IR::TThread_BTConnect_IR(TVKX_DVX_Link* link, bool withServiceReset,
                                           std::chrono::milliseconds irWait)
    : m_link(link), m_withServiceReset(withServiceReset), m_irWait(irWait) {
    // The worker uses its own connection object, which copies only the logging flag from the link.
    m_com.LogEnabled = link->LogEnabled;
}

// Setting the flag under m_lock and then notifying ends the wait in WaitForInfrared at once, so
// the join only waits for Execute to finish its current step. A thread that was never started is
// not joinable and is skipped.
TThread_BTConnect_IR::~TThread_BTConnect_IR() {
    {
        std::lock_guard lock(m_lock);
        m_interrupted = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// Call at most once per object, because assigning over a joinable std::thread terminates.
// m_finished becomes true only after Execute returns, and GetBTConnectRun reads it.
void TThread_BTConnect_IR::Start() {
    m_thread = std::thread([this] {
        Execute();
        m_finished = true;
    });
}

bool TThread_BTConnect_IR::Interrupted() {
    std::lock_guard lock(m_lock);
    return m_interrupted;
}

// Every exception is logged here, because one escaping a std::thread would terminate the program.
void TThread_BTConnect_IR::Execute() {
    try {
        m_com.SetLinkHandle(m_link->m_linkHandle);
        m_com.SetConnectionType(LINK_TYPE_IR);
        m_com.OpenCom();
        if (WaitForInfrared()) {
            Proceed();
            m_com.CloseCom();
            return;
        }
        m_com.CloseCom();
        // An interrupt from the destructor is not a timeout, so no message is logged or posted.
        if (Interrupted()) {
            return;
        }
        TVKX_DVX_Base::LogCdMessage(QStringLiteral("IR-Timeout!"), cslError);
        // Only posted: the link object's thread may be waiting for this one.
        if (TVKX_DVX_COM* bt = m_link->m_btCom) {
            bt->PostBtIrTimeOut(QStringLiteral("IR-Timeout!"));
        }
    } catch (const std::exception& e) {
        TVKX_DVX_Base::LogCdMessage(QString::fromUtf8(e.what()), cslError);
    }
}

// Polls the connection state every 20 ms at most, and a notify from the destructor ends the wait
// early. For example, a 5000 ms wait means about 250 checks.
bool TThread_BTConnect_IR::WaitForInfrared() {
    // The connection counts as connected once its connect callback has read the identity and set the clock.
    const auto deadline = std::chrono::steady_clock::now() + m_irWait;
    std::unique_lock lock(m_lock);
    while (!m_interrupted && !m_com.ConnectedWithDevice() && std::chrono::steady_clock::now() < deadline) {
        m_wake.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 20ms));
    }
    // The state is checked once more after the loop, so a connection made right at the deadline
    // still counts.
    return !m_interrupted && m_com.ConnectedWithDevice();
}

void TThread_BTConnect_IR::Proceed() {
    QByteArray mac;
    bool bluetooth = false;
    // Without a MAC the stored one is cleared, so a later Mac() does not return a MAC from an
    // earlier device.
    if (m_com.GetMac(mac)) {
        m_link->SetMac(mac);
        if (m_withServiceReset) {
            int mode = -1;
            // A mode that cannot be read is not overwritten: the device may already be in service.
            if (m_com.GetDevMode(mode) && mode >= 0 && mode != TVKX_DVX_COM::DEV_MODE_SERVICE) {
                m_com.SetDevMode(TVKX_DVX_COM::DEV_MODE_SERVICE_RESET);
            }
        }
        // The private infrared connection is closed before Bluetooth is tried on the same adapter.
        m_com.CloseCom();
        bluetooth = m_link->ConnectBT(mac);
    } else {
        m_link->SetMac(QByteArray());
    }
    if (!bluetooth && !Interrupted()) {
        // The device stays reachable over the link's own infrared connection.
        m_com.CloseCom();
        m_link->ConnectIR();
    }
}

// ---- life cycle
// ---------------------------------------------------------------------------------------------

TVKX_DVX_Link::TVKX_DVX_Link(QObject* parent) : TVKX_DVX_Base(parent) {}

// Exceptions are logged rather than thrown out of a destructor.
TVKX_DVX_Link::~TVKX_DVX_Link() {
    try {
        StopBTConnect();
        if (Connected()) {
            CloseLink();
        }
    } catch (const std::exception& e) {
        LogMessage(QString::fromUtf8(e.what()), cslError);
    }
}

// ---- adapters
// -----------------------------------------------------------------------------------------------

std::vector<TVKX_DVX_LinkDevice> TVKX_DVX_Link::GetLinkList() {
    LogCdMessage(QStringLiteral("GetLinkList"), cslEnterMethod);
    // At most 20 adapters are read, and the count is capped in case the library reports more.
    dvx_link_info_t infos[20] = {};
    const std::uint32_t count = std::min<std::uint32_t>(dvx_link_list(infos, 20), 20);
    std::vector<TVKX_DVX_LinkDevice> list;
    for (std::uint32_t i = 0; i < count; ++i) {
        TVKX_DVX_LinkDevice device;
        device.CpuNumber = infos[i].cpunumber;
        device.HardwareType = infos[i].hardwareType;
        device.FirmwareVersion = infos[i].firmwareVersion;
        // Up to the first zero byte; all 64 bytes when there is none.
        device.Name =
            QString::fromUtf8(infos[i].name, qsizetype(strnlen(infos[i].name, sizeof infos[i].name)));
        list.push_back(std::move(device));
    }
    LogCdMessage(QStringLiteral("GetLinkList Count: %1").arg(list.size()), cslExitMethod);
    return list;
}

// The list is read before the check, so the log shows the adapters even when a handle is already
// open. An open handle is kept as it is and cpuNo is ignored.
void TVKX_DVX_Link::OpenLink(std::uint64_t cpuNo) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("OpenLink(linkCpuNo)"));
    const std::vector<TVKX_DVX_LinkDevice> list = GetLinkList();
    if (m_linkHandle != nullptr) {
        return;
    }
    m_linkHandle = dvx_link_open(cpuNo);
    if (m_linkHandle == nullptr) {
        LogMessage(QString::fromLatin1(LinkNotConnected), cslError);
        return;
    }
    // The adapter's data is taken from the last list entry with this CPU number. When no entry
    // matches, the previous values stay.
    for (const TVKX_DVX_LinkDevice& device : list) {
        if (device.CpuNumber == cpuNo) {
            m_cpuNumber = device.CpuNumber;
            m_hardwareType = device.HardwareType;
            m_firmwareVersion = device.FirmwareVersion;
        }
    }
}

// The CPU number is stored even when opening fails, and the method then throws. Modbus devices get
// the handle only while a Modbus connection is set.
void TVKX_DVX_Link::SetCpuNumber(std::uint64_t cpu) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("SetLinkCpuNo(const Value)"));
    m_linkCpuNo = cpu;
    OpenLink(cpu);
    if (!Connected()) {
        LogMessage(QString::fromLatin1(LinkNotConnected), cslError);
        throw std::runtime_error(LinkNotConnected);
    }
    HandOut(m_irCom);
    HandOut(m_btCom);
    HandOut(m_modCom);
    if (m_modCom != nullptr) {
        for (auto& [serial, com] : m_modList) {
            HandOut(com);
        }
    }
}

void TVKX_DVX_Link::HandOut(TVKX_DVX_COM* com) const {
    if (com != nullptr) {
        com->SetLinkHandle(m_linkHandle);
        com->SetLinkCpuNo(m_linkCpuNo);
    }
}

// Resetting the pointer runs the worker's destructor, which interrupts and joins it.
void TVKX_DVX_Link::StopBTConnect() {
    // The worker only posts to this thread, so waiting for it here cannot deadlock.
    m_btConnect.reset();
}

void TVKX_DVX_Link::CloseLink() {
    // The worker is stopped first so that it cannot use the handle while it is being closed.
    StopBTConnect();
    TVKX_DVX_MethodLog log(*this, QStringLiteral("CloseLink"));
    if (m_linkHandle == nullptr) {
        return;
    }
    // Every connection is closed before the adapter, also when one of them fails.
    std::exception_ptr failure;
    // Only the first exception is kept and rethrown after the adapter is closed; later ones are
    // dropped.
    const auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    if (m_irCom != nullptr) {
        attempt([&] { DisconnectIR(); });
    }
    if (m_btCom != nullptr) {
        attempt([&] { DisconnectBT(); });
    }
    for (auto& [serial, com] : m_modList) {
        attempt([com = com] { com->CloseCom(); });
    }
    if (m_modCom != nullptr) {
        attempt([&] { m_modCom->CloseCom(); });
    }
    // The handle is cleared before dvx_link_close, so Connected() is already false while closing.
    dvx_link_handle_t* handle = std::exchange(m_linkHandle, nullptr);
    // Closing the adapter drops its Bluetooth connection too.
    dvx_link_close(handle);
    // No connection may keep the freed handle.
    for (TVKX_DVX_COM* com : {m_irCom.data(), m_btCom.data(), m_modCom.data()}) {
        if (com != nullptr) {
            com->ReleaseLinkHandle(handle);
        }
    }
    for (auto& [serial, com] : m_modList) {
        com->ReleaseLinkHandle(handle);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// When the adapter is open, that one is renamed whatever cpuNo says. Otherwise the adapter is
// opened only for the rename, and CloseLink then also closes every connection.
bool TVKX_DVX_Link::SetLinkName(std::uint64_t cpuNo, const QByteArray& newName) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("SetLinkName"));
    if (Connected()) {
        return dvx_link_set_name(m_linkHandle, newName.constData());
    }
    OpenLink(cpuNo);
    if (!Connected()) {
        return false;
    }
    const bool renamed = dvx_link_set_name(m_linkHandle, newName.constData());
    CloseLink();
    return renamed;
}

QByteArray TVKX_DVX_Link::Mac() const {
    // The worker thread writes the MAC, so reads take the same lock.
    std::lock_guard lock(m_macLock);
    return m_mac;
}

void TVKX_DVX_Link::SetMac(const QByteArray& mac) {
    std::lock_guard lock(m_macLock);
    m_mac = mac;
}

// ---- connections
// --------------------------------------------------------------------------------------------

void TVKX_DVX_Link::SetCom(QPointer<TVKX_DVX_COM>& field, TVKX_DVX_COM* com) {
    // The old connection's signal is detached so that only the current connections can replace the
    // handle.
    if (field != nullptr) {
        disconnect(field, &TVKX_DVX_COM::OnLinkHandleChanged, this, nullptr);
    }
    field = com;
    if (com != nullptr) {
        HandOut(com);
        // Direct: the reopened adapter must be adopted before the connection goes on with it.
        connect(com, &TVKX_DVX_COM::OnLinkHandleChanged, this, &TVKX_DVX_Link::LinkHandleChanged,
                Qt::DirectConnection);
    }
}

void TVKX_DVX_Link::SetIRCom(TVKX_DVX_COM* com) {
    SetCom(m_irCom, com);
}

void TVKX_DVX_Link::SetBTCom(TVKX_DVX_COM* com) {
    SetCom(m_btCom, com);
}

void TVKX_DVX_Link::SetMODCom(TVKX_DVX_COM* com) {
    SetCom(m_modCom, com);
}

// Adopts a handle that a connection reopened and hands it to every connection and Modbus device.
void TVKX_DVX_Link::LinkHandleChanged(TVKX_DVX_COM*, dvx_link_handle_t* link) {
    m_linkHandle = link;
    HandOut(m_irCom);
    HandOut(m_btCom);
    HandOut(m_modCom);
    for (auto& [serial, com] : m_modList) {
        HandOut(com);
    }
}

void TVKX_DVX_Link::ConnectIR() {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("ConnectIR"));
    // An open infrared connection is left as it is.
    if (m_irCom != nullptr && !m_irCom->GetComState()) {
        m_irCom->SetConnectionType(LINK_TYPE_IR);
        m_irCom->OpenCom();
    }
}

void TVKX_DVX_Link::DisconnectIR() {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("DisconnectIR"));
    if (m_irCom != nullptr && m_irCom->GetComState()) {
        m_irCom->CloseCom();
        m_irCom->LinkBuzzerDisconnect();
    }
}

// Returns false without a Bluetooth connection or when the adapter cannot connect to the MAC;
// otherwise the Bluetooth connection is opened.
bool TVKX_DVX_Link::ConnectBT(const QByteArray& mac) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("ConnectBT(Mac)"));
    if (m_btCom == nullptr || !OpenBT(mac)) {
        LogMessage(QStringLiteral("OpenBT faild"), cslError);
        return false;
    }
    m_btCom->SetConnectionType(LINK_TYPE_BT);
    m_btCom->SetMac(mac);
    m_btCom->OpenCom();
    return true;
}

void TVKX_DVX_Link::ConnectBT(bool withServiceReset) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("ConnectBT(withServiceReset)"));
    // When infrared is already connected, the MAC is read over it and Bluetooth is connected on
    // this thread. withServiceReset is not used on this path.
    if (m_irCom != nullptr && m_irCom->GetComState()) {
        QByteArray mac;
        if (m_irCom->GetMac(mac)) {
            ConnectBT(mac);
        } else {
            LogMessage(QStringLiteral("GetMac faild!"), cslError);
        }
        return;
    }
    if (GetBTConnectRun()) {
        // One connect at a time: a second thread would drive the same connections.
        LogMessage(QStringLiteral("Bluetooth connect already running"), cslWarning);
        return;
    }
    StopBTConnect(); // a finished one
    if (!Connected()) {
        LogMessage(QString::fromLatin1(LinkNotConnected), cslError);
        return;
    }
    // The worker waits IRConnectWait for the device over infrared.
    m_btConnect = std::make_unique<TThread_BTConnect_IR>(this, withServiceReset, IRConnectWait);
    m_btConnect->Start();
}

bool TVKX_DVX_Link::OpenBT(const QByteArray& mac) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("OpenBT(Mac)"));
    if (m_linkHandle == nullptr) {
        return false;
    }
    // A failed first connect is tried once more, and the second call runs only when the first
    // returns false.
    return dvx_link_bt_connect(m_linkHandle, mac.constData()) ||
           dvx_link_bt_connect(m_linkHandle, mac.constData());
}

// Throws when no adapter is open or the library reports the disconnect as failed.
void TVKX_DVX_Link::CloseBT() {
    if (m_linkHandle == nullptr || !dvx_link_bt_disconnect(m_linkHandle)) {
        throw EBTDisconnectException("Schließen der Bluetooth Verbindung fehlgeschlagen!");
    }
}

void TVKX_DVX_Link::DisconnectBT() {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("DisconnectBT"));
    // The MAC is cleared only after CloseBT succeeds; when CloseBT throws, the connection is
    // closed but keeps its MAC.
    if (m_btCom != nullptr && m_btCom->GetComState()) {
        m_btCom->CloseCom();
        CloseBT();
        m_btCom->SetMac(QByteArray());
    }
}

void TVKX_DVX_Link::ConnectMOD(const TVKX_DVX_MOD_Device& modDevice) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("ConnectMOD(modDevice)"));
    if (m_modCom == nullptr) {
        LogMessage(QString::fromLatin1(NoModbusConnection), cslError);
        throw std::runtime_error(NoModbusConnection);
    }
    // The Modbus connection is opened only when closed, with the device's address, and gets the
    // link's CPU number.
    if (!m_modCom->GetComState()) {
        m_modCom->SetConnectionType(LINK_TYPE_MOD);
        m_modCom->OpenComMod(modDevice.address);
        m_modCom->SetLinkCpuNo(m_linkCpuNo);
    }
    // A serial number is registered once, and an existing entry is not replaced.
    if (m_modCom->GetComState() && m_modList.count(modDevice.serialnumber) == 0) {
        m_modList[modDevice.serialnumber] = m_modCom;
    }
}

void TVKX_DVX_Link::ReConnectMOD() {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("ReConnectMOD"));
    if (m_modCom == nullptr) {
        LogMessage(QString::fromLatin1(NoModbusConnection), cslError);
        throw std::runtime_error(NoModbusConnection);
    }
    if (!m_modCom->GetComState()) {
        // The connection is reopened at the address it was last opened with.
        m_modCom->OpenComMod(m_modCom->modAddress());
    }
}

// An unknown serial is ignored. The entry stays in m_modList after its connection is closed.
void TVKX_DVX_Link::DisconnectMOD(std::uint32_t serial) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("DisconnectMOD(modDevice)"));
    const auto found = m_modList.find(serial);
    if (found != m_modList.end()) {
        found->second->CloseCom();
        found->second->LinkBuzzerDisconnect();
    }
}

// When several connections are open, Bluetooth wins over infrared and infrared over Modbus.
TVKX_DVX_COM* TVKX_DVX_Link::GetActiveCom() const {
    for (TVKX_DVX_COM* com : {m_btCom.data(), m_irCom.data(), m_modCom.data()}) {
        if (com != nullptr && com->GetComState()) {
            return com;
        }
    }
    return nullptr;
}

bool TVKX_DVX_Link::GetBTConnectRun() const {
    return m_btConnect != nullptr && !m_btConnect->Finished();
}

// The int argument is not used; discovery always passes 20 to DiscoverModbus.
std::vector<TVKX_DVX_MOD_Device> TVKX_DVX_Link::DiscoverMODDevices(int) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("DiscoverMODDevices"));
    return TVKX_DVX_COM::DiscoverModbus(m_linkHandle, 20);
}
