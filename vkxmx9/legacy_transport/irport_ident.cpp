// Identification of the older devices by the type texts in their EEPROM, and the classifiers that work on
// stored serial number and version texts.
#include "irport.h"
#include "irport_internal.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace {

// Every offset below except kTypeText is read from this bank.
constexpr std::uint8_t kSettingsBank = 255;
constexpr std::uint16_t kTypeText = 680;      // bank 0: length byte, then the type text
constexpr std::uint16_t kR593Serial = 4078;   // bank 255
constexpr std::uint16_t kR593Version = 4087;  // bank 255
constexpr std::uint16_t kKlvSerial = 2030;    // bank 255
constexpr std::uint16_t kKlvVersion = 2039;   // bank 255

// rfind starting at position 0 can only match at the start, so this is a pure prefix test.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A decimal integer with an optional sign and nothing else.
std::optional<long> parseInteger(const std::string& text) {
    // Only a leading '+' is skipped here; from_chars handles '-'. The texts "", "+", "12a" and "
    // 12", and values outside long, all give nullopt.
    if (text.empty())
        return std::nullopt;
    std::size_t start = text[0] == '+' ? 1 : 0;
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + start, end, value);
    if (ec != std::errc() || ptr != end || start == text.size())
        return std::nullopt;
    return value;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Only spaces are trimmed; a text of spaces alone gives an empty string.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

char at(const std::string& text, std::size_t i) {
    // An out-of-range position reads as '\0', which matches none of the characters the classifiers
    // test.
    return i < text.size() ? text[i] : '\0';
}

// The framework's comma text of a string list.
std::string commaText(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string& item = items[i];
        // An item is quoted when it is empty or holds a control character, space, comma or quote,
        // and quotes inside it are doubled. For example, {"A1", "x y", ""} gives A1,"x y","".
        bool quote = item.empty();
        for (unsigned char c : item)
            quote = quote || c <= ' ' || c == ',' || c == '"';
        if (!quote) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

} // namespace

bool TIrPort::Vortan_Typ(bool getException) {
    // Without getException, an uninitialised port answers without touching the device. Otherwise
    // the reads run, and their errors are not caught here.
    if (!getException && !FInitialStatus)
        return false;
    const auto c1 = LeseByteAusEPROM(kSettingsBank, kR593Serial);
    const auto c2 = LeseByteAusEPROM(kSettingsBank, kR593Serial + 1);
    // The first two characters of the R593 serial number decide the type: "23" here, and "25" in
    // Pelkin_Typ.
    return c1 == '2' && c2 == '3';
}

bool TIrPort::Pelkin_Typ(bool getException) {
    if (!getException && !FInitialStatus)
        return false;
    const auto c1 = LeseByteAusEPROM(kSettingsBank, kR593Serial);
    const auto c2 = LeseByteAusEPROM(kSettingsBank, kR593Serial + 1);
    return c1 == '2' && c2 == '5';
}

namespace {
// The two-generation test of Quenda and Mirva: the type text of the earlier generation, else the type
// characters of the R593 generation.
std::uint8_t twoGenerations(TIrPort& port, char first, char second) {
    // Returns 1 when the bank-0 type text has length 6 and starts with the two characters, 2 when
    // the R593 serial starts with them, and 0 otherwise. The R593 bytes are read only when the
    // first test fails.
    const auto len = port.LeseByteAusEPROM(0, kTypeText);
    const auto a = port.LeseByteAusEPROM(0, kTypeText + 1);
    const auto b = port.LeseByteAusEPROM(0, kTypeText + 2);
    if (len == 6 && a == first && b == second)
        return 1;
    const auto c1 = port.LeseByteAusEPROM(kSettingsBank, kR593Serial);
    const auto c2 = port.LeseByteAusEPROM(kSettingsBank, kR593Serial + 1);
    return c1 == first && c2 == second ? 2 : 0;
}
} // namespace

std::uint8_t TIrPort::Quenda_Typ(bool getException) {
    if (!getException && !FInitialStatus)
        return 0;
    return twoGenerations(*this, '2', '1');
}

std::uint8_t TIrPort::Mirva_Typ(bool getException) {
    if (!getException && !FInitialStatus)
        return 0;
    return twoGenerations(*this, '4', '8');
}

std::uint8_t TIrPort::Tollex_Typ(bool getException) {
    if (!getException && !FInitialStatus)
        return 0;
    const auto len = LeseByteAusEPROM(0, kTypeText);
    const auto a = LeseByteAusEPROM(0, kTypeText + 1);
    const auto b = LeseByteAusEPROM(0, kTypeText + 2);
    // The earlier generation: a type text of length 6 that begins with "22".
    if (len == 6 && a == '2' && b == '2')
        return 1;
    std::string c;
    // The first four characters of the R593 serial number; the version is read only after a "22"
    // prefix.
    for (std::uint16_t k = 0; k < 4; ++k)
        c += static_cast<char>(LeseByteAusEPROM(kSettingsBank, kR593Serial + k));
    if (startsWith(c, "22")) {
        const std::string c34 = c.substr(2, 2);
        // "22GT" and "22GN" both give 3, and "22GE" with a version starting "6005" gives 6.
        if (c34 == "GT" || c34 == "GN")
            return 3;
        const std::string v = LeseStringAusEPROM(kSettingsBank, kR593Version, 8);
        if (c34 == "GE" && startsWith(v, "6005"))
            return 6;
        // A generation-2 device is certain here; a version without a digit in its fourth place is the
        // generic one.
        return at(v, 3) == '6' ? 4 : 2;
    }
    // Without the "22" prefix, only these three exact texts are recognised; anything else gives 0.
    if (c == "CH22")
        return 5;
    if (c == "EN22")
        return 9;
    if (c == "AT22")
        return 10;
    return 0;
}

std::uint8_t TIrPort::ErmittleTollexTyp(const std::string& serNr, const std::string& swVersion) {
    // A serial number below 20400, after spaces are trimmed, is the earlier generation. An
    // unparsable serial counts as 20401 and goes on to the text tests, as does "20400" itself.
    if (parseInteger(trimmed(serNr)).value_or(20401) < 20400)
        return 1;
    const std::string c = serNr.substr(0, 4);
    if (startsWith(c, "22")) {
        const std::string c34 = c.substr(2);
        if (c34 == "GT")
            return 3;
        // Here "22GN" gives 8, and a '2' in the fourth version place gives 7; "AT22" is not
        // recognised.
        if (c34 == "GN")
            return 8;
        if (c34 == "GE" && startsWith(swVersion, "6005"))
            return 6;
        const char digit = at(swVersion, 3);
        if (digit == '2')
            return 7;
        if (digit == '6')
            return 4;
        return 2; // any other digit, and a version without a digit there
    }
    if (c == "CH22")
        return 5;
    if (c == "EN22")
        return 9;
    return 0;
}

void TIrPort::ErmittleGeraeteTyp(const std::string& serNr, const std::string& swVersion, TVkx_DeviceType& typ) {
    // typ is reset first, so every path that finds nothing leaves the empty type that KLV_Typ2
    // tests for.
    typ = {};
    const char third = at(serNr, 2);
    // A third serial character of 'G' or 'P' picks the first or second number, and anything else
    // picks the third. For example, "SIG..." gives {1, 40}.
    const auto byThird = [&](int g, int p, int other) { return third == 'G' ? g : third == 'P' ? p : other; };
    if (startsWith(serNr, "SI")) {
        typ = {1, byThird(40, 41, 0)};
        return;
    }
    // Order matters: "2705" is tested before the general "27" branch, so it yields {3, 61}.
    if (startsWith(swVersion, "6003"))
        typ = {2, byThird(42, 43, 0)};
    else if (startsWith(swVersion, "6007"))
        typ = {2, byThird(44, 45, 0)};
    else if (startsWith(swVersion, "6004"))
        typ = {2, 46};
    else if (startsWith(swVersion, "6009"))
        typ = {2, 21};
    else if (startsWith(swVersion, "6024"))
        typ = {3, 60};
    else if (startsWith(swVersion, "2705"))
        typ = {3, 61};
    else if (startsWith(swVersion, "27")) {
        if (swVersion.size() < 8)
            return;
        // Characters 4 to 6 are read as a number; for example, "27A45012" gives 450 and so {1, 3}.
        // Numbers below 114, 200, 600 to 900 and non-numeric text leave the type empty.
        const auto n = parseInteger(swVersion.substr(3, 3));
        if (!n)
            return;
        if (*n >= 114 && *n <= 199)
            typ = {1, 1};
        else if (*n >= 201 && *n <= 300)
            typ = {1, 2};
        else if (*n >= 301 && *n <= 499)
            typ = {1, 3};
        else if (*n >= 500 && *n <= 599)
            typ = {2, 20};
        else if (*n >= 901)
            typ = {1, 2};
    }
}

TIrPort::TVkx_DeviceType TIrPort::KLV_Typ2(bool getException) {
    TVkx_DeviceType typ;
    if (!getException && !FInitialStatus)
        return typ;
    ErmittleGeraeteTyp(LeseStringAusEPROM(kSettingsBank, kKlvSerial, 8),
                       LeseStringAusEPROM(kSettingsBank, kKlvVersion, 8), typ);
    // The KLV location is tried first; only an empty result leads to the R593 serial and version.
    if (typ == TVkx_DeviceType{})
        ErmittleGeraeteTyp(LeseStringAusEPROM(kSettingsBank, kR593Serial, 8),
                           LeseStringAusEPROM(kSettingsBank, kR593Version, 8), typ);
    return typ;
}

TIrPort::TVkx_DeviceType TIrPort::ZimbaHandy_Typ2(bool getException) {
    if (!getException && !FInitialStatus)
        return {};
    // Only the version at the KLV location is read: "28..." gives {1, 1}, and "6002..." gives {2,
    // 1}.
    const std::string version = LeseStringAusEPROM(kSettingsBank, kKlvVersion, 8);
    if (startsWith(version, "28"))
        return {1, 1};
    if (startsWith(version, "6002"))
        return {2, 1};
    return {};
}

bool TIrPort::QV_CheckeGeraet(const std::string& gType) {
    // Device address 0 is set before the type text is read with its length byte.
    FGeraeteadresse = 0;
    FKommando = 2;
    const std::string text = LeseStringAusEPROM(0, kTypeText, 0);
    // Only the first two characters are compared, so a gType of any other length never matches.
    return text.size() >= 2 && text.substr(0, 2) == gType;
}

std::string TIrPort::QV4_liste_Geraete() {
    std::vector<std::string> converters;
    // Each USB converter found is probed in turn. The port is closed first so that MyPort can be
    // switched.
    GetAllUSBConverter(converters);
    set_Initialisieren(false);
    // These settings stay in force after the call, and MyPort is left on the last converter
    // probed.
    FPort_by_SerialNr = true;
    FMaxVersuche = 2;
    WaitTime = 500;
    std::vector<std::string> answering;
    for (const auto& serial : converters) {
        MyPort = serial;
        set_Initialisieren(true);
        try {
            // Reading the software version is the probe. Only a transfer error is caught, which
            // drops the converter.
            LeseSoftwareversion();
            answering.push_back(serial);
        } catch (const EUebertragungsfehler&) {
            // a logger that does not answer is left out
        }
        set_Initialisieren(false);
    }
    // The serial numbers of the converters that answered, joined by commaText.
    return commaText(answering);
}
