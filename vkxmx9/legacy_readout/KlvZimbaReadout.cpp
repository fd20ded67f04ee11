/*
 * Reads the measurements of KLV and Zimba devices, or of their instrument files, into the readout
 * tables. read first takes the software version, the top of the header stack, the language byte,
 * the menu names, the Zimba unit and the serial number from EEPROM bank 255 (or from the file's
 * members). It then walks the 128-byte headers downwards from the top, making each header one
 * Messungen row through readHeader and decodeResults. Those two depend on the state read set
 * first, so read must run before them. The free functions hold the rules that differ by family,
 * subtype and menu: the area, units, result names and values, and the builders of sample rows.
 */
#include "KlvZimbaReadout.h"

#include "SorikReadout.h"
#include "uebertragungsfehler.h"
#include "vkx_tools.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cmath>
#include <cstring>
#include <vector>

// Receives the warnings about dropped channels or results and the info line of a walk ended by a
// header read outside the memory.
Q_LOGGING_CATEGORY(lcKlvZimba, "mx9.legacy.readout.klv")

namespace {

// Every identity, unit, language and name read goes to this EEPROM bank.
constexpr std::uint8_t kEepromBank = 255;
// Offsets inside bank 255: the unit byte (read for Zimba only), the 4-byte big-endian top, the
// language byte, and 8-byte serial and version texts.
constexpr std::uint16_t kUnitAddress = 1946, kTopAddress = 1986, kLanguageAddress = 1994,
                        kSerialAddress = 2030, kVersionAddress = 2039;
// Menu records lie 27 bytes apart, but only the first 24 bytes of each are read as the name.
// Result names lie 24 bytes apart.
constexpr std::size_t kNameBytes = 24, kMenuRecord = 27;
// readMenuNames fills indexes 1 to 26; index 0 is never written.
constexpr int kMenuEntries = 26;
// Sample addresses of an instrument file are stored this much lower than the device holds them.
constexpr qint64 kFileAddressShift = 0x8000;
// The walk reads at most this many headers, whatever their numbers say (the data rescue has no end mark).
constexpr int kMaxHeaders = 1024;
// Factor applied to the scaled Zimba results when the unit byte is 2.
constexpr double kLbsPerMmcf = 0.06180469715698393;

// Unsigned, so that the shifts below never sign-extend. Callers must keep i inside s.
unsigned byteAt(const std::string& s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Bytes 00 01 02 03 give 0x00010203.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return byteAt(s, at) << 24 | byteAt(s, at + 1) << 16 | byteAt(s, at + 2) << 8 | byteAt(s, at + 3);
}

// Bytes 0x18 0xFC give 0xFC18, read as -1000.
std::int16_t le16(const std::string& s, std::size_t at) {
    return static_cast<std::int16_t>(byteAt(s, at) | byteAt(s, at + 1) << 8);
}

// Reinterprets the 32 bits as an IEEE single through memcpy, so NaN and infinity come through for
// the isfinite checks.
float beSingle(const std::string& s, std::size_t at) {
    const std::uint32_t bits = be32(s, at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float leSingle(const std::string& s, std::size_t at) {
    const std::uint32_t bits =
        byteAt(s, at) | byteAt(s, at + 1) << 8 | byteAt(s, at + 2) << 16 | byteAt(s, at + 3) << 24;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Removes trailing blanks and control characters.
std::string trimRight(std::string s) {
    // Everything up to and including the blank is cut, so a zero byte, a line feed and a blank all
    // go. A text of only blanks ends empty.
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// rfind starting at position 0 only matches at the very start.
bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Texts go into fields of a fixed size: cut to it here, so every database stores the same text.
void setText(MemTable& table, QStringView field, const QString& text) {
    const int index = table.fieldIndex(field);
    const int size = table.field(index).size;
    // A size of 0 or less means the field has no fixed length, so the whole text is stored.
    table.setValue(index, size > 0 ? text.left(size) : text);
}

// measurement is the header count from the top (1 = the header just below it). Callers throw the
// result.
EDamagedChain damaged(int measurement, const char* why) {
    return EDamagedChain(
        QCoreApplication::translate("TReadoutWindow", "Messung %1: %2. Das Auslesen endet hier.")
            .arg(measurement)
            .arg(QString::fromUtf8(why))
            .toStdString());
}

} // namespace

// An unknown unit byte gives a placeholder text and factor 1, so values stay unscaled.
ZimbaUnit zimbaUnit(std::uint8_t unitByte) {
    switch (unitByte) {
    case 1:
        return {QStringLiteral("mg/m³"), 1.0};
    case 2:
        return {QStringLiteral("Lbs/MMCF"), kLbsPerMmcf};
    default:
        return {QStringLiteral(" [???]"), 1.0};
    }
}

// KLV subtype 1 gets a fixed top and address offset and never reads the top from the EEPROM. Every
// other type reads the top and uses offset 0.
KlvZimbaArea klvZimbaArea(KlvZimbaFamily family, const TIrPort::TVkx_DeviceType& type) {
    if (family == KlvZimbaFamily::KLV && type.Sub_Type == 1)
        return {false, 0x1F800, 0xE000};
    return {true, 0, 0};
}

// KLV: every subtype but 61. Zimba: main types 1 and 2 only.
bool klvZimbaTypeReadable(KlvZimbaFamily family, const TIrPort::TVkx_DeviceType& type) {
    if (family == KlvZimbaFamily::KLV)
        return type.Sub_Type != 61;
    return type.MainType == 1 || type.MainType == 2;
}

QString klvType1ResultName(int menu, int result) {
    static const char* const names[3][6] = {
        {QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Minimum"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Maximum"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Druckdifferenz"), "", "", ""},
        {QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Startdruck"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Enddruck"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Druckabfall"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Mittelwert Druck"), "", ""},
        {QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Ausgangsdruck"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Schließdruck"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "SAV obere Abschaltung"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "SAV untere Abschaltung"),
         QT_TRANSLATE_NOOP("TfrmKLV_ZimbaAuslesen", "Dichter Abschluss"), ""},
    };
    // Results are counted from 1 here. A result or menu outside the table, or an empty slot, gives
    // an empty name.
    if (menu < 2 || menu > 7 || result < 1 || result > 6)
        return {};
    const char* name = names[(menu - 2) / 2][result - 1];
    return *name ? QCoreApplication::translate("TfrmKLV_ZimbaAuslesen", name) : QString();
}

// Subtypes 20, 21 and 42 to 46 keep the raw value. Menus 3, 5 and 7 keep a value that rounds to
// -1000, or one from an "SIP" serial, a "6024" version or subtype 3 menu 5 results 7 and 8. Any
// other value there is multiplied by 1000 (0.0125 becomes 12.5). A "T" serial in menu 4 multiplies
// by 1000, and a non-finite value gives nullopt, so the field stays unset. In every other case a
// non-finite value becomes -10000.
std::optional<double> klvResultValue(const KlvResultRule& rule, int k, float value) {
    const int sub = rule.subType;
    const bool valid = std::isfinite(value);
    const double v = value;
    if (sub == 20 || sub == 21 || (sub >= 42 && sub <= 46))
        return valid ? v : -10000.0;
    if (rule.menu == 3 || rule.menu == 5 || rule.menu == 7) {
        if (!valid)
            return -10000.0;
        if (std::lround(v) == -1000)
            return v;
        if (startsWith(rule.serial, "SIP") || startsWith(rule.version, "6024") ||
            (sub == 3 && rule.menu == 5 && (k == 7 || k == 8)))
            return v;
        return v * 1000;
    }
    if (startsWith(rule.serial, "T") && rule.menu == 4)
        return valid ? std::optional<double>(v * 1000) : std::nullopt;
    return valid ? v : -10000.0;
}

// Rows for storage mode 4, where each channel of the mask is also stored as k + 8. With n = 10
// values and c = 4 channels, rows 0 to 2 are built and the last holds two values. A row is dropped
// when any AD cell rounds to -32500 or below. Each dropped row moves the later timestamps back one
// interval, so the series closes up.
void speichereKanalpaare(MemTable& messdaten0, MemTable& second, const std::string& samples, int channelMask,
                         const QDateTime& start, int intervalSeconds) {
    messdaten0.emptyTable();
    second.emptyTable();
    const std::vector<std::int16_t> values = int16Values(samples);
    const std::vector<int> channels = stackChannels(static_cast<std::uint8_t>(channelMask & 0xFF), true);
    const std::size_t n = values.size();
    // Both tables were emptied above, so empty samples leave no rows in either.
    if (n < 1)
        return;
    if (channels.empty()) {
        qCWarning(lcKlvZimba, "Kanalmaske 0x%x ohne Kanal: keine Messwertzeilen", channelMask);
        return;
    }
    const std::size_t c = channels.size();
    // Interval in milliseconds. An interval of 0 gives every row the start time.
    const qint64 step = qint64(intervalSeconds) * 1000;
    qint64 skipped = 0;
    MemTable* target = &messdaten0;
    // Field indexes for all 16 AD and MARKER fields, looked up once. The channel numbers of the
    // mask stay within 0 to 15.
    int adField[16], markerField[16];
    for (int k = 0; k < 16; ++k) {
        adField[k] = messdaten0.fieldIndex(QStringLiteral("AD%1").arg(k));
        markerField[k] = messdaten0.fieldIndex(QStringLiteral("MARKER%1").arg(k));
    }
    for (std::size_t r = 0; r <= (n - 1) / c; ++r) {
        target->append();
        target->setValue(u"DatumZeit", start.addMSecs(step * qint64(r) - skipped));
        // A last row the samples do not fill keeps its missing channels empty.
        for (std::size_t j = 0; j < c && r * c + j < n; ++j)
            target->setValue(adField[channels[j]], static_cast<double>(values[r * c + j]));
        target->post();
        // Rows already written to the second table are never checked for sentinels.
        if (target != &messdaten0)
            continue;
        // Only the lowest-numbered sentinel cell of a row is acted on.
        for (int i = 0; i < 16; ++i) {
            const QVariant cell = messdaten0.value(adField[i]);
            if (!cell.isValid() || std::lround(cell.toDouble()) > -32500)
                continue;
            const long v = std::lround(cell.toDouble());
            messdaten0.deleteRow();
            skipped += step;
            // -32701 sends this and every later row to the second table, which is emptied first.
            // The skipped time still applies there.
            if (v == -32701) {
                second.emptyTable();
                target = &second;
            } else if (v > -32716 && v < -32699 && messdaten0.recordCount() > 0) {
                // A marker in the very first row has no row before it to mark and is dropped.
                messdaten0.last();
                messdaten0.edit();
                // -32715 to -32700 map to MARKER15 to MARKER0. For example, -32703 stores -32703
                // in MARKER3 of the previous row. Other sentinel values only drop the row.
                messdaten0.setValue(markerField[std::abs(v + 32700)], static_cast<double>(v));
                messdaten0.post();
            }
            // The row checked on is the one before, which was checked already.
            break;
        }
    }
}

// Temperature-test records of 26 bytes each: a 16-bit label at 0, a little-endian single at 2, an
// 8-character date at 6 and an 8-character time at 15. Each new label takes the next AD column, so
// labels 501, 502, 501 use AD0, AD1, AD0. Every record becomes its own row holding its one value
// and the label in MARKER1. A trailing part shorter than 26 bytes is ignored.
void messdatenInTabelleTempTest(MemTable& messdaten0, const std::string& samples) {
    constexpr std::size_t kRecord = 26;
    messdaten0.emptyTable();
    // The display labels name the sensors only while the rows are built.
    struct LabelReset {
        MemTable& table;
        // Runs on every exit, the throw of a 17th label included.
        ~LabelReset() {
            for (int k = 0; k < 16; ++k)
                table.setDisplayLabel(table.fieldIndex(QStringLiteral("AD%1").arg(k)), QString());
        }
    } reset{messdaten0};
    std::vector<std::uint16_t> labels;
    for (std::size_t at = 0; at + kRecord <= samples.size(); at += kRecord) {
        const std::uint16_t label = static_cast<std::uint16_t>(le16(samples, at));
        std::size_t position = 0;
        while (position < labels.size() && labels[position] != label)
            ++position;
        if (position == labels.size()) {
            // A 17th distinct label throws, and readHeader turns that into EDamagedChain for the
            // measurement.
            if (labels.size() == 16)
                throw EConvertError("Temperaturtest: mehr als 16 Fühler");
            labels.push_back(label);
            messdaten0.setDisplayLabel(messdaten0.fieldIndex(QStringLiteral("AD%1").arg(position)),
                                       QString::number(label));
        }
        const QDate date = TextToDatum(samples.substr(at + 6, 8));
        const QTime time = TextToZeit(samples.substr(at + 15, 8));
        messdaten0.append();
        messdaten0.setValue(u"DatumZeit", QDateTime(date, time, Qt::UTC));
        messdaten0.setValue(QStringLiteral("AD%1").arg(position),
                            static_cast<double>(leSingle(samples, at + 2)));
        messdaten0.setValue(u"MARKER1", static_cast<double>(label));
        messdaten0.post();
    }
}

// The area is worked out once from family and type and used for every address in the walk.
KlvZimbaReadout::KlvZimbaReadout(KlvZimbaFamily family, TIrPort::TVkx_DeviceType type, MemorySource& memory,
                                 bool instrumentFile)
    : m_family(family), m_type(type), m_memory(memory), m_file(instrumentFile),
      m_area(klvZimbaArea(family, type)) {}

// A device reads names from RAM. A file reads them from the EEPROM image of bank 255, whose
// addresses are 16-bit. Address 0xFFF0 with 24 bytes reaches 0x10008 and throws.
std::string KlvZimbaReadout::nameBytes(std::uint32_t address, std::size_t count) {
    if (!m_file)
        return m_memory.ram(address, count);
    // The name tables of an instrument file are part of its EEPROM image.
    if (address + count > 0x10000)
        throw EMemoryRange("Name außerhalb des EEPROM-Abbilds");
    return m_memory.eeprom(kEepromBank, static_cast<std::uint16_t>(address), count);
}

// Needs m_language and m_type set. Language 2 or 3 picks its own table, and any other value picks
// the first. Entry i lies at base + 27 * (i - 1): language 2, entry 3 is 0x281D + 54 = 0x2853.
// Progress reports round(i * 100 / 26), so entry 13 reports 50.
void KlvZimbaReadout::readMenuNames(const Fortschritt& progress) {
    const std::uint32_t base = m_language == 2 ? 0x281D : m_language == 3 ? 0x481D : 0x081D;
    const int sub = m_type.Sub_Type;
    for (int i = 1; i <= kMenuEntries; ++i) {
        if (progress)
            progress(static_cast<int>(std::lround(i * 100 / 26.0)), 100);
        const std::uint32_t at = base + kMenuRecord * static_cast<std::uint32_t>(i - 1);
        QString name;
        // KLV subtype 1 reads its names from the EEPROM bank even on a device.
        if (klv() && sub == 1) {
            name = OemToString(trimRight(
                TextBisNull(m_memory.eeprom(kEepromBank, static_cast<std::uint16_t>(at), kNameBytes))));
        } else if (!klv() && m_type.MainType == 2) {
            // Zimba main type 2 keeps all 24 bytes as Latin-1, zero bytes and blanks included.
            const std::string bytes = nameBytes(at, kNameBytes);
            name = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        } else {
            std::string text = trimRight(TextBisNull(nameBytes(at, kNameBytes)));
            // KLV subtypes other than 2 and 46 convert their umlauts before the OEM conversion.
            if (klv() && sub != 2 && sub != 46)
                text = WandleGeraeteUmlaute(text);
            name = OemToString(text);
        }
        m_menuNames[static_cast<std::size_t>(i)] = name;
    }
}

// index comes from the result block. The name lies at base + 24 * index, so language 1, index 2
// reads at 0x0E30.
QString KlvZimbaReadout::resultName(int index) {
    if (index < 0 || (klv() && index > 255))
        return {};
    const std::uint32_t base = m_language == 2 ? 0x2E00 : m_language == 3 ? 0x4E00 : 0x0E00;
    std::string text;
    try {
        text = nameBytes(base + kNameBytes * static_cast<std::uint32_t>(index), kNameBytes);
    } catch (const EMemoryRange&) {
        return {};
    }
    // Only KLV names are converted and trimmed. Zimba names keep their blanks, and both lose their
    // colon.
    if (klv()) {
        if (m_type.Sub_Type != 2 && m_type.Sub_Type != 46)
            text = WandleGeraeteUmlaute(text);
        text = trimRight(text);
    }
    EntferneDoppelpunkt(text);
    return OemToString(text);
}

// Needs fileVersion, fileTop and fileSerial set for an instrument file. The version is read before
// anything else on the device, and the language before the menu names.
void KlvZimbaReadout::read(ReadoutTables& tables, const Fortschritt& progress) {
    MemTable& messungen = tables.Messungen;
    messungen.emptyTable();
    m_version = m_file ? fileVersion : m_memory.eeprom(kEepromBank, kVersionAddress, 8);
    std::uint32_t top = m_area.top;
    if (m_area.topFromEeprom)
        top = m_file ? fileTop : be32(m_memory.eeprom(kEepromBank, kTopAddress, 4), 0);
    m_language = static_cast<std::uint8_t>(byteAt(m_memory.eeprom(kEepromBank, kLanguageAddress, 1), 0));
    readMenuNames(progress);
    if (!klv())
        m_unit =
            zimbaUnit(static_cast<std::uint8_t>(byteAt(m_memory.eeprom(kEepromBank, kUnitAddress, 1), 0)));
    m_serial = m_file ? fileSerial : m_memory.eeprom(kEepromBank, kSerialAddress, 8);

    for (int n = 1; n <= kMaxHeaders; ++n) {
        // The address of header n is top - offset - 128n: with top 0x8000 and offset 0, header 1
        // lies at 0x7F80 and header 2 at 0x7F00.
        const qint64 at = qint64(top) - m_area.offset - 128 * qint64(n);
        // The walk ends at the bottom of the memory.
        if (at < 0)
            break;
        std::string raw;
        try {
            raw = m_memory.ram(static_cast<std::uint32_t>(at), kStackHeaderBytes);
        } catch (const EMemoryRange& e) {
            qCInfo(lcKlvZimba, "Header %d: %s", n, e.what());
            break;
        }
        // The header's number byte at 108 reaching maxNumber ends the walk.
        if (static_cast<int>(byteAt(raw, 108)) >= maxNumber)
            break;
        // A read that fails before the row is complete drops it; the rows before it stay.
        struct PendingRow {
            // The destructor calls cancel at the end of every iteration and when readHeader
            // throws.
            MemTable& table;
            ~PendingRow() { table.cancel(); }
        } pending{messungen};
        try {
            readHeader(raw, tables);
        } catch (const EMemoryRange& e) {
            throw damaged(n, e.what());
        } catch (const EConvertError& e) {
            throw damaged(n, e.what());
        }
        messungen.post();
        // A Zimba row without a station number gets "-1" in Barcode1.
        if (!klv() && messungen.value(u"Barcode1").toString().isEmpty()) {
            messungen.edit();
            messungen.setValue(u"Barcode1", QStringLiteral("-1"));
            messungen.post();
        }
    }
}

// Header offsets: factors from 0, interval at 37 (when 0, the 16-bit value at 114), mask at 38,
// menu at 73, big-endian start and stop at 74 and 78, result count at 98, duration text at 99 to
// 106 and storage mode at 110. KLV also keeps the service date at 113 to 115 and the barcode
// length at 112.
void KlvZimbaReadout::readHeader(const std::string& raw, ReadoutTables& tables) {
    MemTable& messungen = tables.Messungen;
    const std::uint8_t kind = klv() ? geraeteart::KLV : geraeteart::Zimba;
    const int sub = m_type.Sub_Type;
    Faktoren16 factors{};
    LeseFaktoren(factors, raw, 0);
    SpeichereKopfdaten(kind, messungen, raw, 0, m_serial, m_version);

    const int interval = byteAt(raw, 37) != 0 ? static_cast<int>(byteAt(raw, 37)) : le16(raw, 114);
    const int mask = static_cast<int>(byteAt(raw, 38));
    const int menu = static_cast<int>(byteAt(raw, 73));
    const std::uint32_t start = be32(raw, 74), stop = be32(raw, 78);
    const int count = static_cast<int>(byteAt(raw, 98));
    const int storageMode = static_cast<int>(byteAt(raw, 110));
    messungen.setValue(u"DataStorageInterval", interval);
    messungen.setValue(u"AD_channel", mask);
    // KLV subtypes 40 to 46 store the menu plus 100 (menu 3 becomes 103). The name lookup uses the
    // menu as stored.
    messungen.setValue(u"MenuNumber", menu + (klv() && sub >= 40 && sub <= 46 ? 100 : 0));
    setText(messungen, u"MenuName",
            menu >= 1 && menu <= kMenuEntries ? m_menuNames[std::size_t(menu)] : QString());
    // For a file the Messungen fields get the addresses minus 0x8000 (0x9000 becomes 0x1000). The
    // RAM reads below use the header values unchanged.
    const qint64 shift = m_file ? kFileAddressShift : 0;
    messungen.setValue(u"StartAdrMessdaten", qint64(start) - shift);
    messungen.setValue(u"StopAdrMessdaten", qint64(stop) - shift);
    messungen.setValue(u"AnzErgebnisfelder", count);
    setText(messungen, u"DurationMeas", QString::fromLatin1(TextBisNull(raw.substr(99, 8)).c_str()));
    messungen.setValue(u"StorageMode", storageMode);
    int barcodeLength = klv() ? 0 : 4;
    if (klv()) {
        char text[16];
        // Each byte is printed with at least two digits: bytes 3, 11 and 24 give "03.11.24".
        std::snprintf(text, sizeof text, "%.2u.%.2u.%.2u", byteAt(raw, 113), byteAt(raw, 114),
                      byteAt(raw, 115));
        try {
            messungen.setValue(u"ServiceDate", TextToDatum(text));
        } catch (const EConvertError&) {
            // no valid service date: the field stays empty
        }
        // Zimba keeps its 4-byte station number. KLV subtypes 1, 2 and 61 have no barcode.
        if (sub != 1 && sub != 2 && sub != 61)
            barcodeLength = static_cast<int>(byteAt(raw, 112));
    }

    // When start is not below stop, no sample rows are built and MeasuredData0 is not set.
    if (start < stop) {
        if (start < m_area.offset)
            throw EMemoryRange("Messdaten unterhalb des Speichers");
        const std::string samples = m_memory.ram(start - m_area.offset, stop - start);
        if (afterSamples)
            afterSamples();
        MemTable& messdaten0 = tables.Messdaten(0);
        // Built from the start date and time fields of the current row, read as UTC.
        const QDateTime begin(messungen.value(u"StartDateMeas").toDate(),
                              messungen.value(u"StartTimeMeas").toTime(), Qt::UTC);
        // The temperature test of "T" serials in menu 5 takes precedence over the storage mode,
        // and its values are not scaled.
        if (startsWith(m_serial, "T") && menu == 5) {
            messdatenInTabelleTempTest(messdaten0, samples);
        } else if (storageMode == 4) {
            speichereKanalpaare(messdaten0, tables.Messdaten(1), samples, mask, begin, interval);
            SkaliereADKanaeleVT(factors, messdaten0);
        } else {
            SpeichereMesswerte(kind, messdaten0, begin.date(), begin.time(), interval, mask, samples,
                               &tables.Messdaten(1));
            SkaliereADKanaeleVT(factors, messdaten0);
        }
        // Only Messdaten(0) is packed. The rows in Messdaten(1) are not stored in the row here.
        messungen.setValue(u"MeasuredData0", tableToBlob(messdaten0));
        if (beforeResults)
            beforeResults();
    }

    const std::size_t n = static_cast<std::size_t>(count);
    // KLV subtype 1 holds only the 4-byte values. Other blocks hold 4n value bytes, 2 skipped
    // bytes, 2n name indexes, 2 more bytes and then the barcode. For count 3 on a Zimba that is 26
    // bytes, with the station number in the last 4 bytes at 22 to 25.
    const std::size_t length =
        klv() && sub == 1 ? 4 * n : 6 * n + 4 + static_cast<std::size_t>(barcodeLength);
    // The block starts 2 bytes after stop. The check keeps the unsigned subtraction below from
    // wrapping.
    if (qint64(stop) + 2 < qint64(m_area.offset))
        throw EMemoryRange("Ergebnisse unterhalb des Speichers");
    const std::string block = m_memory.ram(stop + 2 - m_area.offset, length);
    decodeResults(block, count, menu, barcodeLength, messungen);
}

void KlvZimbaReadout::decodeResults(const std::string& block, int count, int menu, int barcodeLength,
                                    MemTable& messungen) {
    const int sub = m_type.Sub_Type;
    const std::size_t n = static_cast<std::size_t>(count);
    const KlvResultRule rule{sub, menu, m_serial, m_version};
    // The block was read for the full count, but only the first 80 results are stored.
    if (count > kMaxResults)
        qCWarning(lcKlvZimba, "%d Ergebnisse, nur die ersten %d werden übernommen", count, kMaxResults);
    for (int k = 1; k <= count && k <= kMaxResults; ++k) {
        // Big-endian single of result k at 4(k - 1).
        const float value = beSingle(block, 4 * std::size_t(k - 1));
        QString name;
        if (klv() && sub == 1)
            name = klvType1ResultName(menu, k);
        else
            name = resultName(le16(block, 4 * n + 2 + 2 * std::size_t(k - 1)));
        setText(messungen, QStringLiteral("ResultName%1").arg(k), name);
        const QString field = QStringLiteral("Result%1").arg(k);
        if (klv()) {
            if (const std::optional<double> v = klvResultValue(rule, k, value))
                messungen.setValue(field, *v);
        } else if (!std::isfinite(value)) {
            messungen.setValue(field, -10000.0);
        } else {
            // Only Zimba result 1 of menus 2 and 3 and result 2 of menu 3 take the unit factor.
            const bool scaled = ((menu == 2 || menu == 3) && k == 1) || (menu == 3 && k == 2);
            messungen.setValue(field, scaled ? value * m_unit.factor : double(value));
        }
    }

    if (klv()) {
        // Values and names both move: 3 takes 4, 4 takes 6 and 6 takes 3. Stored a, b, c in 3, 4,
        // 6 become b, c, a.
        if ((sub == 2 || sub == 3 || sub == 20) && (menu == 6 || menu == 7)) {
            // These devices keep results 3, 4 and 6 in another order than they show them.
            for (const char* prefix : {"Result", "ResultName"}) {
                const auto f = [&](int k) {
                    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(k);
                };
                const QVariant r3 = messungen.value(f(3)), r4 = messungen.value(f(4)),
                               r6 = messungen.value(f(6));
                messungen.setValue(f(3), r4);
                messungen.setValue(f(4), r6);
                messungen.setValue(f(6), r3);
            }
        }
        if (sub != 1 && sub != 2 && sub != 61 && barcodeLength > 0) {
            // The barcode is the last barcodeLength bytes of the block.
            const std::string tail = block.substr(block.size() - static_cast<std::size_t>(barcodeLength));
            // Each field takes its part of the text up to a zero byte, without the blanks around it.
            const auto part = [&](std::size_t from, std::size_t count) {
                // from is clamped to the tail, so a short tail gives empty parts rather than a
                // throw.
                return QString::fromLatin1(
                           TextBisNull(tail.substr(std::min(from, tail.size()), count)).c_str())
                    .trimmed();
            };
            // 40 bytes split into two 20-byte barcodes. Any other length goes whole into Barcode1,
            // at most 40 bytes of it.
            if (barcodeLength == 40) {
                setText(messungen, u"Barcode1", part(0, 20));
                setText(messungen, u"Barcode2", part(20, 20));
            } else {
                setText(messungen, u"Barcode1", part(0, 40));
            }
        }
        return;
    }
    // The Zimba unit text goes with the menus whose results the unit scales.
    if (menu == 2 || menu == 3)
        setText(messungen, u"ResultName50", m_unit.text);
    // The station number as the device keeps it, blanks included.
    setText(messungen, u"Barcode1", QString::fromLatin1(TextBisNull(block.substr(block.size() - 4)).c_str()));
}
