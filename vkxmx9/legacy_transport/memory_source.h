#pragma once
// One bounds-checked view of an older device's memories, whatever holds them: the device itself (through
// the transport), the memory images of an instrument file, or the pieces of a measurement file from a USB
// drive. Decoding reads only through this view, so every address and length that comes from the data is
// checked before anything is read or allocated.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

class TIrPort;

// A read that leaves the memory the source holds: the data has no further measurement there.
class EMemoryRange : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MemorySource {
public:
    virtual ~MemorySource() = default;
    // RAM addresses are flat: bank in bits 16..23, address within the bank in bits 0..15.
    static constexpr std::uint32_t kFlatEnd = 0x1000000;

    // `count` RAM bytes from `flat` on. Raises EMemoryRange when the range is not wholly held; a device
    // source raises the transfer error when the device does not answer.
    virtual std::string ram(std::uint32_t flat, std::size_t count) = 0;
    // `count` EEPROM bytes of a bank from `address` on (no carry into the next bank).
    virtual std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) = 0;
    // True when the source holds the whole RAM range.
    virtual bool holdsRam(std::uint32_t flat, std::size_t count) const = 0;
    // The source is the device itself (reads cost exchanges).
    virtual bool isDevice() const { return false; }

protected:
    static void requireRange(bool held, std::uint32_t flat, std::size_t count);
};

// The device: RAM through block reads (one request for up to 240 bytes), EEPROM one byte per exchange.
class PortMemory final : public MemorySource {
public:
    explicit PortMemory(TIrPort& port) : port_(port) {}
    std::string ram(std::uint32_t flat, std::size_t count) override;
    std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) override;
    bool holdsRam(std::uint32_t flat, std::size_t count) const override;
    bool isDevice() const override { return true; }
    TIrPort& port() { return port_; }

private:
    TIrPort& port_;
};

// Memory images of an instrument file: the EEPROM image is one bank (byte i = address i), the RAM image
// starts at a flat base address (byte i = flat base + i).
class ImageMemory final : public MemorySource {
public:
    static constexpr std::uint32_t kInstrumentRamBase = 0x40000;
    static constexpr std::uint8_t kInstrumentEepromBank = 255;

    ImageMemory(std::string eepromImage, std::string ramImage, std::uint32_t ramBase = kInstrumentRamBase,
                std::uint8_t eepromBank = kInstrumentEepromBank);
    std::string ram(std::uint32_t flat, std::size_t count) override;
    std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) override;
    bool holdsRam(std::uint32_t flat, std::size_t count) const override;
    std::uint32_t ramBase() const { return ramBase_; }
    // Flat address just past the RAM image.
    std::uint32_t ramEnd() const { return ramBase_ + static_cast<std::uint32_t>(ram_.size()); }

private:
    std::string eeprom_;
    std::string ram_;
    std::uint32_t ramBase_;
    std::uint8_t eepromBank_;
};

// Pieces placed at flat RAM addresses, for a measurement file from a USB drive: the caller puts the header,
// the sample bytes and the result block where the header's addresses say. A read must lie within one piece;
// there is no EEPROM.
class PiecesMemory final : public MemorySource {
public:
    // Places bytes at a flat address; a piece that would overlap another or leave the flat space is refused
    // with EMemoryRange.
    void place(std::uint32_t flat, std::string bytes);
    std::string ram(std::uint32_t flat, std::size_t count) override;
    std::string eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) override;
    bool holdsRam(std::uint32_t flat, std::size_t count) const override;

private:
    const std::string* pieceFor(std::uint32_t flat, std::size_t count, std::size_t& offset) const;
    std::map<std::uint32_t, std::string> pieces_;
};
