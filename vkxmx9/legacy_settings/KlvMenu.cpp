/*
 * Reads and writes the menu setup of a KLV device through a TIrPort. readMenu asks the type, then
 * reads version, language, serial number and release marks, and fills a Read with the items listed
 * from the item block of the device language. writeMenu takes that Read together with the edited
 * rows: it checks version and serial against the Read, writes the visibility flags and the
 * autostart number, restarts the device and sets its clock. The autostart helpers clear forbidden
 * marks and reduce the marks to one number.
 */
#include "KlvMenu.h"

#include "vkx_tools.h"

#include <QCoreApplication>

#include <cmath>

namespace klvmenu {

namespace {

// Splits the linear address into IR address and bank. A short answer raises EUebertragungsfehler
// with the received and requested counts, so callers may index up to count-1.
std::string ramBytes(TIrPort& port, std::uint32_t address, std::uint32_t count) {
    const std::string bytes =
        port.Lese_aus_RAM(TIrPort::Adr_To_IRAdresse(address), TIrPort::Adr_To_IRBank(address), count);
    if (bytes.size() < count)
        throw EUebertragungsfehler("Lese_aus_RAM: " + std::to_string(bytes.size()) + " / " +
                                   std::to_string(count));
    return bytes;
}

// Trailing spaces are trimmed. Sub types 1, 2 and 46 skip the umlaut conversion before
// OemToString.
QString itemName(std::string bytes, int subType) {
    bytes = TextBisNull(bytes);
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.pop_back();
    if (subType != 1 && subType != 2 && subType != 46)
        bytes = WandleGeraeteUmlaute(bytes);
    return OemToString(bytes);
}

} // namespace

// Language 2 gives 10267 and language 3 gives 18459; every other byte gives 2075. The blocks lie
// 8192 apart.
std::uint32_t languageBlock(std::uint8_t language) {
    return language == 2 ? 10267u : language == 3 ? 18459u : 2075u;
}

// Mark 1 is always listed, mark 255 only when the item is visible, and any other mark never.
bool offered(std::uint8_t releaseMark, std::uint8_t visibility) {
    return releaseMark == 1 || (releaseMark == 255 && visibility != 0);
}

// Fills a local Read and assigns `result` only on Done, so every early return leaves it untouched.
// Only the type question's exception is caught; later exchange failures propagate.
ReadOutcome readMenu(TIrPort& port, Read& result, const std::function<void(int)>& progress) {
    Read read;
    try {
        read.type = port.KLV_Typ2(true);
    } catch (const std::exception&) {
        return ReadOutcome::TransferError;
    }
    if (read.type.MainType == 0 || read.type.Sub_Type == 0)
        return ReadOutcome::NotKlv;
    read.swVersion = port.LeseStringAusEPROM(kBank, kVersionAddress, 8);
    // Sub type 61 counts as no KLV even when the version is complete.
    if (read.swVersion.size() < 8 || read.type.Sub_Type == 61)
        return ReadOutcome::NoKlv;
    const std::uint8_t language = port.LeseByteAusEPROM(kBank, kLanguageAddress);
    read.serNr = port.LeseStringAusEPROM(kBank, kSerialAddress, 8);
    const std::string marks = ramBytes(port, kReleaseMarks, kItems);
    for (int i = 0; i < kItems; ++i)
        read.releaseMarks[i] = static_cast<std::uint8_t>(marks[i]);
    // Sub type 1 returns only after the release marks were read, but before any item is read.
    if (read.type.Sub_Type == 1)
        return ReadOutcome::Incompatible;
    const std::uint32_t block = languageBlock(language);
    for (int n = 1; n <= kItems; ++n) {
        if (progress)
            progress(int(std::lround(n * 100.0 / kItems)));
        // Each item takes 27 bytes, of which 26 are read: byte 0 is the visibility, bytes 2..25
        // the name. For example, item 3 in language 1 starts at 2075 + 54 = 2129.
        const std::string item = ramBytes(port, block + kItemBytes * (n - 1), kNameOffset + kNameBytes);
        const auto visibility = static_cast<std::uint8_t>(item[0]);
        // The autostart byte is read again for every item; a row is marked as autostart only when
        // that byte equals its number.
        const std::uint8_t autostart = port.LeseByteAusEPROM(kBank, kAutostartAddress);
        read.visibilityRead[n - 1] = visibility;
        if (offered(read.releaseMarks[n - 1], visibility))
            read.rows.push_back({itemName(item.substr(kNameOffset, kNameBytes), read.type.Sub_Type),
                                 visibility != 0, n, autostart == n});
    }
    result = std::move(read);
    return ReadOutcome::Done;
}

void applyAutostartRules(std::vector<Row>& rows, int mainType) {
    // For example, on main type 3, item 20 loses its mark even when visible.
    for (Row& r : rows)
        if (r.nr == 1 || r.nr >= 24 || (r.nr == 8 && mainType == 1) || (r.nr > 18 && mainType == 3) ||
            !r.visible)
            r.autostart = false;
}

// Counts the marked rows. For example, marks on items 5 and 9 give 2 marks, extraMarks 1 and the
// return value 255.
std::uint8_t autostartNumber(const std::vector<Row>& rows, int* extraMarks) {
    int marks = 0;
    std::uint8_t number = kNoAutostart;
    for (const Row& r : rows)
        if (r.autostart && ++marks == 1)
            number = static_cast<std::uint8_t>(r.nr);
    if (extraMarks)
        *extraMarks = marks > 1 ? marks - 1 : 0;
    return marks == 1 ? number : kNoAutostart;
}

WriteOutcome writeMenu(TIrPort& port, const Read& read, std::vector<Row>& rows, int* extraAutostarts,
                       const std::function<void(int)>& progress) {
    // The rules change the caller's rows in place, so the caller sees the cleared marks.
    applyAutostartRules(rows, read.type.MainType);
    bool anyVisible = false;
    for (const Row& r : rows)
        anyVisible = anyVisible || r.visible;
    if (!anyVisible)
        return WriteOutcome::NoVisibleItem;
    std::string version, serial;
    try {
        version = port.LeseStringAusEPROM(kBank, kVersionAddress, 8);
        serial = port.LeseStringAusEPROM(kBank, kSerialAddress, 8);
    } catch (const std::exception&) {
        return WriteOutcome::TransferError;
    }
    // Items are only written back into the device they were read from.
    if (read.swVersion.empty() || version != read.swVersion || serial != read.serNr)
        return WriteOutcome::OtherDevice;
    DeviceWrites writes;
    // Only when the first release mark is 255 are the visibility bytes written to the release-mark
    // area, as they were read, not as edited.
    if (read.releaseMarks[0] == 255)
        writes.run("Freigaben", [&] {
            return port.Schreibe_in_RAM(kReleaseMarks, 0,
                                        std::string(read.visibilityRead.begin(), read.visibilityRead.end()));
        });
    // language starts at 0, which languageBlock treats like 1.
    std::uint8_t language = 0;
    writes.run("Sprache", [&] {
        language = port.LeseByteAusEPROM(kBank, kLanguageAddress);
        return true;
    });
    const std::uint32_t block = languageBlock(language);
    for (const Row& r : rows) {
        const std::uint32_t address = block + kItemBytes * (r.nr - 1);
        // Writes one byte, the visibility, at the start of each row's item; the name bytes stay as
        // they are.
        writes.run(QCoreApplication::translate("SettingsWindow", "Menüpunkt ").toStdString() + std::to_string(r.nr), [&] {
            return port.Schreibe_in_RAM(TIrPort::Adr_To_IRAdresse(address), TIrPort::Adr_To_IRBank(address),
                                        std::string(1, r.visible ? '\1' : '\0'));
        });
        if (progress)
            progress(int(std::lround(r.nr * 100.0 / 30)));
    }
    const std::uint8_t autostart = autostartNumber(rows, extraAutostarts);
    writes.run("Autostart", [&] { return port.SchreibeByteInEPROM(kBank, kAutostartAddress, autostart); });
    bool reset = false;
    try {
        // An exception from the reset is swallowed and counts as a failed reset.
        reset = port.R593_SoftReset();
    } catch (const std::exception&) {
    }
    if (!reset)
        return WriteOutcome::ResetFailed;
    writes.command("Datum/Uhrzeit", [&] { return port.Datum_Uhrzeit_Setzen(); });
    if (progress)
        progress(100);
    return WriteOutcome::Done;
}

} // namespace klvmenu
