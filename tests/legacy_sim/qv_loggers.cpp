/*
 * Lays out a QV logger's memory inside a LegacyDevice. A flat address space is mapped onto RAM
 * banks, with the serial, version and top address at 0xFC00 and above. Sample data runs upward
 * from dataStart, and one 100-byte header per measurement is stacked downward from top.
 * loadQvLogger installs the common commands, then replaces commands 2, 1 and 9: bank reads and
 * writes go to RAM, and the clear erases the data area to 0xFF. qvCompress builds the run-length
 * form used by compressed measurements. loadQv4Logger places menu records and settings at fixed
 * RAM offsets and the serial in EEPROM bank 255.
 */
#include "qv_loggers.h"

#include <cstring>

namespace legacy_sim {

namespace {

// Flat address 0xE000 is RAM bank 0, offset 0.
constexpr std::uint32_t kFlatBase = 0xE000;

// Low byte first; the caller makes sure at + 1 is inside p.
std::uint16_t le16(const std::string& p, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[at]) |
                                      (static_cast<unsigned char>(p[at + 1]) << 8));
}

// Most significant byte first: 0x1F800 gives 00 01 F8 00.
std::string be32(std::uint32_t v) {
    std::string s;
    for (int k = 3; k >= 0; --k)
        s += static_cast<char>(v >> (8 * k));
    return s;
}

// Each value becomes two bytes, low first, in two's complement: -7 gives F9 FF.
std::string words(const std::vector<std::int16_t>& values) {
    std::string s;
    for (std::int16_t v : values) {
        const auto u = static_cast<std::uint16_t>(v);
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    }
    return s;
}

// A count byte followed by the text.
std::string lengthText(const std::string& text) {
    return std::string(1, static_cast<char>(text.size())) + text;
}

// The header the logger writes when a measurement ends (or, open, while it records).
std::string header(const QvMeasurement& m, std::uint32_t start, std::uint32_t end) {
    // Layout: the four length-prefixed time and date texts at 0, 9, 18 and 27, interval at 36,
    // mask at 37, eight factors at 38 to 69, compressed flag at 70, menu at 72, start address at
    // 73, and end address at 77, or four 0xFF bytes while the measurement is open.
    std::string h(100, '\0');
    h.replace(0, 9, lengthText(m.startTime));
    h.replace(9, 9, lengthText(m.startDate));
    h.replace(18, 9, lengthText(m.stopTime));
    h.replace(27, 9, lengthText(m.stopDate));
    h[36] = static_cast<char>(m.interval);
    h[37] = static_cast<char>(m.mask);
    for (std::size_t k = 0; k < 8; ++k) {
        std::uint32_t bits;
        // The factor's four bytes are copied as an integer so that they can be written most
        // significant byte first.
        std::memcpy(&bits, &m.factors[k], 4);
        h.replace(38 + 4 * k, 4, be32(bits));
    }
    h[70] = m.compressed ? 1 : 0;
    h[72] = static_cast<char>(m.menu);
    h.replace(73, 4, be32(start));
    h.replace(77, 4, m.open ? std::string(4, '\xFF') : be32(end));
    return h;
}

} // namespace

std::uint8_t& qvFlat(LegacyDevice& device, std::uint32_t flat) {
    // The bank is the upper part of the offset: flat 0x1F800 gives offset 0x11800, which is bank 1
    // at 0x1800, and 0xFC00 gives bank 0 at 0x1C00.
    const std::uint32_t offset = flat - kFlatBase;
    return device.ram(static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF));
}

std::string qvFlatBytes(LegacyDevice& device, std::uint32_t flat, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
        s += static_cast<char>(qvFlat(device, flat + static_cast<std::uint32_t>(i)));
    return s;
}

void qvPutFlat(LegacyDevice& device, std::uint32_t flat, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        qvFlat(device, flat + static_cast<std::uint32_t>(i)) = static_cast<std::uint8_t>(bytes[i]);
}

// A run of three or more equal values becomes the value, the marker 0x8000 and the run length less
// one; shorter runs stay as they are. For example, {50, 50, 50, 50, 51} becomes 50, 0x8000, 3, 51,
// which is 8 bytes. The run is capped at 0x8000 so its count fits in 0x7FFF.
std::string qvCompress(const std::vector<std::int16_t>& values) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t run = 1;
        while (i + run < values.size() && values[i + run] == values[i] && run < 0x8000)
            ++run;
        out.push_back(values[i]);
        if (run >= 3) {
            out.push_back(static_cast<std::int16_t>(0x8000));
            out.push_back(static_cast<std::int16_t>(run - 1));
        } else {
            for (std::size_t k = 1; k < run; ++k)
                out.push_back(values[i]);
        }
        i += run;
    }
    return words(out);
}

std::shared_ptr<CommandState> loadQvLogger(LegacyDevice& device, const QvLogger& logger) {
    auto state = installCommands(device);
    // The battery level is answered as measured value 7.
    state->measuredValues[7] = logger.battery;
    device.personality().name = "QV logger";
    device.personality().softwareVersion = logger.version;
    // The EEPROM commands address the same flat memory as the RAM commands.
    device.setHandler(2, [](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
        if (r.payload.size() != 3)
            return std::nullopt;
        // Payload: bank, then the address low byte first; the reply is the one byte found there.
        return std::string(
            1, static_cast<char>(d.ram(static_cast<std::uint8_t>(r.payload[0]), le16(r.payload, 1))));
    });
    device.setHandler(1, [](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
        if (r.payload.size() != 4)
            return std::nullopt;
        // Payload: bank, address low byte first, then the byte to store.
        d.ram(static_cast<std::uint8_t>(r.payload[0]), le16(r.payload, 1)) =
            static_cast<std::uint8_t>(r.payload[3]);
        return std::string();
    });
    const std::uint32_t dataStart = logger.dataStart, top = logger.top;
    device.setHandler(
        9, [state, dataStart, top](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
            if (!r.payload.empty())
                return std::nullopt;
            // Erases dataStart up to but not including top; this also wipes the headers below top,
            // while the serial block at 0xFC00 stays as long as it lies below dataStart.
            for (std::uint32_t a = dataStart; a < top; ++a)
                qvFlat(d, a) = 0xFF;
            ++state->memoryClears;
            return std::string();
        });

    if (!logger.typeText.empty()) {
        // The type text goes in as a count byte at bank 0, offset 680, with the text from 681 on.
        device.ram(0, 680) = static_cast<std::uint8_t>(logger.typeText.size());
        device.fillRam(0, 681, logger.typeText);
    }
    std::string serial = logger.serial, version = logger.version;
    // Serial and version are cut or blank-padded to 8 bytes, which leaves one byte between them at
    // 0xFC00 and 0xFC09.
    serial.resize(8, ' ');
    version.resize(8, ' ');
    qvPutFlat(device, 0xFC00, serial);
    qvPutFlat(device, 0xFC09, version);
    qvPutFlat(device, 0xFC12, be32(top));
    // The whole data area starts erased; this needs top to be at least dataStart.
    qvPutFlat(device, dataStart, std::string(top - dataStart, '\xFF'));
    std::uint32_t at = dataStart;
    std::uint32_t n = 0;
    for (const QvMeasurement& m : logger.measurements) {
        ++n;
        const std::string data = m.compressed ? qvCompress(m.samples) : words(m.samples);
        qvPutFlat(device, at, data);
        const std::uint32_t end = at + static_cast<std::uint32_t>(data.size());
        // Header n sits at top - 100 * n. With top 0x1F800 the first is at 0x1F79C and the second
        // at 0x1F738. Four uncompressed samples at 0x10000 end at 0x10008, so the next measurement
        // starts at 0x10018.
        qvPutFlat(device, top - 100 * n, header(m, at, end));
        // The next measurement begins a little further on; an open one is followed by erased flash.
        at = end + 16;
    }
    return state;
}

std::string qv4SimName(const std::string& text) {
    // A name is cut to 21 characters; a shorter one gets a newline and then blanks up to 21, so
    // "Menu" becomes "Menu\n" followed by 16 blanks.
    std::string s = text.substr(0, 21);
    if (s.size() < 21)
        s += '\n';
    s.resize(21, ' ');
    return s;
}

std::vector<Qv4SimMenu> qv4SampleMenus() {
    std::vector<Qv4SimMenu> menus(26);
    for (std::size_t i = 0; i < menus.size(); ++i) {
        Qv4SimMenu& m = menus[i];
        m.number = static_cast<std::uint8_t>(i + 1);
        m.names = {qv4SimName("Menue " + std::to_string(i + 1)), qv4SimName("Menu"), qv4SimName("Menu")};
        m.shortNames = {"M" + std::to_string(i % 10), "MX", "MY"};
        // Only the first three menus get a permission, 1 to 3; the rest get 0.
        m.permission = i < 3 ? static_cast<std::uint8_t>(i + 1) : 0;
        m.preset = 90;
        m.interval = 10;
        m.formFactor = -7;
    }
    return menus;
}

std::shared_ptr<CommandState> loadQv4Logger(LegacyDevice& device, const std::string& serial,
                                            const std::vector<Qv4SimMenu>& menus) {
    auto state = installCommands(device);
    device.personality().name = "QV4";
    device.personality().softwareVersion = "570.1.03";
    std::string s = serial;
    s.resize(8, ' ');
    for (std::size_t i = 0; i < 8; ++i)
        device.eeprom(255, static_cast<std::uint16_t>(4078 + i)) = static_cast<std::uint8_t>(s[i]);
    const std::uint32_t bases[3] = {4096, 20480, 36864};
    // Menus after the 26th are ignored. Menu m is stored under index m + 1, so each table's first
    // record lies 27 bytes past its base.
    for (std::size_t m = 0; m < menus.size() && m < 26; ++m) {
        const Qv4SimMenu& menu = menus[m];
        const auto i = static_cast<std::uint32_t>(m + 1);
        for (std::size_t l = 0; l < 3; ++l) {
            // Each 27-byte record holds the visible flag, the menu number (in the first table
            // only), the 21-byte name at +2 and the 2-byte short name at +24.
            const std::uint32_t rec = bases[l] + 27 * i;
            device.ram(0, static_cast<std::uint16_t>(rec)) = menu.visible[l];
            device.ram(0, static_cast<std::uint16_t>(rec + 1)) = l == 0 ? menu.number : 0;
            std::string name = menu.names[l];
            name.resize(21, ' ');
            std::string shortName = menu.shortNames[l];
            shortName.resize(2, ' ');
            device.fillRam(0, static_cast<std::uint16_t>(rec + 2), name);
            device.fillRam(0, static_cast<std::uint16_t>(rec + 24), shortName);
        }
        // A 40-byte settings block per menu: for i = 1 it starts at 54336. The preset sits low
        // byte first at +0, the storage mode at +2, the interval at +3, the permission at +22 and
        // the form factor, low byte first, at +23.
        const auto set = static_cast<std::uint16_t>(54296 + 40 * i);
        const auto p = static_cast<std::uint16_t>(menu.preset);
        const auto f = static_cast<std::uint16_t>(menu.formFactor);
        device.fillRam(0, set,
                       std::string{static_cast<char>(p & 0xFF), static_cast<char>(p >> 8),
                                   static_cast<char>(menu.storageMode), static_cast<char>(menu.interval)});
        device.ram(0, static_cast<std::uint16_t>(set + 22)) = menu.permission;
        device.fillRam(0, static_cast<std::uint16_t>(set + 23),
                       std::string{static_cast<char>(f & 0xFF), static_cast<char>(f >> 8)});
    }
    return state;
}

} // namespace legacy_sim
