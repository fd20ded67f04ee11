/*
 * Builds simulated memories for KLV gas detectors and Zimba odorant meters and writes them into a
 * LegacyDevice. klvDevice, zimbaDevice and klvTemperatureTestDevice describe a device as a
 * KlvDevice value. placeKlvDevice then turns that value into EEPROM fields, name tables, a
 * downward stack of 128-byte headers and, growing upward from the data start, each measurement's
 * samples followed by its result block. loadKlvDevice also sets the personality name and version,
 * and placeKlvMenu writes a separate language-1 menu into RAM bank 0.
 */
#include "klv_memories.h"

#include <cstring>

namespace legacy_sim {

namespace {

// Every EEPROM byte written here lies in bank 255.
constexpr std::uint8_t kBank = 255;

// Treats `flat` as bank in bits 16 and up and address in the low 16 bits, so a run that passes
// 0xFFFF carries into the next bank.
void fillFlat(LegacyDevice& d, std::uint32_t flat, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t at = flat + static_cast<std::uint32_t>(i);
        d.ram(static_cast<std::uint8_t>(at >> 16), static_cast<std::uint16_t>(at & 0xFFFF)) =
            static_cast<std::uint8_t>(bytes[i]);
    }
}

// The address wraps within 16 bits and never leaves bank 255.
void putEeprom(LegacyDevice& d, std::uint16_t address, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d.eeprom(kBank, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
}

// A name in its slot of 24 bytes, zero-padded.
std::string nameSlot(const std::string& name) {
    std::string s = name.substr(0, 24);
    s.resize(24, '\0');
    return s;
}

// Most significant byte first, e.g. 0x30000 gives 00 03 00 00.
std::string be32Bytes(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Copies the IEEE bit pattern with memcpy and writes it big-endian, the order of the result block.
std::string beSingle(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return be32Bytes(bits);
}

// Reuses header layout A of the R593 platform and then patches the KLV-specific bytes. Only the
// first 8 of the 16 factors are taken from the measurement, so the rest stay 1.
std::string header(const KlvDevice& klv, const KlvMeasurement& m, std::uint32_t start, std::uint32_t stop) {
    R593Measurement r;
    r.startTime = m.startTime, r.startDate = m.startDate, r.stopTime = m.stopTime, r.stopDate = m.stopDate;
    r.interval = m.interval;
    r.mask = m.mask;
    for (int k = 0; k < 8; ++k)
        r.factors[k] = m.factors[k];
    r.menu = m.menu;
    r.number = m.number;
    r.storageMode = m.storageMode;
    // Only the result count is carried over; the values stay zero here because the real singles go
    // into the result block.
    r.results.resize(m.results.size());
    std::string h = r593HeaderA(r, start, stop);
    std::string duration = m.duration;
    duration.resize(8, '\0');
    // The duration text is padded or cut to exactly 8 bytes so the replace keeps the header at 128
    // bytes.
    h.replace(99, 8, duration);
    // Zimba stores interval16 little-endian in bytes 114..115, e.g. 300 = 0x012C gives 0x2C, 0x01.
    // The KLV instead uses byte 112 for the barcode length and bytes 113..115 for the service
    // date.
    if (klv.zimba) {
        h[114] = static_cast<char>(static_cast<std::uint16_t>(m.interval16) & 0xFF);
        h[115] = static_cast<char>(static_cast<std::uint16_t>(m.interval16) >> 8);
    } else {
        h[112] = static_cast<char>(m.barcode.size());
        h[113] = static_cast<char>(m.serviceDay);
        h[114] = static_cast<char>(m.serviceMonth);
        h[115] = static_cast<char>(m.serviceYear);
    }
    return h;
}

} // namespace

// Builds a 26-byte record: label little-endian at 0..1, the value's IEEE bits little-endian at
// 2..5, date at 6..13, time at 15..22, and zeros elsewhere.
std::string tempTestRecord(std::uint16_t label, float value, const std::string& date,
                           const std::string& time) {
    std::string r(26, '\0');
    r[0] = static_cast<char>(label & 0xFF);
    r[1] = static_cast<char>(label >> 8);
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k)
        r[2 + static_cast<std::size_t>(k)] = static_cast<char>(bits >> (8 * k));
    // Date and time should have eight characters. replace swaps exactly eight bytes for the text's
    // first eight, so a shorter text shortens the record and shifts the fields after it.
    r.replace(6, 8, date.substr(0, 8));
    r.replace(15, 8, time.substr(0, 8));
    return r;
}

void placeKlvDevice(LegacyDevice& device, const KlvDevice& klv) {
    putEeprom(device, 2030, klv.serial);
    putEeprom(device, 2039, klv.version);
    device.eeprom(kBank, 1994) = klv.language;
    if (klv.zimba)
        device.eeprom(kBank, 1946) = klv.unit;
    // Language 2 and 3 have their own tables, and every other language value uses the language-1
    // bases. 0x081D is kKlvMenuBlock + 2, the name offset inside a 27-byte menu item.
    const std::uint32_t menuBase = klv.language == 2 ? 0x281D : klv.language == 3 ? 0x481D : 0x081D;
    const std::uint32_t resultBase = klv.language == 2 ? 0x2E00 : klv.language == 3 ? 0x4E00 : 0x0E00;
    // At most 26 menu names, one per 27-byte item. Sub type 1 keeps them in EEPROM, the others in
    // flat RAM.
    for (std::size_t i = 0; i < klv.menuNames.size() && i < 26; ++i) {
        const std::uint32_t at = menuBase + 27 * static_cast<std::uint32_t>(i);
        if (klv.typeOne)
            putEeprom(device, static_cast<std::uint16_t>(at), nameSlot(klv.menuNames[i]));
        else
            fillFlat(device, at, nameSlot(klv.menuNames[i]));
    }
    // Result names sit 24 bytes apart by their index. For example, index 3 in language 1 lands at
    // 0x0E00 + 72 = 0x0E48.
    for (const auto& [index, name] : klv.resultNames)
        fillFlat(device, resultBase + 24 * static_cast<std::uint32_t>(index), nameSlot(name));

    // The headers hold device addresses; KLV sub type 1 reads them 0xE000 lower.
    const std::uint32_t offset = klv.typeOne ? kKlvType1Offset : 0;
    const std::uint32_t top = klv.typeOne ? kKlvType1Top : kKlvTop;
    // Sub type 1 has a fixed header area, so only the other types store the top in EEPROM.
    if (!klv.typeOne)
        putEeprom(device, 1986, be32Bytes(top));
    // `data`, `start` and `stop` are device addresses; every write subtracts `offset` to reach
    // simulator RAM.
    std::uint32_t data = (klv.typeOne ? kKlvType1DataStart : kKlvDataStart) + offset;
    std::uint32_t n = 0;
    for (const KlvMeasurement& m : klv.measurements) {
        ++n;
        const std::string samples = m.noSamples ? std::string() : m.samples;
        // `stop` is one past the last sample byte, so a measurement without samples has start ==
        // stop.
        const std::uint32_t start = data, stop = data + static_cast<std::uint32_t>(samples.size());
        fillFlat(device, start - offset, samples);
        std::string block;
        for (float r : m.results)
            block += beSingle(r);
        // For types other than 1, the block is the results, two zero bytes, one 16-bit
        // little-endian name index per result, two zero bytes, and then the barcode. With
        // measurement a of klvDevice(3), that is 8 + 2 + 4 + 2 + 7 = 23 bytes.
        if (!klv.typeOne) {
            block += std::string(2, '\0');
            for (std::size_t k = 0; k < m.results.size(); ++k) {
                // A result without a given name index gets -1, which is written as 0xFFFF.
                const std::int16_t i = k < m.nameIndexes.size() ? m.nameIndexes[k] : -1;
                block += static_cast<char>(static_cast<std::uint16_t>(i) & 0xFF);
                block += static_cast<char>(static_cast<std::uint16_t>(i) >> 8);
            }
            block += std::string(2, '\0');
            block += m.barcode;
        }
        fillFlat(device, stop + 2 - offset, block);
        // The next measurement's samples start right after this block. For a: samples span
        // 0x20000..0x20006, the block sits at 0x20008, and the next data starts at 0x2001F.
        data = stop + 2 + static_cast<std::uint32_t>(block.size());
        // Header n lies 128·n below the top, so the first measurement is the highest header, e.g.
        // 0x2FF80 for kKlvTop.
        fillFlat(device, top - offset - 128 * n, header(klv, m, start, stop));
    }
    // Marks the slot below the last header as free: all zeros except the 0xFF end byte 108.
    std::string free(128, '\0');
    free[108] = '\xFF';
    fillFlat(device, top - offset - 128 * (n + 1), free);
    // Registers header 1's slot as the one the memory clear frees.
    clearsStack(device, top - offset - 128);
}

KlvDevice klvDevice(int subType) {
    KlvDevice klv;
    // Sub types not listed keep the KlvDevice defaults (serial "KL000001", version "27135001").
    switch (subType) {
    case 1:
        klv.version = "27115001";
        klv.typeOne = true;
        break;
    case 2:
        klv.version = "27125001";
        break;
    case 3:
        klv.version = "27135001";
        break;
    case 20:
        klv.version = "27150001";
        break;
    case 40:
        klv.serial = "SIG00123";
        klv.version = "60030101";
        break;
    case 42:
        klv.serial = "KLG00001";
        klv.version = "60030101";
        break;
    case 46:
        klv.version = "60040101";
        break;
    case 61:
        klv.version = "27050101";
        break;
    default:
        break;
    }
    // The literal is split because a hex escape takes in every following hex digit, and "f" would
    // otherwise become part of \x90.
    klv.menuNames = {"Einstellung",
                     "Gasdruck",
                     "Belastungspr\x90"
                     "fung",
                     "Dichtheit",
                     "Regler",
                     "Ventil",
                     "SAV"};
    // Index 255 puts a name at the far end of the table.
    klv.resultNames = {{0, "Druck:"}, {3, "Leckrate"}, {255, "Letzter Name"}};
    // Storage mode 0 (samples with a marker record), storage mode 4 (channel pairs), and a row without
    // samples.
    KlvMeasurement a;
    a.menu = 4;
    a.number = 1;
    a.interval = 60;
    a.mask = 0x01;
    a.factors[0] = 2.0f;
    a.samples = samplesLe({100, -32703, 120});
    a.results = {1.5f, 2.5f};
    a.nameIndexes = {0, 3};
    a.barcode = "BC-4711";
    a.serviceDay = 15, a.serviceMonth = 3, a.serviceYear = 21;
    KlvMeasurement b;
    b.startTime = "09:00:00", b.stopTime = "09:02:00";
    b.menu = 6;
    b.number = 2;
    b.interval = 60;
    b.storageMode = 4;
    b.samples = samplesLe({10, 20, 30, 40});
    b.results = {1, 2, 3, 4, 5, 6};
    b.nameIndexes = {0, 0, 3, 255, 0, -1};
    b.barcode = std::string("Strasse 1           Ort 2               ");
    KlvMeasurement c;
    c.startTime = "10:00:00", c.stopTime = "10:00:00";
    c.menu = 3;
    c.number = 3;
    c.noSamples = true;
    c.results = {-1000.0f, 0.25f};
    c.nameIndexes = {256, -1};
    klv.measurements = {a, b, c};
    // Sub type 1 writes no barcode block, and clearing the text also leaves header byte 112 at
    // zero.
    if (klv.typeOne)
        for (KlvMeasurement& m : klv.measurements)
            m.barcode.clear();
    return klv;
}

KlvDevice zimbaDevice(int mainType) {
    KlvDevice z;
    z.zimba = true;
    z.serial = "ZH000001";
    // Main type 2 gets its own version text, and any other value gets the main-type-1 text.
    z.version = mainType == 2 ? "60020101" : "28010203";
    z.unit = 2;
    z.menuNames = {"Service", "Odoriermittel", "THT Messung"};
    z.resultNames = {{0, "Konzentration:"}, {256, "Station"}};
    KlvMeasurement a;
    a.menu = 2;
    a.number = 1;
    // An interval byte of 0 makes interval16 the interval that counts.
    a.interval = 0;
    a.interval16 = 300;
    a.samples = samplesLe({5, 6});
    a.results = {10.0f, 20.0f};
    a.nameIndexes = {0, 256};
    a.barcode = "0042";
    KlvMeasurement b;
    b.startTime = "11:00:00", b.stopTime = "11:05:00";
    b.menu = 5;
    b.number = 2;
    b.samples = samplesLe({7});
    b.results = {3.0f};
    b.nameIndexes = {-1};
    b.barcode = "    "; // four blank station bytes
    KlvMeasurement c;
    c.startTime = "12:00:00", c.stopTime = "12:05:00";
    c.menu = 3;
    c.number = 3;
    c.noSamples = true;
    c.results = {1.0f, 2.0f};
    c.nameIndexes = {0, 0};
    c.barcode = std::string(4, '\0'); // no station number
    z.measurements = {a, b, c};
    return z;
}

KlvDevice klvTemperatureTestDevice() {
    // Starts from sub type 3's names and tables but replaces all of its measurements.
    KlvDevice klv = klvDevice(3);
    klv.serial = "T0000001";
    KlvMeasurement t;
    t.menu = 5;
    t.number = 1;
    t.factors[0] = 2.0f; // not applied to temperature-test records
    // Three 26-byte records, so 78 sample bytes.
    t.samples = tempTestRecord(7, 20.5f, "03.03.21", "08:00:00") +
                tempTestRecord(9, 21.5f, "03.03.21", "08:00:10") +
                tempTestRecord(7, 22.5f, "03.03.21", "08:00:20");
    t.results = {-1000.0f};
    t.nameIndexes = {0};
    KlvMeasurement p;
    p.startTime = "09:00:00";
    p.menu = 4;
    p.number = 2;
    p.samples = samplesLe({1});
    p.results = {-1000.0f};
    p.nameIndexes = {3};
    klv.measurements = {t, p};
    return klv;
}

void loadKlvDevice(LegacyDevice& device, const KlvDevice& klv) {
    Personality& p = device.personality();
    // Handler 28 answers with this version text.
    p.name = klv.zimba ? "Zimba" : "KLV";
    p.softwareVersion = klv.version;
    placeKlvDevice(device, klv);
}

// Writes the items in RAM bank 0. Item nr's release mark is at 9472 + nr − 1 and its 27-byte item
// at kKlvMenuBlock + 27·(nr − 1), e.g. item 2 at 2102.
void placeKlvMenu(LegacyDevice& d) {
    constexpr std::uint16_t kReleaseMarks = 9472, kItemBytes = 27, kNameOffset = 2;
    constexpr std::uint8_t kSettingsBank = 255;
    constexpr std::uint16_t kAutostart = 1981;
    const struct {
        int nr, mark, visibility;
        const char* name;
    } items[] = {{1, 255, 1, "Messen"},
                 {2, 255, 0, "Versteckt"},
                 {3, 1, 0,
                  "Gr\x92"
                  "sse   "},
                 {4, 1, 1, "Speicher"},
                 {5, 0, 1, "Service"}};
    for (const auto& it : items) {
        d.ram(0, std::uint16_t(kReleaseMarks + it.nr - 1)) = std::uint8_t(it.mark);
        const int a = kKlvMenuBlock + kItemBytes * (it.nr - 1);
        d.ram(0, std::uint16_t(a)) = std::uint8_t(it.visibility);
        // fillRam writes only the name's own bytes, without padding, so bytes left by a longer
        // earlier name stay in place.
        d.fillRam(0, std::uint16_t(a + kNameOffset), it.name);
        d.ram(0, std::uint16_t(a + 1)) = 0x77;
    }
    // Selects item 4 as the autostart item.
    d.eeprom(kSettingsBank, kAutostart) = 4;
}

} // namespace legacy_sim
