// Device commands of the older devices: line speed, data mode, clock, passwords, memory clear and the
// converter, adjustment and settings commands of the Sorik gas detectors.
#include "irport.h"
#include "irport_internal.h"

#include <ctime>

namespace {

// Command codes written to FKommando; each method below sets its code just before it calls
// set_IOString or exchange.
constexpr std::uint8_t kSetSpeed = 27;
constexpr std::uint8_t kDataMode = 222;
constexpr std::uint8_t kClock = 10;
constexpr std::uint8_t kReadPassword = 211;
constexpr std::uint8_t kSetPassword = 210;
constexpr std::uint8_t kClearMemory = 9;
constexpr std::uint8_t kSorikAd = 4;
constexpr std::uint8_t kSorikValue = 5;
constexpr std::uint8_t kSorikSettings = 3;
constexpr std::uint8_t kSorikStore = 8;
constexpr std::uint8_t kSorikZero = 11;
constexpr std::uint8_t kSorikGain = 12;

// Location of the Vortan password: four bytes in bank 255 from address 3430, with no length byte
// in front.
constexpr std::uint8_t kVortanPasswordBank = 255;
constexpr std::uint16_t kVortanPasswordAddress = 3430;

// Keeps only the low 8 bits, so ch(0x1FC) yields the byte 0xFC; every payload byte here is built
// with it.
char ch(unsigned v) {
    return static_cast<char>(v & 0xFF);
}

// Only ASCII letters are upper-cased. A text shorter than n is returned whole, so a short port
// name simply fails the comparison.
std::string upperPrefix(const std::string& text, std::size_t n) {
    std::string s = text.substr(0, n);
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Ports over which the device may be told another line speed: the adapters, the USB converter and link
// adapters (a COM port's infrared head cannot follow).
bool speedChangeAllowed(const TIrPort& port) {
    // A port opened by converter serial number may always change speed, whatever its name.
    if (port.Port_by_SerialNr())
        return true;
    const std::string& p = port.Port();
    return p == TIrPort::kIrAdapter10 || p == TIrPort::kIrAdapter11 || p == TIrPort::kTolbekAdapter11 ||
           p == TIrPort::kUsbConverter || upperPrefix(p, 15) == TIrPort::kAbgleichPrefix ||
           upperPrefix(p, 5) == "LINK_";
}

// Channel mask of the Sorik value commands: low byte channels 0..7, high byte 8..15.
std::string channelMask(std::uint8_t kanal) {
    // The result is always two bytes, and the list form keeps the zero byte. For example, kanal 3
    // gives 0x08,0x00 and kanal 10 gives 0x00,0x04; kanal 16 or above selects no channel.
    if (kanal < 8)
        return {ch(1u << kanal), 0};
    if (kanal < 16)
        return {0, ch(1u << (kanal - 8))};
    return {0, 0};
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // localtime_r fills the caller's struct rather than a shared static one.
    localtime_r(&now, &t);
    return t;
}

} // namespace

// Maps a device speed code back to its text, for the codes SetGeraetBaudrate sends; any other code
// gives an empty text.
std::string TIrPort::speedText(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return "9600";
    case 0xFC:
        return "19200";
    case 0xFE:
        return "38400";
    case 0xFD:
        return "57600";
    case 0xFF:
        return "115200";
    case 0xFB:
        return "230400";
    default:
        return {};
    }
}

// The speed may be a short number or the device code itself. For example, 38 and 254 both send
// 0xFE and leave FBaudRString at "38400", and 0, 1 and 9 all mean 9600.
bool TIrPort::SetGeraetBaudrate(int geraeteBaudrate) {
    if (!speedChangeAllowed(*this)) {
        // A refused port reports "0" as its speed text and sends nothing.
        FBaudRString = "0";
        return false;
    }
    diag("TIRPort/" + MyPort + "/SetGeraeteBaudrate:" + std::to_string(geraeteBaudrate));
    std::uint8_t code;
    switch (geraeteBaudrate) {
    case 0:
    case 1:
    case 9:
        code = 0x00;
        break;
    case 19:
    case 252:
        code = 0xFC;
        break;
    case 38:
    case 254:
        code = 0xFE;
        break;
    case 57:
    case 253:
        code = 0xFD;
        break;
    case 115:
    case 255:
        code = 0xFF;
        break;
    case 230:
    case 251:
        code = 0xFB;
        break;
    default:
        // Not a speed the devices know: nothing is sent, and the caller must keep its line speed.
        return false;
    }
    FKommando = kSetSpeed;
    // A transfer error returns false before FBaudRString is touched, so the text keeps the last
    // accepted speed.
    if (!irport_detail::succeeds([&] { set_IOString(std::string(1, ch(code))); }))
        return false;
    FBaudRString = speedText(code);
    return true;
}

std::uint8_t TIrPort::Datenmodus(bool aktivieren) {
    // Uses 500 ms per attempt and 3 attempts for this exchange only. The previous values come back
    // when timing leaves scope, also on a throw.
    const irport_detail::TimingScope timing(*this, 500, 3);
    FKommando = kDataMode;
    set_IOString(std::string(1, aktivieren ? '\x01' : '\x00'));
    if (EmpfString.empty())
        throw EUebertragungsfehler(irport_detail::kKurzeAntwort);
    const auto reply = static_cast<std::uint8_t>(EmpfString[0]);
    diag("TIRPort/" + MyPort + "/Datenmodus" + std::to_string(reply));
    // On this adapter the reply is normalised: 253 or 255 become 254, and every other byte becomes
    // 0.
    if (MyPort == kIrAdapter10)
        return reply == 253 || reply == 255 ? 254 : 0;
    return reply;
}

bool TIrPort::Datum_Uhrzeit_Setzen() {
    const std::tm now = localNow();
    const std::string zeit = ZeitText(now);
    const std::string datum = DatumText(now);
    // Both texts must be exactly 8 characters; otherwise nothing is sent and the result is false.
    if (zeit.size() != 8 || datum.size() != 8)
        return false;
    FKommando = kClock;
    // The payload is 18 bytes: a 0x08 byte before the time text and another before the date text.
    return irport_detail::succeeds([&] { set_IOString('\x08' + zeit + '\x08' + datum); });
}

std::string TIrPort::lesePasswort() {
    FKommando = kReadPassword;
    // Sends an empty payload and returns the raw reply unchanged; transfer errors reach the
    // caller.
    set_IOString({});
    return EmpfString;
}

bool TIrPort::setzePasswort(const std::string& pswd) {
    FKommando = kSetPassword;
    // The password follows a 0x04 byte exactly as given; its length is not checked here.
    return irport_detail::succeeds([&] { set_IOString('\x04' + pswd); });
}

std::string TIrPort::lesePasswortVortan() {
    return LeseStringAusEPROM(kVortanPasswordBank, kVortanPasswordAddress, 4);
}

bool TIrPort::setzePasswortVortan(const std::string& pswd) {
    // Exactly four characters are required. They are written without a length byte, so
    // lesePasswortVortan reads them back with its fixed length.
    if (pswd.size() != 4)
        return false;
    return SchreibeStringInEPROM(kVortanPasswordBank, kVortanPasswordAddress, pswd, false);
}

bool TIrPort::Speicher_loeschen2(int waitMs) {
    // Allows one attempt with the caller's wait; Speicher_loeschen passes 60 s.
    const irport_detail::TimingScope timing(*this, waitMs, 1);
    host_.busyCursor(true);
    // This object is destroyed before timing. So on every return the busy cursor is switched off
    // first, and then the timing is restored.
    struct CursorBack {
        TransportHost& host;
        ~CursorBack() { host.busyCursor(false); }
    } cursorBack{host_};
    FKommando = kClearMemory;
    try {
        set_IOString({});
        return true;
    } catch (const std::exception&) {
        // Any std::exception, not only a transfer error, ends as false here.
        return false;
    }
}

bool TIrPort::Speicher_loeschen() {
    return Speicher_loeschen2(60000);
}

std::string TIrPort::Sorik_LeseSeriennummer() {
    // Length 0 makes the read take its count from the byte at address 680. Any text other than six
    // characters is reported as "0".
    const std::string serial = LeseStringAusEPROM(0, 680, 0);
    return serial.size() == 6 ? serial : "0";
}

std::uint8_t TIrPort::Sorik_leseSensorInfoByte() {
    return LeseByteAusEPROM(0, 68);
}

int TIrPort::Sorik_lese_ADWert(std::uint8_t kanal) {
    FKommando = kSorikAd;
    set_IOString(channelMask(kanal));
    // At least two reply bytes are needed. The first two form a little-endian word, and the rest
    // are ignored.
    if (EmpfString.size() < 2)
        throw EUebertragungsfehler(irport_detail::kKurzeAntwort);
    return IrdaCharToWord(EmpfString);
}

float TIrPort::Sorik_lese_MessWert(std::uint8_t kanal) {
    FKommando = kSorikValue;
    set_IOString(channelMask(kanal));
    // The first four reply bytes hold the value as a little-endian float.
    if (EmpfString.size() < 4)
        throw EUebertragungsfehler(irport_detail::kKurzeAntwort);
    return IrdaCharToReal(EmpfString);
}

bool TIrPort::Sorik_EINSTELL(std::uint8_t heizung, std::uint8_t hintergrund, std::uint8_t beepWDH,
                             std::uint8_t ledFreig, std::uint8_t signalgeschw, std::uint8_t signalmusterHI,
                             std::uint8_t signalmusterLO, std::uint8_t pwm, std::uint8_t flow, std::uint8_t aus) {
    FKommando = kSorikSettings;
    // Ten bytes in parameter order, heizung first and aus last.
    const std::string payload = {ch(heizung),        ch(hintergrund),    ch(beepWDH), ch(ledFreig), ch(signalgeschw),
                                 ch(signalmusterHI), ch(signalmusterLO), ch(pwm),     ch(flow),     ch(aus)};
    return irport_detail::succeeds([&] { set_IOString(payload); });
}

bool TIrPort::Sorik_speichere_Abgleichdaten(std::uint8_t kanal) {
    // Ten seconds per attempt while the adjustment data is stored; the attempt count is left as it
    // is.
    const irport_detail::TimingScope timing(*this, 10000);
    FKommando = kSorikStore;
    return irport_detail::succeeds([&] { set_IOString(std::string(1, ch(kanal))); });
}

bool TIrPort::Sorik_ZERO(std::uint8_t kanal, float nullpunkt) {
    const irport_detail::TimingScope timing(*this, 3000);
    FKommando = kSorikZero;
    // The payload is the channel byte followed by the four little-endian bytes of the float.
    // Sorik_GAIN sends the same layout with the default timing.
    return irport_detail::succeeds([&] { set_IOString(ch(kanal) + IrdaRealToChar(nullpunkt)); });
}

bool TIrPort::Sorik_GAIN(std::uint8_t kanal, float faktor) {
    FKommando = kSorikGain;
    return irport_detail::succeeds([&] { set_IOString(ch(kanal) + IrdaRealToChar(faktor)); });
}
