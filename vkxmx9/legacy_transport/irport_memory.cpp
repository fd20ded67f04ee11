// Typed EEPROM and RAM access of the transport component.
#include "irport.h"
#include "irport_internal.h"

#include <cmath>
#include <cstring>

namespace {

// Command codes of the memory exchanges. Reads ask for 240 bytes per block, and writes send 200
// data bytes per block.
constexpr std::uint8_t kEepromRead = 2;
constexpr std::uint8_t kEepromWrite = 1;
constexpr std::uint8_t kRamRead = 20;
constexpr std::uint8_t kRamWrite = 21;
constexpr std::uint32_t kRamReadBlock = 240;
constexpr std::size_t kRamWriteBlock = 200;
// 256 banks of 64 KiB: no read can ask for more than the whole flat address space.
constexpr std::int64_t kFlatSpace = std::int64_t(1) << 24;

std::uint8_t byteAt(const std::string& s, std::size_t i) {
    // No bounds check is made: i must be below s.size().
    return static_cast<std::uint8_t>(s[i]);
}

void requireWidth(const std::string& text, std::size_t width) {
    // Longer texts pass, and only the leading bytes are converted.
    if (text.size() < width)
        throw EConvertError("Zu wenige Bytes für die Umwandlung: " + std::to_string(text.size()) + " statt " +
                            std::to_string(width));
}

char ch(unsigned value) {
    return static_cast<char>(value & 0xFF);
}

// Percentage of a block transfer as the progress event reports it: 100 / (blocks + 1) * i, halves to even.
int blockPercent(std::uint32_t nFull, std::uint32_t i) {
    // nearbyint in the default rounding mode rounds halves to even. With nFull 7 each block is
    // 12.5 %, so block 1 reports 12 and block 3 reports 38. The last full block stays below 100,
    // which is sent after the remainder.
    return static_cast<int>(std::nearbyint(100.0 / (nFull + 1) * i));
}

// Carries an address above 0xFFFF into the bank, once per block as the devices expect.
void carry(std::int64_t& address, unsigned& bank) {
    // Only one subtraction is made: 0x10070 becomes 0x0070 in the next bank. The check runs at
    // block starts, so a block starting at 0xFF80 is sent whole with the old bank.
    if (address > 0xFFFF) {
        address -= 0x10000;
        bank += 1;
    }
}

std::string ramPayload(std::int64_t address, unsigned bank, std::size_t count) {
    // Four bytes: address low, address high, bank, count. The count must fit in a byte, and the
    // callers here pass at most 240.
    if (bank > 0xFF || address < 0)
        throw EUebertragungsfehler("Adresse außerhalb des Speichers");
    std::string p;
    p += ch(static_cast<unsigned>(address));
    p += ch(static_cast<unsigned>(address >> 8));
    p += ch(bank);
    p += ch(static_cast<unsigned>(count));
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Conversions

float TIrPort::IrdaCharToReal(const std::string& realString) {
    requireWidth(realString, 4);
    // The bits are copied, not converted, so the bytes 00 00 80 3F give 1.0f.
    const std::uint32_t bits = IrdaCharToCardinal(realString);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::string TIrPort::IrdaRealToChar(float realZahl) {
    std::uint32_t bits;
    std::memcpy(&bits, &realZahl, 4);
    // Little-endian with the lowest byte first, the inverse of IrdaCharToReal.
    return {ch(bits), ch(bits >> 8), ch(bits >> 16), ch(bits >> 24)};
}

std::int16_t TIrPort::IrdaCharToInteger(const std::string& integerString) {
    // Two's complement: the bytes FF FF give 65535 as a word and -1 here.
    return static_cast<std::int16_t>(IrdaCharToWord(integerString));
}

std::uint16_t TIrPort::IrdaCharToWord(const std::string& integerString) {
    requireWidth(integerString, 2);
    // The first byte is the low byte, so 34 12 gives 0x1234.
    return static_cast<std::uint16_t>(byteAt(integerString, 0) | (byteAt(integerString, 1) << 8));
}

std::uint16_t TIrPort::IrdaCharToAdresse(const std::string& integerString) {
    return IrdaCharToWord(integerString);
}

std::uint32_t TIrPort::IrdaCharToCardinal(const std::string& integerString) {
    requireWidth(integerString, 4);
    return static_cast<std::uint32_t>(byteAt(integerString, 0)) |
           static_cast<std::uint32_t>(byteAt(integerString, 1)) << 8 |
           static_cast<std::uint32_t>(byteAt(integerString, 2)) << 16 |
           static_cast<std::uint32_t>(byteAt(integerString, 3)) << 24;
}

std::string TIrPort::IrdaIntegerToChar(std::int16_t integerZahl) {
    return IrdaWordToChar(static_cast<std::uint16_t>(integerZahl));
}

std::string TIrPort::IrdaWordToChar(std::uint16_t integerZahl) {
    return {ch(integerZahl), ch(integerZahl >> 8u)};
}

// ---------------------------------------------------------------------------------------------------------
// EEPROM

std::uint8_t TIrPort::LeseByteAusEPROM(std::uint8_t slave, std::uint16_t adresse) {
    FKommando = kEepromRead;
    // The payload is the bank byte and the 16-bit address, low byte first. One reply byte is
    // requested, and the first byte of the reply is returned.
    exchange({ch(slave), ch(adresse), ch(adresse >> 8u)}, 1);
    return byteAt(EmpfString, 0);
}

std::string TIrPort::LeseStringAusEPROM(std::uint8_t slave, std::uint16_t adresse, int fLaenge) {
    unsigned bank = slave;
    unsigned address = adresse;
    // Steps through memory as SchreibeStringInEPROM does. After 0xFFFF the read goes on at address
    // 0 of the next bank, and bank 255 wraps to 0.
    const auto advance = [&] {
        if (address == 0xFFFF) {
            address = 0;
            bank = (bank + 1) & 0xFF;
        } else {
            ++address;
        }
    };
    int n = fLaenge;
    // Length 0 means a length-prefixed text: the first byte gives the count, and the text starts
    // after it. A negative length gives an empty string.
    if (fLaenge == 0) {
        n = LeseByteAusEPROM(static_cast<std::uint8_t>(bank), static_cast<std::uint16_t>(address));
        advance();
    }
    std::string result;
    for (int i = 0; i < n; ++i) {
        result += static_cast<char>(
            LeseByteAusEPROM(static_cast<std::uint8_t>(bank), static_cast<std::uint16_t>(address)));
        advance();
    }
    return result;
}

namespace {
// Reads `count` consecutive EEPROM bytes (16-bit address wrap within the bank); any failure becomes the
// given text.
std::string readBytes(TIrPort& port, std::uint8_t slave, std::uint16_t adresse, int count,
                      const char* failure) {
    std::string bytes;
    try {
        // Here the address wraps to 0 inside the same bank, unlike in LeseStringAusEPROM.
        for (int k = 0; k < count; ++k)
            bytes += static_cast<char>(port.LeseByteAusEPROM(slave, static_cast<std::uint16_t>(adresse + k)));
    } catch (const std::exception&) {
        // The caught exception's text is replaced by failure, so callers see only which typed read
        // failed.
        throw EUebertragungsfehler(failure);
    }
    return bytes;
}
} // namespace

std::uint16_t TIrPort::LeseWordAusEPROM(std::uint8_t slave, std::uint16_t adresse) {
    return IrdaCharToWord(readBytes(*this, slave, adresse, 2, "ERROR read Word"));
}

int TIrPort::LeseIntegerAusEPROM(std::uint8_t slave, std::uint16_t adresse) {
    return IrdaCharToInteger(readBytes(*this, slave, adresse, 2, "ERROR read Integer"));
}

float TIrPort::LeseRealAusEPROM(std::uint8_t slave, std::uint16_t adresse) {
    return IrdaCharToReal(readBytes(*this, slave, adresse, 4, "ERROR read Real"));
}

std::uint32_t TIrPort::LeseCardinalAusEprom(std::uint8_t bank, std::uint16_t adresse) {
    std::uint32_t value = 0;
    // The first byte read becomes the most significant, so bytes 12 34 56 78 give 0x12345678.
    for (int k = 0; k < 4; ++k)
        value = value << 8 | LeseByteAusEPROM(bank, static_cast<std::uint16_t>(adresse + k));
    return value;
}

bool TIrPort::SchreibeByteInEPROM(std::uint8_t slave, std::uint16_t adresse, std::uint8_t sByteWert) {
    FKommando = kEepromWrite;
    // A transfer error or a failed frame log becomes false; other exception types reach the
    // caller.
    try {
        set_IOString({ch(slave), ch(adresse), ch(adresse >> 8u), ch(sByteWert)});
        return true;
    } catch (const EUebertragungsfehler&) {
        return false;
    } catch (const EInOutError&) {
        // The frame log could not be written: the write is reported as failed, not raised.
        return false;
    }
}

bool TIrPort::SchreibeStringInEPROM(std::uint8_t slave, std::uint16_t adresse, const std::string& fString,
                                    bool mitLaenge) {
    std::string data = fString;
    // The length byte holds the size modulo 256 and goes first, so LeseStringAusEPROM with length
    // 0 reads the text back.
    if (mitLaenge)
        data.insert(data.begin(), ch(static_cast<unsigned>(fString.size())));
    // An empty text without a length byte writes nothing and succeeds.
    if (data.empty())
        return true;
    // A text that crosses the end of the bank continues in the next bank, where the text read finds it;
    // wrapping to the start of the same bank would overwrite other settings.
    unsigned bank = slave;
    unsigned address = adresse;
    for (char c : data) {
        // Writing stops at the first failed byte, and the bytes before it stay written.
        if (!SchreibeByteInEPROM(static_cast<std::uint8_t>(bank), static_cast<std::uint16_t>(address),
                                 static_cast<std::uint8_t>(c)))
            return false;
        if (address == 0xFFFF) {
            address = 0;
            bank = (bank + 1) & 0xFF;
        } else {
            ++address;
        }
    }
    return true;
}

bool TIrPort::SchreibeWordInEPROM(std::uint8_t slave, std::uint16_t adresse, std::uint16_t fIntWert) {
    // The low byte is written first. Both writes are attempted even when the first fails, and
    // either failure gives false.
    const bool low = SchreibeByteInEPROM(slave, adresse, static_cast<std::uint8_t>(fIntWert));
    const bool high = SchreibeByteInEPROM(slave, static_cast<std::uint16_t>(adresse + 1),
                                          static_cast<std::uint8_t>(fIntWert >> 8));
    return low && high;
}

bool TIrPort::SchreibeIntegerInEPROM(std::uint8_t slave, std::uint16_t adresse, int fIntWert) {
    // Only the low 16 bits are stored, so -1 becomes FF FF.
    return SchreibeWordInEPROM(slave, adresse, static_cast<std::uint16_t>(fIntWert));
}

bool TIrPort::SchreibeRealInEPROM(std::uint8_t slave, std::uint16_t adresse, double fRealWert) {
    // The value is narrowed to float before its four bytes are formed, so the EEPROM holds single
    // precision.
    const std::string bytes = IrdaRealToChar(static_cast<float>(fRealWert));
    bool ok = true;
    // ok stands after the call, so every byte is attempted; one failure makes the result false.
    for (int k = 0; k < 4; ++k)
        ok = SchreibeByteInEPROM(slave, static_cast<std::uint16_t>(adresse + k), byteAt(bytes, k)) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// RAM

void TIrPort::fireProcess(int percent) {
    // Without a handler, progress reports are dropped.
    if (OnProcess)
        OnProcess(*this, percent);
}

std::string TIrPort::Lese_aus_RAM(std::int64_t mAdresse, std::uint8_t mBank, std::uint32_t mAnzahl) {
    // The count may come from device memory: a read beyond the device's address space is refused before
    // anything is allocated or sent.
    if (mAdresse < 0 || (std::int64_t(mBank) << 16) + mAdresse + std::int64_t(mAnzahl) > kFlatSpace)
        throw EUebertragungsfehler("Adresse außerhalb des Speichers");
    // The check above lets bank 255, address 0xFF00 and count 256 through, since they end exactly
    // at 2^24; one more byte is refused.
    fireProcess(0);
    FKommando = kRamRead;
    // For example, 1000 bytes give four full blocks and a 40-byte rest, with progress 20, 40, 60
    // and 80, then 100.
    const std::uint32_t nFull = mAnzahl / kRamReadBlock;
    const std::uint32_t rest = mAnzahl % kRamReadBlock;
    std::int64_t address = mAdresse;
    unsigned bank = mBank;
    std::string result;
    result.reserve(mAnzahl);
    const auto block = [&](std::uint32_t count) {
        // The host handles its pending events between blocks.
        host_.processEvents();
        carry(address, bank);
        FKommando = kRamRead;
        // Only a reply of exactly the block's size is taken: consecutive blocks share one command.
        exchange(ramPayload(address, bank, count), count);
        // Only the first count bytes of the reply are appended.
        result.append(EmpfString, 0, count);
        address += count;
    };
    for (std::uint32_t i = 1; i <= nFull; ++i) {
        block(kRamReadBlock);
        fireProcess(blockPercent(nFull, i));
    }
    if (rest > 0)
        block(rest);
    fireProcess(100);
    return result;
}

bool TIrPort::Schreibe_in_RAM(std::int64_t mAdresse, std::uint8_t mBank, const std::string& daten) {
    fireProcess(0);
    FKommando = kRamWrite;
    // Uses 2000 ms per attempt for the whole write, restored on return or throw; the attempt count
    // stays as it is.
    const irport_detail::TimingScope timing(*this, 2000);
    const std::size_t nFull = daten.size() / kRamWriteBlock;
    const std::size_t rest = daten.size() % kRamWriteBlock;
    std::int64_t address = mAdresse;
    unsigned bank = mBank;
    const auto block = [&](std::size_t from, std::size_t count) {
        host_.processEvents();
        carry(address, bank);
        FKommando = kRamWrite;
        // Sends the ramPayload header followed by this block's data bytes. A transfer error leaves
        // by exception, so a true result means every block was sent.
        set_IOString(ramPayload(address, bank, count) + daten.substr(from, count));
        address += static_cast<std::int64_t>(count);
    };
    for (std::size_t i = 1; i <= nFull; ++i) {
        // Block i starts at (i-1)*200. For example, 450 bytes give blocks at 0 and 200, then a
        // 50-byte rest at 400.
        block((i - 1) * kRamWriteBlock, kRamWriteBlock);
        fireProcess(blockPercent(static_cast<std::uint32_t>(nFull), static_cast<std::uint32_t>(i)));
    }
    if (rest > 0)
        block(nFull * kRamWriteBlock, rest);
    fireProcess(100);
    return true;
}
