/*
 * Transfers the menu slots kept in device RAM between the device and a MemTable with one row per
 * slot. Each slot has three entries (visibility flag, a menu number on the first, and a name) and
 * a packed settings record; decodeRecord and encodeRecord map that record to MenuRecord, kFields
 * fixes the table's columns and value ranges, and checkMenuTable checks every row before
 * writeMenus sends anything. Both transfers run inside MenuDataMode, which may raise the speed
 * and, at scope end, goes back to 9600 baud if raised and leaves data mode; writeMenus then clears
 * the memory, resets the device and sets its clock.
 */
#include "TollexMenu2.h"

#include "DataModeScope.h"
#include "HeaderStackReadout.h"
#include "double_code.h"
#include "irport.h"
#include "vkx_tools.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>

namespace tollex2 {

namespace {

std::uint8_t byteAt(const std::string& s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}
// Little-endian and signed; e.g. bytes 0x10 0xFF give -240.
int i16At(const std::string& s, std::size_t i) {
    return static_cast<std::int16_t>(byteAt(s, i) | byteAt(s, i + 1) << 8);
}
double singleAt(const std::string& s, std::size_t i) {
    // Four bytes are converted by the port's own float format.
    return TIrPort::IrdaCharToReal(s.substr(i, 4));
}
// Low byte first; only the low 16 bits of v are stored.
void putI16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void putSingle(std::string& out, double v) {
    out += TIrPort::IrdaRealToChar(static_cast<float>(v));
}
std::string shortCode(const QString& code) {
    // At most 2 characters are converted to OEM bytes and blanks pad the rest, e.g. "A" becomes "A
    // ".
    std::string bytes = StringToOem(code.left(2));
    bytes.resize(2, ' ');
    return bytes;
}

// size applies to string fields and min/max to integer fields; float fields use neither.
struct FieldSpec {
    const char* name;
    TFieldType type;
    int size;
    int min; // value range of the device field (integer fields)
    int max;
};

// The table's fields in order, with the ranges the device fields can hold.
const FieldSpec kFields[] = {
    {"MenuNumber", TFieldType::ftInteger, 0, 1, kSlots},
    {"Bezeichnung1", TFieldType::ftString, 21, 0, 0},
    {"Kuerzel1", TFieldType::ftString, 2, 0, 0},
    {"Sichtbar1", TFieldType::ftInteger, 0, 0, 255},
    {"Bezeichnung2", TFieldType::ftString, 21, 0, 0},
    {"Kuerzel2", TFieldType::ftString, 2, 0, 0},
    {"Sichtbar2", TFieldType::ftInteger, 0, 0, 255},
    {"Bezeichnung3", TFieldType::ftString, 21, 0, 0},
    {"Kuerzel3", TFieldType::ftString, 2, 0, 0},
    {"Sichtbar3", TFieldType::ftInteger, 0, 0, 255},
    {"Zeitvorgabe_Messzeit", TFieldType::ftInteger, 0, -32768, 32767},
    {"Speichermodus", TFieldType::ftInteger, 0, 0, 255},
    {"Datenspeicherintervall", TFieldType::ftInteger, 0, 0, 255},
    {"Druckintervall", TFieldType::ftInteger, 0, 0, 255},
    {"Pmin_Ausdruck", TFieldType::ftFloat, 0, 0, 0},
    {"Hilfslinien_Ausdruck", TFieldType::ftInteger, 0, 0, 255},
    {"Pmax_Ausdruck", TFieldType::ftFloat, 0, 0, 0},
    {"Liveausdruck", TFieldType::ftInteger, 0, 0, 255},
    {"Druckabfall_Bewertung", TFieldType::ftFloat, 0, 0, 0},
    {"Temperaturkompensation", TFieldType::ftInteger, 0, 0, 255},
    {"Freigabe_Bearbeitung", TFieldType::ftInteger, 0, 0, 255},
    {"Messwert_Formfaktor", TFieldType::ftInteger, 0, -32768, 32767},
    {"Freigabe_Bewertung", TFieldType::ftInteger, 0, 0, 255},
    {"Zeitvorgabe_Beruhigungszeit", TFieldType::ftInteger, 0, -32768, 32767},
    {"Autoskalierung", TFieldType::ftInteger, 0, 0, 255},
    {"Skalierungsweite", TFieldType::ftFloat, 0, 0, 0},
};

// Reads from the table's current row, by field name.
int intField(const MemTable& t, const char* name) {
    return t.value(QString::fromLatin1(name)).toInt();
}
double realField(const MemTable& t, const char* name) {
    return t.value(QString::fromLatin1(name)).toDouble();
}
QString textField(const MemTable& t, const QString& name) {
    return t.value(name).toString();
}

} // namespace

// Reads bytes 0..36 at fixed offsets, so the caller must supply at least that many; readMenus
// checks the length before calling.
MenuRecord decodeRecord(const std::string& b) {
    MenuRecord r;
    r.Zeitvorgabe_Messzeit = i16At(b, 0);
    r.Speichermodus = byteAt(b, 2);
    r.Datenspeicherintervall = byteAt(b, 3);
    r.Druckintervall = byteAt(b, 4);
    r.Pmin_Ausdruck = singleAt(b, 5);
    r.Hilfslinien_Ausdruck = byteAt(b, 9);
    r.Kuerzel1 = OemToString(b.substr(10, 2));
    r.Pmax_Ausdruck = singleAt(b, 12);
    r.Liveausdruck = byteAt(b, 16);
    r.Druckabfall_Bewertung = singleAt(b, 17);
    r.Temperaturkompensation = byteAt(b, 21);
    r.Freigabe_Bearbeitung = byteAt(b, 22);
    r.Messwert_Formfaktor = i16At(b, 23);
    r.Freigabe_Bewertung = byteAt(b, 25);
    r.Kuerzel2 = OemToString(b.substr(26, 2));
    r.Kuerzel3 = OemToString(b.substr(28, 2));
    // Two 0xFF bytes give 0, not the -1 they would otherwise decode to.
    r.Zeitvorgabe_Beruhigungszeit = byteAt(b, 30) == 0xFF && byteAt(b, 31) == 0xFF ? 0 : i16At(b, 30);
    r.Autoskalierung = byteAt(b, 32);
    r.Skalierungsweite = singleAt(b, 33);
    return r;
}

// Same offsets as decodeRecord; the permission argument replaces the row's Freigabe_Bearbeitung at
// byte 22, and each one-byte field keeps only the low byte of its value.
std::string encodeRecord(const MenuRecord& r, std::uint8_t permission) {
    std::string out;
    putI16(out, r.Zeitvorgabe_Messzeit);
    out.push_back(static_cast<char>(r.Speichermodus));
    out.push_back(static_cast<char>(r.Datenspeicherintervall));
    out.push_back(static_cast<char>(r.Druckintervall));
    putSingle(out, r.Pmin_Ausdruck);
    out.push_back(static_cast<char>(r.Hilfslinien_Ausdruck));
    out += shortCode(r.Kuerzel1);
    putSingle(out, r.Pmax_Ausdruck);
    out.push_back(static_cast<char>(r.Liveausdruck));
    putSingle(out, r.Druckabfall_Bewertung);
    out.push_back(static_cast<char>(r.Temperaturkompensation));
    out.push_back(static_cast<char>(permission));
    putI16(out, r.Messwert_Formfaktor);
    out.push_back(static_cast<char>(r.Freigabe_Bewertung));
    out += shortCode(r.Kuerzel2);
    out += shortCode(r.Kuerzel3);
    putI16(out, r.Zeitvorgabe_Beruhigungszeit);
    out.push_back(static_cast<char>(r.Autoskalierung));
    putSingle(out, r.Skalierungsweite);
    return out;
}

std::string encodeName(const QString& name) {
    // The text stops at its first line feed and is cut to kNameLength; a shorter name gets a line
    // feed after it and blanks up to kNameLength, e.g. "AB" becomes "AB\n" and blanks, while a
    // name of full length gets no line feed.
    std::string bytes = StringToOem(name);
    if (const auto lf = bytes.find('\n'); lf != std::string::npos)
        bytes.resize(lf);
    if (bytes.size() > std::size_t(kNameLength))
        bytes.resize(kNameLength);
    if (bytes.size() < std::size_t(kNameLength))
        bytes.push_back('\n');
    bytes.resize(kNameLength, ' ');
    return bytes;
}

QString decodeName(const std::string& bytes) {
    return deviceNameText(bytes);
}

// The first call builds the columns from kFields on the closed table; later calls only empty the
// rows and keep the columns.
void MakeMemoryTables(MemTable& aktMenu) {
    if (aktMenu.fieldCount() == 0) {
        aktMenu.close();
        for (const FieldSpec& f : kFields)
            aktMenu.addField(QString::fromLatin1(f.name), f.type, f.size);
    } else {
        aktMenu.emptyTable();
    }
    aktMenu.open();
}

// Returns the first problem found, or an empty string when the table fits kFields and every value
// is in range.
QString checkMenuTable(const MemTable& t) {
    const QList<FieldDef>& fields = t.fields();
    if (fields.size() != int(std::size(kFields)))
        return QCoreApplication::translate("Tfrm_Tollex_Menu2", "Die Tabelle hat %1 statt %2 Felder.")
            .arg(fields.size())
            .arg(std::size(kFields));
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSpec& f = kFields[i];
        // Names are compared case-insensitively; a string column may be declared shorter than
        // kFields but not longer.
        if (fields[i].name.compare(QLatin1String(f.name), Qt::CaseInsensitive) != 0 ||
            fields[i].type != f.type)
            return QCoreApplication::translate("Tfrm_Tollex_Menu2", "Feld %1 ist nicht \"%2\".").arg(i + 1).arg(QLatin1String(f.name));
        if (f.type == TFieldType::ftString && fields[i].size > f.size)
            return QCoreApplication::translate("Tfrm_Tollex_Menu2", "Feld \"%1\" ist zu lang.").arg(QLatin1String(f.name));
    }
    for (int row = 0; row < t.recordCount(); ++row) {
        const int number = t.valueAt(row, 0).toInt();
        for (int i = 0; i < fields.size(); ++i) {
            const FieldSpec& f = kFields[i];
            const QVariant v = t.valueAt(row, i);
            bool bad = false;
            if (f.type == TFieldType::ftInteger)
                bad = (i == 0 && !v.isValid()) || v.toLongLong() < f.min || v.toLongLong() > f.max;
            else if (f.type == TFieldType::ftFloat)
                bad = !std::isfinite(v.toDouble()) || std::fabs(v.toDouble()) > 3.0e38;
            else
                bad = v.toString().size() > f.size;
            if (bad)
                return QCoreApplication::translate("Tfrm_Tollex_Menu2",
                                                   "Menüpunkt %1: Wert von \"%2\" ungültig.")
                    .arg(number)
                    .arg(QLatin1String(f.name));
        }
    }
    return {};
}

// Reads the current row, so writeMenus moves to the row first.
MenuRecord recordOfCurrentRow(const MemTable& t) {
    MenuRecord r;
    r.Zeitvorgabe_Messzeit = intField(t, "Zeitvorgabe_Messzeit");
    r.Speichermodus = intField(t, "Speichermodus");
    r.Datenspeicherintervall = intField(t, "Datenspeicherintervall");
    r.Druckintervall = intField(t, "Druckintervall");
    r.Pmin_Ausdruck = realField(t, "Pmin_Ausdruck");
    r.Hilfslinien_Ausdruck = intField(t, "Hilfslinien_Ausdruck");
    r.Kuerzel1 = textField(t, QStringLiteral("Kuerzel1"));
    r.Pmax_Ausdruck = realField(t, "Pmax_Ausdruck");
    r.Liveausdruck = intField(t, "Liveausdruck");
    r.Druckabfall_Bewertung = realField(t, "Druckabfall_Bewertung");
    r.Temperaturkompensation = intField(t, "Temperaturkompensation");
    r.Freigabe_Bearbeitung = intField(t, "Freigabe_Bearbeitung");
    r.Messwert_Formfaktor = intField(t, "Messwert_Formfaktor");
    r.Freigabe_Bewertung = intField(t, "Freigabe_Bewertung");
    r.Kuerzel2 = textField(t, QStringLiteral("Kuerzel2"));
    r.Kuerzel3 = textField(t, QStringLiteral("Kuerzel3"));
    r.Zeitvorgabe_Beruhigungszeit = intField(t, "Zeitvorgabe_Beruhigungszeit");
    r.Autoskalierung = intField(t, "Autoskalierung");
    r.Skalierungsweite = realField(t, "Skalierungsweite");
    return r;
}

std::optional<int> printLength(int measurementMinutes, int settlingMinutes, int storageInterval,
                               int printInterval) {
    // E.g. 10 minutes measurement, 5 minutes settling, storage interval 2 and print interval 3:
    // 900 / (2 × 3 × 27.5 = 165) = 5.45, rounded to 5; a zero interval gives nothing.
    const double divisor = double(storageInterval) * printInterval * 27.5;
    if (divisor == 0)
        return std::nullopt;
    return int(std::lround((measurementMinutes * 60.0 + settlingMinutes * 60.0) / divisor));
}

namespace {

// Data mode for a menu transfer: the fastest speed is asked once; raise() switches device and port to it
// (when the device offers one), and the end of the scope goes back to 9600 baud and leaves data mode,
// whatever happened in between.
class MenuDataMode {
public:
    explicit MenuDataMode(TIrPort& port) : m_port(port) {
        // The speed is asked once, when the scope begins.
        ErmittleDatenmodusBaudrate(m_port, m_code, m_baud);
    }
    ~MenuDataMode() {
        if (m_raised)
            changeSpeed(m_port, 0, "9600");
        BeendeDatenmodus(m_port);
    }
    MenuDataMode(const MenuDataMode&) = delete;
    MenuDataMode& operator=(const MenuDataMode&) = delete;
    // Codes 0 and 128 keep the current speed; the call may be repeated, and m_raised stays set
    // once a change succeeds.
    void raise() {
        if (m_code != 0 && m_code != 128 && changeSpeed(m_port, m_code, m_baud))
            m_raised = true;
    }

private:
    TIrPort& m_port;
    std::uint8_t m_code = 0;
    std::string m_baud = "9600";
    bool m_raised = false;
};

} // namespace

void readMenus(TIrPort& port, MemTable& aktMenu, const SettingsProgress& progress) {
    MenuDataMode mode(port);
    // The table is emptied first and rows are appended only after every slot is read, so a read
    // that raises leaves it empty.
    MakeMemoryTables(aktMenu);
    QList<MemTable::Row> rows;
    for (int slot = 1; slot <= kSlots; ++slot) {
        mode.raise();
        QString names[3];
        int flags[3];
        int number = 0;
        for (int k = 1; k <= 3; ++k) {
            // Each entry is read as flag, number byte and name; a short read raises the transfer
            // error.
            const std::string entry = port.Lese_aus_RAM(entryAddress(k, slot), 0, 2 + kNameLength);
            if (entry.size() < std::size_t(2 + kNameLength))
                throw EUebertragungsfehler("ERROR read menu");
            flags[k - 1] = byteAt(entry, 0);
            if (k == 1)
                number = byteAt(entry, 1);
            names[k - 1] = decodeName(entry.substr(2));
        }
        const std::string bytes = port.Lese_aus_RAM(recordAddress(slot), 0, kRecordLength);
        if (bytes.size() < std::size_t(kRecordLength))
            throw EUebertragungsfehler("ERROR read menu");
        const MenuRecord r = decodeRecord(bytes);
        if (progress)
            progress(slot, kSlots);
        // Slots with a zero edit permission are still read and counted in the progress but get no
        // row.
        if (r.Freigabe_Bearbeitung == 0)
            continue; // not released for editing
        rows.append({number,
                     names[0],
                     r.Kuerzel1,
                     flags[0],
                     names[1],
                     r.Kuerzel2,
                     flags[1],
                     names[2],
                     r.Kuerzel3,
                     flags[2],
                     r.Zeitvorgabe_Messzeit,
                     r.Speichermodus,
                     r.Datenspeicherintervall,
                     r.Druckintervall,
                     r.Pmin_Ausdruck,
                     r.Hilfslinien_Ausdruck,
                     r.Pmax_Ausdruck,
                     r.Liveausdruck,
                     r.Druckabfall_Bewertung,
                     r.Temperaturkompensation,
                     r.Freigabe_Bearbeitung,
                     r.Messwert_Formfaktor,
                     r.Freigabe_Bewertung,
                     r.Zeitvorgabe_Beruhigungszeit,
                     r.Autoskalierung,
                     r.Skalierungsweite});
    }
    for (const MemTable::Row& row : rows)
        aktMenu.appendRecord(row);
    aktMenu.first();
}

int writeMenus(TIrPort& port, MemTable& aktMenu, TransportHost& host, const SettingsProgress& progress) {
    // A pending edit is posted so that the check and the write see it.
    if (aktMenu.state() == MemTable::State::Edit || aktMenu.state() == MemTable::State::Insert)
        aktMenu.post();
    // Any invalid row stops the write before data mode starts or anything is sent.
    if (const QString problem = checkMenuTable(aktMenu); !problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
    DeviceWrites writes;
    int written = 0;
    {
        // The block ends the data mode scope before the delays and commands below.
        MenuDataMode mode(port);
        mode.raise();
        const int rows = aktMenu.recordCount();
        for (int row = 0; row < rows; ++row) {
            const int n = aktMenu.valueAt(row, 0).toInt();
            const std::string where = QCoreApplication::translate("SettingsWindow", "Menüpunkt ").toStdString() + std::to_string(n);
            aktMenu.moveTo(row);
            // The device's own permission byte is read for each row; 0 skips the row, and any
            // other value is written back unchanged instead of the row's value.
            const std::string permissionByte = port.Lese_aus_RAM(recordAddress(n) + kPermissionOffset, 0, 1);
            if (permissionByte.empty())
                throw DeviceWriteFailed(where, writes.done() > 0);
            const std::uint8_t permission = byteAt(permissionByte, 0);
            if (permission == 0)
                continue;
            // Per row the three names go first, then the three visibility flags, then the record.
            for (int k = 1; k <= 3; ++k) {
                const QString name = aktMenu.value(QStringLiteral("Bezeichnung%1").arg(k)).toString();
                writes.run(where,
                           [&] { return port.Schreibe_in_RAM(nameAddress(k, n), 0, encodeName(name)); });
            }
            for (int k = 1; k <= 3; ++k) {
                const int flag = aktMenu.value(QStringLiteral("Sichtbar%1").arg(k)).toInt();
                writes.run(where, [&] {
                    return port.Schreibe_in_RAM(entryAddress(k, n), 0,
                                                std::string(1, static_cast<char>(flag)));
                });
            }
            const std::string record = encodeRecord(recordOfCurrentRow(aktMenu), permission);
            writes.run(where, [&] { return port.Schreibe_in_RAM(recordAddress(n), 0, record); });
            // Counts only rows actually sent, not those skipped for a zero permission.
            ++written;
            if (progress)
                progress(row + 1, rows);
        }
    }
    // After the transfer the memory is cleared, the device reset and its clock set, with waits of
    // 2, 2 and 5 seconds between steps.
    DelayMS(host, 2000);
    writes.command("Speicher löschen", [&] { return port.Speicher_loeschen2(50000); });
    DelayMS(host, 2000);
    writes.command("Reset", [&] { return port.R593_SoftReset(); });
    DelayMS(host, 5000);
    writes.command("Uhrzeit setzen", [&] { return port.Datum_Uhrzeit_Setzen(); });
    return written;
}

} // namespace tollex2
