// The KLV menu: the rules of the list and of the autostart item, and the window against a simulated KLV.
#include "KlvMenu.h"
#include "SettingsSimSupport.h"
#include "TfrmKLVMenu.h"

#include "klv_memories.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Registers a global environment that provides the widget application for every test here. The
// pointer exists only so the registration runs at start-up.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace klvmenu;

// An item is listed when its release mark is 1, whatever its visibility, or when the mark is 255
// and visibility is 1. Mark 255 with visibility 0, mark 0 and mark 2 are not listed.
TEST(KlvMenuRules, ListingAndAutostart) {
    struct {
        int mark, visibility;
        bool listed;
    } marks[] = {{1, 0, true}, {1, 1, true}, {255, 1, true}, {255, 0, false}, {0, 1, false}, {2, 1, false}};
    for (const auto& c : marks)
        EXPECT_EQ(offered(std::uint8_t(c.mark), std::uint8_t(c.visibility)), c.listed)
            << c.mark << c.visibility;
    // The language blocks lie 8192 bytes apart: 2075, 10267 and 18459. Language 0 gets the block
    // of language 1.
    EXPECT_EQ(languageBlock(1), 2075u);
    EXPECT_EQ(languageBlock(2), 10267u);
    EXPECT_EQ(languageBlock(3), 18459u);
    EXPECT_EQ(languageBlock(0), 2075u);

    // Item, main type, visible -> autostart kept.
    struct {
        int nr, mainType;
        bool visible, kept;
    } rules[] = {{1, 2, true, false},  {24, 2, true, false}, {26, 2, true, false}, {8, 1, true, false},
                 {8, 2, true, true},   {19, 3, true, false}, {18, 3, true, true},  {19, 2, true, true},
                 {5, 2, false, false}, {23, 1, true, true}};
    // Each rule is checked on a one-row list (name, visible, number, autostart) that starts with
    // autostart on. Items 1, 24 and 26 lose it. Item 8 keeps it only for main type 2. Item 19
    // loses it for main type 3 while 18 keeps it. The invisible item 5 loses it.
    for (const auto& c : rules) {
        std::vector<Row> rows{{"x", c.visible, c.nr, true}};
        applyAutostartRules(rows, c.mainType);
        EXPECT_EQ(rows[0].autostart, c.kept) << c.nr << " " << c.mainType;
    }
    // autostartNumber returns the number of the single autostart row. With none or with several it
    // returns kNoAutostart. extra receives the count of autostart rows beyond the first, here 0, 0
    // and 2.
    int extra = -1;
    EXPECT_EQ(autostartNumber({{"a", true, 3, false}}, &extra), kNoAutostart);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(autostartNumber({{"a", true, 3, false}, {"b", true, 7, true}}, &extra), 7);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(autostartNumber({{"a", true, 3, true}, {"b", true, 7, true}, {"c", true, 9, true}}, &extra),
              kNoAutostart);
    EXPECT_EQ(extra, 2);
}

// A KLV (main type 1, sub type 40) with items in the block of language 1.
class KlvMenuWindow : public ::testing::Test {
protected:
    // The menu block is compared as 26 records of 27 bytes, so item 3's record starts at kBlock +
    // 2 * 27.
    static constexpr int kBlock = legacy_sim::kKlvMenuBlock;
    void SetUp() override {
        sim.withDevice([](legacy_sim::LegacyDevice& d) { legacy_sim::placeKlvMenu(d); });
    }
    // Renders each row as its name, then "+" or "-" for the visible column, then "A" when the
    // autostart column is checked, so a whole read can be compared as one list.
    QStringList texts() const {
        QStringList t;
        for (int i = 0; i < w.JvDBGrid1->rowCount(); ++i)
            t << w.JvDBGrid1->item(i, 0)->text() + (w.JvDBGrid1->item(i, 1)->checkState() ? "+" : "-") +
                     (w.JvDBGrid1->item(i, 2)->checkState() ? "A" : "");
        return t;
    }
    void check(int row, int column, bool on) {
        w.JvDBGrid1->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // sim is declared before w because w is built from sim's port, host and ui, and members are
    // initialised in declaration order.
    SimDevice sim{Family::KLV};
    TfrmKLVMenu w{sim.port, sim.host, sim.ui};
};

// The read finds three items, with "Speicher" as the autostart. The write warns about two
// autostart marks but still goes ahead. It sets the autostart byte to 255, changes only item 3's
// byte in the block, resets the device once and leaves its clock set.
TEST_F(KlvMenuWindow, ReadsTheReleasedItemsAndWritesThemBack) {
    EXPECT_FALSE(w.Button2->isEnabled()); // nothing read, nothing to write
    w.Button1->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Menüpunkte aus dem Gerät gelesen: 3"});
    EXPECT_EQ(texts(), (QStringList{"Messen+", "Grösse-", "Speicher+A"}));
    EXPECT_TRUE(w.Button2->isEnabled());
    EXPECT_EQ(w.ProgressBar1->value(), 100);

    // A snapshot taken before the edits, used to show which bytes of the block the write changed.
    const Bank names = sim.ram(kBlock, kBlock + 27 * 26);
    check(1, 1, true); // item 3 visible
    check(1, 2, true); // and autostart, beside item 4: two marks
    check(0, 2, true); // item 1 can never be the autostart item
    sim.ui.messages.clear();
    w.Button2->click();
    EXPECT_EQ(sim.ui.messages, (QStringList{"Es darf nur ein Menüpunkt als Autostart festgelegt werden.",
                                            "Menü in das Gerät geschrieben."}));
    // With two autostart marks plus the refused item 1, the device's autostart byte ends up 255,
    // and row 0's autostart check is cleared afterwards.
    EXPECT_EQ(sim.eeprom(kBank, kAutostartAddress, kAutostartAddress + 1).at(kAutostartAddress), 255);
    // Only the visibility bytes of the listed items changed; names and the bytes beside them stay.
    EXPECT_EQ(changed(names, sim.ram(kBlock, kBlock + 27 * 26)), std::vector<int>{kBlock + 2 * 27});
    // Release mark 1 of item 1 is 255: the marks become the visibility bytes as read, not as edited.
    const Bank marks = sim.ram(kReleaseMarks, kReleaseMarks + 26);
    EXPECT_EQ(marks.at(kReleaseMarks), 1);
    EXPECT_EQ(marks.at(kReleaseMarks + 1), 0);
    EXPECT_EQ(marks.at(kReleaseMarks + 2), 0);
    EXPECT_EQ(marks.at(kReleaseMarks + 3), 1);
    EXPECT_EQ(marks.at(kReleaseMarks + 4), 1);
    // The device state is read through withDevice, in the same way the device is changed
    // elsewhere.
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->softResets; }), 1);
    EXPECT_FALSE(sim.withDevice([&](auto&) { return sim.state->clock; }).empty());
    EXPECT_FALSE(w.JvDBGrid1->item(0, 2)->checkState());
}

// With no visible row, the write is refused before any request reaches the device. With one row
// visible again but a changed serial byte in the device, the write is refused as going to another
// device. The block stays unchanged and the write button stays on.
TEST_F(KlvMenuWindow, RefusesWithoutVisibleItemsAndIntoAnotherDevice) {
    w.Button1->click();
    sim.ui.messages.clear();
    for (int i = 0; i < w.JvDBGrid1->rowCount(); ++i)
        check(i, 1, false);
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.clearRequests(); });
    w.Button2->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Mindestens ein Menüpunkt muss sichtbar sein!"});
    EXPECT_EQ(sim.withDevice([](legacy_sim::LegacyDevice& d) { return d.requests().size(); }), 0u);

    sim.ui.messages.clear();
    check(0, 1, true);
    // Changes the eighth byte of the serial in the device's EEPROM.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(kBank, kSerialAddress + 7) = '9'; });
    const Bank before = sim.ram(kBlock, kBlock + 27 * 26);
    w.Button2->click();
    EXPECT_EQ(sim.ui.messages,
              QStringList{"Freigaben können nur in das gleiche Gerät zurückgespielt werden."});
    EXPECT_EQ(changed(before, sim.ram(kBlock, kBlock + 27 * 26)), std::vector<int>());
    EXPECT_TRUE(w.Button2->isEnabled());
}

// After a read, the device stops answering partway through a second read. Only the IR error
// message appears, the grid still shows the first read, and both buttons stay on.
TEST_F(KlvMenuWindow, ABrokenReadKeepsThePreviousState) {
    w.Button1->click();
    sim.ui.messages.clear();
    const QStringList shown = texts();
    // The device stops answering RAM reads in the middle of the items.
    sim.silenceAfter(20, 4);
    w.Button1->click();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("IR-Kommunikationsfehler!"));
    EXPECT_EQ(texts(), shown);
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_TRUE(w.Button2->isEnabled());
}

// A device whose menu offers no item for editing: the read says so, and writing stays off.
TEST(KlvMenuWindowEmpty, AnEmptyMenuIsSaidAndNeverWritten) {
    // This device gets no placeKlvMenu, so its menu offers nothing to edit.
    SimDevice sim{Family::KLV};
    TfrmKLVMenu w(sim.port, sim.host, sim.ui);
    w.Button1->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Das Gerät bietet keine Menüpunkte zum Bearbeiten an."});
    EXPECT_EQ(w.JvDBGrid1->rowCount(), 0);
    EXPECT_FALSE(w.Button2->isEnabled());
    EXPECT_TRUE(w.Button1->isEnabled());
}

// Each case writes its serial and version into the device twice: once at their usual addresses,
// and once shifted so that the serial copy starts at 4078. Each case gives its own single refusal
// and leaves the write button off.
TEST(KlvMenuWindowTypes, TypeAndVersionRefusals) {
    struct {
        const char* serial;
        const char* version;
        const char* message;
    } cases[] = {{"ABCDEFGH", "12345678", "Gerät ist kein KLV!"},
                 {"AB000001", "27051234", "Kein KLV gefunden!"},
                 {"AB000001", "27115000", "Softwareversion nicht kompatibel!"}};
    for (const auto& c : cases) {
        SimDevice sim([&](legacy_sim::LegacyDevice& d) {
            legacy_sim::loadFamily(d, Family::KLV);
            // Both places the type question looks at.
            for (int base : {0, 4078 - kSerialAddress})
                for (int i = 0; i < 8; ++i) {
                    // Both copies are written as 8 bytes each.
                    d.eeprom(kBank, std::uint16_t(base + kSerialAddress + i)) = std::uint8_t(c.serial[i]);
                    d.eeprom(kBank, std::uint16_t(base + kVersionAddress + i)) = std::uint8_t(c.version[i]);
                }
        });
        TfrmKLVMenu w(sim.port, sim.host, sim.ui);
        w.Button1->click();
        EXPECT_EQ(sim.ui.messages, QStringList{c.message}) << c.version;
        EXPECT_FALSE(w.Button2->isEnabled());
        EXPECT_TRUE(w.Button1->isEnabled());
    }
}

} // namespace
