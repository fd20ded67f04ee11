// Head lines and fast print of the first-generation Tollex, and the Belgian edition's settings: the character
// map, and both windows against the simulated device.
#include "SettingsSimSupport.h"
#include "Tfrm_Tollex_Kopfdaten.h"
#include "TollexHeadData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace tollexhead;

TEST(TollexHeadCodec, CharacterMap) {
    EXPECT_EQ(textToDeviceLine("Größe"), std::string("\x47\x72\x94\xE1\x65") + std::string(33, ' '));
    EXPECT_EQ(textToDeviceLine(""), std::string(38, ' '));
    EXPECT_EQ(textToDeviceLine("ÄÖÜäöüß Az09 !?"),
              std::string("\x8E\x99\x9A\x84\x94\x81\xE1 Az09 !?") + std::string(23, ' '));
    for (const char* refusedText : {"a[b", "x_y", "{", "é", "~"}) {
        QChar refused;
        EXPECT_FALSE(textToDeviceLine(QString::fromUtf8(refusedText), &refused)) << refusedText;
        EXPECT_FALSE(refused.isNull());
    }
    QChar refused;
    textToDeviceLine("ok [x]", &refused);
    EXPECT_EQ(refused, QChar('['));
    EXPECT_EQ(deviceLineToText(std::string("\x47\x72\x94\xE1\x65  ")), "Größe  ");
    // A byte outside the set shows as the device has it, and writing that text refuses it.
    const QString odd = deviceLineToText("a\xB0");
    EXPECT_EQ(odd.size(), 2);
    EXPECT_FALSE(textToDeviceLine(odd));
}

TEST(TollexHeadWindow, ReadEditWriteAndRefusal) {
    SimTollex sim(Family::Tollex1);
    Tfrm_Tollex_Kopfdaten w(sim.port, sim.host, sim.ui);
    w.BitBtn1Click();
    EXPECT_EQ(sim.ui.messages, QStringList());
    EXPECT_EQ(w.Edit[0]->text(), QString("Firma Muster").leftJustified(38));
    EXPECT_EQ(w.Edit[1]->text().trimmed(), "Größe 5");
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_TRUE(w.BitBtn1->isEnabled());

    // A bracket in the last line refuses the whole write.
    w.Edit[1]->setText("Größe");
    w.Edit[4]->setText("Ende [5]");
    w.Button1Click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Zeichen nicht erlaubt: \"[\" "});
    EXPECT_EQ(sim.requests(1), 0);

    sim.ui.messages.clear();
    w.Edit[4]->setText("Ende");
    w.Edit[2]->setText("");
    w.CheckBox1->setChecked(true);
    const Bank before = sim.eeprom(0, 7200, 7800);
    w.Button1Click();
    EXPECT_EQ(sim.ui.messages, QStringList());
    const Bank after = sim.eeprom(0, 7200, 7800);
    // Line 2 lost its "5" (a blank now) and the flag became "H"; everything else was written as it was.
    const int line2 = lineAddress(2);
    EXPECT_EQ(changed(before, after), (std::vector<int>{kFastPrintAddress, line2 + 6}));
    EXPECT_EQ(after.at(kFastPrintAddress), 'H');

    // A flag byte of 0 reads as on.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, kFastPrintAddress) = 0; });
    w.CheckBox1->setChecked(false);
    w.BitBtn1Click();
    EXPECT_TRUE(w.CheckBox1->isChecked());

    // A device that stops taking bytes: reported, with what went through.
    sim.silenceWritesAfter(1, 40);
    w.Edit[0]->setText("Neue Firma");
    w.Button1Click();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("Achtung! Das Gerät wurde nur teilweise beschrieben."));
    EXPECT_TRUE(sim.ui.messages[0].contains("Zeile 2"));
    EXPECT_TRUE(w.Button1->isEnabled());
}

TEST(TollexBeWindow, ShowsTheDeviceSettingsAndWritesThem) {
    SimTollex sim(Family::TollexBE);
    sim.ui.dialogAction = [](QDialog& d) {
        auto& w = static_cast<TfrmEinst_TollexBE&>(d);
        EXPECT_EQ(w.ComboBox1->currentText(), "15min");
        EXPECT_EQ(w.ComboBox2->currentText(), "10sek");
        EXPECT_EQ(w.TrackBar1->value(), 110);
        w.ComboBox1->setCurrentIndex(2);
        w.ComboBox2->setCurrentIndex(9);
        w.TrackBar1->setValue(140);
        w.WriteClick();
        return int(QDialog::Accepted);
    };
    showEinstTollexBE(sim.port, sim.host, sim.ui);
    EXPECT_EQ(sim.ui.dialogs, 1);
    EXPECT_EQ(sim.ui.messages, QStringList());
    const Bank be = sim.eeprom(255, 4039, 4044);
    EXPECT_EQ(be.at(kSwitchOffAddress), 2);
    EXPECT_EQ(be.at(kBacklightAddress), 9);
    EXPECT_EQ(be.at(kContrastAddress), 140);
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->softResets; }), 1);

    // A failed reset is not a success.
    sim.silenceWritesAfter(201, 0);
    sim.ui.dialogAction = [](QDialog& d) {
        static_cast<TfrmEinst_TollexBE&>(d).WriteClick();
        return int(QDialog::Accepted);
    };
    showEinstTollexBE(sim.port, sim.host, sim.ui);
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].contains("Reset"));

    // A device that does not answer: no window.
    sim.ui.messages.clear();
    sim.withDevice([](legacy_sim::LegacyDevice& d) {
        d.setHandler(
            2, [](legacy_sim::LegacyDevice& dev, const legacy_sim::Request&) -> std::optional<std::string> {
                dev.queueFault({legacy_sim::Fault::Silence});
                return std::string(1, '\0');
            });
    });
    showEinstTollexBE(sim.port, sim.host, sim.ui);
    EXPECT_EQ(sim.ui.dialogs, 2);
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("IR-Kommunikationsfehler!"));
}

} // namespace
