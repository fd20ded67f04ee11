/*
 * Fills the simulated Tollex, Quenda and Mirva devices with their menu-point names and
 * measurements, and reads those memories back the way an instrument file or a USB file holds them.
 * Each load function first calls loadFamily and then writes either an earlier-generation chain
 * (placeGen1Chain or placeSorikChain) or the stack form. In the stack form, placeStackNames writes
 * 27-byte name records into RAM and the layout byte into EEPROM. placeStack then writes samples
 * and result blocks upward from the data start and layout-A headers downward from the top.
 * instrumentImages and usbFileParts read back at the same offsets that placeStack writes.
 */
#include "stack_memories.h"

#include <cstring>

namespace legacy_sim {

namespace {

// Flat address to RAM cell: bits 16 and up pick the bank, and the low 16 bits give the offset.
std::uint8_t& ramAt(LegacyDevice& d, std::uint32_t flat) {
    return d.ram(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat & 0xFFFF));
}

// Works byte by byte, so a run crossing a 64 KiB bank boundary continues in the next bank: 0x4FFFF
// is followed by bank 5, offset 0.
void fill(LegacyDevice& d, std::uint32_t flat, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ramAt(d, flat + static_cast<std::uint32_t>(i)) = static_cast<std::uint8_t>(bytes[i]);
}

std::string read(LegacyDevice& d, std::uint32_t flat, std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(ramAt(d, flat + static_cast<std::uint32_t>(i)));
    return s;
}

// Reads four bytes, most significant first, the order placeStack stores the top pointer in.
std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    return v;
}

// Cuts to n bytes, then pads with blanks to n: a 7-character barcode becomes 7 characters and 13
// blanks.
std::string padded(const std::string& s, std::size_t n) {
    std::string p = s.substr(0, n);
    p.resize(n, ' ');
    return p;
}

// Writes to EEPROM bank 0: one length byte, then the text bytes. An empty text leaves a single 0.
void putEepromPrefixed(LegacyDevice& d, std::uint16_t address, const std::string& text) {
    d.eeprom(0, address) = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        d.eeprom(0, static_cast<std::uint16_t>(address + 1 + i)) = static_cast<std::uint8_t>(text[i]);
}

// The menu-point names of the earlier generation: 15 length-prefixed texts in slots of 150 bytes from 5002.
void placeGen1Names(LegacyDevice& d, const std::vector<std::string>& names) {
    // Names past the fifteenth are dropped. Slot i starts at 5002 + 150 * i, so the fourth name
    // sits at 5452.
    for (std::size_t i = 0; i < names.size() && i < 15; ++i)
        putEepromPrefixed(d, static_cast<std::uint16_t>(5002 + 150 * i), names[i]);
}

// Wraps a measurement with the StackMeasurement defaults for barcodes, service date and noSamples.
StackMeasurement stack(R593Measurement m) {
    StackMeasurement s;
    s.m = std::move(m);
    return s;
}

} // namespace

void placeStackNames(LegacyDevice& device, std::uint8_t layout, std::uint32_t base,
                     const std::vector<std::string>& names) {
    // The layout byte goes to EEPROM 255:4042, but the names go only into RAM; instrumentImages
    // copies them into the EEPROM image.
    device.eeprom(255, 4042) = layout;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // 27 bytes per entry: up to 24 name bytes, the rest NUL. An empty name gives an all-zero
        // record.
        std::string record(27, '\0');
        record.replace(0, std::min<std::size_t>(names[i].size(), 24), names[i].substr(0, 24));
        fill(device, base + 27 * static_cast<std::uint32_t>(i), record);
    }
}

void placeStack(LegacyDevice& device, std::uint32_t top, std::uint32_t dataStart,
                const std::vector<StackMeasurement>& measurements) {
    std::uint32_t data = dataStart;
    std::uint32_t n = 0;
    for (const StackMeasurement& s : measurements) {
        ++n;
        std::string samples;
        // With noSamples, start equals stop, whatever m.samples holds.
        if (!s.noSamples)
            for (std::int16_t v : s.m.samples) {
                samples += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
                samples += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
            }
        const std::uint32_t start = data, stop = data + static_cast<std::uint32_t>(samples.size());
        fill(device, start, samples);
        // After the samples come two zero bytes, the results as big-endian singles, two more zero
        // bytes, then both barcodes blanked to 20 bytes each.
        std::string block(2, '\0');
        for (float r : s.m.results) {
            std::uint32_t bits;
            std::memcpy(&bits, &r, 4);
            for (int k = 0; k < 4; ++k)
                block += static_cast<char>(bits >> (24 - 8 * k));
        }
        block += std::string(2, '\0') + padded(s.barcode1, 20) + padded(s.barcode2, 20);
        fill(device, stop, block);
        // Tollex measurement 1 has 16 sample bytes at 0x40000..0x4000F and a 2 + 12 + 2 + 40 =
        // 56-byte block, so measurement 2 starts at 0x40048.
        data = stop + static_cast<std::uint32_t>(block.size());
        std::string header = r593HeaderA(s.m, start, stop);
        // The service day, month and year are set after the header is built, so they replace
        // whatever r593HeaderA put in bytes 121..123.
        header[121] = static_cast<char>(s.serviceDay);
        header[122] = static_cast<char>(s.serviceMonth);
        header[123] = static_cast<char>(s.serviceYear);
        // Measurement n, counted from 1 in list order, takes the slot 128 * n below top, so
        // usbFileParts with k = n finds it again.
        fill(device, top - 128 * n, header);
    }
    // The free slot below the last header is all zeros except byte 108, which is 0xFF.
    std::string free(128, '\0');
    free[108] = '\xFF';
    fill(device, top - 128 * (n + 1), free);
    clearsStack(device, top - 128);
    // Stores the top pointer big-endian at EEPROM 255:4034..4037.
    for (int k = 0; k < 4; ++k)
        device.eeprom(255, static_cast<std::uint16_t>(4034 + k)) =
            static_cast<std::uint8_t>(top >> (24 - 8 * k));
}

InstrumentImages instrumentImages(LegacyDevice& device, std::uint32_t top, std::uint32_t nameBase,
                                  int nameEntries) {
    InstrumentImages images;
    // Copies bank 255 in full, then lays the name records from RAM over the same addresses,
    // because placeStackNames wrote them only to RAM. With 55 entries, that is 1485 bytes.
    images.eeprom.resize(0x10000);
    for (std::uint32_t a = 0; a < 0x10000; ++a)
        images.eeprom[a] = static_cast<char>(device.eeprom(255, static_cast<std::uint16_t>(a)));
    const std::string names = read(device, nameBase, 27 * static_cast<std::size_t>(nameEntries));
    images.eeprom.replace(nameBase, names.size(), names);
    // RAM from 0x40000 up to, but not including, top.
    images.ram = read(device, 0x40000, top - 0x40000);
    return images;
}

UsbFileParts usbFileParts(LegacyDevice& device, std::uint32_t top, int k) {
    UsbFileParts parts;
    // k = 1 reads the header at top - 128, the first measurement placeStack wrote.
    parts.header = read(device, top - 128 * static_cast<std::uint32_t>(k), 128);
    // Start, stop and result count come from the layout-A offsets 74, 78 and 98.
    const std::uint32_t start = be32(parts.header, 74), stop = be32(parts.header, 78);
    const std::size_t n = static_cast<unsigned char>(parts.header[98]);
    // When start equals stop, as for a noSamples measurement, samples stays empty.
    if (start < stop)
        parts.samples = read(device, start, stop - start);
    // The results begin two bytes after stop, and two more bytes come before the 40 barcode bytes.
    // For Tollex measurement 1, the results are at 0x40012 and the barcodes at 0x40020.
    parts.results = read(device, stop + 2, 4 * n);
    parts.barcode = read(device, stop + 2 + 4 * static_cast<std::uint32_t>(n) + 2, 40);
    return parts;
}

std::vector<StackMeasurement> tollexStackMeasurements() {
    // 1: sixteen channels from mask 0x05 (order AD0, AD8, AD2, AD10), factors 2 and 4, barcodes, service
    // date.
    R593Measurement a;
    a.mask = 0x05;
    a.storageMode = 4;
    a.factors[0] = 2;
    a.factors[2] = 4;
    a.samples = {10, 20, 40, 80, 12, 22, 44, 84};
    a.results = {1.5f, 2.5f, 3.5f};
    a.menu = 4;
    a.number = 1;
    StackMeasurement sa = stack(a);
    sa.barcode1 = "BC-4711";
    sa.barcode2 = "Hauptstr. 5";
    sa.serviceDay = 15, sa.serviceMonth = 3, sa.serviceYear = 21;
    // 2 and 3: the two halves of a combined test (menu points 11 and 12 agree in results 11..13); half 2
    // moves to the second series after its second row and marks channel 7 on a row.
    R593Measurement b;
    b.startTime = "10:00:00";
    b.menu = 11;
    b.number = 2;
    b.mask = 0x01;
    b.interval = 1;
    b.samples = {10, -32701, 20, 21, -32707, 22};
    b.results = std::vector<float>(13, 7.0f);
    b.results[0] = -1000;
    b.results[1] = 5;
    // c copies b's fields and its 13 results, then changes start time, menu, number, samples and
    // the first two results, so the -1000 moves from result 1 to result 2.
    R593Measurement c = b;
    c.startTime = "10:10:00";
    c.menu = 12;
    c.number = 3;
    c.samples = {30, 31};
    c.results[0] = 42;
    c.results[1] = -1000;
    // 4: a measurement of a free menu point above 20 without samples.
    R593Measurement d;
    d.startTime = "11:00:00";
    d.menu = 23;
    d.number = 4;
    d.results = {9.0f, 8.0f};
    StackMeasurement sd = stack(d);
    // Its header gets start equal to stop, so it covers no sample bytes, and its result block
    // follows directly at the current data address.
    sd.noSamples = true;
    return {sa, stack(b), stack(c), sd};
}

std::vector<StackMeasurement> quendaStackMeasurements() {
    // 1: regulator test (menu 5) on channel 3 with a row the device marks with -32500.
    R593Measurement a;
    a.menu = 5;
    a.number = 1;
    a.mask = 0x08;
    a.interval = 2;
    a.samples = {100, -32500, 300, 400};
    a.results = {1, 2, 3, 4, 5, 6, 7, 8};
    // 2: sixteen channels from mask 0x05, factor 2 on channel 0.
    R593Measurement b;
    b.startTime = "09:30:00";
    b.menu = 4;
    b.number = 2;
    b.mask = 0x05;
    b.storageMode = 4;
    b.factors[0] = 2;
    b.samples = {10, 20, 30, 40};
    b.results = {10, 9};
    // 3: start = stop, menu 22 (no result names).
    R593Measurement c;
    c.startTime = "09:40:00";
    c.menu = 22;
    c.number = 3;
    c.results = {77};
    StackMeasurement sc = stack(c);
    sc.noSamples = true;
    return {stack(a), stack(b), sc};
}

std::vector<StackMeasurement> mirvaStackMeasurements() {
    // 1: channel 2 through the square root (400 / 4 -> 10), a raw -5 stored as 0.
    R593Measurement a;
    a.menu = 21;
    a.number = 1;
    a.mask = 0x04;
    a.factors[2] = 4;
    a.samples = {400, -5};
    a.results = {1, 2, 3, 4};
    // 2: sixteen channels: channel 10 divided by factor 2 without the root (400 / 4 -> 100).
    R593Measurement b;
    b.startTime = "09:30:00";
    b.menu = 22;
    b.number = 2;
    b.mask = 0x04;
    b.storageMode = 4;
    b.factors[2] = 4;
    b.samples = {400, 400};
    b.results = {5};
    return {stack(a), stack(b)};
}

std::vector<Gen1Measurement> gen1SingleMeasurements() {
    Gen1Measurement a;
    a.status = 1;
    a.number = "5";
    a.time = "07:00:00";
    a.date = "03.02.20";
    a.interval = 2;
    a.channels = 0x03;
    a.results = {1, 2, 3, 4, 5, 6, 7, 8};
    a.barcode1 = "BC-1";
    a.barcode2 = "Ringweg 2";
    a.samples = floatsLe({1.5f, 2.5f, 3.5f, 4.5f});
    Gen1Measurement b;
    b.status = 3; // a menu point without a name
    b.number = "6";
    b.channels = 0x01;
    b.results = {9};
    b.samples = floatsLe({7});
    return {a, b};
}

std::vector<SorikMeasurement> quenda1Measurements() {
    // Designated initializers; members left out keep the struct's defaults.
    return {
        {.program = 5,
         .number = "11",
         .time = "09:00:00",
         .interval = 1,
         .mask = 0x0001,
         .results = {1, 2, 3, 4, 5, 6},
         .samples = {0.5f, 1.5f}},
        // Total length 60: a header without samples.
        {.program = 3,
         .number = "12",
         .time = "09:10:00",
         .interval = 1,
         .mask = 0x0001,
         .results = {8, 7, 6, 5},
         .samples = {}},
        {.program = 7,
         .number = "13",
         .time = "09:20:00",
         .interval = 5,
         .mask = 0x0003,
         .results = {1, 2, 3},
         .samples = {1, 2, 3, 4, 5}},
    };
}

void loadTollexDevice(LegacyDevice& device, Family family) {
    // Every path calls loadFamily first; the names and measurements below are written after it.
    loadFamily(device, family);
    // The earlier generation gets bank-0 names in 150-byte slots and a measurement chain instead
    // of the stack.
    if (family == Family::Tollex1) {
        placeGen1Names(device, {"Hausanschluss", "Hauptleitung", "", "Belastung"});
        placeGen1Chain(device, 0, kGen1ChainStart, gen1SingleMeasurements());
        return;
    }
    // Index i names menu point i + 1, so entries 3, 10, 11 and 22 match the measurements' menus 4,
    // 11, 12 and 23; the other entries stay empty.
    std::vector<std::string> names(55);
    names[3] = "Hausanschluss";
    names[10] = "Kombi Teil 1";
    names[11] = "Kombi Teil 2";
    names[22] = "Druckpr\x81"
                "fung frei"; // the device keeps its names in its OEM code page
    placeStackNames(device, 1, kTollexNameBase, names);
    // The device's menu editor keeps a name shorter than its 21 bytes with a line feed and blanks after it;
    // the 4 bytes that follow belong to no name and hold whatever the device left there.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i].size() < 21) {
            // This needs placeStackNames to have run first. The text, a line feed, blanks to 21
            // and the 4 bytes make 25 bytes, so bytes 25 and 26 keep placeStackNames' zeros.
            // "Hausanschluss" becomes 13 characters, a line feed and 7 blanks. Names of 21 bytes
            // or more keep the NUL-padded form.
            std::string record = names[i] + '\n';
            record.resize(21, ' ');
            record += "\xFF\x7F"
                      "AB";
            fill(device, kTollexNameBase + 27 * static_cast<std::uint32_t>(i), record);
        }
    placeStack(device, kR593Top, kR593DataStart, tollexStackMeasurements());
}

void loadQuendaDevice(LegacyDevice& device, Family family) {
    loadFamily(device, family);
    if (family == Family::Quenda1) {
        placeSorikChain(device, 0, kGen1ChainStart, quenda1Measurements());
        return;
    }
    // Entries 3 and 4 name menus 4 and 5, which the first two measurements use; menu 22 of the
    // third stays without a name.
    std::vector<std::string> names(26);
    names[3] = "Belastungspr\x81"
               "fung";
    names[4] = "Reglertest";
    // Layout byte 2 here, 1 for Tollex and Mirva.
    placeStackNames(device, 2, kQuendaNameBase, names);
    placeStack(device, kR593Top, kR593DataStart, quendaStackMeasurements());
}

void loadMirvaDevice(LegacyDevice& device, Family family) {
    loadFamily(device, family);
    if (family == Family::Mirva1) {
        placeGen1Names(device, {"Gasprobe", "Leckortung", "", "Ethantest"});
        placeGen1Chain(device, 0, kGen1ChainStart, gen1SingleMeasurements());
        return;
    }
    // Entry 20 names menu 21, the first measurement's menu; menu 22 of the second has no name.
    std::vector<std::string> names(55);
    names[20] = "Ethantest";
    placeStackNames(device, 1, kMirvaNameBase, names);
    placeStack(device, kR593Top, kR593DataStart, mirvaStackMeasurements());
}

} // namespace legacy_sim
