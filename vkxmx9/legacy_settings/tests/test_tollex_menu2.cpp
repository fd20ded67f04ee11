// Menus of the second-generation Tollex: the record and name codecs, and the menu window against the
// simulated device (read, edit, write with memory diffs, cancel, a transfer failure, menu files).
#include "DBControls.h"
#include "DBSpinEdit.h"
#include "SettingsSimSupport.h"
#include "Tfrm_Tollex_Menu2.h"
#include "TollexMenu2.h"
#include "sim_device.h"

#include <MemTableStream.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;

TEST(Tollex2Codec, RecordDecodesAndEncodesAtItsOffsets) {
    const std::string bytes = legacy_sim::tollex2Record(legacy_sim::kTollex2PresetSlot);
    const tollex2::MenuRecord r = tollex2::decodeRecord(bytes);
    EXPECT_EQ(r.Zeitvorgabe_Messzeit, 33);
    EXPECT_EQ(r.Speichermodus, 3);
    EXPECT_EQ(r.Datenspeicherintervall, 10);
    EXPECT_EQ(r.Pmin_Ausdruck, 900.0);
    EXPECT_EQ(r.Hilfslinien_Ausdruck, 4);
    EXPECT_EQ(r.Kuerzel1, "HA");
    EXPECT_EQ(r.Pmax_Ausdruck, 1100.0);
    EXPECT_EQ(r.Druckabfall_Bewertung, 2.5);
    EXPECT_EQ(r.Freigabe_Bearbeitung, 3);
    EXPECT_EQ(r.Messwert_Formfaktor, -7);
    EXPECT_EQ(r.Kuerzel2, "HC");
    EXPECT_EQ(r.Kuerzel3, "AS");
    EXPECT_EQ(r.Zeitvorgabe_Beruhigungszeit, 5);
    EXPECT_EQ(r.Skalierungsweite, 500.0);
    // The written part is the first 37 bytes, the permission byte the device's own.
    EXPECT_EQ(tollex2::encodeRecord(r, 3), bytes.substr(0, 37));
    EXPECT_EQ(tollex2::encodeRecord(r, 9)[22], '\x09');

    // FF FF reads as 0; other values as signed 16-bit.
    std::string settling = bytes;
    settling[30] = settling[31] = '\xFF';
    EXPECT_EQ(tollex2::decodeRecord(settling).Zeitvorgabe_Beruhigungszeit, 0);
    settling[30] = '\xFE';
    EXPECT_EQ(tollex2::decodeRecord(settling).Zeitvorgabe_Beruhigungszeit, -2);

    // Short codes are cut or filled to two characters, so the later fields keep their places.
    tollex2::MenuRecord shortCodes = r;
    shortCodes.Kuerzel1 = "X";
    shortCodes.Kuerzel2 = "";
    shortCodes.Kuerzel3 = "ABC";
    const std::string enc = tollex2::encodeRecord(shortCodes, 3);
    ASSERT_EQ(enc.size(), 37u);
    EXPECT_EQ(enc.substr(10, 2), "X ");
    EXPECT_EQ(enc.substr(26, 4), "  AB");
    EXPECT_EQ(enc.substr(30), bytes.substr(30, 7));
}

TEST(Tollex2Codec, NamesForTheDevice) {
    const struct {
        QString name;
        std::string bytes;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
        {"Fünf!", "F\x81nf!\n" + std::string(15, ' ')},
        {"Eins\nZwei", "Eins\n" + std::string(16, ' ')},
        {"", "\n" + std::string(20, ' ')},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tollex2::encodeName(c.name), c.bytes) << c.name.toStdString();
        EXPECT_EQ(tollex2::decodeName(c.bytes), c.name.section('\n', 0, 0).left(21));
    }
}

TEST(Tollex2Codec, PrintLengthAndTableChecks) {
    EXPECT_EQ(tollex2::printLength(30, 0, 10, 1), 7);
    EXPECT_EQ(tollex2::printLength(30, 30, 10, 2), 7);
    EXPECT_EQ(tollex2::printLength(30, 0, 0, 1), std::nullopt);

    MemTable t;
    tollex2::MakeMemoryTables(t);
    EXPECT_EQ(t.fieldCount(), 26);
    EXPECT_EQ(tollex2::checkMenuTable(t), QString());
    const auto withRow = [&](const char* field, const QVariant& v) {
        t.emptyTable();
        t.append();
        t.setValue(u"MenuNumber", 5);
        t.setValue(QString::fromLatin1(field), v);
        t.post();
        return tollex2::checkMenuTable(t);
    };
    EXPECT_EQ(withRow("Speichermodus", 4), QString());
    EXPECT_NE(withRow("MenuNumber", 0), QString());
    EXPECT_NE(withRow("MenuNumber", 52), QString());
    EXPECT_NE(withRow("Datenspeicherintervall", 256), QString());
    EXPECT_NE(withRow("Zeitvorgabe_Messzeit", 40000), QString());

    MemTable other;
    other.addField("MenuNumber", TFieldType::ftInteger);
    other.open();
    EXPECT_NE(tollex2::checkMenuTable(other), QString());
}

class Tollex2Window : public ::testing::Test {
protected:
    SimTollex sim{Family::Tollex2};
    Tfrm_Tollex_Menu2 w{sim.port, sim.host, sim.ui};

    void read() {
        w.Button1Click();
        ASSERT_EQ(sim.ui.messages, QStringList{"Auslesen beendet!"});
        sim.ui.messages.clear();
    }
    bool moveToMenu(int number) {
        for (int r = 0; r < w.AktMenu.recordCount(); ++r)
            if (w.AktMenu.valueAt(r, 0).toInt() == number)
                return w.AktMenu.moveTo(r);
        return false;
    }
};

TEST_F(Tollex2Window, ReadShowsTheReleasedMenusOnly) {
    EXPECT_FALSE(w.Button2->isEnabled());
    read();
    EXPECT_TRUE(w.Button2->isEnabled());
    ASSERT_EQ(w.AktMenu.recordCount(), 3);
    ASSERT_TRUE(moveToMenu(legacy_sim::kTollex2PresetSlot));
    EXPECT_EQ(w.AktMenu.value(u"Bezeichnung1").toString(), "Hausanschluss");
    EXPECT_EQ(w.AktMenu.value(u"Bezeichnung2").toString(), "House connection");
    EXPECT_EQ(w.AktMenu.value(u"Sichtbar1").toInt(), 1);
    EXPECT_EQ(w.DBEdit3->text(), "Aansluiting");
    EXPECT_EQ(w.EditMesszeit->value(), 33);
    EXPECT_FALSE(w.GroupMessungsvorgaben->isHidden());
    ASSERT_TRUE(moveToMenu(legacy_sim::kTollex2NamesSlot));
    EXPECT_TRUE(w.GroupMessungsvorgaben->isHidden());
    EXPECT_TRUE(w.GroupDruckoptionen->isHidden());
    ASSERT_TRUE(moveToMenu(legacy_sim::kTollex2SettlingSlot));
    EXPECT_EQ(w.AktMenu.value(u"Zeitvorgabe_Beruhigungszeit").toInt(), 0);
    // The data mode is over, at 9600 baud, after the speed was raised before every slot.
    // A plain serial port is not one the device may switch to a higher speed on.
    EXPECT_FALSE(sim.withDevice([&](auto&) { return sim.state->dataMode; }));
    EXPECT_EQ(sim.port.Baudrate(), "9600");
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->speedChanges; }), 0);

    w.Berechnungen = true;
    ASSERT_TRUE(moveToMenu(legacy_sim::kTollex2PresetSlot));
    w.AktMenu.edit();
    w.AktMenu.setValue(u"Zeitvorgabe_Messzeit", 30);
    w.AktMenu.setValue(u"Zeitvorgabe_Beruhigungszeit", 0);
    w.AktMenu.setValue(u"Datenspeicherintervall", 10);
    w.AktMenu.setValue(u"Druckintervall", 1);
    w.AktMenu.post();
    EXPECT_EQ(w.Label20->text(), "7 cm");
}

TEST_F(Tollex2Window, EditedMenuIsWrittenIntoItsSlotOnly) {
    read();
    const int slot = legacy_sim::kTollex2PresetSlot;
    // The device's record bytes of the slot are all 0x77 but the permission byte, so the diff shows every
    // written byte.
    sim.withDevice([&](legacy_sim::LegacyDevice& d) {
        for (int i = 0; i < 40; ++i)
            if (i != 22)
                d.ram(0, std::uint16_t(tollex2::recordAddress(slot) + i)) = 0x77;
    });
    ASSERT_TRUE(moveToMenu(slot));
    w.AktMenu.edit();
    w.AktMenu.setValue(u"Bezeichnung1", "Neu");
    w.AktMenu.setValue(u"Sichtbar2", 0);
    w.AktMenu.setValue(u"Freigabe_Bearbeitung", 0); // the table's permission is never written
    w.AktMenu.post();
    const Bank before = sim.ram(4096, 65536);
    sim.ui.answers = {true};
    w.Button2Click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Schreibvorgang abgeschlossen."});
    const Bank after = sim.ram(4096, 65536);

    std::vector<int> expected;
    const int name = tollex2::nameAddress(1, slot);
    for (int a : range(name, name + 21))
        if (before.at(a) != after.at(a))
            expected.push_back(a);
    EXPECT_EQ(expected.size(), 13u); // "Hausanschluss\n" + blanks became "Neu\n" + blanks ('u' stays)
    expected.push_back(tollex2::entryAddress(2, slot)); // visibility in language 2
    for (int i = 0; i < 37; ++i)
        if (i != 22)
            expected.push_back(tollex2::recordAddress(slot) + i);
    // The settling time FF FF of another released slot was read as 0 and goes back as 0.
    const int settling = tollex2::recordAddress(legacy_sim::kTollex2SettlingSlot) + 30;
    expected.push_back(settling);
    expected.push_back(settling + 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed(before, after), expected);
    for (int i = 37; i < 40; ++i)
        EXPECT_EQ(after.at(tollex2::recordAddress(slot) + i), 0x77);
    EXPECT_EQ(after.at(tollex2::recordAddress(slot) + 22), 3);
    EXPECT_EQ(after.at(tollex2::entryAddress(1, slot) + 1), slot);

    // Then memory clear, reset and clock, with the waits between them.
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->memoryClears; }), 1);
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->softResets; }), 1);
    EXPECT_FALSE(sim.withDevice([&](auto&) { return sim.state->clock; }).empty());
    EXPECT_EQ(sim.host.waits, (std::vector<int>{2000, 2000, 5000}));
    EXPECT_EQ(sim.port.Baudrate(), "9600");
}

TEST_F(Tollex2Window, CancelAndWrongDeviceLeaveTheDeviceUntouched) {
    read();
    const Bank before = sim.ram(4096, 65536);
    sim.ui.answers = {false};
    w.Button2Click();
    EXPECT_EQ(sim.ui.questions, QStringList{"Achtung! Alle Messungen im Speicher werden gelöscht."});
    EXPECT_EQ(sim.requests(21), 0);
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->memoryClears; }), 0);
    EXPECT_TRUE(changed(before, sim.ram(4096, 65536)).empty());

    SimTollex gen1(Family::Tollex1);
    Tfrm_Tollex_Menu2 other(gen1.port, gen1.host, gen1.ui);
    other.Button1Click();
    EXPECT_EQ(gen1.ui.messages, QStringList{"Gerätetyp nicht für Menü geeignet!"});
    EXPECT_FALSE(other.Button2->isEnabled());
}

TEST_F(Tollex2Window, TransferFailureMidWriteIsReportedAsPartialWrite) {
    read();
    sim.silenceWritesAfter(21, 4);
    sim.ui.answers = {true};
    w.Button2Click();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("Achtung! Das Gerät wurde nur teilweise beschrieben."))
        << sim.ui.messages[0].toStdString();
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->memoryClears; }), 0);
    // The device is back out of data mode.
    EXPECT_FALSE(sim.withDevice([&](auto&) { return sim.state->dataMode; }));
}

TEST_F(Tollex2Window, MenuFilesRoundTripAndDamagedFilesAreRefused) {
    read();
    QTemporaryDir dir;
    const QString file = dir.filePath("set.t2m");
    w.chooseSaveFile = [&](const QString& filter, const QString& ext) {
        EXPECT_EQ(filter, "Tollex 2 Menü (*.t2m)");
        EXPECT_EQ(ext, "t2m");
        return file;
    };
    w.BitBtn2Click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    EXPECT_EQ(bytes, writeMemTableStream(w.AktMenu));

    // Cancelling the open dialog keeps the table; a damaged file is refused and keeps it too.
    w.chooseOpenFile = [](const QString&) { return QString(); };
    w.BitBtn3Click();
    EXPECT_EQ(w.AktMenu.recordCount(), 3);
    const QString damaged = dir.filePath("bad.t2m");
    QFile bad(damaged);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(bytes.left(bytes.size() - 3));
    bad.close();
    w.chooseOpenFile = [&](const QString&) { return damaged; };
    w.BitBtn3Click();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("Die Datei ist keine gültige Menüdatei:"));
    EXPECT_EQ(w.AktMenu.recordCount(), 3);

    // A file whose row names slot 0 would write outside the menu area: refused.
    MemTable hostile;
    readMemTableStream(hostile, bytes);
    hostile.first();
    hostile.edit();
    hostile.setValue(u"MenuNumber", 0);
    hostile.post();
    QFile h(dir.filePath("h.t2m"));
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(writeMemTableStream(hostile));
    h.close();
    w.chooseOpenFile = [&](const QString&) { return h.fileName(); };
    sim.ui.messages.clear();
    w.BitBtn3Click();
    EXPECT_EQ(sim.ui.messages.size(), 1);

    // The saved file loads back into an empty window, which still cannot write without a read.
    Tfrm_Tollex_Menu2 fresh(sim.port, sim.host, sim.ui);
    fresh.chooseOpenFile = [&](const QString&) { return file; };
    fresh.BitBtn3Click();
    EXPECT_EQ(writeMemTableStream(fresh.AktMenu), bytes);
    EXPECT_FALSE(fresh.Button2->isEnabled());
}

} // namespace

// Speed switching on an adapter that may change speed: before every slot while reading, once while writing,
// and back to 9600 baud at the end. The device sits behind a USB converter on a virtual clock.

namespace {

TEST(Tollex2Speed, RaisedBeforeEverySlotAndOnceForWriting) {
    ::SimDevice sim; // the in-process converter, not the pseudo-terminal device
    legacy_sim::loadTollexSettingsDevice(sim.device, Family::Tollex2);
    MemTable table;
    tollex2::readMenus(sim.port, table);
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(sim.state->speedChanges, 52); // 51 raises, one return to 9600
    EXPECT_EQ(sim.state->speedCode, 0x00);
    EXPECT_FALSE(sim.state->dataMode);
    EXPECT_EQ(sim.port.Baudrate(), "9600");

    tollex2::writeMenus(sim.port, table, sim.host);
    EXPECT_EQ(sim.state->speedChanges, 54);
    EXPECT_EQ(sim.port.Baudrate(), "9600");

    // The same device offering no faster speed: never switched.
    sim.state->fastestCode = 128;
    tollex2::readMenus(sim.port, table);
    EXPECT_EQ(sim.state->speedChanges, 54);
}

// A menu table written by an independent writer of the stream format (the fuzz seed, made with python3)
// loads.
TEST(Tollex2Files, IndependentlyWrittenMenuFileLoads) {
    QFile f(QStringLiteral(MX9_SOURCE_DIR "/tests/fuzz-seeds/tollex_menu_files/gen2.t2m"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    MemTable table;
    readMemTableStream(table, f.readAll());
    EXPECT_EQ(tollex2::checkMenuTable(table), QString());
    EXPECT_EQ(table.value(u"Bezeichnung2").toString(), "House");
    EXPECT_EQ(table.value(u"Messwert_Formfaktor").toInt(), -7);
    EXPECT_EQ(table.value(u"Skalierungsweite").toDouble(), 500.0);
}

} // namespace
