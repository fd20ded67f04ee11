/*
 * Decodes the memory of older measuring devices into records and table rows. LeseKopfdatensatz
 * reads a 120-byte header through MemorySource and unpacks its little-endian integers, floats and
 * fixed-position texts into a TDatenRecord. LeseSpeicherBloecke fetches the sample bytes in
 * 200-byte blocks. SpeichereMesswerte turns sample bytes into timed MemTable rows, and
 * SpeichereKopfdaten appends a head-data row. The LeseFaktoren routines fill a Faktoren16 whose
 * entries the SkaliereADKanaele variants divide the AD fields by. Date and time texts pass through
 * fixed-format parsers that raise EConvertError on bad digits.
 */
#include "double_code.h"

#include "irport.h"

#include <MemTable.h>

#include <QLoggingCategory>

#include <cmath>
#include <cstring>

// Category for the warnings about unusable scaling factors and channel masks without a channel.
Q_LOGGING_CATEGORY(lcDecoding, "mx9.legacy.decoding")

namespace {

// Bytes in one header request; LeseKopfdatensatz rejects shorter replies, and the second barcode
// slot ends here.
constexpr std::size_t kHeaderSize = 120;
// Largest single RAM request of LeseSpeicherBloecke; any remainder is fetched in one shorter
// request.
constexpr std::size_t kBlockSize = 200;

// Reads past the end give 0, so a short input decodes as zero bytes instead of failing.
std::uint8_t byteAt(const std::string& s, std::size_t i) {
    return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

// Characters [from, from + count) of s, cut at the end of s.
std::string slice(const std::string& s, std::int64_t from, std::int64_t count) {
    // A negative start shortens the count by the part before the string: from -3 with count 8
    // gives characters 0..4.
    if (from < 0) {
        count += from;
        from = 0;
    }
    if (count <= 0 || static_cast<std::size_t>(from) >= s.size())
        return {};
    return s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
}

// A text whose length byte is at `lengthAt`; the text never leaves its slot [lengthAt + 1, slotEnd).
std::string slotText(const std::string& h, std::size_t lengthAt, std::size_t slotEnd) {
    // With lengthAt 5 and slotEnd 15 the text starts at 6 and holds at most 9 characters, so a
    // length byte of 200 still yields only 9.
    const std::size_t n = byteAt(h, lengthAt);
    const std::size_t from = lengthAt + 1;
    return slice(h, static_cast<std::int64_t>(from), static_cast<std::int64_t>(std::min(n, slotEnd - from)));
}

// Assembles four bytes little-endian (the byte at `at` is least significant) and reinterprets the
// bits as a float through memcpy; bytes past the end count as 0.
float singleAt(const std::string& s, std::size_t at) {
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 8 | byteAt(s, at + static_cast<std::size_t>(k));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// A result value as stored: one that is no number becomes -10000.
float resultAt(const std::string& s, std::size_t at) {
    const float v = singleAt(s, at);
    return std::isfinite(v) ? v : -10000.0f;
}

// Raises EConvertError quoting the whole text; every digit and format check below ends here.
[[noreturn]] void conversionError(const std::string& text, const char* what) {
    throw EConvertError("'" + text + "' ist kein gültiges " + what);
}

// Two decimal digits at position `at`.
int twoDigits(const std::string& text, std::size_t at, const char* what) {
    // Reads text[at] and text[at + 1] without a bounds check, so each caller checks the length
    // first.
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        conversionError(text, what);
    return (a - '0') * 10 + (b - '0');
}

// A time in the fixed device format "hh:mm:ss", separators included.
QTime parseDeviceTime(const std::string& text) {
    // Length and both separators are checked before any digit, so "12-30-00" fails here; QTime
    // then rejects hours above 23 and minutes or seconds above 59.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        conversionError(text, "Zeitformat");
    const QTime t(twoDigits(text, 0, "Zeitformat"), twoDigits(text, 3, "Zeitformat"),
                  twoDigits(text, 6, "Zeitformat"));
    if (!t.isValid())
        conversionError(text, "Zeitformat");
    return t;
}

// Only 2000..2128 can be leap years under this rule: divisible by 4, with 2100 excluded.
bool deviceLeapYear(int jahr) {
    return jahr >= 2000 && jahr <= 2128 && jahr % 4 == 0 && jahr != 2100;
}

void logBadFactor(const char* routine, int channel, float factor) {
    qCWarning(lcDecoding, "%s: Faktor %g von AD%d ist 0 oder keine Zahl, Werte bleiben unskaliert", routine,
              static_cast<double>(factor), channel);
}

// A zero factor would turn every value into an infinity, and a NaN or infinite factor would spread
// into every value, so both are refused.
bool usableFactor(float f) {
    return f != 0.0f && std::isfinite(f);
}

// Divides the non-null values of the given AD channels by the factor of each; bad factors leave their
// channel unscaled and are logged once.
void scale(MemTable& tabelle, const std::vector<std::pair<int, float>>& channelFactors, const char* routine) {
    // Factors are resolved to field indices once. A channel without an ADn field is dropped
    // without a warning, unlike a bad factor.
    std::vector<std::pair<int, float>> usable;
    for (const auto& [channel, factor] : channelFactors) {
        if (!usableFactor(factor)) {
            logBadFactor(routine, channel, factor);
            continue;
        }
        const int field = tabelle.fieldIndex(QStringLiteral("AD%1").arg(channel));
        if (field >= 0)
            usable.emplace_back(field, factor);
    }
    // With nothing to scale the loop is skipped, so the table and its cursor stay as they were.
    if (usable.empty())
        return;
    // Every record is put in edit state and posted, even when none of its values changes.
    for (tabelle.first(); !tabelle.eof(); tabelle.next()) {
        tabelle.edit();
        for (const auto& [field, factor] : usable) {
            const QVariant v = tabelle.value(field);
            // An invalid variant is skipped, so an empty cell stays empty instead of becoming 0.
            if (v.isValid())
                tabelle.setValue(field, v.toDouble() / factor);
        }
        tabelle.post();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void ErmittleDatenmodusBaudrate(TIrPort& port, std::uint8_t& code, std::string& baudrate) {
    // Any std::exception from the query becomes code 0, which then selects 9600 below.
    try {
        code = port.Datenmodus(true);
    } catch (const std::exception&) {
        code = 0;
    }
    // On the two IR adapters every code above 1 is replaced by 254 before the speed text is
    // chosen.
    if ((port.Port() == TIrPort::kIrAdapter10 || port.Port() == TIrPort::kIrAdapter11) && code > 1)
        code = 254;
    // Codes 0, 1 and 128 give 9600. Other codes take TIrPort's speed text, and when that text is
    // empty `baudrate` keeps what the caller passed in.
    if (code == 0 || code == 1 || code == 128)
        baudrate = "9600";
    else if (const std::string text = TIrPort::speedText(code); !text.empty())
        baudrate = text;
}

void BeendeDatenmodus(TIrPort& port) {
    // Any std::exception is swallowed, so the caller cannot tell whether data mode ended.
    try {
        port.Datenmodus(false);
    } catch (const std::exception&) {
    }
}

void DelayMS(TransportHost& host, int ms) {
    host.sleepMs(ms);
}

// ---------------------------------------------------------------------------------------------------------

void LeseKopfdatensatz(std::uint8_t geraeteart, MemorySource& memory, const std::string& serNr,
                       std::uint16_t adresse, std::uint8_t bank, TDatenRecord& datensatz) {
    // Bank and 16-bit address form one flat address: bank 2 with adresse 0x0100 gives 0x20100.
    const std::uint32_t flat = (std::uint32_t(bank) << 16) | adresse;
    // These kinds expect a first request whose reply is not used.
    if (geraeteart == geraeteart::Quenda || geraeteart == geraeteart::Sorik)
        memory.ram(flat, 60);
    else if (geraeteart == geraeteart::Tollex || geraeteart == geraeteart::Mirva)
        memory.ram(flat, kHeaderSize);
    const std::string h = memory.ram(flat, kHeaderSize);
    // A reply shorter than 120 bytes raises before any field is read, so every fixed offset below
    // lies inside h.
    if (h.size() < kHeaderSize)
        throw EMemoryRange("Kopfdatensatz unvollständig");
    // Status 0 marks an empty header: the whole record, serial number included, is reset to its
    // defaults.
    if (byteAt(h, 4) == 0) {
        datensatz = TDatenRecord{};
        return;
    }
    TDatenRecord r;
    r.Seriennummer = serNr;
    // Bytes 0..3, little-endian. Byte 3 is widened to unsigned first, so shifting it by 24 cannot
    // overflow int.
    r.BelegterSpeicher = static_cast<std::int32_t>(byteAt(h, 0) | byteAt(h, 1) << 8 | byteAt(h, 2) << 16 |
                                                   static_cast<std::uint32_t>(byteAt(h, 3)) << 24);
    r.StartAdresse = adresse;
    r.Bank = bank;
    r.Status = byteAt(h, 4);
    r.MessungsNR = slotText(h, 5, 15);
    // Bytes 15..22. A malformed time raises EConvertError and leaves datensatz unchanged, because
    // the record is moved out only at the end.
    r.Uhrzeit = parseDeviceTime(h.substr(15, 8));
    std::string datum = h.substr(24, 8);
    // 2001 is no device leap year, so "29.02.01" would raise in EncodeGeraeteDatum; this one text
    // is read as 1 March 2001 instead.
    if (datum == "29.02.01")
        datum = "01.03.01";
    r.Datum = TextToDatum(datum);
    r.DS_Intervall = static_cast<std::uint16_t>(byteAt(h, 32) | byteAt(h, 33) << 8);
    r.AD_Kanaele = static_cast<std::uint16_t>(byteAt(h, 34) | byteAt(h, 35) << 8);
    // Bytes 36..59 hold six floats; a NaN or an infinity is stored as -10000.
    for (std::size_t k = 0; k < 6; ++k)
        r.Ergebnis[k] = resultAt(h, 36 + 4 * k);
    // Only these kinds carry two more results (bytes 60..67) and two barcodes; for the other kinds
    // those fields keep their defaults.
    if (geraeteart == geraeteart::Tollex || geraeteart == geraeteart::Mirva) {
        r.Ergebnis[6] = resultAt(h, 60);
        r.Ergebnis[7] = resultAt(h, 64);
        // Barcode1 has its length at 68 and at most 21 characters in 69..89. Barcode2 has its
        // length at 90 and at most 29 characters in 91..119.
        r.Barcode1 = slotText(h, 68, 90);
        r.Barcode2 = slotText(h, 90, kHeaderSize);
    }
    datensatz = std::move(r);
}

void LeseSpeicherBloecke(std::uint8_t /*geraeteart*/, MemorySource& memory, const Fortschritt& fortschritt,
                         std::string& daten, std::int64_t anzahl, std::uint8_t bank, std::int64_t adresse) {
    // A negative count is treated as 0.
    const std::int64_t count = std::max<std::int64_t>(anzahl, 0);
    const std::int64_t start = (std::int64_t(bank) << 16) + adresse;
    // The whole range is checked against the flat end and MemorySource before the first request,
    // so a failure reads nothing.
    if (start < 0 || start + count > MemorySource::kFlatEnd ||
        !memory.holdsRam(static_cast<std::uint32_t>(start), static_cast<std::size_t>(count)))
        throw EMemoryRange("Keine weiteren Daten: " + std::to_string(count) + " Bytes Messdaten liegen außerhalb "
                                                                          "des Speichers");
    const std::int64_t nFull = count / kBlockSize;
    const std::int64_t rest = count % kBlockSize;
    // The bar maximum counts full blocks and is at least 1. For 150 bytes nFull is 0 and the
    // maximum is 1, and progress reports 0 and then 1 after the single 150-byte request.
    const int maximum = nFull == 0 ? 1 : static_cast<int>(nFull);
    if (fortschritt)
        fortschritt(0, maximum);
    // Blocks are gathered locally and moved into `daten` only after the last read, so an exception
    // from memory.ram partway through leaves `daten` unchanged.
    std::string collected;
    collected.reserve(static_cast<std::size_t>(count));
    std::uint32_t flat = static_cast<std::uint32_t>(start);
    for (std::int64_t i = 1; i <= nFull; ++i) {
        collected += memory.ram(flat, kBlockSize);
        flat += kBlockSize;
        if (fortschritt)
            fortschritt(static_cast<int>(i), maximum);
    }
    if (rest > 0) {
        collected += memory.ram(flat, static_cast<std::size_t>(rest));
        if (fortschritt)
            fortschritt(static_cast<int>(nFull + 1), maximum);
    }
    daten = std::move(collected);
}

// ---------------------------------------------------------------------------------------------------------

QDate EncodeGeraeteDatum(int jahr, int monat, int tag) {
    // In device leap years, 30 and 31 February run on past 29 February: 2024-02-30 gives 1 March
    // and 2024-02-31 gives 2 March. In 2023 such dates reach QDate and raise.
    if (deviceLeapYear(jahr) && monat == 2 && tag >= 30)
        return QDate(jahr, 2, 29).addDays(tag - 29);
    const QDate d(jahr, monat, tag);
    // QDate rejects impossible days and months, so "31.04" raises EConvertError naming the day,
    // month and year.
    if (!d.isValid())
        throw EConvertError(std::to_string(tag) + "." + std::to_string(monat) + "." + std::to_string(jahr) +
                            " ist kein gültiges Datum");
    return d;
}

QDate TextToDatum(const std::string& text) {
    // The length alone chooses the format. A wrong length returns the fallback date without
    // raising, but the right length with non-digits raises.
    if (text.size() != 8 && text.size() != 10)
        return QDate(1900, 1, 1);
    const int tag = twoDigits(text, 0, "Datum");
    const int monat = twoDigits(text, 3, "Datum");
    int jahr;
    // Eight characters take a two-digit year after 2000, so "05.03.24" is 5 March 2024. Ten
    // characters join the two digit pairs: "05.03.2024" gives 20 * 100 + 24.
    if (text.size() == 8)
        jahr = 2000 + twoDigits(text, 6, "Datum");
    else
        jahr = twoDigits(text, 6, "Datum") * 100 + twoDigits(text, 8, "Datum");
    return EncodeGeraeteDatum(jahr, monat, tag);
}

QTime TextToZeit(const std::string& text) {
    // Unlike parseDeviceTime, a wrong length gives midnight rather than raising, and the
    // characters at 2 and 5 are not examined.
    if (text.size() != 8)
        return QTime(0, 0);
    const QTime t(twoDigits(text, 0, "Zeitformat"), twoDigits(text, 3, "Zeitformat"),
                  twoDigits(text, 6, "Zeitformat"));
    if (!t.isValid())
        conversionError(text, "Zeitformat");
    return t;
}

// ---------------------------------------------------------------------------------------------------------

void SpeichereMesswerte(std::uint8_t geraeteart, MemTable& tabelle, const QDate& datum, const QTime& zeit,
                        int intervall_s, int kanalmaske, const std::string& daten, MemTable* tabelle2) {
    // The table is emptied first, so the old rows are gone even when no samples or no channels
    // follow.
    tabelle.emptyTable();
    // Two bytes per sample; an odd trailing byte is ignored.
    const std::size_t n = daten.size() / 2;
    if (n < 1)
        return;
    // Mask bits 0..15 in ascending order set the interleaving: mask 0x5 means samples alternate
    // AD0, AD2.
    std::vector<int> channels;
    for (int k = 0; k < 16; ++k)
        if (kanalmaske & (1 << k))
            channels.push_back(k);
    if (channels.empty()) {
        qCWarning(lcDecoding, "Kanalmaske 0x%x ohne Kanal: keine Messwertzeilen", kanalmaske);
        return;
    }
    const std::size_t c = channels.size();
    const int timeField = tabelle.fieldIndex(u"DatumZeit");
    int adField[16], markerField[16];
    for (int k = 0; k < 16; ++k) {
        adField[k] = tabelle.fieldIndex(QStringLiteral("AD%1").arg(k));
        markerField[k] = tabelle.fieldIndex(QStringLiteral("MARKER%1").arg(k));
    }
    // Row p is stamped with the start plus p * intervall_s seconds, computed in 64-bit
    // milliseconds; the start is taken as UTC.
    const QDateTime start(datum, zeit, Qt::UTC);
    const bool markers = geraeteart == geraeteart::KLV || geraeteart == geraeteart::Zimba;
    const auto sample = [&](std::size_t i) {
        // Each sample is a little-endian signed 16-bit value: bytes 0x18 0xFC give -1000.
        return static_cast<std::int16_t>(byteAt(daten, 2 * i) | byteAt(daten, 2 * i + 1) << 8);
    };
    // Rows round up. With 2 channels and 5 samples, rows = (5 - 1) / 2 + 1 = 3, and the third row
    // gets only AD0.
    const std::size_t rows = (n - 1) / c + 1;
    for (std::size_t p = 0; p < rows; ++p) {
        tabelle.append();
        tabelle.setValue(timeField, start.addMSecs(static_cast<qint64>(p) * intervall_s * 1000));
        // A last row the samples do not fill keeps its missing channels empty.
        for (std::size_t j = 0; j < c && p * c + j < n; ++j)
            tabelle.setValue(adField[channels[j]], static_cast<double>(sample(p * c + j)));
        tabelle.post();
        if (!markers)
            continue;
        // For KLV and Zimba, the AD fields of the row just posted are checked. A rounded value at
        // or below -32500 marks it as a marker row, which is deleted.
        for (int k = 0; k < 16; ++k) {
            if (tabelle.recordCount() == 0)
                break;
            const double v = tabelle.value(adField[k]).toDouble();
            if (std::lround(v) > -32500)
                continue;
            tabelle.deleteRow();
            // -32701 empties tabelle2 when one is given. Values from -32715 to -32700 set MARKER|v
            // + 32700| on the now-last row, so -32705 sets MARKER5 to -32705. Other values at or
            // below -32500 are deleted without marking.
            if (std::lround(v) == -32701) {
                if (tabelle2)
                    tabelle2->emptyTable();
            } else if (v > -32716 && v < -32699 && tabelle.recordCount() > 0) {
                // A marker in the very first row has no row before it to mark and is dropped.
                tabelle.last();
                tabelle.edit();
                tabelle.setValue(markerField[std::lround(std::fabs(v + 32700))], v);
                tabelle.post();
            }
        }
    }
}

void SpeichereKopfdaten(std::uint8_t geraeteart, MemTable& tabelle, const std::string& block, int pos,
                        const std::string& serNr, const std::string& swVersion) {
    // SerNoMeas is written only when the block reaches the bytes it reads.
    tabelle.append();
    switch (geraeteart) {
    case geraeteart::KLV:
    case geraeteart::Quenda:
    case geraeteart::Tollex:
    case geraeteart::Mirva:
    case geraeteart::Zimba:
        // These kinds store one byte at 108. The group below stores a little-endian 16-bit value
        // at 113..114, and any other kind leaves SerNoMeas unset.
        if (block.size() > 108)
            tabelle.setValue(u"SerNoMeas", byteAt(block, 108));
        break;
    case geraeteart::QV:
    case geraeteart::Vortan:
    case geraeteart::Pelkin:
        if (block.size() > 114)
            tabelle.setValue(u"SerNoMeas", byteAt(block, 113) | byteAt(block, 114) << 8);
        break;
    default:
        break;
    }
    tabelle.setValue(u"SerialNo", QString::fromLatin1(serNr.data(), static_cast<qsizetype>(serNr.size())));
    tabelle.setValue(u"SW_version",
                     QString::fromLatin1(swVersion.data(), static_cast<qsizetype>(swVersion.size())));
    // Positions below are 1-based as the header descriptions count them.
    const auto text8 = [&](int onePos) { return slice(block, std::int64_t(pos) + onePos - 1, 8); };
    // With pos 0, the start time is bytes 1..8 and the start date bytes 10..17. A text cut short
    // by the end of the block has the wrong length and gives midnight or 1 January 1900.
    tabelle.setValue(u"StartTimeMeas", TextToZeit(text8(2)));
    tabelle.setValue(u"StartDateMeas", TextToDatum(text8(11)));
    // QV headers have no stop time or date, so those fields stay unset.
    if (geraeteart != geraeteart::QV) {
        tabelle.setValue(u"StopTimeMeas", TextToZeit(text8(20)));
        tabelle.setValue(u"StopDateMeas", TextToDatum(text8(29)));
    }
}

void LeseFaktoren(Faktoren16& faktoren, const std::string& block, int pos) {
    // Factors 0..7 are eight little-endian floats from pos + 39, so bytes 39..70 for pos 0. The
    // whole 32-byte range must lie in the block, or EConvertError is raised before any factor is
    // written.
    const std::int64_t first = std::int64_t(pos) + 39;
    if (first < 0 || first + 32 > static_cast<std::int64_t>(block.size()))
        throw EConvertError("Faktoren liegen außerhalb des Kopfdatensatzes");
    for (std::size_t k = 0; k < 8; ++k)
        faktoren[k] = singleAt(block, static_cast<std::size_t>(first) + 4 * k);
}

void LeseFaktoren72(Faktoren16& faktoren, const std::string& block) {
    // Bytes 71..102 must exist, hence at least 103 bytes; entries 0..7 are left untouched.
    if (block.size() < 103)
        throw EConvertError("Faktoren liegen außerhalb des Kopfdatensatzes");
    for (std::size_t k = 0; k < 8; ++k)
        faktoren[8 + k] = singleAt(block, 71 + 4 * k);
}

void SkaliereADKanaele(MemTable& tabelle, const Faktoren16& faktoren) {
    // Each of the sixteen channels is divided by its own factor.
    std::vector<std::pair<int, float>> cf;
    for (int k = 0; k < 16; ++k)
        cf.emplace_back(k, faktoren[k]);
    scale(tabelle, cf, "SkaliereADKanaele");
}

void SkaliereADKanaele8(const Faktoren16& faktoren, MemTable& tabelle, const MemTable& kopftabelle) {
    std::vector<std::pair<int, float>> cf;
    // StorageMode 4 also scales AD8..AD15, each by the factor of its lower channel (AD11 by
    // faktoren[3]). Entries 8..15 are never read here.
    const bool sixteen = kopftabelle.value(u"StorageMode").toInt() == 4;
    for (int k = 0; k < 8; ++k) {
        cf.emplace_back(k, faktoren[k]);
        if (sixteen)
            cf.emplace_back(8 + k, faktoren[k]);
    }
    scale(tabelle, cf, "SkaliereADKanaele8");
}

void SkaliereADKanaeleVT(const Faktoren16& faktoren, MemTable& tabelle) {
    std::vector<std::pair<int, float>> cf;
    // The same pairing as StorageMode 4 above, but unconditional: AD8 + k always shares factor k.
    for (int k = 0; k < 8; ++k) {
        cf.emplace_back(k, faktoren[k]);
        cf.emplace_back(8 + k, faktoren[k]);
    }
    scale(tabelle, cf, "SkaliereADKanaeleVT");
}
