// Menus of the first-generation Tollex: entries, menu files of both versions and the pressure scaling, and
// the menu window against the simulated device.
#include "SettingsSimSupport.h"
#include "Tfrm_Tollex_Menue.h"
#include "TollexMenu1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Registers the widget application environment during static initialization so the windows can be
// built.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace tollex1;

// Fills every byte of an entry with 0x30 plus its offset, so each field holds a recognisable
// value. It then lays a name and the short code "AB" over those bytes.
TMenueEintrag sampleEntry(const std::string& name) {
    TMenueEintrag e;
    for (int i = 0; i < kEntrySize; ++i)
        e.b[i] = static_cast<std::uint8_t>(0x30 + i);
    e.setName(name);
    e.setShortCode("AB");
    return e;
}

// A version 002 file is the tag, then the range and the software version as text of four
// zero-padded bytes each, then 15 entries of 50 bytes: 3 + 4 + 4 + 15 × 50 = 761.
TEST(Tollex1Files, SaveAndLoadVersion002) {
    Menu m;
    m.Messbereich = 20;
    m.SWV = 14;
    m.entries[3] = sampleEntry("Belastung");
    const auto bytes = saveFile(m);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 761);
    EXPECT_EQ(bytes->left(11), QByteArray("002"
                                          "20\0\0"
                                          "14\0\0",
                                          11));
    // Entry 3 starts at 11 + 3 × 50 = 161 and is copied byte for byte.
    EXPECT_EQ(bytes->mid(11 + 3 * 50, 50),
              QByteArray(reinterpret_cast<const char*>(m.entries[3].b.data()), 50));
    Menu back;
    ASSERT_TRUE(loadFile(*bytes, back));
    EXPECT_EQ(back.Messbereich, 20);
    EXPECT_EQ(back.SWV, 14);
    EXPECT_EQ(back.entries[3].b, m.entries[3].b);

    QString problem;
    // 10000 and 12345 need five digits, more than the four-byte field holds, so saving fails and
    // names the field.
    m.Messbereich = 10000;
    EXPECT_FALSE(saveFile(m, &problem));
    EXPECT_EQ(problem, "FEHLER in Messbereich");
    m.Messbereich = 20;
    m.SWV = 12345;
    EXPECT_FALSE(saveFile(m, &problem));
    EXPECT_EQ(problem, "FEHLER in SW-Version");
}

// A version 001 file has 48-byte entries and no range or version text: 3 + 15 × 48 = 723.
TEST(Tollex1Files, Version001IsConvertedAndDamagedFilesAreRefused) {
    QByteArray old("001");
    // Byte 2 of each old entry is 5 and byte 44 is 2. Every other byte is k × 3 + i, so in entry 1
    // old offset i holds 3 + i, and the checks below show where each byte lands.
    for (int k = 0; k < kEntries; ++k)
        for (int i = 0; i < kOldEntrySize; ++i)
            old.append(char(i == 2 ? 5 : i == 44 ? 2 : k * 3 + i));
    ASSERT_EQ(old.size(), 723);
    Menu m;
    m.Messbereich = 7;
    m.SWV = 9;
    ASSERT_TRUE(loadFile(old, m));
    EXPECT_EQ(m.Messbereich, 7); // kept
    EXPECT_EQ(m.SWV, 9);
    const TMenueEintrag& e = m.entries[1];
    // Druckabfall has no old source and comes out as -1.
    EXPECT_EQ(e.word(Druckabfall), -1);
    EXPECT_EQ(e.b[24], 3 + 24); // printer stays at 24
    EXPECT_EQ(e.b[28], 3 + 26); // old 26 moves to 28
    EXPECT_EQ(e.b[kPminOffset], 3 + 40);
    // Old bytes 42 and 43 become one little-endian word.
    EXPECT_EQ(e.word(Hilfslinien), (3 + 42) | (3 + 43) << 8);
    EXPECT_EQ(e.shortCode(), (std::string{char(3 + 45), char(3 + 46)}));

    // Each damaged input gets the same message and leaves the menu unchanged. The inputs are too
    // short or too long for either version, an unknown tag, or a name length byte of 22 in entry
    // 0.
    const Menu before = m;
    QByteArray longName = old;
    longName[3 + 2] = 22; // a name length byte past the field
    QByteArray good002 = *saveFile(before);
    for (const QByteArray& bad :
         {QByteArray("001"
                     "0123456789"),
          old + 'x', good002.left(760), good002 + 'x', QByteArray("003") + good002.mid(3), longName}) {
        QString problem;
        EXPECT_FALSE(loadFile(bad, m, &problem)) << bad.size();
        EXPECT_EQ(problem, "Menüversion ungültig!");
        EXPECT_EQ(m.entries[1].b, before.entries[1].b);
    }
}

// One stored byte means different pressures by range and version. With version 13 or 14, byte 35
// shows as 3.5 at range 20 or 25, 35 at range 100 and 350 at range 1000. With version 12, it shows
// as 35.
TEST(Tollex1Codec, PressureScalingListLinesAndVersion) {
    const struct {
        int range, swv, b;
        double shown;
        int decimals;
    } cases[] = {
        {20, 14, 35, 3.5, 1},   {25, 13, 35, 3.5, 1},  {100, 14, 35, 35, 0},
        {1000, 14, 35, 350, 0}, {1000, 12, 35, 35, 0}, {20, 12, 35, 35, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(showPressure(std::uint8_t(c.b), c.range, c.swv), c.shown) << c.range << "/" << c.swv;
        EXPECT_EQ(pressureScale(c.range, c.swv).decimals, c.decimals);
        // storePressure inverts showPressure in each case, giving back byte 35.
        EXPECT_EQ(storePressure(c.shown, c.range, c.swv), c.b);
    }
    // versionNumber takes the digits after the point and ignores a trailing letter; text with no
    // number gives 0.
    EXPECT_EQ(versionNumber("T1.30"), 30);
    EXPECT_EQ(versionNumber("V2.14a"), 14);
    EXPECT_EQ(versionNumber("none"), 0);

    // Index 0 is shown as "01".
    TMenueEintrag e = sampleEntry("Hausanschluss");
    e.setVisible(1);
    e.setPrinter(0);
    // Number, name filled to 21, then " Ja " or " Nein " each with its blanks.
    EXPECT_EQ(listLine(0, e), "01 Hausanschluss        "
                              "  Ja    "
                              "  Nein  ");
}

// Fixture that builds the menu window on a fresh simulated first-generation Tollex for every test.
class Tollex1Window : public ::testing::Test {
protected:
    SimTollex sim{Family::Tollex1};
    Tfrm_Tollex_Menue w{sim.port, sim.host, sim.ui};

    // Reads the menu, requires the success message, then clears the messages so each test sees
    // only its own.
    void read() {
        w.BitBtn1Click();
        ASSERT_EQ(sim.ui.messages, QStringList{"Menü aus dem Gerät gelesen."});
        sim.ui.messages.clear();
    }
    // Takes a 1-based item, selects row item - 1 and opens it as a double-click would.
    void open(int item) {
        w.ListBox1->setCurrentRow(item - 1);
        w.ListBox1DblClick();
    }
};

TEST_F(Tollex1Window, ReadListsTheMenusAndGuardsTheFixedItems) {
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    read();
    EXPECT_TRUE(w.BitBtn2->isEnabled());
    EXPECT_EQ(w.Aktuelles_Menue.SWV, 30);
    EXPECT_EQ(w.Aktuelles_Menue.Messbereich, 20);
    ASSERT_EQ(w.ListBox1->count(), 15);
    EXPECT_EQ(w.ListBox1->item(2)->text(), "03 Belastung            "
                                           "  Ja    "
                                           "  Nein  ");
    EXPECT_EQ(w.Aktuelles_Menue.entries[0].shortCode(), ""); // items 1, 2 and 15 have none
    EXPECT_EQ(w.Aktuelles_Menue.entries[2].shortCode(), "KC");
    EXPECT_EQ(w.Aktuelles_Menue.entries[6].word(Druckabfall), -1);

    // Opening a fixed item only shows a message, five times for the first group and twice for
    // items 6 and 7, and never opens a dialog.
    for (int item : {1, 2, 4, 5, 15, 6, 7})
        open(item);
    EXPECT_EQ(sim.ui.messages.count("Menüpunkte 1, 2, 4, 5 und 15 können nicht verändert werden!"), 5);
    EXPECT_EQ(sim.ui.messages.count("Menüpunkte 6 und 7 können nicht verändert werden!"), 2);
    EXPECT_EQ(sim.ui.dialogs, 0);
}

TEST_F(Tollex1Window, EditedItemIsWrittenAndOnlyItsBytesChange) {
    read();
    // Runs in place of the modal dialog: it checks the shown fields, edits the name, visibility
    // and maximum pressure, then accepts.
    sim.ui.dialogAction = [](QDialog& d) {
        auto& p = static_cast<Tfrm_Tollex_MenuePunkt&>(d);
        EXPECT_EQ(p.Edit1->text(), "Belastung");
        EXPECT_EQ(p.EditMaximaldruck->value(), 20.0); // byte 200 at 20 bar, shown in tenths
        EXPECT_EQ(p.EditMinimaldruck->value(), 3.5);
        EXPECT_TRUE(p.CheckBox3->isChecked());
        p.Edit1->setText("Neu");
        p.CheckBox1->setChecked(false);
        p.EditMaximaldruck->setValue(15.0);
        p.OKClick();
        return p.result();
    };
    open(3);
    EXPECT_EQ(sim.ui.dialogs, 1);
    EXPECT_EQ(w.ListBox1->item(2)->text(), "03 Neu                  "
                                           "  Nein  "
                                           "  Nein  ");

    const Bank before = sim.eeprom(0, 0, 8000);
    // Writing first asks to confirm erasing the measurements, and the queued answer accepts.
    sim.ui.answers = {true};
    w.BitBtn2Click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Menü in das Gerät geschrieben."});
    const Bank after = sim.eeprom(0, 0, 8000);
    const int a = entryAddress(2);
    // Count 3100 (2 -> 0), visibility, the name's length byte and letters, the cleared rest of the old name
    // (the byte right after the new text stays), the maximum pressure byte.
    const std::vector<int> expected = {3100,  a + 1, a + 2,  a + 3,  a + 5,  a + 7,
                                       a + 8, a + 9, a + 10, a + 11, a + 127};
    EXPECT_EQ(changed(before, after), expected);
    // 15.0 at range 20 is stored as 150 tenths, and the confirmed write clears the device memory
    // once.
    EXPECT_EQ(after.at(a + 127), 150);
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->memoryClears; }), 1);
}

TEST_F(Tollex1Window, RefusalsAndCancelLeaveTheDeviceUntouched) {
    read();
    const Bank before = sim.eeprom(0, 0, 8000);
    // Declining the question leaves the device as it was.
    sim.ui.answers = {false};
    w.BitBtn2Click();
    EXPECT_EQ(sim.ui.questions.last(),
              "Achtung!\nAlle programmierten Messungen und alle Messdaten werden gelöscht!");

    // A menu made for another range.
    QTemporaryDir dir;
    // Loading a menu saved for range 50 is allowed. The write compares ranges and stops before any
    // request or memory clear.
    Menu other = w.Aktuelles_Menue;
    other.Messbereich = 50;
    QFile f(dir.filePath("other.men"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*saveFile(other));
    f.close();
    w.chooseOpenFile = [&](const QString& filter) {
        EXPECT_EQ(filter, "Tollex Menü (*.men)");
        return f.fileName();
    };
    w.Button2Click();
    sim.ui.answers = {true};
    w.BitBtn2Click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Messbereich des Menüs und des Gerätes ist nicht kompatibel!"});
    EXPECT_EQ(sim.requests(1), 0);
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->memoryClears; }), 0);
    EXPECT_TRUE(changed(before, sim.eeprom(0, 0, 8000)).empty());

    // A 13-byte file of version "001" is not a menu.
    QFile small(dir.filePath("small.men"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("001"
                "0123456789");
    small.close();
    w.chooseOpenFile = [&](const QString&) { return small.fileName(); };
    sim.ui.messages.clear();
    w.Button2Click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Menüversion ungültig!"});
    EXPECT_EQ(w.Aktuelles_Menue.Messbereich, 50);
}

TEST_F(Tollex1Window, TransferFailureMidWriteAndFailedReadAreReported) {
    read();
    // The device goes silent partway through the write, and a single message reports a partial
    // write.
    sim.silenceWritesAfter(1, 10);
    sim.ui.answers = {true};
    w.BitBtn2Click();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("Achtung! Das Gerät wurde nur teilweise beschrieben."));

    // A window whose read failed cannot write.
    SimTollex silent(Family::Tollex1);
    Tfrm_Tollex_Menue fresh(silent.port, silent.host, silent.ui);
    // Read handler: payload byte 0 is the bank and bytes 1 and 2 the little-endian address. It
    // answers with one EEPROM byte and queues silence from address 5000 up.
    silent.withDevice([](legacy_sim::LegacyDevice& d) {
        d.setHandler(
            2, [](legacy_sim::LegacyDevice& dev, const legacy_sim::Request& r) -> std::optional<std::string> {
                const int address =
                    static_cast<unsigned char>(r.payload[1]) | static_cast<unsigned char>(r.payload[2]) << 8;
                if (address >= 5000) // identity answers, menu entries do not
                    dev.queueFault({legacy_sim::Fault::Silence});
                return std::string(1, char(dev.eeprom(std::uint8_t(r.payload[0]), std::uint16_t(address))));
            });
    });
    fresh.BitBtn1Click();
    // The failed read gives one message and leaves writing off.
    EXPECT_EQ(silent.ui.messages, QStringList{"Fehler beim Lesen des Menüs!"});
    EXPECT_FALSE(fresh.BitBtn2->isEnabled());
}

// A device whose menu entries are all blank holds no menu: the read says so and writing stays off, also
// after an earlier read that found one.
TEST_F(Tollex1Window, AnEmptyMenuIsSaidAndNeverOfferedForWriting) {
    read();
    ASSERT_TRUE(w.BitBtn2->isEnabled());
    // Zeroing every byte of all entries makes the next read find no menu.
    sim.withDevice([](legacy_sim::LegacyDevice& d) {
        for (int k = 0; k < kEntries; ++k)
            for (int i = 0; i < kEntrySize; ++i)
                d.eeprom(0, std::uint16_t(entryAddress(k) + i)) = 0;
    });
    w.BitBtn1Click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Im Gerät ist kein Menü gespeichert: alle Menüpunkte sind leer."});
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    // Reading stays available after the empty result.
    EXPECT_TRUE(w.BitBtn1->isEnabled());
}

} // namespace
