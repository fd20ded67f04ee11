/*
 * Writes R593-platform devices into a simulator device. loadR593 stores the identification, layout
 * byte and top pointer in EEPROM bank 255, and puts the menu-point names at the layout's name base
 * in both RAM and EEPROM. It then writes each record's samples and result block upward from
 * dataStart and its 128-byte header downward from top. The two header builders encode one record
 * in layout A or B at fixed byte offsets, and r593Personality supplies the default contents of
 * each family. The image and USB-file helpers read that memory back, or build the same layout-A
 * pieces, in the shapes an instrument file or a USB drive holds.
 */
#include "r593_devices.h"

#include "families.h"

#include <cstring>

namespace legacy_sim {

namespace {

// Overwrites text.size() bytes starting at `at`. The header builders call it on a 128-byte block
// of zeros, so each field lands at a fixed offset and the gaps stay zero.
void put(std::string& block, std::size_t at, const std::string& text) {
    block.replace(at, text.size(), text);
}

// Most significant byte first: 0x4F000 becomes 00 04 F0 00.
void putBe32(std::string& block, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        block[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (24 - 8 * k));
}

// Copies the float's bit pattern through memcpy; for example, 2.0f gives 0x40000000.
std::uint32_t bitsOf(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// Little-endian single, the order the headers keep factors in: 2.0f is written as 00 00 00 40.
void putSingleLe(std::string& block, std::size_t at, float v) {
    const std::uint32_t bits = bitsOf(v);
    for (int k = 0; k < 4; ++k)
        block[at + static_cast<std::size_t>(k)] = static_cast<char>(bits >> (8 * k));
}

// Big-endian single, the order of the result blocks: 12.5f (0x41480000) becomes 41 48 00 00.
std::string singleBe(float v) {
    const std::uint32_t bits = bitsOf(v);
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += static_cast<char>(bits >> (24 - 8 * k));
    return s;
}

// Two bytes per word, low byte first: 400 gives 90 01 and -1 gives FF FF.
std::string le16(const std::vector<std::int16_t>& values) {
    std::string s;
    for (std::int16_t v : values) {
        s += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
        s += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
    }
    return s;
}

// A text padded with blanks to exactly `width` characters.
std::string padded(std::string text, std::size_t width) {
    // resize also cuts a longer text, so the result is always exactly `width` bytes.
    text.resize(width, ' ');
    return text;
}

// Channels past the given factors count as factor 1, so factors {2, 4} fill the 8 or 16 header
// slots as 2, 4, 1, 1 and so on.
float factorOf(const R593Record& r, std::size_t k) {
    return k < r.factors.size() ? r.factors[k] : 1.0f;
}

// Splits a flat address into a bank (bits 16 and up) and a 16-bit offset: 0x4EF81 is bank 4,
// offset 0xEF81.
void fill(LegacyDevice& d, std::uint32_t flat, const std::string& bytes) {
    d.fillRam(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat & 0xFFFF), bytes);
}

// Writes into EEPROM bank 255; the address is cut to 16 bits.
void putEeprom(LegacyDevice& d, std::uint16_t address, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d.eeprom(255, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
}

// Result block: the big-endian results, then the tail (layout A: two bytes, text 1, two bytes, text 2).
std::string resultBlock(const R593Record& r, bool layoutB) {
    // Each result takes 4 bytes. Layout B then adds 42 zero bytes and layout A adds 44, so two
    // results make 50 bytes in layout B and 52 in layout A.
    std::string s;
    for (float v : r.results)
        s += singleBe(v);
    if (layoutB)
        return s + std::string(42, '\0');
    return s + std::string(2, '\0') + padded(r.text1, 20) + std::string(2, '\0') + padded(r.text2, 20);
}

} // namespace

// Layout bytes 2 and 3 have their own bases; every other value, 1 included, gets 0x101D.
std::uint32_t r593NameBaseOf(std::uint8_t layoutByte) {
    switch (layoutByte) {
    case 2:
        return 0x501D;
    case 3:
        return 0x901D;
    default:
        return 0x101D;
    }
}

// Layout A puts times and dates 9 bytes apart from offset 1, keeps only the low bytes of mask and
// number, and stores eight little-endian factors at 39..70. Start and stop go big-endian to 74 and
// 78, the result count to 98, and the duration, blanked to 8 bytes, to 99.
std::string r593LayoutAHeader(const R593Record& r, std::uint32_t start, std::uint32_t stop) {
    std::string h(128, '\0');
    put(h, 1, r.startTime);
    put(h, 10, r.startDate);
    put(h, 19, r.stopTime);
    put(h, 28, r.stopDate);
    h[37] = static_cast<char>(r.interval);
    h[38] = static_cast<char>(r.mask & 0xFF);
    for (std::size_t k = 0; k < 8; ++k)
        putSingleLe(h, 39 + 4 * k, factorOf(r, k));
    h[73] = static_cast<char>(r.menu);
    putBe32(h, 74, start);
    putBe32(h, 78, stop);
    h[98] = static_cast<char>(r.results.size());
    put(h, 99, padded(r.duration, 8));
    h[108] = static_cast<char>(r.number & 0xFF);
    h[110] = static_cast<char>(r.storageMode);
    return h;
}

// Layout B starts at offset 0 and keeps mask and number as two little-endian bytes each. It has
// sixteen factors at 39..102 and start and stop at 104 and 108. An open record leaves its stop
// time and date zero and gets the stop FF FF FF FF and a result count of 0.
std::string r593LayoutBHeader(const R593Record& r, std::uint32_t start, std::uint32_t stop) {
    std::string h(128, '\0');
    put(h, 0, r.startTime);
    put(h, 9, r.startDate);
    if (!r.open) {
        put(h, 18, r.stopTime);
        put(h, 27, r.stopDate);
    }
    h[36] = static_cast<char>(r.interval);
    h[37] = static_cast<char>(r.mask & 0xFF);
    h[38] = static_cast<char>(r.mask >> 8);
    for (std::size_t k = 0; k < 16; ++k)
        putSingleLe(h, 39 + 4 * k, factorOf(r, k));
    h[103] = static_cast<char>(r.menu);
    putBe32(h, 104, start);
    putBe32(h, 108, r.open ? 0xFFFFFFFFu : stop);
    h[112] = static_cast<char>(r.open ? 0 : r.results.size());
    h[113] = static_cast<char>(r.number & 0xFF);
    h[114] = static_cast<char>(r.number >> 8);
    h[115] = static_cast<char>(r.storageMode);
    h[116] = static_cast<char>(r.qv4Number);
    h[117] = static_cast<char>(r.serviceDay);
    h[118] = static_cast<char>(r.serviceMonth);
    h[119] = static_cast<char>(r.serviceYear);
    return h;
}

void loadR593(LegacyDevice& device, const R593Personality& p) {
    // Only the KLV61 uses layout A, and only its headers are not shifted by one byte.
    const bool layoutB = p.family != R593Family::KLV61;
    device.personality().name = p.family == R593Family::Vortan   ? "Vortan"
                                : p.family == R593Family::Pelkin ? "Pelkin"
                                : p.family == R593Family::QV4    ? "QV4"
                                                                 : "KLV61";
    device.personality().softwareVersion = p.version;
    putEeprom(device, 4078, padded(p.serial, 8));
    // The QV4 gets no version text at 4087; its version is kept only in softwareVersion.
    if (p.family != R593Family::QV4)
        putEeprom(device, 4087, padded(p.version, 8));
    device.eeprom(255, 4042) = p.layoutByte;
    device.eeprom(255, 0xF600) = p.overrun;
    // 0x5A at 0xF5FD goes with a nonzero overrun byte; with overrun 0, both bytes are 0.
    device.eeprom(255, 0xF5FD) = p.overrun ? 0x5A : 0;
    std::string top(4, '\0');
    putBe32(top, 0, p.top);
    putEeprom(device, 4034, top);
    // Names: 24 bytes each, 27 apart, NUL-terminated when shorter; the device keeps them at flat addresses
    // and the instrument file in its EEPROM image, so both are written.
    const std::uint32_t base = r593NameBaseOf(p.layoutByte);
    // Names are cut to 24 bytes, and entry i sits at base + 27 * i: with base 0x101D, the third
    // name starts at 0x1053.
    for (std::size_t i = 0; i < p.names.size(); ++i) {
        std::string raw = p.names[i].substr(0, 24);
        raw.resize(24, '\0');
        fill(device, base + 27 * static_cast<std::uint32_t>(i), raw);
        putEeprom(device, static_cast<std::uint16_t>(base + 27 * i), raw);
    }
    std::uint32_t data = p.dataStart;
    // Layout B headers sit one byte above their 128-byte slots.
    const std::uint32_t shift = layoutB ? 1 : 0;
    std::uint32_t n = 0;
    for (const R593Record& r : p.records) {
        ++n;
        const std::string samples = le16(r.samples);
        // For a Vortan's first record (six samples), start is 0x40000 and stop is 0x4000C.
        const std::uint32_t start = data, stop = data + static_cast<std::uint32_t>(samples.size());
        fill(device, start, samples);
        if (r.open) {
            // Erased flash after the last sample: the end mark, then more erased bytes.
            fill(device, stop, std::string(16, '\xFF'));
            // An open record takes only the 16 erased bytes after its samples; no result block
            // follows it.
            data = stop + 16;
        } else {
            // Two 0x55 bytes, then the result block: for that record 2 + 50 = 52 bytes, so the
            // next record starts at 0x40040.
            const std::string block = std::string(2, '\x55') + resultBlock(r, layoutB);
            fill(device, stop, block);
            data = stop + static_cast<std::uint32_t>(block.size());
        }
        // Header n goes 128 * n below top. With top 0x4F000, the first record's header is at
        // 0x4EF80 in layout A and at 0x4EF81 in layout B.
        fill(device, p.top - 128 * n + shift,
             layoutB ? r593LayoutBHeader(r, start, stop) : r593LayoutAHeader(r, start, stop));
    }
    // The free slot below the oldest header: its end byte is 0xFF in every layout.
    fill(device, p.top - 128 * (n + 1) + shift, freeHeaderSlot());
    // Called with the first header's address, after every header and the free slot are in place.
    clearsStack(device, p.top - 128 + shift);
}

// Record a has mask 0x0003, factors 2 and 4 and two results; record b has interval 2 and menu 5.
// Each family then changes the serial, version or record fields, while the Vortan keeps the struct
// defaults.
R593Personality r593Personality(R593Family family) {
    R593Personality p;
    p.family = family;
    p.names = {"Kurztest", "Gasspuersuche", "Leckortung", "Messung", "Druckpruefung"};
    R593Record a;
    a.mask = 0x0003;
    a.factors = {2.0f, 4.0f};
    a.samples = {100, 400, 102, 404, 104, 408};
    a.results = {12.5f, -1.0f};
    a.number = 1;
    R593Record b;
    b.startTime = "10:00:00";
    b.startDate = "02.06.20";
    b.stopTime = "10:00:04";
    b.stopDate = "02.06.20";
    b.interval = 2;
    b.samples = {7, 8, 9};
    b.results = {1.0f};
    b.number = 2;
    b.menu = 5;
    switch (family) {
    case R593Family::Vortan:
        break;
    case R593Family::Pelkin:
        p.serial = "25000001";
        p.version = "25010100";
        break;
    case R593Family::QV4:
        p.serial = "QV400001";
        p.version = "570.1.03";
        a.qv4Number = 7;
        b.open = true;
        b.results.clear();
        break;
    case R593Family::KLV61:
        p.serial = "DIZ00061";
        p.version = "61013201";
        a.text1 = "1234AB";
        a.text2 = "Pruefer";
        break;
    }
    // Newest first: the open QV4 measurement is the one still recording.
    p.records = family == R593Family::QV4 ? std::vector<R593Record>{b, a} : std::vector<R593Record>{a, b};
    return p;
}

std::string r593EepromImage(LegacyDevice& device) {
    // A copy of all 65536 addresses of bank 255, in address order.
    std::string image(65536, '\0');
    for (std::uint32_t a = 0; a < 65536; ++a)
        image[a] = static_cast<char>(device.eeprom(255, static_cast<std::uint16_t>(a)));
    return image;
}

std::string r593RamImage(LegacyDevice& device, std::uint32_t top) {
    std::string image;
    // Empty when top is at or below 0x40000; the default top gives 0xF000 bytes.
    for (std::uint32_t a = 0x40000; a < top; ++a)
        image +=
            static_cast<char>(device.ram(static_cast<std::uint8_t>(a >> 16), static_cast<std::uint16_t>(a)));
    return image;
}

R593UsbFile r593UsbFile(const R593Record& r, std::uint32_t start) {
    R593UsbFile f;
    // The stop passed to the header is start plus the sample bytes, as in loadR593. The two texts
    // go into postcode and inspector rather than into a tail after the results.
    f.samples = le16(r.samples);
    f.header = r593LayoutAHeader(r, start, start + static_cast<std::uint32_t>(f.samples.size()));
    for (float v : r.results)
        f.results += singleBe(v);
    f.postcode = r.text1;
    f.inspector = r.text2;
    return f;
}

} // namespace legacy_sim
