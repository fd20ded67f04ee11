/*
 * Drives one device connection through the DVX library: it opens the connection over a link, by
 * Modbus address or on a serial port, runs file-style commands, resets the device and moves files
 * on worker threads. Commands run through WithHandle, which holds m_handleLock shared plus
 * m_commandLock, while opening and closing take m_handleLock exclusively. Library callbacks and
 * workers do not emit signals themselves; they queue them with Post, an eventfd wakes this
 * object's thread, and RunPosted emits them there. Every open and close raises m_generation, and
 * queued connection signals that carry an older value are dropped. Device values travel as
 * MessagePack, with file contents wrapped as one bin value.
 */
#include "TVKX_DVX_Com.h"

#include "TVKX_QMsgPack.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMetaObject>
#include <QTimeZone>

#include <msgpack.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <typeinfo>

#include <sys/eventfd.h>
#include <unistd.h>

// LogCdMessage writes to this category; enabling its debug level lets notes and method traces
// through as well as errors and warnings.
Q_LOGGING_CATEGORY(lcDvxCom, "mx9.dvx.com")

using namespace std::chrono_literals;

namespace {

// The command word that guards a format request against a stray write of "/mkfs".
constexpr std::uint32_t MkfsGuard = 0x4D4B4653;

// Copies the packed bytes out, so the result outlives the buffer.
QByteArray packed(const msgpack::sbuffer& buffer) {
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Packs one value in msgpack-cxx's shortest form: the int 3 becomes the single byte 0x03, and true
// becomes 0xC3.
template <typename T> QByteArray pack(const T& value) {
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, value);
    return packed(buffer);
}

// A 64-bit float as it stands (the packer would write whole numbers as integers).
void packFloat64(msgpack::sbuffer& buffer, double value) {
    std::uint64_t bits = 0;
    // Copies the bits rather than converting them, so the exact IEEE value goes out.
    std::memcpy(&bits, &value, sizeof bits);
    // 0xCB is MessagePack's float 64 prefix; the eight bytes behind it follow, most significant
    // first.
    char bytes[9] = {char(0xCB)};
    for (int i = 0; i < 8; ++i) {
        // Byte i takes bits 56-8i and down, so 1.0, with the bits 0x3FF0000000000000, is written
        // CB 3F F0 00 00 00 00 00 00.
        bytes[1 + i] = char((bits >> (56 - 8 * i)) & 0xFF);
    }
    buffer.write(bytes, sizeof bytes);
}

// Wraps bytes as one MessagePack bin value; msgpack-cxx picks the smallest header, so 3 bytes get
// C4 03 in front of them and an empty array is just C4 00.
QByteArray packBin(const QByteArray& bytes) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_bin(std::uint32_t(bytes.size()));
    packer.pack_bin_body(bytes.constData(), std::uint32_t(bytes.size()));
    return packed(buffer);
}

// A copy that shares no data with the original, for handing to another thread.
QByteArray unshared(const QByteArray& bytes) {
    // QByteArray's pointer-and-size constructor copies, so the copy shares no reference count with
    // a buffer the calling thread keeps using.
    return QByteArray(bytes.constData(), bytes.size());
}

// Decides whether a device file holds its content wrapped in MessagePack. The test ignores case,
// so '/sdcard/device.cfg' and '/SDCARD/DEVICE.CFG' both count, while '/time' does not.
bool isWrappedPath(const QByteArray& path) {
    const QByteArray upper = path.toUpper();
    return upper.contains("/SDCARD/") || upper.contains("/DISPLAY");
}

// The value under a text key of a map, null when there is none.
const msgpack::object* findText(const msgpack::object& map, const char* key) {
    // A value that is no map finds nothing, so callers fall back to their defaults.
    if (map.type != msgpack::type::MAP) {
        return nullptr;
    }
    const std::string_view wanted(key);
    // Linear search. Keys that are not text are skipped, and when a key repeats, the first entry
    // wins.
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object& k = map.via.map.ptr[i].key;
        if (k.type == msgpack::type::STR && std::string_view(k.via.str.ptr, k.via.str.size) == wanted) {
            return &map.via.map.ptr[i].val;
        }
    }
    return nullptr;
}

// Sorts names by their value as unsigned whole numbers; throws when a name is none.
void sortNumeric(QStringList& list, const std::function<QString(const QString&)>& keyOf) {
    // Every key is parsed before the list is touched, so a throw leaves the list as it was; a
    // negative or empty name also fails the parse.
    std::vector<std::pair<qulonglong, QString>> keyed;
    for (const QString& line : list) {
        bool ok = false;
        const qulonglong n = keyOf(line).toULongLong(&ok);
        if (!ok) {
            throw std::runtime_error("'" + keyOf(line).toStdString() + "' is not a valid integer value");
        }
        keyed.emplace_back(n, line);
    }
    // Stable, so names with the same number, such as '7' and '007', keep their input order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& entry : keyed) {
        list.append(entry.second);
    }
}

// The text before the first '=', e.g. '3' for '3=1'; a line without '=' is its own name.
QString nameOfLine(const QString& line) {
    return line.section(QLatin1Char('='), 0, 0);
}

} // namespace

// ---- logging ----------------------------------------------------------------------------------------------

void TVKX_DVX_Base::LogCdMessage(const QString& msg, TCodeSiteTypes msgType) {
    // Errors and warnings pass whatever the category's debug setting is; every other type needs
    // debug output enabled.
    if (!lcDvxCom().isDebugEnabled() && msgType != cslError && msgType != cslWarning) {
        return;
    }
    // Each line starts with the local time in ISO form.
    const QString line = QStringLiteral("%1 %2").arg(QDateTime::currentDateTime().toString(Qt::ISODate), msg);
    switch (msgType) {
    case cslError:
        // Errors go out at warning level, marked by the word ERROR.
        qCWarning(lcDvxCom).noquote() << "ERROR" << line;
        break;
    case cslWarning:
        qCWarning(lcDvxCom).noquote() << line;
        break;
    default:
        qCDebug(lcDvxCom).noquote() << line;
        break;
    }
}

// The object's LogEnabled switch is checked first; LogCdMessage then applies the category's
// filter.
void TVKX_DVX_Base::LogMessage(const QString& msg, TCodeSiteTypes msgType) const {
    if (LogEnabled) {
        LogCdMessage(msg, msgType);
    }
}

// ---- life cycle -------------------------------------------------------------------------------------------

TVKX_DVX_COM::TVKX_DVX_COM(QObject* parent) : TVKX_DVX_Base(parent) {
    // The version is checked before any resource is made, so a mismatch throws with nothing to
    // release.
    m_dllVersion = std::uint32_t(dvx_version());
    CheckLibVersion(int(m_dllVersion));
    // Non-blocking, so RunPosted's read never stalls when the counter is already zero.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        throw std::runtime_error("no event descriptor for the connection");
    }
    // The notifier runs RunPosted, and so every queued signal, on the thread this object lives on.
    m_wake = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
    connect(m_wake, &QSocketNotifier::activated, this, &TVKX_DVX_COM::RunPosted);
}

void TVKX_DVX_COM::CheckLibVersion(int version) {
    // Only the exact version is accepted; a mismatch is logged as well as thrown.
    if (version != RequiredLibVersion) {
        LogCdMessage(QStringLiteral("Headerversion of LibDVX invalide"), cslError);
        throw EInvalideLibHeader("Headerversion of LibDVX invalide");
    }
}

TVKX_DVX_COM::~TVKX_DVX_COM() {
    // Transfers only post to this thread, so waiting for them cannot deadlock.
    std::list<Transfer> running;
    {
        // The list is moved out under its lock, so the joins below run without holding it.
        std::lock_guard lock(m_transferListLock);
        running.splice(running.end(), m_transferList);
    }
    // Each worker ends only after its own byte counter has stopped, so a join here also waits for
    // that counter.
    for (Transfer& t : running) {
        t.thread.join();
    }
    // The handle is closed while the eventfd still exists, since callbacks post through it.
    CloseCom();
    // The notifier is removed before its descriptor is closed.
    delete m_wake;
    ::close(m_wakeFd);
}

// ---- callbacks --------------------------------------------------------------------------------------------

void TVKX_DVX_COM::Post(std::function<void()> work) {
    // Only a post that finds the queue empty writes to the eventfd. Three posts in a row before
    // RunPosted runs give one write, and that one wake-up runs all three.
    bool first = false;
    {
        std::lock_guard lock(m_postLock);
        first = m_posted.empty();
        m_posted.push_back(std::move(work));
    }
    if (first) {
        const std::uint64_t one = 1;
        // The result is ignored; a non-empty queue already has a wake-up pending.
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }
}

// Reading resets the eventfd counter, so the notifier fires again only after the next write.
void TVKX_DVX_COM::RunPosted() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto taken = ::read(m_wakeFd, &count, sizeof count);
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_postLock);
        // Taking the whole queue at once lets the work run without m_postLock. A post made
        // meanwhile finds the queue empty and wakes this method again.
        batch.swap(m_posted);
    }
    for (auto& work : batch) {
        // Work runs in the order it was posted.
        work();
    }
}

// The library's threads must never see an exception: the message goes to the user-interface thread.
#define DVX_CALLBACK_GUARD(self, body)                                                                       \
    try {                                                                                                    \
        body;                                                                                                \
    } catch (const std::exception& e) {                                                                      \
        const QString message = QString::fromUtf8(e.what());                                                 \
        self->LogMessage(message, cslError);                                                                 \
        self->Post([self, message] { emit self->OnException(self, QStringLiteral("Exception"), message); }); \
    } catch (...) {                                                                                          \
        self->Post([self] { emit self->OnException(self, QStringLiteral("Exception"), QString()); });        \
    }

// The context is the object MakeCallback put in; the macro keeps exceptions from reaching the
// library thread.
void TVKX_DVX_COM::ComConnectCallback(void* context, std::uint64_t cpu) {
    auto* self = static_cast<TVKX_DVX_COM*>(context);
    DVX_CALLBACK_GUARD(self, self->CallBack_Connect(cpu))
}

void TVKX_DVX_COM::ComDisconnectCallback(void* context) {
    auto* self = static_cast<TVKX_DVX_COM*>(context);
    DVX_CALLBACK_GUARD(self, self->CallBack_Disconnect())
}

void TVKX_DVX_COM::ComErrorCallback(void* context, dvx_com_error_type_t code) {
    auto* self = static_cast<TVKX_DVX_COM*>(context);
    DVX_CALLBACK_GUARD(self, self->CallBack_Error(int(code)))
}

// Every callback carries this object as its context, so the object must outlive any handle opened
// with it; the destructor closes the handle.
dvx_com_callback_t TVKX_DVX_COM::MakeCallback() {
    return dvx_com_callback_t{this, &ComConnectCallback, &ComDisconnectCallback, &ComErrorCallback};
}

// Runs on a library thread. The generation is read first, so a close or reopen during the commands
// below is noticed.
void TVKX_DVX_COM::CallBack_Connect(std::uint64_t cpu) {
    LogMessage(QStringLiteral("CallBack_Connect"), cslEnterMethod);
    const int generation = m_generation.load();
    // Both go through WithHandle, so while an open still holds the handle lock exclusively, they
    // wait for it.
    GetDeviceInfo();
    SetDVXTime(QDateTime::currentDateTime());
    if (!m_serial) {
        // The link buzzer sounds only for connections over a link, not on a serial port.
        LinkBuzzerConnect();
    }
    if (generation != m_generation.load()) {
        return; // closed meanwhile
    }
    m_connected = true;
    {
        std::lock_guard lock(m_resetLock);
        // During a reset, a connect only wakes WaitForReset; no OnConnect is emitted.
        if (m_resetting) {
            m_resetConnected = true;
            m_resetWake.notify_all();
            return;
        }
    }
    // The generation is checked again on this object's thread, so a connect queued just before a
    // close is dropped there.
    Post([this, cpu, generation] {
        if (generation == m_generation.load()) {
            emit OnConnect(this, cpu);
        }
    });
    // Not reached when a reset takes the event or the connection was closed meanwhile.
    LogMessage(QStringLiteral("CallBack_Connect"), cslExitMethod);
}

// Runs on a library thread and is handled like a connect, but without the identity and time
// commands.
void TVKX_DVX_COM::CallBack_Disconnect() {
    const int generation = m_generation.load();
    if (!m_serial) {
        LinkBuzzerDisconnect();
    }
    m_connected = false;
    {
        std::lock_guard lock(m_resetLock);
        // During a reset, the disconnect caused by the new device mode is counted, not signalled.
        if (m_resetting) {
            m_resetDisconnected = true;
            m_resetWake.notify_all();
            return;
        }
    }
    Post([this, generation] {
        if (generation == m_generation.load()) {
            emit OnDisconnect(this);
        }
    });
}

// The text is copied into the closure, so the queued signal shares no data with the caller's
// string.
void TVKX_DVX_COM::PostBtIrTimeOut(const QString& text) {
    Post([this, text = QString(text.constData(), text.size())] { emit OnBtIrTimeOUT(this, text); });
}

// Error codes are not held back during a reset; they reach OnError unless a close or reopen
// happens before the signal runs.
void TVKX_DVX_COM::CallBack_Error(int code) {
    const int generation = m_generation.load();
    Post([this, code, generation] {
        if (generation == m_generation.load()) {
            emit OnError(this, code);
        }
    });
}

// Fills the identity from one query. Without a handle, or when the query fails, the identity
// becomes a default Identity.
void TVKX_DVX_COM::GetDeviceInfo() {
    dvx_com_id_t id{};
    const bool ok = WithHandle([&](dvx_com_handle_t* h) { return dvx_com_id(h, &id); });
    Identity identity;
    if (ok) {
        identity = Identity{id.device, id.version, id.serialnumber, id.cpunumber};
        LogMessage(QStringLiteral("Serial: %1, CpuNumber: %2, Version: %3")
                       .arg(id.serialnumber)
                       .arg(id.cpunumber)
                       .arg(id.version),
                   cslNote);
    } else {
        // Never keep the previous device's identity: a type of 0 is refused by every consumer.
        LogMessage(QStringLiteral("identity query failed"), cslError);
    }
    // All four fields change under one lock, so no getter below sees half of an update.
    std::lock_guard lock(m_identityLock);
    m_identity = identity;
}

// Each getter takes the lock on its own, so two separate calls can straddle a new connection's
// identity.
std::uint32_t TVKX_DVX_COM::DeviceType() const {
    std::lock_guard lock(m_identityLock);
    return m_identity.device;
}
std::uint32_t TVKX_DVX_COM::Serial() const {
    std::lock_guard lock(m_identityLock);
    return m_identity.serial;
}
std::uint32_t TVKX_DVX_COM::Version() const {
    std::lock_guard lock(m_identityLock);
    return m_identity.version;
}
std::uint64_t TVKX_DVX_COM::CPU_Number() const {
    std::lock_guard lock(m_identityLock);
    return m_identity.cpu;
}

// Reads device and serial under one lock and pads them with zeros to at least 3 and 5 digits:
// device 7 with serial 123 gives '007/00123'. Wider numbers are not cut.
QString TVKX_DVX_COM::GetDVXSeriealNo() const {
    std::lock_guard lock(m_identityLock);
    return QStringLiteral("%1/%2")
        .arg(m_identity.device, 3, 10, QLatin1Char('0'))
        .arg(m_identity.serial, 5, 10, QLatin1Char('0'));
}

// ---- opening and closing ----------------------------------------------------------------------------------

void TVKX_DVX_COM::OpenCom() {
    // The link type comes from m_interfaceType, which SetConnectionType sets for Bluetooth and
    // infrared.
    OpenOverLink(
        [this](dvx_link_handle_t* link) { return dvx_com_open_link(MakeCallback(), link, m_interfaceType); });
}

void TVKX_DVX_COM::OpenComMod(std::uint8_t address) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("OpenComMod"));
    // Address and connection type are set inside the opener, after the old connection was closed
    // and while the handle lock is held.
    OpenOverLink([this, address](dvx_link_handle_t* link) {
        m_modAddress = address;
        SetConnectionType(LINK_TYPE_MOD);
        return dvx_com_open_link_modbus(MakeCallback(), link, address);
    });
}

// Needs a link; without one it throws before touching the current connection.
void TVKX_DVX_COM::OpenOverLink(const std::function<dvx_com_handle_t*(dvx_link_handle_t*)>& open) {
    dvx_link_handle_t* link = m_link.load();
    if (link == nullptr) {
        throw std::runtime_error("Kommunikationshandle konnte nicht erstellt werden!");
    }
    // Closing first retires the old handle and its generation, so nothing queued by the old
    // connection is signalled.
    CloseCom();
    std::unique_lock lock(m_handleLock);
    m_serial = false;
    // Raised once more, so callbacks of the new handle see a generation that differs from any
    // queued before.
    ++m_generation;
    // Held while opening: a connect callback that comes before the open returns waits for the handle.
    m_handle = open(link);
    // A failed open throws and leaves the handle null, so GetComState reports false and commands
    // return false.
    if (m_handle == nullptr) {
        throw std::runtime_error("Kommunikationshandle konnte nicht erstellt werden!");
    }
}

// Registers this object's callbacks on the open handle; without a handle nothing happens.
void TVKX_DVX_COM::AddCallBacks() {
    WithHandle([this](dvx_com_handle_t* h) {
        dvx_com_callback_add(h, MakeCallback());
        return true;
    });
}

void TVKX_DVX_COM::RemoveCallBacks() {
    WithHandle([this](dvx_com_handle_t* h) {
        dvx_com_callback_remove(h, MakeCallback());
        return true;
    });
}

// Also false when no handle is open.
bool TVKX_DVX_COM::ReinitMOD() {
    return WithHandle([](dvx_com_handle_t* h) { return dvx_com_modbus_reinit(h); });
}

// Unlike the link openers, this one does not throw: a failed open leaves the handle null, which
// GetComState reports. The port is kept so Reset can reopen it.
void TVKX_DVX_COM::OpenComWithSerialPort(const QByteArray& port) {
    CloseCom();
    std::unique_lock lock(m_handleLock);
    m_serial = true;
    m_port = port;
    ++m_generation;
    m_handle = dvx_com_open_serial(MakeCallback(), port.constData());
}

namespace {
// Only the two reset modes are accepted; both reset methods call this before changing anything.
void checkResetMode(int mode) {
    if (mode != TVKX_DVX_COM::DEV_MODE_RESET && mode != TVKX_DVX_COM::DEV_MODE_SERVICE_RESET) {
        throw std::runtime_error("Incorrect devmode, only reset and service-reset are possible!");
    }
}
} // namespace

// While one lives, connects and disconnects are counted for the reset instead of being signalled.
struct TVKX_DVX_COM::ResetScope {
    // Clearing both flags here keeps events from before the reset from being counted.
    explicit ResetScope(TVKX_DVX_COM* self) : self(self) {
        std::lock_guard lock(self->m_resetLock);
        self->m_resetting = true;
        self->m_resetConnected = false;
        self->m_resetDisconnected = false;
    }
    // Ends the reset even on a throw or an early return, so later connects are signalled again.
    ~ResetScope() {
        std::lock_guard lock(self->m_resetLock);
        self->m_resetting = false;
    }
    TVKX_DVX_COM* self;
};

// Waits up to ResetWait for the connect or the disconnect flag; the predicate also catches an
// event that came before the wait began.
bool TVKX_DVX_COM::WaitForReset(bool connect) {
    std::unique_lock lock(m_resetLock);
    bool& seen = connect ? m_resetConnected : m_resetDisconnected;
    const bool ok = m_resetWake.wait_for(lock, ResetWait, [&] { return seen; });
    // The flag is consumed, so a second wait needs a new event.
    seen = false;
    return ok;
}

// As in CloseCom, the generation rises, so queued signals of the old handle are dropped.
void TVKX_DVX_COM::DropHandleQuietly() {
    dvx_com_handle_t* handle = nullptr;
    {
        std::unique_lock lock(m_handleLock);
        std::swap(handle, m_handle);
        ++m_generation;
        m_connected = false;
    }
    if (handle != nullptr) {
        dvx_com_close(handle); // no disconnect report, no buzzer
    }
}

// The scope opens before the mode is written, so the disconnect that the mode change causes is
// counted instead of reaching OnDisconnect. Returns false when an awaited event does not come
// within ResetWait.
bool TVKX_DVX_COM::Reset(int mode) {
    checkResetMode(mode);
    ResetScope scope(this);
    SetDevMode(mode);
    // Only a Modbus connection over a link keeps its handle; serial, Bluetooth and infrared
    // connections are reopened.
    if (m_connectionType == LINK_TYPE_MOD && !m_serial) {
        // The Modbus connection stays open: the device goes away, then is re-initialised on the bus.
        if (!WaitForReset(false)) {
            return false;
        }
        // Re-initialisation runs only after the disconnect was seen.
        if (!ReinitMOD()) {
            throw std::runtime_error("Reinitialization faild!");
        }
        return WaitForReset(true);
    }
    DropHandleQuietly();
    // A serial port is reopened at once; a false state means the open failed, and no wait follows.
    if (m_serial) {
        OpenComWithSerialPort(m_port);
        if (!GetComState()) {
            return false;
        }
    } else {
        if (m_connectionType == LINK_TYPE_BT) {
            dvx_link_handle_t* link = m_link.load();
            // The radio link is dropped and made again before the handle is reopened over it.
            if (link == nullptr || !dvx_link_bt_disconnect(link)) {
                throw std::runtime_error("Disconnect bluetooth faild");
            }
            if (mode == DEV_MODE_SERVICE_RESET) {
                // A service reset gets three seconds before the reconnect.
                std::this_thread::sleep_for(3000ms);
            }
            // Two attempts; the second runs only when the first fails.
            if (!dvx_link_bt_connect(link, m_mac.constData()) &&
                !dvx_link_bt_connect(link, m_mac.constData())) {
                throw std::runtime_error("Reconnect Bluetooth faild!");
            }
        }
        // Infrared comes straight here, with the link unchanged.
        OpenCom();
    }
    // The new handle must report a connect within ResetWait.
    return WaitForReset(true);
}

// After formatting, the link itself is replaced: the old one is closed, a new one is opened for
// m_linkCpuNo, and the first Modbus device found is opened by its address.
bool TVKX_DVX_COM::ResetModAfterMkfs(int mode) {
    checkResetMode(mode);
    ResetScope scope(this);
    SetDevMode(mode);
    DropHandleQuietly();
    // Exchanging first means no other code gets the old link once it is closed.
    if (dvx_link_handle_t* old = m_link.exchange(nullptr)) {
        dvx_link_close(old);
    }
    dvx_link_handle_t* link = dvx_link_open(m_linkCpuNo);
    if (link == nullptr) {
        LogMessage(QStringLiteral("Link not connected!"), cslError);
        return false;
    }
    m_link = link;
    // Emitted directly on the calling thread, so holders of the old link can switch before the
    // Modbus search.
    emit OnLinkHandleChanged(this, link);
    // Looks for one device only.
    const std::vector<TVKX_DVX_MOD_Device> found = DiscoverModbus(link, 1);
    if (found.empty()) {
        return false;
    }
    // Opening leaves the reset flags alone, so the connect of this handle ends WaitForReset.
    OpenComMod(found.front().address);
    return WaitForReset(true);
}

// Without an open handle it returns at once and emits no signal, so a second close stays quiet.
void TVKX_DVX_COM::CloseCom() {
    dvx_com_handle_t* handle = nullptr;
    {
        // Waits for the command under way; later commands find the connection closed.
        std::unique_lock lock(m_handleLock);
        handle = m_handle;
        m_handle = nullptr;
        if (handle == nullptr) {
            return;
        }
        ++m_generation;
        m_connected = false;
    }
    LogMessage(QStringLiteral("COM-Handle closed!"), cslNote);
    // Outside the lock: a callback under way may still try a command, which then fails at once.
    dvx_com_close(handle);
    // OnDisconnect is emitted directly on the closing thread, and the buzzer sounds, only when a
    // receiver is connected.
    if (isSignalConnected(QMetaMethod::fromSignal(&TVKX_DVX_COM::OnDisconnect))) {
        emit OnDisconnect(this);
        LinkBuzzerDisconnect();
    }
}

// True as soon as a handle exists, whether or not the device has reported a connect.
bool TVKX_DVX_COM::GetComState() const {
    std::shared_lock lock(m_handleLock);
    return m_handle != nullptr;
}

// A Modbus type leaves m_interfaceType as it was.
void TVKX_DVX_COM::SetConnectionType(TDVXConnectionType type) {
    m_connectionType = type;
    if (type == LINK_TYPE_BT) {
        m_interfaceType = DVX_LINK_TYPE_BT;
    } else if (type == LINK_TYPE_IR) {
        m_interfaceType = DVX_LINK_TYPE_IR;
    }
}

// A null link is ignored; ReleaseLinkHandle is the way to clear it.
void TVKX_DVX_COM::SetLinkHandle(dvx_link_handle_t* link) {
    if (link != nullptr) {
        m_link = link;
    }
}

void TVKX_DVX_COM::ReleaseLinkHandle(dvx_link_handle_t* link) {
    // Clears only when the given link is still the current one, so a newer link set meanwhile
    // stays.
    m_link.compare_exchange_strong(link, nullptr);
}

// Without a link, no buzzer sounds.
void TVKX_DVX_COM::BuzzerOnOff(dvx_link_buzzer_mode_t state) {
    if (dvx_link_handle_t* link = m_link.load()) {
        dvx_link_buzzer(link, state);
    }
}

void TVKX_DVX_COM::LEDOnOff(dvx_link_led_mode_t ir, dvx_link_led_mode_t bt) {
    if (dvx_link_handle_t* link = m_link.load()) {
        dvx_link_led(link, ir, bt);
    }
}

std::vector<TVKX_DVX_BT_Device> TVKX_DVX_COM::DiscoverBtDevices() {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("DiscoverBtDevices"));
    std::vector<TVKX_DVX_BT_Device> devices;
    dvx_link_handle_t* link = m_link.load();
    if (link == nullptr) {
        return devices;
    }
    dvx_link_bt_device_t found[20] = {};
    // At most 20 devices; a larger count from the library is capped to the array.
    const std::uint32_t count = std::min<std::uint32_t>(dvx_link_bt_discover(link, found, 20), 20);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The MAC ends at its first zero byte or at the end of the field, whichever comes first.
        devices.push_back({found[i].device, found[i].serialnumber, found[i].rssi,
                           QByteArray(found[i].mac, qsizetype(strnlen(found[i].mac, sizeof found[i].mac)))});
    }
    return devices;
}

std::vector<TVKX_DVX_MOD_Device> TVKX_DVX_COM::DiscoverMODDevices(int count) {
    TVKX_DVX_MethodLog log(*this, QStringLiteral("DiscoverMODDevices"));
    return DiscoverModbus(m_link.load(), count);
}

// The library fills at most count entries. A zero or negative count, or no link, gives an empty
// list without a bus search.
std::vector<TVKX_DVX_MOD_Device> TVKX_DVX_COM::DiscoverModbus(dvx_link_handle_t* link, int count) {
    std::vector<TVKX_DVX_MOD_Device> devices;
    if (link == nullptr || count <= 0) {
        return devices;
    }
    std::vector<dvx_link_modbus_device_t> found(static_cast<std::size_t>(count));
    const std::uint32_t n = std::min<std::uint32_t>(
        dvx_link_modbus_init(link, found.data(), std::uint32_t(count)), std::uint32_t(count));
    for (std::uint32_t i = 0; i < n; ++i) {
        devices.push_back({found[i].device, found[i].serialnumber, found[i].address, found[i].cpunumber});
    }
    return devices;
}

// SilentMode turns off both link buzzer sounds.
void TVKX_DVX_COM::LinkBuzzerConnect() {
    if (!SilentMode) {
        BuzzerOnOff(DVX_LINK_BUZZER_CONNECT);
    }
}

void TVKX_DVX_COM::LinkBuzzerDisconnect() {
    if (!SilentMode) {
        BuzzerOnOff(DVX_LINK_BUZZER_FINISH);
    }
}

void TVKX_DVX_COM::SetLogLevel(const QByteArray& level) {
    dvx_log_level(level.constData());
    LogMessage(QStringLiteral("LogLevel: %1").arg(QString::fromUtf8(level)), cslNote);
}

void TVKX_DVX_COM::SetLogFile(const QByteArray& file) {
    // An empty file name leaves the library's log target unchanged.
    if (!file.isEmpty()) {
        dvx_log_file(file.constData());
        LogMessage(QStringLiteral("LogFile: %1").arg(QString::fromUtf8(file)), cslNote);
    }
}

// ---- commands ---------------------------------------------------------------------------------------------

template <typename F> bool TVKX_DVX_COM::WithHandle(F&& command) {
    std::shared_lock lock(m_handleLock);
    if (m_handle == nullptr) {
        return false;
    }
    // Always taken after m_handleLock, and it lets one command at a time talk to the device. The
    // byte counter in StartTransfer takes only the handle lock, so it can read counts while a
    // command runs.
    std::lock_guard one(m_commandLock);
    return command(m_handle);
}

bool TVKX_DVX_COM::read_raw(const QByteArray& filename, QByteArray& raw) {
    // Cleared first, so a failed read leaves raw empty; an empty file reads as a success with raw
    // empty.
    raw.clear();
    return WithHandle([&](dvx_com_handle_t* h) {
        dvx_data_t* data = dvx_com_read(h, filename.constData());
        if (data == nullptr) {
            LogMessage(QStringLiteral("Data = NIL"), cslWarning);
            return false;
        }
        if (data->length > 0) {
            raw = QByteArray(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
        }
        // The bytes were copied above, so the library's buffer can be released.
        dvx_data_close(data);
        LogMessage(QStringLiteral("Stream Size: %1").arg(raw.size()), cslNote);
        return true;
    });
}

bool TVKX_DVX_COM::write_raw(const QByteArray& filename, const QByteArray& bytes) {
    // An empty write is an empty file; the library refuses a null byte pointer.
    static const std::uint8_t none = 0;
    const auto* first = bytes.isEmpty() ? &none : reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // The data object is made before the handle lock is taken, and it is closed whether or not the
    // write ran.
    dvx_data_t* data = dvx_data_create(first, std::size_t(bytes.size()));
    if (data == nullptr) {
        return false;
    }
    const bool ok =
        WithHandle([&](dvx_com_handle_t* h) { return dvx_com_write(h, filename.constData(), data); });
    dvx_data_close(data);
    return ok;
}

bool TVKX_DVX_COM::read_file_to_MsgPack(const QByteArray& filename, QByteArray& raw) {
    // An empty answer counts as a failure here.
    return read_raw(filename, raw) && !raw.isEmpty();
}

// Appends to result instead of replacing it, so callers clear it first. Paths that are not wrapped
// give the raw bytes.
bool TVKX_DVX_COM::read_file_to_stream(const QByteArray& filename, QByteArray& result) {
    try {
        QByteArray raw;
        if (!read_raw(filename, raw) || raw.isEmpty()) {
            return false;
        }
        if (!isWrappedPath(filename)) {
            result.append(raw);
            return true;
        }
        // A wrapped file is one bin (or text) value; anything else, nil above all, is a failed read.
        TVKX_QMsgPack parsed;
        parsed.Parse(raw);
        if (parsed.Values().empty()) {
            return false;
        }
        const msgpack::object& value = parsed.Values().front();
        if (value.type != msgpack::type::BIN && value.type != msgpack::type::STR) {
            LogMessage(QStringLiteral("%1: answer is no file content").arg(QString::fromUtf8(filename)),
                       cslError);
            return false;
        }
        // Only the first value's content is appended; any bytes behind that value are ignored.
        result.append(MsgNode::asBytes(value));
        return true;
    } catch (const std::exception& e) {
        LogMessage(QString::fromUtf8(e.what()), cslError);
        return false;
    }
}

bool TVKX_DVX_COM::write_stream_to_DVX(const QByteArray& stream, const QByteArray& filenameDVX) {
    try {
        // Any std::exception from packing or writing becomes a logged false.
        return write_raw(filenameDVX, stream);
    } catch (const std::exception& e) {
        LogMessage(QString::fromUtf8(e.what()), cslError);
        return false;
    }
}

bool TVKX_DVX_COM::delete_file_from_DVX(const QByteArray& filenameDVX) {
    return WithHandle([&](dvx_com_handle_t* h) { return dvx_com_remove(h, filenameDVX.constData()); });
}

bool TVKX_DVX_COM::ls(const QByteArray& path, QStringList& list) {
    // Cleared first, so a failed listing leaves the list empty.
    list.clear();
    QByteArray raw;
    const bool ok = WithHandle([&](dvx_com_handle_t* h) {
        dvx_data_t* data = dvx_com_ls(h, path.constData());
        if (data == nullptr) {
            return false;
        }
        raw = QByteArray(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
        dvx_data_close(data);
        return true;
    });
    if (!ok || raw.isEmpty()) {
        return false;
    }
    TVKX_QMsgPack parsed;
    // A parse failure throws to the caller, since nothing here catches it.
    parsed.Parse(raw);
    // The answer must be one MessagePack array of names.
    if (parsed.Values().empty() || !MsgNode::isArray(parsed.Values().front())) {
        return false;
    }
    const msgpack::object& names = parsed.Values().front();
    for (std::uint32_t i = 0; i < names.via.array.size; ++i) {
        list.append(MsgNode::asString(names.via.array.ptr[i]));
    }
    return true;
}

bool TVKX_DVX_COM::FileInfo(const QByteArray& path, dvx_com_fs_t& info) {
    return WithHandle([&](dvx_com_handle_t* h) { return dvx_com_fs(h, &info, path.constData()); });
}

// Re-packs the file's first value with msgpack-cxx, so bytes behind it are dropped and the result
// carries msgpack-cxx's encoding of that value.
bool TVKX_DVX_COM::GetFileAsStream(const QByteArray& filename, QByteArray& stream) {
    stream.clear();
    try {
        QByteArray raw;
        if (!read_file_to_MsgPack(filename, raw)) {
            return false;
        }
        TVKX_QMsgPack parsed;
        parsed.Parse(raw);
        if (parsed.Values().empty()) {
            return false;
        }
        stream = pack(parsed.Values().front());
        return true;
    } catch (const std::exception& e) {
        LogMessage(QString::fromUtf8(e.what()), cslError);
        stream.clear();
        return false;
    }
}

bool TVKX_DVX_COM::CheckSDCard() {
    QStringList names;
    if (!ls("/", names)) {
        return false;
    }
    // Matches in any case, with or without a trailing slash.
    return std::any_of(names.begin(), names.end(), [](const QString& n) {
        return n.compare(QLatin1String("sdcard"), Qt::CaseInsensitive) == 0 ||
               n.compare(QLatin1String("sdcard/"), Qt::CaseInsensitive) == 0;
    });
}

void TVKX_DVX_COM::TransStreamToMSG(QByteArray& stream) {
    // Works in place: the caller's buffer becomes the bin value, so 3 bytes grow to 5.
    stream = packBin(stream);
}

bool TVKX_DVX_COM::GetDeviceConf(QByteArray& stream) {
    stream.clear();
    const bool ok = read_file_to_stream("/sdcard/DEVICE.CFG", stream);
    // The size is logged even when the read failed.
    LogMessage(QStringLiteral("DEVICE.CFG Size: %1").arg(stream.size()), cslNote);
    return ok;
}

bool TVKX_DVX_COM::GetOptions(QByteArray& stream) {
    stream.clear();
    if (!read_file_to_stream("/sdcard/OPTIONS.CFG", stream)) {
        return false;
    }
    TVKX_QMsgPack parsed;
    parsed.Parse(stream); // an option file that is no MessagePack throws to the caller
    // The parsed value only serves as a check; stream keeps the raw option bytes.
    return true;
}

bool TVKX_DVX_COM::GetMDEConf(QByteArray& stream) {
    stream.clear();
    return read_file_to_stream("/sdcard/MDE.CFG", stream);
}

// Changes the caller's buffer, which holds the wrapped bytes afterwards.
bool TVKX_DVX_COM::SaveDeviceConf(QByteArray& stream) {
    TransStreamToMSG(stream);
    LogMessage(QStringLiteral("Stream Size: %1").arg(stream.size()), cslNote);
    return write_stream_to_DVX(stream, "/sdcard/DEVICE.CFG");
}

bool TVKX_DVX_COM::SaveFactoryCal(QByteArray& stream) {
    TransStreamToMSG(stream);
    LogMessage(QStringLiteral("Stream Size: %1").arg(stream.size()), cslNote);
    return write_stream_to_DVX(stream, "/sdcard/FACTORY.CAL");
}

bool TVKX_DVX_COM::SaveMDECFG(QByteArray& stream) {
    TransStreamToMSG(stream);
    LogMessage(QStringLiteral("Stream Size: %1").arg(stream.size()), cslNote);
    return write_stream_to_DVX(stream, "/sdcard/MDE.CFG");
}

bool TVKX_DVX_COM::SaveTranslation(QByteArray& stream, const QByteArray& langKey) {
    // The size is logged before wrapping, unlike in the other save methods.
    LogMessage(QStringLiteral("Stream Size: %1 Key: %2").arg(stream.size()).arg(QString::fromUtf8(langKey)),
               cslNote);
    TransStreamToMSG(stream);
    // The key becomes the file name: 'de' writes /sdcard/UPDATE/PO/de.MO.
    return write_stream_to_DVX(stream, "/sdcard/UPDATE/PO/" + langKey + ".MO");
}

// ---- formatting and firmware ------------------------------------------------------------------------------

bool TVKX_DVX_COM::Mkfs() {
    // Five bytes: 0xCE, the MessagePack prefix of a 32-bit unsigned integer, then the guard word,
    // most significant byte first.
    QByteArray command(5, '\0');
    command[0] = char(0xCE);
    for (int i = 0; i < 4; ++i) {
        command[1 + i] = char((MkfsGuard >> (24 - 8 * i)) & 0xFF);
    }
    if (!write_raw("/mkfs", command)) {
        return false;
    }
    // Polls until the device reads back false, the time limit passes or the connection closes.
    const auto deadline = std::chrono::steady_clock::now() + MkfsTimeLimit;
    for (int step = 1;; ++step) {
        // Each step sleeps 50 ms, so reading /mkfs on every 40th step means a read about every 2
        // s; the first read comes after 39 sleeps, at 1.95 s.
        if (step % 40 == 0) {
            QByteArray raw;
            // A failed or empty read ends the wait at once.
            if (!read_raw("/mkfs", raw) || raw.isEmpty()) {
                LogMessage(QStringLiteral("Mkfs: polling failed"), cslError);
                return false;
            }
            try {
                TVKX_QMsgPack parsed;
                parsed.Parse(raw);
                if (!parsed.Values().empty() && parsed.Values().front().type == msgpack::type::BOOLEAN &&
                    !parsed.Values().front().via.boolean) {
                    return true;
                }
            } catch (const std::exception& e) {
                // An unreadable answer only draws a warning, and polling goes on.
                LogMessage(QString::fromUtf8(e.what()), cslWarning);
            }
        }
        // Checked after the poll, so a read at the deadline still counts.
        if (std::chrono::steady_clock::now() >= deadline || !GetComState()) {
            LogMessage(QStringLiteral("Mkfs: no end of formatting"), cslError);
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

bool TVKX_DVX_COM::FirmwareUpdate(QByteArray& image) {
    // Runs on the calling thread, and the image buffer is wrapped in place.
    TransStreamToMSG(image);
    if (!write_stream_to_DVX(image, "/sdcard/UPDATE.BIN")) {
        return false;
    }
    // The index is an empty bin value, the two bytes C4 00.
    return write_stream_to_DVX(packBin(QByteArray()), "/sdcard/UPDATE.IDX");
}

// ---- transfers --------------------------------------------------------------------------------------------

void TVKX_DVX_COM::ReapTransfers() {
    // Only threads that have marked themselves done are joined, so this never waits for a running
    // transfer.
    std::lock_guard lock(m_transferListLock);
    for (auto it = m_transferList.begin(); it != m_transferList.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = m_transferList.erase(it);
        } else {
            ++it;
        }
    }
}

void TVKX_DVX_COM::StartTransfer(std::function<bool(QByteArray&)> work,
                                 std::function<void(bool, const QByteArray&)> done) {
    ReapTransfers();
    // m_transfers counts this transfer from here until its done callback runs on this object's
    // thread.
    ++m_transfers;
    std::lock_guard lock(m_transferListLock);
    // A std::list keeps each element's address while others are added or erased, so the thread can
    // hold a reference to its own entry; the entry is erased only after done is set.
    Transfer& transfer = m_transferList.emplace_back();
    transfer.thread = std::thread([this, &transfer, work = std::move(work), done = std::move(done)] {
        // The byte counter of this transfer reports until this transfer ends, whatever others do.
        std::mutex counterLock;
        std::condition_variable counterWake;
        bool finished = false;
        // Reports byte counts every 200 ms until finished is set; the lock is dropped while the
        // device is queried.
        std::thread counter([&] {
            std::unique_lock wait(counterLock);
            while (!finished) {
                wait.unlock();
                std::uint32_t sent = 0, received = 0;
                bool counted = false;
                {
                    // try_to_lock: while an open or close holds the handle exclusively, this round
                    // is skipped instead of waiting.
                    std::shared_lock handle(m_handleLock, std::try_to_lock);
                    if (handle.owns_lock() && m_handle != nullptr) {
                        counted = dvx_com_bytecount(m_handle, &sent, &received);
                    }
                }
                if (counted) {
                    Post([this, sent, received] { emit OnByteCountSync(this, sent, received); });
                }
                wait.lock();
                // The wait ends early when the transfer finishes.
                counterWake.wait_for(wait, 200ms, [&] { return finished; });
            }
        });
        bool ok = false;
        QByteArray result;
        try {
            // Any exception leaves ok false; only the texts of std::exception are logged.
            ok = work(result);
        } catch (const std::exception& e) {
            LogMessage(QString::fromUtf8(e.what()), cslError);
        } catch (...) {
        }
        {
            std::lock_guard stop(counterLock);
            finished = true;
        }
        // The counter is stopped and joined before the result is posted, so all its byte-count
        // signals are queued ahead of the result.
        counterWake.notify_all();
        counter.join();
        // The result passes to this object's thread whole; the worker keeps no share of it.
        Post([this, ok, done, result = std::move(result)] {
            // Decremented on this object's thread, just before the result is handed on.
            --m_transfers;
            done(ok, result);
        });
        // Set last, so ReapTransfers only joins a thread that has nothing left to do.
        transfer.done = true;
    });
}

void TVKX_DVX_COM::GetStreamFromFile(const QByteArray& filename) {
    // The path is copied unshared, because the read runs on the worker.
    StartTransfer(
        [this, path = unshared(filename)](QByteArray& result) { return read_file_to_stream(path, result); },
        [this](bool ok, const QByteArray& result) { emit OnDataReaded(this, ok, result); });
}

// With transformToMsg, the whole file is read into memory and wrapped as one bin value; otherwise
// the library opens the local file and writes it as it is.
bool TVKX_DVX_COM::SendFile(const QString& source, const QByteArray& dest, bool transformToMsg) {
    if (transformToMsg) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        return write_stream_to_DVX(packBin(file.readAll()), dest);
    }
    // QFile::encodeName gives the file name in the local file-system encoding.
    dvx_data_t* data = dvx_data_open(QFile::encodeName(source).constData());
    if (data == nullptr) {
        return false;
    }
    const bool ok = WithHandle([&](dvx_com_handle_t* h) { return dvx_com_write(h, dest.constData(), data); });
    dvx_data_close(data);
    return ok;
}

void TVKX_DVX_COM::save_file_to_DVX(const QString& source, const QByteArray& dest, bool transformToMsg) {
    // Source and destination are copied, so the worker shares no string data with the caller.
    StartTransfer([this, file = QString(source.constData(), source.size()), path = unshared(dest),
                   transformToMsg](QByteArray&) { return SendFile(file, path, transformToMsg); },
                  [this](bool ok, const QByteArray&) { emit OnDataPosted(this, ok); });
}

void TVKX_DVX_COM::save_Stream_To_DVX(const QByteArray& stream, const QByteArray& dest) {
    StartTransfer([this, bytes = unshared(stream),
                   path = unshared(dest)](QByteArray&) { return write_stream_to_DVX(packBin(bytes), path); },
                  [this](bool ok, const QByteArray&) { emit OnDataPosted(this, ok); });
}

namespace {
// The update marker written after an image was uploaded.
QByteArray updateMarker() {
    // The text is packed as a MessagePack string and then wrapped as bin: A6 and the six
    // characters inside C4 07, nine bytes in all.
    return packBin(pack(std::string("HELLO!")));
}
} // namespace

void TVKX_DVX_COM::UpdateFirmware(const QByteArray& image) {
    // The marker follows on the worker too, so the user-interface thread never waits for the device.
    StartTransfer(
        [this, bytes = unshared(image)](QByteArray&) {
            // The marker is written only when the image was written.
            return write_stream_to_DVX(packBin(bytes), "/sdcard/UPDATE.BIN") &&
                   write_stream_to_DVX(updateMarker(), "/sdcard/UPDATE.IDX");
        },
        [this](bool ok, const QByteArray&) { emit OnUpdateReady(this, ok); });
}

// Reads the local file on the worker and wraps it as the other overload does.
void TVKX_DVX_COM::UpdateFirmware(const QString& filename) {
    StartTransfer(
        [this, file = QString(filename.constData(), filename.size())](QByteArray&) {
            return SendFile(file, "/sdcard/UPDATE.BIN", true) &&
                   write_stream_to_DVX(updateMarker(), "/sdcard/UPDATE.IDX");
        },
        [this](bool ok, const QByteArray&) { emit OnUpdateReady(this, ok); });
}

// ---- device values ----------------------------------------------------------------------------------------

template <typename R, typename F> R TVKX_DVX_COM::Guarded(R failed, F&& body) {
    // Only std::exception is turned into the failed value; any other exception passes on.
    try {
        return body();
    } catch (const std::exception& e) {
        LogMessage(QString::fromUtf8(e.what()), cslError);
        return failed;
    }
}

// Reads a device file and hands its first value to use. It returns none when the read fails, the
// file is empty or the file holds no value; a parse failure throws, so callers wrap it in Guarded.
template <typename R, typename F> R TVKX_DVX_COM::WithValue(const QByteArray& path, R none, F&& use) {
    QByteArray raw;
    if (!read_file_to_MsgPack(path, raw)) {
        return none;
    }
    TVKX_QMsgPack parsed;
    parsed.Parse(raw);
    if (parsed.Values().empty()) {
        return none;
    }
    return use(parsed.Values().front());
}

bool TVKX_DVX_COM::SetDVXTime(const QDateTime& time) {
    return Guarded(false, [&] {
        // The local wall-clock time counted as if it were UTC, in whole seconds.
        const QTime t = time.time();
        // Milliseconds are dropped: local 14:05:30.750 is sent as 14:05:30 on the same date, read
        // as UTC and multiplied by 1000, so the last three digits are always zero.
        const QDateTime asUtc(time.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
        return write_raw("/time", pack(std::int64_t(asUtc.toSecsSinceEpoch()) * 1000));
    });
}

// Only an exception gives false; an unreadable file, or a value that is no integer, returns true
// and leaves time unchanged.
bool TVKX_DVX_COM::GetDVXTime(QDateTime& time) {
    return Guarded(false, [&] {
        return WithValue("/time", true, [&](const msgpack::object& value) {
            if (MsgNode::isInteger(value)) {
                const QDateTime utc =
                    QDateTime::fromSecsSinceEpoch(MillisecondsToSeconds(MsgNode::asInteger(value)), Qt::UTC);
                // The UTC fields are reused as local wall-clock time, undoing SetDVXTime's shift.
                time = QDateTime(utc.date(), utc.time());
            }
            return true;
        });
    });
}

// Same rule: mode changes only for an integer value, and only an exception gives false.
bool TVKX_DVX_COM::GetDevMode(int& mode) {
    return Guarded(false, [&] {
        return WithValue("/dev_mode", true, [&](const msgpack::object& value) {
            if (MsgNode::isInteger(value)) {
                mode = int(MsgNode::asInteger(value));
            }
            return true;
        });
    });
}

// Written without Guarded, unlike the other setters.
bool TVKX_DVX_COM::SetDevMode(int mode) {
    LogMessage(QStringLiteral("Mode: %1").arg(mode), cslNote);
    return write_raw("/dev_mode", pack(mode));
}

// Packed as an unsigned integer in its shortest form.
bool TVKX_DVX_COM::SetDVXSerialNo(std::uint32_t serial) {
    return Guarded(false, [&] { return write_raw("/serial", pack(serial)); });
}

bool TVKX_DVX_COM::GetMac(QByteArray& mac) {
    return Guarded(false, [&] {
        // Unlike the getters above, an unreadable file gives false here.
        return WithValue("/bt_mac", false, [&](const msgpack::object& value) {
            if (value.type != msgpack::type::STR) {
                return false;
            }
            mac = MsgNode::asBytes(value).trimmed();
            // The all-f address counts as no MAC and gives false, though mac has already been set.
            return mac != "ffffffffffff";
        });
    });
}

bool TVKX_DVX_COM::GetDeviceToken(QByteArray& token) {
    QByteArray content;
    if (!read_file_to_stream("/sdcard/EXT/TOKEN.JWT", content)) {
        LogMessage(QStringLiteral("Gerätetoken konnte nicht ermittelt werden!"), cslError);
        return false;
    }
    // The token is set even when empty; empty content gives false.
    token = content;
    return !content.isEmpty();
}

bool TVKX_DVX_COM::SetDeviceToken(const QByteArray& token) {
    QByteArray stream = token;
    TransStreamToMSG(stream);
    LogMessage(QStringLiteral("Stream size: %1").arg(stream.size()), cslNote);
    return write_stream_to_DVX(stream, "/sdcard/EXT/TOKEN.JWT");
}

std::optional<QByteArray> TVKX_DVX_COM::GetBatteryInfoStream() {
    using Result = std::optional<QByteArray>;
    // std::nullopt means a parse or other exception; an empty array means the file could not be
    // read or held no value.
    return Guarded<Result>(std::nullopt, [&] {
        // Only the first value is re-packed and returned, in msgpack-cxx's encoding.
        return WithValue<Result>("/battery", QByteArray(), [&](const msgpack::object& value) -> Result {
            msgpack::sbuffer buffer;
            msgpack::pack(buffer, value);
            return QByteArray(buffer.data(), qsizetype(buffer.size()));
        });
    });
}

std::unique_ptr<TVKX_DVX_Battery> TVKX_DVX_COM::GetBatteryInfo() {
    using Result = std::unique_ptr<TVKX_DVX_Battery>;
    return Guarded<Result>(nullptr, [&] {
        // A value that is no map gives null, as do an unreadable file and any exception.
        return WithValue<Result>("/battery", nullptr, [&](const msgpack::object& map) -> Result {
            if (!MsgNode::isMap(map)) {
                return nullptr;
            }
            auto battery = std::make_unique<TVKX_DVX_Battery>();
            // A missing key reads as 0.
            const auto integer = [&](const char* key) -> std::int64_t {
                const msgpack::object* v = findText(map, key);
                return v != nullptr ? MsgNode::asInteger(*v) : 0;
            };
            battery->Current = std::int32_t(integer("current"));
            battery->Soc = std::uint32_t(integer("soc"));
            battery->Voltage = std::uint32_t(integer("voltage"));
            // Narrowed by cast, so a value of 70000 stored in a 16-bit field becomes 4464.
            battery->Bq27741Flags = std::uint16_t(integer("bq27741_flags"));
            battery->RemCap = std::uint32_t(integer("rem_cap"));
            battery->Bq27741Status = std::uint16_t(integer("bq27741_status"));
            battery->FullCap = std::uint32_t(integer("full_cap"));
            if (const msgpack::object* v = findText(map, "chg_state")) {
                battery->ChgState = MsgNode::asString(*v);
            }
            return battery;
        });
    });
}

// Writes into values without clearing it, so entries already there stay unless a channel
// overwrites them; channels is cleared. Returns true even when the file cannot be read; only an
// exception, such as a channel name that is no whole number, gives false.
bool TVKX_DVX_COM::ReadSensorMap(const QByteArray& path, QMap<double, double>* values,
                                 QStringList* channels) {
    return Guarded(false, [&] {
        // Numeric values by channel (NaN left out) and every channel key as text, sorted.
        if (channels != nullptr) {
            channels->clear();
        }
        WithValue("/sense/" + path, true, [&](const msgpack::object& map) {
            for (std::uint32_t i = 0; MsgNode::isMap(map) && i < map.via.map.size; ++i) {
                const msgpack::object_kv& kv = map.via.map.ptr[i];
                if (values != nullptr) {
                    const double v = MsgNode::asDouble(kv.val);
                    // A NaN reading keeps any earlier value under that key.
                    if (!std::isnan(v)) {
                        (*values)[MsgNode::asDouble(kv.key)] = v;
                    }
                }
                if (channels != nullptr) {
                    channels->append(MsgNode::asString(kv.key));
                }
            }
            return true;
        });
        if (channels != nullptr) {
            // A key such as 'x' makes sortNumeric throw, which Guarded turns into false.
            sortNumeric(*channels, [](const QString& s) { return s; });
        }
        return true;
    });
}

bool TVKX_DVX_COM::GetDVXAd(QMap<double, double>& values) {
    return ReadSensorMap("ad", &values, nullptr);
}

bool TVKX_DVX_COM::GetDVXAd(QStringList& channels) {
    return ReadSensorMap("ad", nullptr, &channels);
}

bool TVKX_DVX_COM::GetDVXAd(QMap<double, double>& values, QStringList& channels) {
    return ReadSensorMap("ad", &values, &channels);
}

bool TVKX_DVX_COM::GetDVXMeas(QMap<double, double>& values) {
    return ReadSensorMap("meas", &values, nullptr);
}

// Merges into states: a line whose name the device reports is replaced, a new name is appended,
// and lines the device does not report stay.
bool TVKX_DVX_COM::GetDVXState(QStringList& states) {
    return Guarded(false, [&] {
        return WithValue("/sense/state", true, [&](const msgpack::object& map) {
            for (std::uint32_t i = 0; MsgNode::isMap(map) && i < map.via.map.size; ++i) {
                const QString name = MsgNode::asString(map.via.map.ptr[i].key);
                const QString line = name + QLatin1Char('=') + MsgNode::asString(map.via.map.ptr[i].val);
                const auto same = std::find_if(states.begin(), states.end(),
                                               [&](const QString& l) { return nameOfLine(l) == name; });
                if (same != states.end()) {
                    *same = line;
                } else {
                    states.append(line);
                }
            }
            // Numbered switches in their order; named ones, which the numbering cannot place, after them by
            // name.
            std::stable_sort(states.begin(), states.end(), [](const QString& a, const QString& b) {
                bool okA = false, okB = false;
                const qulonglong na = nameOfLine(a).toULongLong(&okA);
                const qulonglong nb = nameOfLine(b).toULongLong(&okB);
                if (okA && okB) {
                    return na < nb;
                }
                if (okA != okB) {
                    return okA;
                }
                return nameOfLine(a) < nameOfLine(b);
            });
            return true;
        });
    });
}

// Writes the device's whole switch map back in its own order with only the named switches changed:
// {'1': 0, '2': 1} and the line '2=0' give {'1': 0, '2': 0}. A line without an integer value, or
// with an unknown name, throws before anything is written, and Guarded returns false.
bool TVKX_DVX_COM::SetDVXState(const QStringList& states) {
    return Guarded(false, [&] {
        return WithValue("/sense/state", false, [&](const msgpack::object& map) {
            if (!MsgNode::isMap(map)) {
                return false;
            }
            // One slot per map entry; a later line with the same name overwrites an earlier one.
            std::vector<std::optional<std::int64_t>> changed(map.via.map.size);
            for (const QString& line : states) {
                const QString name = nameOfLine(line);
                bool ok = false;
                const qlonglong value = line.section(QLatin1Char('='), 1).toLongLong(&ok);
                if (!ok) {
                    throw std::runtime_error("'" + line.toStdString() + "' holds no integer value");
                }
                std::uint32_t i = 0;
                while (i < map.via.map.size && MsgNode::asString(map.via.map.ptr[i].key) != name) {
                    ++i;
                }
                if (i == map.via.map.size) {
                    throw std::runtime_error("no switch '" + name.toStdString() + "'");
                }
                changed[i] = value;
            }
            msgpack::sbuffer buffer;
            msgpack::packer<msgpack::sbuffer> packer(buffer);
            packer.pack_map(map.via.map.size);
            for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
                packer.pack(map.via.map.ptr[i].key);
                if (changed[i]) {
                    packer.pack(*changed[i]);
                } else {
                    // Unchanged values are packed again as they were read.
                    packer.pack(map.via.map.ptr[i].val);
                }
            }
            return write_raw("/sense/state", packed(buffer));
        });
    });
}

// Writes [channelId, offset, gain, [cx], [px]]. Every number but the channel id goes through
// packFloat64 as a float 64, so a gain of 2.0 stays a float.
bool TVKX_DVX_COM::SetDVXCalSet(std::uint32_t channelId, double offset, double gain,
                                const std::vector<double>& cx, const std::vector<double>& px) {
    return Guarded(false, [&] {
        msgpack::sbuffer buffer;
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_array(5);
        packer.pack(channelId);
        packFloat64(buffer, offset);
        packFloat64(buffer, gain);
        for (const auto* list : {&cx, &px}) {
            packer.pack_array(std::uint32_t(list->size()));
            for (double v : *list) {
                packFloat64(buffer, v);
            }
        }
        return write_raw("/debug/cal_set", packed(buffer));
    });
}

// An unreadable file gives an empty list. Parse errors and EMeasInfoError are not caught here and
// reach the caller.
std::vector<TVKX_DVX_MeasInfo> TVKX_DVX_COM::GetMeasDir() {
    std::vector<TVKX_DVX_MeasInfo> entries;
    WithValue("/measdir", true, [&](const msgpack::object& map) {
        // The directory is a map from folder name to an array of [name, size] entries, and each
        // file yields one output entry.
        for (std::uint32_t i = 0; MsgNode::isMap(map) && i < map.via.map.size; ++i) {
            const QString folder = MsgNode::asString(map.via.map.ptr[i].key);
            const msgpack::object& files = map.via.map.ptr[i].val;
            for (std::uint32_t j = 0; j < MsgNode::count(files); ++j) {
                const msgpack::object& file = MsgNode::item(files, j);
                if (!MsgNode::isArray(file) || MsgNode::count(file) != 2) {
                    throw EMeasInfoError("measurement directory entry is not [name, size]");
                }
                TVKX_DVX_MeasInfo info;
                info.SetDirectory(folder);
                info.SetFileName(MsgNode::asString(MsgNode::item(file, 0)));
                info.ByteCount = MsgNode::asInteger(MsgNode::item(file, 1));
                entries.push_back(std::move(info));
            }
        }
        return true;
    });
    return entries;
}

// Deletes only folders without files. Returns whether every attempted delete succeeded, and true
// when none was needed; refused names do not change the result.
bool TVKX_DVX_COM::DeleteEmptyDirectories() {
    return Guarded(false, [&] {
        return WithValue("/measdir", false, [&](const msgpack::object& map) {
            if (!MsgNode::isMap(map)) {
                return false;
            }
            bool all = true;
            for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
                if (MsgNode::count(map.via.map.ptr[i].val) != 0) {
                    continue;
                }
                // Only a date folder name: never the measurement folder itself nor a path out of it.
                const QByteArray name = MsgNode::asBytes(map.via.map.ptr[i].key);
                // Exactly eight digits: '12345678' passes, while 'MEAS' and '../x' are refused.
                const bool dateName = name.size() == 8 && std::all_of(name.begin(), name.end(), [](char c) {
                                          return c >= '0' && c <= '9';
                                      });
                if (!dateName) {
                    LogMessage(QStringLiteral("refused to delete measurement folder '%1'")
                                   .arg(QString::fromUtf8(name)),
                               cslWarning);
                    continue;
                }
                // The delete comes first in the expression, so one failure does not stop the
                // following folders from being tried.
                all = delete_file_from_DVX("/sdcard/MEAS/" + name) && all;
            }
            return all;
        });
    });
}
