/*
 * Reads the measurements of a Sorik gas detector from its RAM into the read-out tables.
 * readSorikChain fills a ChainReadout with the Sorik's header size, program and result names and
 * threshold results, then hands it to readHeaderChain. readHeaderChain follows the chain of
 * headers from sorikChainAddress and posts one Messungen row per header. Each row's samples are
 * split into rows by sorikSampleRows and packed into MeasuredData0. Messdaten(0) is reused: it is
 * emptied and refilled for every header. sorikRescueOffset searches a RAM image for an offset at
 * which a header decodes.
 */
#include "SorikReadout.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>
#include <irport.h>

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <vector>

bool isSorikDevice(TIrPort& port) {
    // The serial number is read only when the type check passes, since && skips its second operand
    // after a false first one; the length test of six separates a Sorik from a QV2a.
    return port.QV_CheckeGeraet("20") && port.Sorik_LeseSeriennummer().size() == 6;
}

namespace {

constexpr int kHeaderBytes = 60; // the samples follow the first 60 header bytes
// Address in RAM bank 0 that a ramOffset of 0 gives for the first header.
constexpr std::uint16_t kChainStart = 0x2000;

// Program names: id and German source text (translated in the read-out window's context).
struct NamedText {
    const char* id;
    const char* text;
};
// Ids are "S<program>" for a program name and "S<program>E<k>" for its result k; any program or
// result not listed keeps an empty name.
constexpr NamedText kProgramTexts[] = {
    {"S17", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "ppm-Test")},
    {"S17E1", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "maximal erreichter Wert")},
    {"S17E2", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "10 ppm nach x Sek.")},
    {"S18", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "UEG-Test")},
    {"S18E1", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "maximal erreichter Wert")},
    {"S18E2", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "45 % UEG nach x Sek.")},
    {"S19", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "100 Vol.%-Test")},
    {"S19E1", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "maximal erreichter Wert")},
    {"S19E2", QT_TRANSLATE_NOOP("Tfrm_Sorik_Auslesen", "85 Vol.% nach x Sek.")},
};

// An id not in the table gives an empty string, which sorikProgramTable stores as "no name".
QString programText(const QString& id) {
    for (const NamedText& t : kProgramTexts)
        if (id == QLatin1String(t.id))
            return QCoreApplication::translate("Tfrm_Sorik_Auslesen", t.text);
    return {};
}

// Builds the 32-bit pattern from bytes at..at+3 with the byte at at+3 as the most significant
// (little-endian) and copies it into a float; bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
// The caller keeps at+3 inside bytes.
float singleAt(const std::string& bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Trimmed Latin-1 text as a 64-bit integer; empty or non-numeric text such as "12a" gives a null
// QVariant, so the field stays null.
QVariant numberOrNull(const std::string& text) {
    bool ok = false;
    const qlonglong n =
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

} // namespace

TQuendaStatusTable sorikProgramTable() {
    TQuendaStatusTable table{};
    // Only programs 0..19 are looked up; 20..255 keep their default, empty names.
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("S%1").arg(i);
        table[static_cast<std::size_t>(i)].PruefungsTyp = programText(id);
        for (int k = 1; k <= 6; ++k)
            table[static_cast<std::size_t>(i)].BezErg[static_cast<std::size_t>(k - 1)] =
                programText(id + QStringLiteral("E%1").arg(k));
    }
    return table;
}

std::uint16_t sorikChainAddress(int ramOffset) {
    // The sum is taken in long long and reduced twice so that negative offsets also wrap into
    // 0..0xFFFF: ramOffset -0x2001 gives (-1 % 0x10000 + 0x10000) % 0x10000 = 0xFFFF, and 0xE000
    // gives 0.
    return static_cast<std::uint16_t>(
        ((static_cast<long long>(kChainStart) + ramOffset) % 0x10000 + 0x10000) % 0x10000);
}

void sorikSampleRows(MemTable& messdaten0, const std::string& samples, std::uint16_t mask,
                     const QDateTime& start, int intervalSeconds, bool invalidAsZero) {
    // Emptied first, so an early return leaves no rows of an earlier header.
    messdaten0.emptyTable();
    if (samples.size() < 4)
        return;
    // Trailing bytes short of a whole float are dropped: 10 bytes give n = 2 values.
    const std::size_t n = samples.size() / 4;
    std::vector<int> channels;
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c))
            channels.push_back(c);
    if (channels.empty())
        return;
    const std::size_t k = channels.size();
    std::vector<int> fields;
    for (int c : channels)
        fields.push_back(messdaten0.fieldIndex(QStringLiteral("AD%1").arg(c)));
    const int timeField = messdaten0.fieldIndex(u"DatumZeit");
    const qint64 stepMs = static_cast<qint64>(intervalSeconds) * 1000;
    // (n-1)/k + 1 rows hold n values: n = 7 and k = 3 give rows 0..2 holding 3, 3 and 1 values,
    // and the last row's other two channels stay null.
    for (std::size_t r = 0; r <= (n - 1) / k; ++r) {
        MemTable::Row row(messdaten0.fieldCount());
        // Row r is stamped start + r × interval; stepMs is qint64, so long intervals times r do
        // not overflow int.
        row[timeField] = start.addMSecs(static_cast<qint64>(r) * stepMs);
        for (std::size_t j = 0; j < k && r * k + j < n; ++j) {
            const float v = singleAt(samples, 4 * (r * k + j));
            // The j-th value of a row goes to AD<c> of the j-th set bit of the mask, counted from
            // bit 0.
            row[fields[j]] = invalidAsZero && !std::isfinite(v) ? 0.0 : static_cast<double>(v);
        }
        messdaten0.appendRecord(row);
    }
}

std::optional<ThresholdResults> sorikThresholdResults(int program, const MemTable& messdaten0) {
    int channel = 0;
    double threshold = 0;
    switch (program) {
    case 17:
        channel = 9, threshold = 10;
        break;
    case 18:
        channel = 8, threshold = 45;
        break;
    case 19:
        channel = 10, threshold = 85;
        break;
    default:
        return std::nullopt;
    }
    ThresholdResults results;
    // With no rows both results stay 0.
    if (messdaten0.storedRowCount() == 0)
        return results;
    const int field = messdaten0.fieldIndex(QStringLiteral("AD%1").arg(channel));
    const int timeField = messdaten0.fieldIndex(u"DatumZeit");
    const QDateTime t0 = messdaten0.storedValue(0, timeField).toDateTime();
    QDateTime t = t0;
    for (int r = 0; r < messdaten0.storedRowCount(); ++r) {
        const QVariant v = messdaten0.storedValue(r, field);
        if (!v.isValid())
            continue;
        const double value = v.toDouble();
        // While t still equals t0 each row above the threshold sets t, so t ends at the first such
        // row with a time after the start; a crossing at the start time itself leaves t at t0.
        if (value > threshold && t == t0)
            t = messdaten0.storedValue(r, timeField).toDateTime();
        // Null samples are skipped; maximum starts at 0, so values that are all negative give 0.
        if (value > results.maximum)
            results.maximum = value;
    }
    if (t != t0)
        results.secondsToThreshold = static_cast<double>(t0.msecsTo(t) / 1000 + 1);
    return results;
}

void readHeaderChain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                     int ramOffset, const ChainReadout& family, ReadoutTables& tables,
                     const Fortschritt& progress) {
    MemTable& messungen = tables.Messungen;
    MemTable& messdaten0 = tables.Messdaten(0);
    messungen.emptyTable();
    std::uint32_t flat = sorikChainAddress(ramOffset);
    for (int count = 1;; ++count) {
        TDatenRecord header;
        // The low 16 bits of flat are the address and the bits above them the bank, so a chain
        // that crosses 0x10000 goes on in the next bank.
        LeseKopfdatensatz(family.kind, memory, serialNo, static_cast<std::uint16_t>(flat & 0xFFFF),
                          static_cast<std::uint8_t>(flat >> 16), header);
        // Status 0 ends the chain normally; the rows posted so far stay.
        if (header.Status == 0)
            return;
        // A header must at least hold itself, and the next one must lie in the RAM address space; anything
        // else would read the same header again or run off the memory.
        if (header.BelegterSpeicher < family.headerBytes ||
            std::uint64_t(flat) + std::uint64_t(header.BelegterSpeicher) > MemorySource::kFlatEnd)
            throw EDamagedChain(
                QCoreApplication::translate("Tfrm_Sorik_Auslesen",
                                            "Messung %1: beschädigter Kopfdatensatz, das Auslesen "
                                            "endet hier.")
                    .arg(count)
                    .toStdString());
        // The next address is taken from this header before its samples are read.
        const std::uint32_t next = flat + static_cast<std::uint32_t>(header.BelegterSpeicher);

        messungen.append();
        // A read that fails before the row is complete drops it; left pending, the next move in the table
        // would store the header without its samples.
        struct PendingRow {
            MemTable& table;
            ~PendingRow() { table.cancel(); }
        } pending{messungen};
        messungen.setValue(u"SerNoMeas", numberOrNull(header.MessungsNR));
        messungen.setValue(u"SerialNo", QString::fromLatin1(header.Seriennummer.c_str()));
        messungen.setValue(u"SW_version", softwareVersion);
        messungen.setValue(u"MenuNumber", header.Status);
        messungen.setValue(u"StartTimeMeas", header.Uhrzeit);
        messungen.setValue(u"StartDateMeas", header.Datum);
        messungen.setValue(u"DataStorageInterval", header.DS_Intervall);
        messungen.setValue(u"AD_channel", header.AD_Kanaele);
        family.fields(header, messungen);

        std::string samples;
        // The sample bytes are the used memory minus the header, read from the header's bank
        // starting right after the header.
        LeseSpeicherBloecke(family.kind, memory, progress, samples,
                            header.BelegterSpeicher - family.headerBytes, header.Bank,
                            std::int64_t(header.StartAdresse) + family.headerBytes);
        // Sample times count from the header's date and time, taken as UTC.
        sorikSampleRows(messdaten0, samples, header.AD_Kanaele,
                        QDateTime(header.Datum, header.Uhrzeit, Qt::UTC), header.DS_Intervall,
                        family.invalidSamplesAsZero);
        // Messdaten(0) is packed into this row before the next header empties it.
        messungen.setValue(u"MeasuredData0", tableToBlob(messdaten0));
        if (family.afterSamples)
            family.afterSamples(header, messdaten0, messungen);
        messungen.post();
        flat = next;
    }
}

void readSorikChain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                    int ramOffset, const TQuendaStatusTable& programs, ReadoutTables& tables,
                    const Fortschritt& progress) {
    ChainReadout sorik;
    sorik.kind = geraeteart::Sorik;
    sorik.headerBytes = kHeaderBytes;
    sorik.fields = [&programs](const TDatenRecord& header, MemTable& messungen) {
        // header.Status indexes the 256-entry table, so any status value has an entry, and an
        // unnamed program gives empty names.
        const TQuendaStatusRecord& program = programs[header.Status];
        messungen.setValue(u"MenuName", program.PruefungsTyp);
        for (int k = 0; k < 6; ++k) {
            const QString& name = program.BezErg[static_cast<std::size_t>(k)];
            messungen.setValue(QStringLiteral("ResultName%1").arg(k + 1), name);
            messungen.setValue(
                QStringLiteral("Result%1").arg(k + 1),
                name.isEmpty() ? 0.0 : static_cast<double>(header.Ergebnis[static_cast<std::size_t>(k)]));
        }
    };
    sorik.afterSamples = [](const TDatenRecord& header, const MemTable& messdaten0, MemTable& messungen) {
        // For programs 17..19, Result1 and Result2 from the header are replaced by the maximum and
        // the seconds computed from the samples.
        if (const auto results = sorikThresholdResults(header.Status, messdaten0)) {
            messungen.setValue(u"Result1", results->maximum);
            messungen.setValue(u"Result2", results->secondsToThreshold);
        }
    };
    readHeaderChain(memory, serialNo, softwareVersion, ramOffset, sorik, tables, progress);
}

std::optional<int> sorikRescueOffset(const std::string& ram, int startOffset) {
    // Headers are decoded from `ram` through an ImageMemory instead of through the port.
    ImageMemory image({}, ram, 0);
    // Offsets map to addresses modulo 0x10000, so many offsets share one address; each address is
    // decoded at most once and its verdict is reused.
    std::vector<signed char> verdict(0x10000, -1); // per header address: -1 untested, 0 no header, 1 header
    int tested = 0;
    int offset = startOffset;
    do {
        const std::uint16_t address = sorikChainAddress(offset);
        signed char& v = verdict[address];
        if (v < 0) {
            v = 0;
            ++tested;
            // Only an address whose byte at address + 4 lies inside ram and is non-zero is
            // decoded; any other counts as no header.
            if (address + std::size_t(4) < ram.size() && ram[address + 4] != 0) {
                try {
                    TDatenRecord header;
                    LeseKopfdatensatz(geraeteart::Sorik, image, {}, address, 0, header);
                    v = header.Status != 0 ? 1 : 0;
                } catch (const std::exception&) {
                    v = 0; // no header here: the search goes on, as the probes ignore their errors
                }
            }
        }
        if (v == 1)
            return offset;
        // Once all 65536 addresses have a verdict and none held a header, no later offset can find
        // one.
        if (tested == 0x10000)
            return std::nullopt; // every address has been tried
        ++offset;
    } while (offset <= kSorikRescueLastOffset);
    return std::nullopt;
}
