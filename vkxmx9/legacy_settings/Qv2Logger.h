#pragma once
// The QV2 pressure logger over its byte-echo port: header and serial-number decoding, the read-out into
// Messungen, the measuring-time list with its file "STimeQV.dat", the capacity estimate and the programming
// commands. No widgets: the windows pass callbacks for what they show.
#include "QvLoggerDevice.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ReadoutTables;
class TLESPort;

namespace qv2 {

// Headers the logger holds at most (indices 0..56).
constexpr int kMaxHeaders = 57;
// Measuring times the logger takes at most.
constexpr int kMaxMeasuringTimes = 56;

// The logger's answer to "LY" names a QV2.
bool isQv2(const std::string& identification);
// The serial number text of the two "LS" bytes.
QString serialNumber(std::uint8_t s0, std::uint8_t s1);
// Storage interval in tenths of a second of an interval code (0, 1, 3, 7, 15), else 0.
int minWert(std::uint8_t code);

struct Header {
    QDate startDatum;
    QTime startZeit;
    QDate stopDatum;
    QTime stopZeit;
    int adresse = 0;
    int anzahl = 0;
    bool messVorh = false;
};
// A header of "LI": built from its numbers (year 2000 + yy); nothing when it is shorter than 15 bytes or a
// date or time is not a real one (an erased slot).
std::optional<Header> decodeHeader(const std::string& bytes);
// The logger's sample bytes as stored: each reduced by 10 (modulo 256).
std::string reduceSamples(const std::string& bytes);
// Milliseconds between two samples: the measurement's duration over its sample count, or the interval of
// the code when the count is 0.
qint64 sampleIntervalMs(const Header& h, int minWert);

// What the read-out tells the window.
struct ReadDialogs {
    qvlogger::LoggerDialogs base;
    std::function<void(const QString&)> caption;
    // Bytes of the running sample transfer.
    std::function<void(int maximum)> progressMaximum;
};
enum class ReadOutcome {
    Finished,      // the list ended at a header that did not parse, or a failed sample transfer
    AllHeaders,    // all 57 headers parsed
    NoQv2,         // "kein QV" said
    TransferError, // a broken exchange before a header was complete ("Übertragungsfehler!" is the window's)
};
// Reads the logger on the (closed) port into Messungen, one row per header; leaves the port closed.
ReadOutcome readLogger(TLESPort& port, ReadoutTables& tables, const ReadDialogs& dialogs);

// ---------------------------------------------------------------------------------------------------------
// Measuring times and programming.

struct Messzeit {
    QDate startDatum;
    QTime startZeit;
    QDate stopDatum;
    QTime stopZeit;
    bool operator==(const Messzeit&) const = default;
};

// The interval choices "1,6 sek" .. "25,6 sek": code per index (0 outside), index per code (0 outside),
// capacity in minutes per index.
std::uint8_t intervalCode(int index);
int intervalIndex(std::uint8_t code);
int capacityMinutes(int index);

// Total length of the measuring times in minutes (fractions count).
double totalMinutes(const std::vector<Messzeit>& list);
// Minutes left at the interval choice, or nothing when not all measuring times fit.
std::optional<double> remainingMinutes(const std::vector<Messzeit>& list, int index);

// Parameters of "PM" (15 bytes per measuring time) and of "PD" (day, month, year, hour, minute).
std::vector<std::uint8_t> pmParameters(const std::vector<Messzeit>& list);
std::vector<std::uint8_t> pdParameters(const QDateTime& clock);

// "STimeQV.dat": four lines per measuring time, written with fixed formats. Reading also takes the short
// forms; a group with an empty line is skipped, a line that does not parse ends the list.
QByteArray writeMesszeiten(const std::vector<Messzeit>& list);
std::vector<Messzeit> readMesszeiten(const QByteArray& text);
// Writes the file through a temporary file renamed into place; false with `error` set on failure.
bool saveMesszeiten(const QString& path, const std::vector<Messzeit>& list, QString& error);

// What "Lese QV-Daten" shows.
struct LoggerState {
    QString serial;
    int deviceNumber = 0;
    QDate date;
    QTime time;
    int weekday = 0;
    int intervalIndex = 0;
    int battery = 0;
};
// Reads the logger's state; nothing when it is no QV2 ("kein QV" said). A transfer failure raises. The port
// is closed afterwards in every case.
std::optional<LoggerState> readState(TLESPort& port, const qvlogger::LoggerDialogs& dialogs);

// Sends PI, PU, PT, PD and PM with the long time per character (restored afterwards, the port closed in
// every case). Returns the battery capacity, or nothing when the logger is no QV2 ("kein QV" said). A
// transfer failure raises.
std::optional<int> program(TLESPort& port, const std::vector<Messzeit>& list, int intervalIndex, int weekday,
                           const QDateTime& clock, const qvlogger::LoggerDialogs& dialogs);

} // namespace qv2
