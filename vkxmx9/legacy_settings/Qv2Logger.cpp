/*
 * Drives the QV2 pressure logger through two-letter commands sent with SendeLESString, each with
 * optional parameter bytes, and holds the pure conversions behind them. readLogger, readState and
 * program each create a PortScope before anything else and then call identify. That way the port
 * is closed, and its time per character restored, on every exit, exceptions included. readLogger
 * walks the header slots with "LI", fetches samples with "LK", fills Messdaten(0) and adds one
 * Messungen row per header. The second half covers measuring times: their capacity check, the
 * "PM"/"PD" parameter bytes and the four-line text file.
 */
#include "Qv2Logger.h"

#include "MemTableStream.h"
#include "ReadoutTables.h"
#include "les_port.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cmath>

namespace qv2 {

namespace {

QString readText(const char* source) {
    return QCoreApplication::translate("TFrm_QV2_Messungen", source);
}
QString programText(const char* source) {
    return QCoreApplication::translate("Tfrm_QV2_programmieren", source);
}

// An index past the answer reads as 0, so short or empty answers produce zero bytes instead of an
// error.
std::uint8_t at(const std::string& bytes, std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

// Years are 2000 + yy; a date or time that is not real, such as month 0 or minute 60, gives
// nothing, which decodeHeader uses to end the list.
std::optional<QDateTime> dateTime(int yy, int month, int day, int hour, int minute) {
    const QDate d(2000 + yy, month, day);
    const QTime t(hour, minute);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    // UTC keeps the arithmetic free of daylight-saving jumps when offsets are added or durations
    // are taken.
    return QDateTime(d, t, Qt::UTC);
}

// Closes the port and restores its time per character when it goes out of scope.
class PortScope {
public:
    // The time per character is saved at construction, so program's raise to 10000 is undone on
    // every exit.
    explicit PortScope(TLESPort& port) : port_(port), zeit_(port.Zeit_pro_Zeichen) {}
    ~PortScope() {
        port_.Zeit_pro_Zeichen = zeit_;
        port_.set_Initialisieren(false);
    }
    PortScope(const PortScope&) = delete;
    PortScope& operator=(const PortScope&) = delete;

private:
    TLESPort& port_;
    int zeit_;
};

// Opens the port and asks "LY"; false when no QV2 answered ("kein QV" said).
bool identify(TLESPort& port, const qvlogger::LoggerDialogs& dialogs, const QString& noQv) {
    port.set_Initialisieren(true);
    // The port is opened here, after PortScope exists, so even a failed opening is closed again by
    // the scope.
    if (!port.Initialisieren() || !isQv2(port.SendeLESString("LY", {}))) {
        dialogs.say(noQv);
        return false;
    }
    return true;
}

qint64 msOf(const QDate& d, const QTime& t) {
    return QDateTime(d, t, Qt::UTC).toMSecsSinceEpoch();
}

const char* const kDateFormat = "dd.MM.yyyy";
const char* const kTimeFormat = "HH:mm:ss";

QDate parseDate(const QString& text) {
    // The fixed write format is tried first, then the shorter forms; the first one that parses
    // wins.
    for (const char* format : {kDateFormat, "dd.MM.yy", "d.M.yyyy", "d.M.yy"}) {
        QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid()) {
            if (d.year() < 2000)
                d = d.addYears(100); // two-digit years are 20yy on these loggers
            return d;
        }
    }
    return {};
}

QTime parseTime(const QString& text) {
    for (const char* format : {kTimeFormat, "HH:mm", "H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

} // namespace

bool isQv2(const std::string& identification) {
    return at(identification, 0) == 68 || at(identification, 1) == 76;
}

// Two layouts, chosen by s1. With s1 = 20 (below 49), a = 2 and b = 4, and s0 = 7 gives "0204007".
// With s1 = 53, a = 5 and b = 3 + 90 = 93, giving "0593" followed by s0.
QString serialNumber(std::uint8_t s0, std::uint8_t s1) {
    int a = 0, b = 0;
    if (s1 < 49) {
        a = s1 >> 3;
        b = s1 & 7;
    } else {
        a = s1 & 15;
        b = s1 / 16 + 90;
    }
    return QString::asprintf("%.2d%.2d%.3d", a, b, static_cast<int>(s0));
}

// The codes are the same as in kIntervals. 16 stands for 1.6 s; an unknown code gives 0.
int minWert(std::uint8_t code) {
    switch (code) {
    case 0:
        return 16;
    case 1:
        return 32;
    case 3:
        return 64;
    case 7:
        return 128;
    case 15:
        return 256;
    default:
        return 0;
    }
}

std::optional<Header> decodeHeader(const std::string& bytes) {
    if (bytes.size() < 15)
        return std::nullopt;
    const auto b = [&](std::size_t i) { return static_cast<int>(at(bytes, i)); };
    const auto start = dateTime(b(0), b(1), b(2), b(3), b(4));
    const auto stop = dateTime(b(5), b(6), b(7), b(8), b(9));
    if (!start || !stop)
        return std::nullopt;
    Header h;
    h.startDatum = start->date();
    h.startZeit = start->time();
    h.stopDatum = stop->date();
    h.stopZeit = stop->time();
    h.adresse = b(10) | b(11) << 8;
    h.anzahl = b(12) | b(13) << 8;
    h.messVorh = b(14) == 1;
    return h;
}

std::string reduceSamples(const std::string& bytes) {
    std::string out = bytes;
    // The subtraction wraps in 8 bits: a byte 5 becomes 251.
    for (char& c : out)
        c = static_cast<char>(static_cast<std::uint8_t>(c) - 10);
    return out;
}

qint64 sampleIntervalMs(const Header& h, int minWert) {
    // With no count the code's tenths of a second become milliseconds: code 0 gives 16, which
    // gives 1600 ms.
    if (h.anzahl <= 0)
        return qint64(minWert) * 100;
    const qint64 duration = msOf(h.stopDatum, h.stopZeit) - msOf(h.startDatum, h.startZeit);
    // A 10-minute measurement with 300 samples gives 600000 / 300 = 2000 ms between samples.
    return std::llround(static_cast<double>(duration) / h.anzahl);
}

ReadOutcome readLogger(TLESPort& port, ReadoutTables& tables, const ReadDialogs& dialogs) {
    PortScope scope(port);
    const auto& d = dialogs.base;
    // The list is complete: the bar stands full beside the message.
    const auto finished = [&] {
        if (dialogs.progressMaximum)
            dialogs.progressMaximum(1);
        d.percent(1);
        d.say(readText("Übertragung beendet."));
    };
    MemTable& messungen = tables.Messungen;
    MemTable& messdaten0 = tables.Messdaten(0);
    // Emptied before the port is touched, so every outcome reflects only this read-out.
    messungen.emptyTable();
    try {
        if (!identify(port, d, readText("kein QV")))
            return ReadOutcome::NoQv2;
        const std::string s = port.SendeLESString("LS", {});
        const QString serial = serialNumber(at(s, 0), at(s, 1));
        const std::uint8_t code = at(port.SendeLESString("LU", {}), 0);
        const int interval = minWert(code);
        const int device = at(port.SendeLESString("LG", {}), 0);
        if (dialogs.caption)
            dialogs.caption(readText("Gerät Nr:") + QLatin1Char(' ') + QString::number(device) +
                            QLatin1Char(' ') + readText("Serien-Nr.:") + QLatin1Char(' ') + serial);
        // Slots 0 .. 56 are asked for in order. The first header that does not decode ends the
        // list with Finished, and getting through all of them gives AllHeaders.
        for (int n = 0; n < kMaxHeaders; ++n) {
            d.percent(0);
            const auto h = decodeHeader(port.SendeLESString("LI", {static_cast<std::uint8_t>(n)}));
            if (!h) {
                finished();
                return ReadOutcome::Finished;
            }
            std::string samples;
            // Samples are fetched only for headers that flag data; other rows get an empty
            // Messdaten blob.
            if (h->messVorh) {
                if (dialogs.progressMaximum)
                    dialogs.progressMaximum(h->anzahl);
                try {
                    samples = reduceSamples(port.SendeLESString("LK", {static_cast<std::uint8_t>(n)}));
                } catch (const std::exception&) {
                    // A broken sample transfer ends the list; what was listed stays.
                    finished();
                    return ReadOutcome::Finished;
                }
            }
            const QDateTime start(h->startDatum, h->startZeit, Qt::UTC);
            const qint64 step = sampleIntervalMs(*h, interval);
            // Messdaten(0) is reused for each header: emptied, refilled and serialised into that
            // row's MeasuredData0.
            messdaten0.emptyTable();
            for (std::size_t k = 0; k < samples.size(); ++k) {
                messdaten0.append();
                // Sample k is stamped start + k × step; AD0 is the reduced byte times 100.
                messdaten0.setValue(u"DatumZeit", start.addMSecs(step * qint64(k)));
                messdaten0.setValue(u"AD0", static_cast<double>(static_cast<std::uint8_t>(samples[k])) * 100);
                messdaten0.post();
            }
            messungen.append();
            messungen.setValue(u"SerNoMeas", n);
            messungen.setValue(u"SerialNo", serial);
            messungen.setValue(u"StartTimeMeas", h->startZeit);
            messungen.setValue(u"StartDateMeas", h->startDatum);
            messungen.setValue(u"StopTimeMeas", h->stopZeit);
            messungen.setValue(u"StopDateMeas", h->stopDatum);
            messungen.setValue(u"AD_channel", 1);
            messungen.setValue(u"MenuName", readText("Druckmessung"));
            messungen.setValue(u"MenuNumber", 100);
            // Result1 keeps the storage interval in tenths of a second, or 0 for an unknown code.
            messungen.setValue(u"Result1", interval);
            messungen.setValue(u"MeasuredData0", tableToBlob(messdaten0));
            messungen.post();
        }
    } catch (const std::exception&) {
        // Only an open row edit is cancelled; rows already posted stay in Messungen after a
        // transfer error.
        if (messungen.state() != MemTable::State::Browse)
            messungen.cancel();
        return ReadOutcome::TransferError;
    }
    return ReadOutcome::AllHeaders;
}

// ---------------------------------------------------------------------------------------------------------

namespace {
struct IntervalChoice {
    std::uint8_t code;
    int capacity;
};
// The codes match minWert. Index 2, for example, means code 3 and 3000 minutes of capacity.
constexpr IntervalChoice kIntervals[] = {{0, 750}, {1, 1500}, {3, 3000}, {7, 6000}, {15, 12000}};
constexpr int kIntervalCount = 5;
} // namespace

std::uint8_t intervalCode(int index) {
    // An index out of range gives code 0, an unknown code gives index 0, and capacityMinutes falls
    // back to the first entry's 750.
    return index >= 0 && index < kIntervalCount ? kIntervals[index].code : 0;
}

int intervalIndex(std::uint8_t code) {
    for (int i = 0; i < kIntervalCount; ++i)
        if (kIntervals[i].code == code)
            return i;
    return 0;
}

int capacityMinutes(int index) {
    return index >= 0 && index < kIntervalCount ? kIntervals[index].capacity : kIntervals[0].capacity;
}

// Whole days count 1440 minutes, plus the signed time difference: 23:00 to 01:00 the next day
// gives 1440 − 1320 = 120.
double totalMinutes(const std::vector<Messzeit>& list) {
    double sum = 0;
    for (const Messzeit& m : list)
        sum += static_cast<double>(m.startDatum.daysTo(m.stopDatum)) * 1440 +
               static_cast<double>(m.startZeit.msecsTo(m.stopZeit)) / 60000.0;
    return sum;
}

std::optional<double> remainingMinutes(const std::vector<Messzeit>& list, int index) {
    const double capacity = capacityMinutes(index);
    const double sum = totalMinutes(list);
    // A sum equal to the capacity still fits and leaves 0.
    if (capacity < sum)
        return std::nullopt;
    return capacity - sum;
}

// Each measuring time takes 15 bytes: the start as yy, month, day, hour, minute, the stop the same
// way (the order decodeHeader reads), then five zero bytes.
std::vector<std::uint8_t> pmParameters(const std::vector<Messzeit>& list) {
    std::vector<std::uint8_t> out;
    out.reserve(list.size() * 15);
    for (const Messzeit& m : list) {
        for (const auto& [d, t] :
             {std::pair{m.startDatum, m.startZeit}, std::pair{m.stopDatum, m.stopZeit}}) {
            out.push_back(static_cast<std::uint8_t>(d.year() % 100));
            out.push_back(static_cast<std::uint8_t>(d.month()));
            out.push_back(static_cast<std::uint8_t>(d.day()));
            out.push_back(static_cast<std::uint8_t>(t.hour()));
            out.push_back(static_cast<std::uint8_t>(t.minute()));
        }
        out.insert(out.end(), 5, 0);
    }
    return out;
}

// "PD" takes day, month, year — the order readState reads from "LD" — unlike the year-first order
// of "PM".
std::vector<std::uint8_t> pdParameters(const QDateTime& clock) {
    const QDate d = clock.date();
    const QTime t = clock.time();
    return {static_cast<std::uint8_t>(d.day()), static_cast<std::uint8_t>(d.month()),
            static_cast<std::uint8_t>(d.year() % 100), static_cast<std::uint8_t>(t.hour()),
            static_cast<std::uint8_t>(t.minute())};
}

// Four CRLF lines per entry in the fixed formats, encoded as Latin-1.
QByteArray writeMesszeiten(const std::vector<Messzeit>& list) {
    QByteArray out;
    for (const Messzeit& m : list) {
        out += m.startDatum.toString(QString::fromLatin1(kDateFormat)).toLatin1() + "\r\n";
        out += m.startZeit.toString(QString::fromLatin1(kTimeFormat)).toLatin1() + "\r\n";
        out += m.stopDatum.toString(QString::fromLatin1(kDateFormat)).toLatin1() + "\r\n";
        out += m.stopZeit.toString(QString::fromLatin1(kTimeFormat)).toLatin1() + "\r\n";
    }
    return out;
}

std::vector<Messzeit> readMesszeiten(const QByteArray& text) {
    // The text is split at '\n' only; the '\r' of each line is removed by trimmed below. An empty
    // piece after the last newline is dropped.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    std::vector<Messzeit> list;
    // Only complete groups of four lines are read; a trailing partial group is ignored.
    for (qsizetype i = 0; i + 3 < lines.size(); i += 4) {
        QString field[4];
        bool complete = true;
        for (int k = 0; k < 4; ++k) {
            field[k] = QString::fromLatin1(lines[i + k]).trimmed();
            complete = complete && !field[k].isEmpty();
        }
        // A group with an empty line is skipped whole, and the next group still starts four lines
        // later.
        if (!complete)
            continue;
        const Messzeit m{parseDate(field[0]), parseTime(field[1]), parseDate(field[2]), parseTime(field[3])};
        // The first group that does not parse ends the list; the entries before it are kept.
        if (!m.startDatum.isValid() || !m.startZeit.isValid() || !m.stopDatum.isValid() ||
            !m.stopZeit.isValid())
            break;
        list.push_back(m);
    }
    return list;
}

bool saveMesszeiten(const QString& path, const std::vector<Messzeit>& list, QString& error) {
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so if any step fails the old file stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(writeMesszeiten(list)) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

std::optional<LoggerState> readState(TLESPort& port, const qvlogger::LoggerDialogs& dialogs) {
    PortScope scope(port);
    if (!identify(port, dialogs, programText("kein QV")))
        return std::nullopt;
    LoggerState state;
    const std::string s = port.SendeLESString("LS", {});
    state.serial = serialNumber(at(s, 0), at(s, 1));
    state.deviceNumber = at(port.SendeLESString("LG", {}), 0);
    const std::string clock = port.SendeLESString("LD", {});
    // The "LD" answer holds day, month, year − 2000, hour and minute; out-of-range bytes give an
    // invalid date or time rather than an error.
    state.date = QDate(2000 + at(clock, 2), at(clock, 1), at(clock, 0));
    state.time = QTime(at(clock, 3), at(clock, 4));
    state.weekday = at(port.SendeLESString("LT", {}), 0);
    state.intervalIndex = intervalIndex(at(port.SendeLESString("LU", {}), 0));
    state.battery = at(port.SendeLESString("LB", {}), 0);
    return state;
}

std::optional<int> program(TLESPort& port, const std::vector<Messzeit>& list, int intervalIndex, int weekday,
                           const QDateTime& clock, const qvlogger::LoggerDialogs& dialogs) {
    PortScope scope(port);
    if (!identify(port, dialogs, programText("kein QV")))
        return std::nullopt;
    // The battery is read before the long time per character is set.
    const int battery = at(port.SendeLESString("LB", {}), 0);
    // The logger takes its time over programming commands.
    port.Zeit_pro_Zeichen = 10000;
    // Sent in the order PI, PU, PT, PD, PM; an exception from any of them leaves the rest unsent.
    port.SendeLESString("PI", {});
    port.SendeLESString("PU", {intervalCode(intervalIndex)});
    port.SendeLESString("PT", {static_cast<std::uint8_t>(weekday)});
    port.SendeLESString("PD", pdParameters(clock));
    port.SendeLESString("PM", pmParameters(list));
    return battery;
}

} // namespace qv2
