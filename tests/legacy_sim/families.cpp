/*
 * Builds the memory images of the simulated device families: identity texts in EEPROM and sample
 * measurements in RAM. First-generation families, Sorik included, use a forward chain of headers,
 * each followed by its data. The other families use a stack of 128-byte headers growing down from
 * a top address, with sample and result data placed upward from a data start. RAM is addressed by
 * a flat number whose bits above 16 select the bank. Each placing function also installs a
 * memory-clear action that rewrites the first header or the first slot, and loadFamily picks the
 * identity, layout and sample set for one Family.
 */
#include "families.h"

#include <cstring>

namespace legacy_sim {

namespace {

// Overwrites text.size() bytes in place; the block keeps its length as long as the text ends
// inside it.
void putText(std::string& block, std::size_t at, const std::string& text) {
    block.replace(at, text.size(), text);
}

void putLe16(std::string& block, std::size_t at, std::uint16_t v) {
    block[at] = static_cast<char>(v & 0xFF);
    block[at + 1] = static_cast<char>(v >> 8);
}

void putBe32(std::string& block, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        block[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (24 - 8 * k));
}

std::uint32_t floatBits(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

void putFloatLe(std::string& block, std::size_t at, float v) {
    const std::uint32_t bits = floatBits(v);
    for (int k = 0; k < 4; ++k)
        block[at + static_cast<std::size_t>(k)] = static_cast<char>(bits >> (8 * k));
}

void putEepromText(LegacyDevice& d, std::uint8_t bank, std::uint16_t address, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        d.eeprom(bank, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(text[i]);
}

void putEepromPrefixed(LegacyDevice& d, std::uint8_t bank, std::uint16_t address, const std::string& text) {
    d.eeprom(bank, address) = static_cast<std::uint8_t>(text.size());
    putEepromText(d, bank, static_cast<std::uint16_t>(address + 1), text);
}

// Splits the flat address into bank and 16-bit address; for example, 0x012345 gives bank 0x01 and
// address 0x2345.
void fillFlat(LegacyDevice& d, std::uint32_t flat, const std::string& bytes) {
    d.fillRam(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat & 0xFFFF), bytes);
}

bool isGen1(Family f) {
    return f == Family::Quenda1 || f == Family::Tollex1 || f == Family::Sorik || f == Family::Mirva1;
}

bool isLayoutB(Family f) {
    return f == Family::Vortan || f == Family::Pelkin || f == Family::QV4;
}

} // namespace

// Each value becomes two bytes, low byte first in two's complement, so -5 becomes 0xFB 0xFF.
std::string samplesLe(const std::vector<std::int16_t>& values) {
    std::string s;
    for (std::int16_t v : values) {
        s += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
        s += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
    }
    return s;
}

const char* familyName(Family family) {
    switch (family) {
    case Family::KLV: return "KLV";
    case Family::Zimba: return "Zimba";
    case Family::Quenda1: return "Quenda1";
    case Family::Quenda2: return "Quenda2";
    case Family::Tollex1: return "Tollex1";
    case Family::Tollex2: return "Tollex2";
    case Family::TollexGT: return "TollexGT";
    case Family::TollexGE: return "TollexGE";
    case Family::TollexBE: return "TollexBE";
    case Family::TollexCH: return "TollexCH";
    case Family::TollexEN: return "TollexEN";
    case Family::TollexAT: return "TollexAT";
    case Family::Sorik: return "Sorik";
    case Family::Mirva1: return "Mirva1";
    case Family::Mirva2: return "Mirva2";
    case Family::Vortan: return "Vortan";
    case Family::Pelkin: return "Pelkin";
    case Family::QV4: return "QV4";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::vector<Family> allFamilies() {
    std::vector<Family> all;
    // Walks the integers from 0 to QV4's value, so it lists every family only while the
    // enumerators run from 0 without gaps and QV4 stays last.
    for (int f = 0; f <= static_cast<int>(Family::QV4); ++f)
        all.push_back(static_cast<Family>(f));
    return all;
}

std::string gen1Header(const Gen1Measurement& m) {
    std::string h(120, '\0');
    // The first four bytes, little-endian, hold the header's 120 bytes plus the sample bytes,
    // which is the distance to the next header in the chain: 132 for six 16-bit samples.
    const std::uint32_t used = static_cast<std::uint32_t>(120 + m.samples.size());
    for (int k = 0; k < 4; ++k)
        h[static_cast<std::size_t>(k)] = static_cast<char>(used >> (8 * k));
    h[4] = static_cast<char>(m.status);
    h[5] = static_cast<char>(m.number.size());
    // Fixed offsets: number text at 6 to 14, time at 15, date at 24, interval and channel count as
    // 16-bit words at 32 and 34, and up to eight result floats from 36 to 67.
    putText(h, 6, m.number.substr(0, 9));
    putText(h, 15, m.time);
    putText(h, 24, m.date);
    putLe16(h, 32, static_cast<std::uint16_t>(m.interval));
    putLe16(h, 34, static_cast<std::uint16_t>(m.channels));
    for (std::size_t k = 0; k < m.results.size() && k < 8; ++k)
        putFloatLe(h, 36 + 4 * k, m.results[k]);
    // Each barcode is a length byte followed by its text, cut to 21 and 29 bytes so the second
    // ends at byte 119, the last of the header.
    h[68] = static_cast<char>(m.barcode1.size());
    putText(h, 69, m.barcode1.substr(0, 21));
    h[90] = static_cast<char>(m.barcode2.size());
    putText(h, 91, m.barcode2.substr(0, 29));
    return h;
}

std::string freeHeaderSlot() {
    // A 128-byte slot of zeros with 0xFF at offsets 0 and 108. placeR593 writes it below the last
    // header, and the clearsStack action writes it into the first slot.
    std::string free(128, '\0');
    free[0] = '\xFF';
    free[108] = '\xFF';
    return free;
}

void clearsStack(LegacyDevice& device, std::uint32_t firstSlot) {
    device.setMemoryClear([firstSlot](LegacyDevice& d) { fillFlat(d, firstSlot, freeHeaderSlot()); });
}

void clearsChain(LegacyDevice& device, std::uint32_t chainStart, std::size_t headerBytes) {
    // A cleared chain starts with an all-zero header, the same bytes that placeGen1Chain and
    // placeSorikChain write after the last measurement.
    device.setMemoryClear([chainStart, headerBytes](LegacyDevice& d) {
        fillFlat(d, chainStart, std::string(headerBytes, '\0'));
    });
}

std::uint32_t placeGen1Chain(LegacyDevice& device, std::uint8_t bank, std::uint16_t address,
                             const std::vector<Gen1Measurement>& measurements) {
    std::uint32_t flat = (std::uint32_t(bank) << 16) | address;
    clearsChain(device, flat, 120);
    for (const auto& m : measurements) {
        // Headers and samples are contiguous: with bank 0 and address A, a first measurement with
        // 12 sample bytes fills A onward and the next header starts at A + 132.
        fillFlat(device, flat, gen1Header(m) + m.samples);
        flat += static_cast<std::uint32_t>(120 + m.samples.size());
    }
    fillFlat(device, flat, std::string(120, '\0'));
    // Returns the flat address of the terminating zero header.
    return flat;
}

std::string floatsLe(const std::vector<float>& values) {
    std::string s(values.size() * 4, '\0');
    for (std::size_t i = 0; i < values.size(); ++i)
        putFloatLe(s, 4 * i, values[i]);
    return s;
}

std::string sorikMeasurementBytes(const SorikMeasurement& m) {
    // Follows the gen1Header scheme with kSorikHeaderBytes bytes. The program goes in byte 4, the
    // full 16-bit mask at 34 and up to six results; the samples are four-byte little-endian floats
    // instead of 16-bit words.
    std::string h(kSorikHeaderBytes, '\0');
    const std::string samples = floatsLe(m.samples);
    const auto used = static_cast<std::uint32_t>(kSorikHeaderBytes + samples.size());
    for (int k = 0; k < 4; ++k)
        h[static_cast<std::size_t>(k)] = static_cast<char>(used >> (8 * k));
    h[4] = static_cast<char>(m.program);
    const std::string number = m.number.substr(0, 9);
    h[5] = static_cast<char>(number.size());
    putText(h, 6, number);
    putText(h, 15, m.time);
    putText(h, 24, m.date);
    putLe16(h, 32, static_cast<std::uint16_t>(m.interval));
    putLe16(h, 34, m.mask);
    for (std::size_t k = 0; k < m.results.size() && k < 6; ++k)
        putFloatLe(h, 36 + 4 * k, m.results[k]);
    return h + samples;
}

std::uint32_t placeSorikChain(LegacyDevice& device, std::uint8_t bank, std::uint16_t address,
                              const std::vector<SorikMeasurement>& measurements) {
    std::uint32_t flat = (std::uint32_t(bank) << 16) | address;
    clearsChain(device, flat, kSorikHeaderBytes);
    for (const auto& m : measurements) {
        const std::string bytes = sorikMeasurementBytes(m);
        fillFlat(device, flat, bytes);
        flat += static_cast<std::uint32_t>(bytes.size());
    }
    fillFlat(device, flat, std::string(kSorikHeaderBytes, '\0'));
    return flat;
}

namespace {
// A 128-byte header with the start and stop texts and the interval, from `at` on (layout A: 1, layout B: 0).
std::string r593Texts(const R593Measurement& m, std::size_t at) {
    // With at = 1 (layout A) the interval lands in byte 37, and with at = 0 (layout B) in byte 36.
    // This leaves room for the mask that follows: one byte at 38 in A, two bytes at 37 and 38 in
    // B.
    std::string h(128, '\0');
    putText(h, at, m.startTime);
    putText(h, at + 9, m.startDate);
    putText(h, at + 18, m.stopTime);
    putText(h, at + 27, m.stopDate);
    h[at + 36] = static_cast<char>(m.interval);
    return h;
}
} // namespace

std::string r593HeaderA(const R593Measurement& m, std::uint32_t start, std::uint32_t stop) {
    std::string h = r593Texts(m, 1);
    h[38] = static_cast<char>(m.mask & 0xFF);
    for (std::size_t k = 0; k < 8; ++k)
        putFloatLe(h, 39 + 4 * k, m.factors[k]);
    h[73] = static_cast<char>(m.menu);
    // The start and stop addresses are big-endian, unlike the little-endian factors before them.
    putBe32(h, 74, start);
    putBe32(h, 78, stop);
    h[98] = static_cast<char>(m.results.size());
    putText(h, 99, "00:05:00");
    // Layout A keeps only the number's low byte; layout B stores it as a 16-bit word.
    h[108] = static_cast<char>(m.number & 0xFF);
    h[110] = static_cast<char>(m.storageMode);
    return h;
}

std::string r593HeaderB(const R593Measurement& m, std::uint32_t start, std::uint32_t stop) {
    std::string h = r593Texts(m, 0);
    // Layout B keeps the whole mask and sixteen factors (bytes 39 to 102), where layout A keeps
    // the mask's low byte and eight factors.
    putLe16(h, 37, m.mask);
    for (std::size_t k = 0; k < 16; ++k)
        putFloatLe(h, 39 + 4 * k, m.factors[k]);
    h[103] = static_cast<char>(m.menu);
    putBe32(h, 104, start);
    putBe32(h, 108, stop);
    h[112] = static_cast<char>(m.results.size());
    putLe16(h, 113, m.number);
    h[115] = static_cast<char>(m.storageMode);
    h[117] = 15;
    h[118] = 3;
    h[119] = 21;
    return h;
}

void placeR593(LegacyDevice& device, bool layoutB, std::uint32_t top, std::uint32_t dataStart,
               const std::vector<R593Measurement>& measurements) {
    // Data grows upward from dataStart while headers go downward from top. The nth measurement's
    // header starts at top - 128n, one byte higher in layout B.
    std::uint32_t data = dataStart;
    const std::uint32_t shift = layoutB ? 1 : 0;
    std::uint32_t n = 0;
    for (const auto& m : measurements) {
        ++n;
        const std::string samples = samplesLe(m.samples);
        const std::uint32_t start = data, stop = data + static_cast<std::uint32_t>(samples.size());
        fillFlat(device, start, samples);
        // The result block is two zero bytes, each result as a big-endian float, then 44 spaces.
        // Measurement a of r593Measurements takes 12 sample bytes and 2 + 8 + 44 = 54 result
        // bytes, so the next data starts 66 bytes after its own.
        std::string results(2, '\0');
        for (float r : m.results) {
            const std::uint32_t bits = floatBits(r);
            for (int k = 0; k < 4; ++k)
                results += static_cast<char>(bits >> (24 - 8 * k));
        }
        results += std::string(44, ' ');
        fillFlat(device, stop, results);
        data = stop + static_cast<std::uint32_t>(results.size());
        fillFlat(device, top - 128 * n + shift,
                 layoutB ? r593HeaderB(m, start, stop) : r593HeaderA(m, start, stop));
    }
    // After the loop, n equals the number of measurements, so the free slot sits just below the
    // last header, or in the first slot when there are none.
    fillFlat(device, top - 128 * (n + 1) + shift, freeHeaderSlot());
    // A memory clear writes the free slot into the first header slot, top - 128 plus the shift.
    clearsStack(device, top - 128 + shift);
    // Stores top as a big-endian 32-bit word in EEPROM bank 255, bytes 4034 to 4037.
    for (int k = 0; k < 4; ++k)
        device.eeprom(255, static_cast<std::uint16_t>(4034 + k)) = static_cast<std::uint8_t>(top >> (24 - 8 * k));
}

std::vector<Gen1Measurement> gen1Measurements(Family family) {
    // Only Tollex1 and Mirva1 get eight results and barcode texts; the other chain families get
    // six results and empty barcodes.
    const bool extended = family == Family::Tollex1 || family == Family::Mirva1;
    Gen1Measurement a;
    a.number = "17";
    a.time = "08:15:30";
    a.date = "14.05.19";
    a.interval = 10;
    a.channels = 2;
    a.results = {1.5f, -2.25f, 100.0f, 0.0f, 3.0f, 4.0f};
    a.samples = samplesLe({100, 200, 110, 210, 120, 220});
    if (extended) {
        a.results.push_back(7.0f);
        a.results.push_back(8.0f);
        a.barcode1 = "BC-0001";
        a.barcode2 = "Musterstrasse 1";
    }
    Gen1Measurement b;
    b.number = "18";
    b.time = "23:59:50";
    b.date = "29.02.01"; // written so by the devices for 1 March 2001
    b.interval = 1;
    b.channels = 1;
    b.results = {9.0f};
    b.samples = samplesLe({-5, -6, -7});
    return {a, b};
}

std::vector<R593Measurement> r593Measurements(Family family) {
    R593Measurement a;
    a.mask = 0x0003;
    a.factors[0] = 2.0f;
    a.factors[1] = 4.0f;
    a.samples = {100, 400, 102, 404, 104, 408};
    a.results = {12.5f, -1.0f};
    a.number = 1;
    R593Measurement b;
    b.startTime = "10:00:00";
    b.startDate = "02.06.20";
    b.stopTime = "10:00:04";
    b.stopDate = "02.06.20";
    b.interval = 2;
    b.mask = 0x0001;
    b.samples = {7, 8, 9};
    b.results = {1.0f};
    b.number = 2;
    b.menu = 5;
    if (family == Family::KLV || family == Family::Zimba) {
        // A marker record between two samples: channel 3 is marked on the row before.
        b.samples = {7, -32703, 9};
    }
    return {a, b};
}

std::vector<SorikMeasurement> sorikMeasurements() {
    // The three gas tests on their threshold channels, with the device's own results beside the samples.
    return {
        {.program = 17, .number = "1", .time = "08:15:00", .interval = 2, .mask = 0x0200, // AD9 above 10 in row 3
         .results = {20, 5}, .samples = {0, 5, 12, 20}},
        {.program = 18, .number = "2", .time = "08:20:00", .interval = 1, .mask = 0x0100, // AD8 above 45 in row 4
         .results = {50, 4}, .samples = {3, 20, 44, 46, 50}},
        {.program = 19, .number = "3", .time = "08:25:00", .interval = 1, .mask = 0x0501, // AD0, AD8, AD10 a row
         .results = {90, 3}, .samples = {20.5f, 0, 10, 20.625f, 0.25f, 60, 20.25f, 0.5f, 90}},
    };
}

void loadFamily(LegacyDevice& device, Family family) {
    Personality& p = device.personality();
    p.name = familyName(family);
    std::string serial, version;
    switch (family) {
    // KLV and Zimba carry serial and version at 2030 and 2039 of EEPROM bank 255. Being outside
    // the first generation, they also get them at 4078 and 4087 further down.
    case Family::KLV:
        serial = "SIG00123", version = "60030101";
        putEepromText(device, 255, 2030, serial);
        putEepromText(device, 255, 2039, version);
        break;
    case Family::Zimba:
        serial = "ZH000001", version = "28010203";
        putEepromText(device, 255, 2030, serial);
        putEepromText(device, 255, 2039, version);
        break;
    case Family::Quenda1: serial = "21Q001"; version = "Q1.07"; break;
    case Family::Quenda2: serial = "21000042"; version = "60240105"; break;
    case Family::Tollex1: serial = "22T001"; version = "T1.30"; break;
    case Family::Tollex2: serial = "22XX0001"; version = "60010105"; break;
    case Family::TollexGT: serial = "22GT0001"; version = "60030101"; break;
    case Family::TollexGE: serial = "22GE0001"; version = "60050101"; break;
    case Family::TollexBE: serial = "22BE0001"; version = "60060101"; break;
    case Family::TollexCH: serial = "CH220001"; version = "60010101"; break;
    case Family::TollexEN: serial = "EN220001"; version = "60010101"; break;
    case Family::TollexAT: serial = "AT220001"; version = "60010101"; break;
    case Family::Sorik: serial = "20S001"; version = "S2.01"; break;
    case Family::Mirva1: serial = "48M001"; version = "M1.10"; break;
    case Family::Mirva2: serial = "48000007"; version = "48010100"; break;
    case Family::Vortan: serial = "23000001"; version = "23010100"; break;
    case Family::Pelkin: serial = "25000001"; version = "25010100"; break;
    case Family::QV4: serial = "QV400001"; version = "QV4 5.70"; break;
    }
    p.softwareVersion = version;
    // First-generation families store serial and version length-prefixed in EEPROM bank 0 and use
    // a chain at kGen1ChainStart. They return before any header stack is placed.
    if (isGen1(family)) {
        putEepromPrefixed(device, 0, 680, serial);
        putEepromPrefixed(device, 0, 660, version);
        if (family == Family::Sorik) {
            device.eeprom(0, 68) = 0x05;
            placeSorikChain(device, 0, kGen1ChainStart, sorikMeasurements());
        } else {
            placeGen1Chain(device, 0, kGen1ChainStart, gen1Measurements(family));
        }
        return;
    }
    // QV4's serial is written nowhere; its version reaches only the personality.
    if (family != Family::QV4) {
        putEepromText(device, 255, 4078, serial);
        putEepromText(device, 255, 4087, version);
    }
    // Vortan, Pelkin and QV4 use layout B, and every other family reaching this line uses layout
    // A.
    placeR593(device, isLayoutB(family), kR593Top, kR593DataStart, r593Measurements(family));
}

} // namespace legacy_sim
