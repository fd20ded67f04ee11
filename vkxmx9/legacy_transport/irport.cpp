#include "irport.h"

#include "frame_log.h"
#include "irframe.h"

#include <AppFolders.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <optional>

namespace {

std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool startsWithUpper(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == prefix;
}

bool isAbgleich(const std::string& description) {
    return startsWithUpper(description, TIrPort::kAbgleichPrefix);
}

// Infrared adapters whose encoder must be told the line speed.
bool needsEncoder(const std::string& description) {
    return description == TIrPort::kIrAdapter10 || description == TIrPort::kIrAdapter11 ||
           isAbgleich(description) || description == TIrPort::kTolbekAdapter11;
}

// Adapters that hear their own transmission; decided by the port name.
bool removesEcho(const std::string& port) {
    return port == TIrPort::kIrAdapter11 || port == TIrPort::kTolbekAdapter11 || isAbgleich(port);
}

bool listedDescription(const std::string& d) {
    return needsEncoder(d) || d == TIrPort::kUsbConverter;
}

bool automaticDescription(const std::string& d) {
    return d == TIrPort::kIrAdapter10 || d == TIrPort::kIrAdapter11 || d == TIrPort::kTolbekAdapter11;
}

template <class T> T parseNumber(const std::string& text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw EConvertError("'" + text + "' ist kein gültiger ganzzahliger Wert");
    return value;
}

// Speed code of the infrared encoder per line speed.
std::optional<std::uint8_t> encoderCode(const std::string& baud) {
    static const std::pair<const char*, std::uint8_t> table[] = {
        {"1200", 0x1C},  {"2400", 0x1A},  {"4800", 0x18},   {"9600", 0x16},   {"19200", 0x13},
        {"38400", 0x12}, {"57600", 0x11}, {"115200", 0x10}, {"230400", 0x10},
    };
    for (const auto& [text, code] : table)
        if (baud == text)
            return code;
    return std::nullopt;
}

std::optional<link_ir_baudrate_t> linkSpeed(const std::string& baud) {
    if (baud == "9600")
        return IR_BAUD_R593_9K6;
    if (baud == "19200")
        return IR_BAUD_19K2;
    if (baud == "38400")
        return IR_BAUD_R593_38K4;
    if (baud == "57600")
        return IR_BAUD_R593_57K6;
    if (baud == "115200")
        return IR_BAUD_R593_115K2;
    return std::nullopt;
}

// Serial writes: the limit when none is set, and the largest limit a setting can give.
constexpr std::uint32_t kDefaultWriteLimitMs = 1000;
constexpr std::uint64_t kMaxWriteLimitMs = 0x7FFFFFFF;

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Serial ports of this machine: built-in ports as "COMn", all others by their device path.
std::vector<std::string> serialPorts() {
    std::vector<std::string> ports;
    const std::string sys = "/sys/class/tty";
    DIR* dir = ::opendir(sys.c_str());
    if (!dir)
        return ports;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto& name : names) {
        if (name.rfind("ttyS", 0) == 0) {
            // Built-in UARTs are always registered; only those with a port type behind them exist.
            std::ifstream type(sys + "/" + name + "/type");
            int value = 0;
            if (!(type >> value) || value == 0)
                continue;
            ports.push_back("COM" + std::to_string(std::stoi(name.substr(4)) + 1));
        } else {
            ports.push_back("/dev/" + name);
        }
    }
    return ports;
}

} // namespace

std::vector<std::string> splitCommaText(const std::string& text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            const auto end = text.find('"', i + 1);
            items.push_back(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            const auto end = text.find(',', i);
            if (end != i)
                items.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? text.size() : end;
        }
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return items;
}

// ---------------------------------------------------------------------------------------------------------
// Port names

TIrPort::Road TIrPort::roadOf(const std::string& port) {
    if (port.size() >= 6 && startsWithUpper(port, "LINK_"))
        return Road::Link;
    if (startsWithUpper(port, "COM") || (!port.empty() && port[0] == '/'))
        return Road::Serial;
    return Road::Ftdi;
}

namespace {
// A device path that names a terminal device: a serial port or USB-serial adapter (/dev/tty*), a
// pseudo-terminal (/dev/pts/*) or udev's stable name of one (/dev/serial/*), without "." or ".." steps that
// could lead out of those places. Nothing else is ever opened as a port.
bool terminalDevicePath(const std::string& path) {
    bool placed = false;
    for (const std::string prefix : {"/dev/tty", "/dev/pts/", "/dev/serial/"})
        placed = placed || (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0);
    if (!placed || path.back() == '/')
        return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

std::string TIrPort::serialDevicePath(const std::string& port) {
    if (!port.empty() && port[0] == '/')
        return terminalDevicePath(port) ? port : std::string();
    if (!startsWithUpper(port, "COM"))
        return {};
    const std::string digits = port.substr(3);
    unsigned number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || number == 0 ||
        number > 256)
        return {};
    return "/dev/ttyS" + std::to_string(number - 1);
}

TIrPort::TIrPort(TransportHost& host, std::shared_ptr<FtdiBackend> ftdi)
    : host_(host), ftdi_(std::move(ftdi)) {}

TIrPort::~TIrPort() {
    serial_.close();
    closeFtdiHandle();
    if (FLINK_)
        FLINK_->Disconnect();
}

FtdiBackend& TIrPort::ftdi() {
    if (!ftdi_) {
        static std::shared_ptr<FtdiBackend> shared = makeLibFtdiBackend();
        ftdi_ = shared;
    }
    return *ftdi_;
}

void TIrPort::diag(const std::string& line) {
    if (host_.diagnosticsOn())
        host_.diagnostic(line);
}

namespace {
// Entry and exit lines of an operation in the diagnostic log.
class DiagScope {
public:
    DiagScope(std::function<void(const std::string&)> log, std::string line)
        : log_(std::move(log)), line_(std::move(line)) {
        log_(line_);
    }
    ~DiagScope() { log_(line_); }

private:
    std::function<void(const std::string&)> log_;
    std::string line_;
};
} // namespace

std::string TIrPort::ZeitText(const std::tm& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string TIrPort::DatumText(const std::tm& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, (t.tm_year + 1900) % 100);
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Port lists

std::string TIrPort::GetAllPorts() {
    std::string list;
    for (const auto& port : serialPorts())
        list += quoted(port) + ",";
    try {
        std::string ftdiPart;
        std::uint32_t count = 0;
        if (ftdi().deviceCount(count) == ftdi_status::kOk) {
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string text;
                if (FPort_by_SerialNr) {
                    if (ftdi().serialNumber(i, text) == ftdi_status::kOk)
                        ftdiPart += quoted(text) + ",";
                } else if (ftdi().description(i, text) == ftdi_status::kOk && listedDescription(text)) {
                    ftdiPart += quoted(text) + ",";
                }
            }
        }
        list += ftdiPart;
    } catch (const std::exception&) {
        // No FTDI part.
    }
    try {
        TVKX_LINK link(host_);
        std::string linkPart;
        const int count = link.GetAvailableDevices();
        for (int i = 0; i < count && i < TVKX_LINK::kListCapacity; ++i)
            linkPart += quoted("LINK_" + std::to_string(link.GetLinkID(i))) + ",";
        list += linkPart;
    } catch (const std::exception&) {
        // No link part.
    }
    return list;
}

std::string TIrPort::GetAllUSB_Device() {
    std::string list;
    std::uint32_t count = 0;
    if (ftdi().deviceCount(count) != ftdi_status::kOk)
        return list;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string description, serial;
        ftdi().description(i, description);
        ftdi().serialNumber(i, serial);
        if (!list.empty())
            list += ",";
        list += quoted(description + ";" + serial);
    }
    return list;
}

int TIrPort::GetAllUSBConverter(std::vector<std::string>& converterListe) {
    std::uint32_t count = 0;
    if (ftdi().deviceCount(count) == ftdi_status::kOk) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string description, serial;
            if (ftdi().description(i, description) == ftdi_status::kOk && description == kUsbConverter &&
                ftdi().serialNumber(i, serial) == ftdi_status::kOk)
                converterListe.push_back(serial);
        }
    }
    return static_cast<int>(converterListe.size());
}

// ---------------------------------------------------------------------------------------------------------
// Open and close

void TIrPort::automaticChoice() {
    {
        TVKX_LINK link(host_);
        if (link.GetAvailableDevices() > 0) {
            MyPort = "LINK_" + std::to_string(link.GetLinkID(0));
            return;
        }
    }
    for (const auto& name : splitCommaText(GetAllPorts())) {
        if (automaticDescription(name)) {
            MyPort = name;
            return;
        }
    }
}

void TIrPort::set_Initialisieren(bool value) {
    // An exchange waiting under this open or close must not go on with the port it started with.
    ++portGeneration_;
    if (MyPort.size() < 4)
        automaticChoice();
    switch (roadOf(MyPort)) {
    case Road::Link:
        openLink(value);
        break;
    case Road::Serial:
        openSerial(value);
        break;
    case Road::Ftdi:
        InitialUSB(value);
        break;
    }
}

void TIrPort::openLink(bool value) {
    if (!value) {
        if (FLINK_) {
            FInitialStatus = false;
            FLINK_->Disconnect();
            FLINK_.reset();
        }
        return;
    }
    if (FInitialStatus && FLINK_ && FLINK_->connected())
        return;
    const std::string digits = MyPort.substr(5);
    const auto id = parseNumber<std::uint64_t>(digits);
    auto link = std::make_unique<TVKX_LINK>(host_);
    link->GetAvailableDevices();
    if (!link->Connect(id)) {
        // The unconnected object is released: a later exchange then fails cleanly instead of using it.
        host_.showMessage("ERROR LINK Connect " + digits);
        FInitialStatus = false;
        return;
    }
    if (const auto speed = linkSpeed(MyBaudrate))
        link->SetBaudrate(*speed); // a failure raises and releases the connection with `link`
    int bytesRead = 0;
    link->Read_IR(bytesRead);
    FLINK_ = std::move(link);
    FInitialStatus = true;
}

std::uint32_t TIrPort::writeTimeout(std::size_t bytes) const {
    const std::uint64_t configured =
        std::uint64_t(FTotalWriteTimeout) * bytes + std::uint64_t(FWriteTotalTimeoutConstant);
    if (configured > 0)
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(configured, kMaxWriteLimitMs));
    // No time-out set: a write still ends, after twice the frame's time on the line and a second more, so
    // that a line that takes nothing (stopped output, flow control held) cannot hang the program.
    const std::uint64_t lineMs = serialBaud_ ? bytes * 10 * 1000 / serialBaud_ + 1 : 0;
    return static_cast<std::uint32_t>(2 * lineMs + kDefaultWriteLimitMs);
}

void TIrPort::openSerial(bool value) {
    if (!value) {
        if (serial_.isOpen()) {
            serial_.close();
            FInitialStatus = false;
        }
        return;
    }
    serial_.close();
    FInitialStatus = false;
    std::string path = serialDevicePath(MyPort);
    if (!path.empty()) {
        // A stable name is a link: where it leads must be a terminal device as well.
        char resolved[PATH_MAX];
        path = ::realpath(path.c_str(), resolved) && terminalDevicePath(resolved) ? std::string(resolved)
                                                                                  : std::string();
    }
    if (path.empty() || !serial_.open(path)) {
        if (StoppOnError) {
            host_.showMessage("PORT ERROR :" + (path.empty() ? MyPort : serial_.errorText()));
            host_.showMessage("Ungültiger oder nicht unterstützter ID !! ");
            host_.showWarning("Port konnte nicht korrekt initialisiert werden !!");
        }
        return;
    }
    bool failed = false;
    std::uint32_t baud = 0;
    int dataBits = 0;
    try {
        baud = parseNumber<std::uint32_t>(MyBaudrate);
        dataBits = parseNumber<int>(MyDatenbits);
        serialBaud_ = baud;
    } catch (...) {
        serial_.close(); // never leave the device held after a failed open
        throw;
    }
    // Serial lines here carry 5 to 8 data bits.
    if (dataBits < 5 || dataBits > 8) {
        host_.showMessage("Anzahl der Datenbits nicht möglich");
        failed = true;
    }
    const auto namedParity = SerialLine::parityNamed(MyParity);
    if (!namedParity) {
        host_.showMessage("Parität nicht möglich");
        failed = true;
    }
    const SerialLine::Parity parity = namedParity.value_or(SerialLine::Parity::None);
    // One and a half stop bits exist only with 5 data bits, two only with more.
    const auto namedStopBits = SerialLine::stopBitsNamed(MyStopbits);
    const SerialLine::StopBits stopBits = namedStopBits.value_or(SerialLine::StopBits::One);
    if (!namedStopBits || (stopBits == SerialLine::StopBits::OneAndHalf && dataBits != 5) ||
        (stopBits == SerialLine::StopBits::Two && dataBits == 5)) {
        host_.showMessage("Anzahl der Stopbits nicht möglich");
        failed = true;
    }
    if (!failed)
        failed = !serial_.configure(baud, dataBits, parity, stopBits) || !serial_.purgeTransmit() ||
                 !serial_.purgeReceive();
    if (failed) {
        if (StoppOnError)
            host_.showWarning("Port konnte nicht korrekt initialisiert werden !!");
        serial_.close();
        FInitialStatus = false;
        return;
    }
    FInitialStatus = true;
}

void TIrPort::closeFtdiHandle() {
    if (FT_Handle != 0) {
        ftdi().close(FT_Handle);
        FT_Handle = 0;
    }
}

void TIrPort::InitialUSB(bool aktivieren) {
    const DiagScope scope([this](const std::string& l) { diag(l); }, "TIRPort/" + MyPort + ": InitialUSB");
    try {
        diag("/InitialUSB: Status: Start");
        if (!aktivieren) {
            diag("/InitialUSB: Status Begin Close");
            // The handle is released even when the device is gone, so a new open can take it again.
            closeFtdiHandle();
            FInitialStatus = false;
            diag("/InitialUSB: Status End Close");
            return;
        }
        diag("/InitialUSB: Status InitialisierenOn");
        closeFtdiHandle();
        FInitialStatus = false;
        auto& d = ftdi();
        std::uint32_t count = 0;
        int status = d.deviceCount(count);
        if (status == ftdi_status::kOk && count == 0) {
            throw EUebertragungsfehler(FPort_by_SerialNr
                                           ? "Device mit der SerienNr: \"" + MyPort + "\" not found"
                                           : "9Device: \"" + MyPort + "\" not found");
        }
        if (status >= 1 && status <= 17)
            throw EUebertragungsfehler(ftdi_status::name(status));
        std::string description;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string text;
            if (FPort_by_SerialNr) {
                if (d.serialNumber(i, text) == ftdi_status::kOk && text == MyPort) {
                    d.description(i, description);
                    break;
                }
            } else if (d.description(i, text) == ftdi_status::kOk && text == MyPort) {
                description = text;
                break;
            }
        }
        diag("/InitialUSB: Status Begin FT_OpenEx");
        diag(FPort_by_SerialNr ? "/InitialUSB: Status FPort_by_SerialNr"
                               : "/InitialUSB: Status not FPort_by_SerialNr");
        FtdiHandle handle = 0;
        status = d.open(MyPort, FPort_by_SerialNr, handle);
        diag("/InitialUSB: Status End FT_OpenEx");
        if (status >= 1 && status <= 17)
            throw EUebertragungsfehler(ftdi_status::name(status));
        if (status != ftdi_status::kOk) {
            diag("/InitialUSB: Status FT_OpenEx NOT OK");
            return;
        }
        FT_Handle = handle;
        diag("/InitialUSB: Status FT_OpenEx OK");
        if (needsEncoder(description)) {
            diag("/InitialUSB: Status Begin Init TOIM");
            d.setBaudRate(handle, 9600);
            d.setDataCharacteristics8N1(handle);
            d.setFlowControlNone(handle);
            host_.sleepMs(100);
            d.setDtr(handle, false);
            host_.sleepMs(100);
            d.setDtr(handle, true);
            host_.sleepMs(100);
            d.setRts(handle, false);
            host_.sleepMs(100);
            const auto code = encoderCode(MyBaudrate);
            if (!code) {
                host_.showMessage("Baudrate für IR-Adapter nicht erlaubt");
                closeFtdiHandle(); // the device is not left held by a port that is not open
                return;
            }
            std::uint32_t written = 0;
            if (d.write(handle, std::string(1, static_cast<char>(*code)), written) != ftdi_status::kOk ||
                written != 1) {
                host_.showMessage("Fehler");
                closeFtdiHandle();
                return;
            }
            host_.sleepMs(100);
            d.setRts(handle, true);
            host_.sleepMs(100);
            diag("/InitialUSB: Status End Init TOIM");
        }
        diag("/InitialUSB: Status Begin Init FTDI");
        std::uint32_t baud = 0;
        try {
            baud = parseNumber<std::uint32_t>(MyBaudrate);
        } catch (...) {
            closeFtdiHandle();
            throw;
        }
        d.setBaudRate(handle, baud);
        d.setDataCharacteristics8N1(handle);
        d.setFlowControlNone(handle);
        d.setRts(handle, true);
        d.setTimeouts(handle, 0, 0);
        FInitialStatus = true;
        d.setLatencyTimer(handle, 2);
        d.purgeTransmit(handle);
        d.purgeReceive(handle);
        diag("/InitialUSB: Status End Init FTDI");
        diag("/InitialUSB: Status End without exception");
    } catch (...) {
        diag("Exception in InitialUSB");
        throw;
    }
}

void TIrPort::ToggleDTR(bool onOff) {
    if (FInitialStatus && serial_.isOpen())
        serial_.setDtr(onOff);
}

void TIrPort::ToggleRTS(bool onOff) {
    if (FInitialStatus && serial_.isOpen())
        serial_.setRts(onOff);
}

void TIrPort::LINKCONNECT(bool status) {
    // The same letter-case rule as the port name's: "link_…" is a link port as much as "LINK_…".
    if (startsWithUpper(MyPort, "LINK") && FLINK_)
        FLINK_->SetBuzzer(status ? LINK_BUZZER_CONNECT : LINK_BUZZER_FINISH);
}

std::string TIrPort::LeseSoftwareversion() {
    FKommando = 28;
    set_IOString({});
    return EmpfString;
}

// ---------------------------------------------------------------------------------------------------------
// Exchange

struct TIrPort::Exchange {
    std::uint8_t command = 0;
    std::optional<std::size_t> replyLength; // payload length the request asks for, when it fixes one
    std::uint64_t generation = 0;           // the port's open or close the exchange started under
    std::string frame;
    std::string errorText;
    std::optional<FrameLog> log;
    int attempts = 0;
    void logLine(const std::string& text) {
        if (log)
            log->line(text);
    }
};

// Where the reply bytes come from: waits for a count of bytes and hands them over.
class TIrPort::Reader {
public:
    virtual ~Reader() = default;
    enum Stage { Head = 6, Body = 7, ErrorBytes = 8 };
    // True when `count` bytes are there before the deadline.
    virtual bool waitFor(std::size_t count, std::int64_t deadline, Stage stage) = 0;
    virtual std::string take(std::size_t count, Stage stage) = 0;
};

class TIrPort::SerialReader final : public Reader {
public:
    SerialReader(TIrPort& port, Exchange& ex) : port_(port), ex_(ex) {}
    bool waitFor(std::size_t count, std::int64_t deadline, Stage stage) override {
        for (;;) {
            const int queued = port_.serial_.inputQueued();
            if (queued < 0)
                port_.raise(ex_, stage == Head ? "WriteFileError2" : "ClearCommError");
            if (static_cast<std::size_t>(queued) >= count)
                return true;
            const auto left = deadline - port_.host_.nowMs();
            if (left <= 0)
                return false;
            port_.pump(ex_);
            // Sleep until input arrives, then give the rest of a partial reply a moment to come in.
            if (queued == 0)
                port_.serial_.waitReadable(static_cast<int>(std::min<std::int64_t>(left, 10)));
            else
                port_.pause(ex_, 1);
        }
    }
    std::string take(std::size_t count, Stage) override {
        std::string bytes;
        if (!port_.serial_.read(count, bytes))
            port_.raise(ex_, "ReadFileError");
        return bytes;
    }

private:
    TIrPort& port_;
    Exchange& ex_;
};

class TIrPort::FtdiReader final : public Reader {
public:
    FtdiReader(TIrPort& port, Exchange& ex) : port_(port), ex_(ex) {}
    bool waitFor(std::size_t count, std::int64_t deadline, Stage) override {
        for (;;) {
            std::uint32_t queued = 0;
            if (port_.ftdi().queueStatus(port_.FT_Handle, queued) != ftdi_status::kOk)
                queued = 0;
            if (queued >= count)
                return true;
            if (port_.host_.nowMs() >= deadline)
                return false;
            port_.pause(ex_, 1);
        }
    }
    std::string take(std::size_t count, Stage stage) override {
        std::uint32_t queued = 0;
        if (port_.ftdi().queueStatus(port_.FT_Handle, queued) != ftdi_status::kOk)
            port_.raise(ex_, std::to_string(static_cast<int>(stage)) + "Device: \"" + port_.MyPort +
                                 "\" not found");
        std::string bytes;
        port_.ftdi().read(port_.FT_Handle, static_cast<std::uint32_t>(std::min<std::size_t>(count, queued)),
                          bytes);
        return bytes;
    }

private:
    TIrPort& port_;
    Exchange& ex_;
};

class TIrPort::LinkReader final : public Reader {
public:
    explicit LinkReader(TIrPort& port) : port_(port) {}
    bool waitFor(std::size_t count, std::int64_t deadline, Stage) override {
        while (collected_.size() - used_ < count) {
            if (port_.host_.nowMs() >= deadline || !port_.FLINK_)
                return false;
            int bytesRead = 0;
            collected_ += port_.FLINK_->Read_IR(bytesRead);
        }
        return true;
    }
    std::string take(std::size_t count, Stage) override {
        const std::size_t n = std::min(count, collected_.size() - used_);
        std::string bytes = collected_.substr(used_, n);
        used_ += n;
        return bytes;
    }

private:
    TIrPort& port_;
    std::string collected_;
    std::size_t used_ = 0;
};

void TIrPort::raise(Exchange& ex, const std::string& message) {
    IOFehler = true;
    lineStale_ = true;
    if (ex.errorText.empty())
        ex.errorText = message;
    throw EUebertragungsfehler(message);
}

std::string TIrPort::frameLogPath() const {
    if (!ProtokollOrdner.empty())
        return ProtokollOrdner + "/" + FrameLog::kFileName;
    AppFolders::ensureSettingsFolder();
    const std::string folder = AppFolders::settingsFolder().toStdString();
    return folder + "/" + FrameLog::kFileName;
}

// Steps R1 to R4; on failure ex.errorText holds the attempt's failure.
TIrPort::Outcome TIrPort::attemptReply(Reader& reader, Exchange& ex, int errorWaitMs) {
    if (!reader.waitFor(5, host_.nowMs() + WaitTime, Reader::Head)) {
        ex.errorText = irframe::textPcTimeout();
        ex.logLine("PC Time out");
        return Outcome::HostFailure;
    }
    const std::string head = reader.take(5, Reader::Head);
    const auto byteAt = [](const std::string& s, std::size_t i) -> std::uint8_t {
        return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
    };
    if (head.size() < 5) {
        ex.errorText = irframe::textPcTimeout();
        ex.logLine("PC Time out");
        return Outcome::HostFailure;
    }
    if (byteAt(head, 4) != ex.command) {
        reader.waitFor(4, host_.nowMs() + errorWaitMs, Reader::ErrorBytes);
        const std::string bits = reader.take(4, Reader::ErrorBytes);
        ex.errorText = irframe::errorFrameText(byteAt(bits, 0), byteAt(bits, 1));
        ex.logLine("ERR:" + ex.errorText);
        return Outcome::DeviceError;
    }
    const std::uint8_t length = byteAt(head, 1);
    EmpfKommando = byteAt(head, 4);
    EmpfAdresse = static_cast<std::uint16_t>(byteAt(head, 2) + 256 * byteAt(head, 3));
    // A length that cannot even cover the head is a corrupted reply; one that differs from what the request
    // asks for answers another request (a late reply to an earlier one), however valid it is otherwise.
    if (length < 5 || (ex.replyLength && length != *ex.replyLength + 5)) {
        ex.errorText = irframe::textChecksum();
        ex.logLine("ERR:PC Fehler in Checksumme");
        return Outcome::HostFailure;
    }
    if (!reader.waitFor(length - 4u, host_.nowMs() + static_cast<std::int64_t>(TimePerChar) * length,
                        Reader::Body)) {
        ex.errorText = irframe::textBodyTimeout();
        ex.logLine("ERR:Pc Time out. Nicht alle Zeichen angekommen");
        return Outcome::HostFailure;
    }
    const std::string body = reader.take(length - 4u, Reader::Body);
    if (body.size() < length - 4u) {
        ex.errorText = irframe::textBodyTimeout();
        ex.logLine("ERR:Pc Time out. Nicht alle Zeichen angekommen");
        return Outcome::HostFailure;
    }
    const std::string payload = body.substr(0, length - 5u);
    const std::uint8_t received = byteAt(body, length - 5u);
    const auto computed = static_cast<std::uint8_t>(length + byteAt(head, 2) + byteAt(head, 3) +
                                                    byteAt(head, 4) + irframe::sum8(payload));
    if (computed != received) {
        ex.errorText = irframe::textChecksum();
        ex.logLine("ERR:PC Fehler in Checksumme");
        return Outcome::HostFailure;
    }
    EmpfString = payload;
    if (ex.log)
        ex.log->reply(payload, computed, received);
    return Outcome::Accepted;
}

void TIrPort::finalFailure(Exchange& ex) {
    if (ex.errorText.empty())
        ex.errorText = irframe::textUnknown();
    ex.logLine("ERR:" + ex.errorText);
    IOFehler = true;
    if (StoppOnError)
        host_.showMessage(ex.errorText);
    throw EUebertragungsfehler(irframe::kUebertragungsfehler);
}

void TIrPort::set_IOString(const std::string& payload) {
    exchange(payload, std::nullopt);
}

void TIrPort::pump(Exchange& ex) {
    host_.processEvents();
    if (portGeneration_ != ex.generation)
        raise(ex, irframe::kUebertragungsfehler);
}

void TIrPort::pause(Exchange& ex, int ms) {
    host_.sleepMs(ms);
    if (portGeneration_ != ex.generation)
        raise(ex, irframe::kUebertragungsfehler);
}

namespace {
// A reply starts within the attempt's wait; one that has not come by then may still come this much later.
// The line counts as quiet after this long without a byte; a line that never falls quiet is given up on.
constexpr std::int64_t kQuietLineMs = 500;
constexpr std::int64_t kQuietLineLimitMs = 10 * kQuietLineMs;
} // namespace

void TIrPort::quietLine(Exchange& ex) {
    lineStale_ = false;
    const std::int64_t start = host_.nowMs();
    std::int64_t quietUntil = start + kQuietLineMs;
    for (;;) {
        const std::int64_t now = host_.nowMs();
        if (now >= quietUntil || now - start >= kQuietLineLimitMs)
            return;
        bool heard = false;
        switch (roadOf(MyPort)) {
        case Road::Serial:
            if (serial_.inputQueued() > 0) {
                serial_.purgeReceive();
                heard = true;
            } else {
                pump(ex);
                serial_.waitReadable(static_cast<int>(std::min<std::int64_t>(quietUntil - now, 10)));
            }
            break;
        case Road::Ftdi: {
            std::uint32_t queued = 0;
            if (ftdi().queueStatus(FT_Handle, queued) == ftdi_status::kOk && queued > 0) {
                std::string stale;
                ftdi().read(FT_Handle, queued, stale);
                heard = true;
            } else {
                pause(ex, 1);
            }
            break;
        }
        case Road::Link:
            // The adapter's reads block without letting events run, so the adapter stays as it is here.
            heard = FLINK_->Clear_BufferIR() > 0;
            break;
        }
        if (heard)
            quietUntil = host_.nowMs() + kQuietLineMs;
    }
}

void TIrPort::exchange(const std::string& payload, std::optional<std::size_t> replyLength) {
    Exchange ex;
    ex.command = FKommando;
    ex.replyLength = replyLength;
    ex.generation = portGeneration_;
    IOFehler = false;
    if (busy_) {
        // An exchange started from a window event while another one waits would mix their replies.
        IOFehler = true;
        throw EUebertragungsfehler(irframe::kUebertragungsfehler);
    }
    busy_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};

    if (payload.size() > irframe::kMaxPayload) {
        IOFehler = true;
        throw EUebertragungsfehler("Fehler in Länge");
    }
    if (payload.size() > irframe::kNoticePayload)
        host_.showMessage("Fehler in Länge");
    if (ProtokollOn) {
        ex.log.emplace(frameLogPath());
        ex.log->setRequest(ex.command, payload);
    }
    ex.frame = irframe::buildFrame(payload, FGeraeteadresse, ex.command);
    switch (roadOf(MyPort)) {
    case Road::Link:
        exchangeLink(ex);
        break;
    case Road::Serial:
        exchangeSerial(ex);
        break;
    case Road::Ftdi:
        exchangeFtdi(ex);
        break;
    }
}

void TIrPort::exchangeSerial(Exchange& ex) {
    if (!FInitialStatus || !serial_.isOpen()) {
        // Returning quietly would leave the previous reply looking like this one's.
        if (StoppOnError)
            host_.showWarning("Portübergabe nicht in Ordnung\n\rkonnte Zeichenkette nicht senden!!");
        raise(ex, "Handle ungültig");
    }
    pump(ex);
    SerialReader reader(*this, ex);
    bool ok = false;
    do {
        pump(ex);
        ex.errorText.clear();
        serial_.purgeTransmit();
        serial_.purgeReceive();
        if (lineStale_)
            quietLine(ex);
        ++ex.attempts;
        if (!serial_.write(ex.frame, static_cast<int>(writeTimeout(ex.frame.size()))))
            raise(ex, "WriteFileError1");
        if (ex.log)
            ex.log->request(ex.command, ex.frame);
        const auto sent = host_.nowMs() + WaitTime;
        for (;;) {
            const int pending = serial_.outputQueued();
            if (pending < 0)
                raise(ex, "ClearCommError");
            if (pending == 0 || host_.nowMs() >= sent)
                break;
            pause(ex, 1);
        }
        const Outcome outcome = attemptReply(reader, ex, 500);
        ok = outcome == Outcome::Accepted;
        lineStale_ = !ok;
        if (outcome == Outcome::DeviceError)
            pause(ex, 500);
        if (!ok)
            pause(ex, 200);
    } while (!ok && ex.attempts < FMaxVersuche);
    if (!ok)
        finalFailure(ex);
}

void TIrPort::exchangeFtdi(Exchange& ex) {
    const DiagScope scope([this](const std::string& l) { diag(l); },
                          "TIRPort/" + MyPort + ": SendeStringUSB");
    try {
        if (FT_Handle == 0) {
            // Never opened, closed, or the open did not complete: nothing to send through.
            raise(ex, irframe::kUebertragungsfehler);
        }
        FtdiReader reader(*this, ex);
        bool ok = false;
        do {
            ex.errorText.clear();
            std::uint32_t queued = 0;
            if (ftdi().queueStatus(FT_Handle, queued) == ftdi_status::kOk && queued > 0) {
                std::string stale;
                ftdi().read(FT_Handle, queued, stale);
            }
            if (lineStale_)
                quietLine(ex);
            ++ex.attempts;
            diag("Status VersuchsCounter: " + std::to_string(ex.attempts));
            if (ftdi().queueStatus(FT_Handle, queued) != ftdi_status::kOk) {
                diag("ReInitialUSB");
                closeFtdiHandle();
                InitialUSB(true);
                if (FT_Handle == 0 || portGeneration_ != ex.generation)
                    raise(ex, "9Device: \"" + MyPort + "\" not found");
            }
            std::uint32_t written = 0;
            const int status = ftdi().write(FT_Handle, ex.frame, written);
            diag("FT_Write: " + std::to_string(status));
            if (status != ftdi_status::kOk)
                raise(ex,
                      "Fehler beim senden über \"" + MyPort + "\"! Fehlercode: " + std::to_string(status));
            if (ex.log)
                ex.log->request(ex.command, ex.frame);
            diag(" SEND-> Kommando=" + std::to_string(ex.command));
            if (removesEcho(MyPort)) {
                if (!reader.waitFor(written, host_.nowMs() + WaitTime, Reader::Head))
                    raise(ex, irframe::kUebertragungsfehler);
                std::string echo;
                ftdi().read(FT_Handle, written, echo);
                diag("Status End Delete Echo");
            }
            const Outcome outcome = attemptReply(reader, ex, 500);
            ok = outcome == Outcome::Accepted;
            lineStale_ = !ok;
            if (outcome == Outcome::DeviceError)
                pause(ex, 100);
            if (!ok) {
                pause(ex, 200);
                ftdi().purgeTransmit(FT_Handle);
                ftdi().purgeReceive(FT_Handle);
            }
        } while (!ok && ex.attempts < FMaxVersuche);
        if (!ok) {
            ftdi().purgeTransmit(FT_Handle);
            ftdi().purgeReceive(FT_Handle);
            finalFailure(ex);
        }
    } catch (...) {
        diag("Exception in SendeStringUSB");
        throw;
    }
}

void TIrPort::exchangeLink(Exchange& ex) {
    const DiagScope scope([this](const std::string& l) { diag(l); },
                          "TIRPort/" + MyPort + ": SendeStringLINK");
    try {
        if (!FLINK_ || !FLINK_->connected())
            raise(ex, irframe::kUebertragungsfehler);
        bool ok = false;
        do {
            ex.errorText.clear();
            ++ex.attempts;
            diag("Status VersuchsCounter: " + std::to_string(ex.attempts));
            // Draining an empty channel costs a full read time-out, so it is done only when a failed attempt
            // may have left bytes behind.
            if (lineStale_)
                quietLine(ex);
            const int written = FLINK_->Write_IR(ex.frame);
            if (written != static_cast<int>(ex.frame.size()))
                raise(ex,
                      "Fehler beim senden über \"" + MyPort + "\"! Fehlercode: " + std::to_string(written));
            if (ex.log)
                ex.log->request(ex.command, ex.frame);
            diag(" SEND-> Kommando=" + std::to_string(ex.command));
            LinkReader reader(*this);
            const Outcome outcome = attemptReply(reader, ex, 0);
            ok = outcome == Outcome::Accepted;
            lineStale_ = !ok;
            if (outcome == Outcome::DeviceError) {
                pause(ex, 200);
                FLINK_->Clear_BufferIR();
            }
            if (ex.attempts >= 2) {
                pause(ex, 200);
                FLINK_->Clear_BufferIR();
            }
        } while (!ok && ex.attempts < FMaxVersuche);
        if (!ok)
            finalFailure(ex);
    } catch (...) {
        diag("Exception in SendeStringLINK");
        throw;
    }
}
