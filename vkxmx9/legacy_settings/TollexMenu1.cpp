/*
 * Keeps the 15 measurement menus as raw 50-byte entries and moves them between menu files, the
 * list and item dialog, and EEPROM bank 0. TMenueEintrag holds the bytes in file layout, while
 * readMenu and writeMenu map each field to its own offset inside the entry's EEPROM block, so the
 * two layouts differ. loadFile and readMenu fill a copy and assign it to the caller's Menu only at
 * the end, so a refused file or a read that raises leaves the menu as it was.
 */
#include "TollexMenu1.h"

#include "irport.h"
#include "vkx_tools.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace tollex1 {

std::string TMenueEintrag::name() const {
    // The length byte is clamped to 21, so a larger stored length never reads past offset 23 into
    // the printer byte at 24.
    const int n = std::min<int>(b[2], kMaxName);
    return std::string(reinterpret_cast<const char*>(&b[3]), std::size_t(n));
}

void TMenueEintrag::setName(const std::string& bytes) {
    // Longer input is cut to 21 bytes; name bytes after the copied ones keep their old contents.
    const std::size_t n = std::min<std::size_t>(bytes.size(), kMaxName);
    b[2] = static_cast<std::uint8_t>(n);
    std::memcpy(&b[3], bytes.data(), n);
}

std::string TMenueEintrag::shortCode() const {
    // Length byte at 46, text at 47..48; a length above 2 is read as 2.
    return std::string(reinterpret_cast<const char*>(&b[47]), std::min<std::size_t>(b[46], 2));
}

void TMenueEintrag::setShortCode(const std::string& bytes) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 2);
    b[46] = static_cast<std::uint8_t>(n);
    std::memcpy(&b[47], bytes.data(), n);
}

namespace {

QByteArray numberText(int v) {
    // Plain decimal text with a minus sign for negatives; e.g. -100 gives "-100", already 4
    // characters.
    QByteArray t = QByteArray::number(v);
    return t;
}

int textNumber(const QByteArray& field) {
    // File fields are NUL-padded, so the number ends at the first zero byte; a field with no
    // digits gives 0 from toInt.
    const qsizetype zero = field.indexOf('\0');
    return (zero < 0 ? field : field.left(zero)).toInt();
}

bool entryBoundsOk(const TMenueEintrag& e) {
    // The same bounds name() and shortCode() clamp to; loadFile refuses any entry beyond them.
    return e.b[2] <= kMaxName && e.b[46] <= 2;
}

} // namespace

std::optional<QByteArray> saveFile(const Menu& menu, QString* problem) {
    const QByteArray range = numberText(menu.Messbereich), swv = numberText(menu.SWV);
    // Each number has a 4-byte field; e.g. a range of 10000 needs 5 characters and the save is
    // refused.
    if (range.size() > 4 || swv.size() > 4) {
        if (problem)
            *problem = QString::fromUtf8(
                range.size() > 4 ? QT_TRANSLATE_NOOP("Tfrm_Tollex_Menue", "FEHLER in Messbereich")
                                 : QT_TRANSLATE_NOOP("Tfrm_Tollex_Menue", "FEHLER in SW-Version"));
        return std::nullopt;
    }
    // Layout: "002", range (4 bytes, NUL-padded), version number (4 bytes), then the 15 raw
    // entries: 3 + 4 + 4 + 750 = 761 bytes.
    QByteArray out("002");
    out += range.leftJustified(4, '\0');
    out += swv.leftJustified(4, '\0');
    for (const TMenueEintrag& e : menu.entries)
        out.append(reinterpret_cast<const char*>(e.b.data()), kEntrySize);
    return out;
}

bool loadFile(const QByteArray& bytes, Menu& menu, QString* problem) {
    const auto refuse = [&](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    // left(3) of a shorter array returns what is there, so a file under 3 bytes matches neither
    // tag and is refused.
    const QByteArray version = bytes.left(3);
    Menu loaded = menu;
    if (version == "002") {
        if (bytes.size() != kFile002Size)
            return refuse(QString::fromUtf8(QT_TRANSLATE_NOOP("Tfrm_Tollex_Menue", "Menüversion ungültig!")));
        // Range at bytes 3..6 and version number at 7..10, each read up to its first NUL.
        loaded.Messbereich = textNumber(bytes.mid(3, 4));
        loaded.SWV = textNumber(bytes.mid(7, 4));
        for (int k = 0; k < kEntries; ++k)
            std::memcpy(loaded.entries[k].b.data(), bytes.constData() + 11 + k * kEntrySize, kEntrySize);
    } else if (version == "001") {
        // Version "001" has no range or version fields: 3 + 15 × 48 = 723 bytes, and the loaded
        // menu keeps the caller's range and version number.
        if (bytes.size() != kFile001Size)
            return refuse(QString::fromUtf8(QT_TRANSLATE_NOOP("Tfrm_Tollex_Menue", "Menüversion ungültig!")));
        for (int k = 0; k < kEntries; ++k) {
            const auto* old =
                reinterpret_cast<const std::uint8_t*>(bytes.constData() + 3 + k * kOldEntrySize);
            TMenueEintrag e;
            std::memcpy(e.b.data(), old, 26);           // offsets 0..25: first byte, visible, name, printer
            std::memcpy(e.b.data() + 28, old + 26, 22); // the rest moves behind the permitted drop
            // The old entry has no permitted drop, so offsets 26..27 get -1, stored as 0xFF 0xFF.
            e.setWord(Druckabfall, -1);
            loaded.entries[k] = e;
        }
    } else {
        return refuse(QString::fromUtf8(QT_TRANSLATE_NOOP("Tfrm_Tollex_Menue", "Menüversion ungültig!")));
    }
    // Checked for both versions before anything is assigned, so one bad entry refuses the whole
    // file.
    for (const TMenueEintrag& e : loaded.entries)
        if (!entryBoundsOk(e))
            return refuse(QString::fromUtf8(QT_TRANSLATE_NOOP("Tfrm_Tollex_Menue", "Menüversion ungültig!")));
    menu = loaded;
    return true;
}

QString listLine(int k, const TMenueEintrag& e) {
    const auto flag = [](bool on) {
        // Both variants pad the word so that Ja and Nein take the same width in the list columns.
        return on ? QStringLiteral(" ") + QStringLiteral(" Ja ") + QStringLiteral("   ")
                  : QStringLiteral(" ") + QStringLiteral(" Nein ") + QStringLiteral(" ");
    };
    // E.g. k = 0 gives "01 "; the name is padded to 21 columns, then the first flag is Ja when
    // visible is 1 and the second when the printer byte is 255.
    return QStringLiteral("%1 ").arg(k + 1, 2, 10, QLatin1Char('0')) +
           OemToString(e.name()).leftJustified(21) + flag(e.visible() == 1) + flag(e.printer() == 255);
}

PressureScale pressureScale(int range, int swv) {
    // Versions up to 12 show the byte as it is; otherwise the range chooses: e.g. range 25 and
    // version 13 show byte 123 as 12.3 with one decimal, and ranges above 250 show byte 50 as 500.
    if (swv <= 12)
        return {0, 1};
    if (range <= 25)
        return {1, 0.1};
    if (range <= 250)
        return {0, 1};
    return {0, 10};
}

double showPressure(std::uint8_t b, int range, int swv) {
    return b * pressureScale(range, swv).factor;
}

std::uint8_t storePressure(double value, int range, int swv) {
    // The value is divided by the same factor and rounded, and only the low 8 bits are kept; e.g.
    // range 25, version 13: 12.34 becomes lround(123.4) = 123.
    const long v = std::lround(value / pressureScale(range, swv).factor);
    return static_cast<std::uint8_t>(v & 0xFF);
}

std::optional<int> printModePosition(int code) {
    // Returns the list index of the code in kPrintModes, e.g. 24 gives 4.
    for (int i = 0; i < 5; ++i)
        if (kPrintModes[i] == code)
            return i;
    return std::nullopt;
}

int versionNumber(const std::string& versionText) {
    // E.g. "1.13" gives 13 and "1.9" gives 9; no point, or no digits after it, gives 0.
    const auto point = versionText.find('.');
    if (point == std::string::npos)
        return 0;
    return QByteArray::fromStdString(versionText.substr(point + 1, 2)).toInt();
}

void readIdentity(TIrPort& port, int& swv, int& range) {
    // For versions below 13 the stored range is divided by 1000, e.g. 25000 becomes 25.
    swv = versionNumber(port.LeseStringAusEPROM(0, 660, 0));
    range = port.LeseIntegerAusEPROM(0, 91);
    if (swv < 13)
        range /= 1000;
}

void readMenu(TIrPort& port, Menu& menu, const SettingsProgress& progress) {
    // A copy is filled so that an exception during any read leaves the caller's menu untouched.
    Menu read = menu;
    readIdentity(port, read.SWV, read.Messbereich);
    for (int k = 0; k < kEntries; ++k) {
        const std::uint16_t a = entryAddress(k);
        TMenueEintrag e;
        e.b[0] = port.LeseByteAusEPROM(0, a);
        e.setVisible(port.LeseByteAusEPROM(0, a + 1));
        // A zero length skips the string read and leaves the name empty.
        const std::uint8_t length = port.LeseByteAusEPROM(0, a + 2);
        e.setName(length ? port.LeseStringAusEPROM(0, a + 3, std::min<int>(length, kMaxName))
                         : std::string());
        // EEPROM offsets differ from entry offsets: the printer byte at a + 32 goes to entry byte
        // 24, the words from a + 90 to their WordField offsets.
        e.setPrinter(port.LeseByteAusEPROM(0, a + 32));
        e.setWord(UntererGrenzwert, port.LeseIntegerAusEPROM(0, a + 90));
        e.setWord(ObererGrenzwert, port.LeseIntegerAusEPROM(0, a + 106));
        e.setWord(Speicherintervall, port.LeseIntegerAusEPROM(0, a + 116));
        e.setWord(MinSpeicherzeit, port.LeseIntegerAusEPROM(0, a + 118));
        e.setWord(Dauer, port.LeseIntegerAusEPROM(0, a + 120));
        e.setWord(Grafikdruck, port.LeseIntegerAusEPROM(0, a + 122));
        e.setWord(Druckintervall, port.LeseIntegerAusEPROM(0, a + 124));
        e.b[kPminOffset] = port.LeseByteAusEPROM(0, a + 126);
        e.b[kPmaxOffset] = port.LeseByteAusEPROM(0, a + 127);
        e.setWord(Hilfslinien, port.LeseIntegerAusEPROM(0, a + 128));
        e.setWord(Druckabfall, port.LeseIntegerAusEPROM(0, a + 130));
        // Only entries 2..13 have a short code, stored apart from the entry at 1002 + 4k.
        if (hasShortCode(k))
            e.setShortCode(port.LeseStringAusEPROM(0, shortCodeAddress(k), 2));
        read.entries[k] = e;
        if (progress)
            progress(k + 1, kEntries);
    }
    menu = read;
}

void writeMenu(TIrPort& port, const Menu& menu, const SettingsProgress& progress) {
    DeviceWrites writes;
    // This step sets command 9 with an empty IO string on the port and reports success itself.
    writes.command("Speicher löschen", [&] {
        port.set_Kommando(9);
        port.set_IOString(std::string());
        return true;
    });
    // Addresses 3100 and 3101 are set to 0 before any entry is written.
    writes.run("3100", [&] { return port.SchreibeByteInEPROM(0, 3100, 0); });
    writes.run("3101", [&] { return port.SchreibeByteInEPROM(0, 3101, 0); });
    for (int k = 0; k < kEntries; ++k) {
        const TMenueEintrag& e = menu.entries[k];
        const std::uint16_t a = entryAddress(k);
        const std::string where = QCoreApplication::translate("SettingsWindow", "Menüpunkt ").toStdString() + std::to_string(k + 1);
        // Each byte or word is its own checked write, labelled with the menu item number.
        const auto byte = [&](int offset, std::uint8_t v) {
            writes.run(where, [&] { return port.SchreibeByteInEPROM(0, std::uint16_t(a + offset), v); });
        };
        const auto word = [&](int offset, int field) {
            writes.run(where, [&] {
                return port.SchreibeIntegerInEPROM(0, std::uint16_t(a + offset), e.word(field));
            });
        };
        // Entry byte 0 is only read, never written back.
        byte(1, e.visible());
        const std::string name = e.name();
        writeEepromText(writes, port, 0, std::uint16_t(a + 2), name, true, where);
        // The rest of the name field is cleared, all but the first byte after the text.
        for (int pos = int(name.size()) + 2; pos <= kMaxName; ++pos)
            byte(2 + pos, 0);
        // Writes go back in the same order and to the same offsets that readMenu reads from.
        byte(32, e.printer());
        word(90, UntererGrenzwert);
        word(106, ObererGrenzwert);
        word(116, Speicherintervall);
        word(118, MinSpeicherzeit);
        word(120, Dauer);
        word(122, Grafikdruck);
        word(124, Druckintervall);
        byte(126, e.b[kPminOffset]);
        byte(127, e.b[kPmaxOffset]);
        word(128, Hilfslinien);
        word(130, Druckabfall);
        if (hasShortCode(k)) {
            std::string code = e.shortCode();
            // A shorter code is padded with blanks so both bytes of the device field are written.
            code.resize(2, ' ');
            writeEepromText(writes, port, 0, shortCodeAddress(k), code, false, where);
        }
        if (progress)
            progress(k + 1, kEntries);
    }
}

} // namespace tollex1
