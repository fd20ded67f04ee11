/*
 * Drives the pressure loggers through a TIrPort: it reads the measurements of QV2a and QV3 into
 * the read-out tables, programs measurement lists into QV2a and QV3, reads and writes the QV4 menu
 * table, and programs QV4 measurements. Each public operation first opens the port (openQv3,
 * openQv2a or chooseQv4, which set the line and initialise it). A PortCloser on the stack then
 * closes the port when the scope ends, even on an exception. Addresses, slot writes and byte
 * layouts come from the codec functions. All progress, messages, questions and UI pumping go
 * through the LoggerDialogs passed in, and failures are reported there before the function returns
 * false or a failing outcome.
 */
#include "QvLoggerDevice.h"

#include "MemTableStream.h"
#include "ReadoutTables.h"
#include "double_code.h"
#include "irport.h"
#include "uebertragungsfehler.h"

#include <QCoreApplication>

#include <cmath>

namespace qvlogger {

namespace {

// Each helper translates under the context of one window, so the same source text can have a
// different translation per window.
QString readText(const char* source) {
    return QCoreApplication::translate("Tfrm_QV3_Auslesen", source);
}
QString programText(const char* source) {
    return QCoreApplication::translate("Tfrm_QV3_Programmieren", source);
}
QString menuText(const char* source) {
    return QCoreApplication::translate("Tfrm_QV4_Menu", source);
}
QString qv4ProgramText(const char* source) {
    return QCoreApplication::translate("Tfrm_QV4_ProgrammierteMessungen", source);
}

// Device bytes are taken as Latin-1, one character per byte, so no byte is dropped or rejected as
// an invalid sequence.
QString fromDevice(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The port object takes the line speed as text; the QV3 runs faster than the QV2a, and the QV4
// runs slowest.
constexpr const char* kQv3Baud = "230400";
constexpr const char* kQv2aBaud = "115200";
constexpr const char* kQv4Baud = "9600";
// The measured-value channel that batteryText reads as the battery level.
constexpr std::uint8_t kBatteryChannel = 7;
// The first value is the wait given to the QV4 memory clear, in milliseconds. The second is the
// pause after the soft reset before the clock is set.
constexpr int kQv4ClearWaitMs = 50000;
constexpr int kQv4ResetWaitMs = 5000;
// The EEPROM bank and address from which programAllQv4 reads the 8 serial bytes of a QV4.
constexpr std::uint16_t kQv4SerialAddress = 4078;
constexpr std::uint8_t kQv4SerialBank = 255;

// A row of Messungen being filled: cancelled unless posted.
struct PendingRow {
    MemTable& table;
    bool posted = false;
    // This runs whenever the loop body of readLogger is left before the row is posted, for example
    // by an EQvHeader from readSamples. The row is then cancelled instead of being left
    // half-filled in Messungen.
    ~PendingRow() {
        if (!posted)
            table.cancel();
    }
};

// The entry must start with the 10-character description prefix and have more text after it, so an
// entry that is only the prefix does not count as a QV3.
bool isQv3Entry(const std::string& entry) {
    return entry.size() > 10 && entry.compare(0, 10, kQv3Description) == 0;
}

// Entries have the form "description;serial": "X;123" gives "123". An entry without a semicolon
// gives an empty serial.
std::string serialOfEntry(const std::string& entry) {
    const auto semicolon = entry.find(';');
    return semicolon == std::string::npos ? std::string() : entry.substr(semicolon + 1);
}

// The samples of one measurement from the logger's flash.
std::string readSamples(TIrPort& port, const Qv3Header& h, std::uint32_t top, std::uint32_t scanLimit,
                        const LoggerDialogs& dialogs) {
    // With a known end address the length comes from recordedLength, which throws EQvHeader for an
    // end before the start or a range outside the memory.
    if (h.end)
        return port.R593_LeseFLASH(h.start, recordedLength(h, top));
    // Without an end address the scan must start inside the memory and not beyond the header area;
    // otherwise nothing is read.
    if (h.start < kMemoryStart || h.start > scanLimit)
        throw EQvHeader("Startadresse außerhalb des Speichers");
    EndScan scan;
    // The last block is shortened so the scan never reads into the header area. With 150 bytes
    // left below scanLimit, only 150 are read. If no 0xFFFF word turns up, everything up to the
    // limit is returned.
    for (std::uint32_t at = h.start; at < scanLimit; at += kScanBlock) {
        const std::uint32_t n = std::min(kScanBlock, scanLimit - at);
        const bool ended = scan.feed(port.R593_LeseFLASH(at, n));
        if (dialogs.pump)
            dialogs.pump();
        if (ended)
            break;
    }
    return scan.data();
}

} // namespace

// The destructor may run while an exception unwinds, and a throw from it would terminate the
// program, so every exception from closing is swallowed.
PortCloser::~PortCloser() {
    try {
        port_.set_Initialisieren(false);
    } catch (const std::exception&) {
        // closing never fails loudly
    }
}

// Besides the full entry list, each QV3 keeps its serial and its index into the entries. This lets
// listQv3Loggers take the device text from the entry and lets programAllQv3 base progress on the
// position among all USB devices.
UsbDevices listUsbDevices(TIrPort& port) {
    UsbDevices d;
    d.entries = splitCommaText(port.GetAllUSB_Device());
    for (std::size_t i = 0; i < d.entries.size(); ++i)
        if (isQv3Entry(d.entries[i])) {
            d.qv3Serials.push_back(serialOfEntry(d.entries[i]));
            d.qv3Index.push_back(i);
        }
    return d;
}

namespace {
// The loggers' line: the speed given, 8 data bits, no parity, one stop bit.
void setLine(TIrPort& port, const char* baud) {
    port.set_Baudrate(baud);
    port.set_Datenbits("8");
    port.set_Parity("keine");
    port.set_Stopbits("1");
}
} // namespace

// The port is deinitialised first so the new port, selection mode and line take effect on a fresh
// open. Failure to open throws EUebertragungsfehler naming the serial.
void openQv3(TIrPort& port, const std::string& serial) {
    port.set_Initialisieren(false);
    port.set_Port(serial);
    port.set_Port_by_SerialNr(true);
    setLine(port, kQv3Baud);
    port.set_Initialisieren(true);
    if (!port.Initialisieren())
        throw EUebertragungsfehler("Device mit der SerienNr: \"" + serial + "\" not opened");
}

// Same sequence as openQv3, but the port is chosen by its name, not by serial number, and the line
// runs at the QV2a speed.
void openQv2a(TIrPort& port, const QString& portName) {
    port.set_Initialisieren(false);
    port.set_Port(portName.toStdString());
    port.set_Port_by_SerialNr(false);
    setLine(port, kQv2aBaud);
    port.set_Initialisieren(true);
    if (!port.Initialisieren())
        throw EUebertragungsfehler("Port \"" + portName.toStdString() + "\" not opened");
}

// ---------------------------------------------------------------------------------------------------------

ReadOutcome readLogger(TIrPort& port, ReadoutTables& tables, const LoggerDialogs& dialogs) {
    // Only a failure to read the top or the count is caught here (CountFailed). Errors from
    // reading the serial, the version, a header or the samples leave as exceptions, and the
    // current row is cancelled by PendingRow.
    dialogs.percent(0);
    std::uint16_t count = 0;
    std::uint32_t top = 0;
    try {
        top = port.R593_MaxAdresseSpeicher();
        count = port.R593_LeseAnzahlMessungen();
    } catch (const std::exception&) {
        dialogs.say(readText("IR-Kommunikationsfehler!"));
        return ReadOutcome::CountFailed;
    }
    const std::string serial = port.R593_LeseSeriennummer();
    const QString version = fromDevice(port.R593_LeseString(kVersionAddress, 8));
    if (count == 0) {
        dialogs.say(readText("Keine Messdaten im Speicher. Logger:") + fromDevice(serial));
        return ReadOutcome::Empty;
    }
    // The count is bounded by the memory below the top; sample scans stop where the header area begins.
    count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, maxHeaders(top)));
    const std::uint32_t scanLimit = top - kHeaderSize * count;
    MemTable& messungen = tables.Messungen;
    MemTable& messdaten0 = tables.Messdaten(0);
    for (std::uint32_t n = 1; n <= count; ++n) {
        dialogs.show(readText("Lese Messung") + QStringLiteral(" %1/%2 ").arg(n).arg(count) +
                     readText("von QV ") + QStringLiteral(" ") + fromDevice(serial));
        dialogs.percent(0);
        // With top 0x1F800, header 2 is read from 0x1F738.
        const Qv3Header h = decodeQv3Header(port.R593_LeseString(top - kHeaderSize * n, kHeaderSize));
        const QTime startTime = TextToZeit(h.startTime);
        const QDate startDate = TextToDatum(h.startDate);
        messungen.append();
        // The guard is made right after append, so every throw before post cancels the new row.
        PendingRow pending{messungen};
        // SerNoMeas is the header's position, 1..count, counted down from the top.
        messungen.setValue(u"SerNoMeas", static_cast<int>(n));
        messungen.setValue(u"SerialNo", fromDevice(serial));
        messungen.setValue(u"SW_version", version);
        messungen.setValue(u"StartTimeMeas", startTime);
        messungen.setValue(u"StartDateMeas", startDate);
        messungen.setValue(u"StopTimeMeas", TextToZeit(h.stopTime));
        messungen.setValue(u"StopDateMeas", TextToDatum(h.stopDate));
        messungen.setValue(u"DataStorageInterval", h.interval);
        messungen.setValue(u"MenuNumber", h.menu);
        messungen.setValue(u"MenuName", readText("Druckmessung"));
        messungen.setValue(u"AD_channel", h.mask);
        messungen.setValue(u"StartAdrMessdaten", static_cast<qlonglong>(h.start));

        std::string samples = readSamples(port, h, top, scanLimit, dialogs);
        if (h.compressed) {
            dialogs.show(readText("Dekomprimiere Messdaten"));
            dialogs.percent(0);
            if (dialogs.pump)
                dialogs.pump();
            // Compressed samples are expanded before they are stored, so the stored sample rows
            // always come from the expanded bytes.
            samples = TIrPort::R593_Dekomprimiere(samples);
        }
        // messdaten0 is then worked through as the sample rows of this measurement, with AD0..AD7
        // as the channel fields.
        SpeichereMesswerte(geraeteart::QV, messdaten0, startDate, startTime, h.interval, h.mask, samples,
                           nullptr);
        // Raw values times the channel's factor.
        for (int row = 0; row < messdaten0.recordCount(); ++row) {
            messdaten0.moveTo(row);
            messdaten0.edit();
            for (int k = 0; k < 8; ++k) {
                const int field = messdaten0.fieldIndex(QStringLiteral("AD%1").arg(k));
                const QVariant v = messdaten0.value(field);
                if (v.isValid() && !v.isNull())
                    messdaten0.setValue(
                        field, v.toDouble() * static_cast<double>(h.factors[static_cast<std::size_t>(k)]));
            }
            messdaten0.post();
        }
        // The blob and the statistics are taken after scaling, so both hold the scaled values.
        messungen.setValue(u"MeasuredData0", tableToBlob(messdaten0));
        messungen.setValue(u"ResultName1", readText("Minwert"));
        messungen.setValue(u"ResultName2", readText("Maxwert"));
        messungen.setValue(u"ResultName3", readText("Mittelwert"));
        // A measurement without samples has no statistics: its results stay empty.
        if (const auto s = statisticsAd0(messdaten0)) {
            messungen.setValue(u"Result1", s->minimum);
            messungen.setValue(u"Result2", s->maximum);
            messungen.setValue(u"Result3", s->mean);
        }
        // posted is set only after post succeeds, so the guard cancels nothing once the row is
        // stored.
        messungen.post();
        pending.posted = true;
    }
    dialogs.percent(0);
    dialogs.show(QStringLiteral("---"));
    return ReadOutcome::Read;
}

// Messungen is emptied first so only this run's measurements remain. The function returns true
// when it stops without the closing message: no QV3 found, or a count that could not be read. An
// Empty logger does not stop the loop. Each QV3 has its own PortCloser, so one logger's port is
// closed before the next is opened.
bool readAllLoggers(TIrPort& port, const QString& loggerKind, const QString& qv2aPort, ReadoutTables& tables,
                    const LoggerDialogs& dialogs) {
    tables.Messungen.emptyTable();
    if (loggerKind == QLatin1String("QV3")) {
        const UsbDevices devices = listUsbDevices(port);
        if (devices.qv3Serials.empty()) {
            dialogs.say(readText("Kein QV3 gefunden!"));
            return true;
        }
        for (const std::string& serial : devices.qv3Serials) {
            PortCloser closer(port);
            openQv3(port, serial);
            if (readLogger(port, tables, dialogs) == ReadOutcome::CountFailed)
                return true;
        }
    } else {
        PortCloser closer(port);
        openQv2a(port, qv2aPort);
        if (readLogger(port, tables, dialogs) == ReadOutcome::CountFailed)
            return true;
    }
    dialogs.percent(100);
    dialogs.say(readText("Auslesen beendet!"));
    return false;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// The channel value is rounded to the nearest integer and padded to two digits: 7.6 gives "08",
// 85.2 gives "85", 123 stays "123".
QString batteryText(TIrPort& port) {
    const float v = port.Sorik_lese_MessWert(kBatteryChannel);
    return QStringLiteral("%1").arg(std::lround(v), 2, 10, QLatin1Char('0'));
}

// Says a failure, naming the logger.
void fail(const LoggerDialogs& dialogs, const char* text, const std::string& serial) {
    // The text is translated under the programming window's context, then the serial is appended.
    dialogs.say(programText(text) + fromDevice(serial));
}

// Every entry must be programmable before anything is sent.
bool checkList(const std::vector<ProgrammedMeasurement>& list, const LoggerDialogs& dialogs) {
    for (const ProgrammedMeasurement& m : list)
        if (checkEntry(m) != EntryProblem::None) {
            dialogs.say(programText("Daten für Messung sind ungültig."));
            return false;
        }
    return true;
}

} // namespace

// A failure on any logger stops the loop, sets failed and returns the rows gathered so far. The
// device text is the first 10 characters of the logger's USB entry, and available is the memory
// top the logger reports.
std::vector<LoggerRow> listQv3Loggers(TIrPort& port, const LoggerDialogs& dialogs, bool& failed) {
    failed = false;
    std::vector<LoggerRow> rows;
    port.set_Initialisieren(false);
    const UsbDevices devices = listUsbDevices(port);
    for (std::size_t i = 0; i < devices.qv3Serials.size(); ++i) {
        PortCloser closer(port);
        try {
            openQv3(port, devices.qv3Serials[i]);
            LoggerRow row;
            row.device = fromDevice(devices.entries[devices.qv3Index[i]].substr(0, 10));
            row.serial = fromDevice(devices.qv3Serials[i]);
            row.available = port.R593_MaxAdresseSpeicher();
            row.battery = batteryText(port);
            rows.push_back(row);
        } catch (const std::exception&) {
            dialogs.say(programText("IR-Kommunikationsfehler!"));
            failed = true;
            break;
        }
    }
    return rows;
}

// Unlike a QV3, the serial comes from the logger itself, not from a USB entry. Any failure yields
// none after the message.
std::optional<LoggerRow> qv2aLogger(TIrPort& port, const QString& portName, const LoggerDialogs& dialogs) {
    PortCloser closer(port);
    try {
        openQv2a(port, portName);
        LoggerRow row;
        row.device = QStringLiteral("QV2a");
        row.serial = fromDevice(port.R593_LeseSeriennummer());
        row.available = port.R593_MaxAdresseSpeicher();
        row.battery = batteryText(port);
        return row;
    } catch (const std::exception&) {
        dialogs.say(programText("IR-Kommunikationsfehler!"));
        return std::nullopt;
    }
}

// The steps run in this order: serial, memory clear, slot writes, clock. Failed means a message
// was already shown here. SlotsFailed means none was, so the caller reports it. serial is set
// first so callers can name the logger; if that read fails, it keeps the caller's value.
ProgramResult programLogger(TIrPort& port, std::optional<std::uint32_t> top,
                            const std::vector<ProgrammedMeasurement>& list, const LoggerDialogs& dialogs,
                            std::string& serial) {
    try {
        serial = port.R593_LeseSeriennummer();
    } catch (const std::exception&) {
        dialogs.say(programText("IR-Kommunikationsfehler!"));
        return ProgramResult::Failed;
    }
    if (!port.R593_Speicher_loeschen()) {
        fail(dialogs,
             QT_TRANSLATE_NOOP("Tfrm_QV3_Programmieren", "Fehler beim Löschen des Speichers! Logger:"),
             serial);
        return ProgramResult::Failed;
    }
    try {
        const std::uint32_t slotTop = top ? *top : port.R593_MaxAdresseSpeicher();
        // A list with more entries than header slots below the top is refused before any slot is
        // written, but only after the memory was already cleared.
        if (maxHeaders(slotTop) < list.size())
            return ProgramResult::SlotsFailed;
        // The writes go in the order slotWrites gives, and the first failed write stops
        // programming.
        for (const SlotWrite& w : slotWrites(slotTop, list)) {
            bool ok = false;
            switch (w.kind) {
            case SlotWrite::Text:
                ok = port.R593_SchreibeString(w.address, w.text, true);
                break;
            case SlotWrite::Byte:
                ok = port.R593_SchreibeByte(w.address, static_cast<std::uint8_t>(w.value));
                break;
            case SlotWrite::Word:
                ok = port.R593_SchreibeInteger(w.address, true, w.value);
                break;
            }
            if (!ok)
                return ProgramResult::SlotsFailed;
        }
        if (!port.R593_DatumZeitSetzen()) {
            fail(dialogs,
                 QT_TRANSLATE_NOOP("Tfrm_QV3_Programmieren", "Fehler beim Setzen von Datum/Uhrzeit! Logger:"),
                 serial);
            return ProgramResult::Failed;
        }
    } catch (const std::exception&) {
        // Any exception while reading the top, writing slots or setting the clock counts as
        // SlotsFailed.
        return ProgramResult::SlotsFailed;
    }
    return ProgramResult::Programmed;
}

// The list is taken by value, so sorting it leaves the caller's list untouched. Validation and the
// confirmation come before any port action.
bool programAllQv3(TIrPort& port, std::vector<ProgrammedMeasurement> list, const LoggerDialogs& dialogs) {
    if (!checkList(list, dialogs))
        return false;
    sortByStart(list);
    if (!dialogs.yes(programText("Alle Daten in allen angeschlossenen QV3 werden gelöscht. Weiter?")))
        return false;
    port.set_Initialisieren(false);
    const UsbDevices devices = listUsbDevices(port);
    // Other USB devices alone program nothing: that is no success either.
    if (devices.qv3Serials.empty()) {
        dialogs.say(programText("Kein Logger gefunden!"));
        return false;
    }
    const double k = static_cast<double>(devices.entries.size());
    QStringList programmed;
    for (std::size_t q = 0; q < devices.qv3Serials.size(); ++q) {
        // Progress uses the QV3's index among all USB entries. With 3 entries and the QV3 at index
        // 1, it shows 50 before programming and 67 after.
        const double i = static_cast<double>(devices.qv3Index[q]);
        dialogs.percent(static_cast<int>(std::lround((i + 0.5) * 100 / k)));
        PortCloser closer(port);
        std::string serial;
        try {
            openQv3(port, devices.qv3Serials[q]);
            serial = port.R593_LeseSeriennummer();
            port.Sorik_ZERO(0, 0.0f);
        } catch (const std::exception&) {
            dialogs.say(programText("IR-Kommunikationsfehler!") + QStringLiteral(" ") +
                        fromDevice(devices.qv3Serials[q]));
            dialogs.percent(0);
            return false;
        }
        // The first logger that fails stops the run. Loggers already done stay programmed, but the
        // message names only the failing one.
        if (programLogger(port, std::nullopt, list, dialogs, serial) != ProgramResult::Programmed) {
            dialogs.say(programText("Fehler beim Programmieren eines Loggers!") + QStringLiteral(" ") +
                        fromDevice(serial));
            dialogs.percent(0);
            return false;
        }
        programmed << fromDevice(serial);
        dialogs.percent(static_cast<int>(std::lround((i + 1) * 100 / k)));
    }
    dialogs.say(programText("Messungen erfolgreich programmiert. Logger:") +
                programmed.join(QLatin1Char(' ')));
    dialogs.percent(0);
    return true;
}

// Unlike the QV3 path, a failed Sorik_ZERO here is turned into an exception so it gets the same
// communication-error message. The slots use the fixed kQv2aTop.
bool programQv2a(TIrPort& port, const QString& portName, std::vector<ProgrammedMeasurement> list,
                 const LoggerDialogs& dialogs) {
    if (!checkList(list, dialogs))
        return false;
    sortByStart(list);
    if (!dialogs.yes(programText("Alle Daten im Logger werden gelöscht. Weiter?")))
        return false;
    PortCloser closer(port);
    try {
        openQv2a(port, portName);
        if (!port.Sorik_ZERO(0, 0.0f))
            throw EUebertragungsfehler("Sorik_ZERO");
    } catch (const std::exception&) {
        dialogs.say(programText("IR-Kommunikationsfehler!"));
        return false;
    }
    std::string serial;
    if (const ProgramResult r = programLogger(port, kQv2aTop, list, dialogs, serial);
        r != ProgramResult::Programmed) {
        // Only SlotsFailed is reported here; Failed was already reported inside programLogger.
        if (r == ProgramResult::SlotsFailed)
            dialogs.say(programText("Fehler beim Programmieren eines Loggers!") + QStringLiteral(" ") +
                        fromDevice(serial));
        return false;
    }
    dialogs.say(programText("Messungen erfolgreich programmiert. Logger:") + fromDevice(serial));
    return true;
}

// ---------------------------------------------------------------------------------------------------------

bool chooseQv4(TIrPort& port, const LoggerDialogs& dialogs, const std::function<bool()>& beforeOpen) {
    // Exactly one logger must be listed. beforeOpen runs after the check for several loggers but
    // before the check for none, so its own message can come first. On success the port stays
    // open, and the caller must close it.
    port.set_Initialisieren(false);
    setLine(port, kQv4Baud);
    std::vector<std::string> loggers;
    try {
        loggers = splitCommaText(port.QV4_liste_Geraete());
    } catch (const std::exception&) {
        dialogs.say(menuText("IR-Kommunikationsfehler!"));
        return false;
    }
    if (loggers.size() >= 2) {
        dialogs.say(menuText("Bitte nur einen Logger zur Konfiguration anschließen!"));
        return false;
    }
    if (beforeOpen && !beforeOpen())
        return false;
    if (loggers.empty()) {
        dialogs.say(menuText("Kein Logger zur Konfiguration erkannt!"));
        return false;
    }
    std::string version;
    try {
        port.set_Port_by_SerialNr(true);
        port.set_Port(loggers.front());
        port.set_Initialisieren(true);
        version = port.LeseSoftwareversion();
    } catch (const std::exception&) {
        port.set_Initialisieren(false);
        dialogs.say(menuText("IR-Kommunikationsfehler!"));
        return false;
    }
    // The software version must start with "570"; any other device is closed again and refused.
    if (version.compare(0, 3, "570") != 0) {
        port.set_Initialisieren(false);
        dialogs.say(menuText("Gerät ist kein QV4!"));
        return false;
    }
    return true;
}

// Each of the 26 slots is read with names, short names and visibility flags for all three
// languages. The menu number comes from the language-0 record. Slots whose permission is 0 are
// dropped, so the result can be shorter and slot keeps the table position. For language 1 and menu
// 2, the flag is at 20534, the name at 20536, the short name at 20558 and the settings at 54376.
std::vector<Qv4Menu> readQv4Menus(TIrPort& port, const LoggerDialogs& dialogs) {
    std::vector<Qv4Menu> menus;
    const auto ram = [&](std::uint32_t address, std::uint32_t count) {
        return port.Lese_aus_RAM(address, 0, count);
    };
    for (int i = 1; i <= kQv4Menus; ++i) {
        Qv4Menu m;
        m.slot = i;
        for (int l = 0; l < 3; ++l) {
            const auto li = static_cast<std::size_t>(l);
            m.names[li] = qv4DecodeText(ram(qv4NameAddress(l, i), kQv4NameBytes));
            m.shortNames[li] = qv4DecodeText(ram(qv4ShortAddress(l, i), kQv4ShortBytes));
            m.visible[li] = static_cast<unsigned char>(ram(qv4FlagAddress(l, i), 1).at(0));
        }
        m.menuNumber = static_cast<unsigned char>(ram(qv4NumberAddress(i), 1).at(0));
        qv4DecodeSettings(ram(qv4SettingsAddress(i), 25), m);
        if (m.permission != 0)
            menus.push_back(m);
        if (dialogs.pump)
            dialogs.pump();
    }
    return menus;
}

std::optional<std::vector<Qv4Menu>> readQv4MenuTable(TIrPort& port, const LoggerDialogs& dialogs) {
    if (!chooseQv4(port, dialogs))
        return std::nullopt;
    // The closer is made after chooseQv4 has opened the port, so the port is closed even if a read
    // throws.
    PortCloser closer(port);
    auto menus = readQv4Menus(port, dialogs);
    dialogs.percent(0);
    dialogs.say(menuText("Auslesen beendet!"));
    return menus;
}

// The confirmation comes first. beforeOpen then refuses a list that was not read from a logger,
// meaning one that is empty or whose first menu number is not positive.
bool writeQv4MenuTable(TIrPort& port, const std::vector<Qv4Menu>& menus, const LoggerDialogs& dialogs) {
    if (!dialogs.yes(menuText("Achtung! Alle Messungen im Speicher werden gelöscht.")))
        return false;
    const bool chosen = chooseQv4(port, dialogs, [&] {
        if (menus.empty() || menus.front().menuNumber <= 0) {
            dialogs.say(menuText("Bitte erst das Menü lesen."));
            return false;
        }
        return true;
    });
    if (!chosen)
        return false;
    PortCloser closer(port);
    port.set_StopOnError(true);
    struct StopOnErrorBack {
        TIrPort& port;
        ~StopOnErrorBack() { port.set_StopOnError(false); }
    } back{port};
    for (const Qv4Menu& m : menus) {
        // Each menu goes back to the slot it was read from; a slot outside the table is never written.
        if (m.slot < 1 || m.slot > kQv4Menus)
            continue;
        const std::uint32_t settings = qv4SettingsAddress(m.slot);
        // A slot whose permission byte in the logger is 0 is skipped, just as reading drops such
        // slots.
        if (port.Lese_aus_RAM(settings + kQv4PermissionOffset, 0, 1).at(0) == 0)
            continue;
        const auto write = [&](std::uint32_t address, const std::string& bytes) {
            port.Schreibe_in_RAM(address, 0, bytes);
        };
        // Low byte first: 300 gives 0x2C, 0x01.
        const auto le16 = [](int v) {
            return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
        };
        for (int l = 0; l < 3; ++l)
            write(qv4NameAddress(l, m.slot), qv4NameBytes(m.names[static_cast<std::size_t>(l)]));
        for (int l = 0; l < 3; ++l)
            write(qv4ShortAddress(l, m.slot), qv4ShortBytes(m.shortNames[static_cast<std::size_t>(l)]));
        for (int l = 0; l < 3; ++l)
            write(qv4FlagAddress(l, m.slot),
                  std::string(1, static_cast<char>(m.visible[static_cast<std::size_t>(l)])));
        // The settings layout is: preset minutes as LE16 at +0, mode at +2, interval at +3,
        // permission at +22, form factor as LE16 at +23.
        write(settings, le16(m.presetMinutes));
        write(settings + 2, std::string(1, static_cast<char>(m.storageMode)));
        write(settings + 3, std::string(1, static_cast<char>(m.storageInterval)));
        write(settings + kQv4PermissionOffset, std::string(1, static_cast<char>(m.permission)));
        write(settings + 23, le16(m.formFactor));
        if (dialogs.pump)
            dialogs.pump();
    }
    // A memory the logger did not clear is reported; reset and clock still follow, but the write is not
    // reported as done.
    const bool cleared = port.Speicher_loeschen2(kQv4ClearWaitMs);
    if (!cleared)
        dialogs.say(menuText("Fehler beim Löschen des Speichers!"));
    const bool reset = port.R593_SoftReset();
    if (dialogs.sleep)
        dialogs.sleep(kQv4ResetWaitMs);
    // The clock is set only after a successful reset and the pause.
    const bool clock = reset && port.Datum_Uhrzeit_Setzen();
    dialogs.percent(0);
    // A clock or reset failure is reported in place of the clear failure, and neither case gets
    // the completion message.
    if (!clock) {
        dialogs.say(menuText("IR-Kommunikationsfehler!"));
        return false;
    }
    if (!cleared)
        return false;
    dialogs.say(menuText("Schreibvorgang abgeschlossen."));
    return true;
}

// Every entry is encoded before the port is touched, so one out-of-range duration stops everything
// with nothing sent.
bool programAllQv4(TIrPort& port, const std::vector<Qv4Programmed>& list, const LoggerDialogs& dialogs) {
    std::vector<std::string> entries;
    for (const Qv4Programmed& m : list) {
        try {
            entries.push_back(qv4EntryBytes(m));
        } catch (const EConvertError&) {
            dialogs.say(qv4ProgramText("Stoppzeit kleiner oder gleich Startzeit!"));
            return false;
        }
    }
    port.set_Initialisieren(false);
    setLine(port, kQv4Baud);
    std::vector<std::string> converters;
    port.GetAllUSBConverter(converters);
    port.set_Port_by_SerialNr(true);
    if (converters.empty()) {
        dialogs.say(qv4ProgramText("Kein Logger angeschlossen!"));
        return false;
    }
    QStringList programmed, failed;
    for (const std::string& converter : converters) {
        PortCloser closer(port);
        std::string version;
        try {
            port.set_Port(converter);
            port.set_Initialisieren(true);
            version = port.LeseSoftwareversion();
        } catch (const std::exception&) {
            dialogs.say(qv4ProgramText("IR-Kommunikationsfehler!"));
            return false;
        }
        // If the EEPROM serial read throws, the logger is named by its converter.
        std::string serial = converter;
        try {
            serial = port.LeseStringAusEPROM(kQv4SerialBank, kQv4SerialAddress, 8);
            // A non-QV4 or a failure to open ends the whole run, leaving any loggers done before
            // it already programmed.
            if (version.compare(0, 3, "570") != 0) {
                dialogs.say(qv4ProgramText("Gerät ist kein QV4!"));
                return false;
            }
            bool ok = true;
            for (std::size_t p = 0; p < entries.size() && ok; ++p) {
                // Entry p starts at 55379 + 30 p, so entry 2 is at 55439. Each split follows the
                // layout of qv4EntryBytes: 9 bytes each for time and date, then menu at 18,
                // duration at 19..20, mode at 21 and interval at 22.
                const auto at = static_cast<std::uint16_t>(kQv4EntryBase + kQv4EntryStride * p);
                const std::string& e = entries[p];
                // start time and date texts with their zero bytes, then menu, duration, mode, interval
                ok = port.SchreibeStringInEPROM(kQv4ProgramBank, at, e.substr(0, 9), false) &&
                     port.SchreibeStringInEPROM(kQv4ProgramBank, static_cast<std::uint16_t>(at + 9),
                                                e.substr(9, 9), false) &&
                     port.SchreibeByteInEPROM(kQv4ProgramBank, static_cast<std::uint16_t>(at + 18),
                                              static_cast<std::uint8_t>(e[18])) &&
                     port.SchreibeStringInEPROM(kQv4ProgramBank, static_cast<std::uint16_t>(at + 19),
                                                e.substr(19, 2), false) &&
                     port.SchreibeByteInEPROM(kQv4ProgramBank, static_cast<std::uint16_t>(at + 21),
                                              static_cast<std::uint8_t>(e[21])) &&
                     port.SchreibeByteInEPROM(kQv4ProgramBank, static_cast<std::uint16_t>(at + 22),
                                              static_cast<std::uint8_t>(e[22]));
                // The loop runs only when entries exist, so the divisor is never zero.
                dialogs.percent(static_cast<int>((p + 1) * 100 / entries.size()));
            }
            // After the entries come the count byte, the values 1 and 0 at the next two addresses,
            // the clock and a soft reset. && stops at the first failure.
            ok = ok &&
                 port.SchreibeByteInEPROM(kQv4ProgramBank, kQv4CountAddress,
                                          static_cast<std::uint8_t>(entries.size())) &&
                 port.SchreibeByteInEPROM(kQv4ProgramBank, kQv4CountAddress + 1, 1) &&
                 port.SchreibeByteInEPROM(kQv4ProgramBank, kQv4CountAddress + 2, 0) &&
                 port.Datum_Uhrzeit_Setzen() && port.R593_SoftReset();
            dialogs.percent(0);
            (ok ? programmed : failed) << fromDevice(serial);
        } catch (const std::exception&) {
            dialogs.percent(0);
            failed << fromDevice(serial);
        }
    }
    QString summary = qv4ProgramText("Logger programmiert: ") + programmed.join(QLatin1Char(','));
    if (!failed.isEmpty())
        summary +=
            QLatin1Char('\n') + qv4ProgramText("Fehler beim Programmieren: ") + failed.join(QLatin1Char(','));
    dialogs.say(summary);
    // True only when no logger failed, even if none was programmed.
    return failed.isEmpty();
}

} // namespace qvlogger
