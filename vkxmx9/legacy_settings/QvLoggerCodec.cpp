/*
 * Encodes and decodes the data of the newer QV loggers. It decodes the fixed-size measurement
 * header with its big-endian fields and checks memory bounds and the recorded length. It scans
 * data blocks for their end mark and computes AD0 statistics. Programmed measurements are checked,
 * laid out as writes into header slots counted down from the top of memory, turned into bytes and
 * estimated for memory and battery use; weekly patterns expand into entries. The QV4 part encodes
 * names, short names and entries and decodes menu settings. Only EndScan keeps state between
 * calls.
 */
#include "QvLoggerCodec.h"

#include "MemTable.h"
#include "MemTableModel.h"
#include "RecordCopy.h"
#include "TollexMenu2.h"
#include "uebertragungsfehler.h"
#include "vkx_tools.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvlogger {

namespace {

unsigned byteAt(const std::string& s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Big-endian: the bytes 00 00 01 02 give 258.
std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = v << 8 | byteAt(s, at + k);
    return v;
}

// The 32 bits are reinterpreted as an IEEE single via memcpy, not converted as an integer.
float beSingle(const std::string& s, std::size_t at) {
    const std::uint32_t bits = be32(s, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The text after a length byte: at most 8 characters, as long as the length byte says.
std::string lengthText(const std::string& s, std::size_t at) {
    // The cap of 8 keeps each 9-byte field (length byte plus 8 characters) from reading into the
    // next one; substr also stops at the end of the string.
    const std::size_t n = std::min<std::size_t>(byteAt(s, at), 8);
    return s.substr(at + 1, n);
}

std::string latin1(const QByteArray& b) {
    return b.toStdString();
}

} // namespace

Qv3Header decodeQv3Header(const std::string& raw) {
    // The size is checked before any field is read; anything but exactly kHeaderSize bytes throws
    // EConvertError.
    if (raw.size() != kHeaderSize)
        throw EConvertError("Messheader mit " + std::to_string(raw.size()) + " statt 100 Bytes");
    Qv3Header h;
    // The texts sit at 0, 9, 18 and 27; byte 36 is the interval, 37 the mask, 38..69 eight floats,
    // 70 the compressed flag, 72 the menu, and 73 and 77 the big-endian start and end.
    h.startTime = lengthText(raw, 0);
    h.startDate = lengthText(raw, 9);
    h.stopTime = lengthText(raw, 18);
    h.stopDate = lengthText(raw, 27);
    h.interval = static_cast<std::uint8_t>(byteAt(raw, 36));
    h.mask = static_cast<std::uint8_t>(byteAt(raw, 37));
    for (std::size_t k = 0; k < 8; ++k)
        h.factors[k] = beSingle(raw, 38 + 4 * k);
    h.compressed = byteAt(raw, 70) != 0;
    h.menu = static_cast<std::uint8_t>(byteAt(raw, 72));
    h.start = be32(raw, 73);
    const std::uint32_t end = be32(raw, 77);
    // An end of all ones leaves end empty, which recordedLength counts as nothing recorded.
    if (end != 0xFFFFFFFFu)
        h.end = end;
    return h;
}

std::uint32_t maxHeaders(std::uint32_t top) {
    if (top <= kMemoryStart)
        return 0;
    // Counts whole header slots between kMemoryStart and top, capped at 0xFFFF; a top at or below
    // kMemoryStart gives 0.
    return std::min<std::uint32_t>((top - kMemoryStart) / kHeaderSize, 0xFFFF);
}

std::uint32_t recordedLength(const Qv3Header& header, std::uint32_t top) {
    if (!header.end)
        return 0;
    // Checked before the subtraction, so an end before the start throws instead of wrapping to a
    // huge unsigned length.
    if (*header.end < header.start)
        throw EQvHeader("Endadresse vor der Startadresse");
    if (header.start < kMemoryStart || *header.end > top)
        throw EQvHeader("Messdaten außerhalb des Speichers");
    return *header.end - header.start;
}

// Bytes are taken in pairs across calls. pending_ keeps the odd byte left at the end of a block,
// so a pair split over two blocks is still found. The pair FF FF returns true without being added
// to data_, and the bytes after it in that block are not consumed.
bool EndScan::feed(const std::string& block) {
    for (char c : block) {
        if (!pending_) {
            pending_ = c;
            continue;
        }
        const char first = *pending_;
        pending_.reset();
        if (first == '\xFF' && c == '\xFF')
            return true;
        data_ += first;
        data_ += c;
    }
    return false;
}

std::optional<Statistics> statisticsAd0(const MemTable& messdaten0) {
    const int n = messdaten0.recordCount();
    if (n == 0)
        return std::nullopt;
    const int field = messdaten0.fieldIndex(u"AD0");
    Statistics s;
    double sum = 0;
    for (int row = 0; row < n; ++row) {
        // A null AD0 counts as 0 in the minimum, the maximum and the mean; the first row seeds the
        // minimum and maximum.
        const double x = messdaten0.isNullAt(row, field) ? 0.0 : messdaten0.floatAt(row, field);
        if (row == 0 || x < s.minimum)
            s.minimum = x;
        if (row == 0 || x > s.maximum)
            s.maximum = x;
        sum += x;
    }
    s.mean = sum / n;
    return s;
}

// ---------------------------------------------------------------------------------------------------------

EntryProblem checkEntry(const ProgrammedMeasurement& m) {
    // The checks run in order and only the first problem is reported.
    if (m.interval < kMinInterval || m.interval > kMaxInterval)
        return EntryProblem::Interval;
    if (m.resolution < kMinResolution || m.resolution > kMaxResolution)
        return EntryProblem::Resolution;
    if (!m.start.isValid() || !m.stop.isValid() || m.stop <= m.start)
        return EntryProblem::StopNotAfterStart;
    return EntryProblem::None;
}

void sortByStart(std::vector<ProgrammedMeasurement>& list) {
    // A stable sort keeps entries with equal starts in the order they were entered.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
}

std::vector<SlotWrite> slotWrites(std::uint32_t top, const std::vector<ProgrammedMeasurement>& list) {
    std::vector<SlotWrite> writes;
    std::uint32_t a = 0;
    for (const ProgrammedMeasurement& m : list) {
        ++a;
        // Entry a (counting from 1) takes the slot top − kHeaderSize × a, so the first entry gets
        // the highest slot and later ones go downward.
        const std::uint32_t slot = top - kHeaderSize * a;
        writes.push_back({SlotWrite::Text, slot + 0, latin1(SystemTimeToStr8(m.start.time()))});
        writes.push_back({SlotWrite::Text, slot + 9, latin1(SystemDateToStr8(m.start.date()))});
        writes.push_back({SlotWrite::Text, slot + 18, latin1(SystemTimeToStr8(m.stop.time()))});
        writes.push_back({SlotWrite::Text, slot + 27, latin1(SystemDateToStr8(m.stop.date()))});
        // The offsets follow the header layout that decodeQv3Header reads; byte 70, which it reads
        // as compressed, is set to 1, and the resolution goes as a word at 81.
        writes.push_back({SlotWrite::Byte, slot + 36, {}, m.interval & 0xFF});
        writes.push_back({SlotWrite::Word, slot + 81, {}, m.resolution});
        writes.push_back({SlotWrite::Byte, slot + 70, {}, 1});
    }
    return writes;
}

std::vector<std::pair<std::uint32_t, std::string>> slotBytes(const std::vector<SlotWrite>& writes) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const SlotWrite& w : writes) {
        switch (w.kind) {
        case SlotWrite::Text:
            // A text goes as a length byte followed by its characters, which is the form
            // lengthText reads back.
            out.emplace_back(w.address, std::string(1, static_cast<char>(w.text.size())) + w.text);
            break;
        case SlotWrite::Byte:
            out.emplace_back(w.address, std::string(1, static_cast<char>(w.value)));
            break;
        case SlotWrite::Word:
            // Words go little-endian, 0x1234 as 34 12, unlike the big-endian header fields decoded
            // above.
            out.emplace_back(w.address, std::string{static_cast<char>(w.value & 0xFF),
                                                    static_cast<char>(w.value >> 8 & 0xFF)});
            break;
        }
    }
    return out;
}

Estimate estimate(const std::vector<ProgrammedMeasurement>& list) {
    Estimate e;
    double active = 0, idle = 0;
    for (const ProgrammedMeasurement& m : list) {
        // One hour at interval 10 gives 3600 seconds and 360 samples.
        const std::int64_t seconds = std::llround(static_cast<double>(m.start.msecsTo(m.stop)) / 1000.0);
        // Entries are checked on entry; an interval below 1 counts no samples rather than dividing by zero.
        const std::int64_t samples = m.interval > 0 ? std::max<std::int64_t>(seconds, 0) / m.interval : 0;
        e.samples += samples;
        active += samples * 0.5 / 3600 * 25;
        // For those 360 samples, active adds 360 × 0.5 / 3600 × 25 = 1.25 and idle adds 9.5 × 360
        // / 3600 × 1.2 = 1.14.
        idle += (m.interval - 0.5) * samples / 3600 * 1.2;
    }
    // Two bytes per sample plus one header per entry: 360 samples in one entry give 720 +
    // kHeaderSize.
    e.bytes = e.samples * 2 + static_cast<std::int64_t>(kHeaderSize) * static_cast<std::int64_t>(list.size());
    e.charge = active + idle;
    return e;
}

QString remainingMemoryText(const Estimate& e, std::int64_t available) {
    // Without known available memory the text stays empty instead of dividing by zero.
    if (available <= 0)
        return {};
    return formatDisplayNumber(100.0 - 100.0 / static_cast<double>(available) * static_cast<double>(e.bytes),
                               QStringLiteral("0.00"))
        .toString();
}

QString remainingBatteryText(const Estimate& e) {
    return formatDisplayNumber(100.0 - e.charge / 38.0, QStringLiteral("0")).toString();
}

int dayNumber(const QDate& date) {
    // Sunday gives 1, Monday 2 and so on up to Saturday 7, so index 0 of p.days is never used.
    return date.dayOfWeek() % 7 + 1; // Qt: Monday = 1 .. Sunday = 7
}

std::vector<ProgrammedMeasurement> weeklyEntries(const WeeklyPattern& p) {
    std::vector<ProgrammedMeasurement> out;
    // An invalid or reversed day range gives no entries.
    if (!p.firstDay.isValid() || !p.lastDay.isValid() || p.lastDay < p.firstDay)
        return out;
    const qint64 duration = qint64(p.durationMinutes) * 60000;
    const qint64 gap = qint64(p.gapMinutes) * 60000;
    for (QDate d = p.firstDay; d <= p.lastDay; d = d.addDays(1)) {
        if (!p.days[static_cast<std::size_t>(dayNumber(d))])
            continue;
        QDateTime start(d, p.firstStart, Qt::UTC);
        QDateTime stop = start.addMSecs(duration);
        // Each further entry starts one gap after the previous stop: 08:00, 30 minutes long, with
        // a 60-minute gap and perDay 2, gives 08:00–08:30 and 09:30–10:00. Entries may run past
        // midnight, since addMSecs carries the date.
        for (int i = 0; i < p.perDay; ++i) {
            out.push_back({start, stop, p.interval, p.resolution});
            start = stop.addMSecs(gap);
            stop = start.addMSecs(duration);
        }
    }
    return out;
}

QDate parseShortDate(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yy"));
    return d.isValid() ? d.addYears(100) : d; // Qt reads two-digit years as 19yy
}

// ---------------------------------------------------------------------------------------------------------

std::string qv4NameBytes(const QString& name) {
    // The same name format as the generation-2 Tollex menus.
    return tollex2::encodeName(name);
}

std::string qv4ShortBytes(const QString& shortName) {
    std::string text = StringToOem(shortName);
    // resize both pads with blanks and cuts, so the result is always exactly kQv4ShortBytes OEM
    // bytes.
    text.resize(kQv4ShortBytes, ' ');
    return text;
}

QString qv4DecodeText(const std::string& raw) {
    return tollex2::decodeName(raw);
}

void qv4DecodeSettings(const std::string& raw, Qv4Menu& menu) {
    // At least 25 bytes are needed because formFactor is read from bytes 23 and 24.
    if (raw.size() < 25)
        throw EConvertError("Menüeinstellungen zu kurz");
    const auto le16 = [&](std::size_t at) {
        // Signed 16-bit little-endian: FF FF gives −1.
        return static_cast<int>(static_cast<std::int16_t>(byteAt(raw, at) | byteAt(raw, at + 1) << 8));
    };
    menu.presetMinutes = le16(0);
    menu.storageMode = static_cast<int>(byteAt(raw, 2));
    menu.storageInterval = static_cast<int>(byteAt(raw, 3));
    menu.permission = static_cast<int>(byteAt(raw, kQv4PermissionOffset));
    menu.formFactor = le16(23);
}

std::optional<int> qv4DurationMinutes(const Qv4Programmed& m) {
    if (!m.start.isValid() || !m.stop.isValid())
        return std::nullopt;
    // Whole minutes, truncated; the duration must be 1 .. 65535 so it fits the two bytes of
    // qv4EntryBytes.
    const qint64 minutes = m.start.secsTo(m.stop) / 60;
    if (minutes <= 0 || minutes > 0xFFFF)
        return std::nullopt;
    return static_cast<int>(minutes);
}

std::string qv4EntryBytes(const Qv4Programmed& m) {
    const auto minutes = qv4DurationMinutes(m);
    if (!minutes)
        throw EConvertError("Dauer der Messung außerhalb 1..65535 Minuten");
    // Entry layout: start time text, NUL, start date text, NUL, menu byte, duration low and high
    // byte, storage mode and interval byte.
    std::string e = latin1(SystemTimeToStr8(m.start.time()));
    e += '\0';
    e += latin1(SystemDateToStr8(m.start.date()));
    e += '\0';
    e += static_cast<char>(m.menu & 0xFF);
    e += static_cast<char>(*minutes & 0xFF);
    e += static_cast<char>(*minutes >> 8 & 0xFF);
    e += static_cast<char>(m.storageMode & 0xFF);
    e += static_cast<char>(m.interval & 0xFF);
    return e;
}

} // namespace qvlogger
