/*
 * Every read checks its range through requireRange before touching the device, an image string or
 * a piece. A failed check raises EMemoryRange, naming the byte count and the start address in hex.
 * PortMemory forwards to TIrPort, ImageMemory cuts substrings from two images, and PiecesMemory
 * keeps non-overlapping pieces in a map keyed by flat start. Range sums use 64 bits, so a start
 * near the top plus a count cannot wrap.
 */
#include "memory_source.h"

#include "irport.h"

namespace {

// Uppercase, with no leading zeros: 57344 gives "0xE000" and 0 gives "0x0".
std::string hex(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    return "0x" + s;
}

// The range is half-open. With begin 0x40000 and end 0x40010, flat 0x4000C passes for 4 bytes and
// fails for 5.
bool within(std::uint64_t begin, std::uint64_t end, std::uint64_t flat, std::uint64_t count) {
    return flat >= begin && flat + count <= end;
}

} // namespace

void MemorySource::requireRange(bool held, std::uint32_t flat, std::size_t count) {
    if (!held)
        throw EMemoryRange("Keine weiteren Daten: " + std::to_string(count) + " Bytes ab " + hex(flat) +
                           " liegen außerhalb des Speichers");
}

// ---------------------------------------------------------------------------------------------------------

bool PortMemory::holdsRam(std::uint32_t flat, std::size_t count) const {
    return within(0, kFlatEnd, flat, count);
}

std::string PortMemory::ram(std::uint32_t flat, std::size_t count) {
    requireRange(holdsRam(flat, count), flat, count);
    // Bits 16..23 become the bank and bits 0..15 the address within it.
    return port_.Lese_aus_RAM(flat & 0xFFFF, static_cast<std::uint8_t>(flat >> 16),
                              static_cast<std::uint32_t>(count));
}

std::string PortMemory::eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) {
    // A range may not carry into the next bank: address 0xFFF0 passes for 0x10 bytes and fails for
    // 0x11. Zero bytes return empty without any exchange.
    requireRange(address + std::uint64_t(count) <= 0x10000, (std::uint32_t(bank) << 16) | address, count);
    if (count == 0)
        return {};
    return port_.LeseStringAusEPROM(bank, address, static_cast<int>(count));
}

// ---------------------------------------------------------------------------------------------------------

ImageMemory::ImageMemory(std::string eepromImage, std::string ramImage, std::uint32_t ramBase,
                         std::uint8_t eepromBank)
    : eeprom_(std::move(eepromImage)), ram_(std::move(ramImage)), ramBase_(ramBase), eepromBank_(eepromBank) {
    // Refuses an image that would reach past the flat space.
    if (std::uint64_t(ramBase_) + ram_.size() > kFlatEnd)
        throw EMemoryRange("Speicherabbild größer als der Adressraum");
}

bool ImageMemory::holdsRam(std::uint32_t flat, std::size_t count) const {
    return within(ramBase_, std::uint64_t(ramBase_) + ram_.size(), flat, count);
}

std::string ImageMemory::ram(std::uint32_t flat, std::size_t count) {
    requireRange(holdsRam(flat, count), flat, count);
    return ram_.substr(flat - ramBase_, count);
}

std::string ImageMemory::eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) {
    // Only the configured bank exists, and the range must lie inside the image.
    requireRange(bank == eepromBank_ && address + std::uint64_t(count) <= eeprom_.size(),
                 (std::uint32_t(bank) << 16) | address, count);
    return eeprom_.substr(address, count);
}

// ---------------------------------------------------------------------------------------------------------

void PiecesMemory::place(std::uint32_t flat, std::string bytes) {
    const std::uint64_t end = std::uint64_t(flat) + bytes.size();
    requireRange(end <= kFlatEnd, flat, bytes.size());
    // next is the first piece starting at or after flat. A piece with the same start counts as
    // overlapping. Given a piece at 0x100 of 0x10 bytes, a new piece at 0x108 overlaps it and one
    // at 0x110 does not.
    const auto next = pieces_.lower_bound(flat);
    const bool overlapsNext = next != pieces_.end() && next->first < end;
    bool overlapsPrevious = false;
    if (next != pieces_.begin()) {
        const auto prev = std::prev(next);
        overlapsPrevious = prev->first + std::uint64_t(prev->second.size()) > flat;
    }
    // An empty piece is checked against the flat space, but it is never tested for overlap and
    // never stored.
    if (bytes.empty())
        return;
    requireRange(!overlapsNext && !overlapsPrevious, flat, bytes.size());
    pieces_.emplace(flat, std::move(bytes));
}

const std::string* PiecesMemory::pieceFor(std::uint32_t flat, std::size_t count, std::size_t& offset) const {
    // Steps back to the last piece starting at or before flat. A read must fit inside that one
    // piece, so a read spanning two adjacent pieces fails.
    auto it = pieces_.upper_bound(flat);
    if (it == pieces_.begin())
        return nullptr;
    --it;
    if (!within(it->first, it->first + std::uint64_t(it->second.size()), flat, count))
        return nullptr;
    offset = flat - it->first;
    return &it->second;
}

bool PiecesMemory::holdsRam(std::uint32_t flat, std::size_t count) const {
    std::size_t offset = 0;
    return pieceFor(flat, count, offset) != nullptr;
}

std::string PiecesMemory::ram(std::uint32_t flat, std::size_t count) {
    std::size_t offset = 0;
    const std::string* piece = pieceFor(flat, count, offset);
    requireRange(piece != nullptr, flat, count);
    return piece->substr(offset, count);
}

std::string PiecesMemory::eeprom(std::uint8_t bank, std::uint16_t address, std::size_t count) {
    // Pieces hold no EEPROM, so every EEPROM read raises EMemoryRange.
    requireRange(false, (std::uint32_t(bank) << 16) | address, count);
    return {};
}
