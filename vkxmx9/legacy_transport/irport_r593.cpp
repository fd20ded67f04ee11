// Commands of the R593 controller platform: flat addresses, fixed locations, measurement headers, sample
// decompression, clock and restart.
#include "irport.h"
#include "irport_internal.h"

#include <ctime>

namespace {

// R593 flat addresses start here. 0x1E005 minus 0xE000 is 0x10005, which is bank 1, address 5.
constexpr std::uint32_t kMemoryStart = 0xE000; // flat address of bank 0, address 0
constexpr std::uint32_t kSerialNumber = 0xFC00;
// Holds the top address. Measurement headers lie below it, kHeaderSize bytes each.
constexpr std::uint32_t kHeaderTop = 0xFC12;
constexpr std::uint32_t kHeaderSize = 100;
constexpr std::uint8_t kClock = 10;
constexpr std::uint8_t kSoftReset = 201;
// Expanded sample data never exceeds the device's 24-bit address space.
constexpr std::size_t kMaxExpanded = std::size_t(1) << 24;

} // namespace

// Splits a flat address without subtracting kMemoryStart, unlike R593_Adresse: 0x12345 gives
// address 0x2345 and bank 1.
std::uint16_t TIrPort::Adr_To_IRAdresse(std::uint32_t r593Adr) {
    return static_cast<std::uint16_t>(r593Adr & 0xFFFF);
}

std::uint8_t TIrPort::Adr_To_IRBank(std::uint32_t r593Adr) {
    return static_cast<std::uint8_t>((r593Adr >> 16) & 0xFF);
}

std::uint16_t TIrPort::R593_Adresse(std::uint32_t adresse) {
    return static_cast<std::uint16_t>((adresse - kMemoryStart) & 0xFFFF);
}

std::uint8_t TIrPort::R593_Bank(std::uint32_t adresse) {
    return static_cast<std::uint8_t>(((adresse - kMemoryStart) >> 16) & 0xFF);
}

std::uint8_t TIrPort::R593_LeseByte(std::uint32_t adresse) {
    return LeseByteAusEPROM(R593_Bank(adresse), R593_Adresse(adresse));
}

// Big-endian with one device read per byte: bytes 00 01 02 03 give 0x00010203.
std::uint32_t TIrPort::R593_LeseCardinal(std::uint32_t adresse) {
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < 4; ++k)
        value = value << 8 | R593_LeseByte(adresse + k);
    return value;
}

std::string TIrPort::R593_LeseString(std::uint32_t adresse, int laenge) {
    return LeseStringAusEPROM(R593_Bank(adresse), R593_Adresse(adresse), laenge);
}

std::string TIrPort::R593_LeseFLASH(std::uint32_t adresse, std::uint32_t anzahl) {
    return Lese_aus_RAM(R593_Adresse(adresse), R593_Bank(adresse), anzahl);
}

bool TIrPort::R593_SchreibeByte(std::uint32_t adresse, std::uint8_t wert) {
    return SchreibeByteInEPROM(R593_Bank(adresse), R593_Adresse(adresse), wert);
}

bool TIrPort::R593_SchreibeInteger(std::uint32_t adresse, bool alsWord, int wert) {
    if (alsWord)
        return SchreibeWordInEPROM(R593_Bank(adresse), R593_Adresse(adresse), static_cast<std::uint16_t>(wert));
    return SchreibeIntegerInEPROM(R593_Bank(adresse), R593_Adresse(adresse), wert);
}

bool TIrPort::R593_SchreibeString(std::uint32_t adresse, const std::string& wert, bool mitLaenge) {
    return SchreibeStringInEPROM(R593_Bank(adresse), R593_Adresse(adresse), wert, mitLaenge);
}

std::string TIrPort::R593_LeseSeriennummer() {
    return R593_LeseString(kSerialNumber, 8);
}

std::uint32_t TIrPort::R593_MaxAdresseSpeicher() {
    return R593_LeseCardinal(kHeaderTop);
}

// Header n (counting from 0) starts at top minus 100*(n+1). With top = 0xE000+250, headers 0 and 1
// fit and header 2 would fall below kMemoryStart, so at most 2 are counted. The host processes
// events before each byte read.
std::uint16_t TIrPort::R593_LeseAnzahlMessungen() {
    const std::uint32_t top = R593_MaxAdresseSpeicher();
    // The count ends at the first free header position; a memory without one ends where the memory or the
    // 16-bit count ends.
    std::uint32_t n = 0;
    while (n < 0xFFFF) {
        // Computed in 64 bits so that kMemoryStart plus the offset cannot wrap.
        const std::uint64_t below = std::uint64_t(kHeaderSize) * (n + 1);
        if (top < kMemoryStart + below)
            break;
        host_.processEvents();
        // A first byte of 255 marks a free header position.
        if (R593_LeseByte(static_cast<std::uint32_t>(top - below)) == 255)
            break;
        ++n;
    }
    return static_cast<std::uint16_t>(n);
}

std::string TIrPort::R593_LeseMessheader(std::uint32_t messNr) {
    // messNr counts from 1: measurement 1 is at top minus 100, the first position
    // R593_LeseAnzahlMessungen checks.
    return R593_LeseString(R593_MaxAdresseSpeicher() - kHeaderSize * messNr, static_cast<int>(kHeaderSize));
}

// Reads little-endian 16-bit words. The word 0x8000 is followed by a count word, and the word
// before the marker is repeated that many more times. Bytes 34 12 00 80 03 00 give 34 12 followed
// by three more 34 12, 8 bytes in all. An odd final byte is dropped.
std::string TIrPort::R593_Dekomprimiere(const std::string& daten) {
    std::string out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(daten[i]); };
    std::size_t p = 0; // 0-based position of the current word
    while (p + 1 < daten.size()) {
        const unsigned w = byte(p) | byte(p + 1) << 8;
        if (w == 0x8000) {
            // A marker with no word before it, or with no full count word after it, expands to
            // nothing but still skips 4 bytes.
            if (p >= 2 && p + 3 < daten.size()) {
                const unsigned count = byte(p + 2) | byte(p + 3) << 8;
                // Checked before appending, so the output never passes 16 MiB. One run adds at
                // most 131070 bytes.
                if (out.size() + 2u * count > kMaxExpanded)
                    throw EConvertError("Entpackte Messdaten zu groß");
                for (unsigned i = 0; i < count; ++i)
                    out.append(daten, p - 2, 2);
            }
            p += 4;
        } else {
            if (out.size() + 2 > kMaxExpanded)
                throw EConvertError("Entpackte Messdaten zu groß");
            out.append(daten, p, 2);
            p += 2;
        }
    }
    return out;
}

bool TIrPort::R593_Speicher_loeschen() {
    return Speicher_loeschen();
}

// Uses local time. If either text is not exactly 8 characters, nothing is sent. Command 10 carries
// 0x08, the time, 0x08 and the date.
bool TIrPort::R593_DatumZeitSetzen() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The device expects ':' between the time fields whatever the user's locale says.
    const std::string datum = DatumText(t);
    const std::string zeit = ZeitText(t);
    if (datum.size() != 8 || zeit.size() != 8)
        return false;
    FKommando = kClock;
    set_IOString('\x08' + zeit + '\x08' + datum);
    return true;
}

bool TIrPort::R593_SoftReset() {
    // The timing scope holds for this whole call. The result is what succeeds reports for the
    // empty exchange.
    const irport_detail::TimingScope timing(*this, 3000, 1);
    FKommando = kSoftReset;
    return irport_detail::succeeds([&] { set_IOString({}); });
}
