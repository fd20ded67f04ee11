/*
 * Decodes the header stack of the R593 family (KLV, Vortan, Pelkin, QV4) into the readout tables.
 * r593Walk steps down from the top one header at a time and stops at the bottom of readable memory
 * or at a free slot. It hands each header to r593DecodeHeader, which writes one Messungen row:
 * header fields, sample rows through r593SampleRows (a QV4 still recording is cut at its end mark
 * by r593Qv4EndScan), result names and values, and the layout-A barcodes. A header that throws is
 * reported and skipped, and PendingRow cancels its half-written row, so Messungen keeps only
 * complete rows. Layouts A and B read most fields from different byte offsets.
 */
#include "R593Decoding.h"

#include "uebertragungsfehler.h"
#include "vkx_tools.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kInstrumentRamBase = ImageMemory::kInstrumentRamBase;
// Bytes of a header that carry anything (0..119).
constexpr std::size_t kHeaderBytesUsed = 120;

// Bytes past the end read as 0 rather than throwing, so short strings decode as zeros in be32 and
// the tail texts.
std::uint8_t byteAt(const std::string& s, std::size_t i) {
    return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

// Big-endian: the bytes 12 34 56 78 give 0x12345678.
std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = v << 8 | byteAt(s, at + k);
    return v;
}

// The bits are reinterpreted, not converted: 0x3F800000 gives 1.0f.
float floatOf(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// substr clips the count to what remains, and a start past the end gives an empty string instead
// of throwing.
std::string text(const std::string& s, std::size_t from, std::size_t count) {
    return from < s.size() ? s.substr(from, count) : std::string();
}

// Only trailing whitespace goes; leading spaces stay.
QString trimmedRight(const std::string& s) {
    QString t = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

// Rows are appended to the target table; this keeps track of it and of the time slots given up.
struct SampleBuilder {
    ReadoutTables& tables;
    // It starts at Messdaten(0) and moves to Messdaten(1..4) when a series-end control value
    // appears.
    MemTable* target;
    int timeField;
    // Field indices are looked up once in Messdaten(0) and used for whichever table is the target,
    // so all five tables must share one field order.
    int adField[16];
    int markerField[16];
    explicit SampleBuilder(ReadoutTables& t) : tables(t), target(&t.Messdaten(0)) {
        MemTable& m = *target;
        timeField = m.fieldIndex(u"DatumZeit");
        for (int c = 0; c < 16; ++c) {
            adField[c] = m.fieldIndex(QStringLiteral("AD%1").arg(c));
            markerField[c] = m.fieldIndex(QStringLiteral("MARKER%1").arg(c));
        }
    }
};

// A posted row whose decoding fails is cancelled when the guard leaves before release().
struct PendingRow {
    MemTable& table;
    bool released = false;
    // Any exception between the row being opened and the final post unwinds through here and
    // discards the half-written Messungen row.
    ~PendingRow() {
        if (!released)
            table.cancel();
    }
};

void storeBlob(MemTable& messungen, int index, const MemTable& table) {
    messungen.setValue(QStringLiteral("MeasuredData%1").arg(index), tableToBlob(table));
}

} // namespace

std::uint8_t r593Geraeteart(R593Kind kind) {
    switch (kind) {
    case R593Kind::KLV:
        return geraeteart::KLV;
    case R593Kind::Vortan:
        return geraeteart::Vortan;
    case R593Kind::Pelkin:
        return geraeteart::Pelkin;
    case R593Kind::QV4:
        return geraeteart::QV;
    }
    // Reached only for a value outside the listed enumerators.
    return geraeteart::Vortan;
}

int r593NameCount(R593Kind kind) {
    return kind == R593Kind::KLV ? 26 : 27;
}

// Layout byte 2 gives 20509, byte 3 gives 36893, and any other byte gives 4125.
std::uint32_t r593NameTableBase(std::uint8_t layoutByte) {
    switch (layoutByte) {
    case 2:
        return 20509;
    case 3:
        return 36893;
    default:
        return 4125;
    }
}

// The raw slot is cut at its first NUL, only trailing spaces are stripped, and the rest is
// converted from the OEM code page.
QString r593DecodeName(const std::string& raw) {
    std::string s = TextBisNull(raw);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return OemToString(s);
}

QStringList r593ReadNames(MemorySource& memory, R593Kind kind, std::uint8_t layoutByte,
                          const std::function<void(int)>& beforeName) {
    QStringList names;
    const std::uint32_t base = r593NameTableBase(layoutByte);
    const int n = r593NameCount(kind);
    // beforeName gets the 1-based index before each read, and name i lies at base + kNameStride ×
    // (i − 1).
    for (int i = 1; i <= n; ++i) {
        if (beforeName)
            beforeName(i);
        const std::uint32_t at = base + r593::kNameStride * static_cast<std::uint32_t>(i - 1);
        // The device keeps the table at flat addresses; an instrument file has it in its EEPROM image.
        const std::string raw =
            memory.isDevice()
                ? memory.ram(at, r593::kNameSize)
                : memory.eeprom(r593::kInfoBank, static_cast<std::uint16_t>(at), r593::kNameSize);
        names << r593DecodeName(raw);
    }
    return names;
}

std::optional<std::uint32_t> r593HeaderAddress(R593Kind kind, std::uint32_t top, int n) {
    // Header n sits n header sizes below the top, plus one byte for layout B. The 64-bit
    // arithmetic lets a walk past address 0 come out negative, so it yields nullopt instead of
    // wrapping; n below 1 also yields nullopt.
    const std::int64_t at =
        std::int64_t(top) - std::int64_t(r593::kHeaderSize) * n + (r593LayoutB(kind) ? 1 : 0);
    if (n < 1 || at < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(at);
}

bool r593EndOfWalk(R593Kind kind, const std::string& header) {
    // A free slot is marked by 0xFF in byte 0 for QV4 and in byte 108 for the other kinds.
    return byteAt(header, kind == R593Kind::QV4 ? 0 : 108) == 0xFF;
}

R593NameList r593NameList(const QStringList& items) {
    R593NameList list;
    for (const QString& item : items) {
        // Items without '=' or starting with '=' are dropped, and everything after the first '='
        // is kept as the value.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            list.insert(item.left(eq), item.mid(eq + 1));
    }
    return list;
}

void r593SampleRows(ReadoutTables& tables, bool layoutB, const std::string& samples, std::uint16_t mask,
                    bool storageMode4, const QDateTime& start, int intervalSeconds, int menuNumber) {
    // All five tables are emptied first, so a header without samples leaves no rows from the
    // previous header.
    for (int i = 0; i < 5; ++i)
        tables.Messdaten(i).emptyTable();
    // An odd trailing byte is ignored.
    const std::size_t n = samples.size() / 2;
    if (n < 1)
        return;
    std::vector<int> channels;
    // Storage mode 4 puts each set bit c's partner c + 8 right after it: mask 0x05 gives the order
    // 0, 8, 2, 10.
    for (int c = 0; c < (layoutB ? 16 : 8); ++c) {
        if (!(mask & (1u << c)))
            continue;
        channels.push_back(c);
        if (storageMode4)
            channels.push_back(c + 8);
    }
    if (channels.empty())
        throw ER593Header("Kanalliste ist leer");
    // In layout B with storage mode 4, a mask bit of 8 or more gives a partner of 16 or more,
    // which is rejected here.
    for (int c : channels)
        if (c >= 16)
            throw ER593Header("Kanalliste reicht über AD15 hinaus");
    SampleBuilder b(tables);
    const auto value = [&](std::size_t i) {
        return static_cast<std::int16_t>(byteAt(samples, 2 * i) | byteAt(samples, 2 * i + 1) << 8);
    };
    const std::size_t k = channels.size();
    const qint64 stepMs = qint64(intervalSeconds) * 1000;
    const qint64 startMs = start.toMSecsSinceEpoch();
    qint64 skipped = 0;
    // ceil(n / k): 10 samples over 4 channels give 3 rows, the last one holding 2 values.
    const std::size_t rows = (n - 1) / k + 1;
    for (std::size_t r = 0; r < rows; ++r) {
        MemTable& t = *b.target;
        t.append();
        // skipped grows by one interval for each deleted control row, so the next kept row takes
        // over the deleted row's time slot.
        t.setValue(b.timeField,
                   QDateTime::fromMSecsSinceEpoch(startMs + stepMs * qint64(r) - skipped, Qt::UTC));
        // A last row the samples do not fill keeps its missing channels empty.
        for (std::size_t j = 0; j < k && r * k + j < n; ++j)
            t.setValue(b.adField[channels[j]], static_cast<double>(value(r * k + j)));
        t.post();
        // In layout A only menu 5 has control rows: an AD3 value of −32500 deletes the row, and no
        // markers or series ends exist.
        if (!layoutB) {
            const QVariant ad3 = t.value(b.adField[3]);
            if (menuNumber == 5 && ad3.isValid() && std::lround(ad3.toDouble()) == -32500) {
                t.deleteRow();
                skipped += stepMs;
            }
            continue;
        }
        // In layout B the first channel that rounds to −32500 or below makes the whole row a
        // control row, which is deleted and gives back its time slot.
        for (int c = 0; c < 16; ++c) {
            const QVariant v = t.value(b.adField[c]);
            if (!v.isValid())
                continue;
            const double f = v.toDouble();
            const long rounded = std::lround(f);
            if (rounded > -32500)
                continue;
            t.deleteRow();
            skipped += stepMs;
            if (rounded <= -32701 && rounded >= -32704) {
                // −32701..−32704 end the current series: −32702 sends the rows after it to
                // Messdaten(2).
                b.target = &tables.Messdaten(static_cast<int>(-32700 - rounded));
            } else if (f > -32716 && f < -32699 && t.recordCount() > 0) {
                // The marker belongs to the row before; a marker before any row has nothing to mark.
                t.last();
                t.edit();
                t.setValue(b.markerField[std::lround(std::fabs(f + 32700))], f);
                t.post();
            }
            // The deleted row held the control value; the row now current was checked when it was added.
            break;
        }
    }
}

std::string r593Qv4EndScan(MemorySource& memory, std::uint32_t start, std::uint32_t limit,
                           const std::function<void()>& pump) {
    // The end of the recorded data is four 0xFF bytes on a sample boundary.
    static const std::string mark(4, '\xFF');
    std::string data;
    std::uint32_t at = start;
    std::size_t searchFrom = 0; // the mark may begin in the last three bytes of the block before
    while (at < limit) {
        // The scan reads block by block until the limit or the first block the memory does not
        // hold, and pump runs after each block.
        const std::size_t count = std::min<std::size_t>(r593::kScanBlock, limit - at);
        if (!memory.holdsRam(at, count))
            break;
        data += memory.ram(at, count);
        at += static_cast<std::uint32_t>(count);
        if (pump)
            pump();
        for (std::size_t p = data.find(mark, searchFrom); p != std::string::npos;
             p = data.find(mark, p + 1)) {
            // Only a mark on a sample boundary ends the data; an odd one is the high byte of a sample.
            if (p % 2 == 0) {
                data.resize(p);
                return data;
            }
        }
        // The next search starts three bytes before the end, so a mark split across two blocks is
        // still found.
        searchFrom = data.size() >= 3 ? data.size() - 3 : 0;
    }
    // No mark up to the end of the readable area: the data ends on the last whole sample.
    data.resize(data.size() & ~std::size_t(1));
    return data;
}

// Works on the current Messungen row and reloads its MeasuredData0 into Messdaten(0). Every sample
// row gets MARKER15 = Result15 and MARKER14 = Result15 ± Result16: with Result15 10 and Result16
// 2, Result8 of 5 gives 12 and Result8 of 4 gives 8. The edited table is then written back into
// the blob.
void r593Menu17Lines(ReadoutTables& tables) {
    MemTable& messungen = tables.Messungen;
    MemTable& samples = tables.Messdaten(0);
    blobToTable(messungen.value(u"MeasuredData0").toByteArray(), samples);
    const double r8 = messungen.value(u"Result8").toDouble();
    const double r15 = messungen.value(u"Result15").toDouble();
    const double r16 = messungen.value(u"Result16").toDouble();
    const int m14 = samples.fieldIndex(u"MARKER14");
    const int m15 = samples.fieldIndex(u"MARKER15");
    for (samples.first(); !samples.eof(); samples.next()) {
        samples.edit();
        samples.setValue(m15, r15);
        samples.setValue(m14, r8 >= 4.5 ? r15 + r16 : r15 - r16);
        samples.post();
    }
    messungen.edit();
    storeBlob(messungen, 0, samples);
    messungen.post();
}

int r593KlvResult9(int rounded, const std::string& swVersion) {
    const std::string code = text(swVersion, 4, 4);
    // Only software versions with "3506" or "3606" in characters 4..7 shift the codes 108..111
    // down by two, so 110 becomes 108.
    if ((code == "3506" || code == "3606") && rounded >= 108 && rounded <= 111)
        return rounded - 2;
    return rounded;
}

std::optional<QString> r593KlvResult9Name(int rounded) {
    // Codes with no entry here, 110 and 111 among them, keep the name from the result-name list.
    switch (rounded) {
    case 106:
        return QStringLiteral("Sterktebeproeving");
    case 107:
        return QStringLiteral("Dichtheidsbeproeving <= 13.1 L");
    case 108:
        return QStringLiteral("Dichtheidsbepr. Gas");
    case 109:
        return QStringLiteral("Dichtheidsbepr. Lucht");
    case 112:
        return QStringLiteral("Dichtheidsbeproeving > 13.1 <= 26.3 L");
    case 113:
        return QStringLiteral("Dichtheidsbeproeving > 26.3 <= 39.4 L");
    case 114:
        return QStringLiteral("Dichtheidsbeproeving > 39.4 <= 78.8 L");
    case 115:
        return QStringLiteral("Dichtheidsbeproeving > 78.8 <= 118.3 L");
    case 116:
        return QStringLiteral("Dichtheidsbeproeving > 118.3 <= 157.7 L");
    case 117:
        return QStringLiteral("Dichtheidsbeproeving > 157.7 <= 197.1 L");
    case 118:
        return QStringLiteral("Dichtheidsbeproeving > 197.1 <= 236.5 L");
    default:
        return std::nullopt;
    }
}

void r593DecodeHeader(MemorySource& memory, const R593Context& cx, const std::string& h,
                      ReadoutTables& tables) {
    // The walk pads every header to full size, so this only trips on direct calls.
    if (h.size() < r593::kHeaderSize)
        throw ER593Header("Kopfdatensatz ist kürzer als 128 Bytes");
    const bool layoutB = r593LayoutB(cx.kind);
    const bool qv4 = cx.kind == R593Kind::QV4;
    MemTable& messungen = tables.Messungen;

    // The first factor set is read from byte 0. In layout B, QV4 storage mode 4 copies factors
    // 0..7 onto 8..15 so that each channel pair shares one scaling; otherwise a second set is
    // read.
    Faktoren16 factors{};
    LeseFaktoren(factors, h, 0);
    if (layoutB) {
        if (qv4 && byteAt(h, 115) == 4)
            for (std::size_t k = 0; k < 8; ++k)
                factors[8 + k] = factors[k];
        else
            LeseFaktoren72(factors, h);
    }

    // Armed before the row is opened, so every throw below cancels it.
    PendingRow pending{messungen};
    SpeichereKopfdaten(r593Geraeteart(cx.kind), messungen, h, layoutB ? -1 : 0, cx.serNr, cx.swVersion);

    const int menu = byteAt(h, layoutB ? 103 : 73);
    const std::uint8_t storageMode = byteAt(h, layoutB ? 115 : 110);
    std::uint16_t mask;
    if (layoutB)
        mask = static_cast<std::uint16_t>(byteAt(h, 37) | byteAt(h, 38) << 8);
    else
        mask = static_cast<std::uint16_t>(byteAt(h, 38) * (storageMode == 4 ? 257 : 1));
    if (!layoutB)
        messungen.setValue(u"MessInfo", cx.source == R593Source::UsbFile
                                            ? QStringLiteral("FILE_REV=") + cx.fileRevision
                                            : QString());
    const int interval = byteAt(h, layoutB ? 36 : 37);
    messungen.setValue(u"DataStorageInterval", interval);
    messungen.setValue(u"AD_channel", mask);
    messungen.setValue(u"MenuNumber", menu);
    messungen.setValue(u"MenuName",
                       menu >= 1 && menu <= cx.menuNames.size() ? cx.menuNames.at(menu - 1) : QString());

    // Sample addresses; an instrument file stores them as offsets into its RAM image.
    std::uint32_t start = be32(h, layoutB ? 104 : 74);
    std::uint32_t stop = be32(h, layoutB ? 108 : 78);
    int resultCount = byteAt(h, layoutB ? 112 : 98);
    std::string samples;
    bool haveSamples = false;
    // A stop address of all ones means the QV4 is still recording.
    if (qv4 && stop == 0xFFFFFFFFu) {
        // Still recording: the data ends at the end mark; there are no results and no stop time yet.
        samples = r593Qv4EndScan(memory, start, cx.scanLimit, cx.pump);
        // The stop address is derived from the scanned length, and a result count of 0 leaves only
        // the tail to read at stop + 2.
        stop = start + static_cast<std::uint32_t>(samples.size());
        resultCount = 0;
        haveSamples = stop > start;
    } else if (qv4) {
        messungen.setValue(u"StopTimeMeas", TextToZeit(text(h, 18, 8)));
        messungen.setValue(u"StopDateMeas", TextToDatum(text(h, 27, 8)));
    }
    // Reads use the flat addresses, but for an instrument file the stored fields have the RAM base
    // subtracted.
    const std::int64_t shift = cx.source == R593Source::InstrumentFile ? kInstrumentRamBase : 0;
    messungen.setValue(u"StartAdrMessdaten", qint64(start) - shift);
    messungen.setValue(u"StopAdrMessdaten", qint64(stop) - shift);
    // Too many results throws after the fields above are set, and PendingRow then discards the
    // row.
    if (resultCount > r593::kMaxResults)
        throw ER593Header("mehr als 80 Ergebnisfelder");
    messungen.setValue(u"AnzErgebnisfelder", resultCount);
    if (!layoutB)
        messungen.setValue(u"DurationMeas", QString::fromLatin1(text(h, 99, 8).c_str()));
    messungen.setValue(u"StorageMode", storageMode);

    if (qv4)
        messungen.setValue(u"Barcode1", QString::number(byteAt(h, 116)));
    // "%.2d" zero-pads each byte: 5, 3 and 24 give "05.03.24". An invalid QV4 date throws and
    // drops the header, while Vortan dates are read only when byte 117 is not 0xFF, and a failed
    // one leaves the field empty.
    if (qv4 || (cx.kind == R593Kind::Vortan && byteAt(h, 117) != 0xFF)) {
        const std::string serviceText =
            QString::asprintf("%.2d.%.2d.%.2d", byteAt(h, 117), byteAt(h, 118), byteAt(h, 119)).toStdString();
        if (qv4) {
            messungen.setValue(u"ServiceDate", TextToDatum(serviceText));
        } else {
            try {
                messungen.setValue(u"ServiceDate", TextToDatum(serviceText));
            } catch (const EConvertError&) {
                // an invalid Vortan service date leaves the field empty
            }
        }
    }

    // Layout A also accepts stop == start, which reads no bytes and stores an empty table.
    const bool readSamples = layoutB ? stop > start : stop >= start;
    if (readSamples) {
        if (!haveSamples)
            samples = memory.ram(start, stop - start);
        if (cx.source == R593Source::Device && cx.afterSamples)
            cx.afterSamples();
        const QDateTime startAt(messungen.value(u"StartDateMeas").toDate(),
                                messungen.value(u"StartTimeMeas").toTime(), Qt::UTC);
        r593SampleRows(tables, layoutB, samples, mask, storageMode == 4, startAt, interval, menu);
        // Layout B scales all five tables with 16 factors, layout A only Messdaten(0) with 8.
        if (layoutB) {
            for (int i = 0; i < 5; ++i)
                SkaliereADKanaele(tables.Messdaten(i), factors);
        } else {
            SkaliereADKanaele8(factors, tables.Messdaten(0), messungen);
        }
        storeBlob(messungen, 0, tables.Messdaten(0));
        // A series table is stored only if it holds more than one row.
        if (layoutB)
            for (int i = 1; i < 5; ++i)
                if (tables.Messdaten(i).recordCount() > 1)
                    storeBlob(messungen, i, tables.Messdaten(i));
    }

    // Results: big-endian singles from stop + 2 on, then the tail (layout A: two 20-character texts).
    if (cx.source == R593Source::Device && cx.beforeResults)
        cx.beforeResults();
    // Four bytes per result plus a 42-byte (B) or 44-byte (A) tail: 10 results in layout A read 84
    // bytes.
    const std::size_t blockSize = 4 * std::size_t(resultCount) + (layoutB ? 42 : 44);
    const std::string block = memory.ram(stop + 2, blockSize);
    for (int p = 0; p < resultCount; ++p) {
        // Vortan and Pelkin keys depend on the menu, while the other kinds share one list; p is
        // zero-based in both. Without a name list every name is empty.
        const QString key = (cx.kind == R593Kind::Vortan || cx.kind == R593Kind::Pelkin)
                                ? QStringLiteral("MP%1_Ergebnisfeld%2").arg(menu).arg(p)
                                : QStringLiteral("MP_Ergebnisfeld%1").arg(p);
        const QString nameField = QStringLiteral("ResultName%1").arg(p + 1);
        const QString valueField = QStringLiteral("Result%1").arg(p + 1);
        messungen.setValue(nameField, cx.names ? cx.names->value(key) : QString());
        const float v = floatOf(be32(block, 4 * std::size_t(p)));
        // NaN and infinite values become −10000.
        double value = std::isfinite(v) ? static_cast<double>(v) : -10000.0;
        if (cx.kind == R593Kind::KLV && p == 8) {
            const int rounded = r593KlvResult9(static_cast<int>(std::lround(value)), cx.swVersion);
            // The value is replaced only when the version shift changed it, so 109.0 under 3506
            // becomes 107, while 50.3 keeps its fraction.
            if (rounded != std::lround(value))
                value = rounded;
            if (const auto name = r593KlvResult9Name(rounded))
                messungen.setValue(nameField, *name);
        }
        try {
            messungen.setValue(valueField, value);
        } catch (const MemTableError&) {
            // A value the field refuses falls back to −10000.
            messungen.setValue(valueField, -10000.0);
        }
    }

    if (!layoutB) {
        bool isNumber = false;
        // Characters 4..5 of the software version give the version number, or 0 when they are not
        // a number.
        const int v = QString::fromLatin1(text(cx.swVersion, 4, 2).c_str()).toInt(&isNumber);
        const int version = isNumber ? v : 0;
        const std::string tail = text(block, 4 * std::size_t(resultCount), 44);
        const QString text1 = trimmedRight(text(tail, 2, 20));
        const QString text2 = trimmedRight(text(tail, 24, 20));
        // From version 32 both texts are barcodes. Before it there is one barcode: USB files take
        // the second text, other sources take the first up to version 10 and the second after, and
        // Barcode2 is left empty.
        if (version >= 32) {
            messungen.setValue(u"Barcode1", text1);
            messungen.setValue(u"Barcode2", text2);
        } else {
            if (cx.source == R593Source::UsbFile)
                messungen.setValue(u"Barcode1", text2);
            else
                messungen.setValue(u"Barcode1", version <= 10 ? text1 : text2);
            messungen.setValue(u"Barcode2", QString());
        }
    }

    messungen.post();
    // Released only after post succeeds; a throwing post still cancels the row.
    pending.released = true;
}

void r593Walk(MemorySource& memory, const R593Context& cx, std::uint32_t top, ReadoutTables& tables,
              const std::function<void(int, const std::exception&)>& failed,
              const std::function<void()>& afterRow) {
    // Each n reaches one header lower, that is, one measurement older.
    for (int n = 1;; ++n) {
        const auto at = r593HeaderAddress(cx.kind, top, n);
        // The bottom of the memory ends the walk as surely as the free slot does.
        if (!at || !memory.holdsRam(*at, kHeaderBytesUsed))
            return;
        // The newest layout-B header reaches one byte past the top, which an instrument file's image does
        // not hold; the bytes after 119 are not used.
        std::string header =
            memory.ram(*at, memory.holdsRam(*at, r593::kHeaderSize) ? r593::kHeaderSize : kHeaderBytesUsed);
        // Padding to full size lets the decoder's size check pass for the 120-byte reads.
        header.resize(r593::kHeaderSize, '\0');
        if (r593EndOfWalk(cx.kind, header))
            return;
        try {
            r593DecodeHeader(memory, cx, header, tables);
        } catch (const std::exception& e) {
            if (failed)
                failed(n, e);
            // A bad header is reported with its position and skipped, and the walk goes on to the
            // older ones.
            continue;
        }
        if (cx.kind == R593Kind::Vortan || cx.kind == R593Kind::Pelkin) {
            // last() makes the newly posted row current, which r593Menu17Lines needs.
            tables.Messungen.last();
            if (tables.Messungen.value(u"MenuNumber").toInt() == 17)
                r593Menu17Lines(tables);
        }
        // Runs once after each header that decoded.
        if (afterRow)
            afterRow();
    }
}
