/*
 * Reads and writes the programmed-measurement list of both Tollex generations over the IR port and
 * keeps it in order. read builds a fresh list of menu names and used entries for type answer 1 or
 * 2 and replaces the caller's list only at the end. write sends the first count() entries back to
 * the generation recorded in Geraetetyp, labelling each write with the entry it belongs to, and
 * then writes the count byte. sortByStart, remove, menuName and listLine work only on the list in
 * memory; listLine combines storedDate for the full year with menuName's per-generation numbering.
 */
#include "TollexProgrammed.h"

#include "TollexMenu2.h"
#include "irport.h"
#include "vkx_tools.h"

#include <DisplayText.h>

#include <algorithm>

namespace tollexprog {

namespace {

// Reads the two decimal digits at `at`. If the string is too short or either character is not a
// digit, it clears ok and returns 0, so a caller can chain several reads and test ok once. For
// example, "12:05:30" at 3 gives 5.
int twoDigits(const std::string& s, std::size_t at, bool& ok) {
    if (s.size() < at + 2 || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1]))) {
        ok = false;
        return 0;
    }
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Generation-1 entry i starts at 3102 + 25·i, so entry 2 starts at 3152; the menu byte lies at
// +18.
std::uint16_t gen1Time(int i) {
    return static_cast<std::uint16_t>(3102 + 25 * i);
}
// Generation-2 entries take 20 bytes from 27649, with time at +0, date at +9 and menu at +18;
// entry 1 starts at 27669.
std::uint16_t gen2Entry(int i) {
    return static_cast<std::uint16_t>(27649 + 20 * i);
}
// The three bases are the name blocks of languages 1..3, the same ones tollex2::entryAddress uses.
std::uint16_t gen2NameBlock(std::uint8_t language) {
    // Any other language byte: the first language's names.
    return language == 2 ? 32768 : language == 3 ? 49152 : 4096;
}

} // namespace

QDateTime TProgrMessungEintrag::start() const {
    // ok starts false unless both texts are exactly 8 characters, and twoDigits only ever clears
    // it. The separator characters at 2 and 5 are skipped, not checked.
    bool ok = time.size() == 8 && date.size() == 8;
    const int d = twoDigits(date, 0, ok), mo = twoDigits(date, 3, ok), y = twoDigits(date, 6, ok);
    const int h = twoDigits(time, 0, ok), mi = twoDigits(time, 3, ok), s = twoDigits(time, 6, ok);
    if (!ok)
        return {};
    // QDate and QTime reject numbers that twoDigits accepts, such as month 13 or "31.02.24", so
    // these yield an invalid start.
    const QDate day(2000 + y, mo, d);
    const QTime at(h, mi, s);
    if (!day.isValid() || !at.isValid())
        return {};
    // Built as UTC, so two starts compare by their digits without any local-time conversion.
    return QDateTime(day, at, Qt::UTC);
}

int ProgrammedMeasurements::count() const {
    // Counts every used flag in the array, not only a leading run of them.
    return int(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.used; }));
}

void read(TIrPort& port, std::uint8_t typeAnswer, ProgrammedMeasurements& list,
          const SettingsProgress& progress) {
    // Filled locally and assigned at the end, so a port read that throws leaves the caller's list
    // unchanged.
    ProgrammedMeasurements out;
    out.Geraetetyp = typeAnswer;
    int step = 0;
    if (typeAnswer == 1) {
        const int total = 30;
        for (int k = 0; k < kEntries; ++k) {
            // Generation-1 names lie 150 bytes apart from 5002; names[k] belongs to menu k+1,
            // which menuName relies on.
            out.names.push_back(OemToString(port.LeseStringAusEPROM(0, std::uint16_t(5002 + 150 * k), 0)));
            if (progress)
                progress(++step, total);
        }
        // The count byte is clamped to 15 so the fixed entries array cannot be overrun.
        const int count = std::min<int>(port.LeseByteAusEPROM(0, 3100), kEntries);
        for (int i = 0; i < count; ++i) {
            TProgrMessungEintrag& e = out.entries[i];
            e.time = port.LeseStringAusEPROM(0, std::uint16_t(gen1Time(i) + 1), 8);
            e.date = port.LeseStringAusEPROM(0, std::uint16_t(gen1Time(i) + 10), 8);
            e.menu = port.LeseByteAusEPROM(0, std::uint16_t(gen1Time(i) + 18));
            e.used = true;
            if (progress)
                progress(++step, total);
        }
    } else if (typeAnswer == 2) {
        const int total = 65;
        // The language byte selects the name block; see gen2NameBlock.
        const std::uint16_t block = gen2NameBlock(port.LeseByteAusEPROM(255, 4042));
        // Slots 0..51 give 52 names, so names[n] is menu n. The 21 name bytes sit 2 bytes into
        // each 27-byte entry, as in tollex2::nameAddress.
        for (int s = 0; s <= 51; ++s) {
            out.names.push_back(tollex2::decodeName(
                TextBisNull(port.LeseStringAusEPROM(128, std::uint16_t(block + 27 * s + 2), 21))));
            if (progress)
                progress(++step, total);
        }
        // A count of 16 or more reads no entries, so every entry stays unused.
        const int count = port.LeseByteAusEPROM(128, 28159);
        if (count < 16)
            for (int i = 0; i < std::min(count, kEntries); ++i) {
                TProgrMessungEintrag& e = out.entries[i];
                e.time = port.LeseStringAusEPROM(128, gen2Entry(i), 8);
                e.date = port.LeseStringAusEPROM(128, std::uint16_t(gen2Entry(i) + 9), 8);
                e.menu = port.LeseByteAusEPROM(128, std::uint16_t(gen2Entry(i) + 18));
                e.used = true;
                if (progress)
                    progress(++step, total);
            }
    }
    list = out;
}

void write(TIrPort& port, const ProgrammedMeasurements& list, const SettingsProgress& progress) {
    DeviceWrites writes;
    const int n = list.count();
    // Writes entries 0..n-1; progress is reported against all 15 places.
    for (int i = 0; i < n; ++i) {
        const TProgrMessungEintrag& e = list.entries[i];
        const std::string where = "Messung " + std::to_string(i);
        if (list.Geraetetyp == 1) {
            writeEepromText(writes, port, 0, gen1Time(i), e.time, true, where);
            writeEepromText(writes, port, 0, std::uint16_t(gen1Time(i) + 9), e.date, true, where);
            writes.run(where,
                       [&] { return port.SchreibeByteInEPROM(0, std::uint16_t(gen1Time(i) + 18), e.menu); });
        } else {
            // Generation-2 texts get a trailing zero byte; generation-1 texts are sent as they
            // stand.
            writeEepromText(writes, port, 128, gen2Entry(i), e.time + '\0', false, where);
            writeEepromText(writes, port, 128, std::uint16_t(gen2Entry(i) + 9), e.date + '\0', false, where);
            writes.run(where, [&] {
                return port.SchreibeByteInEPROM(128, std::uint16_t(gen2Entry(i) + 18), e.menu);
            });
        }
        if (progress)
            progress(i + 1, kEntries);
    }
    // The count follows the entries. Generation 2 then sets the clock and only after that issues
    // the soft reset.
    if (list.Geraetetyp == 1) {
        writes.run("Anzahl", [&] { return port.SchreibeByteInEPROM(0, 3100, std::uint8_t(n)); });
        writes.run("Anzahl", [&] { return port.SchreibeByteInEPROM(0, 3101, 0); });
    } else {
        writes.run("Anzahl", [&] { return port.SchreibeByteInEPROM(128, 28159, std::uint8_t(n)); });
        writes.run("Anzahl", [&] { return port.SchreibeByteInEPROM(128, 27648, 1); });
        writes.command("Uhrzeit setzen", [&] { return port.Datum_Uhrzeit_Setzen(); });
        writes.command("Reset", [&] { return port.R593_SoftReset(); });
    }
}

bool sortByStart(ProgrammedMeasurements& list) {
    std::vector<TProgrMessungEintrag> used;
    // Every used entry is checked before the list is touched, so a refusal changes nothing.
    for (const auto& e : list.entries)
        if (e.used) {
            if (!e.start().isValid())
                return false;
            used.push_back(e);
        }
    std::stable_sort(used.begin(), used.end(),
                     [](const auto& a, const auto& b) { return a.start() < b.start(); });
    // Clears all 15 places, then copies the sorted entries to the front; the rest stay default and
    // unused.
    list.entries = {};
    std::copy(used.begin(), used.end(), list.entries.begin());
    return true;
}

void remove(ProgrammedMeasurements& list, int i) {
    if (i < 0 || i >= kEntries)
        return;
    // Example: removing 3 moves 4..14 to 3..13 and leaves 14 default.
    for (int k = i; k + 1 < kEntries; ++k)
        list.entries[k] = list.entries[k + 1];
    list.entries[kEntries - 1] = {};
}

QString menuName(const ProgrammedMeasurements& list, std::uint8_t menu) {
    // Generation 1 maps menu 1 to names[0], and menu 0 gives index -1 and so an empty name.
    // Generation 2 maps menu n to names[n].
    const int index = list.Geraetetyp == 1 ? menu - 1 : menu;
    return index >= 0 && index < int(list.names.size()) ? list.names[index] : QString();
}

QDate storedDate(const QString& date) {
    // The device keeps two-digit years; its clock counts from 2000.
    const QDate d = QDate::fromString(date, QStringLiteral("dd.MM.yy"));
    // Qt reads "yy" as 19yy, so "07.03.24" parses as 1924 and adding 100 years gives 2024.
    return d.isValid() ? d.addYears(100) : d;
}

QString listLine(const ProgrammedMeasurements& list, int i) {
    const TProgrMessungEintrag& e = list.entries[i];
    // The date with its whole year, in the form the program shows dates in; a date the device holds in
    // another form as it stands.
    const QString stored = QString::fromLatin1(e.date);
    const QDate date = storedDate(stored);
    // The index is zero-padded to two digits, so entry 3 starts "03 ".
    return QStringLiteral("%1 ").arg(i, 2, 10, QLatin1Char('0')) + (date.isValid() ? DisplayText::date(date) : stored) +
           QStringLiteral("  ") + QString::fromLatin1(e.time) + QStringLiteral("  ") + menuName(list, e.menu);
}

} // namespace tollexprog
