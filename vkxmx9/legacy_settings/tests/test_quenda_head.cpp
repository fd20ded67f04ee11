// Head block of the first-generation Quenda: the byte map, the template in SET.INI and the window against a
// simulated Quenda.
#include "QuendaHeadData.h"
#include "SettingsSimSupport.h"
#include "TfrmQuendaKopfdaten.h"

#include "tests/DatabaseTestSupport.h"

#include <IniFile.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace quendahead;

TEST(QuendaHeadBlock, ByteMap) {
    HeadData d;
    d.lines[0] = QStringLiteral("Größe");
    d.frame = true;
    d.spacing = 0;
    auto b = headBlock(d);
    // 11 lines, 4 corners, 2 x 38 borders, 2 x 11 sides, flag and spacing.
    EXPECT_EQ(b.size(), 11u * 38 + 4 + 76 + 22 + 2);
    EXPECT_EQ(b.at(kSpacingAddress), 9);
    EXPECT_EQ(b.at(kFastPrintAddress), 'G');
    EXPECT_EQ(b.at(kTopLeft), 201);
    EXPECT_EQ(b.at(kTopRight), 187);
    EXPECT_EQ(b.at(kBottomLeft), 200);
    EXPECT_EQ(b.at(kBottomRight), 188);
    for (int a : {7258, 7295, 7762, 7797, 7799})
        EXPECT_EQ(b.at(std::uint16_t(a)), 205) << a;
    for (int k : {0, 10}) {
        EXPECT_EQ(b.at(std::uint16_t(7299 + 42 * k)), 186);
        EXPECT_EQ(b.at(std::uint16_t(7338 + 42 * k)), 186);
    }
    EXPECT_EQ(b.at(7300), 'G');
    EXPECT_EQ(b.at(7302), 0x94); // ö
    EXPECT_EQ(b.at(7303), 0xE1); // ß
    EXPECT_EQ(b.at(7305), ' ');
    EXPECT_EQ(b.at(lineAddress(5) + 37), ' '); // an empty line is 38 blanks
    // The two bytes after each framed line are not touched.
    for (int untouched : {7254, 7255, 7297, 7298, 7339, 7340, 7759, 7760})
        EXPECT_EQ(b.count(std::uint16_t(untouched)), 0u) << untouched;

    // Spacing 3: no frame even when asked for, the spacing byte 12 and the printer command at the end.
    d.spacing = 3;
    d.fastPrint = true;
    b = headBlock(d);
    EXPECT_EQ(b.at(kSpacingAddress), 12);
    EXPECT_EQ(b.at(kFastPrintAddress), 'H');
    for (int a : {7257, 7258, 7296, 7299, 7338, 7761, 7762, 7796, 7800})
        EXPECT_EQ(b.at(std::uint16_t(a)), ' ') << a;
    EXPECT_EQ(b.at(7797), 27);
    EXPECT_EQ(b.at(7798), 65);
    EXPECT_EQ(b.at(7799), 9);

    // Frame off at spacing 0.
    d.spacing = 0;
    d.frame = false;
    b = headBlock(d);
    EXPECT_EQ(b.at(kTopLeft), ' ');
    EXPECT_EQ(b.at(7799), ' ');
}

TEST(QuendaHeadTemplate, RoundTripKeepsBlanks) {
    dbtest::SettingsRoot root;
    IniFile ini(root.root() + QStringLiteral("/SET.INI"));
    HeadData d;
    d.lines[0] = QStringLiteral("  zwei Blanks vorn");
    d.lines[3] = QStringLiteral("hinten  ");
    d.fastPrint = true;
    d.frame = false;
    d.spacing = 4;
    ASSERT_TRUE(saveTemplate(ini, QStringLiteral("QUENDA"), d));
    EXPECT_EQ(ini.readString(QStringLiteral("quenda"), QStringLiteral("HEADERL0")),
              QStringLiteral("<  zwei Blanks vorn>"));
    const HeadData back = loadTemplate(ini, QStringLiteral("QUENDA"));
    EXPECT_EQ(back.lines, d.lines);
    EXPECT_TRUE(back.fastPrint);
    EXPECT_FALSE(back.frame);
    EXPECT_EQ(back.spacing, 4);
    // Defaults, and a value without brackets taken as it stands.
    ini.writeString(QStringLiteral("OTHER"), QStringLiteral("HEADERL1"), QStringLiteral("ohne"));
    const HeadData other = loadTemplate(ini, QStringLiteral("OTHER"));
    EXPECT_EQ(other.lines[0], QString());
    EXPECT_EQ(other.lines[1], QStringLiteral("ohne"));
    EXPECT_FALSE(other.fastPrint);
    EXPECT_TRUE(other.frame);
    EXPECT_EQ(other.spacing, 0);
}

TEST(QuendaHeadWindow, WritesReadsAndKeepsTheTemplate) {
    dbtest::SettingsRoot root;
    IniFile ini(root.root() + QStringLiteral("/SET.INI"));
    SimDevice sim(Family::Quenda1);
    TfrmQuendaKopfdaten w(sim.port, sim.host, sim.ui, ini, QStringLiteral("QUENDA"));
    w.Zeile[0]->setText(QStringLiteral("Stadtwerke"));
    w.Zeilenabstand->setValue(3);
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_FALSE(w.CheckBox2->isEnabled());
    w.Button1->click();
    EXPECT_EQ(sim.ui.messages, QStringList());
    const Bank e = sim.eeprom(0, 7250, 7802);
    EXPECT_EQ(e.at(kSpacingAddress), 12);
    EXPECT_EQ(e.at(7300), 'S');
    EXPECT_EQ(e.at(7257), ' ');
    EXPECT_EQ(e.at(7797), 27);
    EXPECT_EQ(e.at(7254), 0); // not touched

    w.Zeilenabstand->setValue(0);
    EXPECT_TRUE(w.CheckBox2->isChecked());
    w.Zeile[0]->clear();
    w.BitBtn1->click();
    // The lines show without the blanks the device fills them with: typing goes to their ends, and the
    // writing fills them again.
    EXPECT_EQ(w.Zeile[0]->text(), QStringLiteral("Stadtwerke"));
    EXPECT_EQ(w.Zeile[4]->text(), QString());
    EXPECT_EQ(w.Zeilenabstand->value(), 3);
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_FALSE(w.CheckBox1->isChecked());
    // Typed at the cursor, as the line's length limit allows.
    w.Zeile[0]->end(false);
    w.Zeile[0]->insert(QStringLiteral(" Nord"));
    w.Zeile[4]->insert(QStringLiteral("Tel. 0228"));
    w.Button1->click();
    EXPECT_EQ(sim.ui.messages, QStringList());
    const Bank line4 = sim.eeprom(0, lineAddress(4), lineAddress(4) + 38);
    QByteArray written;
    for (const auto& [address, byte] : line4)
        written += char(byte);
    EXPECT_EQ(written, QByteArray("Tel. 0228").leftJustified(38));
    w.Zeile[0]->clear();
    w.Zeile[4]->clear();
    w.BitBtn1->click();
    EXPECT_EQ(w.Zeile[0]->text(), QStringLiteral("Stadtwerke Nord"));
    EXPECT_EQ(w.Zeile[4]->text(), QStringLiteral("Tel. 0228"));

    // A device byte 0 as the flag reads as fast print on.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, kFastPrintAddress) = 0; });
    w.BitBtn1->click();
    EXPECT_TRUE(w.CheckBox1->isChecked());

    w.Zeile[2]->setText(QStringLiteral("  eingerückt"));
    w.Button2->click();
    w.Zeile[2]->clear();
    w.Button3->click();
    EXPECT_EQ(w.Zeile[2]->text(), QStringLiteral("  eingerückt"));

    // Reading that breaks off keeps the lines read so far and says so; writing that breaks off too.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, lineAddress(1)) = 'X'; });
    sim.silenceAfter(2, 38 + 5);
    w.Zeile[1]->clear();
    w.BitBtn1->click();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("IR-Kommunikationsfehler!"));
    EXPECT_EQ(w.Zeile[0]->text(), QStringLiteral("Stadtwerke Nord"));
    EXPECT_TRUE(w.BitBtn1->isEnabled());
    sim.silenceAfter(1, 10);
    w.Button1->click();
    ASSERT_EQ(sim.ui.messages.size(), 2);
    EXPECT_TRUE(sim.ui.messages[1].startsWith("Achtung! Das Gerät wurde nur teilweise beschrieben."));
}

} // namespace
