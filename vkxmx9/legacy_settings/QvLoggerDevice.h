#pragma once
// The device operations of the pressure-logger windows, without widgets: reading QV2a and QV3 loggers into
// Messungen, listing and programming them, reading and writing the QV4 menu table and programming QV4
// measurements. Messages and questions go through the caller's callbacks; every operation leaves the port
// closed when it ends, whatever the outcome.
#include "QvLoggerCodec.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class IniFile;
class ReadoutTables;
class TIrPort;

namespace qvlogger {

// What the operations ask of the window.
struct LoggerDialogs {
    std::function<void(const QString&)> message;
    std::function<bool(const QString&)> ask; // Yes/No; true = Yes
    std::function<void(const QString&)> status;
    std::function<void(int percent)> progress;
    // Lets the window run between blocks.
    std::function<void()> pump;
    // Waits, the window staying responsive.
    std::function<void(int ms)> sleep;

    void say(const QString& text) const {
        if (message)
            message(text);
    }
    bool yes(const QString& text) const { return ask && ask(text); }
    void show(const QString& text) const {
        if (status)
            status(text);
    }
    void percent(int p) const {
        if (progress)
            progress(p);
    }
};

// Closes the port when it goes out of scope.
class PortCloser {
public:
    explicit PortCloser(TIrPort& port) : port_(port) {}
    ~PortCloser();
    PortCloser(const PortCloser&) = delete;
    PortCloser& operator=(const PortCloser&) = delete;

private:
    TIrPort& port_;
};

// The serial numbers of the attached QV3 (entries of the FTDI device list whose description begins with
// "VALMOR QV3"), and the list's length.
struct UsbDevices {
    std::vector<std::string> entries; // "description;serial"
    std::vector<std::string> qv3Serials;
    std::vector<std::size_t> qv3Index; // index of each QV3 in entries
};
UsbDevices listUsbDevices(TIrPort& port);

// Opens a QV3 by its FTDI serial number at 230400 baud, or a QV2a on a port name at 115200 baud.
void openQv3(TIrPort& port, const std::string& serial);
void openQv2a(TIrPort& port, const QString& portName);

// ---------------------------------------------------------------------------------------------------------
// Read-out ("Gerät auslesen").

enum class ReadOutcome {
    Read,        // the logger's measurements were appended
    Empty,       // no measurement in the logger (said)
    CountFailed, // the header count failed (said); the read-out ends and the window closes
};
// Reads every measurement of the logger on the open port into Messungen. A transfer or decoding error after
// the count passes to the caller; rows already posted stay.
ReadOutcome readLogger(TIrPort& port, ReadoutTables& tables, const LoggerDialogs& dialogs);

// "Auslesen neu": empties Messungen and reads every attached QV3 (kind "QV3") or the QV2a on the configured
// port (kind "QV2a"), then says "Auslesen beendet!". True when the window is to close (no QV3 found, or a
// count failed).
bool readAllLoggers(TIrPort& port, const QString& loggerKind, const QString& qv2aPort, ReadoutTables& tables,
                    const LoggerDialogs& dialogs);

// ---------------------------------------------------------------------------------------------------------
// Programming of QV2a and QV3.

// A row of the device grid of the programming window.
struct LoggerRow {
    QString device, serial;
    std::int64_t available = 0;
    QString battery;
};
// The attached QV3 with their memory and battery. A failed exchange says "IR-Kommunikationsfehler!" and ends
// the list (`failed` set).
std::vector<LoggerRow> listQv3Loggers(TIrPort& port, const LoggerDialogs& dialogs, bool& failed);
// The QV2a on the port; nothing (said) when it does not answer.
std::optional<LoggerRow> qv2aLogger(TIrPort& port, const QString& portName, const LoggerDialogs& dialogs);

// Clears the logger on the open port and writes the list (checked, in start order) below `top` (the logger's
// own top when none); sets its clock. Every write is checked. A failed serial number read, memory clear or
// clock set is said here, naming the logger; a failed slot write is left to the caller to say. The logger's
// serial number is returned through `serial`.
enum class ProgramResult { Programmed, Failed, SlotsFailed };
ProgramResult programLogger(TIrPort& port, std::optional<std::uint32_t> top,
                            const std::vector<ProgrammedMeasurement>& list, const LoggerDialogs& dialogs,
                            std::string& serial);
// "Programmiere QV3": every attached QV3 after one question; stops at the first logger that fails. True when
// all were programmed.
bool programAllQv3(TIrPort& port, std::vector<ProgrammedMeasurement> list, const LoggerDialogs& dialogs);
// "Programmiere QV2a".
bool programQv2a(TIrPort& port, const QString& portName, std::vector<ProgrammedMeasurement> list,
                 const LoggerDialogs& dialogs);

// ---------------------------------------------------------------------------------------------------------
// QV4.

// Chooses the one QV4 attached through a USB converter and opens it; nothing (said) when there is none, more
// than one, or it is no QV4. `beforeOpen` runs after the count tests (the writing window's menu check); false
// from it ends the choice.
bool chooseQv4(TIrPort& port, const LoggerDialogs& dialogs, const std::function<bool()>& beforeOpen = {});
// Reads the editable menus (permission not 0) of the open QV4.
std::vector<Qv4Menu> readQv4Menus(TIrPort& port, const LoggerDialogs& dialogs);
// "Menü lesen": choice, read, "Auslesen beendet!"; nothing when the choice failed.
std::optional<std::vector<Qv4Menu>> readQv4MenuTable(TIrPort& port, const LoggerDialogs& dialogs);
// "Menü schreiben": question, choice, then each menu to the slot it was read from (when the logger still
// allows editing it), memory clear, reset, clock. True when all was written.
bool writeQv4MenuTable(TIrPort& port, const std::vector<Qv4Menu>& menus, const LoggerDialogs& dialogs);

// "Messung programmieren": the list into every attached QV4; the summary names the programmed loggers and
// those that failed. True when every logger was programmed.
bool programAllQv4(TIrPort& port, const std::vector<Qv4Programmed>& list, const LoggerDialogs& dialogs);

} // namespace qvlogger
