/*
 * Reads a device's measurement headers into the Messungen table. The headers are fixed-size
 * records stacked downward from a top address. readHeaderStack walks them until the end mark,
 * stores each header's fields and its results, and hands sample decoding and filtering to the
 * family's callbacks. The identity helpers supply the top address, layout, serial and version,
 * from a device or from an image. Menu names come from memory or a key=value list. Every range or
 * conversion fault becomes an EDamagedChain that names the measurement, and rows posted before the
 * fault stay in the table.
 */
#include "HeaderStackReadout.h"

#include "SorikReadout.h"
#include "uebertragungsfehler.h"
#include "vkx_tools.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcStack, "mx9.legacy.readout")

namespace {

constexpr std::uint16_t kTopAddress = 4034, kLayoutAddress = 4042, kSerialAddress = 4078,
                        kVersionAddress = 4087;
constexpr std::uint8_t kEepromSlave = 255;
// Name records lie 27 bytes apart; only the first 24 bytes of each are read as text.
constexpr std::size_t kNameRecord = 27, kNameBytes = 24;

unsigned byteAt(const std::string& s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

std::uint32_t be32(const std::string& s, std::size_t at) {
    // Big-endian: the bytes 12 34 56 78 give 0x12345678.
    return byteAt(s, at) << 24 | byteAt(s, at + 1) << 16 | byteAt(s, at + 2) << 8 | byteAt(s, at + 3);
}

float beSingle(const std::string& s, std::size_t at) {
    const std::uint32_t bits = be32(s, at);
    float v;
    // The 32 bits are copied into the float, so a big-endian word is read as a single-precision
    // value.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

QString deviceNameText(const std::string& bytes) {
    std::string text = TextBisNull(bytes);
    const auto control =
        std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    // Everything from the first control byte below 0x20 is dropped, then any trailing blanks; for
    // example "Menue 1  \r…" gives "Menue 1".
    text.erase(control, text.end());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return OemToString(text);
}

EDamagedChain damagedMeasurement(int measurement, const char* why) {
    // The text stays German, as every fault text of the decoders; the window shows it in the language shown.
    return EDamagedChain("Messung " + std::to_string(measurement) + ": " + why +
                         ". Das Auslesen endet hier.");
}

NameList NameList::fromResource(const QString& path) {
    NameList list;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        list.m_text = QString::fromUtf8(file.readAll());
    else
        qCWarning(lcStack) << "Namensliste" << path << "fehlt";
    // A file that cannot be opened gives an empty list, after one warning; its value() then
    // returns an empty string for every key.
    return list;
}

QString NameList::value(const QString& key) const {
    const QString prefix = key + QLatin1Char('=');
    for (QStringView line : QStringView(m_text).split(QLatin1Char('\n'))) {
        // Values keep their blanks (some names end in one); only a line end of CR goes.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The first matching line wins; with key "Menu3", the line "Menu3=Dauer " gives "Dauer ".
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toString();
    }
    return {};
}

StackIdentity readDeviceStackIdentity(MemorySource& device) {
    StackIdentity id;
    id.version = device.eeprom(kEepromSlave, kVersionAddress, 8);
    const std::string top = device.eeprom(kEepromSlave, kTopAddress, 4);
    // The four bytes are a big-endian flat address, and readHeaderStack reads headers downward
    // from it.
    id.top = be32(top, 0);
    id.layout = static_cast<std::uint8_t>(byteAt(device.eeprom(kEepromSlave, kLayoutAddress, 1), 0));
    id.serial = device.eeprom(kEepromSlave, kSerialAddress, 8);
    return id;
}

StackIdentity readImageStackIdentity(ImageMemory& image, const std::string& fileVersion) {
    StackIdentity id;
    id.version = fileVersion;
    // For an image, the top is the image's RAM end instead of the EEPROM word, and the version
    // comes from the file.
    id.top = image.ramEnd();
    id.layout = static_cast<std::uint8_t>(byteAt(image.eeprom(kEepromSlave, kLayoutAddress, 1), 0));
    id.serial = image.eeprom(kEepromSlave, kSerialAddress, 8);
    return id;
}

StackHeader decodeStackHeader(const std::string& raw) {
    StackHeader h;
    h.raw = raw;
    // Offsets in the raw record: interval 37, channel mask 38, menu 73, big-endian start and stop
    // at 74 and 78, result count 98, number 108, storage mode 110.
    h.interval = static_cast<std::uint8_t>(byteAt(raw, 37));
    h.mask = static_cast<std::uint8_t>(byteAt(raw, 38));
    LeseFaktoren(h.factors, raw, 0);
    h.menu = static_cast<std::uint8_t>(byteAt(raw, 73));
    h.start = be32(raw, 74);
    h.stop = be32(raw, 78);
    h.resultCount = static_cast<std::uint8_t>(byteAt(raw, 98));
    h.number = static_cast<std::uint8_t>(byteAt(raw, 108));
    h.storageMode = static_cast<std::uint8_t>(byteAt(raw, 110));
    return h;
}

std::vector<int> stackChannels(std::uint8_t mask, bool sixteen) {
    std::vector<int> channels;
    for (int k = 0; k < 8; ++k)
        if (mask & (1u << k)) {
            channels.push_back(k);
            if (sixteen)
                channels.push_back(k + 8);
        }
    return channels;
}

std::vector<std::int16_t> int16Values(const std::string& bytes) {
    std::vector<std::int16_t> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int16_t>(byteAt(bytes, 2 * i) | byteAt(bytes, 2 * i + 1) << 8);
    return values;
}

std::vector<QString> readStackNames(MemorySource& memory, bool fromEepromImage, std::uint32_t base,
                                    int entries, const Fortschritt& progress) {
    // Slot 0 stays empty so that names are indexed by menu number, as readHeaderStack looks them
    // up with h.menu.
    std::vector<QString> names(static_cast<std::size_t>(entries) + 1);
    for (int i = 1; i <= entries; ++i) {
        // With entries at 0 the loop does not run, so the percentage never divides by zero.
        if (progress)
            progress(static_cast<int>(std::lround(i * 100.0 / entries)), 100);
        const std::uint32_t at = base + kNameRecord * static_cast<std::uint32_t>(i - 1);
        const std::string bytes =
            fromEepromImage ? memory.eeprom(kEepromSlave, static_cast<std::uint16_t>(at), kNameBytes)
                            : memory.ram(at, kNameBytes);
        names[static_cast<std::size_t>(i)] = deviceNameText(bytes);
    }
    return names;
}

void readHeaderStack(StackSource& source, const StackReadout& family, ReadoutTables& tables, bool clear,
                     const Fortschritt& progress) {
    MemTable& messungen = tables.Messungen;
    if (clear)
        messungen.emptyTable();
    if (!source.namesFromList)
        source.names = readStackNames(source.memory, source.instrumentFile,
                                      family.nameBase(source.identity.layout), family.nameEntries, progress);
    // Table addresses of an instrument file have its RAM base subtracted, while the reads below
    // keep the raw addresses.
    const std::uint32_t shift = source.instrumentFile ? ImageMemory::kInstrumentRamBase : 0;
    const std::uint32_t top = source.identity.top;
    // A negative maxHeaders means no limit. Header k lies at top − k·kStackHeaderBytes, so header
    // 1 is the one just below top.
    for (int k = 1; source.maxHeaders < 0 || k <= source.maxHeaders; ++k) {
        std::string raw;
        try {
            // The stack cannot reach below flat address 0: a memory without an end mark ends here.
            if (top < kStackHeaderBytes * static_cast<std::uint32_t>(k))
                throw EMemoryRange("kein Endekennzeichen vor dem Speicheranfang");
            raw =
                source.memory.ram(top - kStackHeaderBytes * static_cast<std::uint32_t>(k), kStackHeaderBytes);
        } catch (const EMemoryRange& e) {
            throw damagedMeasurement(k, e.what());
        }
        // A number byte of 0xFF marks the end of the stack.
        if (byteAt(raw, 108) == 0xFF)
            break;
        const StackHeader h = decodeStackHeader(raw);
        // A skipped header gets no row but still counts in k, so error texts keep its stack
        // position.
        if (family.wanted && !family.wanted(h))
            continue;
        // A read that fails before the row is complete drops it; the rows before it stay.
        struct PendingRow {
            MemTable& table;
            ~PendingRow() { table.cancel(); }
        } pending{messungen};
        try {
            SpeichereKopfdaten(family.kind, messungen, raw, 0, source.identity.serial,
                               source.identity.version);
        } catch (const EConvertError& e) {
            throw damagedMeasurement(k, e.what());
        }
        messungen.setValue(u"DataStorageInterval", h.interval);
        // With sixteen channels the 8-bit mask fills both bytes: mask 0x05 is stored as 0x0505,
        // that is 1285.
        messungen.setValue(u"AD_channel", h.sixteen() ? h.mask * 257 : h.mask);
        messungen.setValue(u"MenuNumber", h.menu);
        // A menu number past the end of the name list gives an empty name.
        messungen.setValue(u"MenuName", h.menu < source.names.size() ? source.names[h.menu] : QString());
        messungen.setValue(u"StartAdrMessdaten", qint64(h.start) - shift);
        messungen.setValue(u"StopAdrMessdaten", qint64(h.stop) - shift);
        messungen.setValue(u"AnzErgebnisfelder", h.resultCount);
        // The eight bytes at offset 99 are taken as Latin-1 text, ending early at a NUL.
        messungen.setValue(u"DurationMeas", QString::fromLatin1(raw.substr(99, 8).c_str()));
        messungen.setValue(u"StorageMode", h.storageMode);
        try {
            // When start is not below stop there are no samples, but the results are still read.
            if (h.start < h.stop) {
                const std::string samples = source.memory.ram(h.start, h.stop - h.start);
                if (family.afterSamples)
                    family.afterSamples();
                family.sampleRows(h, samples, tables);
            }
            if (family.beforeResults)
                family.beforeResults();
            if (h.stop > MemorySource::kFlatEnd)
                throw EMemoryRange("Ergebnisse außerhalb des Speichers");
            // Results start two bytes after stop: 4 bytes per result plus 42 more, all of which
            // extraFields receives; 3 results read 54 bytes.
            const std::string results = source.memory.ram(h.stop + 2, 4u * h.resultCount + 42);
            if (h.resultCount > kMaxResults)
                qCWarning(lcStack, "Messung %d: %d Ergebnisse, nur die ersten %d werden übernommen", k,
                          h.resultCount, kMaxResults);
            for (int r = 0; r < h.resultCount && r < kMaxResults; ++r) {
                const float value = beSingle(results, 4 * static_cast<std::size_t>(r));
                messungen.setValue(QStringLiteral("ResultName%1").arg(r + 1), family.resultName(h, r));
                // Non-finite results such as NaN or infinity are stored as −10000.
                messungen.setValue(QStringLiteral("Result%1").arg(r + 1),
                                   std::isfinite(value) ? static_cast<double>(value) : -10000.0);
            }
            if (family.extraFields)
                family.extraFields(h, results, tables);
        } catch (const EMemoryRange& e) {
            throw damagedMeasurement(k, e.what());
        } catch (const EConvertError& e) {
            throw damagedMeasurement(k, e.what());
        }
        messungen.post();
    }
}

void quendaSampleRows(MemTable& messdaten0, const std::vector<std::int16_t>& values,
                      const std::vector<int>& channels, const QDateTime& start, int intervalSeconds,
                      int menu) {
    messdaten0.emptyTable();
    // Returning on no values also keeps values.size() − 1 below from wrapping around.
    if (values.empty())
        return;
    if (channels.empty()) {
        qCWarning(lcStack, "Kanalmaske ohne Kanal: keine Messwertzeilen");
        return;
    }
    // Values are interleaved by channel: row r holds values r·c to r·c+c−1. Seven values on 3
    // channels give rows 0 to 2, and the last row has only its first channel.
    const std::size_t c = channels.size();
    const int timeField = messdaten0.fieldIndex(u"DatumZeit");
    const int ad3 = messdaten0.fieldIndex(u"AD3");
    const qint64 step = qint64(intervalSeconds) * 1000;
    qint64 correction = 0;
    for (std::size_t r = 0; r <= (values.size() - 1) / c; ++r) {
        messdaten0.append();
        // Each deleted row moves later timestamps back by one interval. With 10 s steps and row 2
        // deleted, row 3 gets start+20 s.
        messdaten0.setValue(timeField, start.addMSecs(step * qint64(r) - correction));
        // A last row the samples do not fill keeps its missing channels empty.
        for (std::size_t j = 0; j < c && r * c + j < values.size(); ++j)
            messdaten0.setValue(messdaten0.fieldIndex(QStringLiteral("AD%1").arg(channels[j])),
                                static_cast<double>(values[r * c + j]));
        messdaten0.post();
        const QVariant v = messdaten0.value(ad3);
        // The AD3 value is read back from the row just posted; for menu 5 a row holding −32500 is
        // removed again.
        if (menu == 5 && v.isValid() && std::lround(v.toDouble()) == -32500) {
            messdaten0.deleteRow();
            correction += step;
        }
    }
}

void mirvaSampleRows(MemTable& messdaten0, const std::vector<std::int16_t>& values,
                     const std::vector<int>& channels, const QDateTime& start, int intervalSeconds) {
    // Negative samples become 0. Passing menu 0 turns off the removal of −32500 rows.
    std::vector<std::int16_t> clamped(values);
    for (std::int16_t& v : clamped)
        v = std::max<std::int16_t>(v, 0);
    quendaSampleRows(messdaten0, clamped, channels, start, intervalSeconds, 0);
}

void mirvaScale(MemTable& messdaten0, const Faktoren16& factors, bool sixteen) {
    const auto scaled = [](double value, float factor, bool root, int channel) -> double {
        // A factor of 0 or a non-finite factor leaves the value as it was, with a warning, instead
        // of dividing by it.
        if (factor == 0 || !std::isfinite(factor)) {
            qCWarning(lcStack, "Faktor %g von AD%d ist 0 oder keine Zahl, Werte bleiben unskaliert",
                      static_cast<double>(factor), channel);
            return value;
        }
        // Each value is divided by its factor, and AD2 alone also takes the square root: 400 with
        // factor 4 gives 100, and for AD2 it gives 10.
        const double q = value / factor;
        if (!root)
            return q;
        // A negative quotient under the root keeps the original value rather than producing NaN.
        if (q < 0) {
            qCWarning(lcStack, "AD%d: Wurzel aus %g nicht möglich, Wert bleibt unskaliert", channel, q);
            return value;
        }
        return std::sqrt(q);
    };
    int fields[16];
    for (int k = 0; k < 16; ++k)
        fields[k] = messdaten0.fieldIndex(QStringLiteral("AD%1").arg(k));
    // Every row is edited in place, from the first row to eof.
    messdaten0.first();
    while (!messdaten0.eof()) {
        messdaten0.edit();
        for (int k = 0; k < (sixteen ? 16 : 8); ++k) {
            const QVariant v = messdaten0.value(fields[k]);
            // Empty cells, such as the missing channels of a short last row, stay empty.
            if (v.isValid())
                messdaten0.setValue(
                    fields[k], scaled(v.toDouble(), factors[static_cast<std::size_t>(k % 8)], k == 2, k));
        }
        messdaten0.post();
        messdaten0.next();
    }
}
